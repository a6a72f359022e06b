// Both random generators against independent models of their streams: the
// subtractive-100 table, its shuffle, skips and integer seeding; the Blum-Blum-Shub
// stream of the default, pregenerated and caller's moduli (on both sides of the
// fast path's size limit) and after a refused seed; and ranges of every span.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "integer/zmath.h"
#include "support/catch.h"
#include "support/zgmp.h"
#include "support/zhunt.h"

using namespace velk;
using namespace velktest;

namespace {

// ---- subtractive-100 model

struct Sub100 {
    int nbits = 0;
    FULL bitbuf = 0;
    int j = INIT_J, k = INIT_K, skipcount = RAND_CONSEQ_USE;
    FULL table[SCNT];
    FULL shuffle[SHUFCNT];

    FULL step() {
        j = (j + 1) % SCNT;
        k = (k + 1) % SCNT;
        table[k] -= table[j];
        return table[k];
    }
    void skipcheck(bool generating) {
        if (skipcount > 0) {
            skipcount--;
            return;
        }
        for (int i = 0; i < RAND_SKIP; i++) {
            FULL v = step();
            if (generating)
                shuffle[v >> 56] = v;
        }
        skipcount = RAND_CONSEQ_USE;
    }
    FULL word() {
        skipcheck(true);
        FULL v = step(), out = shuffle[v >> 56];
        shuffle[v >> 56] = v;
        return out;
    }
    void take(long count, mpz_ptr out) {
        mpz_set_ui(out, 0);
        while (count > 0) {
            if (nbits == 0) {
                bitbuf = word();
                nbits = 64;
            }
            int t = count < nbits ? (int)count : nbits;
            mpz_mul_2exp(out, out, t);
            mpz_add_ui(out, out, t == 64 ? bitbuf : bitbuf >> (64 - t));
            bitbuf = t == 64 ? 0 : bitbuf << t;
            nbits -= t;
            count -= t;
        }
    }
};

Sub100 initialsub() {
    Sub100 s;
    for (int i = 0; i < SCNT; i++)
        s.table[i] = init_randstate.table[i];
    for (int i = 0; i < SHUFCNT; i++)
        s.shuffle[i] = init_randstate.shuffle[i];
    return s;
}

// Seeding by a nonzero integer: mixed 64-bit chunks, the low one XORed into the
// table, the rest read in mixed radix to exchange entries, then the shuffle fill.
Sub100 seededsub(mpz_srcptr seed) {
    Sub100 s;
    for (int i = 0; i < SCNT; i++)
        s.table[i] = init_randslots[i];
    M mag, S;
    mpz_abs(mag, seed);
    std::vector<FULL> chunks;
    while (sgn(mag) != 0) {
        chunks.push_back(mpz_getlimbn(mag, 0));
        mpz_tdiv_q_2exp(mag, mag, 64);
    }
    for (size_t i = chunks.size(); i-- > 0;) {
        FULL c = chunks[i];
        if (c) {
            c = c * randseedconst[0] + randseedconst[1];
            if (c == 0)
                c = randseedconst[1];
        }
        mpz_mul_2exp(S, S, 64);
        mpz_add_ui(S, S, c);
    }
    FULL low = sgn(S) ? mpz_getlimbn(S, 0) : 0;
    for (int i = 0; i < SCNT; i++)
        s.table[i] ^= low;
    if (chunks.size() > 1) {
        mpz_tdiv_q_2exp(S, S, 64);
        for (int i = SCNT - 1; i > 0 && sgn(S) != 0; i--) {
            unsigned long r = mpz_fdiv_q_ui(S, S, (unsigned long)i + 1);
            if ((long)r != i)
                std::swap(s.table[i], s.table[r]);
        }
    }
    for (int i = 0; i < SHUFCNT; i++) {
        s.skipcheck(false);
        s.shuffle[i] = s.step();
    }
    return s;
}

// ---- Blum-Blum-Shub model, loaded from the current state

struct BlumModel {
    M n, r;
    int k = 0, nbits = 0;
    unsigned long buf = 0;
    BlumModel() {
        tompz(n, blum.modulus);
        tompz(r, blum.residue);
        k = blum.bitsperstep;
        nbits = blum.nbits;
        buf = blum.bitbuf;
    }
    void take(long count, mpz_ptr out) {
        mpz_set_ui(out, 0);
        while (count > 0) {
            if (nbits == 0) {
                mpz_powm_ui(r, r, 2, n);
                buf = mpz_getlimbn(r, 0) & ((1UL << k) - 1);
                nbits = k;
            }
            int t = count < nbits ? (int)count : nbits;
            nbits -= t;
            mpz_mul_2exp(out, out, t);
            mpz_add_ui(out, out, (buf >> nbits) & ((1UL << t) - 1));
            buf &= (1UL << nbits) - 1;
            count -= t;
        }
    }
};

// Draws and skips from the current Blum state and the model alike.
void followblum(std::mt19937_64 &rng, int draws, const std::string &what) {
    BlumModel model;
    for (int j = 0; j < draws; j++) {
        long count = (long)(rng() % (rng() % 5 == 0 ? 1500 : 40));
        M want;
        model.take(count, want);
        if (rng() % 4 == 0) {
            zrandomskip(count);
            continue;
        }
        Z z;
        zrandom(count, z.out());
        ASSERT_TRUE(same(z, want)) << what << " draw " << j << " of " << count << " bits";
    }
}

ZVALUE abortseed;

void seedsub(void *) {
    RAND *old = zsrand(&abortseed, nullptr);
    randfree(old);
}

} // namespace

TEST(ZHuntRandom, SubtractiveStreamMatchesAModel) {
    Operands ops(701);
    std::mt19937_64 rng(701);
    Z zero;  // earlier tests may have drawn from or seeded the generator
    RAND *first = zsrand(&zero.z, nullptr);
    randfree(first);
    Sub100 model = initialsub();
    for (int round = 0; round < 80; round++) {
        if (round > 0) {
            M seed;
            switch (round % 5) {
            case 0: break;  // zero: back to the initial state
            case 1: mpz_set_ui(seed, rng() % 1000); break;
            case 2:  // chunks of zeros below a high one
                mpz_setbit(seed, 64 * (1 + rng() % 3));
                mpz_add_ui(seed, seed, rng() % 3);
                break;
            default: ops.magnitude(seed, 1 + ops.below(round % 5 == 3 ? 6 : 40));
            }
            Z zs(toz(seed));
            RAND *old = zsrand(&zs.z, nullptr);
            randfree(old);
            model = sgn(seed) == 0 ? initialsub() : seededsub(seed);
        }
        for (int j = 0; j < 40; j++) {
            long count = (long)(rng() % (rng() % 6 == 0 ? 3000 : 70));
            M want;
            model.take(count, want);
            if (rng() % 4 == 0) {
                zrandskip(count);
                continue;
            }
            Z z;
            zrand(count, z.out());
            ASSERT_TRUE(same(z, want)) << "round " << round << " draw " << j << " of " << count;
        }
    }
}

// Ranges of one value, of powers of two and their neighbours, negative and long,
// draw exactly the bits the rejection rule asks for.
TEST(ZHuntRandom, RangesFollowTheRejectionRule) {
    Operands ops(702);
    std::mt19937_64 rng(702);
    Z zero;
    RAND *old = zsrand(&zero.z, nullptr);
    randfree(old);
    Sub100 model = initialsub();
    for (int it = 0; it < 2000; it++) {
        M low, span, beyond, want;
        if (rng() % 3 == 0)
            ops.edge(low);
        else
            ops.operand(low, 1 + ops.below(rng() % 10 == 0 ? 60 : 3));
        switch (rng() % 5) {
        case 0: mpz_set_ui(span, 1 + rng() % 2); break;
        case 1: mpz_setbit(span, rng() % 200); break;
        case 2:
            mpz_setbit(span, rng() % 200);
            mpz_add_ui(span, span, 1);
            break;
        default: ops.magnitude(span, 1 + ops.below(5));
        }
        mpz_add(beyond, low, span);
        if (cmpui(span, 1) == 0) {
            mpz_set(want, low);
        } else {
            M top, x;
            mpz_sub_ui(top, span, 1);
            long bits = (long)mpz_sizeinbase(top, 2);
            do
                model.take(bits, x);
            while (mpz_cmp(x, span) >= 0);
            mpz_add(want, low, x);
        }
        Z zl(toz(low)), zb(toz(beyond)), r;
        zrandrange(zl, zb, r.out());
        ASSERT_TRUE(same(r, want)) << "low " << hex(low) << " span " << hex(span);
    }
}

TEST(ZHuntRandom, BlumStreamsOfEveryKindOfModulus) {
    Operands ops(703);
    std::mt19937_64 rng(703);
    for (int round = 0; round < 45; round++) {
        RANDOM *old = nullptr;
        std::string what;
        M seed;
        if (rng() % 2)
            ops.magnitude(seed, 2 + ops.below(6));
        Z zs(toz(seed));
        switch (round % 3) {
        case 0: {  // a pregenerated set
            Z n;
            itoz(1 + round % 20, n.out());
            old = zsrandom2(zs, n);
            what = "set " + std::to_string(1 + round % 20);
            break;
        }
        case 1: {  // a caller's modulus = 1 (mod 4) of 2 to 300 digits
            M n;
            ops.magnitude(n, 2 + (long)(rng() % 300));
            mpz_setbit(n, 0);
            mpz_clrbit(n, 1);
            Z zn(toz(n));
            old = zsrandom2(zs, zn);
            what = "modulus of " + std::to_string(zn.z.len) + " digits";
            break;
        }
        default:
            old = zsrandom1(zs, 1);
            what = "reseeded";
        }
        randomfree(old);
        followblum(rng, 30, what);
    }
}

// A refused seed installs the new modulus and keeps the old residue, which may lie
// above that modulus; the stream still squares it modulo the new one.
TEST(ZHuntRandom, BlumStreamAfterARefusedSeed) {
    std::mt19937_64 rng(704);
    for (int big : {20, 13, 5})
        for (int small : {1, 2, 4}) {
            Z s0, zb, s5, zs;
            itoz(0, s0.out());
            itoz(big, zb.out());
            randomfree(zsrandom2(s0, zb));
            Z burn;
            zrandom(101, burn.out());
            itoz(5, s5.out());
            itoz(small, zs.out());
            struct Args {
                ZVALUE seed, n;
            } args{s5, zs};
            std::string msg;
            ASSERT_FALSE(run_catching(
                [](void *p) {
                    Args *a = static_cast<Args *>(p);
                    randomfree(zsrandom2(a->seed, a->n));
                },
                &args, &msg));
            EXPECT_EQ(msg, "srandom seed must be 0 or >= 2^32");
            followblum(rng, 20, "set " + std::to_string(big) + " then " + std::to_string(small));
        }
}

// A seeding stopped by "Calculation aborted" leaves the generator in the state it had.
TEST(ZHuntRandom, AbortedSeedingKeepsThePreviousState) {
    Z first, second;
    itoz(12345, first.out());
    abortseed = first;
    seedsub(nullptr);
    Z burn;
    zrand(64, burn.out());
    RAND *before = randcopy(&randstate);
    itoz(999, second.out());
    abortseed = second;
    math_abort_request = 1;
    std::string msg;
    bool finished = run_catching(seedsub, nullptr, &msg);
    math_abort_request = 0;
    ASSERT_FALSE(finished);
    EXPECT_EQ(msg, "Calculation aborted");
    EXPECT_EQ(randcmp(&randstate, before), FALSE);
    randfree(before);
}

// Start values below zero never leave a negative modulus behind; the generator stays usable.
TEST(ZHuntRandom, NegativeStartForTheBlumPrimes) {
    struct Args {
        ZVALUE seed, ip, iq;
    };
    Z seed, ip, iq;
    itoz(0, seed.out());
    itoz(0, ip.out());
    itoz(-100, iq.out());  // the search from -100 stops at -97, whose magnitude is prime
    Args args{seed, ip, iq};
    std::string msg;
    run_catching(
        [](void *p) {
            Args *a = static_cast<Args *>(p);
            randomfree(zsrandom4(a->seed, a->ip, a->iq, 10));
        },
        &args, &msg);
    EXPECT_EQ(ztest(blum.modulus), 1) << "modulus " << zstr(blum.modulus) << " after: " << msg;
    Z bits;  // written only by a draw that finishes
    EXPECT_TRUE(run_catching([](void *p) { zrandom(32, static_cast<ZVALUE *>(p)); }, &bits.z, &msg)) << msg;
}
