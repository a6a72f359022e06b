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
#include "support/confcopy.h"
#include "support/zgmp.h"
#include "values/config.h"

using namespace velk;
using namespace velktest;

namespace {


// Text that fn writes through the channel, taken from a diversion.
template <typename F>
std::string captured(F fn) {
    // Runs fn inside a diversion and returns what it wrote; the malloc'd buffer from math_undivert
    // is copied and freed.
    math_divert();
    fn();
    char *t = math_undivert();
    std::string s(t);
    free(t);
    return s;
}

// Everything written to a stream so far.
std::string contents(FILE *f) {
    // Flushes first so everything written through the stream is visible, then reads it back from
    // the start.
    fflush(f);
    rewind(f);
    std::string s;
    int c;
    while ((c = fgetc(f)) != EOF)
        s.push_back((char)c);
    return s;
}

// The message of the fatal error fn raises, or (no error) when run_catching reports that fn
// returned normally.
std::string errtext(void (*fn)(void *), void *arg = nullptr) {
    std::string msg;
    if (run_catching(fn, arg, &msg))
        return "(no error)";
    return msg;
}

} // namespace

TEST(OutChannel, DiversionReturnsTextAndRestoresModes) {
    ConfCopy cc;
    math_outinit();
    std::string want;
    for (int i = 0; i < 250; i++)
        want.push_back((char)('a' + i % 26));
    math_divert();
    math_setmode(5);
    math_setmode2(7);
    math_setdigits(3);
    math_str(want.c_str());
    // outstrused counts exactly the 250 characters written, with no terminator.
    EXPECT_EQ(outstrused, 250u);
    char *t = math_undivert();
    EXPECT_EQ(std::string(t), want);
    free(t);
    // Undiverting restores the mode, mode2 and digits from when the diversion began, and leaves
    // the channel writing to no diversion.
    EXPECT_EQ(conf->mode, 3);
    EXPECT_EQ(conf->mode2, 10);
    EXPECT_EQ(conf->display, 20);
    EXPECT_EQ(outtostring, 0);
    EXPECT_EQ(outdiverts, nullptr);
}

TEST(OutChannel, CharactersOneAtATimeGrowTheBuffer) {
    ConfCopy cc;
    std::string want;
    std::string got = captured([&] {
        for (int i = 0; i < 5000; i++) {
            // Codes 32 to 126 in steps of 7; since 7 and 95 share no factor, every printable
            // character turns up.
            int c = 32 + (i * 7) % 95;
            want.push_back((char)c);
            math_chr(c);
        }
        // An empty string adds nothing, so only the newline follows the 5000 characters.
        math_str("");
        math_chr('\n');
        want.push_back('\n');
    });
    EXPECT_EQ(got, want);
}

TEST(OutChannel, DiversionBufferGrowsGeometrically) {
    // a long text built in small pieces must not be copied at every growth step
    for (int piece : {1, 700}) {
        std::string chunk(piece, 'z');
        math_divert();
        int growths = 0;
        size_t size = outstrsize;
        for (int i = 0; i < 400000 / piece; i++) {
            if (piece == 1)
                math_chr('z');
            else
                math_str(chunk.c_str());
            if (outstrsize != size) {
                growths++;
                size = outstrsize;
            }
        }
        char *t = math_undivert();
        EXPECT_EQ(strlen(t), (size_t)(400000 / piece * piece));
        free(t);
        // Growing by a factor keeps the count low: doubling from a single byte passes 400000 after
        // 19 steps.
        EXPECT_LT(growths, 40) << "piece " << piece;
    }
}

TEST(OutChannel, NestedDiversionsKeepTheirTextsApart) {
    ConfCopy cc;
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
    // Each undivert returns only the text of its own diversion and restores the modes as they
    // stood when it began: the inner diversion had mode 6 and display 50 when the innermost one
    // opened.
    char *innermost = math_undivert();
    EXPECT_STREQ(innermost, "x");
    EXPECT_EQ(conf->mode, 6);
    EXPECT_EQ(conf->display, 50);
    // Back to the outer level's changes: mode 1 and display 7, with mode2 still 10.
    char *inner = math_undivert();
    EXPECT_STREQ(inner, "inner");
    EXPECT_EQ(conf->mode, 1);
    EXPECT_EQ(conf->mode2, 10);
    EXPECT_EQ(conf->display, 7);
    // Text written before and after the inner diversions joins in the outer one.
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
    ConfCopy cc;
    math_outinit();
    FILE *f = tmpfile();
    ASSERT_NE(f, nullptr);
    math_divert();
    math_str("a");
    // Setting a file while diverted stops string output, so the next writes go to f and not into
    // the diversion.
    math_setoutfile(f);
    EXPECT_EQ(outtostring, 0);
    math_str("to file ");
    math_fmt("%s", "fmt ");
    math_chr('c');
    math_flush();
    math_setoutfile(stdout);
    // Going back to stdout resumes the pending diversion, which ends up holding only a and b.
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
    // Without a pending diversion, switching to stdout keeps string output off.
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
    // Positive widths pad on the left and negative ones on the right; text as long as the width or
    // longer comes out unchanged.
    for (auto &c : cases)
        EXPECT_EQ(captured([&] { math_pad(c.text, c.width); }), c.want)
            << c.text << " " << c.width;
}

// Wide padding goes out in blocks: every width around a block's size, to a stream
// and to a diversion.
TEST(OutChannel, WidePadding) {
    for (long w : {129L, 130L, 131L, 258L, 5000L}) {
        for (long width : {w, -w}) {
            // ab takes two columns, so the fill is |w| - 2 spaces, in front for a positive width
            // and behind for a negative one; each width is checked in a diversion and on a file.
            std::string fill((size_t)w - 2, ' ');
            std::string want = width > 0 ? fill + "ab" : "ab" + fill;
            EXPECT_EQ(captured([&] { math_pad("ab", width); }), want) << width;
            FILE *f = tmpfile();
            ASSERT_NE(f, nullptr);
            math_setoutfile(f);
            math_pad("ab", width);
            math_setoutfile(stdout);
            EXPECT_EQ(contents(f), want) << width;
            fclose(f);
        }
    }
}

TEST(OutChannel, FormattedTextIsNotCut) {
    ConfCopy cc;
    std::string big(5000, 'q');
    // Markers in the middle and at the end show whether a long argument was cut anywhere.
    big[1023] = 'X';
    big[4999] = 'Z';
    std::string got = captured([&] { math_fmt("<%s|%d>", big.c_str(), 42); });
    EXPECT_EQ(got, "<" + big + "|42>");
    // many formatted pieces in one diversion, each crossing the buffer's growth step
    std::string want;
    got = captured([&] {
        for (int i = 0; i < 40; i++) {
            math_fmt("%0*d", 150 + i, i);
            // Zero padding to 150 + i characters: i = 12 gives width 162, that is 160 zeros and
            // then 12.
            want += std::string(150 + i - (i < 10 ? 1 : 2), '0') + std::to_string(i);
        }
    });
    EXPECT_EQ(got, want);
    FILE *f = tmpfile();
    ASSERT_NE(f, nullptr);
    math_setoutfile(f);
    // The same long text through a file must also arrive whole.
    math_fmt("%s.", big.c_str());
    math_setoutfile(stdout);
    EXPECT_EQ(contents(f), big + ".");
    fclose(f);
}

TEST(OutChannel, SettersRefuseBadValuesAndChangeNothing) {
    ConfCopy cc;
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
    // Each bad value raises its named fatal error and leaves mode, mode2 and digits at 3, 10 and
    // 20; undivert with nothing diverted is refused the same way.
    for (auto &c : cases) {
        EXPECT_EQ(errtext(c.fn), c.msg);
        EXPECT_EQ(conf->mode, 3);
        EXPECT_EQ(conf->mode2, 10);
        EXPECT_EQ(conf->display, 20);
    }
    // Valid setters return the value they replace: 3 then 9 for mode, 10 twice for mode2, 20 then
    // 0 for digits.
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
    ConfCopy cc;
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
    // Dropping discards both pending texts and returns to the state before the outer diversion: f
    // as output, no string output, mode 3 and digits 20.
    math_dropdiverts();
    EXPECT_EQ(outdiverts, nullptr);
    EXPECT_EQ(outtostring, 0);
    EXPECT_EQ(outfile, f);
    EXPECT_EQ(conf->mode, 3);
    EXPECT_EQ(conf->display, 20);
    math_str("plain");
    // Only plain reaches f; one and two were never written there.
    EXPECT_EQ(contents(f), "plain");
    math_dropdiverts();  // nothing pending: nothing happens
    EXPECT_EQ(outdiverts, nullptr);
    math_setoutfile(stdout);
    fclose(f);
}

// Holds and diversions pending in any order, each changing the modes and digits
// after it began, as a fatal error leaves them: dropping puts back the state from
// before the outermost. 'h' begins a hold, 'd' a diversion, 'u' ends the last
// hold, 'v' the last diversion; every step then sets mode, mode2 and digits anew.
TEST(OutChannel, DropDivertsRestoresTheStateBeforeTheOutermostHold) {
    // Traced: for dvh the diversion ends, step 2 sets 2, then the hold starts from 2, so the drop
    // gives 2; for hdvh the outer hold starts from 3, 10, 20, which come back; for hu the hold has
    // ended, so step 2's values stay.
    struct Case {
        const char *steps;
        int mode;   // expected after the drop; the start is 3, 10, 20
        long digits;
    } cases[] = {
        {"h", 3, 20},    {"hh", 3, 20},  {"hd", 3, 20},  {"dh", 3, 20},
        {"hdh", 3, 20},  {"dhd", 3, 20}, {"hdvh", 3, 20}, {"hu", 2, 2},
        {"huh", 2, 2},   {"hudh", 2, 2}, {"huhd", 2, 2},  {"dvh", 2, 2},
        {"hhuu", 4, 4},  {"", 3, 20},
    };
    for (const Case &c : cases) {
        // Each case starts from its own copy of the configuration with 3, 10 and 20.
        ConfCopy cc;
        conf->mode = 3;
        conf->mode2 = 10;
        conf->display = 20;
        int step = 0;
        for (const char *p = c.steps; *p; p++) {
            switch (*p) {
            case 'h': math_hold(); break;
            case 'u': math_unhold(); break;
            case 'd': math_divert(); break;
            case 'v': free(math_undivert()); break;
            }
            step++;
            // step counts from 1, so every step leaves mode, mode2 and digits equal to its number.
            math_setmode(step);
            math_setmode2(step);
            math_setdigits(step);
        }
        math_dropdiverts();
        EXPECT_EQ(outdiverts, nullptr) << c.steps;
        EXPECT_EQ(conf->mode, c.mode) << c.steps;
        // mode2 follows mode except when the start state returns, where it is 10.
        EXPECT_EQ(conf->mode2, c.mode == 3 ? 10 : c.mode) << c.steps;
        EXPECT_EQ(conf->display, c.digits) << c.steps;
        // nothing is left pending for the next drop
        math_setmode(7);
        math_dropdiverts();
        EXPECT_EQ(conf->mode, 7) << c.steps;
    }
}

TEST(OutChannel, DiversionWithoutConfiguration) {
    // With no configuration, diverting and undiverting still work.
    conf = nullptr;
    math_divert();
    EXPECT_EQ(math_setmode(5), 3);   // reports the default; nothing to change
    math_str("x");
    char *t = math_undivert();
    EXPECT_STREQ(t, "x");
    free(t);
}

namespace {

// GMP's text of m in base, with no prefix and a leading - for negatives.
std::string gmptext(mpz_srcptr m, int base) {
    char *s = mpz_get_str(nullptr, base, m);
    std::string r(s);
    free(s);
    return r;
}

// The text the printers must give for m: GMP's digits of |m| behind the sign and
// the radix prefix; magnitudes below the base print bare.
std::string wanttext(mpz_srcptr m, int base) {
    M a;
    mpz_abs(a, m);
    std::string sign = mpz_sgn(m) < 0 ? "-" : "";
    std::string digits = gmptext(a, base);
    // Base 10 never has a prefix; elsewhere magnitudes that look the same as in decimal print
    // bare: up to 9 in hexadecimal, up to base-1 in octal and binary. So 10 gives 0xa, 8 gives 010
    // and 2 gives 0b10, while 9, 7 and 1 stay bare.
    if (base == 10 || mpz_cmp_ui(a.v, (unsigned long)(base == 16 ? 9 : base - 1)) <= 0)
        return sign + digits;
    return sign + (base == 16 ? "0x" : base == 8 ? "0" : "0b") + digits;
}

std::string printed(ZVALUE z, int base) {
    return captured([&] {
        // Each base has its own printer, all called with width 0.
        switch (base) {
        case 10: zprintval(z, 0, 0); break;
        case 16: zprintx(z, 0); break;
        case 8: zprinto(z, 0); break;
        default: zprintb(z, 0); break;
        }
    });
}

// atoz of text must give m.
void expect_parses(const std::string &text, mpz_srcptr m) {
    Z z;
    atoz(text.c_str(), z.out());
    // The result must be a valid integer before it is compared; messages show at most 80
    // characters.
    ASSERT_TRUE(zvalid(z)) << text.substr(0, 80);
    M got = tompz(z);
    EXPECT_EQ(mpz_cmp(got, m), 0) << text.substr(0, 80) << " gave " << zstr(z).substr(0, 80);
}

// Values around the places where decimal conversion splits: powers of ten and
// their neighbours, and multiples of large powers (long runs of zero digits).
std::vector<M> decimal_edges() {
    std::vector<M> v;
    static const unsigned long exps[] = {1, 9, 10, 18, 19, 20, 255, 256, 257, 511, 512, 513,
                                          1024, 2047, 2048, 4096, 5000, 16384, 40000};
    // For each e: 10^e - 1, 10^e, 10^e + 1 and (7*10^e + 3)*10^e; for e = 1 these are 9, 10, 11
    // and 730.
    for (unsigned long e : exps) {
        M p;
        mpz_ui_pow_ui(p, 10, e);
        for (long d : {-1L, 0L, 1L}) {
            M x;
            if (d < 0)
                mpz_sub_ui(x, p, 1);
            else
                mpz_add_ui(x, p, (unsigned long)d);
            v.push_back(x);
        }
        M x;  // (7 10^e + 3) 10^e: runs of zeros in both halves
        mpz_mul_ui(x, p, 7);
        mpz_add_ui(x, x, 3);
        mpz_mul(x, x, p);
        v.push_back(x);
    }
    return v;
}

} // namespace

TEST(IntegerText, AllBasesBothWaysAgainstGmp) {
    ConfCopy cc;
    Operands gen(106);
    std::vector<M> values = decimal_edges();
    // Twelve values from gen.edge join the decimal edges, then one random operand per listed size.
    for (int i = 0; i < 12; i++) {
        M m;
        gen.edge(m);
        values.push_back(m);
    }
    static const long sizes[] = {1, 2, 3, 4, 5, 8, 17, 27, 28, 29, 40, 54, 60, 64, 100,
                                 107, 120, 200, 215, 300, 431, 500, 1000, 1800, 3000, 5000};
    for (long n : sizes) {
        M m;
        gen.operand(m, n);
        values.push_back(m);
    }
    // Every value is printed in each base and must match wanttext, and that text, prefix included,
    // must parse back to the value.
    for (auto &m : values) {
        Z z(toz(m));
        for (int base : {10, 16, 8, 2}) {
            std::string want = wanttext(m, base);
            ASSERT_TRUE(printed(z, base) == want) << "base " << base << " of " << want.substr(0, 60);
            expect_parses(want, m);
        }
    }
}

TEST(IntegerText, MillionBitsBothWays) {
    ConfCopy cc;
    M m;
    gmp_randstate_t rs;
    gmp_randinit_default(rs);
    gmp_randseed_ui(rs, 7);
    mpz_urandomb(m, rs, 1000000);
    gmp_randclear(rs);
    // Setting bit 999999 makes the number exactly a million bits long before it is negated.
    mpz_setbit(m, 999999);
    mpz_neg(m, m);
    Z z(toz(m));
    for (int base : {10, 16, 8, 2}) {
        std::string want = wanttext(m, base);
        ASSERT_TRUE(printed(z, base) == want) << "base " << base;
        expect_parses(want, m);
    }
    // 10^301029 - 1: all nines, every split leaves a full-width remainder
    M nines;
    mpz_ui_pow_ui(nines, 10, 301029);
    mpz_sub_ui(nines, nines, 1);
    Z zn(toz(nines));
    EXPECT_TRUE(printed(zn, 10) == std::string(301029, '9'));
}

TEST(IntegerText, DecimalLayout) {
    struct Case {
        const char *value;
        long decimals, width;
        int leadzero;
        const char *want;
    } cases[] = {
        {"12345", 2, 0, 0, "123.45"},
        {"12345", 2, 0, 1, "123.45"},
        {"5", 3, 0, 0, ".005"},
        {"5", 3, 0, 1, "0.005"},
        {"-5", 1, 6, 0, "   -.5"},
        {"-5", 1, 6, 1, "  -0.5"},
        {"0", 0, 0, 1, "0"},
        {"0", 3, 0, 0, ".000"},
        {"0", 3, 0, 1, "0.000"},
        {"7", 0, -5, 1, "7"},
        {"7", 0, 5, 1, "    7"},
        {"-7", 0, 5, 1, "   -7"},
        {"-7", 0, 1, 1, "-7"},
        {"123", 3, 0, 1, "0.123"},
        {"123", 3, 0, 0, ".123"},
        {"1234", 3, 0, 0, "1.234"},
        {"-1234", 3, 8, 0, "  -1.234"},
        {"-1234", -2, 6, 0, " -1234"},
        {"42", 5, 9, 1, "  0.00042"},
        {"42", 5, 3, 1, "0.00042"},
        {"100000000000000000000", 20, 0, 1, "1.00000000000000000000"},
        {"-99999999999999999999", 21, 0, 0, "-.099999999999999999999"},
    };
    for (auto &c : cases) {
        ConfCopy cc;
        // Each case gets its own configuration copy, so leadzero set here does not carry over; -5
        // with 1 decimal and width 6 gives three spaces, the sign, the point and 5.
        cc.c.leadzero = c.leadzero;
        M m(c.value);
        Z z(toz(m));
        EXPECT_EQ(captured([&] { zprintval(z, c.decimals, c.width); }), c.want)
            << c.value << " " << c.decimals << " " << c.width << " " << c.leadzero;
    }
}

TEST(IntegerText, DecimalLayoutOfLongNumbers) {
    ConfCopy cc;
    Operands gen(11);
    for (long n : {30L, 400L, 2000L}) {
        M m;
        gen.magnitude(m, n);
        mpz_neg(m, m);
        Z z(toz(m));
        std::string digits = gmptext(m, 10).substr(1);
        size_t D = digits.size();
        // the point inside, and a point before all digits with a field width
        std::string want = std::string("-") + digits.substr(0, D - 7) + "." + digits.substr(D - 7);
        EXPECT_TRUE(captured([&] { zprintval(z, 7, 0); }) == want) << n;
        // With D + 3 decimals the text is -0. then three zeros then all D digits, D + 6
        // characters, so a width of D + 11 puts five spaces in front.
        long dec = (long)D + 3;
        want = std::string("     -0.000") + digits;
        EXPECT_TRUE(captured([&] { zprintval(z, dec, (long)D + 11); }) == want) << n;
    }
}

TEST(IntegerText, RadixPrefixesAndWidths) {
    struct Case {
        const char *value;
        int base;
        long width;
        const char *want;
    } cases[] = {
        {"9", 16, 0, "9"},          {"10", 16, 0, "0xa"},
        {"4294967296", 16, 0, "0x100000000"},
        {"-255", 16, 0, "-0xff"},   {"255", 16, 6, "  0xff"},
        {"255", 16, -6, "0xff  "},  {"0", 16, 0, "0"},
        {"-9", 16, 0, "-9"},        {"4294967295", 16, 0, "0xffffffff"},
        {"8", 8, 0, "010"},         {"7", 8, 0, "7"},
        {"4294967296", 8, 0, "040000000000"},
        {"-63", 8, -6, "-077  "},   {"-63", 8, 6, "  -077"},
        {"5", 2, 0, "0b101"},       {"1", 2, 0, "1"},
        {"0", 2, 0, "0"},           {"-2", 2, 0, "-0b10"},
        {"2", 2, 2, "0b10"},        {"18446744073709551616", 8, 0, "02000000000000000000000"},
    };
    // Padding goes outside the sign and prefix, negative widths pad on the right, and a text wider
    // than the width, like 0b10 in 2 columns, is not cut.
    for (auto &c : cases) {
        M m(c.value);
        Z z(toz(m));
        std::string got = captured([&] {
            if (c.base == 16)
                zprintx(z, c.width);
            else if (c.base == 8)
                zprinto(z, c.width);
            else
                zprintb(z, c.width);
        });
        EXPECT_EQ(got, c.want) << c.value << " base " << c.base << " width " << c.width;
    }
}

TEST(IntegerText, PrintersWriteToTheOutputFile) {
    ConfCopy cc;
    math_outinit();
    FILE *f = tmpfile();
    ASSERT_NE(f, nullptr);
    math_setoutfile(f);
    M m("-123456789012345678901234567890");
    Z z(toz(m));
    // The -0x text is 28 characters, so width -40 leaves 12 spaces before the bar, and 0b10 in
    // width 5 gets one space in front.
    zprintval(z, 5, 0);
    math_chr(' ');
    zprintx(z, -40);
    math_chr('|');
    zprintb(_two_, 5);
    math_setoutfile(stdout);
    EXPECT_EQ(contents(f), "-1234567890123456789012345.67890 -0x18ee90ff6c373e0ee4e3f0ad2            | 0b10");
    fclose(f);
}

TEST(IntegerText, Abbreviated) {
    ConfCopy cc;
    struct Case {
        const char *value;
        long digits, limit;
        const char *want;
    } cases[] = {
        {"1234567890", 10, 4, "13...90"},
        {"1999999999", 10, 4, "20...99"},
        {"1234567807", 10, 4, "13...07"},
        {"1234567890", 10, 10, "1234567890"},
        {"1234567890", 10, 12, "1234567890"},
        {"-1234567890", 10, 4, "-13...90"},
        {"-1234567807", 10, 4, "-13...07"},
        {"-1234567890", 10, 10, "-1234567890"},
        {"1000000000", 10, 4, "10...00"},
        {"1234567890", 10, 5, "13...90"},
        {"1234567890", 10, 7, "124...890"},
        {"1200000001", 10, 6, "121...001"},
    };
    // Traced: 1999999999 with limit 4 keeps h = 2 digits at the end and rounds 19.99999999 up to
    // 20; limits 4 and 5 both give h = 2; limit 7 gives h = 3 and head ceil(1234567890/10^7) =
    // 124; 1200000001 with limit 6 gives 121 and tail 001.
    for (auto &c : cases) {
        M m(c.value);
        Z z(toz(m));
        EXPECT_EQ(captured([&] { zprintlimit(z, c.digits, c.limit); }), c.want)
            << c.value << " limit " << c.limit;
    }
    // a long number: the leading part rounded up, the trailing part with its zeros
    M m;
    mpz_ui_pow_ui(m, 10, 3019);
    mpz_mul_ui(m, m, 7);
    mpz_add_ui(m, m, 123);
    mpz_neg(m, m);  // -(7 000...000 123), 3020 digits
    Z z(toz(m));
    // Limit 60 keeps h = 30: the head ceil(m/10^2990) = 7*10^29 + 1 is 7, 28 zeros and 1, and the
    // tail 123 is padded to 30 digits with 27 zeros.
    std::string want = std::string("-7") + std::string(28, '0') + "1..." + std::string(27, '0') + "123";
    EXPECT_EQ(captured([&] { zprintlimit(z, 3020, 60); }), want);
}

TEST(IntegerText, ParsingRules) {
    struct Case {
        const char *text;
        const char *want;
    } cases[] = {
        {"0x1F", "31"},   {"017", "15"},     {"09", "9"},        {"-0b101", "-5"},
        {"1.5", "15"},    {"12ab", "12"},    {"", "0"},          {"-", "0"},
        {"+7", "7"},      {"-0", "0"},       {"0", "0"},         {"0x", "0"},
        {"0b", "0"},      {"0X1f", "31"},    {"0B11", "3"},      {"0b12", "4"},
        {"0178", "128"},  {"0x1.f", "31"},   {"00012", "10"},    {"1.2.3", "123"},
        {".5", "5"},      {"0.5", "5"},      {"-0x10", "-16"},   {"0xg", "0"},
        {"12 34", "12"},  {"0b1a", "12"},    {"0xFfFfFfFf", "4294967295"},
        {"18446744073709551616", "18446744073709551616"},
        {"-99999999999999999999999999999", "-99999999999999999999999999999"},
        {"0x100000000", "4294967296"},
        {"--5", "0"},     {"+-5", "0"},
    };
    for (auto &c : cases) {
        M m(c.want);
        expect_parses(c.text, m);
    }
    // A null text parses as zero.
    Z n;
    atoz(nullptr, n.out());
    EXPECT_TRUE(ziszero(n));
}

TEST(IntegerText, ParsingLongTextWithPointsAndOverlappingDigits) {
    Operands gen(21);
    // points between the digits of a long decimal text are skipped
    M m;
    gen.magnitude(m, 700);
    std::string digits = gmptext(m, 10);
    std::string text;
    for (size_t i = 0; i < digits.size(); i++) {
        text.push_back(digits[i]);
        // A point follows the digit at index 5 and every 97th after it; the trailing x123 ends the
        // number.
        if (i % 97 == 5)
            text.push_back('.');
    }
    expect_parses(text + "x123", m);
    // radix digits beyond the base overlap the next ones: res = res * base + v
    for (int bits : {1, 3, 4}) {
        // The prefix is followed by a 1, so the octal case starts with 01 and is read as octal.
        std::string t = bits == 1 ? "0b" : bits == 3 ? "0" : "0x";
        M want;
        t.push_back('1');
        mpz_set_ui(want, 1);
        // Each of 3000 digits, any of 0 to f, is shifted in by bits and added to want.
        for (int i = 0; i < 3000; i++) {
            int v = (int)gen.below(16);
            t.push_back("0123456789abcdef"[v]);
            mpz_mul_2exp(want, want, (mp_bitcnt_t)bits);
            mpz_add_ui(want, want, (unsigned long)v);
        }
        expect_parses(t, want);
        mpz_neg(want, want);
        // A minus sign and a trailing z, which ends the digits, must give the negated value.
        expect_parses("-" + t + "z", want);
    }
}

TEST(IntegerText, RecoversAfterAnInterruptedConversion) {
    ConfCopy cc;
    Operands gen(5);
    M m;
    gen.magnitude(m, 3000);
    Z z(toz(m));
    std::string want = gmptext(m, 10);
    std::string text = want;
    math_divert();
    // With an abort requested, printing a long number and parsing its text both stop with
    // Calculation aborted; the diversion opened before is left for math_dropdiverts.
    math_abort_request = 1;
    std::string msg;
    auto print = [&] { zprintval(z, 0, 0); };
    EXPECT_FALSE(catching(print, &msg));
    EXPECT_EQ(msg, "Calculation aborted");
    auto parse = [&] {
        ZVALUE r;
        atoz(text.c_str(), &r);
        zrelease(r);
    };
    EXPECT_FALSE(catching(parse, &msg));
    // After clearing the request and dropping the diversion, printing and parsing must give full
    // results, so nothing from the interrupted conversions remains.
    math_abort_request = 0;
    math_dropdiverts();
    EXPECT_EQ(printed(z, 10), want);
    expect_parses(text, m);
}
