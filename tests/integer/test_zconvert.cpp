// Host conversions between text and integers, and the paths of math_error.
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdlib>
#include <string>

#include "integer/zmath.h"
#include "support/catch.h"
#include "support/zgmp.h"
#include "values/config.h"

using namespace velk;
using namespace velktest;

namespace {

// Copies the buffer convz2hex returns into a std::string and releases it with free, so the checks
// compare text by value and nothing is left allocated.
std::string hex(ZVALUE z) {
    char *s = convz2hex(z);
    std::string r(s);
    free(s);
    return r;
}

} // namespace

// Octets are read lowest first: "AB" is 0x42·256 + 0x41 = 16961, so the first character fills the
// low byte of digit 0; null and empty text both give zero.
TEST(ZConvert, OctetTextVectors) {
    struct Case {
        const char *text;
        const char *want;  // decimal
    } cases[] = {
        {nullptr, "0"},
        {"", "0"},
        {"A", "65"},
        {"AB", "16961"},
        {"ABCDE", "297498001985"},  // 0x45 44434241: top digit is the fifth octet
        {"\xff\xff\xff\xff", "4294967295"},
    };
    for (auto &c : cases) {
        Z z(convstr2z(c.text));
        ASSERT_TRUE(zvalid(z));
        EXPECT_EQ(zstr(z), c.want) << (c.text ? c.text : "(null)");
    }
    // Five octets need a second 32-bit digit, and that digit holds only the fifth octet.
    Z five(convstr2z("ABCDE"));
    EXPECT_EQ(five.z.len, 2);
    EXPECT_EQ(five.z.digits[1], (HALF)'E');
    // Empty text yields the shared zero digits rather than a fresh allocation.
    Z empty(convstr2z(""));
    EXPECT_EQ(empty.z.digits, _zeroval_);
}

// An optional 0x or 0X prefix is skipped and leading zeros add no length; nine hex digits (36
// bits) need two 32-bit digits, while eight fit in one.
TEST(ZConvert, HexTextVectors) {
    struct Case {
        const char *text;
        const char *want;  // decimal
        LEN len;
    } cases[] = {
        {nullptr, "0", 1},          {"", "0", 1},
        {"0x", "0", 1},             {"0X1f", "31", 1},
        {"1g", "23", 1},            {"123456789", "4886718345", 2},
        {"000000000000001", "1", 1}, {"ffffffffffffffff", "18446744073709551615", 2},
        {"FfFfFfFf", "4294967295", 1},
    };
    for (auto &c : cases) {
        Z z(convhex2z(c.text));
        ASSERT_TRUE(zvalid(z));
        EXPECT_EQ(zstr(z), c.want) << (c.text ? c.text : "(null)");
        EXPECT_EQ(z.z.len, c.len) << (c.text ? c.text : "(null)");
    }
}

// convz2hex prints the magnitude in lowercase with no prefix or sign, which is what mpz_get_str
// gives in base 16 for |a|; reading that text back must give the same magnitude.
TEST(ZConvert, HexRoundTripAgainstGmp) {
    Operands gen(11);
    for (int i = 0; i < 300; i++) {
        M a;
        if (i % 4 == 0)
            gen.edge(a);
        else
            gen.operand(a, 1 + gen.below(500));
        Z z(toz(a));
        M mag;
        mpz_abs(mag, a);
        char *want = mpz_get_str(nullptr, 16, mag);
        EXPECT_EQ(hex(z), want);
        Z back(convhex2z(want));
        // The hex text carries no sign, so the round trip is compared with z's digits and a sign
        // of 0; zcmp returns FALSE when the values are equal.
        EXPECT_EQ(zcmp(back, ZVALUE{z.z.digits, z.z.len, 0}), FALSE);
        free(want);
    }
    // A value with no digit array and length 1 prints as 0.
    EXPECT_EQ(hex(ZVALUE{nullptr, 1, 0}), "0");
    M two32("0x100000000"), m255("-255");
    Z z32(toz(two32)), z255(toz(m255));
    EXPECT_EQ(hex(z32), "100000000");
    // Negative inputs print their magnitude only: -255 gives ff.
    EXPECT_EQ(hex(z255), "ff");
}

// Under run_catching, math_error writes nothing to stdout or stderr, and the message formatted
// from its printf-style arguments, "bad thing 42", comes back through msg.
TEST(MathError, JumpsSilentlyWhenMatherrArmed) {
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    std::string msg;
    bool ok = run_catching([](void *) { math_error("bad %s %d", "thing", 42); }, nullptr, &msg);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(ok);
    EXPECT_EQ(msg, "bad thing 42");
}

// The formatted message is kept to 511 characters: 600 x's come back cut.
TEST(MathError, LongMessagesAreCutAt511) {
    std::string msg;
    std::string text(600, 'x');
    run_catching([](void *p) { math_error("%s", (const char *)p); }, (void *)text.c_str(), &msg);
    EXPECT_EQ(msg.size(), 511u);
}

TEST(MathError, PrintsThenJumpsToScanBuffer) {
    testing::internal::CaptureStderr();
    // Clearing the matherr flag makes math_error take the scan buffer path instead.
    velk_use_matherr_jmpbuf = 0;
    int got;
    // math_error longjmps to velk_scanerr_jmpbuf with the flag's value, so setjmp returns 7 here
    // after the message and two newlines have gone to stderr.
    if ((got = setjmp(velk_scanerr_jmpbuf)) == 0) {
        velk_use_scanerr_jmpbuf = 7;
        math_error("scan path");
    }
    // The flag is cleared after the jump so that later errors in other tests do not return into
    // this frame.
    velk_use_scanerr_jmpbuf = 0;
    EXPECT_EQ(got, 7);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "scan path\n\n");
}

TEST(MathError, TracesUnderDebugBitOnlyWithConfiguration) {
    CONFIG c = newstd;
    // Setting VELKDBG_MATHERR in the current configuration makes math_error print a trace of its
    // longjmp on stdout; conf is set back to nullptr afterwards, the start-up state the Config
    // test checks.
    c.velk_debug = VELKDBG_MATHERR;
    conf = &c;
    testing::internal::CaptureStdout();
    run_catching([](void *) { math_error("x"); }, nullptr);
    conf = nullptr;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "math_error: longjmp velk_matherr_jmpbuf\n");
}

// Called outside run_catching, math_error prints the message and two newlines, then ends the
// process with status 40.
TEST(MathErrorDeathTest, ExitsWith40AfterMessage) {
    EXPECT_EXIT(math_error("fatal %d", 1), testing::ExitedWithCode(40), "fatal 1\n\n");
}

// The two built-in sets differ in prompt, continuation prompt, output rounding and leading zero.
// While conf is null, curconf falls back to newstd.
TEST(Config, BuiltinSetsDifferOnlyWhereIntended) {
    EXPECT_STREQ(oldstd.prompt, "> ");
    EXPECT_STREQ(newstd.prompt, "; ");
    EXPECT_STREQ(oldstd.more, ">> ");
    EXPECT_STREQ(newstd.more, ";; ");
    EXPECT_EQ(oldstd.outround, 2);
    EXPECT_EQ(newstd.outround, 24);
    EXPECT_EQ(oldstd.leadzero, 0);
    EXPECT_EQ(newstd.leadzero, 1);
    EXPECT_EQ(newstd.mul2, 28);
    EXPECT_EQ(newstd.sq2, 28);
    EXPECT_EQ(newstd.pow2, 20);
    EXPECT_EQ(newstd.redc2, 25);
    EXPECT_EQ(newstd.epsilonprec, 67);
    EXPECT_EQ(newstd.resource_debug, 3);
    EXPECT_EQ(newstd.baseb, 32);
    EXPECT_EQ(curconf(), &newstd);  // no configuration is current before start-up
}
