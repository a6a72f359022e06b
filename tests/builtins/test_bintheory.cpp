// Number-theory builtins through the dispatcher: a reference table of calls on
// operands of many sizes answered by PARI/GP and Python (data/ntheory_refs.txt, by
// gen_ntheory_refs.py), GMP on random argument lists, the error-return argument, and
// comb of values that are not rationals.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "bioutcome.h"
#include "support/confcopy.h"
#include "support/errstate.h"
#include "support/qgmp.h"
#include "support/reftable.h"

using namespace velk;
using namespace velktest;

namespace {

// Error values and fatal refusals move the error count and the last error number;
// each test leaves them as it found them.
class NumberTheory : public ::testing::Test {
  protected:
    ErrState es;
};

// A row of the table: builtin, expected, then the arguments.
std::string show(const RefRow &r) {
    std::string s = r.where + ": " + r[0] + "(";
    for (size_t i = 2; i < r.size(); i++)
        s += (i > 2 ? ", " : "") + r[i].substr(0, 60);
    return s + ")";
}

// Every row: the answer or the refusal, and the arguments only borrowed.
TEST_F(NumberTheory, AgainstTheOracles) {
    ConfCopy cc;
    errmax = -1;
    int failures = 0;
    for (const RefRow &r : reftable("builtins/data/ntheory_refs.txt", 2, 64)) {
        const std::string &expected = r[1];
        Args args;
        for (size_t i = 2; i < r.size(); i++)
            args.v.push_back(vnum(r.c(i)));
        std::vector<long> links;
        for (VALUE &v : args.v)
            links.push_back(v.v_num->links);
        std::string got = outcome(r.c(0), args);
        bool ok = got == expected;
        for (size_t i = 0; i < args.v.size(); i++)
            ok = ok && args.v[i].v_num->links == links[i];
        if (!ok && ++failures <= 20)
            ADD_FAILURE() << show(r) << ": got " << got.substr(0, 200) << ", want "
                          << expected.substr(0, 200);
    }
    EXPECT_EQ(failures, 0);
}

// gcd and lcm of argument lists of up to 40 rationals of many sizes against GMP:
// gcd(num)/lcm(den) and lcm(num)/gcd(den), folded from the absolute first value.
TEST_F(NumberTheory, GcdAndLcmOfListsAgainstGmp) {
    QOperands ops(2024);
    std::mt19937_64 rng(7);
    for (int round = 0; round < 300; round++) {
        int n = 1 + (int)(rng() % (round < 250 ? 6 : 40));
        Args args;
        MQ g, l;
        for (int i = 0; i < n; i++) {
            MQ x;
            if (rng() % 3)
                ops.integer(x, 1 + (long)(rng() % 80));
            else
                ops.rational(x, 1 + (long)(rng() % 40));
            args.v.push_back(vmpq(x));
            if (i == 0) {
                mpq_abs(g, x);
                mpq_abs(l, x);
                continue;
            }
            M gn, gd, ln, ld;
            mpz_gcd(gn, mpq_numref(g), mpq_numref(x));
            mpz_lcm(gd, mpq_denref(g), mpq_denref(x));
            mpz_lcm(ln, mpq_numref(l), mpq_numref(x));
            mpz_gcd(ld, mpq_denref(l), mpq_denref(x));
            mpq_set_num(g, gn);
            mpq_set_den(g, gd);
            mpq_canonicalize(g);
            if (mpz_sgn(ln.v) == 0)
                mpq_set_ui(l, 0, 1);
            else {
                mpq_set_num(l, ln);
                mpq_set_den(l, ld);
                mpq_canonicalize(l);
            }
        }
        VALUE r = call("gcd", args);
        ASSERT_EQ(r.type, V_RATIONAL);
        EXPECT_TRUE(qeq(r.v_num, g)) << "gcd round " << round;
        freevalue(&r);
        r = call("lcm", args);
        ASSERT_EQ(r.type, V_RATIONAL);
        EXPECT_TRUE(qeq(r.v_num, l)) << "lcm round " << round;
        freevalue(&r);
    }
}

// Squares, bit counts, divisor counts and coprimality of random integers against GMP.
TEST_F(NumberTheory, IntegerPredicatesAgainstGmp) {
    QOperands ops(99);
    std::mt19937_64 rng(11);
    for (int round = 0; round < 400; round++) {
        MQ a, b;
        ops.integer(a, 1 + (long)(rng() % 120));
        ops.integer(b, 1 + (long)(rng() % 30));
        if (round % 4 == 0)
            mpz_mul(mpq_numref(a), mpq_numref(a), mpq_numref(a));
        if (round % 5 == 0)
            mpz_mul(mpq_numref(a), mpq_numref(a), mpq_numref(b));
        Args one{vmpq(a)}, two{vmpq(a), vmpq(b)};

        bool sq = mpz_sgn(mpq_numref(a)) >= 0 && mpz_perfect_square_p(mpq_numref(a));
        EXPECT_EQ(outcome("issq", one), sq ? "1" : "0");
        M absa;
        mpz_abs(absa, mpq_numref(a));
        EXPECT_EQ(outcome("popcnt", one), std::to_string(mpz_popcount(absa)));
        M g;
        mpz_gcd(g, mpq_numref(a), mpq_numref(b));
        EXPECT_EQ(outcome("isrel", two), mpz_cmp_ui(g.v, 1) == 0 ? "1" : "0");
        long count = 0;
        M absb, rest;
        mpz_abs(absb, mpq_numref(b));
        if (mpz_sgn(absa.v) != 0 && mpz_cmp_ui(absb.v, 2) >= 0)
            count = (long)mpz_remove(rest, absa, absb);
        EXPECT_EQ(outcome("fcnt", two), std::to_string(count));
        bool mult = mpz_sgn(mpq_numref(a)) == 0 ||
                    (mpz_sgn(mpq_numref(b)) != 0 && mpz_divisible_p(mpq_numref(a), mpq_numref(b)));
        EXPECT_EQ(outcome("ismult", two), mult ? "1" : "0");
    }
}

// comb of integers against GMP's binomial on each side of the points where the
// coefficient changes method: a few factors stepped, prime powers when n is below
// 2^32 and not much larger than the factor count, one division of two products
// otherwise (n past 2^32 included), the complement k -> n - k, and negative n.
TEST_F(NumberTheory, CombAgainstGmpAcrossItsMethods) {
    std::mt19937_64 rng(5);
    struct SHAPE {
        unsigned long nlo, nhi;   // n drawn from [nlo, nhi]
        long klo, khi;            // k drawn from [klo, khi], clamped to n
    };
    const SHAPE shapes[] = {
        {0, 200, 0, 200},
        {64, 5000, 60, 70},                 // around the stepping limit
        {1000, 20000, 600, 1300},           // n/16 around the factor count
        {100000, 300000, 40000, 160000},    // prime powers over several sieve windows
        {4294967000UL, 4294967295UL, 64, 200},
        {4294967296UL, 4294967296UL * 8, 64, 300},
    };
    for (const SHAPE &sh : shapes) {
        for (int round = 0; round < 12; round++) {
            unsigned long n = sh.nlo + rng() % (sh.nhi - sh.nlo + 1);
            long k = sh.klo + (long)(rng() % (unsigned long)(sh.khi - sh.klo + 1));
            if (rng() % 2 && (unsigned long)k <= n)
                k = (long)n - k;   // the complement takes the same path
            M want;
            mpz_bin_uiui(want, n, (unsigned long)k);
            std::string ns = std::to_string(n), ks = std::to_string(k);
            Args args{vnum(ns.c_str()), vnum(ks.c_str())};
            char *w = mpz_get_str(nullptr, 10, want);
            EXPECT_EQ(outcome("comb", args), w) << "comb(" << n << ", " << k << ")";
            free(w);
            // C(-n, k) = (-1)^k C(n + k - 1, k)
            if (n > 0 && k < 3000) {
                M neg;
                mpz_bin_uiui(neg, n + (unsigned long)k - 1, (unsigned long)k);
                if (k % 2)
                    mpz_neg(neg, neg);
                std::string mns = "-" + ns;
                Args nargs{vnum(mns.c_str()), vnum(ks.c_str())};
                char *nw = mpz_get_str(nullptr, 10, neg);
                EXPECT_EQ(outcome("comb", nargs), nw) << "comb(-" << n << ", " << k << ")";
                free(nw);
            }
        }
    }
    Args big{vnum("1267650600228229401496703205376"), vnum("100")};   // 2^100
    M want, n;
    mpz_ui_pow_ui(n, 2, 100);
    mpz_bin_ui(want, n, 100);
    char *w = mpz_get_str(nullptr, 10, want);
    EXPECT_EQ(outcome("comb", big), w);
    free(w);
}

// near's bound defaults to the configuration's epsilon.
TEST_F(NumberTheory, NearUsesEpsilonByDefault) {
    ConfCopy cc;
    Q eps(toq("1/100"));
    cc.c.epsilon = eps;
    Args inside{vnum("1"), vnum("1001/1000")}, outside{vnum("1"), vnum("11/10")},
        edge{vnum("1"), vnum("101/100")};
    EXPECT_EQ(outcome("near", inside), "-1");
    EXPECT_EQ(outcome("near", outside), "1");
    EXPECT_EQ(outcome("near", edge), "0");
}

// comb of values that are not rationals: the product formed with the value
// operators, and the loop ended early by a false or error value however large b.
TEST_F(NumberTheory, CombOfOtherValues) {
    // (1i)(1i - 1)/2 = (-1 - i)/2; then times (1i - 2)/3 = (3 + i)/6
    Args c2{vcom("0", "1"), vnum("2")}, c3{vcom("0", "1"), vnum("3")};
    VALUE r = call("comb", c2);
    ASSERT_EQ(r.type, V_COMPLEX);
    EXPECT_TRUE(qeq(r.v_com->real, "-1/2"));
    EXPECT_TRUE(qeq(r.v_com->imag, "-1/2"));
    freevalue(&r);
    r = call("comb", c3);
    ASSERT_EQ(r.type, V_COMPLEX);
    EXPECT_TRUE(qeq(r.v_com->real, "1/2"));
    EXPECT_TRUE(qeq(r.v_com->imag, "1/6"));
    freevalue(&r);

    // C(3/2 + i, 12) by the rational formula, term by term
    Args c12{vcom("3/2", "1"), vnum("12")};
    r = call("comb", c12);
    ASSERT_EQ(r.type, V_COMPLEX);
    MQ re("1"), im("0");
    for (int j = 0; j < 12; j++) {
        MQ fr, t1, t2, nre, nim, d;
        mpq_set_si(fr, 3 - 2 * j, 2);   // (3/2 - j) + i
        mpq_mul(t1, re, fr);
        mpq_sub(nre, t1, im);
        mpq_mul(t2, im, fr);
        mpq_add(nim, t2, re);
        mpq_set_si(d, j + 1, 1);
        mpq_div(re, nre, d);
        mpq_div(im, nim, d);
    }
    EXPECT_TRUE(qeq(r.v_com->real, re));
    EXPECT_TRUE(qeq(r.v_com->imag, im));
    freevalue(&r);

    const std::string big = std::to_string((1L << 24) - 1);
    Args nullarg{vnull(), vnum(big.c_str())};
    EXPECT_EQ(outcome("comb", nullarg), "null");
    Args strarg{vstr("abc"), vnum(big.c_str())};
    EXPECT_EQ(outcome("comb", strarg), "#10004");
    Args toobig{vcom("0", "1"), vnum("16777216")};
    EXPECT_EQ(outcome("comb", toobig), "#10356");
    Args half{vcom("0", "1"), vnum("1/2")};
    EXPECT_EQ(outcome("comb", half), "#10355");
    Args strb{vnum("5"), vstr("2")};
    EXPECT_EQ(outcome("comb", strb), "#10355");
    Args neg{vcom("0", "1"), vnum("-3")}, zero{vcom("0", "1"), vnum("0")};
    EXPECT_EQ(outcome("comb", neg), "0");
    EXPECT_EQ(outcome("comb", zero), "1");
    Args one{vstr("xy"), vnum("1")};
    EXPECT_EQ(outcome("comb", one), "s:xy");
}

TEST_F(NumberTheory, ValueRowsRefuseOtherTypes) {
    Args s{vstr("5")}, c{vcom("1", "1")};
    EXPECT_EQ(outcome("bernoulli", s), "#10358");
    EXPECT_EQ(outcome("euler", c), "#10359");
    EXPECT_EQ(outcome("catalan", s), "#10357");
    EXPECT_EQ(outcome("fact", s), "!Non-real argument for fact()");
    EXPECT_EQ(outcome("fact", c), "!Non-real argument for fact()");
    Args nums{vnum("1/2")};
    EXPECT_EQ(outcome("gcd", nums), "1/2");
    Args notnum{vstr("1")};
    EXPECT_EQ(outcome("isprime", notnum), "!Non-real argument for builtin function isprime");
}

} // namespace
