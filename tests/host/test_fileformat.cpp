// Formatted output: integers, fractions and strings with widths against Python's
// %-formatting, the conversions' modes, digits and choices for blocks and octets,
// values running out, the channel afterwards, and widths and precisions past int.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "host/files.h"
#include "hostfiles.h"
#include "support/catch.h"
#include "support/confcopy.h"
#include "support/qgmp.h"
#include "support/reftable.h"
#include "values/block.h"
#include "values/str.h"
#include "values/value.h"

using namespace velk;
using velktest::TempDir;
using velktest::read_file;
using velktest::write_file;

namespace {

VALUE num(const char *q) {
    VALUE v{};
    v.type = V_RATIONAL;
    v.v_num = velktest::toq(q);
    return v;
}

VALUE str(const std::string &s) {
    VALUE v{};
    v.type = V_STRING;
    v.v_str = stralloc();
    v.v_str->text = static_cast<char *>(malloc(s.size() + 1));
    memcpy(v.v_str->text, s.data(), s.size() + 1);
    v.v_str->len = long(s.size());
    return v;
}

VALUE typed(int16_t type, void *payload) {
    VALUE v{};
    v.type = type;
    v.v_octet = static_cast<OCTET *>(payload);
    return v;
}

// Values for one call, freed at the end (blocks and octets here are stand-ins).
struct Vals {
    std::vector<VALUE> v;
    std::vector<VALUE *> p;
    Vals(const Vals &) = delete;
    Vals &operator=(const Vals &) = delete;
    Vals(std::initializer_list<VALUE> l) : v(l) {
        for (VALUE &x : v)
            p.push_back(&x);
    }
    ~Vals() {
        for (VALUE &x : v)
            if (x.type == V_RATIONAL || x.type == V_STRING)
                freevalue(&x);
    }
    int count() const { return int(v.size()); }
    VALUE **array() { return p.data(); }
};

class Format : public ::testing::Test {
protected:
    TempDir d;
    velktest::ConfCopy cc;
    // No init_file: adoption happens once per process, and the adoption test's
    // child must be the first to do it.
    void SetUp() override { math_outinit(); }
    // What idfprintf wrote to a fresh file.
    std::string out(const char *fmt, Vals &vals) {
        long id = openid((d / "out").c_str(), "w");
        EXPECT_GT(id, 2);
        EXPECT_EQ(idfprintf(id, fmt, vals.count(), vals.array()), 0);
        EXPECT_EQ(fcloseid(id), 0);
        return read_file(d / "out");
    }
};

// Each row (data/format_refs.txt, by gen_format_refs.py): the format, Python's
// text, then the arguments, "n:" and a rational or "s:" and a string.
TEST_F(Format, AgainstPythonFormatting) {
    for (const velktest::RefRow &r : velktest::reftable("host/data/format_refs.txt", 2, 16)) {
        Vals vals{};
        for (size_t i = 2; i < r.size(); i++) {
            const char *a = r.c(i);
            vals.v.push_back(a[0] == 'n' ? num(a + 2) : str(a + 2));
        }
        for (VALUE &x : vals.v)
            vals.p.push_back(&x);
        EXPECT_EQ(out(r.c(0), vals), r[1]) << r.where << ": " << r[0];
    }
}

TEST_F(Format, Conversions) {
    struct {
        const char *fmt;
        const char *arg;
        const char *want;
    } cases[] = {
        {"%5d|%-5d|", "12", "   12|34   |"},
        {"%d", "1/3", "~0.33333333333333333333"},
        {"%d%d", "1/3", "~0.3333333333333333333334"},
        {"%.3f", "1/3", "~0.333"},
        {"%.f", "7/4", "~2"},
        {"%.2e", "12345", "~1.23e4"},
        {"%r", "-7/2", "-7/2"},
        {"%x", "255", "0xff"},
        {"%o", "8", "010"},
        {"%b", "5", "0b101"},
        {"%ld", "-3", "-3"},
        {"%g", "1/4", "0.25"},
        {"%n", "12345", "12.345e3"},
        {"100%%: %q%d", "3", "100%: q3"},
        {"%-3%|%d", "4", "%|4"},
        {"tail %", "1", "tail "},
        {"%8s|", "-1/2", "    -0.5|"},
    };
    for (auto &c : cases) {
        Vals vals{num(c.arg ? c.arg : "12"), num("34")};
        EXPECT_EQ(out(c.fmt, vals), c.want) << c.fmt;
    }
    EXPECT_EQ(conf->display, newstd.display);
    EXPECT_EQ(conf->mode, newstd.mode);
}

TEST_F(Format, ValuesRunningOutOrLeftOver) {
    Vals one{num("1")};
    EXPECT_EQ(out("[%d][%4d][%-3s][%x]", one), "[1][    ][   ][]");
    Vals three{num("1"), num("2"), num("3")};
    EXPECT_EQ(out("%d-%d", three), "1-2");
    Vals none{};
    EXPECT_EQ(out("no conversions", none), "no conversions");
}

// A text holding a newline is written as it is, whatever the width.
TEST_F(Format, StringsAndNewlines) {
    Vals vals{str("ab"), str("a\nb"), str("")};
    EXPECT_EQ(out("%s|%5s|%-3s|%c", vals), "ab|a\nb|   |");
}

// Blocks and octets: the text choice ends at a NUL or at the data's end, the
// character choice takes the first octet of the data, a plain conversion prints
// the value.
BLOCK *block(const char *octets, long storage, long datalen) {
    BLOCK *b = blkalloc(datalen, 0);
    EXPECT_GE(b->maxsize, storage);
    memcpy(b->data, octets, size_t(storage));
    return b;
}

TEST_F(Format, BlocksAndOctets) {
    BLOCK *full = block("WXYZwwww", 8, 4);   // octets past the data, no NUL before them
    BLOCK *nul = block("AB\0CD", 5, 5);
    BLOCK *empty = block("E", 1, 0);
    NBLOCK *named = createnblock("named", 3, 0);
    memcpy(named->blk->data, "NMO", 3);
    NBLOCK *freed = createnblock("freed", 3, 0);
    memcpy(freed->blk->data, "FRE", 3);
    EXPECT_EQ(removenblock(freed->id), 0);
    Vals blocks{typed(V_OCTET_BLOCK, full), typed(V_OCTET_BLOCK, nul), typed(V_OCTET_BLOCK, empty),
                typed(V_NBLK, freed), typed(V_NBLK, named), typed(V_OCTET_BLOCK, full),
                typed(V_OCTET_BLOCK, empty), typed(V_NBLK, freed), typed(V_NBLK, named)};
    EXPECT_EQ(out("%s|%s|%s|%s|%5s|%c|%c|%c|%-3c|", blocks), "WXYZ|AB|||  NMO|W|||N  |");

    // An octet's text runs to the block's guard octet at the latest.
    BLOCK *filled = blkalloc(0, 0);
    memset(filled->data, 'k', size_t(filled->maxsize));
    Vals s{str("hello")};
    Vals octets{typed(V_OCTET, s.v[0].v_str->text + 1), typed(V_OCTET, s.v[0].v_str->text + 1),
                typed(V_OCTET, s.v[0].v_str->text + 1), typed(V_OCTET, s.v[0].v_str->text + 4),
                typed(V_OCTET, filled->data + filled->maxsize - 2)};
    EXPECT_EQ(out("%c|%d|%s|%3c|%s|", octets), "e|101|ello|  o|kk|");
    for (BLOCK *b : {full, nul, empty, filled})
        blk_free(b);
}

TEST_F(Format, RefusedIds) {
    Vals one{num("1")};
    long r = openid((d / "r").c_str(), "w");
    fcloseid(r);
    write_file(d / "in", "x");
    long in = openid((d / "in").c_str(), "r");
    EXPECT_EQ(idfprintf(r, "%d", 1, one.array()), 1);
    EXPECT_EQ(idfprintf(in, "%d", 1, one.array()), 1);
    EXPECT_EQ(idfprintf(99, "%d", 1, one.array()), 1);
    EXPECT_EQ(idfprintf(0, "%d", 1, one.array()), 1);
}

// A file read and then written continues where the reading stopped.
TEST_F(Format, WritingAfterReading) {
    velktest::write_file(d / "rw", "abcdef");
    long id = openid((d / "rw").c_str(), "r+");
    EXPECT_EQ(fgetcid(id), 'a');
    EXPECT_EQ(fgetcid(id), 'b');
    Vals one{num("7")};
    EXPECT_EQ(idfprintf(id, "<%d>", 1, one.array()), 0);
    EXPECT_EQ(fcloseid(id), 0);
    EXPECT_EQ(read_file(d / "rw"), "ab<7>f");
}

// The channel goes back to where it pointed before: a file, or a diversion (as
// strprintf diverts and then prints to id 1).
TEST_F(Format, TheChannelPointsWhereItDidBefore) {
    FILE *other = fopen((d / "other").c_str(), "w");
    math_setoutfile(other);
    Vals one{num("5")};
    long id = openid((d / "out").c_str(), "w");
    EXPECT_EQ(idfprintf(id, "[%d]", 1, one.array()), 0);
    math_str("after");
    math_setoutfile(stdout);
    fclose(other);
    fcloseid(id);
    EXPECT_EQ(read_file(d / "out"), "[5]");
    EXPECT_EQ(read_file(d / "other"), "after");

    math_divert();
    EXPECT_EQ(idfprintf(1, "x=%d;", 1, one.array()), 0);
    math_str("more");
    char *text = math_undivert();
    EXPECT_STREQ(text, "x=5;more");
    free(text);
    EXPECT_EQ(outfile, stdout);
}

// Widths and precisions too large for int saturate instead of wrapping: an
// integer ignores the digits, a text holding a newline the width, and the
// configuration's digits come back unchanged.
TEST_F(Format, WidthsAndPrecisionsPastInt) {
    Vals vals{num("12"), str("a\nb"), num("3")};
    EXPECT_EQ(out("%.4294967299d|%99999999999999999999999s|%.18446744073709551621d", vals),
              "12|a\nb|3");
    EXPECT_EQ(conf->display, newstd.display);
}

} // namespace
