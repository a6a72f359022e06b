// Rational number theory against GMP: square roots to a bound in every rounding
// mode, integer logarithms, digits and bits, powers, integer roots, and the
// numeric handlers with their refusals.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "rational/qmath.h"
#include "support/qcheck.h"
#include "support/qgmp.h"
#include "values/config.h"

using namespace velk;
using namespace velktest;

namespace {

// The rounding bits t that qsqrt hands down, from rnd and the signs.
long sqrt_bits(long rnd, bool epsneg) {
    // Works out the rounding bits passed down for a root. s is bit 64, which asks for a negative
    // root. Without bit 8, bit 0 flips when eps is negative. Bit 2 flips it when s differs from
    // eps's sign, and bit 4 when eps is negative. Trace: rnd 1 gives t = 1 for positive eps and t
    // = 0 for eps -1/1000.
    int s = (rnd & 64) != 0;
    long t = (rnd & 8) ? (rnd & 25) : ((rnd & 25) ^ (epsneg ? 1 : 0));
    if ((rnd & 2) && s != (int)epsneg)
        t ^= 1;
    if ((rnd & 4) && epsneg)
        t ^= 1;
    return t;
}

// Decides whether to step up from lower. With bit 8, it steps up when t's low bit differs from
// lower's parity, so t even makes the result even. A nearest-mode tie otherwise goes up. Otherwise
// it steps up when the sign s differs from t's low bit, e.g. s=0 and t=1 gives the ceiling.
bool tie_up(long rnd, long t, bool nearest, int s, mpz_srcptr lower) {
    if (rnd & 8)
        return (t & 1) != (long)(mpz_odd_p(lower) != 0);
    if (nearest)
        return true;
    return s != (int)(t & 1);
}

// sqrt(q) to a multiple of eps, decided by comparisons of squares.
void oracle_sqrt(mpq_ptr out, mpq_srcptr q, mpq_srcptr eps, long rnd) {
    int s = (rnd & 64) != 0;
    bool epsneg = mpq_sgn(eps) < 0;
    long t = sqrt_bits(rnd, epsneg);
    MQ ae;
    mpq_abs(ae, eps);
    // x = sqrt(A / B) with A = ed^2 num, B = en^2 den
    M A, B, lower, rem, l2;
    mpz_mul(A, mpq_denref(ae), mpq_denref(ae));
    mpz_mul(A, A, mpq_numref(q));
    mpz_mul(B, mpq_numref(ae), mpq_numref(ae));
    mpz_mul(B, B, mpq_denref(q));
    mpz_fdiv_q(lower, A, B);
    mpz_sqrt(lower, lower);
    mpz_mul(l2, lower, lower);
    mpz_mul(l2, l2, B);
    bool exact = mpz_cmp(l2, A) == 0;
    M k;
    mpz_set(k, lower);
    // Bit 16 rounds to nearest by comparing 4A with (2 lower + 1)^2 B, which avoids the irrational
    // half-way point. For q=2, eps=1/100 it compares 80000 with 80089, so it stays at 141.
    if (rnd & 16) {
        // compare x with lower + 1/2: 4A against (2 lower + 1)^2 B
        M h, a4;
        mpz_mul_2exp(h, lower, 1);
        mpz_add_ui(h, h, 1);
        mpz_mul(h, h, h);
        mpz_mul(h, h, B);
        mpz_mul_2exp(a4, A, 2);
        int c = mpz_cmp(a4, h);
        if (c > 0 || (c == 0 && tie_up(rnd, t, true, s, lower)))
            mpz_add_ui(k, k, 1);
    } else if (!exact && tie_up(rnd, t, false, s, lower)) {
        mpz_add_ui(k, k, 1);
    }
    MQ kq;
    mpq_set_z(kq, k);
    // The count is multiplied by eps with its sign, then negated when bit 64 is set.
    mpq_mul(out, kq, eps);
    if (s)
        mpq_neg(out, out);
}

// floor(log_b |q|) by powers.
long oracle_ilog(mpq_srcptr q, unsigned long b) {
    MQ a, p;
    mpq_abs(a, q);
    mpq_set_ui(p, 1, 1);
    MQ bq;
    mpq_set_ui(bq, b, 1);
    long k = 0;
    if (mpq_cmp(a, p) >= 0) {
        for (;;) {
            MQ n;
            mpq_mul(n, p, bq);
            if (mpq_cmp(n, a) > 0)
                return k;
            p = n;
            k++;
        }
    }
    while (mpq_cmp(p, a) > 0) {
        mpq_div(p, p, bq);
        k--;
    }
    return k;
}

} // namespace

TEST(QFunc, SqrtInEveryModeAgainstMpq) {
    QOperands gen(41);
    static const char *epss[] = {"1/100", "1", "1/3", "-1/1000", "7/2", "1/4294967296", "-3"};
    for (int i = 0; i < 60; i++) {
        MQ q;
        gen.rational(q, 1 + gen.gen.below(4));
        mpq_abs(q, q);
        Q qq(toq(q));
        for (const char *es : epss) {
            MQ e(es);
            Q qe(toq(e));
            // All combinations of the flag bits up to 64 are tried. The exact path (bit 32) and
            // the integer case with eps 1 are left to the next test.
            for (long rnd = 0; rnd < 128; rnd++) {
                if (rnd & 32)
                    continue;  // the exact path is checked below
                if (mpz_cmp_ui(mpq_denref(q), 1) == 0 && mpq_cmp_ui(e, 1, 1) == 0)
                    continue;  // integer root path, checked below
                MQ want;
                oracle_sqrt(want, q, e, rnd);
                // A zero argument must give 0 in every mode.
                if (mpq_sgn(q) == 0)
                    mpq_set_ui(want, 0, 1);
                ASSERT_TRUE(qeq(Q(qsqrt(qq, qe, rnd)), want))
                    << "sqrt " << qstr(qq) << " eps " << es << " mode " << rnd;
            }
        }
    }
}

TEST(QFunc, SqrtExactAndIntegerPaths) {
    struct Row {
        const char *q, *eps;
        long rnd;
        const char *want;
    };
    static const Row rows[] = {
        {"2", "1/100", 0, "141/100"},
        {"2", "1/100", 1, "71/50"},
        {"2", "1/100", 24, "141/100"},
        {"2", "1/100", 64, "-71/50"},
        {"9/4", "1/1000", 32, "3/2"},
        {"9/4", "1/1000", 32 + 64, "-3/2"},
        {"2/9", "1/10", 32, "2/5"},  // not exact: rounded to a multiple of eps
        {"17", "1", 0, "4"},
        {"17", "1", 1, "5"},
        {"17", "1", 64, "-4"},
        {"16", "1", 64, "-4"},
        {"43/20", "1", 16, "1"},  // sqrt 2.15 = 1.466...: the floor of 2x decides
        {"43/20", "1", 24, "1"},
        {"9/4", "1", 16, "2"},   // exactly 1.5: the tie goes up in nearest mode
        {"9/4", "1", 24, "2"},   // halves to even
        {"25/4", "1", 24, "2"},  // 2.5 to even
        {"25/4", "1", 25, "3"},  // 2.5 to odd
        {"0", "1/10", 0, "0"},
        {"1/10000", "1/10", 0, "0"},
    };
    for (auto &r : rows) {
        Q q(toq(r.q)), e(toq(r.eps));
        Q got(qsqrt(q, e, r.rnd));
        EXPECT_TRUE(qeq(got, r.want)) << r.q << " " << r.eps << " " << r.rnd << ": " << qstr(got);
    }
    // the root of an integer with eps 1 against mpz in every mode
    for (long v : {2L, 3L, 15L, 16L, 17L, 99L, 1000001L}) {
        for (long rnd = 0; rnd < 32; rnd++) {
            M root, r;
            mpz_sqrtrem(root, r, M(std::to_string(v).c_str()));
            bool up;
            if (mpz_sgn(r.v) == 0)
                up = false;
            else if (rnd & 16)
                up = mpz_cmp(r, root) > 0;
            else if (rnd & 8)
                up = (mpz_odd_p(root.v) != 0) != ((rnd & 1) != 0);
            else
                up = (rnd & 1) != 0;
            if (up)
                mpz_add_ui(root, root, 1);
            MQ want;
            mpq_set_z(want, root);
            Q q(itoq(v));
            EXPECT_TRUE(qeq(Q(qsqrt(q, &_qone_, rnd)), want)) << v << " mode " << rnd;
        }
    }
}

TEST(QFunc, HypotAndLegs) {
    struct Row {
        const char *what;
        NUMBER *(*fn)();
        const char *want;
    };
    // A negative eps still gives a positive hypotenuse. The rows for one leg give sqrt(1 - a^2),
    // negated when the flag is TRUE: 3/5 gives 4/5, and 0 gives ±1.
    static const Row rows[] = {
        {"hypot 3 4", [] { Q a(itoq(3)), b(itoq(4)); return qhypot(a, b, &_qone_); }, "5"},
        {"hypot 3 4 -1", [] { Q a(itoq(3)), b(itoq(4)); return qhypot(a, b, &_qnegone_); }, "5"},
        {"hypot 0 -4", [] { Q b(itoq(-4)); return qhypot(&_qzero_, b, &_qone_); }, "4"},
        {"hypot 1 1", [] { Q e(toq("1/1000")); return qhypot(&_qone_, &_qone_, e); }, "707/500"},
        {"ltol 0", [] { return qlegtoleg(&_qzero_, &_qone_, FALSE); }, "1"},
        {"ltol 0 neg", [] { return qlegtoleg(&_qzero_, &_qone_, TRUE); }, "-1"},
        {"ltol 3/5", [] { Q a(toq("3/5")), e(toq("1/100")); return qlegtoleg(a, e, FALSE); }, "4/5"},
        {"ltol 3/5 -eps",
         [] { Q a(toq("3/5")), e(toq("-1/100")); return qlegtoleg(a, e, FALSE); }, "4/5"},
        {"ltol 3/5 neg", [] { Q a(toq("3/5")), e(toq("1/100")); return qlegtoleg(a, e, TRUE); },
         "-4/5"},
        {"ltol 1", [] { return qlegtoleg(&_qone_, &_qone_, FALSE); }, "0"},
        {"ltol -1", [] { return qlegtoleg(&_qnegone_, &_qone_, FALSE); }, "0"},
    };
    for (auto &r : rows) {
        Q got(r.fn());
        EXPECT_TRUE(qeq(got, r.want)) << r.what << ": got " << qstr(got);
    }
}

TEST(QFunc, LogarithmsDigitsAndBitsAgainstMpq) {
    QOperands gen(42);
    for (int i = 0; i < 300; i++) {
        MQ q;
        gen.rational(q, 1 + gen.gen.below(3));
        if (mpq_sgn(q) == 0)
            continue;
        Q qq(toq(q));
        ASSERT_EQ(qilog2(qq), oracle_ilog(q, 2)) << qstr(qq);
        ASSERT_EQ(qilog10(qq), oracle_ilog(q, 10)) << qstr(qq);
        for (unsigned long b : {3UL, 7UL, 16UL, 1000UL}) {
            Z zb;
            utoz(b, zb.out());
            Q l(qilog(qq, zb));
            // qilog returns a number, or null for zero, as checked after the row table, so it is
            // tested before converting.
            ASSERT_TRUE(l.q != nullptr);
            ASSERT_EQ(qtoi(l), oracle_ilog(q, b)) << qstr(qq) << " base " << b;
            // digits of the integer part (toward zero), at least 1
            M ip;
            mpz_tdiv_q(ip, mpq_numref(q), mpq_denref(q));
            mpz_abs(ip, ip);
            // The expected count is digits of the truncated integer part, with at least 1 for
            // zero. mpz_sizeinbase takes bases only up to 62, so base 1000 is counted by repeated
            // division. Other bases correct sizeinbase's possible one-digit excess against
            // b^(want-1).
            long want = 1;
            if (mpz_sgn(ip.v) != 0)
                want = (long)mpz_sizeinbase(ip, (int)(b <= 62 ? b : 10));
            if (b == 1000) {
                want = 1;
                for (M t(ip); mpz_cmp_ui(t.v, 1000) >= 0; mpz_tdiv_q_ui(t, t, 1000))
                    want++;
            } else if (mpz_sgn(ip.v) != 0) {
                // sizeinbase may be one too large for bases that are not powers of 2
                M p;
                mpz_ui_pow_ui(p, b, (unsigned long)(want - 1));
                if (mpz_cmp(p, ip) > 0)
                    want--;
            }
            ASSERT_EQ(qdigits(qq, zb), want) << qstr(qq) << " base " << b;
        }
        // digits at positions around the point: floor(|q| / b^n) mod b for q > 0
        if (mpq_sgn(q) > 0) {
            for (long n = -12; n <= 12; n += 3) {
                for (unsigned long b : {2UL, 10UL, 12UL}) {
                    MQ s, bp;
                    M pw, fl;
                    mpz_ui_pow_ui(pw, b, (unsigned long)labs(n));
                    mpq_set_z(bp, pw);
                    if (n >= 0)
                        mpq_div(s, q, bp);
                    else
                        mpq_mul(s, q, bp);
                    mpz_fdiv_q(fl, mpq_numref(s), mpq_denref(s));
                    unsigned long want = mpz_fdiv_ui(fl, b);
                    Z zn, zb;
                    itoz(n, zn.out());
                    utoz(b, zb.out());
                    Q d(qdigit(qq, zn, zb));
                    ASSERT_TRUE(d.q != nullptr);
                    ASSERT_EQ(qtoi(d), (long)want) << qstr(qq) << " digit " << n << " base " << b;
                }
            }
        }
        // bits of |q|: trunc(|q| * 2^-n) odd
        for (long n = -40; n <= 40; n += 7) {
            MQ a, s;
            mpq_abs(a, q);
            if (n >= 0)
                mpq_div_2exp(s, a, (unsigned long)n);
            else
                mpq_mul_2exp(s, a, (unsigned long)-n);
            M t;
            mpz_tdiv_q(t, mpq_numref(s), mpq_denref(s));
            bool want = mpz_odd_p(t.v) != 0;
            if (n < 0 && mpz_cmp_ui(mpq_denref(q), 1) == 0)
                want = false;
            ASSERT_EQ(qisset(qq, n) != 0, want) << qstr(qq) << " bit " << n;
        }
    }
}

TEST(QFunc, PowersAndRootsAgainstMpq) {
    QOperands gen(43);
    for (int i = 0; i < 200; i++) {
        MQ q;
        gen.rational(q, 1 + gen.gen.below(3));
        Q qq(toq(q));
        for (long e : {-3L, -2L, -1L, 0L, 1L, 2L, 5L, 13L}) {
            if (mpq_sgn(q) == 0 && e < 0)
                continue;
            MQ want;
            M n, d;
            mpz_pow_ui(n, mpq_numref(q), (unsigned long)labs(e));
            mpz_pow_ui(d, mpq_denref(q), (unsigned long)labs(e));
            // A negative exponent swaps numerator and denominator. canonicalize then moves a
            // negative sign off the denominator.
            mpz_set(mpq_numref(want), e >= 0 ? n : d);
            mpz_set(mpq_denref(want), e >= 0 ? d : n);
            mpq_canonicalize(want);
            Q qe(itoq(e));
            ASSERT_TRUE(qeq(Q(qpowi(qq, qe)), want)) << qstr(qq) << " ^ " << e;
        }
        if (mpq_sgn(q) >= 0) {
            M fl, r;
            // The integer square root and k-th roots act on the floor of q, so 17/2 gives isqrt 2.
            mpz_fdiv_q(fl, mpq_numref(q), mpq_denref(q));
            mpz_sqrt(r, fl);
            MQ want;
            mpq_set_z(want, r);
            ASSERT_TRUE(qeq(Q(bi_isqrt(qq)), want)) << qstr(qq);
            for (long k : {1L, 3L, 5L}) {
                mpz_root(r, fl, (unsigned long)k);
                mpq_set_z(want, r);
                Q kq(itoq(k));
                ASSERT_TRUE(qeq(Q(bi_iroot(qq, kq)), want)) << qstr(qq) << " root " << k;
            }
            MQ sq;
            mpq_mul(sq, q, q);
            Q qs(toq(sq));
            // A square of a rational must always test as a square. q itself is a square exactly
            // when its reduced numerator and denominator both are.
            ASSERT_TRUE(qissquare(qs));
            bool issq = mpz_perfect_square_p(mpq_numref(q)) && mpz_perfect_square_p(mpq_denref(q));
            ASSERT_EQ(qissquare(qq) != 0, issq) << qstr(qq);
        }
    }
}

TEST(QFunc, HandlerEdgeCases) {
    struct Row {
        const char *what;
        int mod;
        NUMBER *(*fn)();
        const char *want;
    };
    // The mod column changes the sign convention of the results, e.g. minv 3 7 gives 5 by default
    // and -2 with mod 1. A minv with no inverse gives 0, and a pmod with zero modulus gives the
    // plain power. perm with a negative count gives 1/((n+1)...(n+k)), so 1/2 and -3 gives
    // 1/((3/2)(5/2)(7/2)) = 8/105. Base-2 digits of 1/3 alternate: floor(16/3) = 5 is odd,
    // floor(32/3) = 10 is even.
    static const Row rows[] = {
        {"minv 3 7", 0, [] { Q a(itoq(3)), b(itoq(7)); return bi_minv(a, b); }, "5"},
        {"minv 3 7 mod 1", 1, [] { Q a(itoq(3)), b(itoq(7)); return bi_minv(a, b); }, "-2"},
        {"minv 6 9", 0, [] { Q a(itoq(6)), b(itoq(9)); return bi_minv(a, b); }, "0"},
        {"minv 1 0", 0, [] { return bi_minv(&_qone_, &_qzero_); }, "1"},
        {"minv 3 -7", 0, [] { Q a(itoq(3)), b(itoq(-7)); return bi_minv(a, b); }, "-2"},
        {"minv 3 -7 mod 4", 4, [] { Q a(itoq(3)), b(itoq(-7)); return bi_minv(a, b); }, "5"},
        {"pmod 2 10 1000", 0, [] { Q a(itoq(2)), b(itoq(10)), c(itoq(1000)); return bi_pmod(a, b, c); },
         "24"},
        {"pmod 2 10 0", 0, [] { Q a(itoq(2)), b(itoq(10)); return bi_pmod(a, b, &_qzero_); }, "1024"},
        {"pmod 3 2 -7", 0, [] { Q a(itoq(3)), c(itoq(-7)); return bi_pmod(a, &_qtwo_, c); }, "-5"},
        {"pmod 3 2 -7 mod 1", 1, [] { Q a(itoq(3)), c(itoq(-7)); return bi_pmod(a, &_qtwo_, c); },
         "2"},
        {"pmod 3 3 10 mod 16", 16, [] { Q a(itoq(3)), c(itoq(10)); return bi_pmod(a, &_qthree_, c); },
         "-3"},
        {"pmod 2 5 10 mod 16", 16, [] { Q a(itoq(2)), b(itoq(5)); return bi_pmod(a, b, &_qten_); },
         "2"},
        {"pmod 3 2 1", 0, [] { Q a(itoq(3)); return bi_pmod(a, &_qtwo_, &_qone_); }, "0"},
        {"isqrt 17/2", 0, [] { Q a(toq("17/2")); return bi_isqrt(a); }, "2"},
        {"iroot 100 3", 0, [] { Q a(itoq(100)); return bi_iroot(a, &_qthree_); }, "4"},
        {"iroot 5/2 1", 0, [] { Q a(toq("5/2")); return bi_iroot(a, &_qone_); }, "2"},
        {"iroot 1/2 5", 0, [] { Q n(itoq(5)); return bi_iroot(&_qonehalf_, n); }, "0"},
        {"fact 0", 0, [] { return qfact(&_qzero_); }, "1"},
        {"fact 21", 0, [] { Q n(itoq(21)); return qfact(n); }, "51090942171709440000"},
        {"perm 5 2", 0, [] { Q a(itoq(5)); return bi_perm(a, &_qtwo_); }, "20"},
        {"perm 1/2 2", 0, [] { return bi_perm(&_qonehalf_, &_qtwo_); }, "-1/4"},
        {"perm 3 -2", 0, [] { Q b(itoq(-2)); return bi_perm(&_qthree_, b); }, "1/20"},
        {"perm 1/2 3", 0, [] { return bi_perm(&_qonehalf_, &_qthree_); }, "3/8"},
        {"perm 1/2 -3", 0, [] { Q b(itoq(-3)); return bi_perm(&_qonehalf_, b); }, "8/105"},
        {"perm 3 5", 0, [] { Q b(itoq(5)); return bi_perm(&_qthree_, b); }, "0"},
        {"perm -3 2", 0, [] { Q a(itoq(-3)); return bi_perm(a, &_qtwo_); }, "12"},
        {"comb 1/2 2", 0, [] { return qcomb(&_qonehalf_, &_qtwo_); }, "-1/8"},
        {"comb 5 0", 0, [] { Q a(itoq(5)); return qcomb(a, &_qzero_); }, "1"},
        {"comb -5 3", 0, [] { Q a(itoq(-5)); return qcomb(a, &_qthree_); }, "-35"},
        {"comb 7 6", 0, [] { Q a(itoq(7)), k(itoq(6)); return qcomb(a, k); }, "7"},
        {"comb 1/2 3", 0, [] { return qcomb(&_qonehalf_, &_qthree_); }, "1/16"},
        {"jacobi 2 7", 0, [] { Q b(itoq(7)); return bi_jacobi(&_qtwo_, b); }, "1"},
        {"jacobi 3 7", 0, [] { Q b(itoq(7)); return bi_jacobi(&_qthree_, b); }, "-1"},
        {"fib -4", 0, [] { Q n(itoq(-4)); return bi_fib(n); }, "-3"},
        {"fib 90", 0, [] { Q n(itoq(90)); return bi_fib(n); }, "2880067194370816120"},
        {"lcmfact 10", 0, [] { return bi_lcmfact(&_qten_); }, "2520"},
        {"pfact 10", 0, [] { return bi_pfact(&_qten_); }, "210"},
        {"ilog 1", 0, [] { return qilog(&_qone_, _ten_); }, "0"},
        {"digit 1/7 -1", 0, [] { Q q(toq("1/7")), n(itoq(-1)); return qdigit(q, n->num, _ten_); }, "1"},
        {"digit 1/7 -2", 0, [] { Q q(toq("1/7")), n(itoq(-2)); return qdigit(q, n->num, _ten_); }, "4"},
        {"digit 1234 2", 0, [] { Q q(itoq(1234)); return qdigit(q, _two_, _ten_); }, "2"},
        {"digit 1234 -1", 0, [] { Q q(itoq(1234)), n(itoq(-1)); return qdigit(q, n->num, _ten_); },
         "0"},
        {"digit 1/3 -4 base 2", 0,
         [] { Q q(toq("1/3")), n(itoq(-4)); return qdigit(q, n->num, _two_); }, "1"},
        {"digit 1/3 -5 base 2", 0,
         [] { Q q(toq("1/3")), n(itoq(-5)); return qdigit(q, n->num, _two_); }, "0"},
        {"digit 1/3 -9 base 2", 0,
         [] { Q q(toq("1/3")), n(itoq(-9)); return qdigit(q, n->num, _two_); }, "0"},
        {"digit 2^31", 0, [] { Q n(toq("2147483648")); return qdigit(&_qone_, n->num, _ten_); }, "0"},
        {"digit 300/7 at 1", 0, [] { Q q(toq("300/7")); return qdigit(q, _one_, _ten_); }, "4"},
        {"digit 1000 at 3", 0, [] { Q q(itoq(1000)); return qdigit(q, zconst[3], _ten_); }, "1"},
    };
    for (auto &r : rows) {
        // Each row runs under its own newstd configuration with that row's mod.
        UseConfig uc(newstd);
        uc.c.mod = r.mod;
        Q got(r.fn());
        EXPECT_TRUE(qeq(got, r.want)) << r.what << ": got " << (got.q ? qstr(got) : "none");
    }
    // Powers of ten are boundaries: 1/10 has ilog10 -1 while 1/11 drops to -2.
    EXPECT_EQ(qilog10(Q(toq("1/10"))), -1);
    EXPECT_EQ(qilog10(Q(toq("1/11"))), -2);
    EXPECT_EQ(qilog10(Q(toq("3/100"))), -2);
    EXPECT_EQ(qilog10(Q(itoq(999))), 2);
    EXPECT_EQ(qilog2(Q(toq("3/4"))), -1);
    // These calls yield no result rather than a refusal: a zero argument, base 1, and a second
    // argument of 2^32 for qcomb.
    EXPECT_EQ(qilog(&_qzero_, _ten_), nullptr);
    EXPECT_EQ(qdigit(&_qone_, _one_, _one_), nullptr);
    Q big(toq("3"));
    Q k(toq("4294967296"));
    EXPECT_EQ(qcomb(&_qonehalf_, k), nullptr);
}

TEST(QFunc, Epsilon) {
    UseConfig uc(newstd);
    uc.c.epsilon = qretain(&_qinitepsilon_);
    Q e(toq("1/1024"));
    // setepsilon stores the given record itself and sets epsilonprec to its precision: 1/1024
    // gives 10 and the initial 1/2^32 gives 32.
    setepsilon(e);
    EXPECT_EQ(uc.c.epsilon, (NUMBER *)e);
    EXPECT_EQ(uc.c.epsilonprec, 10);
    setepsilon(&_qinitepsilon_);
    EXPECT_EQ(uc.c.epsilonprec, 32);
    qrelease(uc.c.epsilon);
    EXPECT_EQ(fatal([](void *) { setepsilon(&_qzero_); }), "Epsilon value must be greater than zero");
}

TEST(QFunc, Refusals) {
    struct Row {
        const char *what;
        void (*fn)(void *);
        const char *msg;
    };
    static const Row rows[] = {
        {"sqrt neg", [](void *) { qsqrt(&_qnegone_, &_qone_, 0); }, "Square root of negative number"},
        {"sqrt eps 0", [](void *) { qsqrt(&_qtwo_, &_qzero_, 0); }, "Zero epsilon for qsqrt"},
        {"hypot eps 0", [](void *) { qhypot(&_qtwo_, &_qtwo_, &_qzero_); },
         "Zero epsilon value for hypot"},
        {"ltol eps 0", [](void *) { qlegtoleg(&_qonehalf_, &_qzero_, 0); },
         "Zero epsilon value for legtoleg"},
        {"ltol 2", [](void *) { qlegtoleg(&_qtwo_, &_qone_, 0); }, "Leg too large in legtoleg"},
        {"minv frac", [](void *) { bi_minv(&_qonehalf_, &_qtwo_); }, "Non-integers for minv"},
        {"pmod frac", [](void *) { bi_pmod(&_qonehalf_, &_qtwo_, &_qthree_); },
         "Non-integers for pmod"},
        {"pmod neg", [](void *) { bi_pmod(&_qtwo_, &_qnegone_, &_qthree_); },
         "Negative power for pmod"},
        {"powi frac", [](void *) { qpowi(&_qtwo_, &_qonehalf_); }, "Raising number to fractional power"},
        {"powi 0^-1", [](void *) { qpowi(&_qzero_, &_qnegone_); }, "Zero raised to negative power"},
        {"isqrt neg", [](void *) { bi_isqrt(&_qnegone_); }, "Square root of negative number"},
        {"iroot 0", [](void *) { bi_iroot(&_qtwo_, &_qzero_); }, "Taking number to bad root value"},
        {"iroot 1/2", [](void *) { bi_iroot(&_qtwo_, &_qonehalf_); }, "Taking number to bad root value"},
        {"ilog2 0", [](void *) { qilog2(&_qzero_); }, "Zero argument for ilog2"},
        {"ilog10 0", [](void *) { qilog10(&_qzero_); }, "Zero argument for ilog10"},
        {"fact frac", [](void *) { qfact(&_qonehalf_); }, "Non-integral factorial"},
        {"fact -1", [](void *) { qfact(&_qnegone_); }, "Negative argument for factorial"},
        {"pfact frac", [](void *) { bi_pfact(&_qonehalf_); }, "Non-integral factorial"},
        {"lcmfact frac", [](void *) { bi_lcmfact(&_qonehalf_); }, "Non-integral lcmfact"},
        {"perm frac", [](void *) { bi_perm(&_qtwo_, &_qonehalf_); },
         "Non-integral second arg for permutation"},
        {"perm big", [](void *) { Q b(toq("-4294967296")); bi_perm(&_qtwo_, b); },
         "Too large arg2 for permutation"},
        {"comb frac", [](void *) { qcomb(&_qtwo_, &_qonehalf_); }, "Bad second arg in call to qcomb!"},
        {"comb neg", [](void *) { qcomb(&_qtwo_, &_qnegone_); }, "Bad second arg in call to qcomb!"},
        {"jacobi frac", [](void *) { bi_jacobi(&_qonehalf_, &_qthree_); },
         "Non-integral arguments for jacobi"},
        {"fib frac", [](void *) { bi_fib(&_qonehalf_); }, "Non-integral Fibonacci number"},
    };
    for (auto &r : rows)
        EXPECT_EQ(fatal(r.fn), r.msg) << r.what;
}
