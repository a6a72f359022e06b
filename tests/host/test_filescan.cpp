// Formatted scanning: random numeric fields against Python's fractions, the
// conversions and what each leaves unread, exponents at and past the limit,
// character fields, assignment, and scanning from file ids and strings.
#include <gtest/gtest.h>

#include <cstring>
#include <dirent.h>
#include <gmp.h>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "host/files.h"
#include "hostfiles.h"
#include "support/catch.h"
#include "support/confcopy.h"
#include "support/errstate.h"
#include "support/qgmp.h"
#include "support/reftable.h"
#include "values/str.h"
#include "values/value.h"

using namespace velk;
using velktest::TempDir;

namespace {

// "num Q", "com RE IM", "str S", "error N" or "null".
std::string desc(const VALUE &v) {
    if (v.type < 0)
        return "error " + std::to_string(-v.type);
    switch (v.type) {
    case V_NULL:
        return "null";
    case V_RATIONAL:
        return "num " + velktest::qstr(v.v_num);
    case V_COMPLEX:
        return "com " + velktest::qstr(v.v_com->real) + " " + velktest::qstr(v.v_com->imag);
    case V_STRING:
        return "str " + std::string(v.v_str->text, size_t(v.v_str->len));
    default:
        return "type " + std::to_string(v.type);
    }
}

// Variables, the addresses of them that a scan receives, and what a scan did.
struct Scan {
    VALUE vars[4] = {};
    VALUE addrs[4] = {};
    VALUE *args[4];
    int count = 0;
    std::string rest;
    Scan() {
        for (int i = 0; i < 4; i++) {
            addrs[i].type = V_ADDRESS;
            addrs[i].v_addr = &vars[i];
            args[i] = &addrs[i];
        }
    }
    ~Scan() {
        for (VALUE &v : vars)
            freevalue(&v);
    }
    Scan(const Scan &) = delete;
    Scan &operator=(const Scan &) = delete;
    std::string var(int i) const { return desc(vars[i]); }
};

FILE *streamof(const std::string &input) {
    FILE *fp = tmpfile();
    fwrite(input.data(), 1, input.size(), fp);
    rewind(fp);
    return fp;
}

std::string restof(FILE *fp) {
    std::string rest;
    int c;
    while ((c = getc(fp)) != EOF)
        rest += char(c);
    return rest;
}

// Scans input with fmt into nvars variables through fscanfile.
void scan(Scan &s, const std::string &input, const char *fmt, int nvars) {
    FILE *fp = streamof(input);
    s.count = fscanfile(fp, fmt, nvars, s.args);
    s.rest = restof(fp);
    fclose(fp);
}

class Scanning : public ::testing::Test {
protected:
    velktest::ConfCopy cc;
    velktest::ErrState es;
    void SetUp() override { errmax = -1; }
};

// Each row (data/scan_refs.txt, by gen_scan_refs.py): the input, the real and
// imaginary part of the value read ("0": a rational), and the text left unread.
TEST_F(Scanning, NumbersAgainstFractions) {
    for (const velktest::RefRow &r : velktest::reftable("host/data/scan_refs.txt", 4)) {
        const std::string &input = r[0], &re = r[1], &im = r[2], &rest = r[3];
        Scan s;
        scan(s, input, "%f", 1);
        std::string want = im == "0" ? "num " + re : "com " + re + " " + im;
        EXPECT_EQ(s.count, 1) << r.where << ": " << input;
        EXPECT_EQ(s.var(0), want) << r.where << ": " << input;
        EXPECT_EQ(s.rest, rest) << r.where << ": " << input;
    }
}

TEST_F(Scanning, Conversions) {
    using namespace std::string_literals;
    struct {
        std::string input;
        const char *fmt;
        int count;
        std::vector<std::string> vars;
        const char *rest;
    } cases[] = {
        {"12 abc", "%f %s", 2, {"num 12", "str abc"}, ""},
        {"3/4+1", "%r", 1, {"num 7/4"}, ""},
        {"1 + 2", "%f", 1, {"num 1"}, " + 2"},
        {"2i", "%f", 1, {"com 0 2"}, ""},
        {"2i*3I/4", "%e", 1, {"num -3/2"}, ""},
        {"-0.0e7i-.5E-1", "%i", 1, {"num -1/20"}, ""},
        {"1.2.3", "%f", 1, {"num 123/100"}, ""},
        {"7e", "%f", 1, {"num 7"}, ""},
        {"7e+x", "%f", 1, {"num 7"}, "x"},
        {"x", "%f", 1, {"num 0"}, "x"},
        {"-x", "%f", 1, {"num 0"}, "x"},
        {"  \n", "%f", 0, {"null"}, ""},
        {"1 2", "%f %f", 1, {"num 1"}, "2"},
        {"1.5e3*2 7", "%*f %f", 1, {"num 7"}, ""},
        {"1+2-3*4/5i 9", "%*e%f", 1, {"num 9"}, ""},
        {"5%x", "%f%%%s", 2, {"num 5", "str x"}, ""},
        {"5x", "%f%%%s", 1, {"num 5"}, "x"},
        {"b1", "a%f", 0, {"null"}, "b1"},
        {"ab%", "ab%", 0, {"null"}, "%"},
        {"ab", "%3c", 1, {"str ab"}, ""},
        {"xyz", "%c", 1, {"str x"}, "yz"},
        {" xyz", "%0c%2c", 2, {"str  ", "str xy"}, "z"},
        {"abcd", "%2s", 1, {"str ab"}, "cd"},
        {"abc123", "%[abc]", 1, {"str abc"}, "123"},
        {"abc123", "%2[abc]", 1, {"str ab"}, "c123"},
        {"ab1", "%[^123]", 1, {"str ab"}, "1"},
        {"]]xy", "%[]x]", 1, {"str ]]x"}, "y"},
        {"a]^b", "%[^]^]", 1, {"str a"}, "]^b"},
        {"1abc", "%[abc]", 1, {"str "}, "1abc"},
        {"abc", "%[", 0, {"null"}, "abc"},
        {"abc", "%[^", 0, {"null"}, "abc"},
        {"abc", "%[abc", 0, {"null"}, "abc"},
        {"abcd", "ab%n", 1, {"num 2"}, "cd"},
        {"ab", "ab%n", 0, {"null"}, ""},
        {"abc", "%*n%*3c", 0, {"null"}, ""},
        {"  \t x y", " %s %s", 2, {"str x", "str y"}, ""},
        // a NUL ends a field and is consumed; white space skipping stops at it
        {"ab\0cd e"s, "%s%s%s", 3, {"str ab", "str cd", "str e"}, ""},
        {"ab\0cd"s, "%c%c%c", 3, {"str a", "str b", "str "}, "cd"},
        {" \0 x"s, " %s", 1, {"str x"}, ""},
        {"a\0b"s, "%[ab]%[ab]", 2, {"str a", "str b"}, ""},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.fmt);
        Scan s;
        scan(s, c.input, c.fmt, int(c.vars.size()));
        EXPECT_EQ(s.count, c.count);
        for (size_t i = 0; i < c.vars.size(); i++)
            EXPECT_EQ(s.var(int(i)), c.vars[i]) << i;
        EXPECT_EQ(s.rest, c.rest);
    }
}

TEST_F(Scanning, UnsupportedSpecifier) {
    Scan s;
    ::testing::internal::CaptureStderr();
    scan(s, "1 2", "%f %d", 2);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Unsupported scan specifier");
    EXPECT_EQ(s.count, 1);
    EXPECT_EQ(s.rest, "2");
}

// The limit holds for the exponent's magnitude: a huge negative exponent is
// refused like a huge positive one instead of building its power of ten, and
// exponent digits past any integer's width cannot wrap around to a small one.
TEST_F(Scanning, ExponentLimits) {
    struct {
        const char *input;
        const char *want;
    } cases[] = {
        {"1e1000001", "error 10116"},
        {"1e-1000001", "error 10116"},
        {"1e-999999999", "error 10116"},
        {"-3.5e+99999999999999999999999999", "error 10116"},
        {"1e4294967296", "error 10116"},
        {"1e18446744073709551617", "error 10116"},
        {"0e1000001", "num 0"},
        {"0.000e-999999999i", "num 0"},
        {"2e1000001i", "error 10116"},
        {"123e-3", "num 123/1000"},
    };
    for (auto &c : cases) {
        Scan s;
        errcount = 0;
        scan(s, c.input, "%f", 1);
        EXPECT_EQ(s.var(0), c.want) << c.input;
        EXPECT_EQ(s.rest, "") << c.input;
        EXPECT_EQ(errcount, c.want[0] == 'e' ? 1 : 0) << c.input;
    }
    // Exactly the limit is a number, either way.
    Scan s;
    scan(s, "1e1000000 1e-1000000", "%f %f", 2);
    ASSERT_EQ(s.count, 2);
    ASSERT_EQ(s.vars[0].type, V_RATIONAL);
    ASSERT_EQ(s.vars[1].type, V_RATIONAL);
    velktest::Q p(qtenpow(1000000));
    EXPECT_EQ(qcmp(s.vars[0].v_num, p), 0);
    EXPECT_TRUE(qisone(velktest::Q(qmul(s.vars[0].v_num, s.vars[1].v_num))));
}

// Long fields come back whole: numerals against GMP's reading of the same digits,
// text fields of several megabytes.
TEST_F(Scanning, LongFields) {
    std::string digits;
    for (int i = 0; i < 300000; i++)
        digits += char('0' + (i * 7 + i / 13) % 10);
    digits[0] = '9';
    mpq_t want;
    mpq_init(want);
    mpz_set_str(mpq_numref(want), digits.c_str(), 10);
    mpz_ui_pow_ui(mpq_denref(want), 10, 1000);
    mpq_canonicalize(want);
    mpq_neg(want, want);
    size_t whole = digits.size() - 1000;
    std::string field(1, '-');
    field.append(digits, 0, whole);
    field.push_back('.');
    field.append(digits, whole, 1000);
    field.append(" rest");
    Scan s;
    scan(s, field, "%f", 1);
    ASSERT_EQ(s.vars[0].type, V_RATIONAL);
    EXPECT_TRUE(velktest::qeq(s.vars[0].v_num, want));
    mpq_clear(want);
    EXPECT_EQ(s.rest, " rest");

    std::string text(5 << 20, 'q');
    text[3 << 20] = 'r';
    Scan t;
    scan(t, text + " end", "%s %s", 2);
    ASSERT_EQ(t.count, 2);
    EXPECT_EQ(t.vars[0].v_str->len, long(text.size()));
    EXPECT_EQ(std::string(t.vars[0].v_str->text, text.size()), text);
    EXPECT_EQ(t.var(1), "str end");
}

// The variable's old value is released and its protection stays.
TEST_F(Scanning, AssignmentKeepsProtection) {
    Scan s;
    s.vars[0].type = V_STRING;
    s.vars[0].v_str = makenewstring("old");
    s.vars[0].subtype = V_NOASSIGNTO | V_NOCOPYFROM;
    s.vars[1].type = V_RATIONAL;
    s.vars[1].v_num = itoq(5);
    s.vars[1].subtype = V_NOCHANGE;
    scan(s, "new 3/4", "%s %r", 2);
    EXPECT_EQ(s.var(0), "str new");
    EXPECT_EQ(s.vars[0].subtype, V_NOASSIGNTO | V_NOCOPYFROM);
    EXPECT_EQ(s.var(1), "num 3/4");
    EXPECT_EQ(s.vars[1].subtype, V_NOCHANGE);
}

TEST_F(Scanning, NonVariablesAreFatal) {
    struct {
        const char *fmt;
        const char *msg;
    } cases[] = {
        {"%f", "This should not happen!!"},
        {"%n", "This should not happen!!"},
        {"%s", "Assigning to nonvariable"},
        {"%c", "Assigning to nonvariable"},
        {"%[a]", "Assigning to nonvariable"},
    };
    for (auto &c : cases) {
        Scan s;
        s.addrs[1] = s.vars[0];   // a null value, not an address
        s.args[0] = &s.addrs[1];
        FILE *fp = streamof("a1");
        std::string msg;
        auto f = [&] { fscanfile(fp, c.fmt, 1, s.args); };
        EXPECT_FALSE(velktest::catching(f, &msg)) << c.fmt;
        EXPECT_EQ(msg, c.msg) << c.fmt;
        fclose(fp);
    }
}

TEST_F(Scanning, EndOfFileAlreadyReached) {
    FILE *fp = streamof("");
    Scan s;
    EXPECT_EQ(fscanfile(fp, "%f", 1, s.args), 0);   // meets the end: sets the indicator
    EXPECT_EQ(fscanfile(fp, "%f", 1, s.args), -1);
    EXPECT_EQ(fscanfile(fp, "", 0, s.args), -1);
    fclose(fp);
}

// ---- file ids

class ScanIds : public Scanning {
protected:
    TempDir d;
    void TearDown() override { closeallfiles(); }
};

TEST_F(ScanIds, ResultsByState) {
    velktest::write_file(d / "in", "1 2 3");
    long in = openid((d / "in").c_str(), "r");
    long out = openid((d / "out").c_str(), "w");
    long gone = openid((d / "gone").c_str(), "w");
    fcloseid(gone);
    Scan s;
    EXPECT_EQ(fscanfid(out, "%f", 1, s.args), -2);
    EXPECT_EQ(fscanfid(gone, "%f", 1, s.args), -2);
    EXPECT_EQ(fscanfid(99, "%f", 1, s.args), -2);
    EXPECT_EQ(fscanfid(in, "%f %f", 2, s.args), 2);
    EXPECT_EQ(s.var(1), "num 2");
    EXPECT_EQ(fscanfid(in, "%f %f", 2, s.args), 1);
    EXPECT_EQ(s.var(0), "num 3");
    EXPECT_EQ(fscanfid(in, "%f", 1, s.args), -1);
}

// Reading after writing starts where the writing stopped.
TEST_F(ScanIds, ReadingAfterWriting) {
    velktest::write_file(d / "rw", "xx 11 22");
    long id = openid((d / "rw").c_str(), "r+");
    EXPECT_EQ(idfputstr(id, "7"), 0);   // "7" and a NUL over "xx"
    Scan s;
    EXPECT_EQ(fscanfid(id, "%s %f", 2, s.args), 2);
    EXPECT_EQ(s.var(0), "str 11");
    EXPECT_EQ(s.var(1), "num 22");
}

// ---- strings

std::vector<std::string> entries(const std::string &dir) {
    std::vector<std::string> names;
    DIR *dp = opendir(dir.c_str());
    while (dirent *e = readdir(dp))
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, ".."))
            names.push_back(e->d_name);
    closedir(dp);
    return names;
}

int openfds() {
    return int(entries("/proc/self/fd").size());
}

class ScanStrings : public Scanning {
protected:
    TempDir d;
    std::optional<std::string> tmpdir;
    void SetUp() override {
        Scanning::SetUp();
        if (const char *t = getenv("TMPDIR"))
            tmpdir = t;
        setenv("TMPDIR", d.path().c_str(), 1);
    }
    // TMPDIR must not name d once it is gone: every later TempDir is made there.
    void TearDown() override {
        if (tmpdir)
            setenv("TMPDIR", tmpdir->c_str(), 1);
        else
            unsetenv("TMPDIR");
        Scanning::TearDown();
    }
};

TEST_F(ScanStrings, Results) {
    Scan s;
    std::string text("12 abc\0 7", 9);
    EXPECT_EQ(scanfstring(text.data(), long(text.size()), "%f %s %f", 3, s.args), 3);
    EXPECT_EQ(s.var(0), "num 12");
    EXPECT_EQ(s.var(1), "str abc");
    EXPECT_EQ(s.var(2), "num 7");
    EXPECT_EQ(scanfstring("", 0, "%f", 1, s.args), 0);
    EXPECT_EQ(scanfstring("", 0, "", 0, s.args), 0);
    EXPECT_EQ(scanfstring("x", 1, "%s", 0, s.args), 0);
    EXPECT_TRUE(entries(d.path()).empty());
}

TEST_F(ScanStrings, NoTemporaryFile) {
    setenv("TMPDIR", (d / "missing").c_str(), 1);
    Scan s;
    EXPECT_EQ(scanfstring("1", 1, "%f", 1, s.args), -1);
}

// The temporary has no name from the start: a scan that a fatal error unwinds
// leaves no file behind, and its stream is closed by the next scan.
TEST_F(ScanStrings, UnwoundScanLeavesNothing) {
    int before = openfds();
    Scan s;
    s.args[0] = &s.vars[3];   // not an address
    std::string msg;
    auto f = [&] { scanfstring("abc", 3, "%s", 1, s.args); };
    EXPECT_FALSE(velktest::catching(f, &msg));
    EXPECT_EQ(msg, "Assigning to nonvariable");
    EXPECT_TRUE(entries(d.path()).empty());
    EXPECT_EQ(openfds(), before + 1);
    s.args[0] = &s.addrs[0];
    EXPECT_EQ(scanfstring("abc", 3, "%s", 1, s.args), 1);
    EXPECT_EQ(openfds(), before);
    EXPECT_TRUE(entries(d.path()).empty());
}

} // namespace
