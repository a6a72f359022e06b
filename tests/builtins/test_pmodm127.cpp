// pmodm127 against GMP's mpz_powm(2, 2^127 - 1, q) over random moduli of 1 to
// 3,000 bits, edge moduli and moduli alternating in length; its own reciprocal
// cache; zmod5_or_zmod against mpz_mod; the refusals.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "custtest.h"
#include "rational/qmath.h"
#include "support/zgmp.h"

using namespace velk;
using namespace velktest;

namespace {

VALUE vz(mpz_srcptr m) {
    VALUE v{};
    v.type = V_RATIONAL;
    v.v_num = qfromz(toz(m));
    return v;
}

std::string dec(mpz_srcptr m) {
    char *s = mpz_get_str(nullptr, 10, m);
    std::string d = s;
    free(s);
    return d;
}

// Our result and GMP's, in decimal.
void check(mpz_srcptr q) {
    static M exp;
    if (mpz_sgn(exp.v) == 0) {
        mpz_ui_pow_ui(exp, 2, 127);
        mpz_sub_ui(exp, exp, 1);
    }
    M two("2"), want;
    mpz_powm(want, two, exp, q);
    std::vector<VALUE> args = {vz(q)};
    VALUE r = custcall("pmodm127", args);
    ASSERT_EQ(r.type, V_RATIONAL);
    ASSERT_TRUE(qisint(r.v_num));
    ASSERT_TRUE(zvalid(r.v_num->num));
    char *qs = mpz_get_str(nullptr, 16, q);
    EXPECT_EQ(zstr(r.v_num->num), dec(want)) << "q = 0x" << qs;
    free(qs);
    freevalue(&r);
    freeall(args);
}

TEST(Pmodm127, EdgeModuli) {
    for (const char *q : {"1", "2", "3", "0xffffffff", "0x100000000", "0x100000001", "0xffffffffffffffff",
                          "0x10000000000000000", "0x10000000000000001", "0x1000000000000000000000000",
                          "0x100000000000000000000000000000000", "0xffffffffffffffffffffffffffffffff",
                          "170141183460469231731687303715884105727",   // 2^127 - 1
                          "0x8000000000000000000000000000000000000000000000000000000000000000",   // 2^255
                          "0x8000000000000000000000000000000000000000000000000000000000000001",
                          "0x10000000000000000000000000000000000000000000000000000000000000000",
                          "0xffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"}) {
        SCOPED_TRACE(q);
        check(M(q));
    }
}

TEST(Pmodm127, RandomModuli) {
    std::mt19937_64 rng(127);
    Operands ops(127);
    for (int i = 0; i < 160; i++) {
        long bits = 1 + long(rng() % 3000);
        M q;
        // Every shape of digits that the generator makes, and plain random bits.
        if (i % 2) {
            ops.magnitude(q, (bits + 31) / 32);
        } else {
            gmp_randstate_t rs;
            gmp_randinit_default(rs);
            gmp_randseed_ui(rs, (unsigned long)rng());
            mpz_urandomb(q, rs, (mp_bitcnt_t)bits);
            gmp_randclear(rs);
        }
        if (mpz_sgn(q.v) == 0)
            mpz_set_ui(q, 1);
        SCOPED_TRACE(bits);
        check(q);
    }
}

// The cache follows the modulus: each new one replaces it, a repeated one keeps
// the reciprocal already made.
TEST(Pmodm127, Cache) {
    M a("0x123456789abcdef0123456789abcdef1"), b("0x1000000000001"), c(a);
    mpz_mul_2exp(c, c, 1000);
    mpz_add_ui(c, c, 12345);
    for (mpz_srcptr q : {a.v, b.v, c.v, a.v, c.v, b.v})
        check(q);

    check(a);
    ASSERT_TRUE(pmodm127_havelastmod);
    EXPECT_EQ(zstr(pmodm127_lastmod), dec(a));
    M inv;
    mpz_ui_pow_ui(inv, 2, 64 * (unsigned long)pmodm127_lastmod.len);
    mpz_fdiv_q(inv, inv, a);
    EXPECT_EQ(zstr(pmodm127_lastmodinv), dec(inv));
    const HALF *digits = pmodm127_lastmodinv.digits;
    check(a);
    EXPECT_EQ(pmodm127_lastmodinv.digits, digits);
}

TEST(Pmodm127, Refusals) {
    const struct {
        VALUE arg;
        const char *msg;
    } cases[] = {
        {vint(0), "argument for pmodm127 <= 0"},
        {vint(-5), "argument for pmodm127 <= 0"},
        {vnum("1/2"), "Non-integer argument for pmodm127"},
        {vstr("7"), "Non-numeric argument for pmodm127"},
        {vnull(), "Non-numeric argument for pmodm127"},
    };
    for (const auto &c : cases) {
        std::vector<VALUE> args = {c.arg};
        EXPECT_EQ(fatalof([&] { custcall("pmodm127", args); }), c.msg);
        freeall(args);
    }
}

// zmod5_or_zmod on the modulus the cache holds, for values below it, of one to
// two times its length, and longer.
TEST(Pmodm127, Zmod5OrZmod) {
    Operands ops(5);
    std::mt19937_64 rng(5);
    for (long mlen : {1L, 2L, 3L, 8L, 17L, 40L}) {
        M m;
        ops.magnitude(m, mlen);
        check(m);   // fills the cache
        for (int i = 0; i < 40; i++) {
            long zlen = 1 + long(rng() % (2 * mlen + 3));
            M z, want;
            ops.magnitude(z, zlen);
            mpz_mod(want, z, m);
            ZVALUE zv = toz(z);
            const HALF *before = zv.digits;
            zmod5_or_zmod(&zv);
            EXPECT_EQ(zstr(zv), dec(want)) << mlen << " " << zlen;
            if (mpz_cmp(z, m) < 0) {
                EXPECT_EQ(zv.digits, before);   // left alone
            }
            zrelease(zv);
        }
    }
    // The shared one is never written: reduced modulo 1, it comes out as a copy.
    check(M("1"));
    ZVALUE one = _one_;
    zmod5_or_zmod(&one);
    EXPECT_EQ(zstr(one), "0");
    EXPECT_EQ(_oneval_[0], 1u);
    zrelease(one);
}

} // namespace
