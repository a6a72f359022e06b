// Modular arithmetic against GMP: powers under every reduction strategy, the
// reciprocal cache and zmod5, Montgomery (REDC) records and operations, least
// residues, congruence, modular squares and h*2^n+r remainders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "integer/zmath.h"
#include "support/catch.h"
#include "support/confcopy.h"
#include "support/zgmp.h"
#include "values/config.h"

using namespace velk;
using namespace velktest;

namespace {

// Runs with a configuration whose pow2 and redc2 are set, restoring conf afterwards.
struct WithThresholds : ConfCopy {
    // The thresholds are written into the copied configuration c. Each strategy loop declares its
    // own instance inside the loop body, so a setting lasts only for that iteration.
    WithThresholds(int pow2, int redc2) {
        c.pow2 = pow2;
        c.redc2 = redc2;
    }
};

// A pow2 and redc2 pair, as given to WithThresholds.
struct Thresholds {
    int pow2, redc2;
};
// Default; reciprocal from two digits with REDC for one; the same with REDC's own
// products always through full products; and REDC only below two digits.
const Thresholds strategies[] = {{20, 25}, {2, 2}, {2, 25}, {20, 2}};

// Fails first if got is not a valid value, then compares through GMP. The message prints got with
// zstr and want in hexadecimal.
void expect_eq(ZVALUE got, mpz_srcptr want, const std::string &what) {
    ASSERT_TRUE(zvalid(got)) << what;
    M g = tompz(got);
    ASSERT_EQ(mpz_cmp(g, want), 0) << what << "\n got  " << zstr(got) << "\n want "
                                   << mpz_get_str(nullptr, 16, want);
}

// Copies GMP's hexadecimal text into a string and frees the buffer GMP allocated.
std::string hex(mpz_srcptr v) {
    char *s = mpz_get_str(nullptr, 16, v);
    std::string r(s);
    free(s);
    return r;
}

// Runs f with the math-error jump armed; returns the message, or "" when f returned.
template <typename F>
std::string error_of(F f) {
    // catching reports true when f returned normally; otherwise msg holds the raised error text.
    std::string msg;
    if (catching(f, &msg))
        return "";
    return msg;
}

// Moduli of the given digit count in the shapes that matter to the reductions.
void modulus(Operands &gen, mpz_ptr m, long digits, bool odd) {
    gen.magnitude(m, digits);
    // Parity is fixed at bit 0, so odd moduli can take the REDC paths; zredcalloc rejects even
    // ones, as Redc.Errors shows.
    if (odd)
        mpz_setbit(m, 0);
    else
        mpz_clrbit(m, 0);
    // Values below 2 are lifted to 3 or 2 to keep the requested parity; for example, clearing bit
    // 0 of 1 gives 0, which becomes 2.
    if (mpz_cmp_ui(m, 2) < 0)
        mpz_set_ui(m, odd ? 3 : 2);
}

// x * 2^(-32*len) mod m, for checking REDC forms.
void fromredc(mpz_ptr r, mpz_srcptr x, mpz_srcptr m, long len) {
    // R = 2^(32*len) is the REDC radix for len 32-bit digits, and r = x*R^(-1) mod m is what a
    // REDC product or decode yields. mpz_invert needs gcd(R, m) = 1, which holds for odd m.
    M R, inv;
    mpz_ui_pow_ui(R, 2, (unsigned long)(32 * len));
    mpz_invert(inv, R, m);
    mpz_mul(r, x, inv);
    mpz_mod(r, r, m);
}

// Gives x*R mod m, the REDC form of x; mpz_mod makes it non-negative even when x is negative.
void toredc(mpz_ptr r, mpz_srcptr x, mpz_srcptr m, long len) {
    mpz_mul_2exp(r, x, (mp_bitcnt_t)(32 * len));
    mpz_mod(r, r, m);
}

} // namespace

// ---- zpowermod

TEST(ZPowerMod, EveryStrategyAgreesWithGmp) {
    Operands gen(11);
    // The sizes sit on both sides of 20 and 25, the default pow2 and redc2 values, and at several
    // small and larger lengths.
    static const long sizes[] = {1, 2, 3, 4, 7, 16, 19, 20, 21, 24, 25, 26, 33, 48};
    struct Case {
        M z, e, m;
    };
    std::vector<Case> cases;
    for (long L : sizes)
        for (int odd = 0; odd < 2; odd++)
            for (int i = 0; i < 3; i++) {
                // Each case gets a modulus of L digits with the chosen parity and a base that is
                // either edge-shaped or of a random length, often longer than the modulus.
                Case c;
                modulus(gen, c.m, L, odd);
                int shape = (int)gen.below(4);
                if (shape == 0)
                    gen.edge(c.z);
                else
                    gen.operand(c.z, 1 + gen.below(2 * L + 2));
                // The first exponent of each triple is a small integer, the second a short value,
                // and the third as long as the modulus.
                if (i == 0)
                    mpz_set_ui(c.e, (unsigned long)gen.below(70));
                else
                    gen.magnitude(c.e, i == 1 ? 1 + gen.below(3) : L);
                cases.push_back(c);
            }
    // Moduli at the edges of the limb layout: a whole power of 2^64, 2^32 +- 1,
    // all ones, and a top digit of 1.
    const char *edgemods[] = {"0x10000000000000000", "0x100000000000000000000000000000000",
                              "0x100000001", "0xffffffff", "0xffffffffffffffffffffffff",
                              "0x1000000000000000000000000000000000000000000000003", "3", "4"};
    // Each edge modulus gets a 3-digit base and a 2-digit exponent.
    for (const char *em : edgemods) {
        Case c;
        mpz_set_str(c.m, em, 0);
        gen.operand(c.z, 3);
        gen.magnitude(c.e, 2);
        cases.push_back(c);
    }
    for (auto &c : cases) {
        M want;
        // GMP's answer is computed once per case and shared by all four strategies.
        mpz_powm(want, c.z, c.e, c.m);
        Z z(toz(c.z)), e(toz(c.e)), m(toz(c.m));
        for (auto s : strategies) {
            WithThresholds t(s.pow2, s.redc2);
            Z r;
            zpowermod(z, e, m, r.out());
            expect_eq(r, want, "zpowermod " + hex(c.z) + " ^ " + hex(c.e) + " mod " + hex(c.m) +
                                   " pow2=" + std::to_string(s.pow2) +
                                   " redc2=" + std::to_string(s.redc2));
        }
    }
}

TEST(ZPowerMod, EveryWindowEntry) {
    // Exponents whose nibbles call for each table entry first (powers of two among
    // them, which are squares of the entry below) and then reuse them.
    const char *exps[] = {"0x2", "0x4", "0x8", "0x48", "0x842", "0x8421", "0x84218421",
                          "0x123456789abcdef0fedcba9876543210", "0xf0000000e", "0x100000000",
                          "0xffffffffffffffffffffffff", "0x40000000000000000000000008"};
    Operands gen(12);
    // Lengths 1, 5, 20 and 30 fall below, at and above the default thresholds.
    for (long L : {1L, 5L, 20L, 30L})
        for (int odd = 0; odd < 2; odd++) {
            M m, z;
            modulus(gen, m, L, odd);
            gen.magnitude(z, L);
            Z zm(toz(m)), zz(toz(z));
            for (const char *x : exps) {
                M e(x), want;
                mpz_powm(want, z, e, m);
                Z ze(toz(e));
                for (auto s : strategies) {
                    WithThresholds t(s.pow2, s.redc2);
                    Z r;
                    zpowermod(zz, ze, zm, r.out());
                    expect_eq(r, want, std::string("exponent ") + x);
                }
            }
        }
}

// With e = 0 the answer is 1, except modulo 1, where everything is 0. Negative bases give least
// non-negative results; for example (-8)^3 = -512 = -74*7 + 6, so it gives 6. The last row expects
// -2 mod 2^32+1 = 2^32-1.
TEST(ZPowerMod, ShortcutsAndSigns) {
    struct {
        const char *z, *e, *m, *want;
    } rows[] = {
        {"0", "0", "7", "1"},   {"5", "0", "1", "0"},    {"-1", "3", "7", "6"},
        {"-1", "4", "7", "1"},  {"0", "5", "7", "0"},    {"123", "9", "1", "0"},
        {"-3", "3", "2", "1"},  {"4", "3", "2", "0"},    {"7", "1", "7", "0"},
        {"-7", "5", "7", "0"},  {"8", "100", "7", "1"},  {"-8", "3", "7", "6"},
        {"1", "0", "1", "0"},   {"-2", "1", "0x100000001", "0x0ffffffff"},
    };
    for (auto &row : rows) {
        M z(row.z), e(row.e), m(row.m), want(row.want);
        Z zz(toz(z)), ze(toz(e)), zm(toz(m)), r;
        zpowermod(zz, ze, zm, r.out());
        expect_eq(r, want, std::string(row.z) + "^" + row.e + " mod " + row.m);
    }
}

// The row with e = -3 and m = 0 shows that the modulus is checked before the sign of the exponent.
TEST(ZPowerMod, Errors) {
    struct {
        const char *e, *m, *msg;
    } rows[] = {
        {"3", "0", "Non-positive modulus in zpowermod"},
        {"3", "-5", "Non-positive modulus in zpowermod"},
        {"-3", "0", "Non-positive modulus in zpowermod"},
        {"-1", "7", "Negative power in zpowermod"},
    };
    for (auto &row : rows) {
        M e(row.e), m(row.m);
        Z ze(toz(e)), zm(toz(m)), r;
        // The base is always the shared constant two; only e and m vary.
        auto f = [&] { zpowermod(_two_, ze, zm, r.out()); };
        EXPECT_EQ(error_of(f), row.msg);
    }
}

TEST(ZPowerMod, CachesFollowTheModulus) {
    // Alternating moduli must refresh the reciprocal and the REDC record each time.
    Operands gen(13);
    // There are two 22-digit moduli, one odd and one even, and two odd 5-digit ones. Visiting them
    // in turn, twice, changes the cached modulus on every call.
    M big1, big2, small1, small2;
    modulus(gen, big1, 22, true);
    modulus(gen, big2, 22, false);
    modulus(gen, small1, 5, true);
    modulus(gen, small2, 5, true);
    M z, e;
    gen.magnitude(z, 30);
    gen.magnitude(e, 4);
    Z zz(toz(z)), ze(toz(e));
    for (int round = 0; round < 2; round++)
        for (mpz_srcptr m : {big1.v, big2.v, small1.v, small2.v}) {
            Z zm(toz(m)), r;
            M want;
            mpz_powm(want, z, e, m);
            zpowermod(zz, ze, zm, r.out());
            expect_eq(r, want, "alternating moduli");
            if (mpz_size(m) >= 11) {  // 22 digits: the reciprocal path
                ASSERT_TRUE(havelastmod);
                EXPECT_FALSE(zcmp(lastmod, zm));
                M inv, p;
                // The cached reciprocal must be floor(2^(64*22)/m), which is b^(2L) over m for L =
                // 22 digits of base b = 2^32.
                mpz_ui_pow_ui(p, 2, 64 * 22);
                mpz_fdiv_q(inv, p, m);
                expect_eq(lastmodinv, inv, "lastmodinv");
            } else {
                // Short odd moduli take REDC under the default thresholds, so the cached REDC
                // record must now hold this modulus.
                ASSERT_NE(powermodredc, nullptr);
                EXPECT_FALSE(zcmp(powermodredc->modulus, zm));
            }
        }
}

// ---- zmod5

TEST(ZMod5, ReducesUpToTwiceTheModulusLength) {
    Operands gen(21);
    for (long L : {1L, 2L, 3L, 8L, 20L, 31L}) {
        for (int i = 0; i < 12; i++) {
            M m;
            // Every third modulus is 2^(32(L-1)) plus a small amount, so its top digit is 1.
            if (i % 3 == 0) {
                // top digit 1: the reciprocal is largest and the estimate loosest
                mpz_ui_pow_ui(m, 2, (unsigned long)(32 * (L - 1)));
                mpz_add_ui(m, m, (unsigned long)gen.below(5));
                // For one digit that construction gives 1 to 5, so a small odd value is used
                // instead.
                if (L == 1)
                    mpz_set_ui(m, 1 + 2 * (unsigned long)gen.below(3));  // 2 is never cached
            } else {
                gen.magnitude(m, L);
                // 2 becomes 6 for the same reason that keeps 2 out of the one-digit case.
                if (mpz_cmp_ui(m.v, 2) == 0)
                    mpz_set_ui(m, 6);
            }
            Z zm(toz(m));
            // A pow2 threshold of 1 is in force while the modulus is cached and reduced.
            WithThresholds t(1, 25);
            // zredcencode of an odd modulus or zpowermod of any caches it
            if (mpz_odd_p(m.v)) {
                // The REDC record is freed at once; only the cached modulus left behind matters to
                // zmod5.
                REDC *rp = zredcalloc(zm);
                Z dummy;
                zredcencode(rp, _ten_, dummy.out());
                zredcfree(rp);
            } else {
                Z r;
                M three("3");
                Z z3(toz(three));
                zpowermod(z3, z3, zm, r.out());
            }
            ASSERT_TRUE(havelastmod);
            for (int j = 0; j < 6; j++) {
                M z, want;
                // j = 0 uses exactly 2L digits, the most zmod5 accepts; the other j values use L
                // to 2L digits.
                long n = j == 0 ? 2 * L : L + gen.below(L + 1);
                if (j == 1) {
                    mpz_ui_pow_ui(z, 2, (unsigned long)(64 * L));  // 2^(64L) - 1: the largest
                    mpz_sub_ui(z, z, 1);
                } else {
                    gen.magnitude(z, n);
                }
                mpz_mod(want, z, m);
                ZVALUE zz = toz(z);
                // zmod5 reduces zz in place and must raise no math error for any input up to 2L
                // digits.
                auto f = [&] { zmod5(&zz); };
                EXPECT_EQ(error_of(f), "") << hex(z) << " mod " << hex(m);
                expect_eq(zz, want, "zmod5 " + hex(z) + " mod " + hex(m));
                // zz came straight from GMP and was reduced in place, so it is released by hand.
                zrelease(zz);
            }
        }
    }
}

TEST(ZMod5, LeavesSmallValuesAndSharedConstantsAlone) {
    M m("7");
    Z zm(toz(m));
    WithThresholds t(1, 25);
    REDC *rp = zredcalloc(zm);
    Z dummy;
    zredcencode(rp, _ten_, dummy.out());  // caches 7
    zredcfree(rp);
    // This one-digit, positive value points into the shared constant table at the digit 5. Since 5
    // < 7, zmod5 must leave both the pointer and the digit alone.
    ZVALUE five = {&_oneval_[4], 1, 0};
    zmod5(&five);
    EXPECT_EQ(five.digits, &_oneval_[4]);
    EXPECT_EQ(five.digits[0], 5u);
    // ten starts on the shared digits of ten; reducing it gives 10 mod 7 = 3. The check on
    // _tenval_[0] shows the constant itself was not overwritten, and ten is then released.
    ZVALUE ten = _ten_;
    zmod5(&ten);
    EXPECT_EQ(ten.digits[0], 3u);
    EXPECT_EQ(_tenval_[0], 10u);
    zrelease(ten);
}

TEST(ZMod5, RefusesMoreThanTwiceTheDigits) {
    M m("0x100000007");
    Z zm(toz(m)), r;
    WithThresholds t(2, 25);
    zpowermod(_two_, _ten_, zm, r.out());  // caches m (two digits)
    M z;
    // 2^128 needs five 32-bit digits, one more than twice the modulus's two.
    mpz_ui_pow_ui(z, 2, 32 * 4);  // five digits
    ZVALUE zz = toz(z);
    auto f = [&] { zmod5(&zz); };
    EXPECT_EQ(error_of(f), "Bad call to zmod5!!!");
    zrelease(zz);
}

// ---- REDC

TEST(Redc, RecordHoldsInverseAndOne) {
    Operands gen(31);
    for (long L : {1L, 2L, 3L, 9L, 24L, 25L, 40L, 65L}) {
        for (int i = 0; i < 4; i++) {
            M m, R, t;
            modulus(gen, m, L, true);
            // One case uses modulus 1, for which a record is still built.
            if (i == 0 && L == 1)
                mpz_set_ui(m, 1);
            Z zm(toz(m));
            REDC *rp = zredcalloc(zm);
            EXPECT_EQ(rp->len, L);
            EXPECT_FALSE(zcmp(rp->modulus, zm));
            ASSERT_TRUE(zvalid(rp->inverse));
            // The inverse must lie below R = 2^(32L) and satisfy m*inverse ≡ -1 mod R. For
            // example, m = 3 with L = 1 gives inverse = (2^32-1)/3 = 1431655765, since
            // 3*1431655765 = 2^32-1.
            mpz_ui_pow_ui(R, 2, (unsigned long)(32 * L));
            M inv = tompz(rp->inverse);
            EXPECT_LT(mpz_cmp(inv, R), 0);
            mpz_mul(t, inv, m);
            mpz_add_ui(t, t, 1);
            EXPECT_TRUE(mpz_divisible_p(t, R)) << "m * inverse != -1 mod R for " << hex(m);
            M one;
            // redcone must equal R mod m, the REDC form of 1.
            mpz_mod(one, R, m);
            expect_eq(rp->redcone, one, "redcone");
            zredcfree(rp);
        }
    }
}

TEST(Redc, OperationsAgreeWithGmp) {
    Operands gen(32);
    static const long sizes[] = {1, 2, 3, 6, 19, 20, 24, 25, 31, 32};
    for (long L : sizes) {
        M m;
        modulus(gen, m, L, true);
        Z zm(toz(m));
        REDC *rp = zredcalloc(zm);
        for (auto s : strategies) {
            WithThresholds t(s.pow2, s.redc2);
            std::string tag = " L=" + std::to_string(L) + " pow2=" + std::to_string(s.pow2) +
                              " redc2=" + std::to_string(s.redc2);
            for (int i = 0; i < 8; i++) {
                M a, b, e, want, x;
                // At i = 0, a has 3L digits, longer than any product of two residues. At i = 1, a
                // is edge-shaped; otherwise its length is random.
                long la = i == 0 ? 3 * L : 1 + gen.below(2 * L + 1);
                if (i == 1)
                    gen.edge(a);
                else
                    gen.operand(a, la);
                // At i = 2, b is the REDC form of 1, so zredcmul must return a mod m. At i = 3, b
                // is that form negated.
                if (i == 2) {
                    tompz(b, rp->redcone);
                } else if (i == 3) {
                    tompz(b, rp->redcone);
                    mpz_neg(b, b);
                } else {
                    gen.operand(b, 1 + gen.below(L + 1));
                }
                Z za(toz(a)), zb(toz(b)), r;

                zredcencode(rp, za, r.out());
                // Encoding must give a*R mod m.
                toredc(want, a, m, L);
                expect_eq(r, want, "zredcencode " + hex(a) + tag);

                Z back;
                zredcdecode(rp, r, back.out());
                mpz_mod(want, a, m);
                expect_eq(back, want, "round trip " + hex(a) + tag);

                // Decoding a itself, without encoding it first, must give a*R^(-1) mod m; r is
                // reused as the output.
                zredcdecode(rp, za, r.out());
                fromredc(want, a, m, L);
                expect_eq(r, want, "zredcdecode " + hex(a) + tag);

                // Multiplying two REDC forms must give a*b*R^(-1) mod m, so the result is again in
                // REDC form.
                zredcmul(rp, za, zb, r.out());
                mpz_mul(x, a, b);
                fromredc(want, x, m, L);
                expect_eq(r, want, "zredcmul " + hex(a) + " " + hex(b) + tag);

                zredcsquare(rp, za, r.out());
                mpz_mul(x, a, a);
                fromredc(want, x, m, L);
                expect_eq(r, want, "zredcsquare " + hex(a) + tag);

                // zredcpower(a, e) = X^e in REDC form, X the number a stands for.
                if (i < 4)
                    mpz_set_ui(e, (unsigned long)i);
                else
                    gen.magnitude(e, 1 + gen.below(L));
                Z ze(toz(e));
                zredcpower(rp, za, ze, r.out());
                // The expected value is built by decoding a to X, raising X to e mod m with GMP,
                // and encoding the result again.
                fromredc(x, a, m, L);
                mpz_powm(x, x, e, m);
                toredc(want, x, m, L);
                expect_eq(r, want, "zredcpower " + hex(a) + " ^ " + hex(e) + tag);
            }
        }
        zredcfree(rp);
    }
}

TEST(Redc, FixedPointsAndMinusOne) {
    Operands gen(33);
    for (long L : {1L, 2L, 7L, 30L}) {
        M m;
        modulus(gen, m, L, true);
        Z zm(toz(m));
        REDC *rp = zredcalloc(zm);
        // one is R mod m, and negone = m - one is the REDC form of -1, because -R ≡ m - (R mod m).
        M one = tompz(rp->redcone), negone;
        mpz_sub(negone, m, one);
        Z zone(toz(one)), zneg(toz(negone)), r;
        M mneg;
        mpz_neg(mneg, negone);
        // zmneg is -(m - one), a negative input congruent to one modulo m.
        Z zmneg(toz(mneg));
        // Each row gives a base, an exponent and the expected REDC-form result. A null want means
        // the result must be zero.
        struct {
            ZVALUE z;
            ZVALUE e;
            mpz_srcptr want;
        } rows[] = {
            {_zero_, _zero_, one},     {_zero_, _ten_, nullptr}, {zone, _ten_, one},
            {zneg, _ten_, one},        {zneg, zconst[9], negone}, {zmneg, zconst[9], one},
            {zone, _zero_, one},
        };
        for (auto &row : rows) {
            zredcpower(rp, row.z, row.e, r.out());
            if (row.want)
                expect_eq(r, row.want, "fixed point, L=" + std::to_string(L));
            else
                EXPECT_TRUE(ziszero(r));
        }
        Z dec;
        // Decoding the REDC form of 1 must give 1.
        zredcdecode(rp, zone, dec.out());
        EXPECT_TRUE(zisone(dec));
        zredcfree(rp);
    }
}

TEST(Redc, ModulusOne) {
    // With m = 1 every residue is zero, including the REDC form of 1.
    REDC *rp = zredcalloc(_one_);
    EXPECT_TRUE(ziszero(rp->redcone));
    M seven("-7");
    Z z7(toz(seven)), r;
    // The inputs are one, minus one built on the shared digit with its sign field set, two, and
    // -7.
    for (ZVALUE x : {_one_, ZVALUE{_oneval_, 1, 1}, _two_, z7.z}) {
        zredcencode(rp, x, r.out());
        EXPECT_TRUE(ziszero(r));
        zredcpower(rp, x, _ten_, r.out());
        EXPECT_TRUE(ziszero(r));
        zredcmul(rp, x, x, r.out());
        EXPECT_TRUE(ziszero(r));
    }
    zredcfree(rp);
}

TEST(Redc, Errors) {
    // 10 is even and 0 and -7 are not positive; all three give the same message.
    for (const char *bad : {"10", "0", "-7"}) {
        M m(bad);
        Z zm(toz(m));
        auto f = [&] { zredcalloc(zm); };
        EXPECT_EQ(error_of(f), "REDC requires positive odd modulus") << bad;
    }
    // This record exists only to reach the exponent check. neg is minus one, built on the shared
    // one digit with its sign field set.
    REDC *rp = zredcalloc(zconst[11]);
    ZVALUE neg = {_oneval_, 1, 1};
    Z r;
    auto f = [&] { zredcpower(rp, _two_, neg, r.out()); };
    EXPECT_EQ(error_of(f), "Negative power in zredcpower");
    zredcfree(rp);
}

// ---- zsquaremod, zminmod, zcmpmod

TEST(ZSquareMod, AgreesWithGmp) {
    Operands gen(41);
    static const char *smallmods[] = {"2", "3", "4", "8", "0x80000000", "0xffffffff", "12"};
    // The first 70 cases cycle through the small moduli (small powers of two, a lone top bit of a
    // 32-bit digit, an all-ones digit and 12); the rest use random moduli of up to 40 digits.
    for (int i = 0; i < 300; i++) {
        M z, m, want;
        if (i < 70)
            mpz_set_str(m, smallmods[i % 7], 0);
        else
            gen.magnitude(m, 1 + gen.below(40));
        if (i % 5 == 0)
            gen.edge(z);
        else
            gen.operand(z, 1 + gen.below(60));
        mpz_mul(want, z, z);
        mpz_mod(want, want, m);
        Z zz(toz(z)), zm(toz(m)), r;
        zsquaremod(zz, zm, r.out());
        expect_eq(r, want, "zsquaremod " + hex(z) + " mod " + hex(m));
    }
    // zsquaremod and zminmod reject a non-positive modulus with the same message.
    for (const char *bad : {"0", "-3"}) {
        M m(bad);
        Z zm(toz(m)), r;
        auto f = [&] { zsquaremod(_two_, zm, r.out()); };
        EXPECT_EQ(error_of(f), "Mod of non-positive integer");
        auto g = [&] { zminmod(_two_, zm, r.out()); };
        EXPECT_EQ(error_of(g), "Mod of non-positive integer");
    }
}

TEST(ZMinMod, LeastAbsoluteResidue) {
    // The result lies in (-m/2, m/2], and exactly half stays positive: 5 and -5 mod 10 both give
    // 5, while 6 gives -4.
    struct {
        const char *z, *m, *want;
    } rows[] = {
        {"5", "10", "5"},  {"6", "10", "-4"}, {"-5", "10", "5"}, {"-6", "10", "4"},
        {"0", "10", "0"},  {"7", "1", "0"},   {"-7", "2", "1"},  {"10", "10", "0"},
        {"-10", "10", "0"}, {"4", "9", "4"},  {"5", "9", "-4"},  {"-4", "9", "-4"},
    };
    for (auto &row : rows) {
        M z(row.z), m(row.m), want(row.want);
        Z zz(toz(z)), zm(toz(m)), r;
        zminmod(zz, zm, r.out());
        expect_eq(r, want, std::string("zminmod ") + row.z + " " + row.m);
    }
    Operands gen(42);
    for (int i = 0; i < 300; i++) {
        M z, m, want, twice;
        gen.magnitude(m, 1 + gen.below(12));
        if (i % 4 == 0) {
            // near m/2 and m, where the choice between x and m - x is made
            mpz_fdiv_q_2exp(z, m, 1);
            // d of -1 moves z one below floor(m/2); otherwise d is added to it.
            long d = (long)gen.below(3) - 1;
            if (d < 0)
                mpz_sub_ui(z, z, 1);
            else
                mpz_add_ui(z, z, (unsigned long)d);
            if (gen.below(2))
                mpz_neg(z, z);
            // Adding m to every eighth case keeps the residue but puts z above m.
            if (i % 8 == 0)
                mpz_add(z, z, m);
        } else {
            gen.operand(z, 1 + gen.below(20));
        }
        // The expected value is the least non-negative residue, minus m when twice it exceeds m.
        // For example, with m = 10, 5 stays 5 and 6 becomes -4.
        mpz_mod(want, z, m);
        mpz_mul_2exp(twice, want, 1);
        if (mpz_cmp(twice, m) > 0)
            mpz_sub(want, want, m);
        Z zz(toz(z)), zm(toz(m)), r;
        zminmod(zz, zm, r.out());
        expect_eq(r, want, "zminmod " + hex(z) + " " + hex(m));
    }
}

TEST(ZCmpMod, Congruence) {
    // 0 means congruent and 1 means not. -3 and 4 differ by 7, so they give 0 mod 7; -12 and 5
    // differ by 17, so they give 1.
    struct {
        const char *a, *b, *m;
        int want;
    } rows[] = {
        {"-3", "4", "7", 0}, {"-3", "-10", "7", 0}, {"3", "4", "7", 1}, {"3", "5", "2", 0},
        {"-3", "4", "2", 1}, {"7", "0", "7", 0},    {"-7", "7", "7", 0}, {"5", "5", "1", 0},
        {"5", "-5", "10", 0}, {"12", "5", "7", 0},  {"-12", "5", "7", 1},
    };
    for (auto &row : rows) {
        M a(row.a), b(row.b), m(row.m);
        Z za(toz(a)), zb(toz(b)), zm(toz(m));
        EXPECT_EQ(zcmpmod(za, zb, zm), row.want) << row.a << " " << row.b << " " << row.m;
    }
    Operands gen(43);
    for (int i = 0; i < 400; i++) {
        M a, b, m;
        gen.magnitude(m, 1 + gen.below(10));
        gen.operand(a, 1 + gen.below(20));
        if (i % 2 == 0) {
            // congruent by construction, with either sign and any size
            M k;
            gen.operand(k, 1 + gen.below(10));
            mpz_mul(b, k, m);
            mpz_add(b, b, a);
        } else {
            gen.operand(b, 1 + gen.below(20));
        }
        // The oracle is taken after this negation, so want matches the pair as it finally stands.
        if (gen.below(3) == 0)
            mpz_neg(a, a);
        Z za(toz(a)), zb(toz(b)), zm(toz(m));
        // GMP's nonzero-for-congruent answer is mapped to zcmpmod's 0.
        int want = mpz_congruent_p(a, b, m) ? 0 : 1;
        EXPECT_EQ(zcmpmod(za, zb, zm), want) << hex(a) << " " << hex(b) << " " << hex(m);
    }
    // A negative modulus and zero are both rejected.
    M m("-7");
    Z zm(toz(m));
    auto f = [&] { zcmpmod(_two_, _ten_, zm); };
    EXPECT_EQ(error_of(f), "Non-positive modulus in zcmpmod");
    auto g = [&] { zcmpmod(_two_, _ten_, _zero_); };
    EXPECT_EQ(error_of(g), "Non-positive modulus in zcmpmod");
}

// ---- zhnrmod

TEST(ZHnrMod, AgreesWithGmp) {
    Operands gen(51);
    for (int i = 0; i < 400; i++) {
        M v, h, want, mod;
        // n goes up to 40 in every third case and up to 300 otherwise.
        long n = 1 + gen.below(i % 3 == 0 ? 40 : 300);
        // r is -1, 0 or 1, the only values zhnrmod accepts.
        long r = gen.below(3) - 1;
        if (i % 4 == 0)
            mpz_set_ui(h, 1);
        else
            gen.magnitude(h, 1 + gen.below(4));
        if (i % 5 == 0)
            mpz_mul_2exp(h, h, (mp_bitcnt_t)gen.below(70));  // even h: its twos move into n
        gen.operand(v, 1 + gen.below(40));
        // The GMP modulus h*2^n + r is built directly from h, n and r.
        mpz_mul_2exp(mod, h, (mp_bitcnt_t)n);
        if (r < 0)
            mpz_sub_ui(mod, mod, 1);
        else
            mpz_add_ui(mod, mod, (unsigned long)r);
        mpz_mod(want, v, mod);
        M nn, rr;
        mpz_set_si(nn, n);
        mpz_set_si(rr, r);
        Z zv(toz(v)), zh(toz(h)), zn(toz(nn)), zr(toz(rr)), res;
        zhnrmod(zv, zh, zn, zr, res.out());
        expect_eq(res, want,
                  "zhnrmod " + hex(v) + " h=" + hex(h) + " n=" + std::to_string(n) +
                      " r=" + std::to_string(r));
    }
    // v mod 33 through h = 4: h' = 1, n' = 5
    for (long v : {0L, 1L, 32L, 33L, 34L, -1L, -33L, 1000000007L}) {
        M mv, want;
        mpz_set_si(mv, v);
        mpz_mod_ui(want, mv, 33);
        Z zv(toz(mv)), res;
        // The expected 33 is 4*2^3 + 1, the same modulus as 1*2^5 + 1.
        zhnrmod(zv, zconst[4], zconst[3], _one_, res.out());
        expect_eq(res, want, "v mod 33: " + std::to_string(v));
    }
}

TEST(ZHnrMod, Errors) {
    // The first row fails on h even though n is also 0, so h is checked before n. n must lie in
    // 1..2^31-1, and r must be -1, 0 or 1 even when r is a large value such as 0x100000001.
    struct {
        const char *h, *n, *r, *msg;
    } rows[] = {
        {"0", "0", "5", "h must be > 0"},
        {"-1", "3", "0", "h must be > 0"},
        {"1", "0", "0", "n must be > 0"},
        {"1", "-2", "0", "n must be > 0"},
        {"1", "0x80000000", "0", "n must be < 2^31"},
        {"1", "0x100000001", "0", "n must be < 2^31"},
        {"1", "3", "2", "r must be -1, 0 or 1"},
        {"1", "3", "-2", "r must be -1, 0 or 1"},
        {"1", "3", "0x100000001", "r must be -1, 0 or 1"},
    };
    for (auto &row : rows) {
        M h(row.h), n(row.n), r(row.r);
        Z zh(toz(h)), zn(toz(n)), zr(toz(r)), res;
        auto f = [&] { zhnrmod(_ten_, zh, zn, zr, res.out()); };
        EXPECT_EQ(error_of(f), row.msg) << row.h << " " << row.n << " " << row.r;
    }
}

// ---- large operands: a handful of cases with 20,000-digit values

TEST(LargeOperands, ReduceHugeValues) {
    Operands gen(61);
    M big, m, e, want, x;
    {
        // (The edge-shaped generator grows its value a digit at a time, which is slow
        // at this size under the sanitizers.) Random bits with a run of all-ones digits.
        gmp_randstate_t rs;
        // The default GMP random state is never seeded here, so the huge value is the same on
        // every run.
        gmp_randinit_default(rs);
        mpz_urandomb(big, rs, 32 * 20000);
        gmp_randclear(rs);
        // Setting the top bit gives big exactly 20000 digits.
        mpz_setbit(big, 32 * 20000 - 1);
        // Digits 5000 to 5099 are set to all ones.
        for (mp_bitcnt_t b = 32 * 5000; b < 32 * 5100; b++)
            mpz_setbit(big, b);
        // Negating big makes every reduction below start from a negative input.
        mpz_neg(big, big);
    }
    // The 150-digit modulus is odd, so the REDC record below can be built for it.
    modulus(gen, m, 150, true);
    gen.magnitude(e, 6);
    Z zbig(toz(big)), zm(toz(m)), ze(toz(e)), r;

    for (auto s : strategies) {
        WithThresholds t(s.pow2, s.redc2);
        zpowermod(zbig, ze, zm, r.out());
        mpz_powm(want, big, e, m);
        expect_eq(r, want, "zpowermod of a huge base");
    }

    zsquaremod(zbig, zm, r.out());
    mpz_mul(want, big, big);
    mpz_mod(want, want, m);
    expect_eq(r, want, "zsquaremod of a huge value");

    zminmod(zbig, zm, r.out());
    mpz_mod(want, big, m);
    mpz_mul_2exp(x, want, 1);
    if (mpz_cmp(x, m) > 0)
        mpz_sub(want, want, m);
    expect_eq(r, want, "zminmod of a huge value");

    // x is big's residue plus m, which is congruent to big but not equal to it.
    mpz_mod(x, big, m);
    mpz_add(x, x, m);
    Z zx(toz(x));
    EXPECT_EQ(zcmpmod(zbig, zx, zm), 0);

    REDC *rp = zredcalloc(zm);
    for (auto s : strategies) {
        WithThresholds t(s.pow2, s.redc2);
        zredcdecode(rp, zbig, r.out());
        fromredc(want, big, m, 150);
        expect_eq(r, want, "zredcdecode of a huge value");
        zredcencode(rp, zbig, r.out());
        toredc(want, big, m, 150);
        expect_eq(r, want, "zredcencode of a huge value");
    }
    zredcfree(rp);

    M h, nn, rr;
    // h has 3 digits, so h*2^60000 is roughly a tenth the size of big's 640000 bits.
    gen.magnitude(h, 3);
    mpz_set_ui(nn, 60000);
    Z zh(toz(h)), zn(toz(nn));
    for (long rv : {-1L, 0L, 1L}) {
        mpz_set_si(rr, rv);
        Z zr(toz(rr));
        zhnrmod(zbig, zh, zn, zr, r.out());
        mpz_mul_2exp(x, h, 60000);
        if (rv < 0)
            mpz_sub_ui(x, x, 1);
        else
            mpz_add_ui(x, x, (unsigned long)rv);
        mpz_mod(want, big, x);
        expect_eq(r, want, "zhnrmod of a huge value, r=" + std::to_string(rv));
    }
}

TEST(Redc, DecodeOfWholeMultiplesOfR) {
    // z = x * R: the low half is zero and the result is x mod m itself.
    Operands gen(34);
    for (long L : {1L, 3L, 20L, 26L}) {
        M m;
        modulus(gen, m, L, true);
        Z zm(toz(m));
        REDC *rp = zredcalloc(zm);
        for (auto s : strategies) {
            WithThresholds t(s.pow2, s.redc2);
            for (int i = 0; i < 4; i++) {
                M x, z, want;
                gen.operand(x, 1 + gen.below(2 * L));
                // z = x*2^(32L) = x*R, so decoding divides R out exactly.
                mpz_mul_2exp(z, x, (mp_bitcnt_t)(32 * L));
                mpz_mod(want, x, m);
                Z zz(toz(z)), r;
                zredcdecode(rp, zz, r.out());
                expect_eq(r, want, "zredcdecode of " + hex(x) + " * R");
            }
        }
        zredcfree(rp);
    }
}

TEST(LargeOperands, PowersModuloLongModuli) {
    // Long moduli under each reduction: reciprocal, REDC (odd) or division (even),
    // and division.
    const Thresholds three[] = {{20, 25}, {1000, 1000}, {1000, 2}};
    Operands gen(62);
    M e("0x123456789abcdef0fedcba98765432108");
    Z ze(toz(e));
    // The lengths 255, 256 and 300 are all far above the default thresholds.
    for (long L : {255L, 256L, 300L})
        for (int odd = 0; odd < 2; odd++) {
            M m, z, want;
            modulus(gen, m, L, odd);
            // The base has L+3 digits, so it is longer than the modulus.
            gen.operand(z, L + 3);
            mpz_powm(want, z, e, m);
            Z zm(toz(m)), zz(toz(z));
            for (auto s : three) {
                WithThresholds t(s.pow2, s.redc2);
                Z r;
                zpowermod(zz, ze, zm, r.out());
                expect_eq(r, want, "zpowermod, L=" + std::to_string(L) +
                                       " pow2=" + std::to_string(s.pow2) +
                                       " redc2=" + std::to_string(s.redc2));
            }
            // The REDC check runs only for odd moduli, because zredcalloc rejects even ones.
            if (odd) {
                REDC *rp = zredcalloc(zm);
                for (auto s : three) {
                    WithThresholds t(s.pow2, s.redc2);
                    Z r;
                    zredcpower(rp, zz, ze, r.out());
                    M x;
                    fromredc(x, z, m, L);
                    mpz_powm(x, x, e, m);
                    toredc(want, x, m, L);
                    expect_eq(r, want, "zredcpower, L=" + std::to_string(L));
                }
                zredcfree(rp);
            }
        }
}
