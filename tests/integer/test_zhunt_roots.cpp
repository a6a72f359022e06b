// Roots and logarithms where they turn: k^n and its neighbours for square and higher
// roots and the perfect-square test, and powers of ten and of other bases, one below
// and one above, for the logarithms, the digit counts and the powers of ten.
#include <gtest/gtest.h>

#include "integer/zmath.h"
#include "support/zgmp.h"
#include "support/zhunt.h"

using namespace velk;
using namespace velktest;

namespace {

// zsqrt's rounding: exact 0; else up (-1) or down (1) as the rounding bits say.
int ruledsqrt(mpz_srcptr z, long rnd, mpz_ptr want) {
    M s, r;
    mpz_sqrtrem(s, r, z);
    mpz_set(want, s);
    if (sgn(r) == 0)
        return 0;
    bool up;
    if (rnd & 16)
        up = mpz_cmp(r, s) > 0;
    else if (rnd & 8)
        up = isodd(s) != ((rnd & 1) != 0);
    else
        up = (rnd & 1) != 0;
    if (!up)
        return 1;
    mpz_add_ui(want, want, 1);
    return -1;
}

} // namespace

TEST(ZHuntRoots, NeighboursOfPerfectPowers) {
    Operands ops(201);
    for (int it = 0; it < 300; it++) {
        M k, p;
        if (it % 4 == 0)
            mpz_set_ui(k, 2 + ops.below(60));
        else
            ops.magnitude(k, 1 + ops.below(it % 20 == 0 ? 200 : 10));
        long n = 2 + ops.below(it % 3 ? 6 : 30);
        mpz_pow_ui(p, k, n);
        for (long d = -2; d <= 2; d++) {
            M z;
            if (d < 0)
                mpz_sub_ui(z, p, -d);
            else
                mpz_add_ui(z, p, d);
            if (sgn(z) <= 0)
                continue;
            Z zz(toz(z));
            for (long rnd : {0L, 1L, 8L, 9L, 16L, 17L, 24L, 25L}) {
                M want;
                int ws = ruledsqrt(z, rnd, want);
                Z s;
                int got = zsqrt(zz, s.out(), rnd);
                ASSERT_TRUE(same(s, want) && got == ws) << "zsqrt rnd " << rnd << " of " << hex(z);
            }
            ASSERT_EQ(zissquare(zz), mpz_perfect_square_p(z) ? TRUE : FALSE) << hex(z);
            for (long rn : {3L, n - 1, n, n + 1}) {
                if (rn < 2)
                    continue;
                M want, negz, negwant;
                mpz_root(want, z, rn);
                Z zn, r;
                itoz(rn, zn.out());
                zroot(zz, zn, r.out());
                ASSERT_TRUE(same(r, want)) << "zroot " << rn << " of " << hex(z);
                if (rn % 2) {  // odd roots of negative numbers truncate toward zero
                    mpz_neg(negz, z);
                    mpz_neg(negwant, want);
                    Z nz(toz(negz)), nr;
                    zroot(nz, zn, nr.out());
                    ASSERT_TRUE(same(nr, negwant)) << "zroot " << rn << " of -" << hex(z);
                }
            }
        }
    }
}

// A perfect square times a power of 2^32 has zero low digits, which the square test
// skips, and one with an odd power of two does not pass.
TEST(ZHuntRoots, SquaresWithZeroLowDigits) {
    Operands ops(202);
    for (int it = 0; it < 200; it++) {
        M k, z;
        ops.magnitude(k, 1 + ops.below(8));
        mpz_mul(z, k, k);
        long shift = 32 * ops.below(4) + ops.below(3);
        mpz_mul_2exp(z, z, shift);
        Z zz(toz(z));
        EXPECT_EQ(zissquare(zz), mpz_perfect_square_p(z) ? TRUE : FALSE) << hex(z);
    }
}

TEST(ZHuntRoots, LogarithmsBesidePowersOfTen) {
    Z ten;
    itoz(10, ten.out());
    for (long e = 0; e <= 700; e += (e < 60 ? 1 : 23)) {
        M p;
        mpz_ui_pow_ui(p, 10, e);
        Z tp;
        ztenpow(e, tp.out());
        ASSERT_TRUE(same(tp, p)) << "ztenpow " << e;
        for (int d = -1; d <= 1; d++) {
            M z;
            if (d < 0)
                mpz_sub_ui(z, p, 1);
            else
                mpz_add_ui(z, p, d);
            if (sgn(z) == 0)
                continue;
            long want = d < 0 ? e - 1 : e;
            for (int neg = 0; neg < 2; neg++) {
                if (neg)
                    mpz_neg(z, z);
                Z zz(toz(z));
                int exact = -1;
                ASSERT_EQ(zlog10(zz, &exact), want) << "zlog10 of 10^" << e << " " << d;
                ASSERT_EQ(exact, d == 0 ? 1 : 0) << "exactness of 10^" << e << " " << d;
                ASSERT_EQ(zdigits(zz), want + 1) << "zdigits of 10^" << e << " " << d;
                ASSERT_EQ(zlog(zz, ten), want) << "zlog base 10 of 10^" << e << " " << d;
            }
        }
    }
}

TEST(ZHuntRoots, LogarithmsBesidePowersOfOtherBases) {
    Operands ops(203);
    for (int it = 0; it < 150; it++) {
        M b;
        if (it % 3 == 0)
            mpz_set_ui(b, 3 + ops.below(30));
        else
            ops.magnitude(b, 1 + ops.below(6));
        if (cmpui(b, 2) < 0)
            continue;
        long e = 1 + ops.below(40);
        M p;
        mpz_pow_ui(p, b, e);
        Z zb(toz(b));
        for (int d = -1; d <= 1; d++) {
            M z;
            if (d < 0)
                mpz_sub_ui(z, p, 1);
            else
                mpz_add_ui(z, p, d);
            Z zz(toz(z));
            long want = d < 0 ? e - 1 : e;
            ASSERT_EQ(zlog(zz, zb), want) << hex(b) << "^" << e << " " << d;
        }
    }
}

// Digits picked out of long numbers, also past either end.
TEST(ZHuntRoots, DecimalDigitsOfLongNumbers) {
    Operands ops(204);
    for (int it = 0; it < 100; it++) {
        M z;
        ops.operand(z, 1 + ops.below(40));
        Z zz(toz(z));
        M a;
        mpz_abs(a, z);
        std::string digits = dec(a);
        for (long pos = -1; pos < (long)digits.size() + 12; pos += 1 + ops.below(9)) {
            long want = pos < 0 || pos >= (long)digits.size() ? 0 : digits[digits.size() - 1 - pos] - '0';
            ASSERT_EQ(zdigit(zz, pos), want) << "digit " << pos << " of " << digits;
        }
    }
}
