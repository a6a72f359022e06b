// The subtractive-100 generator: starting data, the bit stream and its buffering,
// seeding by integers and matrices, installing, copying, comparing, ranges, and the
// positions of the skip report.
#include <gtest/gtest.h>

#include <cstring>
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

// Puts the generator back to its process-start condition (unseeded).
void resetgen() {
    RAND blank{};
    // A value-initialised RAND has seeded 0, which randcmp treats as equal to the initial state.
    // zsetrand hands back the previous state, which is freed here.
    randfree(zsetrand(&blank));
}

void seedwith(const char *dec) {
    M m(dec);
    Z z(toz(m));
    // zsrand also returns the state from before seeding, which is freed here.
    randfree(zsrand(&z.z, nullptr));
}

// count bits from the generator, as a GMP integer
M draw(long count) {
    Z r;
    zrand(count, r.out());
    EXPECT_TRUE(zvalid(r));
    return tompz(r);
}

std::string failmsg(void (*fn)(void *), void *arg) {
    std::string msg;
    EXPECT_FALSE(run_catching(fn, arg, &msg));
    return msg;
}

// A matrix seed held as GMP integers; nullptr entries stand for non-integers.
struct FakeMatrix {
    // isint[i] false makes element i a non-integer, and zs holds the converted values handed to
    // the library.
    std::vector<M> elems;
    std::vector<bool> isint;
    std::vector<ZVALUE> zs;
    ~FakeMatrix() { release(); }
    void release() {
        for (ZVALUE z : zs)
            zrelease(z);
        zs.clear();
    }
    RANDMATSEED view() {
        // Each call reconverts the elements and releases the previous ones, so a view stays usable
        // only until the next view or destruction.
        release();
        for (auto &e : elems)
            zs.push_back(toz(e));
        return RANDMATSEED{(long)elems.size(), element, this};
    }
    // Callback the library uses to fetch element i; the ZVALUE it hands out stays owned by zs.
    static int element(const void *ctx, long i, ZVALUE *num) {
        auto *m = (const FakeMatrix *)ctx;
        if (!m->isint[i])
            return FALSE;
        *num = m->zs[i];
        return TRUE;
    }
};

// The mixing of one 64-bit seed chunk.
uint64_t mixchunk(uint64_t c) {
    // Zero stays zero. Any other chunk is multiplied and offset mod 2^64, and a result of 0 is
    // replaced by the offset, so a non-zero chunk never mixes to 0.
    if (c == 0)
        return 0;
    c = c * randseedconst[0] + randseedconst[1];
    return c ? c : randseedconst[1];
}

// The chunk whose mixed value would be 0 (the multiplier is odd, so invertible).
uint64_t zeromixchunk() {
    // Newton's iteration for the inverse mod 2^64. For odd m, m * m is 1 mod 8, so inv starts
    // correct to 3 bits and each step doubles that: 3, 6, 12, 24, 48, 96, which passes 64 after
    // six steps. The chunk -offset * inv then multiplies back to -offset.
    uint64_t m = randseedconst[0], inv = m;
    for (int i = 0; i < 6; i++)
        inv *= 2 - m * inv;
    return (0 - randseedconst[1]) * inv;
}

// The generator written out plainly from its definition, as an oracle for the
// library's state after seeding and drawing.
struct Model {
    RAND s;
    FULL step() {
        // j and k advance together mod 100, starting at 36 and 99, and table[k] loses table[j]
        // with wraparound mod 2^64.
        s.j = (s.j + 1) % 100;
        s.k = (s.k + 1) % 100;
        s.table[s.k] -= s.table[s.j];
        return s.table[s.k];
    }
    void skipcheck(bool generating) {
        // Counts down 100 words. At zero, 909 steps are thrown away, refreshing the shuffle slots
        // chosen by their top 8 bits only when generating, and the count restarts at 100.
        if (s.skipcount > 0) {
            s.skipcount--;
            return;
        }
        for (int i = 0; i < 909; i++) {
            FULL v = step();
            if (generating)
                s.shuffle[v >> 56] = v;
        }
        s.skipcount = 100;
    }
    FULL word() {
        skipcheck(true);
        FULL v = step();
        // The word returned is the one parked in the slot named by the new value's top 8 bits, and
        // the new value takes that slot.
        FULL out = s.shuffle[v >> 56];
        s.shuffle[v >> 56] = v;
        return out;
    }
    // seeding from 100 table words
    void seed(const FULL *table) {
        s = RAND{};
        s.j = 36;
        s.k = 99;
        s.skipcount = 100;
        memcpy(s.table, table, sizeof(s.table));
        // Each of the 256 slot fills is preceded by a skip check without the shuffle refresh. The
        // count hits zero at the 101st and 202nd fills, leaving 100 - 54 = 46.
        for (int i = 0; i < 256; i++) {
            skipcheck(false);
            s.shuffle[i] = step();
        }
        s.seeded = 1;
    }
};

struct DebugRand : ConfCopy {
    // Sets velk_debug to 64 in the copied config; with it, each skip prints SKIPMSG, as
    // SkipReportPositions checks.
    DebugRand() { c.velk_debug = 64; }
};

const char *const SKIPMSG = "rand: skipped 909 states\n";

} // namespace

TEST(ZRand, StartingData) {
    EXPECT_EQ(init_randslots[0], 0xc8c0370c7db7dc19ULL);
    EXPECT_EQ(init_randslots[1], 0x738e33b940a06fbbULL);
    EXPECT_EQ(init_randslots[99], 0xe5ff8912d347c481ULL);
    EXPECT_EQ(init_randstate.shuffle[0], 0x69a2296cec8abd57ULL);
    EXPECT_EQ(init_randstate.shuffle[255], 0x21476d241c2158b0ULL);
    // The initial state's table must be init_randslots, with no buffered bits and a full skip
    // count.
    EXPECT_EQ(memcmp(init_randstate.table, init_randslots.data(), sizeof(init_randstate.table)), 0);
    EXPECT_EQ(init_randstate.seeded, 1);
    EXPECT_EQ(init_randstate.nbits, 0);
    EXPECT_EQ(init_randstate.j, INIT_J);
    EXPECT_EQ(init_randstate.k, INIT_K);
    EXPECT_EQ(init_randstate.skipcount, 100);
    EXPECT_EQ(randseedconst[0], 0x57aa0ff473c0ccbdULL);
    EXPECT_EQ(randseedconst[1], 0x12ea805718e09865ULL);
}

// The first words follow from the lags 36/99 and the shuffle by the top 8 bits.
TEST(ZRand, FirstWordsFromTheInitialState) {
    // After resetgen, the unseeded generator must produce what init_randstate defines. Three words
    // stay well inside the first 100, so no skip happens.
    resetgen();
    RAND s = init_randstate;
    for (int n = 0; n < 3; n++) {
        s.j = (s.j + 1) % 100;
        s.k = (s.k + 1) % 100;
        s.table[s.k] -= s.table[s.j];
        FULL v = s.table[s.k];
        FULL want = s.shuffle[v >> 56];
        s.shuffle[v >> 56] = v;
        M got = draw(64);
        EXPECT_EQ(mpz_get_ui(got), want) << "word " << n;
    }
}

TEST(ZRand, SeededStreamFollowsTheDefinition) {
    // Confirms first that zeromixchunk really mixes to the offset alone.
    ASSERT_EQ(mixchunk(zeromixchunk()), randseedconst[1]);
    for (uint64_t seed : {1ULL, 99ULL, 0xfedcba9876543210ULL}) {
        FULL table[100];
        // A one-chunk seed XORs the same mixed chunk into all 100 starting words.
        for (int i = 0; i < 100; i++)
            table[i] = init_randslots[i] ^ mixchunk(seed);
        Model m;
        m.seed(table);
        M ms;
        mpz_set_ui(ms, seed);
        Z z(toz(ms));
        randfree(zsrand(&z.z, nullptr));
        // randcmp returns FALSE for equal states, so the library's state right after seeding must
        // match the model.
        ASSERT_EQ(randcmp(&m.s, &randstate), FALSE) << seed;
        // With a skip after every 100 words, 2500 words cross 24 of them.
        for (int i = 0; i < 2500; i++) {  // across many skips
            M got = draw(64);
            ASSERT_EQ(mpz_get_ui(got), m.word()) << seed << " word " << i;
        }
        EXPECT_EQ(randcmp(&m.s, &randstate), FALSE) << seed;
    }
}

TEST(ZRand, UnseededEqualsSeedZero) {
    resetgen();
    // The unseeded stream must equal seed 0's stream, even with another seed and draw in between,
    // and a blank state compares equal to init_randstate.
    M a = draw(1000);
    seedwith("12345");
    draw(77);
    seedwith("0");
    M b = draw(1000);
    EXPECT_EQ(mpz_cmp(a, b), 0);
    RAND blank{};
    EXPECT_EQ(randcmp(&blank, &init_randstate), FALSE);
    seedwith("0");
    EXPECT_EQ(randcmp(&randstate, &init_randstate), FALSE);
}

// However the bits are asked for, they come from one stream, most significant first.
TEST(ZRand, SplitDrawsConcatenate) {
    seedwith("987654321");
    RAND *start = randcopy(&randstate);
    const std::vector<std::vector<long>> splits = {
        {8, 56}, {64}, {1, 63, 64}, {63, 2}, {100, 28, 1}, {32, 32, 32, 32}, {7, 200, 7, 1000},
        {65, 65, 65}, {0, 64, 0},
    };
    for (auto &parts : splits) {
        // zsetrand installs start and returns the old state to free, so start can be reused on
        // each pass and is freed at the end.
        randfree(zsetrand(start));
        M whole;
        long total = 0;
        for (long n : parts) {
            M d = draw(n);
            // Each part is appended below the earlier ones, so whole reads the parts most
            // significant first.
            mpz_mul_2exp(whole, whole, (mp_bitcnt_t)n);
            mpz_add(whole, whole, d);
            total += n;
        }
        randfree(zsetrand(start));
        M once = draw(total);
        EXPECT_EQ(mpz_cmp(whole, once), 0) << "split starting " << parts[0];
        // No bit at or above position total may be set.
        EXPECT_LE(mpz_sizeinbase(once, 2), (size_t)total);
    }
    randfree(start);
}

TEST(ZRand, SkipDropsTheLeadingBits) {
    seedwith("4242");
    draw(5);  // leave bits in the buffer
    RAND *start = randcopy(&randstate);
    for (long n : {1L, 3L, 59L, 60L, 64L, 100L, 128L, 1000L, 1025L}) {
        for (long m : {1L, 30L, 64L, 200L}) {
            randfree(zsetrand(start));
            // Skipping n bits and then drawing m must give the low m bits of one (n + m)-bit draw,
            // so the leading n bits are the ones dropped.
            M all = draw(n + m);
            M low;
            mpz_fdiv_r_2exp(low, all, (mp_bitcnt_t)m);
            randfree(zsetrand(start));
            zrandskip(n);
            M got = draw(m);
            ASSERT_EQ(mpz_cmp(got, low), 0) << n << " then " << m;
        }
    }
    randfree(start);
}

TEST(ZRand, DrawEdges) {
    resetgen();
    Z r;
    // A zero-bit draw is zero, and one-bit draws must point at the shared zero or one digit
    // arrays.
    zrand(0, r.out());
    EXPECT_TRUE(ziszero(r));
    for (int i = 0; i < 40; i++) {
        zrand(1, r.out());
        EXPECT_TRUE(zvalid(r));
        EXPECT_TRUE(r.z.digits == _zeroval_ || r.z.digits == _oneval_);
    }
    struct Case {
        long count;
        const char *msg;
    } cases[] = {
        {-1, "negative zrand bit count"},
        {(1L << 31) + 1, "huge rand bit count in internal zrand function"},
    };
    // Counts below 0 and above 2^31 are refused with these messages.
    for (auto &c : cases) {
        EXPECT_EQ(failmsg([](void *p) {
                      ZVALUE z;
                      zrand(*(long *)p, &z);
                      zrelease(z);
                  }, &c.count),
                  c.msg);
    }
}

TEST(ZRand, SeedingIsReproducible) {
    // Seeds of one, two and more 64-bit chunks. Each must reproduce its 640 bits after 333 others
    // have been drawn, and must differ from every earlier seed's stream.
    const char *seeds[] = {"1", "2", "18446744073709551615", "18446744073709551617",
                           "340282366920938463463374607431768211457",
                           "123456789012345678901234567890123456789012345678901234567890"};
    std::vector<M> streams;
    for (const char *s : seeds) {
        seedwith(s);
        M a = draw(640);
        draw(333);
        seedwith(s);
        M b = draw(640);
        EXPECT_EQ(mpz_cmp(a, b), 0) << s;
        for (auto &other : streams)
            EXPECT_NE(mpz_cmp(a, other), 0) << s;
        streams.push_back(a);
    }
}

// A one-chunk seed XORs its mixed chunk into the starting words; a matrix holding
// exactly those words must seed the same state.
TEST(ZRand, MatrixSeedMatchesIntegerSeed) {
    // zeromixchunk() is included to cover a chunk that mixes to the offset alone.
    for (uint64_t seed : {(uint64_t)1, (uint64_t)77, ~(uint64_t)0, zeromixchunk()}) {
        FakeMatrix fm;
        for (int i = 0; i < 100; i++) {
            M e;
            mpz_set_ui(e, init_randslots[i] ^ mixchunk(seed));
            if (i % 3 == 1) {  // only the low 64 bits of the magnitude count
                mpz_neg(e, e);
                M hi;
                mpz_ui_pow_ui(hi, 2, 64 + i);
                // The magnitude becomes w + 2^(64+i), and its low 64 bits are still w.
                mpz_sub(e, e, hi);
            }
            fm.elems.push_back(e);
            fm.isint.push_back(true);
        }
        M extra("5");
        fm.elems.push_back(extra);  // elements past 100 are ignored
        fm.isint.push_back(false);
        RANDMATSEED mat = fm.view();
        randfree(zsrand(nullptr, &mat));
        RAND *bymatrix = randcopy(&randstate);
        M sm;
        mpz_set_ui(sm, seed);
        Z z(toz(sm));
        randfree(zsrand(&z.z, nullptr));
        EXPECT_EQ(randcmp(bymatrix, &randstate), FALSE) << seed;
        randfree(bymatrix);
    }
}

// Seeds of more than 64 bits exchange table words in mixed radix; rebuild the
// expected table with GMP and compare it with a matrix seed of that table.
TEST(ZRand, LongSeedExchangesWords) {
    const char *seeds[] = {"18446744073709551617", "36893488147419103233",
                           "98765432109876543210987654321098765432109876543210"};
    for (const char *s : seeds) {
        M seed(s), S, chunk, rest;
        // mixed chunks of the seed, least significant first, reassembled as S
        M tmp(seed);
        // Each 64-bit chunk of the seed, lowest first, is mixed and placed back at its own
        // position to give S.
        for (int i = 0; mpz_sgn(tmp.v) != 0; i++) {
            mpz_fdiv_r_2exp(chunk, tmp, 64);
            M mixed;
            mpz_set_ui(mixed, mixchunk(mpz_get_ui(chunk)));
            mpz_mul_2exp(mixed, mixed, 64 * i);
            mpz_add(S, S, mixed);
            mpz_fdiv_q_2exp(tmp, tmp, 64);
        }
        M low;
        mpz_fdiv_r_2exp(low, S, 64);
        std::vector<uint64_t> table(100);
        // The lowest mixed chunk is XORed into every starting word.
        for (int i = 0; i < 100; i++)
            table[i] = init_randslots[i] ^ mpz_get_ui(low);
        mpz_fdiv_q_2exp(rest, S, 64);
        // The remaining chunks are read as a mixed-radix number. For i from 99 down, the remainder
        // r = rest mod (i + 1) names the word swapped with table[i], and the loop ends when rest
        // runs out. For example, rest = 5 swaps table[99] with table[5] and stops.
        for (int i = 99; i > 0 && mpz_sgn(rest.v) != 0; i--) {
            unsigned long r = mpz_fdiv_q_ui(rest, rest, (unsigned long)i + 1);
            if ((int)r != i)
                std::swap(table[i], table[r]);
        }
        FakeMatrix fm;
        for (uint64_t w : table) {
            M e;
            mpz_set_ui(e, w);
            fm.elems.push_back(e);
            fm.isint.push_back(true);
        }
        RANDMATSEED mat = fm.view();
        randfree(zsrand(nullptr, &mat));
        RAND *want = randcopy(&randstate);
        seedwith(s);
        EXPECT_EQ(randcmp(want, &randstate), FALSE) << s;
        randfree(want);
    }
}

// A refused seed leaves the generator exactly as it was.
TEST(ZRand, RefusedSeedsChangeNothing) {
    seedwith("31337");
    // The state checked after each refusal sits part-way through a word.
    draw(13);
    RAND *before = randcopy(&randstate);
    FakeMatrix shortm, fraction;
    // One matrix is a single element short of 100, the other has a non-integer last element, and a
    // negative integer seed is refused too.
    for (int i = 0; i < 99; i++) {
        shortm.elems.emplace_back("7");
        shortm.isint.push_back(true);
    }
    for (int i = 0; i < 100; i++) {
        fraction.elems.emplace_back("7");
        fraction.isint.push_back(i != 99);
    }
    struct Case {
        FakeMatrix *m;
        const char *seed;
        const char *msg;
    } cases[] = {
        {&shortm, nullptr, "matrix for srand has < 100 elements"},
        {&fraction, nullptr, "matrix for srand must contain ints"},
        {nullptr, "-5", "neg seeds for srand reserved for future use"},
    };
    for (auto &c : cases) {
        // Arg holds each input as optional, so one catching lambda can pass nullptr for whichever
        // is absent.
        struct Arg {
            RANDMATSEED mat;
            bool hasmat;
            ZVALUE seed;
            bool hasseed;
        } a{};
        Z seedz;
        if (c.m) {
            a.mat = c.m->view();
            a.hasmat = true;
        }
        if (c.seed) {
            M m(c.seed);
            // seedz owns the converted seed, and a.seed refers to the same value.
            seedz.z = toz(m);
            a.seed = seedz.z;
            a.hasseed = true;
        }
        EXPECT_EQ(failmsg([](void *p) {
                      auto *a = (Arg *)p;
                      randfree(zsrand(a->hasseed ? &a->seed : nullptr, a->hasmat ? &a->mat : nullptr));
                  }, &a),
                  c.msg);
        EXPECT_EQ(randcmp(before, &randstate), FALSE) << c.msg;
    }
    randfree(before);
}

TEST(ZRand, SeedAndInstallReturnThePreviousState) {
    seedwith("1001");
    draw(3);
    RAND *mark = randcopy(&randstate);
    M a = draw(300);
    M s("55");
    Z z(toz(s));
    // zsrand returns the state before seeding, which has moved 300 bits past mark.
    RAND *prev = zsrand(&z.z, nullptr);
    EXPECT_EQ(randcmp(prev, mark), TRUE);  // a has been drawn since
    RAND *queried = zsrand(nullptr, nullptr);  // neither: only the copy
    EXPECT_EQ(randcmp(queried, &randstate), FALSE);
    // zsetrand returns the seed-55 state it replaces, and reinstalling mark must replay the same
    // 300 bits.
    RAND *old = zsetrand(mark);
    EXPECT_EQ(randcmp(old, &randstate), TRUE);
    M b = draw(300);
    EXPECT_EQ(mpz_cmp(a, b), 0);
    randfree(prev);
    randfree(queried);
    randfree(old);
    randfree(mark);
}

TEST(ZRand, CopiesAndComparisons) {
    seedwith("8");
    RAND *a = randcopy(&randstate);
    EXPECT_EQ(randcmp(a, &randstate), FALSE);
    draw(1);
    EXPECT_EQ(randcmp(a, &randstate), TRUE);  // nbits and bitbuf moved
    RAND b = *a;
    b.shuffle[200] ^= 1;
    EXPECT_EQ(randcmp(a, &b), TRUE);
    b = *a;
    b.table[99] ^= 1;
    EXPECT_EQ(randcmp(a, &b), TRUE);
    RAND blank1{}, blank2{};
    blank2.table[3] = 9;  // unseeded states all stand for the initial state
    EXPECT_EQ(randcmp(&blank1, &blank2), FALSE);
    // a holds seed 8's state, which differs from the initial one.
    EXPECT_EQ(randcmp(&blank1, a), TRUE);
    randfree(a);
    // draws that end on a word boundary leave the same state whichever way they went
    seedwith("8");
    // 8 + 56 bits end on the same word boundary as one 64-bit draw.
    draw(8);
    draw(56);
    RAND *c = randcopy(&randstate);
    seedwith("8");
    draw(64);
    EXPECT_EQ(randcmp(c, &randstate), FALSE);
    randfree(c);
}

TEST(ZRand, Ranges) {
    seedwith("2718281828");
    RAND *before = randcopy(&randstate);
    // irand(1) and the range [5, 6) each have one possible answer and must draw no bits.
    EXPECT_EQ(irand(1), 0);
    Z r;
    M lo5("5"), hi6("6");
    zrandrange(Z(toz(lo5)), Z(toz(hi6)), r.out());
    EXPECT_EQ(ztoi(r), 5);
    EXPECT_EQ(randcmp(before, &randstate), FALSE);  // neither drew
    randfree(before);

    int hist[6] = {};
    // Over 6000 draws of 6 values, each count should land near 1000.
    for (int i = 0; i < 6000; i++) {
        long v = irand(6);
        ASSERT_TRUE(v >= 0 && v < 6);
        hist[v]++;
    }
    for (int h : hist)
        EXPECT_TRUE(h > 850 && h < 1150) << h;  // about 9 standard deviations apart

    // Ranges include lo and exclude hi. The first spans 2^70 either side of zero, plus 3, and the
    // others lie below zero, cross 2^32, or run up to 2^64.
    const std::pair<const char *, const char *> spans[] = {
        {"-1180591620717411303424", "1180591620717411303427"},
        {"-3", "-1"}, {"4294967295", "4294967297"}, {"0", "18446744073709551616"},
    };
    for (auto &[l, h] : spans) {
        M ml(l), mh(h);
        Z zl(toz(ml)), zh(toz(mh));
        for (int i = 0; i < 50; i++) {
            zrandrange(zl, zh, r.out());
            M got = tompz(r);
            ASSERT_TRUE(zvalid(r));
            ASSERT_GE(mpz_cmp(got, ml), 0) << l;
            ASSERT_LT(mpz_cmp(got, mh), 0) << h;
        }
    }
    struct Case {
        const char *lo, *hi;
        const char *msg;
    } bad[] = {{"5", "5", "srand low range >= beyond range"}, {"7", "-2", "srand low range >= beyond range"}};
    // A lo at or above hi is refused, and so is irand(0).
    for (auto &c : bad) {
        M ml(c.lo), mh(c.hi);
        Z zl(toz(ml)), zh(toz(mh));
        ZVALUE args[2] = {zl, zh};
        EXPECT_EQ(failmsg([](void *p) {
                      auto *a = (ZVALUE *)p;
                      ZVALUE z;
                      zrandrange(a[0], a[1], &z);
                      zrelease(z);
                  }, args),
                  c.msg);
    }
    long zero = 0;
    EXPECT_EQ(failmsg([](void *p) { irand(*(long *)p); }, &zero), "Non-positive argument for irand()");
}

TEST(ZRand, BitCursor) {
    HALF d[3] = {0, 0, 0};
    // The cursor holds the digit being filled, the next bit position in it, and how many bits are
    // still wanted. Bits are taken from the top of the 64-bit word and laid down from d[2] toward
    // d[0].
    RANDBITCURSOR cur = {&d[2], 3, 68};  // 68 bits: 4 in d[2], then d[1] and d[0]
    // Bits 3..0 of d[2] receive 1010, and the cursor then moves to bit 31 of d[1].
    EXPECT_EQ(randbitcopy(&cur, 0xA000000000000000ULL, 4), 4);  // 1010
    EXPECT_EQ(d[2], 0xAu);
    EXPECT_EQ(cur.digit, &d[1]);
    EXPECT_EQ(cur.bitpos, 31);
    EXPECT_EQ(randbitcopy(&cur, 0xFFFFFFFF00000001ULL, 64), 64);
    EXPECT_EQ(d[1], 0xFFFFFFFFu);
    EXPECT_EQ(d[0], 0x00000001u);
    EXPECT_EQ(cur.want, 0);
    EXPECT_EQ(cur.digit, &d[0]);  // never moved below the last digit
    // Once want is 0, nothing more is copied.
    EXPECT_EQ(randbitcopy(&cur, 0xFFFFFFFFFFFFFFFFULL, 64), 0);
    HALF e = 0;
    // Starting at bit 31 with 2 bits wanted, the top two bits land in bits 31 and 30, giving
    // 0xC0000000.
    RANDBITCURSOR two = {&e, 31, 2};
    EXPECT_EQ(randbitcopy(&two, 0xFFFFFFFFFFFFFFFFULL, 64), 2);  // only what is still wanted
    EXPECT_EQ(e, 0xC0000000u);
    HALF f = 0;
    RANDBITCURSOR mid = {&f, 20, 21};
    EXPECT_EQ(randbitcopy(&mid, 0xB000000000000000ULL, 3), 3);  // 101 at bits 20..18
    EXPECT_EQ(f, 0x5u << 18);
    EXPECT_EQ(mid.bitpos, 17);
}

TEST(ZRand, SkipReportPositions) {
    DebugRand dbg;
    resetgen();
    // From the initial state: the 101st output word reports.
    testing::internal::CaptureStdout();
    // From the initial state the skip count is 100, so 100 words are silent and the 101st triggers
    // the skip and its message.
    for (int i = 0; i < 100; i++)
        draw(64);
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    testing::internal::CaptureStdout();
    draw(64);
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), SKIPMSG);

    // Seeding reports twice and leaves 46 outputs before the next report.
    testing::internal::CaptureStdout();
    seedwith("99");
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(SKIPMSG) + SKIPMSG);
    // The 256 shuffle fills during seeding leave the count at 46, as traced in Model::seed.
    EXPECT_EQ(randstate.skipcount, 46);
    testing::internal::CaptureStdout();
    for (int i = 0; i < 46; i++)
        draw(64);
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    testing::internal::CaptureStdout();
    zrandskip(64);  // a skipped word counts like an output word
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), SKIPMSG);
}

TEST(ZRand, PrintsThroughTheOutputChannel) {
    // math_divert collects output until math_undivert returns the text, which is freed here.
    // randprint writes the same text for the initial state and a blank one, with no newline.
    math_divert();
    randprint(&init_randstate, 0);
    RAND blank{};
    randprint(&blank, 1);
    char *text = math_undivert();
    EXPECT_STREQ(text, "RAND stateRAND state");
    free(text);
}
