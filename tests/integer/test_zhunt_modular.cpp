// Modular arithmetic with its process-wide caches exercised out of order: powers and
// Montgomery operations interleaved over a pool of moduli while the thresholds that
// pick the reduction change between calls; least residues, congruence and squares
// against their rules; remainders modulo h*2^n + r.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "integer/zmath.h"
#include "support/zgmp.h"
#include "support/zhunt.h"
#include "values/config.h"

using namespace velk;
using namespace velktest;

namespace {

// A current configuration of our own for the duration of a test.
struct OwnConf {
    CONFIG copy;
    CONFIG *saved;
    // The copy starts from newstd and the previous pointer is kept, so the test may change pow2
    // and redc2 in copy freely; the destructor puts the saved pointer back even when an assertion
    // returns early.
    OwnConf() : copy(newstd), saved(conf) { conf = &copy; }
    ~OwnConf() { conf = saved; }
};

} // namespace

TEST(ZHuntModular, CachesFollowInterleavedModuliAndThresholds) {
    OwnConf oc;
    // Both generators have fixed seeds, so a failing iteration repeats exactly on the next run.
    Operands ops(401);
    std::mt19937_64 rng(401);
    std::vector<M> mods;
    for (int i = 0; i < 10; i++) {
        M m;
        // The first five moduli are drawn shorter than the last five, so short and long moduli
        // alternate in the pool.
        ops.magnitude(m, 1 + ops.below(i < 5 ? 30 : 60));
        // Only i = 0, 3, 6 and 9 can stay even; an even modulus gets no REDC and always takes the
        // zpowermod branch.
        if (i % 3)
            mpz_setbit(m, 0);
        mods.push_back(m);
    }
    M m1, m2, m3;  // a power of 2^64, one more, and 2^672 - 1
    // m1 = 2^704, m2 = 2^704 + 1 and m3 = 2^672 - 1, a modulus whose 21 low 32-bit digits are all
    // ones.
    mpz_setbit(m1, 64 * 11);
    mpz_add_ui(m2, m1, 1);
    mpz_setbit(m3, 32 * 21);
    mpz_sub_ui(m3, m3, 1);
    mods.push_back(m1);
    mods.push_back(m2);
    mods.push_back(m3);
    // A null entry marks an even modulus, for which Montgomery form does not exist.
    std::vector<REDC *> rps(mods.size(), nullptr);
    std::vector<M> radix(mods.size());
    for (size_t i = 0; i < mods.size(); i++)
        if (isodd(mods[i])) {
            Z zm(toz(mods[i]));
            rps[i] = zredcalloc(zm);
            // radix[i] is R = 2^(32·len), the factor that zredcencode multiplies by; for m3 with
            // 21 digits R = 2^672.
            mpz_setbit(radix[i], 32 * (unsigned long)zm.z.len);
        }
    // pow2 and redc2 are drawn independently each iteration, so consecutive calls on the same or
    // different moduli may take different reduction paths while earlier cached state remains.
    const int thresholds[] = {1, 2, 3, 5, 20, 25, 1000};
    for (int it = 0; it < 3000; it++) {
        oc.copy.pow2 = thresholds[rng() % 7];
        oc.copy.redc2 = thresholds[rng() % 7];
        size_t i = rng() % mods.size();
        const M &m = mods[i];
        M x;
        if (rng() % 4 == 0)
            ops.edge(x);
        else
            ops.operand(x, 1 + ops.below(2 * (long)mpz_size(m) * 2 + 2));
        std::string tag = " x=" + hex(x) + " m=" + hex(m) + " pow2=" + std::to_string(oc.copy.pow2) +
                          " redc2=" + std::to_string(oc.copy.redc2);
        // op 0 and 1 test zpowermod, 2 encode, 3 decode, 4 multiply and square, 5 power in REDC
        // form.
        int op = (int)(rng() % 6);
        if (op <= 1 || rps[i] == nullptr) {
            M e, w;
            if (rng() % 3 == 0)
                ops.edge(e);
            else
                ops.magnitude(e, 1 + ops.below(4));
            // Negative exponents would make mpz_powm need an inverse, so only magnitudes are used.
            mpz_abs(e, e);
            Z zx(toz(x)), ze(toz(e)), zm(toz(m)), r;
            zpowermod(zx, ze, zm, r.out());
            mpz_powm(w, x, e, m);
            ASSERT_TRUE(same(r, w)) << "zpowermod e=" << hex(e) << tag;
            continue;
        }
        REDC *rp = rps[i];
        M rinv, w;
        // R^-1 mod m exists because m is odd and R a power of two.
        mpz_invert(rinv, radix[i], m);
        Z zx(toz(x)), r;
        switch (op) {
        case 2:
            zredcencode(rp, zx, r.out());
            mpz_mul(w, x, radix[i]);
            mpz_mod(w, w, m);
            ASSERT_TRUE(same(r, w)) << "zredcencode" << tag;
            break;
        case 3:
            zredcdecode(rp, zx, r.out());
            mpz_mul(w, x, rinv);
            mpz_mod(w, w, m);
            ASSERT_TRUE(same(r, w)) << "zredcdecode" << tag;
            break;
        case 4: {
            M y;
            ops.operand(y, 1 + ops.below(20));
            Z zy(toz(y));
            zredcmul(rp, zx, zy, r.out());
            mpz_mul(w, x, y);
            mpz_mul(w, w, rinv);
            mpz_mod(w, w, m);
            ASSERT_TRUE(same(r, w)) << "zredcmul y=" << hex(y) << tag;
            zredcsquare(rp, zx, r.out());
            mpz_mul(w, x, x);
            mpz_mul(w, w, rinv);
            mpz_mod(w, w, m);
            ASSERT_TRUE(same(r, w)) << "zredcsquare" << tag;
            break;
        }
        default: {
            M e, v;
            if (rng() % 3 == 0)
                ops.edge(e);
            else
                ops.magnitude(e, 1 + ops.below(3));
            mpz_abs(e, e);
            Z ze(toz(e));
            zredcpower(rp, zx, ze, r.out());
            mpz_mul(v, x, rinv);  // the value x stands for, raised, back in REDC form
            mpz_mod(v, v, m);
            // w = (x·R^-1)^e·R mod m; for e = 0 this is R mod m, the REDC form of 1.
            mpz_powm(w, v, e, m);
            mpz_mul(w, w, radix[i]);
            mpz_mod(w, w, m);
            ASSERT_TRUE(same(r, w)) << "zredcpower e=" << hex(e) << tag;
        }
        }
    }
    for (REDC *rp : rps)
        zredcfree(rp);
}

TEST(ZHuntModular, LeastResidueCongruenceAndSquare) {
    Operands ops(402);
    for (int it = 0; it < 20000; it++) {
        M z, m, b;
        if (ops.below(4) == 0)
            ops.edge(z);
        else
            ops.operand(z, 1 + ops.below(8));
        // One time in five m is 1 to 10, which reaches the m = 1 and m = 2 cases of the rule
        // below.
        if (ops.below(5) == 0)
            mpz_set_ui(m, 1 + ops.below(10));
        else
            ops.magnitude(m, 1 + ops.below(6));
        if (ops.below(6) == 0) {  // the halves, where the two residues tie
            M k;
            // z = floor(m/2), perhaps negated, plus k·m with k in -2..2; for m = 10 and z = 5 both
            // x and m - x are 5.
            mpz_fdiv_q_2exp(z, m, 1);
            if (ops.below(2))
                mpz_neg(z, z);
            mpz_set_si(k, ops.below(5) - 2);
            mpz_addmul(z, k, m);
        }
        // zminmod's rule: short z as it is; else the smaller of x and m - x
        M want, x, y;
        // ml is m's length in 32-bit digits: a 41-bit m gives 2.
        const long ml = (long)((mpz_sizeinbase(m, 2) + 31) / 32);
        auto digits = [](mpz_srcptr v) { return sgn(v) == 0 ? 1L : (long)((mpz_sizeinbase(v, 2) + 31) / 32); };
        if (sgn(z) == 0 || cmpui(m, 1) == 0) {
            mpz_set_ui(want, 0);
        } else if (cmpui(m, 2) == 0) {
            mpz_set_ui(want, isodd(z) ? 1 : 0);
        } else if (digits(z) < ml - 1) {
            mpz_set(want, z);
        } else {
            int c = mpz_cmpabs(z, m);
            bool neg = false, done = false;
            if (c == 0) {
                mpz_set_ui(want, 0);
                done = true;
            } else if (c < 0) {
                mpz_abs(x, z);
                neg = sgn(z) < 0;
            } else {
                // The floored remainder is already nonnegative and folds in z's sign, so neg stays
                // false here.
                mpz_fdiv_r(x, z, m);
                if (digits(x) < ml - 1) {
                    mpz_set(want, x);
                    done = true;
                }
            }
            if (!done) {
                mpz_sub(y, m, x);
                // Tracing m = 10: z = 7 gives x = 7, y = 3 and the result -3; z = -7 gives 3; on a
                // tie (z = ±5) r is 0, y is taken and the result stays positive.
                int r = mpz_cmp(x, y);
                mpz_set(want, r < 0 ? x : y);
                if ((r < 0 && neg) || (r > 0 && !neg))
                    mpz_neg(want, want);
            }
        }
        Z zz(toz(z)), zm(toz(m)), r;
        zminmod(zz, zm, r.out());
        ASSERT_TRUE(same(r, want)) << "zminmod z=" << hex(z) << " m=" << hex(m);

        ops.operand(b, 1 + ops.below(8));
        // Half the time b = z + k·m with k in -3..3, so congruent pairs are common.
        if (ops.below(2)) {
            M k;
            mpz_set_si(k, ops.below(7) - 3);
            mpz_mul(b, k, m);
            mpz_add(b, b, z);
        }
        M d;
        mpz_sub(d, z, b);
        Z zb(toz(b));
        // zcmpmod is expected to give 0 for congruent operands and 1 otherwise.
        ASSERT_EQ(zcmpmod(zz, zb, zm), mpz_divisible_p(d, m) ? 0 : 1)
            << "zcmpmod a=" << hex(z) << " b=" << hex(b) << " m=" << hex(m);

        M sq;
        mpz_mul(sq, z, z);
        mpz_mod(sq, sq, m);
        Z s;
        zsquaremod(zz, zm, s.out());
        ASSERT_TRUE(same(s, sq)) << "zsquaremod z=" << hex(z) << " m=" << hex(m);
    }
}

TEST(ZHuntModular, RemaindersModuloSpecialForms) {
    Operands ops(403);
    for (int it = 0; it < 20000; it++) {
        M v, h, mod, want;
        // n is usually below 71, one time in four up to 300.
        long n = 1 + ops.below(ops.below(4) == 0 ? 300 : 70);
        // r takes only the values -1, 0 and 1.
        long r = ops.below(3) - 1;
        if (ops.below(4) == 0)
            ops.edge(v);
        else
            ops.operand(v, 1 + ops.below(ops.below(8) == 0 ? 40 : 6));
        if (ops.below(4) == 0)
            mpz_setbit(h, ops.below(70));
        else
            ops.magnitude(h, 1 + ops.below(3));
        // Extra trailing zero bits in h let h·2^n carry more powers of two than n alone says.
        if (ops.below(5) == 0)
            mpz_mul_2exp(h, h, ops.below(40));
        mpz_mul_2exp(mod, h, n);
        // mpz_add_ui takes an unsigned value, so r = -1 is subtracted; h = 3, n = 4, r = -1 gives
        // 47.
        if (r < 0)
            mpz_sub_ui(mod, mod, 1);
        else
            mpz_add_ui(mod, mod, r);
        // The floored remainder takes the sign of mod, so a negative v still gives a result in [0,
        // mod).
        mpz_fdiv_r(want, v, mod);
        Z zv(toz(v)), zh(toz(h)), zn, zr, res;
        itoz(n, zn.out());
        itoz(r, zr.out());
        zhnrmod(zv, zh, zn, zr, res.out());
        ASSERT_TRUE(same(res, want)) << "v=" << hex(v) << " h=" << hex(h) << " n=" << n << " r=" << r;
    }
}
