// Number theory on operands built to make the gcd engine work hardest or take its
// shortcuts: Fibonacci neighbours (every quotient 1), powers of two and their
// neighbours, signs, zero and one; and factor removal checked by repeated division.
#include <gtest/gtest.h>

#include "integer/zmath.h"
#include "support/zgmp.h"
#include "support/zhunt.h"

using namespace velk;
using namespace velktest;

namespace {

// gcd, lcm, relprime, reduce, and (for a positive b) modinv and jacobi against GMP.
void checkpair(mpz_srcptr a, mpz_srcptr b) {
    const std::string tag = " a=" + hex(a) + " b=" + hex(b);
    Z za(toz(a)), zb(toz(b));
    M g;
    mpz_gcd(g, a, b);
    Z zg;
    zgcd(za, zb, zg.out());
    ASSERT_TRUE(same(zg, g)) << "zgcd" << tag;
    M l;
    mpz_lcm(l, a, b);
    if ((sgn(a) < 0) != (sgn(b) < 0))
        mpz_neg(l, l);
    Z zl;
    zlcm(za, zb, zl.out());
    ASSERT_TRUE(same(zl, l)) << "zlcm" << tag;
    ASSERT_EQ(zrelprime(za, zb), cmpui(g, 1) == 0 ? TRUE : FALSE) << "zrelprime" << tag;
    if (sgn(a) != 0 || sgn(b) != 0) {
        // operands of magnitude 0 or 1 count as coprime
        M ea, eb;
        mpz_set(ea, a);
        mpz_set(eb, b);
        if (mpz_cmpabs_ui(a, 1) > 0 && mpz_cmpabs_ui(b, 1) > 0) {
            mpz_divexact(ea, a, g);
            mpz_divexact(eb, b, g);
        }
        Z ra, rb;
        zreduce(za, zb, ra.out(), rb.out());
        ASSERT_TRUE(same(ra, ea) && same(rb, eb)) << "zreduce" << tag;
    }
    if (sgn(b) > 0) {
        M inv;
        int exists = mpz_invert(inv, a, b);
        if (cmpui(b, 1) == 0) {  // everything is 0 modulo 1, and 0 is its own inverse
            exists = 1;
            mpz_set_ui(inv, 0);
        }
        Z zi;  // stays 0 when there is no inverse
        int status = zmodinv(za, zb, zi.out());
        ASSERT_EQ(status, exists ? 0 : 1) << "zmodinv" << tag;
        if (exists) {
            ASSERT_TRUE(same(zi, inv)) << "zmodinv" << tag;
        }
        if (isodd(b) && sgn(a) > 0 && cmpui(b, 1) > 0) {
            ASSERT_EQ(zjacobi(za, zb), mpz_jacobi(a, b)) << "zjacobi" << tag;
        }
    }
}

} // namespace

TEST(ZHuntGcd, FibonacciNeighbours) {
    for (unsigned long n = 2; n < 5000; n += (n < 120 ? 1 : 97)) {
        M f, f1;
        mpz_fib2_ui(f, f1, n);  // F(n), F(n-1)
        checkpair(f, f1);
        checkpair(f1, f);
        M nf1;
        mpz_neg(nf1, f1);
        checkpair(f, nf1);
        // shared powers of two and a common odd factor on top of the long run
        M a, b;
        mpz_mul_2exp(a, f, 37);
        mpz_mul_2exp(b, f1, 70);
        checkpair(a, b);
        mpz_mul_ui(a, f, 6);
        mpz_mul_ui(b, f1, 10);
        checkpair(a, b);
    }
}

TEST(ZHuntGcd, PowersOfTwoAndTheirNeighbours) {
    for (int i = 0; i < 260; i += 7)
        for (int j = 0; j < 260; j += 11) {
            M a, b, am1, bp1;
            mpz_setbit(a, i);
            mpz_setbit(b, j);
            mpz_sub_ui(am1, a, 1);
            mpz_add_ui(bp1, b, 1);
            checkpair(a, b);
            checkpair(a, bp1);
            checkpair(bp1, a);
            if (sgn(am1) != 0)
                checkpair(am1, b);
            checkpair(bp1, am1);
        }
}

TEST(ZHuntGcd, SignsZeroOneAndSharedFactors) {
    Operands ops(301);
    for (int it = 0; it < 1500; it++) {
        M a, b, g;
        if (ops.below(5) == 0)
            ops.edge(a);
        else
            ops.operand(a, 1 + ops.below(it % 10 ? 10 : 120));
        if (ops.below(5) == 0)
            ops.edge(b);
        else
            ops.operand(b, 1 + ops.below(it % 10 ? 10 : 120));
        if (ops.below(3) == 0) {
            ops.operand(g, 1 + ops.below(8));
            mpz_mul(a, a, g);
            mpz_mul(b, b, g);
        }
        checkpair(a, b);
        M pb;  // a positive, sometimes odd, modulus for the inverse and the symbol
        mpz_abs(pb, b);
        if (sgn(pb) == 0)
            mpz_set_ui(pb, 1);
        if (ops.below(2))
            mpz_setbit(pb, 0);
        checkpair(a, pb);
    }
}

// The count of zfacrem and zdivcount against division repeated until it fails. The
// first case is one that GMP 6.2's own factor removal miscounts (24 instead of 23),
// so the oracle here divides step by step.
TEST(ZHuntGcd, FactorRemovalMatchesRepeatedDivision) {
    Operands ops(302);
    auto check = [](mpz_srcptr z, mpz_srcptr d) {
        M az, ad, rest;
        mpz_abs(az, z);
        mpz_abs(ad, d);
        mpz_set(rest, az);
        long count = 0;
        if (cmpui(ad, 2) >= 0 && sgn(az) != 0)
            while (mpz_divisible_p(rest, ad)) {
                mpz_divexact(rest, rest, ad);
                count++;
            }
        Z zz(toz(z)), zd(toz(d)), r;
        ASSERT_EQ(zfacrem(zz, zd, r.out()), count) << "zfacrem z=" << hex(z) << " d=" << hex(d);
        ASSERT_TRUE(same(r, rest)) << "zfacrem z=" << hex(z) << " d=" << hex(d);
        if (sgn(az) != 0) {
            ASSERT_EQ(zdivcount(zz, zd), count) << "zdivcount z=" << hex(z) << " d=" << hex(d);
        }
    };
    {
        M d, z, m("680564733841876926926749214863536422911");
        mpz_setbit(d, 128);
        mpz_sub_ui(d, d, 1);
        mpz_pow_ui(z, d, 23);
        mpz_mul(z, z, m);
        check(z, d);
        mpz_pow_ui(z, d, 24);
        check(z, d);
    }
    for (int it = 0; it < 1500; it++) {
        M d, m, dk, z;
        if (ops.below(4) == 0)
            ops.edge(d);
        else
            ops.operand(d, 1 + ops.below(ops.below(5) == 0 ? 12 : 2));
        if (ops.below(6) == 0) {
            mpz_set_ui(d, 0);
            mpz_setbit(d, 1 + ops.below(70));
        }
        ops.operand(m, 1 + ops.below(5));
        mpz_pow_ui(dk, d, ops.below(mpz_sizeinbase(d, 2) > 200 ? 4 : 40));
        mpz_mul(z, m, dk);
        if (ops.below(8) == 0)
            mpz_set(z, dk);
        check(z, d);
    }
}

TEST(ZHuntGcd, GcdRemovalLeavesNoSharedPrime) {
    Operands ops(303);
    for (int it = 0; it < 1500; it++) {
        M z1, z2, d;
        ops.operand(z1, 1 + ops.below(6));
        ops.operand(z2, 1 + ops.below(4));
        ops.operand(d, 1 + ops.below(2));
        if (ops.below(2))
            mpz_mul(z1, z1, d);
        if (ops.below(2))
            mpz_mul(z2, z2, d);
        if (ops.below(5) == 0)
            mpz_pow_ui(z1, d, 1 + ops.below(20));
        if (sgn(z1) == 0 || sgn(z2) == 0)
            continue;
        // the part of |z1| prime to z2
        M rest, g;
        mpz_abs(rest, z1);
        mpz_gcd(g, rest, z2);
        while (cmpui(g, 1) != 0) {
            mpz_divexact(rest, rest, g);
            mpz_gcd(g, rest, g);
        }
        Z a(toz(z1)), b(toz(z2)), r;  // r stays 0 when nothing is removed
        long count = zgcdrem(a, b, r.out());
        M az1;
        mpz_abs(az1, z1);
        if (mpz_cmp(rest, az1) == 0) {
            ASSERT_EQ(count, 0) << "z1=" << hex(z1) << " z2=" << hex(z2);
            continue;
        }
        ASSERT_GT(count, 0) << "z1=" << hex(z1) << " z2=" << hex(z2);
        M got = tompz(r.z), removed, power, az2;
        mpz_abs(got, got);  // the sign of the result depends on the path
        ASSERT_EQ(mpz_cmp(got, rest), 0) << "z1=" << hex(z1) << " z2=" << hex(z2);
        mpz_divexact(removed, az1, rest);
        mpz_abs(az2, z2);
        mpz_pow_ui(power, az2, count);
        ASSERT_TRUE(mpz_divisible_p(power, removed)) << "count " << count << " z1=" << hex(z1);
    }
}
