// The error message table and the error-value builtins: the table's rows and the
// texts behind the numbers other layers raise, setting and reading the count, the
// limits and the last number, making error values, user-defined errors up to the
// last number, and the texts of every kind of number.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bitest.h"
#include "host/files.h"
#include "host/host.h"
#include "support/errstate.h"
#include "support/qgmp.h"

using namespace velk;
using namespace velktest;

namespace {

// Builds an error value: the type field holds the negated number, so verr(5) has type -5, which
// result turns back into "error 5".
VALUE verr(int e) {
    VALUE v{};
    v.type = int16_t(-e);
    return v;
}

// "null", "error N", "num Q" or "str S": what a builtin gave, which it then frees.
std::string result(VALUE r) {
    // The type picks the form: a negative type is an error whose number is its negation, and a
    // string is copied by its length, so NULs inside it are kept.
    std::string s;
    if (r.type == V_NULL)
        s = "null";
    else if (r.type < 0)
        s = "error " + std::to_string(-r.type);
    else if (r.type == V_RATIONAL)
        s = "num " + qstr(r.v_num);
    else if (r.type == V_STRING)
        s = "str " + std::string(r.v_str->text, size_t(r.v_str->len));
    else
        s = "type " + std::to_string(r.type);
    // r is the value the builtin returned, so freeing it here means no case has to free its own
    // result.
    freevalue(&r);
    return s;
}

// An empty Args is a call with no arguments, the form that reads a setting without changing it.
std::string call0(const char *name) {
    Args none;
    return result(call(name, none));
}

std::string call1(const char *name, VALUE arg) {
    Args one{arg};
    return result(call(name, one));
}

// The fatal error a call with one argument raised; the argument is held outside
// the frame that the error unwinds.
std::string fatal1(const char *name, VALUE arg) {
    Args one{arg};
    // The call's own result is dropped; only the message fatalof reports is compared.
    return fatalof([&] { call(name, one); });
}

// The error state as a process starts with it: no count, the default limit, no
// last number, no user-defined errors. What a case changes is put back after it.
class ErrorBuiltins : public ::testing::Test {
protected:
    ErrState saved;
    // Initialised when the fixture is built, before SetUp zeroes stoponerror, so TearDown can
    // restore the value from before the case.
    long stop = stoponerror;
    // Cases read these as previous values: errmax("-1") returning "num 20" relies on the limit
    // being set to 20 here.
    void SetUp() override {
        errcount = 0;
        errmax = 20;
        velk_errno = 0;
        stoponerror = 0;
        nextusererror = E_USERDEF;
    }
    // Only these two are restored; the count, limit and last number are set again by the next
    // SetUp of this fixture.
    void TearDown() override {
        stoponerror = stop;
        nextusererror = E_USERDEF;
    }
};

// Subtracts E__BASE to index the table; the number must lie from E__BASE to E__HIGHEST, as nothing
// here checks the range.
const char *row(int e) {
    return errortable[e - E__BASE];
}

// ---- the table

TEST(ErrorTable, RowsByNumber) {
    // 459 rows is the count of the numbers 10000 through 10458, the first and last rows checked
    // below.
    EXPECT_EQ(sizeof errortable / sizeof errortable[0], 459u);
    struct {
        int e;
        const char *text;
    } rows[] = {
        {10000, "No error"},
        {10049, "Scan error in argument for eval"},
        {10075, "Non-file  argument for fgetline"},   // two blanks, as tabled
        {10116, "Exponent too big in scanning"},
        {10133, "Too many open files"},
        {10160, "Non-matrix first argument for matmin"},   // repeats 10157
        {10199, "Velk must be run with a -C argument to use custom function"},
        {10222, "Freed block destinction for copy"},
        {10274, "Bad epsilon for asin"},                    // repeats 10262
        {10361, "velk_tty failure"},
        {10455, "Invalid value for calculating atan"},      // repeats 10451
        {10458, "Invalid value for calculating acsc"},
    };
    // The number is streamed on failure so a mismatch names its row.
    for (auto &r : rows)
        EXPECT_STREQ(row(r.e), r.text) << r.e;
    // Two numbers may share one text, so a text alone does not identify its number.
    EXPECT_STREQ(row(10157), row(10160));
    EXPECT_STREQ(row(10262), row(10274));
}

// Withdrawn numbers keep their rows, so every later number keeps its text.
TEST(ErrorTable, WithdrawnRowsKeepTheirPlace) {
    std::vector<int> withdrawn;
    // Inclusive of E__HIGHEST; every row must exist and be non-empty, withdrawn ones included.
    for (int e = E__BASE; e <= E__HIGHEST; e++) {
        ASSERT_NE(row(e), nullptr);
        ASSERT_GT(strlen(row(e)), 0u) << e;
        const char *end = " is no longer used";
        size_t n = strlen(row(e)), m = strlen(end);
        // n > m keeps the pointer arithmetic inside the text and requires something before the
        // suffix.
        if (n > m && strcmp(row(e) + n - m, end) == 0) {
            withdrawn.push_back(e);
            // A withdrawn row begins with its constant's "E_" name instead of a description.
            EXPECT_EQ(strncmp(row(e), "E_", 2), 0) << row(e);
        }
    }
    // Exactly four numbers are withdrawn; the two checks after this one look at the rows that
    // follow the withdrawn ones, which keep their own texts.
    EXPECT_EQ(withdrawn, (std::vector<int>{10117, 10118, 10151, 10215}));
    EXPECT_STREQ(row(10119), "Non-string first argument for access");
    EXPECT_STREQ(row(10216), "Non-integer or negative number for copy");
}

// Each number another layer raises names its own operation in its row.
TEST(ErrorTable, TextsAtTheNumbersRaised) {
    struct {
        int e;
        const char *text;
    } raised[] = {
        {E_DIVBYZERO, "Division by zero"}, {E_ZERODIVZERO, "Indeterminate (0/0)"},
        {E_ADD, "Bad arguments for +"}, {E_SUB, "Bad arguments for binary -"},
        {E_MUL, "Bad arguments for *"}, {E_DIV, "Bad arguments for /"},
        {E_NEG, "Bad argument for unary -"}, {E_SQUARE, "Bad argument for squaring"},
        {E_INV, "Bad argument for inverse"}, {E_INCV, "Bad argument for ++"},
        {E_DECV, "Bad argument for --"}, {E_INT, "Bad argument for int"},
        {E_FRAC, "Bad argument for frac"}, {E_CONJ, "Bad argument for conj"},
        {E_APPR1, "Bad first argument for appr"}, {E_APPR3, "Bad third argument for appr"},
        {E_ROUND1, "Bad first argument for round"}, {E_ROUND3, "Bad third argument for round"},
        {E_BROUND1, "Bad first argument for bround"},
        {E_BROUND3, "Bad third argument for bround"},
        {E_SQRT1, "Bad first argument for sqrt"}, {E_SQRT3, "Bad third argument for sqrt"},
        {E_ROOT1, "Bad first argument for root"}, {E_ROOT3, "Bad third argument for root"},
        {E_NORM, "Bad argument for norm"}, {E_SHIFT1, "Bad first argument for << or >>"},
        {E_SHIFT2, "Bad second argument for << or >>"},
        {E_SCALE1, "Bad first argument for scale"}, {E_SCALE2, "Bad second argument for scale"},
        {E_POWI1, "Bad first argument for ^"}, {E_POWI2, "Bad second argument for ^"},
        {E_POWER1, "Bad first argument for power"}, {E_POWER3, "Bad third argument for power"},
        {E_QUO1, "Bad first argument for quo or //"}, {E_QUO3, "Bad third argument for quo"},
        {E_MOD1, "Bad first argument for mod or %"}, {E_MOD3, "Bad third argument for mod"},
        {E_SGN, "Bad argument for sgn"}, {E_ABS1, "Bad first argument for abs"},
        {E_ABS2, "Bad second argument for abs"},
        {E_STRADD, "String addition failure"}, {E_STRMUL, "String multiplication failure"},
        {E_STRNEG, "String reversal failure"}, {E_STRSUB, "String subtraction failure"},
        {E_OR, "Bad argument for or"}, {E_AND, "Bad argument for and"},
        {E_STROR, "Allocation failure for string or"},
        {E_STRAND, "Allocation failure for string and"},
        {E_XOR, "Bad argument for xorvalue"}, {E_COMP, "Bad argument for comp"},
        {E_STRDIFF, "Allocation failure for string diff"},
        {E_STRCOMP, "Allocation failure for string comp"},
        {E_CONTENT, "Bad argument type for unary hash op"},
        {E_HASHOP, "Bad argument type for binary hash op"},
        {E_STRSHIFT, "Failure for strshift"},
        {E_BACKSLASH, "Bad argument type for unary backslash"},
        {E_SETMINUS, "Bad argument type for setminus"},
        {E_POWER_BIG, "Too-large value for power"}, {E_ROOT_BIG, "Too-large value for root"},
        {E_STRERROR1, "Bad argument type for strerror"},
        {E_STRERROR2, "Index out of range for strerror"},
        {E_ERROR1, "Non-integer argument for error"},
        {E_ERROR2, "Argument outside range for error"},
        {E_SCANEXP, "Exponent too big in scanning"},
        {10133, "Too many open files"},   // openid's -10133
    };
    // The keys are the named constants, so a constant renumbered while its row stays put fails
    // here.
    for (auto &r : raised)
        EXPECT_STREQ(row(r.e), r.text) << r.e;
}

// ---- count, limits and the last number

TEST_F(ErrorBuiltins, CountAndLimits) {
    // The count is set directly; errcount without an argument only reads it.
    errcount = 7;
    EXPECT_EQ(call0("errcount"), "num 7");
    // With an argument the old count comes back and the new one is stored; INT32_MAX is the
    // largest accepted.
    EXPECT_EQ(call1("errcount", vnum("2147483647")), "num 7");
    EXPECT_EQ(errcount, INT32_MAX);
    EXPECT_EQ(call1("errcount", vnum("0")), "num 2147483647");
    // Below zero, 2^31, a fraction and 2^64 are each fatal rather than ignored, and so is a
    // string.
    for (const char *bad : {"-1", "2147483648", "1/2", "18446744073709551616"})
        EXPECT_EQ(fatal1("errcount", vnum(bad)), "errcount argument out of range")
            << bad;
    EXPECT_EQ(fatal1("errcount", vstr("1")), "errcount argument out of range");

    ::testing::internal::CaptureStderr();
    // errmax returns the previous limit, here 20 from SetUp, and accepts -1.
    EXPECT_EQ(call1("errmax", vnum("-1")), "num 20");
    EXPECT_EQ(errmax, -1);
    EXPECT_EQ(call1("errmax", vnum("2147483647")), "num -1");
    // -2, 1/2 and null are out of range: a line goes to stderr and the limit stays, so each call
    // returns 2147483647. The call with no argument prints nothing.
    EXPECT_EQ(call1("errmax", vnum("-2")), "num 2147483647");
    EXPECT_EQ(call1("errmax", vnum("1/2")), "num 2147483647");
    EXPECT_EQ(call1("errmax", vnull()), "num 2147483647");
    EXPECT_EQ(call0("errmax"), "num 2147483647");
    // stoponerror likewise returns its old value, 0 from SetUp, and refuses 2^31 with a printed
    // message, keeping 3.
    EXPECT_EQ(call1("stoponerror", vnum("3")), "num 0");
    EXPECT_EQ(stoponerror, 3);
    EXPECT_EQ(call1("stoponerror", vnum("2147483648")), "num 3");
    EXPECT_EQ(call0("stoponerror"), "num 3");
    // One line per refused setting, in call order: three for errmax and one for stoponerror.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Out-of-range arg for errmax ignored\n"
              "Out-of-range arg for errmax ignored\n"
              "Out-of-range arg for errmax ignored\n"
              "Out-of-range arg for stoponerror ignored\n");
}

// A limit set below the count is met by the next counted error, not by the setting.
TEST_F(ErrorBuiltins, LimitMetByTheNextError) {
    // A count of 5 against a new limit of 2 raises nothing at the setting; the call still returns
    // the old limit of 20.
    errcount = 5;
    // The error() call after this one counts a sixth error, which exceeds the limit, and that
    // fatal message names its number, 10001.
    EXPECT_EQ(call1("errmax", vnum("2")), "num 20");
    EXPECT_EQ(fatal1("error", vnum("10001")),
              "Error 10001 caused errcount to exceed errmax");
}

TEST_F(ErrorBuiltins, LastNumber) {
    // The cases in this test count several errors, and with -1 none of them is fatal.
    errmax = -1;
    // An error value sets the last number to its number, 5, and the previous 0 is returned.
    EXPECT_EQ(call1("errno", verr(5)), "num 5");
    EXPECT_EQ(velk_errno, 5);
    // The old 5 comes back; the call with no argument then shows the 7 that was stored.
    EXPECT_EQ(call1("errno", vnum("7")), "num 5");
    EXPECT_EQ(call0("errno"), "num 7");
    // Null stores 0 and returns 0, not the earlier 7; the next call's previous value confirms that
    // 0 was kept.
    EXPECT_EQ(call1("errno", vnull()), "num 0");
    // 65535 is the largest last number accepted.
    EXPECT_EQ(call1("errno", vnum("65535")), "num 0");
    EXPECT_EQ(velk_errno, 65535);
    // Each refusal is fatal and leaves the last number at 65535, as checked after the loop.
    for (const char *bad : {"65536", "-1", "3/2"})
        EXPECT_EQ(fatal1("errno", vnum(bad)), "errno argument out of range") << bad;
    EXPECT_EQ(fatal1("errno", vstr("x")), "errno argument out of range");
    EXPECT_EQ(velk_errno, 65535);
}

// ---- making error values

TEST_F(ErrorBuiltins, ErrorValues) {
    errmax = -1;
    struct {
        VALUE arg;
        const char *want;
        int count;   // errcount after
    } cases[] = {
        {vnum("5"), "error 5", 1},
        {vnum("32767"), "error 32767", 2},
        {vnum("0"), "null", 2},
        {vnull(), "null", 2},
        {verr(10003), "error 10003", 3},
        {vnum("32768"), "error 10186", 4},
        {vnum("-1"), "error 10186", 5},
        {vnum("-340282366920938463463374607431768211456"), "error 10186", 6},
        {vnum("3/2"), "error 10185", 7},
        {vstr("x"), "error 10185", 8},
        {vcom("1", "1"), "error 10185", 9},
    };
    // Traced: 5 gives error 5 and count 1; 0 and null give null and leave the count at 2; an error
    // value passes through and is counted; every refusal also counts, so the count reaches 9.
    for (auto &c : cases) {
        EXPECT_EQ(call1("error", c.arg), c.want);
        EXPECT_EQ(errcount, c.count) << c.want;
    }
    // The last refusal, 10185 for a complex argument, is the last number, and error() without an
    // argument makes an error of it.
    EXPECT_EQ(velk_errno, 10185);
    EXPECT_EQ(call0("error"), "error 10185");
    // iserror gives an error value's number and 0 for anything else, numbers included.
    EXPECT_EQ(call1("iserror", verr(20001)), "num 20001");
    EXPECT_EQ(call1("iserror", vnum("20001")), "num 0");
    EXPECT_EQ(call1("iserror", vnull()), "num 0");
}

// The last number may be set up to 65535, beyond any error value's number: error()
// refuses it as error(n) does, instead of making the type of its low 16 bits.
TEST_F(ErrorBuiltins, ErrorOfANumberBeyondTheLargest) {
    errmax = -1;
    // 40000 is accepted as a last number, but error() refuses to turn it into a value.
    EXPECT_EQ(call1("errno", vnum("40000")), "num 0");
    EXPECT_EQ(call0("error"), "error 10186");
    for (const char *n : {"32768", "65535"}) {
        // The refusal itself set the last number to 10186, which is what errno now returns.
        EXPECT_EQ(call1("errno", vnum(n)), "num 10186");
        EXPECT_EQ(call0("error"), "error 10186") << n;
    }
    EXPECT_EQ(call1("errno", vnum("32767")), "num 10186");
    EXPECT_EQ(call0("error"), "error 32767");
    VALUE big{};
    // Negating INT16_MIN gives 32768, one past the largest error number, so error() refuses it
    // too.
    big.type = INT16_MIN;   // number 32768
    EXPECT_EQ(call1("error", big), "error 10186");
}

// ---- user-defined errors

TEST_F(ErrorBuiltins, NewErrors) {
    errmax = -1;
    ::testing::internal::CaptureStdout();
    listerrorvalues();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "No new error-values created\n");
    EXPECT_EQ(call1("strerror", vnum("20000")), "str Unknown error 20000");
    // Asking again with the same text returns the same number instead of making a new one.
    EXPECT_EQ(call1("newerror", vstr("disk on fire")), "error 20000");
    EXPECT_EQ(call1("newerror", vstr("disk on fire")), "error 20000");
    EXPECT_EQ(call0("newerror"), "error 20001");
    EXPECT_EQ(call1("newerror", vstr("")), "error 20001");
    EXPECT_EQ(call1("newerror", vnum("3")), "error 20001");
    EXPECT_EQ(call1("newerror", vstr("???")), "error 20001");
    // Texts are compared case-sensitively, so a different capital makes a new number.
    EXPECT_EQ(call1("newerror", vstr("Disk on fire")), "error 20002");
    // All seven newerror calls were counted, repeats included, and the last number is the last one
    // returned.
    EXPECT_EQ(errcount, 7);
    EXPECT_EQ(velk_errno, 20002);
    EXPECT_EQ(call1("strerror", vnum("20001")), "str ???");
    EXPECT_EQ(call1("strerror", verr(20002)), "str Disk on fire");
    EXPECT_EQ(call1("strerror", vnum("20003")), "str Unknown error 20003");
    ::testing::internal::CaptureStdout();
    listerrorvalues();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "20000: disk on fire\n20001: ???\n20002: Disk on fire\n");
}

// Numbers run to 32766; the last new text is refused, texts already known are not.
TEST_F(ErrorBuiltins, NewErrorsUpToTheLast) {
    errmax = -1;
    // ASSERT stops at the first miss, so one failure does not flood the output for every remaining
    // number.
    for (int n = E_USERDEF; n < E__MAXNUM; n++) {
        std::string text = "user error " + std::to_string(n);
        ASSERT_EQ(call1("newerror", vstr(text.c_str())), "error " + std::to_string(n));
    }
    EXPECT_EQ(nextusererror, E__MAXNUM);
    EXPECT_EQ(usererrortexts.count, E__MAXNUM - E_USERDEF);
    // Once nextusererror reaches E__MAXNUM a new text is fatal, but the first and last known texts
    // still return their numbers.
    EXPECT_EQ(fatal1("newerror", vstr("one too many")), "Too many new error values");
    EXPECT_EQ(call1("newerror", vstr("user error 32766")), "error 32766");
    EXPECT_EQ(call1("newerror", vstr("user error 20000")), "error 20000");
    EXPECT_EQ(call1("strerror", vnum("32766")), "str user error 32766");
    EXPECT_EQ(call1("strerror", vnum("25000")), "str user error 25000");
    EXPECT_EQ(call1("strerror", vnum("32767")), "str Unknown error 32767");
    // The last user number is still an accepted argument for error().
    EXPECT_EQ(call1("error", vnum("32766")), "error 32766");
}

// ---- texts

TEST_F(ErrorBuiltins, Texts) {
    errmax = -1;
    struct {
        VALUE arg;
        std::string want;
    } cases[] = {
        {vnum("0"), "str No error"},
        {vnum("10000"), "str No error"},
        {vnum("10001"), "str Division by zero"},
        {vnum("10458"), "str Invalid value for calculating acsc"},
        {verr(10116), "str Exponent too big in scanning"},
        {vnum("10459"), "str Unknown error 10459"},
        {vnum("19999"), "str Unknown error 19999"},
        {vnum("9999"), "str Unknown error 9999"},
        {vnum("2"), std::string("str ") + strerror(2)},
        {verr(13), std::string("str ") + strerror(13)},
        {vnum("32767"), "str Unknown error 32767"},
        {vnum("-1"), "error 10136"},
        {vnum("32768"), "error 10136"},
        {vnum("1/2"), "error 10135"},
        {vnull(), "error 10135"},
        {vstr("5"), "error 10135"},
    };
    // 0 and 10000 share "No error"; 10459 lies past the table; small numbers such as 2 and 13 take
    // the C library's text whether given as numbers or as error values; -1 and 32768 give 10136,
    // and other types give 10135.
    for (auto &c : cases)
        EXPECT_EQ(call1("strerror", c.arg), c.want);
    // With no argument, strerror reads velk_errno, set directly here. 65535 gets an unknown-error
    // text even though 32768 is already refused as an argument.
    velk_errno = 0;
    EXPECT_EQ(call0("strerror"), "str No error");
    velk_errno = 65535;
    EXPECT_EQ(call0("strerror"), "str Unknown error 65535");
    velk_errno = 10002;
    EXPECT_EQ(call0("strerror"), "str Indeterminate (0/0)");
}

} // namespace
