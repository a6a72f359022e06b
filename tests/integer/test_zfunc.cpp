// Integer number theory against GMP: gcd, lcm, reduction, relative primality,
// modular inverses, Jacobi symbols, Fibonacci numbers, factorials, permutations,
// binomial coefficients and factor removal; with their fixed vectors and errors.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "integer/zmath.h"
#include "support/catch.h"
#include "support/zexpect.h"
#include "support/zgmp.h"

using namespace velk;
using namespace velktest;

namespace {

// Pairs that stress a gcd: random sizes, edge values, shared factors (some of them
// powers of two), very unequal lengths, and consecutive Fibonacci numbers (all
// quotients 1, the most Euclid steps for their size).
std::vector<std::pair<M, M>> gcd_pairs(uint64_t seed, int count) {
    // Cases go by i % 6. Case 0 is an edge value against a random operand. Case 1 shares a factor
    // g, plus up to 99 extra factors of two on each side. Case 2 has very unequal lengths, case 3
    // neighbouring Fibonacci numbers, and the rest have lengths that are equal or one apart.
    Operands gen(seed);
    std::vector<std::pair<M, M>> pairs;
    static const long sizes[] = {1, 2, 3, 4, 5, 7, 16, 33, 100, 400};
    for (int i = 0; i < count; i++) {
        M a, b;
        switch (i % 6) {
        case 0:
            gen.edge(a);
            gen.operand(b, sizes[gen.below(10)]);
            break;
        case 1: {
            M g;
            gen.magnitude(g, sizes[gen.below(6)]);
            gen.operand(a, sizes[gen.below(10)]);
            gen.operand(b, sizes[gen.below(10)]);
            mpz_mul(a, a, g);
            mpz_mul(b, b, g);
            mpz_mul_2exp(a, a, (mp_bitcnt_t)gen.below(100));
            mpz_mul_2exp(b, b, (mp_bitcnt_t)gen.below(100));
            break;
        }
        case 2:
            gen.operand(a, sizes[gen.below(10)] * 4 + 3);
            gen.operand(b, 1 + gen.below(3));
            break;
        case 3: {
            unsigned long n = 2 + (unsigned long)gen.below(8000);
            // mpz_fib2_ui sets a to F(n) and b to F(n-1).
            mpz_fib2_ui(a, b, n);
            break;
        }
        default: {
            long n = sizes[gen.below(10)];
            gen.operand(a, n);
            gen.operand(b, std::max(1L, n - gen.below(2)));
        }
        }
        if (gen.below(2))
            std::swap(a, b);
        pairs.emplace_back(a, b);
    }
    return pairs;
}

} // namespace

TEST(ZFunc, GcdLcmReduceAgainstGmp) {
    for (auto &[a, b] : gcd_pairs(11, 900)) {
        Z za(toz(a)), zb(toz(b)), r, ra, rb;
        M g, l, want;
        mpz_gcd(g, a, b);
        zgcd(za, zb, r.out());
        expect_eq(r, g, "zgcd " + mstr(a) + " " + mstr(b));

        zlcm(za, zb, r.out());
        mpz_lcm(l, a, b);
        // mpz_lcm is never negative, while zlcm's result is negative when exactly one operand is,
        // so GMP's answer is negated to match.
        if (mpz_sgn(a.v) * mpz_sgn(b.v) < 0)
            mpz_neg(l, l);
        expect_eq(r, l, "zlcm");

        // zrelprime is TRUE exactly when the gcd is 1.
        EXPECT_EQ(zrelprime(za, zb), mpz_cmp_ui(g.v, 1) == 0 ? TRUE : FALSE)
            << mstr(a) << " " << mstr(b);

        zreduce(za, zb, ra.out(), rb.out());
        M ma, mb;
        mpz_abs(ma, a);
        mpz_abs(mb, b);
        // When either magnitude is 0 or 1, zreduce leaves both operands unchanged, as if the gcd
        // were 1: zreduce(0, 6) gives 0 and 6, not 0 and 1.
        if (mpz_cmp_ui(ma.v, 1) <= 0 || mpz_cmp_ui(mb.v, 1) <= 0)
            mpz_set_ui(g, 1);
        mpz_divexact(want, a, g);
        expect_eq(ra, want, "zreduce a");
        mpz_divexact(want, b, g);
        expect_eq(rb, want, "zreduce b");
    }
}

TEST(ZFunc, GcdOfLargeOperands) {
    // A few long cases: a large shared factor, and neighbours in the Fibonacci sequence.
    Operands gen(12);
    for (int i = 0; i < 4; i++) {
        M a, b, g, want;
        // A 700-unit common factor sits under cofactors of 1400 and 1500 to 1899 units. The last
        // round replaces both operands with F(60000) and F(59999).
        gen.magnitude(g, 700);
        gen.operand(a, 1400);
        gen.operand(b, 1500 + gen.below(400));
        mpz_mul(a, a, g);
        mpz_mul(b, b, g);
        if (i == 3)
            mpz_fib2_ui(a, b, 60000);
        Z za(toz(a)), zb(toz(b)), r;
        zgcd(za, zb, r.out());
        mpz_gcd(want, a, b);
        expect_eq(r, want, "large zgcd");
    }
}

TEST(ZFunc, ModularInverseAgainstGmp) {
    Operands gen(13);
    static const long sizes[] = {1, 2, 3, 4, 5, 9, 30, 120};
    for (int i = 0; i < 1200; i++) {
        M u, v;
        if (i % 10 == 0)
            gen.edge(u);
        else
            gen.operand(u, sizes[gen.below(8)] + (i % 3 == 0 ? 3 : 0));
        gen.magnitude(v, sizes[gen.below(8)]);
        // Moduli below 2 are replaced by values from 2 to 1001.
        if (mpz_cmp_ui(v.v, 2) < 0)
            mpz_set_ui(v, 2 + gen.below(1000));
        if (i % 4 == 0) {  // force a common factor some of the time
            M f;
            mpz_set_ui(f, 2 + gen.below(30));
            mpz_mul(u, u, f);
            mpz_mul(v, v, f);
        }
        if (i % 7 == 0) {  // Fibonacci neighbours are coprime and need many steps
            // This replaces both values, with v = F(n) and u = F(n-1).
            mpz_fib2_ui(v, u, 3 + (unsigned long)gen.below(3000));
        }
        Z zu(toz(u)), zv(toz(v));
        M want;
        int has = mpz_invert(want, u, v);
        ZVALUE r = _ten_;  // untouched when there is no inverse
        // Status 0 means r holds the inverse, matching GMP's in 0..v-1. Status 1 means none exists
        // and r is left alone, which is checked through its digit pointer.
        int status = zmodinv(zu, zv, &r);
        ASSERT_EQ(status, has ? 0 : 1) << mstr(u) << " mod " << mstr(v);
        if (has) {
            expect_eq(r, want, "zmodinv " + mstr(u) + " mod " + mstr(v));
            zrelease(r);
        } else {
            EXPECT_EQ(r.digits, _ten_.digits);
        }
    }
}

// u is reduced first, so -3 mod 7 is 2 and 10 mod 7 is 5. Modulus 1 gives 0 with status 0, and a
// negative modulus acts as its magnitude (3 mod -7 is 5).
TEST(ZFunc, ModularInverseEdges) {
    struct Case {
        long u, v;
        int status;
        long inv;
    } cases[] = {
        {3, 7, 0, 5},   {6, 9, 1, 0},   {-3, 7, 0, 2},  {10, 7, 0, 5}, {0, 7, 1, 0},
        {1, 2, 0, 1},   {5, 1, 0, 0},   {0, 1, 0, 0},   {3, -7, 0, 5}, {-1, 7, 0, 6},
    };
    for (auto &c : cases) {
        ZVALUE u = zl(c.u), v = zl(c.v), r = _ten_;
        EXPECT_EQ(zmodinv(u, v, &r), c.status) << c.u << " mod " << c.v;
        if (c.status == 0) {
            EXPECT_EQ(ztoi(r), c.inv) << c.u << " mod " << c.v;
        }
        // r is released even when status 1 left it as _ten_, because releasing a shared constant
        // leaves it intact.
        zrelease(r);
        zrelease(u);
        zrelease(v);
    }
    std::string msg;
    // A zero modulus reaches zdiv, which reports its division-by-zero message.
    EXPECT_FALSE(run_catching([](void *) { ZVALUE r; zmodinv(_two_, _zero_, &r); }, nullptr, &msg));
    EXPECT_EQ(msg, "Division by zero in zdiv");
}

TEST(ZFunc, JacobiAgainstGmp) {
    Operands gen(14);
    static const long sizes[] = {1, 2, 3, 8, 40};
    for (int i = 0; i < 1500; i++) {
        M a, b;
        gen.magnitude(a, sizes[gen.below(5)]);
        gen.magnitude(b, sizes[gen.below(5)]);
        // b is forced odd and above 1, the range where mpz_jacobi gives the Jacobi symbol.
        mpz_setbit(b, 0);
        if (mpz_cmp_ui(b.v, 1) == 0)
            mpz_set_ui(b, 3);
        if (i % 5 == 0) {  // squares of a shared factor and powers of two
            M f;
            mpz_set_ui(f, 3 + 2 * gen.below(20));
            mpz_mul(a, a, f);
            mpz_mul(b, b, f);
            mpz_mul_2exp(a, a, (mp_bitcnt_t)gen.below(9));
        }
        if (i % 7 == 0)
            mpz_mul_2exp(a, a, 1 + (mp_bitcnt_t)gen.below(5));
        Z za(toz(a)), zb(toz(b));
        EXPECT_EQ(zjacobi(za, zb), mpz_jacobi(a, b)) << mstr(a) << " / " << mstr(b);
    }
}

// Outside that range zjacobi returns 0: for negative a or b, for even or zero b, and for b = 1
// unless a is 1. Inside it, 3/9 gives 0 from the shared factor and 8/15 gives 1.
TEST(ZFunc, JacobiDepartsFromTheSymbolForNegativeAAndBOne) {
    struct Case {
        long a, b;
        int want;
    } cases[] = {
        {2, 7, 1},  {3, 7, -1}, {3, 9, 0},  {4, 1, 0},   {1, 1, 1},   {0, 1, 0},
        {-1, 7, 0}, {-3, 5, 0}, {5, -7, 0}, {5, 8, 0},   {5, 0, 0},   {1, 9, 1},
        {8, 15, 1}, {7, 15, -1}, {15, 7, 1},
    };
    for (auto &c : cases) {
        ZVALUE a = zl(c.a), b = zl(c.b);
        EXPECT_EQ(zjacobi(a, b), c.want) << c.a << " / " << c.b;
        zrelease(a);
        zrelease(b);
    }
}

TEST(ZFunc, FibonacciAgainstGmp) {
    // n = 46 to 47 straddles 2^31, and 92 to 94 straddles 2^63 and 2^64, where F(n) grows past a
    // word.
    static const long ns[] = {0, 1, 2, 3, 4, 5, 46, 47, 92, 93, 94, 100, 1000, 4095, 4096,
                              12345, 100000};
    for (long n : ns) {
        for (long s : {1L, -1L}) {
            Z zn(zl(s * n)), r;
            M want;
            mpz_fib_ui(want, (unsigned long)n);
            // F(-n) = (-1)^(n+1)·F(n), so a negative even n flips the sign: F(-4) = -3 and F(-5) =
            // 5.
            if (s < 0 && n % 2 == 0)
                mpz_neg(want, want);
            zfib(zn, r.out());
            expect_eq(r, want, "zfib " + std::to_string(s * n));
        }
    }
    Z m4(zl(-4)), m5(zl(-5)), r;
    zfib(m4, r.out());
    EXPECT_EQ(ztoi(r), -3);
    zfib(m5, r.out());
    EXPECT_EQ(ztoi(r), 5);
}

TEST(ZFunc, FactorialAndPermutationsAgainstGmp) {
    // 20! is the last factorial below 2^64, so 20 to 22 cross into results of three or more
    // digits.
    static const long ns[] = {0, 1, 2, 3, 20, 21, 22, 33, 34, 100, 1000, 5000};
    for (long n : ns) {
        Z zn(zl(n)), r;
        M want;
        mpz_fac_ui(want, (unsigned long)n);
        zfact(zn, r.out());
        expect_eq(r, want, "zfact " + std::to_string(n));
    }
    Z z21(zl(21)), r;
    zfact(z21, r.out());
    EXPECT_EQ(zstr(r), "51090942171709440000");

    // n!/(n-k)! = C(n, k)·k!, for word-sized and multi-digit n.
    static const char *const bigns[] = {"5", "10", "1000", "4294967295", "9223372036854775807",
                                        "9223372036854775808", "340282366920938463463374607431768211457"};
    static const long ks[] = {0, 1, 2, 3, 5, 17, 300};
    for (const char *nt : bigns) {
        M n(nt);
        for (long k : ks) {
            // k larger than n is skipped, because zperm raises an error for it.
            if (mpz_cmp_si(n.v, k) < 0)
                continue;
            Z zn(toz(n)), zk(zl(k)), res;
            M want, f;
            mpz_bin_ui(want, n, (unsigned long)k);
            mpz_fac_ui(f, (unsigned long)k);
            mpz_mul(want, want, f);
            zperm(zn, zk, res.out());
            expect_eq(res, want, std::string("zperm ") + nt + " " + std::to_string(k));
        }
    }
}

TEST(ZFunc, BinomialsAgainstGmp) {
    // Status 2 means the answer is n, 3 that it is in res, -1/0/1 the answer itself.
    static const char *const ns[] = {"0", "1", "2", "5", "7", "10", "-1", "-2", "-5", "-13",
                                     "100", "1000", "-1000", "4294967296",
                                     "18446744073709551617", "-18446744073709551617"};
    static const long ks[] = {-1, 0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 50, 99, 500, 999, 1000};
    for (const char *nt : ns) {
        M n(nt);
        for (long k : ks) {
            Z zn(toz(n)), zk(zl(k));
            // res starts as the shared zero, so a result that is never filled needs no release.
            ZVALUE res = _zero_;
            int status = zcomb(zn, zk, &res);
            M want, got;
            // For k = -1, want stays at its initial 0, so a negative k must give status 0.
            if (k >= 0)
                mpz_bin_ui(want, n, (unsigned long)k);
            switch (status) {
            case 0: mpz_set_si(got, 0); break;
            case 1: mpz_set_si(got, 1); break;
            case -1: mpz_set_si(got, -1); break;
            // Status 2 stands for n itself, as for C(7, 6) = C(7, 1) = 7, without building a
            // result.
            case 2: mpz_set(got, n); break;
            case 3: tompz(got, res); zrelease(res); break;
            default: FAIL() << "status " << status << " for " << nt << " " << k;
            }
            EXPECT_EQ(mpz_cmp(got, want), 0)
                << "C(" << nt << ", " << k << ") status " << status << " got " << mstr(got);
        }
    }
    // C(-5, 3) = -35 and C(-2, 3) = -4 come back in res. C(-1, 3) = -1 and C(5, 5) = 1 come back
    // as the status, and a k above a non-negative n or a negative k gives 0.
    struct Case {
        long n, k;
        int status;
        long value;  // for status 3
    } cases[] = {{-5, 3, 3, -35}, {10, 11, 0, 0}, {7, 6, 2, 0}, {7, 1, 2, 0}, {-1, 3, -1, 0},
                 {-2, 3, 3, -4},  {5, 5, 1, 0},   {5, -1, 0, 0}};
    for (auto &c : cases) {
        Z zn(zl(c.n)), zk(zl(c.k));
        ZVALUE res = _zero_;
        EXPECT_EQ(zcomb(zn, zk, &res), c.status) << c.n << " " << c.k;
        if (c.status == 3) {
            EXPECT_EQ(ztoi(res), c.value);
            zrelease(res);
        }
    }
    // k of 2^31 or more: computable only when n - k is small.
    M big("4294967296"), bigp("4294967299"), huge("1000000000000");
    Z zbig(toz(big)), zbigp(toz(bigp)), zhuge(toz(huge));
    ZVALUE res = _zero_;
    // Here n - k = 3, so zcombloop computes C(2^32 + 3, 3) and returns status 3.
    EXPECT_EQ(zcombloop(zbigp, zbig, &res), 3);
    M want;
    mpz_bin_ui(want, bigp, 3);
    expect_eq(res, want, "C(2^32+3, 2^32)");
    zrelease(res);
    // When n - k is near 10^12, both zcombloop and zcomb return -2.
    EXPECT_EQ(zcombloop(zhuge, zbig, &res), -2);
    EXPECT_EQ(zcomb(zhuge, zbig, &res), -2);
}

TEST(ZFunc, FactorRemovalAgainstGmp) {
    Operands gen(15);
    static const char *const divisors[] = {"2", "3", "4", "8", "10", "12", "7", "65536",
                                           "4294967296", "4294967297", "18446744073709551557",
                                           "340282366920938463463374607431768211456"};
    for (int i = 0; i < 400; i++) {
        // The listed divisors sit at and beyond one and two 32-bit digits and at 2^128. In every
        // fifth round a random magnitude of up to six units replaces the listed divisor.
        M d(divisors[gen.below(12)]), z, want;
        if (i % 5 == 0)
            gen.magnitude(d, 1 + gen.below(6));
        // Divisors below 2 are raised to 2.
        if (mpz_cmp_ui(d.v, 2) < 0)
            mpz_set_ui(d, 2);
        gen.operand(z, 1 + gen.below(20));
        M p;
        // z is multiplied by d^e, with e below 70 in a third of the rounds and below 12 otherwise.
        mpz_pow_ui(p, d, (unsigned long)gen.below(i % 3 == 0 ? 70 : 12));
        mpz_mul(z, z, p);
        Z zz(toz(z)), zd(toz(d)), r;
        unsigned long count = mpz_remove(want, z, d);
        // zfacrem's remaining part is non-negative, so GMP's quotient is compared in magnitude;
        // zdivcount must give the same count without producing a remainder.
        mpz_abs(want, want);
        long got = zfacrem(zz, zd, r.out());
        EXPECT_EQ(got, (long)count) << mstr(z) << " / " << mstr(d);
        expect_eq(r, want, "zfacrem");
        EXPECT_EQ(zdivcount(zz, zd), (long)count);
    }
    // -40 by -2 leaves 5 after 3 removals. Divisors 1, 34 and 4, which do not divide, give count 0
    // with the value unchanged, and 0 gives count 0 and rest 0.
    struct Case {
        const char *z, *d, *rest;
        long count;
    } cases[] = {
        {"96", "2", "3", 5},
        {"193778020814", "7", "2", 13},  // 7^13·2
        {"0", "5", "0", 0},
        {"-40", "-2", "5", 3},
        {"17", "1", "17", 0},
        {"17", "34", "17", 0},
        {"9", "4", "9", 0},
    };
    for (auto &c : cases) {
        Z z(toz(M(c.z))), d(toz(M(c.d))), r;
        EXPECT_EQ(zfacrem(z, d, r.out()), c.count) << c.z << " / " << c.d;
        EXPECT_EQ(zstr(r), c.rest) << c.z << " / " << c.d;
    }
    // zdivcount also gives 0 for a zero value and for divisor 1.
    EXPECT_EQ(zdivcount(_zero_, _two_), 0);
    EXPECT_EQ(zdivcount(_ten_, _one_), 0);
}

TEST(ZFunc, GcdRemoval) {
    // The result is z1 without any prime of z2; the removed part divides z2^count.
    Operands gen(16);
    for (int i = 0; i < 300; i++) {
        M z1, z2, g;
        gen.operand(z1, 1 + gen.below(8));
        gen.operand(z2, 1 + gen.below(4));
        // Zero operands are replaced, since zgcdrem raises an error on zero.
        if (mpz_sgn(z1.v) == 0)
            mpz_set_ui(z1, 12);
        if (mpz_sgn(z2.v) == 0)
            mpz_set_ui(z2, 30);
        // In half the rounds both values share a power f^e with f up to 501, so several gcd steps
        // are needed.
        if (i % 2 == 0) {
            M f;
            mpz_set_ui(f, 2 + gen.below(500));
            mpz_pow_ui(f, f, 1 + (unsigned long)gen.below(20));
            mpz_mul(z1, z1, f);
            mpz_mul(z2, z2, f);
        }
        // oracle: divide out gcds until none is left
        M want, t;
        mpz_abs(want, z1);
        for (;;) {
            mpz_gcd(t, want, z2);
            if (mpz_cmp_ui(t.v, 1) == 0)
                break;
            mpz_divexact(want, want, t);
        }
        Z a(toz(z1)), b(toz(z2));
        ZVALUE r = _ten_;
        long count = zgcdrem(a, b, &r);
        M z1abs;
        mpz_abs(z1abs, z1);
        // Count 0 means nothing was removed: |z1| is already coprime to z2, and r still holds
        // _ten_'s digits.
        if (count == 0) {
            EXPECT_EQ(mpz_cmp(want, z1abs), 0) << mstr(z1) << " " << mstr(z2);
            EXPECT_EQ(r.digits, _ten_.digits);
            continue;
        }
        M got = tompz(r), removed, zp;
        zrelease(r);
        mpz_abs(got, got);
        EXPECT_EQ(mpz_cmp(got, want), 0) << mstr(z1) << " " << mstr(z2);
        mpz_divexact(removed, z1abs, got);
        // Each step divides by a gcd that divides z2, so the removed part divides z2^count.
        mpz_pow_ui(zp, z2, (unsigned long)count);
        EXPECT_TRUE(mpz_divisible_p(zp, removed)) << mstr(z1) << " " << mstr(z2) << " " << count;
    }
    // The count is the number of gcd divisions. For 360 and 6: 360 → 60 (gcd 6) → 10 (gcd 6) → 5
    // (gcd 2), count 3. For 40 and 8, one step (gcd 8) gives 5.
    struct Case {
        long z1, z2, count, rest;
    } cases[] = {{8, 12, 2, 1}, {12, 7, 0, 0}, {12, 1, 0, 0}, {40, 8, 1, 5}, {40, 2, 3, 5},
                 {1, 6, 0, 0},  {16, 9, 0, 0}, {360, 6, 3, 5}};
    for (auto &c : cases) {
        // r starts as the shared zero, so releasing it after a count-0 case touches only a
        // constant.
        ZVALUE a = zl(c.z1), b = zl(c.z2), r = _zero_;
        EXPECT_EQ(zgcdrem(a, b, &r), c.count) << c.z1 << " " << c.z2;
        if (c.count) {
            EXPECT_EQ(ztoi(r), c.rest) << c.z1 << " " << c.z2;
        }
        zrelease(r);
        zrelease(a);
        zrelease(b);
    }
}

namespace {

// Operands on static digits: a fatal error must leave nothing allocated behind.
HALF two31_digits[] = {0x80000000u};
// two40 is 2^40, as digits 0 and 0x100. minus1 and minus5 borrow the shared one digits at indexes
// 0 and 4, with the sign set.
HALF two40_digits[] = {0, 0x100};
const ZVALUE two31 = {two31_digits, 1, 0}, negtwo31 = {two31_digits, 1, 1};
const ZVALUE two40 = {two40_digits, 2, 0};
const ZVALUE minus1 = {_oneval_, 1, 1}, minus5 = {&_oneval_[4], 1, 1};

} // namespace

// Factorial and Fibonacci arguments of 2^31 are refused as very large, and so is a permutation of
// 2^40; Fibonacci is refused for either sign. Each case must end in run_catching with exactly the
// listed message.
TEST(ZFunc, FatalErrors) {
    struct Case {
        const char *msg;
        void (*run)();
    } cases[] = {
        {"Negative argument for factorial", [] { ZVALUE r; zfact(minus1, &r); }},
        {"Very large factorial", [] { ZVALUE r; zfact(two31, &r); }},
        {"Very large factorial", [] { ZVALUE r; zfact(two40, &r); }},
        {"Negative argument for permutation", [] { ZVALUE r; zperm(minus5, _two_, &r); }},
        {"Negative argument for permutation", [] { ZVALUE r; zperm(_ten_, minus1, &r); }},
        {"Second arg larger than first in permutation",
         [] { ZVALUE r; zperm(zconst[3], zconst[5], &r); }},
        {"Very large permutation", [] { ZVALUE r; zperm(two40, two31, &r); }},
        {"Very large Fibonacci number", [] { ZVALUE r; zfib(two31, &r); }},
        {"Very large Fibonacci number", [] { ZVALUE r; zfib(negtwo31, &r); }},
        {"Zero argument in call to zgcdrem!!!", [] { ZVALUE r; zgcdrem(_zero_, _ten_, &r); }},
        {"Zero argument in call to zgcdrem!!!", [] { ZVALUE r; zgcdrem(_ten_, _zero_, &r); }},
    };
    for (auto &c : cases) {
        std::string msg;
        EXPECT_FALSE(run_catching([](void *p) { ((Case *)p)->run(); }, &c, &msg)) << c.msg;
        EXPECT_EQ(msg, c.msg);
    }
}
