// The fixed-point product shifted right that every series term goes through: its
// short and truncated paths must give exactly the truncated quotient of the full
// product, above all when that product lies just below a multiple of 2^w; and the
// short product's own answer, when it settles one.
#include <gtest/gtest.h>

#include <gmp.h>

#include "rational/qfixed.h"
#include "support/zgmp.h"

using namespace velk;
using namespace velktest;

namespace {

// Checks fx_mulshift(a, b, w) against GMP's truncated a*b / 2^w.
void expect_mulshift(mpz_srcptr a, mpz_srcptr b, long w) {
    Z za(toz(a)), zb(toz(b)), res;
    fx_mulshift(za, zb, w, res.out());
    M want;
    mpz_mul(want, a, b);
    mpz_tdiv_q_2exp(want, want, (mp_bitcnt_t)w);
    M got = tompz(res);
    ASSERT_TRUE(zvalid(res));
    ASSERT_EQ(mpz_cmp(got, want), 0) << "bits " << mpz_sizeinbase(a, 2) << " x "
                                     << mpz_sizeinbase(b, 2) << " >> " << w;
}

// Operand shapes: random bits, all ones, and a top bit over zeros.
void shaped(mpz_ptr m, gmp_randstate_t rs, long bits, int shape) {
    switch (shape) {
    case 0: mpz_urandomb(m, rs, (mp_bitcnt_t)bits); mpz_setbit(m, (mp_bitcnt_t)bits - 1); break;
    case 1: mpz_set_ui(m, 1); mpz_mul_2exp(m, m, (mp_bitcnt_t)bits); mpz_sub_ui(m, m, 1); break;
    default: mpz_set_ui(m, 1); mpz_mul_2exp(m, m, (mp_bitcnt_t)bits - 1); break;
    }
}

TEST(FxMulshift, MatchesTheFullProductOverShapesAndSizes) {
    gmp_randstate_t rs;
    gmp_randinit_default(rs);
    gmp_randseed_ui(rs, 7);
    // operand lengths as a series sees them: one at the working precision, the other
    // a shrinking term; and both shrunk alike
    const long ws[] = {200, 1100, 5000, 33300};
    for (long w : ws) {
        for (long lb : {w - 11, w / 2, w / 10 + 40}) {
            for (int shape = 0; shape < 3; shape++) {
                M a, b;
                shaped(a, rs, w - 6, shape);
                shaped(b, rs, lb, (shape + 1) % 3);
                expect_mulshift(a, b, w);
                expect_mulshift(b, b, w);
                mpz_neg(a, a);
                expect_mulshift(a, b, w);
            }
        }
    }
    gmp_randclear(rs);
}

TEST(FxMulshift, ProductsJustBelowAndOnAMultipleOfTheShift) {
    gmp_randstate_t rs;
    gmp_randinit_default(rs);
    gmp_randseed_ui(rs, 11);
    for (long w : {1500L, 9000L, 33300L}) {
        for (int i = 0; i < 6; i++) {
            // b of about w/2 bits, a = floor((m 2^w - 1 - j) / b): a*b sits less than
            // b + j below the multiple m 2^w, far inside the bits any short cut drops
            M a, b, t;
            mpz_urandomb(b, rs, (mp_bitcnt_t)(w / 2));
            mpz_setbit(b, (mp_bitcnt_t)(w / 2));
            mpz_urandomb(t, rs, (mp_bitcnt_t)(w / 2 + 3));
            mpz_add_ui(t, t, 1);
            mpz_mul_2exp(t, t, (mp_bitcnt_t)w);
            mpz_sub_ui(t, t, 1 + (unsigned long)i);
            mpz_fdiv_q(a, t, b);
            expect_mulshift(a, b, w);
            // and a*b exactly a multiple of 2^w
            mpz_mul_2exp(t, b, (mp_bitcnt_t)(w - w / 2 - 1));
            mpz_setbit(a, 0);
            mpz_t one;
            mpz_init_set_ui(one, 1);
            mpz_mul_2exp(one, one, (mp_bitcnt_t)(w / 2 + 1));
            expect_mulshift(t, one, w);
            mpz_clear(one);
        }
    }
    gmp_randclear(rs);
}

// fx_mulhigh_shift over shifts from a few limbs under the product's length to far
// past it (shifts of 64 (an + bn + 1) bits and more, an and bn the operands' limbs,
// once read past the end of its scratch): a settled answer is floor(a*b / 2^sh),
// and a shift beyond the product always settles at 0.
TEST(FxMulhighShift, SettledAnswersAreTheFloorAndLongShiftsGiveZero) {
    struct Case {
        long abits, bbits;   // a all ones, b a top bit and 1: bits of each
        long sh;
        bool square;         // b times itself, a unused
    };
    const Case cases[] = {
        {64, 64, 64, false},       {64, 64, 191, false},      {64, 64, 192, true},
        {64, 64, 20000, true},     {100, 64, 256, false},     {100, 64, 20000, false},
        {3000, 2500, 5400, false}, {3000, 2500, 5568, false}, {3000, 2500, 90000, false},
        {0, 4000, 7900, true},     {0, 4000, 8064, true},     {0, 4000, 1L << 20, true},
    };
    for (const Case &c : cases) {
        M a, b;
        mpz_set_ui(b, 1);
        mpz_mul_2exp(b, b, (mp_bitcnt_t)c.bbits - 1);
        mpz_add_ui(b, b, 1);
        if (c.square) {
            mpz_set(a, b);
        } else {
            mpz_set_ui(a, 1);
            mpz_mul_2exp(a, a, (mp_bitcnt_t)c.abits);
            mpz_sub_ui(a, a, 1);
        }
        Z za(toz(a)), zb(toz(b)), res;
        ZVALUE az = c.square ? zb.z : za.z;   // a square: the same digits twice
        const long limbs = (mpz_sizeinbase(a, 2) + 63) / 64 + (c.bbits + 63) / 64;
        bool settled = fx_mulhigh_shift(az, zb, c.sh, res.out());
        if (c.sh >= 64 * (limbs + 1)) {
            EXPECT_TRUE(settled) << c.abits << " x " << c.bbits << " >> " << c.sh;
        }
        if (!settled)
            continue;
        M want;
        mpz_mul(want, a, b);
        mpz_fdiv_q_2exp(want, want, (mp_bitcnt_t)c.sh);
        ASSERT_TRUE(zvalid(res));
        EXPECT_EQ(mpz_cmp(tompz(res), want), 0) << c.abits << " x " << c.bbits << " >> " << c.sh;
    }
}

} // namespace
