// Division attacked where its corrections live: divisors whose top digit is 1 or all
// ones, dividends just beside multiples, long divisors that take the recursive path,
// divisors with zero low digits, and word divisors up to the most negative long.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "integer/zmath.h"
#include "support/zgmp.h"
#include "support/zhunt.h"

using namespace velk;
using namespace velktest;

namespace {

// The rounding rule written out: Q0 and R0 on magnitudes, then the decision bit o.
int ruled(mpz_srcptr a, mpz_srcptr b, long rnd, mpz_ptr q, mpz_ptr r) {
    M aa, bb, q0, r0;
    mpz_abs(aa, a);
    mpz_abs(bb, b);
    mpz_fdiv_qr(q0, r0, aa, bb);
    const int sa = sgn(a) < 0, sb = sgn(b) < 0, s = sa ^ sb;
    if (sgn(r0) == 0) {
        mpz_set(q, q0);
        if (s)
            mpz_neg(q, q);
        mpz_set_ui(r, 0);
        return 0;
    }
    int o = (rnd & 8) ? (int)((isodd(q0) ? 1 : 0) ^ (rnd & 1)) : (int)(s ^ (rnd & 1));
    if (rnd & 2)
        o ^= s;
    if (rnd & 4)
        o ^= sb;
    if (rnd & 16) {
        M twice;
        mpz_mul_2exp(twice, r0, 1);
        int c = mpz_cmp(twice, bb);
        if (c)
            o = c > 0;
    }
    if (o) {
        mpz_add_ui(q0, q0, 1);
        mpz_sub(r0, bb, r0);
    }
    mpz_set(q, q0);
    if (s)
        mpz_neg(q, q);
    mpz_set(r, r0);
    if (sa ^ o)
        mpz_neg(r, r);
    return (sa ^ o) ? -1 : 1;
}

// Divisors of n digits shaped to stress the quotient estimate.
void divisor(mpz_ptr b, int shape, long n, Operands &ops) {
    switch (shape) {
    case 0:  // 2^(32n) - 1: every digit all ones
        mpz_set_ui(b, 1);
        mpz_mul_2exp(b, b, 32 * n);
        mpz_sub_ui(b, b, 1);
        break;
    case 1:  // top bit alone, then 1: the largest normalisation error
        mpz_set_ui(b, 1);
        mpz_mul_2exp(b, b, 32 * n - 1);
        mpz_add_ui(b, b, 1);
        break;
    case 2: {  // top digit 1 above random digits
        M low;
        ops.magnitude(low, n > 1 ? n - 1 : 1);
        mpz_set_ui(b, 1);
        mpz_mul_2exp(b, b, 32 * (n - 1));
        if (n > 1)
            mpz_add(b, b, low);
        break;
    }
    case 3: {  // top digit all ones above a half of zeros
        M mid;
        mpz_set_ui(b, 0xffffffffu);
        mpz_mul_2exp(b, b, 32 * (n - 1));
        mpz_set_ui(mid, 1);
        mpz_mul_2exp(mid, mid, 16 * n);
        mpz_add(b, b, mid);
        break;
    }
    default:
        ops.magnitude(b, n);
    }
}

// Dividends of about qn more digits than b, beside a multiple of b.
void dividend(mpz_ptr a, int shape, mpz_srcptr b, long qn, Operands &ops) {
    M q;
    switch (shape) {
    case 0:  // b (B^qn - 1) - 1: quotient digits all ones, remainder b - 1
        mpz_set_ui(q, 1);
        mpz_mul_2exp(q, q, 32 * qn);
        mpz_sub_ui(q, q, 1);
        mpz_mul(a, b, q);
        mpz_sub_ui(a, a, 1);
        break;
    case 1:  // b B^qn - 1: just below a multiple
        mpz_mul_2exp(a, b, 32 * qn);
        mpz_sub_ui(a, a, 1);
        break;
    case 2:  // a multiple plus half of b: the tie of the nearest modes
        ops.magnitude(q, qn);
        mpz_mul(a, b, q);
        mpz_tdiv_q_2exp(q, b, 1);
        mpz_add(a, a, q);
        break;
    case 3:  // a multiple plus one
        ops.magnitude(q, qn);
        mpz_mul(a, b, q);
        mpz_add_ui(a, a, 1);
        break;
    default:
        ops.magnitude(a, mpz_size(b) * 2 + qn);
    }
}

} // namespace

TEST(ZHuntDivision, EveryRoundingModeBesideMultiples) {
    Operands ops(101);
    // Short divisors take the schoolbook loop, long ones (80 digits and up, with long
    // quotients) the recursive halving.
    const long sizes[][2] = {{1, 1}, {2, 3}, {3, 1}, {5, 8}, {17, 30}, {81, 85}, {160, 161}, {170, 400}};
    for (auto &sz : sizes)
        for (int bs = 0; bs < 5; bs++)
            for (int as = 0; as < 5; as++)
                for (int signs = 0; signs < 4; signs++) {
                    M a, b;
                    divisor(b, bs, sz[0], ops);
                    dividend(a, as, b, sz[1], ops);
                    if (signs & 1)
                        mpz_neg(a, a);
                    if (signs & 2)
                        mpz_neg(b, b);
                    Z za(toz(a)), zb(toz(b));
                    for (long rnd = 0; rnd < 32; rnd++) {
                        M wq, wr;
                        int ws = ruled(a, b, rnd, wq, wr);
                        Z q, r;
                        int got = zdiv(za, zb, q.out(), r.out(), rnd);
                        ASSERT_TRUE(same(q, wq) && same(r, wr) && got == ws)
                            << "rnd " << rnd << " a=" << hex(a) << " b=" << hex(b);
                    }
                }
}

TEST(ZHuntDivision, LongDivisorsWithRecursiveQuotients) {
    Operands ops(102);
    for (long dn : {80L, 95L, 161L, 320L})
        for (long qn : {1L, 79L, dn - 1, dn, dn + 1, 2 * dn - 1, 3 * dn + 5})
            for (int bs = 0; bs < 5; bs++)
                for (int as = 0; as < 5; as++) {
                    M a, b;
                    divisor(b, bs, dn, ops);
                    dividend(a, as, b, qn, ops);
                    Z za(toz(a)), zb(toz(b)), q, r;
                    zdiv(za, zb, q.out(), r.out(), 0);
                    M wq, wr;
                    mpz_fdiv_qr(wq, wr, a, b);
                    ASSERT_TRUE(same(q, wq) && same(r, wr))
                        << "dn " << dn << " qn " << qn << " shapes " << bs << as;
                    M p;
                    mpz_mul(p, b, wq);
                    Z zp(toz(p)), e;
                    zequo(zp, zb, e.out());
                    ASSERT_TRUE(same(e, wq)) << "zequo dn " << dn << " qn " << qn << " shapes " << bs << as;
                }
}

// Zero low digits of the divisor only shift the problem; the remainder must keep
// the dividend's low digits and exact division must drop them.
TEST(ZHuntDivision, DivisorsWithZeroLowDigits) {
    Operands ops(103);
    for (long k : {1L, 2L, 5L, 40L})
        for (long mlen : {1L, 2L, 3L, 90L})
            for (int bits : {0, 1, 31})
                for (int signs = 0; signs < 4; signs++) {
                    M m, b, a, kq;
                    ops.magnitude(m, mlen);
                    mpz_mul_2exp(b, m, 32 * k + bits);
                    ops.magnitude(a, mlen + k + 1 + ops.below(100));
                    if (signs & 1)
                        mpz_neg(a, a);
                    if (signs & 2)
                        mpz_neg(b, b);
                    Z za(toz(a)), zb(toz(b));
                    for (long rnd : {0L, 1L, 2L, 3L, 5L, 16L, 24L, 31L}) {
                        M wq, wr;
                        int ws = ruled(a, b, rnd, wq, wr);
                        Z q, r;
                        int got = zdiv(za, zb, q.out(), r.out(), rnd);
                        ASSERT_TRUE(same(q, wq) && same(r, wr) && got == ws)
                            << "rnd " << rnd << " a=" << hex(a) << " b=" << hex(b);
                    }
                    ops.operand(kq, 1 + ops.below(120));
                    M p;
                    mpz_mul(p, b, kq);
                    Z zp(toz(p)), e;
                    zequo(zp, zb, e.out());
                    EXPECT_TRUE(same(e, kq)) << "zequo b=" << hex(b);
                    EXPECT_EQ(zdivides(zp, zb), TRUE) << hex(b);
                    M p1;
                    mpz_add_ui(p1, p, 1);
                    Z zp1(toz(p1));
                    EXPECT_EQ(zdivides(zp1, zb), mpz_divisible_p(p1, b) ? TRUE : FALSE) << hex(b);
                }
}

TEST(ZHuntDivision, WordDivisorsUpToTheMostNegativeLong) {
    Operands ops(104);
    const long divisors[] = {1, -1, 2, -2, 7, -7, 0xffffffffL, -0xffffffffL, 0x100000000L,
                             -0x100000000L, 0x100000001L, (1L << 62) + 1, -(1L << 62),
                             LONG_MAX, LONG_MIN + 1, LONG_MIN};
    for (int it = 0; it < 400; it++) {
        M a;
        if (it % 4 == 0)
            ops.edge(a);
        else
            ops.operand(a, 1 + ops.below(6));
        Z za(toz(a));
        for (long n : divisors) {
            M nn, an, wq, wr;
            mpz_set_si(nn, n);
            mpz_abs(an, nn);
            if (cmpui(an, 0xffffffffUL) <= 0) {
                // small divisors truncate; the remainder is that of the magnitudes
                mpz_tdiv_qr(wq, wr, a, nn);
                mpz_abs(wr, wr);
            } else {
                // large ones floor the dividend carrying the quotient's sign by |n|
                M zs;
                mpz_abs(zs, a);
                if ((sgn(a) < 0) != (n < 0))
                    mpz_neg(zs, zs);
                mpz_fdiv_qr(wq, wr, zs, an);
            }
            Z q;
            long r = zdivi(za, n, q.out());
            ASSERT_TRUE(same(q, wq) && cmpsi(wr, r) == 0)
                << "zdivi(" << hex(a) << ", " << n << ") remainder " << r;
            if (n > 0) {
                M wm;
                mpz_fdiv_r(wm, a, nn);
                ASSERT_EQ(cmpsi(wm, zmodi(za, n)), 0) << "zmodi(" << hex(a) << ", " << n << ")";
            }
        }
    }
}
