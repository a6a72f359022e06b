// The output channel and its diversions; integer text in decimal, hexadecimal,
// octal and binary both ways against GMP; layouts, radix prefixes, abbreviation.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "integer/zmath.h"
#include "support/catch.h"
#include "support/zgmp.h"
#include "values/config.h"

using namespace velk;
using namespace velktest;

namespace {

// Each test runs in its own process; this gives it a configuration to change.
CONFIG testconf;

void useconf(int leadzero = 1) {
    testconf = newstd;
    testconf.leadzero = leadzero;
    conf = &testconf;
}

// Text that fn writes through the channel, taken from a diversion.
template <typename F>
std::string captured(F fn) {
    math_divert();
    fn();
    char *t = math_undivert();
    std::string s(t);
    free(t);
    return s;
}

// Everything written to a stream so far.
std::string contents(FILE *f) {
    fflush(f);
    rewind(f);
    std::string s;
    int c;
    while ((c = fgetc(f)) != EOF)
        s.push_back((char)c);
    return s;
}

std::string errtext(void (*fn)(void *), void *arg = nullptr) {
    std::string msg;
    if (run_catching(fn, arg, &msg))
        return "(no error)";
    return msg;
}

} // namespace

TEST(OutChannel, DiversionReturnsTextAndRestoresModes) {
    useconf();
    math_outinit();
    std::string want;
    for (int i = 0; i < 250; i++)
        want.push_back((char)('a' + i % 26));
    math_divert();
    math_setmode(5);
    math_setmode2(7);
    math_setdigits(3);
    math_str(want.c_str());
    EXPECT_EQ(outstrused, 250u);
    char *t = math_undivert();
    EXPECT_EQ(std::string(t), want);
    free(t);
    EXPECT_EQ(conf->mode, 3);
    EXPECT_EQ(conf->mode2, 10);
    EXPECT_EQ(conf->display, 20);
    EXPECT_EQ(outtostring, 0);
    EXPECT_EQ(outdiverts, nullptr);
}

TEST(OutChannel, CharactersOneAtATimeGrowTheBuffer) {
    useconf();
    std::string want;
    std::string got = captured([&] {
        for (int i = 0; i < 5000; i++) {
            int c = 32 + (i * 7) % 95;
            want.push_back((char)c);
            math_chr(c);
        }
        math_str("");
        math_chr('\n');
        want.push_back('\n');
    });
    EXPECT_EQ(got, want);
}

TEST(OutChannel, NestedDiversionsKeepTheirTextsApart) {
    useconf();
    math_divert();
    math_str("outer1 ");
    math_setmode(1);
    math_setdigits(7);
    math_divert();
    math_setmode(6);
    math_setmode2(2);
    math_setdigits(50);
    math_str("inner");
    math_divert();
    math_chr('x');
    char *innermost = math_undivert();
    EXPECT_STREQ(innermost, "x");
    EXPECT_EQ(conf->mode, 6);
    EXPECT_EQ(conf->display, 50);
    char *inner = math_undivert();
    EXPECT_STREQ(inner, "inner");
    EXPECT_EQ(conf->mode, 1);
    EXPECT_EQ(conf->mode2, 10);
    EXPECT_EQ(conf->display, 7);
    math_fmt("outer%d", 2);
    char *outer = math_undivert();
    EXPECT_STREQ(outer, "outer1 outer2");
    EXPECT_EQ(conf->mode, 3);
    EXPECT_EQ(conf->display, 20);
    free(innermost);
    free(inner);
    free(outer);
}

TEST(OutChannel, OutputFileWhileDiverted) {
    useconf();
    math_outinit();
    FILE *f = tmpfile();
    ASSERT_NE(f, nullptr);
    math_divert();
    math_str("a");
    math_setoutfile(f);
    EXPECT_EQ(outtostring, 0);
    math_str("to file ");
    math_fmt("%s", "fmt ");
    math_chr('c');
    math_flush();
    math_setoutfile(stdout);
    EXPECT_EQ(outtostring, 1);
    math_str("b");
    char *t = math_undivert();
    EXPECT_STREQ(t, "ab");
    free(t);
    // the outer state comes back whole: output goes to standard output again
    EXPECT_EQ(outfile, stdout);
    EXPECT_EQ(contents(f), "to file fmt c");
    // without a diversion, a file set and then standard output gets plain output
    math_setoutfile(f);
    math_str("!");
    math_setoutfile(stdout);
    EXPECT_EQ(outtostring, 0);
    EXPECT_EQ(contents(f), "to file fmt c!");
    fclose(f);
}

TEST(OutChannel, Padding) {
    struct Case {
        const char *text;
        long width;
        const char *want;
    } cases[] = {
        {"ab", 5, "   ab"},      {"ab", -5, "ab   "},    {"abcdef", 3, "abcdef"},
        {"abcdef", -3, "abcdef"}, {"ab", 0, "ab"},       {"", 2, "  "},
        {"abc", 3, "abc"},        {"abc", -4, "abc "},
    };
    for (auto &c : cases)
        EXPECT_EQ(captured([&] { math_pad(c.text, c.width); }), c.want)
            << c.text << " " << c.width;
}

TEST(OutChannel, FormattedTextIsNotCut) {
    useconf();
    std::string big(5000, 'q');
    big[1023] = 'X';
    big[4999] = 'Z';
    std::string got = captured([&] { math_fmt("<%s|%d>", big.c_str(), 42); });
    EXPECT_EQ(got, "<" + big + "|42>");
    // many formatted pieces in one diversion, each crossing the buffer's growth step
    std::string want;
    got = captured([&] {
        for (int i = 0; i < 40; i++) {
            math_fmt("%0*d", 150 + i, i);
            want += std::string(150 + i - (i < 10 ? 1 : 2), '0') + std::to_string(i);
        }
    });
    EXPECT_EQ(got, want);
    FILE *f = tmpfile();
    ASSERT_NE(f, nullptr);
    math_setoutfile(f);
    math_fmt("%s.", big.c_str());
    math_setoutfile(stdout);
    EXPECT_EQ(contents(f), big + ".");
    fclose(f);
}

TEST(OutChannel, SettersRefuseBadValuesAndChangeNothing) {
    useconf();
    struct Case {
        void (*fn)(void *);
        const char *msg;
    } cases[] = {
        {[](void *) { math_setmode(0); }, "Setting illegal output mode"},
        {[](void *) { math_setmode(10); }, "Setting illegal output mode"},
        {[](void *) { math_setmode2(0); }, "Setting illegal secondary output mode"},
        {[](void *) { math_setmode2(11); }, "Setting illegal secondary output mode"},
        {[](void *) { math_setdigits(-1); }, "Setting illegal number of digits"},
        {[](void *) { math_setdigits(1L << 40); }, "Setting illegal number of digits"},
        {[](void *) { (void)math_undivert(); }, "No diverted state to restore"},
    };
    for (auto &c : cases) {
        EXPECT_EQ(errtext(c.fn), c.msg);
        EXPECT_EQ(conf->mode, 3);
        EXPECT_EQ(conf->mode2, 10);
        EXPECT_EQ(conf->display, 20);
    }
    EXPECT_EQ(math_setmode(9), 3);
    EXPECT_EQ(math_setmode(1), 9);
    EXPECT_EQ(math_setmode2(10), 10);
    EXPECT_EQ(math_setmode2(1), 10);
    EXPECT_EQ(math_setdigits(0), 20);
    EXPECT_EQ(math_setdigits(5), 0);
    EXPECT_EQ(conf->mode, 1);
    EXPECT_EQ(conf->mode2, 1);
    EXPECT_EQ(conf->display, 5);
}

TEST(OutChannel, DropDivertsRestoresTheOutermostState) {
    useconf();
    math_outinit();
    FILE *f = tmpfile();
    ASSERT_NE(f, nullptr);
    math_setoutfile(f);
    math_divert();
    math_setmode(2);
    math_str("one");
    math_divert();
    math_setmode(4);
    math_setdigits(9);
    math_str("two");
    math_dropdiverts();
    EXPECT_EQ(outdiverts, nullptr);
    EXPECT_EQ(outtostring, 0);
    EXPECT_EQ(outfile, f);
    EXPECT_EQ(conf->mode, 3);
    EXPECT_EQ(conf->display, 20);
    math_str("plain");
    EXPECT_EQ(contents(f), "plain");
    math_dropdiverts();  // nothing pending: nothing happens
    EXPECT_EQ(outdiverts, nullptr);
    math_setoutfile(stdout);
    fclose(f);
}

TEST(OutChannel, DiversionWithoutConfiguration) {
    conf = nullptr;
    math_divert();
    EXPECT_EQ(math_setmode(5), 3);   // reports the default; nothing to change
    math_str("x");
    char *t = math_undivert();
    EXPECT_STREQ(t, "x");
    free(t);
}
