// Integer powers, powers of ten, logarithms, decimal digits, square and n-th roots and
// the perfect-square test against GMP; with their fixed vectors and errors.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "integer/zmath.h"
#include "support/catch.h"
#include "support/zexpect.h"
#include "support/zgmp.h"

using namespace velk;
using namespace velktest;

namespace {

// floor(log_b |z|) for z != 0, b >= 2, and whether |z| is a power of b.
long gmp_log(mpz_srcptr z, unsigned long b, bool *exact) {
    // Walks powers of b upward from an estimate until one exceeds |z|, then steps back one
    // exponent. For z = 1000 and b = 10 the estimate is 0, p runs 1, 10, 100, 1000, 10000, so e
    // ends at 4 and drops to 3; p is then exactly 1000, so *exact becomes true.
    M a, p;
    mpz_abs(a, z);
    // start a little below the answer and walk up
    long e = (long)((double)(mpz_sizeinbase(a, 2) - 1) / std::log2((double)b)) - 2;
    // Small |z| drives the estimate negative: z = 5 with b = 10 gives (2 / 3.32) − 2 = −2, clamped
    // to 0 so that mpz_ui_pow_ui gets a valid exponent.
    if (e < 0)
        e = 0;
    mpz_ui_pow_ui(p, b, (unsigned long)e);
    // Exits with b^e > |z|. The start must not exceed the answer, and the −2 margin absorbs double
    // rounding in the bit-length estimate.
    while (mpz_cmp(p, a) <= 0) {
        mpz_mul_ui(p, p, b);
        e++;
    }
    e--;
    // b^e is rebuilt from scratch because p now holds b^(e+1), which is one factor too many for
    // the exactness check.
    mpz_ui_pow_ui(p, b, (unsigned long)e);
    *exact = mpz_cmp(p, a) == 0;
    return e;
}

// Magnitudes of many sizes, including exact powers of ten and their neighbours.
M log_operand(Operands &gen, int i) {
    M z;
    // Cases 0 and 1 take one quarter of the indices each and cases 2 and 3 fall to the default.
    // Every eighth index reaches exponents up to 2999, and i % 16 == 2 gives operands up to 400
    // digits.
    switch (i % 4) {
    case 0: {
        mpz_ui_pow_ui(z, 10, (unsigned long)gen.below(i % 8 == 0 ? 3000 : 40));
        // d is −1, 0 or 1, giving 10^k − 1, 10^k or 10^k + 1.
        long d = gen.below(3) - 1;
        if (d < 0)
            mpz_sub_ui(z, z, 1);
        else
            mpz_add_ui(z, z, (unsigned long)d);
        // 10^0 − 1 is 0, which has no logarithm, so it becomes 1.
        if (mpz_sgn(z.v) == 0)
            mpz_set_ui(z, 1);
        break;
    }
    case 1:
        gen.edge(z);
        // Edge values may be 0, which is replaced by 7 for the same reason.
        if (mpz_sgn(z.v) == 0)
            mpz_set_ui(z, 7);
        break;
    default:
        gen.operand(z, 1 + gen.below(i % 16 == 2 ? 400 : 6));
    }
    return z;
}

} // namespace

TEST(ZPow, PowersAgainstGmp) {
    Operands gen(21);
    static const long exps[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 31, 32, 33, 64, 100, 257};
    // Every third operand is an edge value and the rest are 1 to 4 digits long, or up to 40 digits
    // when i % 10 == 1. Every fifth is then shifted left by up to 79 bits, giving trailing zero
    // bits.
    for (int i = 0; i < 120; i++) {
        M z;
        if (i % 3 == 0)
            gen.edge(z);
        else
            gen.operand(z, 1 + gen.below(i % 10 == 1 ? 40 : 4));
        if (i % 5 == 1)
            mpz_mul_2exp(z, z, (mp_bitcnt_t)gen.below(80));
        for (long e : exps) {
            Z zz(toz(z)), ze(zl(e)), r;
            M want;
            mpz_pow_ui(want, z, (unsigned long)e);
            // GMP defines 0^0 as 1, but zpowi returns 0, so the expected value is overridden.
            if (e == 0 && mpz_sgn(z.v) == 0)
                mpz_set_ui(want, 0);  // 0^0 is 0 here
            zpowi(zz, ze, r.out());
            expect_eq(r, want, "zpowi " + mstr(z) + "^" + std::to_string(e));
            // the exponent's sign is ignored
            Z zn(zl(-e));
            // Reuses want: zpowi must give the same result for −e as for e.
            zpowi(zz, zn, r.out());
            expect_eq(r, want, "zpowi negative exponent");
        }
    }
    struct Case {
        long z, e;
        const char *want;
    } cases[] = {{-2, 3, "-8"},   {-10, 3, "-1000"}, {7, -2, "49"}, {0, 0, "0"},
                 {-1, 5, "-1"},   {-1, 4, "1"},      {5, 0, "1"},   {0, 9, "0"},
                 {2, 100, "1267650600228229401496703205376"},   {-2, 63, "-9223372036854775808"},
                 {-10, 20, "100000000000000000000"}, {-6, 25, "-28430288029929701376"}};
    for (auto &c : cases) {
        Z z(zl(c.z)), e(zl(c.e)), r;
        zpowi(z, e, r.out());
        EXPECT_EQ(zstr(r), c.want) << c.z << "^" << c.e;
    }
}

TEST(ZPow, PowersOfTenAgainstGmp) {
    static const long ns[] = {-5, 0, 1, 2, 3, 9, 10, 18, 19, 20, 31, 32, 63, 64, 100, 255, 1000,
                              1023, 4097, 30000};
    for (long n : ns) {
        Z r;
        M want;
        // Negative n is expected to give 1, the same as n = 0.
        mpz_ui_pow_ui(want, 10, (unsigned long)std::max(n, 0L));
        ztenpow(n, r.out());
        expect_eq(r, want, "ztenpow " + std::to_string(n));
    }
    // The table the printer shares: entry i is 10^(2^i) once made, entry 0 is _ten_.
    EXPECT_EQ(tenpowtable[0].digits, _ten_.digits);
    // ztenpow(30000) runs before this loop. Since 2^14 = 16384 ≤ 30000, the test expects entries 1
    // to 14 to be built by then.
    for (int i = 1; i <= 14; i++) {
        ASSERT_GT(tenpowtable[i].len, 0) << i;
        M want;
        mpz_ui_pow_ui(want, 10, 1UL << i);
        expect_eq(tenpowtable[i], want, "tenpowtable " + std::to_string(i));
    }
}

TEST(ZPow, Log10AndDigitsAgainstGmp) {
    Operands gen(22);
    // 700 operands, so each of the four operand kinds appears 175 times.
    for (int i = 0; i < 700; i++) {
        M z = log_operand(gen, i);
        bool exact;
        long want = gmp_log(z, 10, &exact);
        Z zz(toz(z));
        int ex = -1;
        // The flag gets 1 for an exact power of ten and 0 otherwise, and a null pointer is
        // accepted. Starting it at −1 shows whether it was written.
        EXPECT_EQ(zlog10(zz, &ex), want) << mstr(z);
        EXPECT_EQ(ex, exact ? 1 : 0) << mstr(z);
        EXPECT_EQ(zlog10(zz, nullptr), want);
        // The digit count is one more than the floor of the logarithm, e.g. 999 gives 2 + 1 = 3.
        EXPECT_EQ(zdigits(zz), want + 1) << mstr(z);

        M a;
        mpz_abs(a, z);
        std::string dec = mstr(a);
        for (long n : {0L, 1L, 2L, 3L, 4L, 5L, 9L, 17L, 18L, 19L, (long)dec.size() - 1,
                       (long)dec.size(), (long)dec.size() + 5, (long)dec.size() * 3, -1L}) {
            // Digit n counts from the units place of |z|. For |z| = 1234, n = 0 gives 4 and n = 3
            // gives 1, while positions past the top and n = −1 are expected to read 0.
            long d = (n >= 0 && n < (long)dec.size()) ? dec[dec.size() - 1 - n] - '0' : 0;
            EXPECT_EQ(zdigit(zz, n), d) << mstr(z) << " digit " << n;
        }
    }
    // Zero counts as one digit even though it has no logarithm.
    EXPECT_EQ(zdigits(_zero_), 1);
    EXPECT_EQ(zdigit(_zero_, 0), 0);
    Z big(toz(M("1000000000000000000"))), below(toz(M("999999999999999999"))), r;
    int ex = 0;
    EXPECT_EQ(zlog10(big, &ex), 18);
    EXPECT_EQ(ex, 1);
    EXPECT_EQ(zlog10(below, &ex), 17);
    EXPECT_EQ(ex, 0);
    // After the 18-digit values above, the test expects the small-power cache to hold 19 entries,
    // ending with 10^18.
    EXPECT_EQ(power10count, 19);
    EXPECT_EQ(power10cache[18], 1000000000000000000L);
    // 65535 and 65536 sit on either side of a 16-bit boundary yet both have five digits.
    EXPECT_EQ(zdigits(Z(zl(65535))), 5);
    EXPECT_EQ(zdigits(Z(zl(65536))), 5);
    EXPECT_EQ(zdigits(Z(zl(-100000))), 6);
}

TEST(ZPow, LogAgainstGmp) {
    Operands gen(23);
    // 2^32 and 2^32 + 15 do not fit in one 32-bit digit, so multi-digit bases are covered.
    static const unsigned long bases[] = {2, 3, 4, 7, 8, 10, 16, 100, 1000003, 4294967296UL,
                                          4294967311UL};
    for (int i = 0; i < 400; i++) {
        M z = log_operand(gen, i);
        unsigned long b = bases[gen.below(11)];
        // Every third index replaces the operand with b^k, or with b^k − 1 for odd i, testing the
        // exact flag's neighbours.
        if (i % 3 == 0) {  // exact powers of the base and their neighbours
            mpz_ui_pow_ui(z, b, (unsigned long)gen.below(60));
            if (i % 2)
                mpz_sub_ui(z, z, 1);
            // b^0 − 1 is 0, which zlog refuses, so it becomes 1.
            if (mpz_sgn(z.v) == 0)
                mpz_set_ui(z, 1);
        }
        bool exact;
        long want = gmp_log(z, b, &exact);
        M mb;
        mpz_set_ui(mb, b);
        // zlog ignores signs, so a negated base must give the same answer.
        if (i % 4 == 1)
            mpz_neg(mb, mb);  // signs are ignored
        Z zz(toz(z)), zb(toz(mb));
        EXPECT_EQ(zlog(zz, zb), want) << mstr(z) << " base " << b;
    }
    struct Case {
        long z, b, want;
    } cases[] = {{1000, 10, 3}, {999, 10, 2}, {8, 2, 3}, {80, 3, 3}, {81, 3, 4}, {1, 7, 0},
                 {7, 7, 1},     {6, 7, 0},    {-8, 2, 3}, {15, 16, 0}, {16, 16, 1}, {255, 4, 3}};
    for (auto &c : cases) {
        Z z(zl(c.z)), b(zl(c.b));
        EXPECT_EQ(zlog(z, b), c.want) << c.z << " base " << c.b;
    }
}

TEST(ZPow, SquareRootsAgainstGmp) {
    Operands gen(24);
    for (int i = 0; i < 500; i++) {
        M z;
        // Usually 1 to 12 digits, but every 25th operand reaches up to 700.
        long size = 1 + gen.below(i % 25 == 0 ? 700 : 12);
        if (i % 6 == 0)
            gen.edge(z);
        else
            gen.magnitude(z, size);
        // zsqrt treats a negative input as fatal, so only magnitudes are used.
        mpz_abs(z, z);
        if (i % 4 == 1) {  // squares and their neighbours
            mpz_mul(z, z, z);
            long d = gen.below(3) - 1;
            // The positive check stops 0 − 1 from producing a negative square neighbour.
            if (d < 0 && mpz_sgn(z.v) > 0)
                mpz_sub_ui(z, z, 1);
            else if (d > 0)
                mpz_add_ui(z, z, 1);
        }
        if (i % 5 == 2)
            mpz_mul_2exp(z, z, (mp_bitcnt_t)gen.below(100));
        M s, r;
        mpz_sqrtrem(s, r, z);
        Z zz(toz(z));
        // All 32 rounding modes are checked. The result is s or s + 1, and the status is 0 when
        // exact, −1 when rounded up and 1 when rounded down. For z = 12 and rnd = 8, s = 3 is odd
        // and bit 1 is clear, so the result rounds up to 4 with status −1.
        for (long rnd = 0; rnd < 32; rnd++) {
            // rounding: up for bit 16 when r > s; else by bit 8 and parity; else by bit 1
            bool up;
            if (rnd & 16)
                up = mpz_cmp(r, s) > 0;
            else if (rnd & 8)
                up = (mpz_odd_p(s.v) != 0) != ((rnd & 1) != 0);
            else
                up = (rnd & 1) != 0;
            bool exact = mpz_sgn(r.v) == 0;
            M want;
            mpz_add_ui(want, s, exact || !up ? 0 : 1);
            Z res;
            int status = zsqrt(zz, res.out(), rnd);
            EXPECT_EQ(status, exact ? 0 : up ? -1 : 1) << mstr(z) << " rnd " << rnd;
            expect_eq(res, want, "zsqrt " + mstr(z) + " rnd " + std::to_string(rnd));
        }
        EXPECT_EQ(zissquare(zz), mpz_perfect_square_p(z) ? TRUE : FALSE) << mstr(z);
        if (mpz_sgn(z.v) > 0) {
            M neg;
            mpz_neg(neg, z);
            Z zn(toz(neg));
            EXPECT_EQ(zissquare(zn), FALSE);
        }
    }
    // These fixed cases trace the same rules. For z = 15 and rnd = 16, the remainder 6 exceeds s =
    // 3, so the result is 4 with status −1. For z = 2 and rnd = 24, bit 16 wins and the remainder
    // 1 is not above 1, so the result stays 1.
    struct Case {
        long z, rnd, want;
        int status;
    } cases[] = {{10, 0, 3, 1}, {10, 1, 4, -1}, {10, 16, 3, 1}, {15, 16, 4, -1}, {16, 1, 4, 0},
                 {0, 1, 0, 0},  {12, 8, 4, -1}, {12, 9, 3, 1},  {2, 24, 1, 1},   {3, 24, 2, -1}};
    for (auto &c : cases) {
        Z z(zl(c.z)), r;
        EXPECT_EQ(zsqrt(z, r.out(), c.rnd), c.status) << c.z << " rnd " << c.rnd;
        EXPECT_EQ(ztoi(r), c.want) << c.z << " rnd " << c.rnd;
    }
    // 2^64 is a square and 2^65 is not. The third value is only one above a power of two, yet it
    // must be rejected.
    M p64("0x10000000000000000"), p65("0x20000000000000000"), sq("0x40000000000000000000000000000001");
    EXPECT_TRUE(zissquare(Z(toz(p64))));
    EXPECT_FALSE(zissquare(Z(toz(p65))));
    EXPECT_FALSE(zissquare(Z(toz(sq))));
    EXPECT_TRUE(zissquare(_zero_));
    EXPECT_TRUE(zissquare(_one_));
}

TEST(ZPow, RootsAgainstGmp) {
    Operands gen(25);
    static const long roots[] = {1, 2, 3, 4, 5, 7, 10, 31, 32, 33, 64, 100, 1000};
    // Every sixth operand is an edge value, and i % 15 == 1 gives up to 300 digits.
    for (int i = 0; i < 150; i++) {
        M z;
        if (i % 6 == 0)
            gen.edge(z);
        else
            gen.operand(z, 1 + gen.below(i % 15 == 1 ? 300 : 10));
        for (long n : roots) {
            M zz = z;
            // Even roots of negatives are fatal, so even indices take |z|.
            if (n % 2 == 0)
                mpz_abs(zz, zz);
            // mpz_root truncates toward zero, so base^n is the largest exact n-th power not above
            // |zz|. For odd i a positive power is lowered by one, so the root drops.
            if (i % 3 == 1) {  // exact powers and their neighbours
                M base;
                mpz_root(base, zz, (unsigned long)n);
                mpz_pow_ui(zz, base, (unsigned long)n);
                if (i % 2 && mpz_sgn(zz.v) > 0)
                    mpz_sub_ui(zz, zz, 1);
            }
            M want;
            // zroot is expected to truncate toward zero like mpz_root, e.g. the fifth root of −7
            // is −1.
            mpz_root(want, zz, (unsigned long)n);
            Z a(toz(zz)), b(zl(n)), r;
            zroot(a, b, r.out());
            expect_eq(r, want, "zroot " + mstr(zz) + " " + std::to_string(n));
        }
    }
    struct Case {
        long z, n, want;
    } cases[] = {{-27, 3, -3}, {80, 4, 2},  {81, 4, 3},   {0, 5, 0},   {1, 7, 1},
                 {-1, 3, -1},  {7, 1, 7},   {-8, 1, -8},  {255, 8, 1}, {256, 8, 2},
                 {-7, 5, -1},  {15, 4, 1},  {16, 4, 2}};
    for (auto &c : cases) {
        Z z(zl(c.z)), n(zl(c.n)), r;
        zroot(z, n, r.out());
        EXPECT_EQ(ztoi(r), c.want) << c.z << " root " << c.n;
    }
}

TEST(ZPow, RootIndexAtTheBitLengthOfZ) {
    // The root is 2 when 2^n <= |z| < 3^n and 1 below 2^n, also for huge n.
    static const long ns[] = {40, 1000, 100000};
    for (long n : ns) {
        Z z, r, nz(zl(n)), n1(zl(n + 1));
        // The test expects z = 2^n here. Then 2 ≤ z^(1/n) < 3, while 2^n < 2^(n+1), so index n + 1
        // gives 1.
        zbitvalue(n, z.out());
        zroot(z, nz, r.out());
        EXPECT_EQ(ztoi(r), 2) << n;
        zroot(z, n1, r.out());
        EXPECT_EQ(ztoi(r), 1) << n;
        // All ns are even, so n | 1 is n + 1 and the expected root of −2^n is −1.
        z.z.sign = 1;
        Z no(zl(n | 1));
        zroot(z, no, r.out());
        EXPECT_EQ(ztoi(r), (n | 1) == n ? -2 : -1) << n;
        z.z.sign = 0;
    }
    // Root indices of 2^31 and more with a smaller z give 1 (with z's sign).
    Z big(toz(M("0x80000000"))), huge(toz(M("0x100000000000000000001"))), z(zl(-12345)), r;
    // An index of 2^31 on a value far below 2^(2^31) must give 1 without building any power.
    zroot(Z(zl(12345)), big, r.out());
    EXPECT_EQ(ztoi(r), 1);
    zroot(z, huge, r.out());
    EXPECT_EQ(ztoi(r), -1);
}

namespace {

// Operands on static digits: a fatal error must leave nothing allocated behind.
HALF two31_digits[] = {0x80000000u};
// The digits live in static arrays, so no ZVALUE here owns heap memory that a fatal error could
// leave behind.
HALF two28_digits[] = {0x10000000u};
HALF two40p1_digits[] = {1, 0x100};
const ZVALUE two31 = {two31_digits, 1, 0}, two28 = {two28_digits, 1, 0};
const ZVALUE two40p1 = {two40p1_digits, 2, 0};
const ZVALUE minus1 = {_oneval_, 1, 1}, minus8 = {&_oneval_[7], 1, 1};

} // namespace

// run_catching reports false when the call ended in a fatal error and passes out that error's
// text, which must match exactly.
TEST(ZPow, FatalErrors) {
    struct Case {
        const char *msg;
        void (*run)();
    } cases[] = {
        {"Raising to very large power", [] { ZVALUE r; zpowi(_two_, two31, &r); }},
        {"Raising to very large power", [] { ZVALUE r; zpowi(zconst[3], two31, &r); }},
        {"cannot compute 10^2^(TEN_MAX+1)", [] { ZVALUE r; ztenpow(1L << 32, &r); }},
        {"cannot compute 10^2^(TEN_MAX+1)", [] { ZVALUE r; ztenpow(LONG_MAX, &r); }},
        {"Zero or too small argument argument for zlog!!!", [] { zlog(_zero_, _ten_); }},
        {"Zero or too small argument argument for zlog!!!", [] { zlog(_ten_, _one_); }},
        {"Zero or too small argument argument for zlog!!!", [] { zlog(_ten_, minus1); }},
        {"Zero or too small argument argument for zlog!!!", [] { zlog(_ten_, _zero_); }},
        {"Zero argument argument for zlog10", [] { zlog10(_zero_, nullptr); }},
        {"Square root of negative number", [] { ZVALUE r; zsqrt(minus1, &r, 0); }},
        {"Even root of negative number", [] { ZVALUE r; zroot(minus8, _two_, &r); }},
        {"Even root of negative number", [] { ZVALUE r; zroot(minus8, _zero_, &r); }},
        {"Non-positive root", [] { ZVALUE r; zroot(_ten_, _zero_, &r); }},
        {"Non-positive root", [] { ZVALUE r; zroot(minus8, minus1, &r); }},
        // (2^40 + 1)^(2^28) has more bits than any integer may have: refused up front
        {"Not enough memory", [] { ZVALUE r; zpowi(two40p1, two28, &r); }},
    };
    for (auto &c : cases) {
        std::string msg;
        // The captureless lambda converts to a plain function pointer, and the Case is passed
        // through the void pointer and cast back to reach run.
        EXPECT_FALSE(run_catching([](void *p) { ((Case *)p)->run(); }, &c, &msg)) << c.msg;
        EXPECT_EQ(msg, c.msg);
    }
}
