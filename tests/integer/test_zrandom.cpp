// Tests of the Blum-Blum-Shub generator: the published vectors, the bit stream
// against a bit-by-bit GMP model, seeding and its refusals, state handling and the
// pregenerated sets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "integer/zmath.h"
#include "support/catch.h"
#include "support/zexpect.h"
#include "support/zgmp.h"

using namespace velk;
using namespace velktest;

namespace {

struct BlumPrimes {
    int set;
    const char *p;
    const char *q;
};
#include "zrandom_primes.inc"

M hexm(const char *h) {
    M m;
    mpz_set_str(m, h, 16);
    return m;
}

std::string hexof(mpz_srcptr m) {
    return mstr(m, 16);
}

std::string hexof(ZVALUE z) {
    return hexof(tompz(z));
}

// A fresh ZVALUE from hexadecimal text (a leading '-' makes it negative).
ZVALUE hexz(const char *h) {
    return toz(hexm(h));
}

// The generator as a bit stream, one bit at a time: each step r <- r^2 mod n and
// its low k bits follow, most significant first.
struct Model {
    M n, r;
    int k;
    int nbits;
    unsigned long buf;

    explicit Model(const RANDOM &s)
        : n(tompz(s.modulus)), r(tompz(s.residue)), k(s.bitsperstep), nbits(s.nbits),
          buf(s.bitbuf) {}

    int bit() {
        if (nbits == 0) {
            mpz_mul(r, r, r);
            mpz_mod(r, r, n);
            buf = mpz_get_ui(r) & ((1UL << k) - 1);
            nbits = k;
        }
        nbits--;
        return (int)((buf >> nbits) & 1);
    }
    M draw(long count) {
        M v;
        for (long i = 0; i < count; i++) {
            mpz_mul_2exp(v, v, 1);
            if (bit())
                mpz_add_ui(v, v, 1);
        }
        return v;
    }
    void skip(long count) {
        for (long i = 0; i < count; i++)
            bit();
    }
    // The state agrees with the model's (residue, modulus and pending bits).
    void expect_state(const RANDOM &s) const {
        EXPECT_EQ(hexof(s.residue), hexof(r));
        EXPECT_EQ(hexof(s.modulus), hexof(n));
        EXPECT_EQ(s.nbits, nbits);
        EXPECT_EQ((unsigned long)s.bitbuf, buf & ((1UL << nbits) - 1));
    }
};

// The residue that seeding derives from seed under n: square until the sequence
// stops increasing.
M seeded_residue(mpz_srcptr seed, mpz_srcptr n) {
    M x, y;
    mpz_set(x, seed);
    for (;;) {
        mpz_mul(y, x, x);
        mpz_mod(y, y, n);
        if (mpz_cmp(y, x) <= 0)
            return y;
        mpz_set(x, y);
    }
}

std::string draw(long bits) {
    Z z;
    zrandom(bits, z.out());
    EXPECT_TRUE(zvalid(z));
    EXPECT_EQ(z.z.sign, 0);
    return hexof(z);
}

// zsrandom2 with hexadecimal seed and newn; the returned copy is freed.
void setup2(const char *seed, const char *newn) {
    Z s(hexz(seed)), n(hexz(newn));
    RANDOM *old = zsrandom2(s, n);
    ASSERT_NE(old, nullptr);
    randomfree(old);
}

class Blum : public ::testing::Test {
  protected:
    void SetUp() override { random_libvelk_cleanup(); }
    void TearDown() override { random_libvelk_cleanup(); }
};

TEST_F(Blum, PublishedVectors) {
    struct Row {
        const char *newn;
        std::vector<std::pair<long, const char *>> draws;
    };
    const Row rows[] = {
        {"1", {{5, "13"}, {5, "7"}}},
        {"1", {{128, "99f1068733f1065ab83d86be4012be01"}}},
        {"a", {{128, "938f59951e8c35a5dbe996eca3e31a63"}}},
    };
    for (const Row &row : rows) {
        setup2("0", row.newn);
        for (auto [bits, hex] : row.draws)
            EXPECT_EQ(draw(bits), hex) << "set " << row.newn << ", " << bits << " bits";
    }
}

// The random-stream program's road: set 1 from seed 0, a hundred 128-bit numbers,
// then set 1 again from the last number times 2^32 + 1.
TEST_F(Blum, SampleProgramRoad) {
    setup2("0", "1");
    std::string first, last;
    for (int i = 0; i < 100; i++) {
        last = draw(128);
        if (i == 0)
            first = last;
    }
    EXPECT_EQ(first, "99f1068733f1065ab83d86be4012be01");
    EXPECT_EQ(last, "a7e1ac33bd4e4a5191b8632795568b8b");
    M seed = hexm(last.c_str()), t;
    mpz_mul_2exp(t, seed, 32);
    mpz_add(seed, seed, t);
    setup2(hexof(seed).c_str(), "1");
    EXPECT_EQ(draw(128), "65aab318263dde283d10043d216584c4");
}

// Reads and skips of every size against the model, and against one read of the
// same total length: a split read must give the bits of one read.
TEST_F(Blum, StreamProperties) {
    struct Row {
        const char *newn;
        std::vector<long> ops;   // > 0 read that many bits, < 0 skip, 0 read nothing
    };
    const Row rows[] = {
        {"1", {3, 4}},                       // 3 + 4 bits = 7 bits
        {"1", {-3, 4}},                      // skip then read: low 4 bits of a 7-bit read
        {"1", {5, 5}},                       // 2 buffered bits, then 3 of the next step
        {"1", {7, 7, 14}},                   // whole steps
        {"1", {1, 1, 1, 1, 1, 1, 1, 1, 1}},  // one bit at a time across a step
        {"1", {6, -1, 6, -8, 13}},
        {"1", {-7, 7, -13, 2, -14, 14}},     // skips ending on and off a step boundary
        {"1", {2, -3, 1, 0, 3}},             // a skip and a read inside the buffer
        {"1", {0, 32, 33, 0, 31, 64}},       // digit-boundary straddles
        {"5", {255, 1, 256}},
        {"a", {31, 33, 64, 1000}},
        {"d", {-1000, 3, 2000}},
        {"14", {100, -50, 11, 12, 1}},       // 68-digit modulus
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string("set ") + row.newn);
        setup2("0", row.newn);
        Model model(blum);
        RANDOM *start = randomcopy(&blum);
        std::string bits;   // the stream as text, skipped bits as 'x'
        for (long op : row.ops) {
            if (op < 0) {
                zrandomskip(-op);
                model.skip(-op);
                bits += std::string((size_t)-op, 'x');
                continue;
            }
            M want = model.draw(op);
            EXPECT_EQ(draw(op), hexof(want)) << op << " bits";
            for (long i = op - 1; i >= 0; i--)
                bits += mpz_tstbit(want, (mp_bitcnt_t)i) ? '1' : '0';
        }
        model.expect_state(blum);
        // The same stream read in one piece from the same start.
        RANDOM *old = zsetrandom(start);
        randomfree(old);
        randomfree(start);
        Z whole;
        zrandom((long)bits.size(), whole.out());
        M w = tompz(whole);
        for (size_t i = 0; i < bits.size(); i++) {
            if (bits[i] != 'x') {
                EXPECT_EQ(bits[i] - '0', mpz_tstbit(w, bits.size() - 1 - i)) << "bit " << i;
            }
        }
    }
}

TEST_F(Blum, DrawNothingLeavesTheState) {
    setup2("0", "1");
    draw(3);
    RANDOM *before = randomcopy(&blum);
    EXPECT_EQ(draw(0), "0");
    zrandomskip(0);
    zrandomskip(-5);   // a negative count discards nothing
    EXPECT_FALSE(randomcmp(before, &blum));
    randomfree(before);
}

// The next prime = 3 (mod 4) above a.
M blumprime(mpz_srcptr a) {
    M p;
    mpz_set(p, a);
    do {
        mpz_add_ui(p, p, 1);
    } while (mpz_fdiv_ui(p, 4) != 3 || !mpz_probab_prime_p(p, 30));
    return p;
}

// Every refusal, in the order the checks are made, and the state it leaves: the
// checks on newn come before any change, the seed is checked after the new
// modulus and k are in, and a refused seed keeps the old residue.
TEST_F(Blum, Refusals) {
    typedef void (*Call)(ZVALUE x, ZVALUE y);
    const Call zr = [](ZVALUE x, ZVALUE) { ZVALUE z; zrandom(ztoi(x), &z); zrelease(z); };
    const Call s1 = [](ZVALUE x, ZVALUE) { randomfree(zsrandom1(x, 1)); };
    const Call s1n = [](ZVALUE x, ZVALUE) { randomfree(zsrandom1(x, 0)); };
    const Call s2 = [](ZVALUE x, ZVALUE y) { randomfree(zsrandom2(x, y)); };
    const Call s4 = [](ZVALUE x, ZVALUE y) { randomfree(zsrandom4(x, y, y, 10)); };
    const Call range = [](ZVALUE x, ZVALUE y) { ZVALUE z; zrandomrange(x, y, &z); zrelease(z); };
    const Call irand = [](ZVALUE x, ZVALUE) { irandom(ztoi(x)); };
    const char *seedmsg = "srandom seed must be 0 or >= 2^32";
    struct Row {
        Call call;
        const char *x, *y;
        const char *message;
        const char *modulus;   // installed before the refusal; null: state unchanged
        int k;
    };
    const Row rows[] = {
        {zr, "-1", "0", "negative zrandom bit count", nullptr, 0},
        {zr, "-80000000", "0", "negative zrandom bit count", nullptr, 0},
        {zr, "80000001", "0", "huge random count in internal zrandom function", nullptr, 0},
        {s1, "5", "0", seedmsg, nullptr, 0},
        {s1n, "ffffffff", "0", seedmsg, nullptr, 0},
        {s1, "-10000000000", "0", seedmsg, nullptr, 0},
        {s2, "0", "0", "srandom newn == 0 reserved for future use", nullptr, 0},
        {s2, "5", "0", "srandom newn == 0 reserved for future use", nullptr, 0},
        {s2, "0", "15", "srandom small newn must be [1,20]", nullptr, 0},
        {s2, "5", "ffffffff", "srandom small newn must be [1,20]", nullptr, 0},
        {s2, "0", "-1", "srandom newn must be [1,20] or >= 2^32", nullptr, 0},
        {s2, "5", "-10000000001", "srandom newn must be [1,20] or >= 2^32", nullptr, 0},
        {s2, "0", "100000003", "srandom large newn must be 1 mod 4", nullptr, 0},
        {s2, "5", "100000002", "srandom large newn must be 1 mod 4", nullptr, 0},
        {s2, "5", "1", seedmsg, "5049440736fe328caf0db722d83de9361", 7},
        {s2, "-10000000000", "14", seedmsg, nullptr, 11},
        {s2, "5", "100000001", seedmsg, "100000001", 5},
        {s4, "5", "10000000000", seedmsg, nullptr, 6},
        {range, "5", "5", "srand low range >= beyond range", nullptr, 0},
        {range, "6", "5", "srand low range >= beyond range", nullptr, 0},
        {range, "-10000000000", "-10000000001", "srand low range >= beyond range", nullptr, 0},
        {irand, "0", "0", "Non-positive argument for irandom()", nullptr, 0},
        {irand, "-3", "0", "Non-positive argument for irandom()", nullptr, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.x) + ", " + row.y + ": " + row.message);
        random_libvelk_cleanup();
        draw(3);   // the default state with 5 bits buffered
        RANDOM *before = randomcopy(&blum);
        Z x(hexz(row.x)), y(hexz(row.y));
        ZVALUE xv = x, yv = y;
        Call call = row.call;
        auto f = [&] { call(xv, yv); };
        std::string msg;
        ASSERT_FALSE(catching(f, &msg));
        EXPECT_EQ(msg, row.message);
        if (row.k == 0) {
            EXPECT_FALSE(randomcmp(before, &blum));
        } else {
            M n;
            if (row.modulus != nullptr)
                n = hexm(row.modulus);
            else if (call == s4)
                mpz_mul(n, blumprime(M(tompz(yv))), blumprime(M(tompz(yv))));
            else
                tompz(n, random_pregen[19].modulus);
            EXPECT_EQ(hexof(blum.modulus), hexof(n));
            EXPECT_EQ(blum.bitsperstep, row.k);
            EXPECT_EQ(blum.bitmask, (HALF)((1U << row.k) - 1));
            EXPECT_EQ(hexof(blum.residue), hexof(before->residue));
        }
        // The state left behind still makes a proper stream.
        Model model(blum);
        EXPECT_EQ(draw(200), hexof(model.draw(200)));
        randomfree(before);
    }
}

// The twenty pregenerated sets have the listed sizes; every modulus is = 1 (mod 4)
// with its residue below it; the generated ones are products of two primes
// = 3 (mod 4) and their residues are squares modulo both.
TEST(BlumSets, Properties) {
    struct Row {
        int mdigits, mbits, rdigits, rbits, k;
    };
    const Row rows[BLUM_PREGEN] = {
        {5, 131, 4, 128, 7},     {5, 138, 5, 135, 7},     {5, 148, 5, 144, 7},
        {5, 158, 5, 150, 7},     {9, 258, 8, 255, 8},     {9, 260, 8, 255, 8},
        {9, 287, 9, 277, 8},     {10, 295, 9, 288, 8},    {17, 534, 17, 528, 9},
        {17, 538, 17, 535, 9},   {17, 543, 17, 536, 9},   {18, 550, 17, 544, 9},
        {33, 1049, 33, 1040, 10}, {33, 1055, 33, 1048, 10}, {33, 1056, 33, 1048, 10},
        {34, 1063, 33, 1056, 10}, {65, 2063, 65, 2063, 11}, {65, 2075, 65, 2075, 11},
        {67, 2134, 67, 2132, 11}, {68, 2167, 68, 2167, 11},
    };
    int checked = 0;
    for (int i = 0; i < BLUM_PREGEN; i++) {
        SCOPED_TRACE("set " + std::to_string(i + 1));
        const RANDOM &s = random_pregen[i];
        const Row &row = rows[i];
        EXPECT_EQ(s.seeded, 1);
        EXPECT_EQ(s.nbits, 0);
        EXPECT_EQ(s.bitbuf, 0u);
        EXPECT_EQ(s.bitsperstep, row.k);
        EXPECT_EQ(s.bitmask, (HALF)((1U << row.k) - 1));
        EXPECT_TRUE(zvalid(s.modulus));
        EXPECT_TRUE(zvalid(s.residue));
        EXPECT_EQ(s.modulus.len, row.mdigits);
        EXPECT_EQ(s.residue.len, row.rdigits);
        M n = tompz(s.modulus), r = tompz(s.residue);
        EXPECT_EQ(mpz_sizeinbase(n, 2), (size_t)row.mbits);
        EXPECT_EQ(mpz_sizeinbase(r, 2), (size_t)row.rbits);
        EXPECT_EQ(mpz_fdiv_ui(n, 4), 1u);
        EXPECT_LT(mpz_cmp(r, n), 0);
        // k = floor(log2(highbit(n))), the rule for a caller's modulus too
        long h = (long)mpz_sizeinbase(n, 2) - 1;
        EXPECT_EQ(s.bitsperstep, 63 - __builtin_clzl((unsigned long)h));
        for (const BlumPrimes &bp : blum_primes) {
            if (bp.set != i + 1)
                continue;
            checked++;
            M p = hexm(bp.p), q = hexm(bp.q), pq;
            mpz_mul(pq, p, q);
            EXPECT_EQ(mpz_cmp(pq, n), 0);
            EXPECT_NE(mpz_cmp(p, q), 0);
            for (M *f : {&p, &q}) {
                EXPECT_TRUE(mpz_probab_prime_p(*f, 40));
                EXPECT_EQ(mpz_fdiv_ui(*f, 4), 3u);
                EXPECT_EQ(mpz_legendre(r, *f), 1);
            }
        }
    }
    EXPECT_EQ(checked, BLUM_PREGEN - 2);   // all but the two fixed sets
}

TEST(BlumSets, FixedValues) {
    EXPECT_EQ(hexof(init_blum.modulus),
              "f2ac1903156af9e373d78613ed0e8d30284f34b644a9027d9ba55a689d6be18d9");
    EXPECT_EQ(hexof(init_blum.residue),
              "748b6d882ff4b074e2f1e93a8627d626506c73ca5a62546c90f23fd7ed3e7b11e");
    EXPECT_EQ(init_blum.modulus.len, 9);
    EXPECT_EQ(init_blum.residue.len, 9);
    EXPECT_EQ(init_blum.seeded, 1);
    EXPECT_EQ(init_blum.bitsperstep, 8);
    EXPECT_EQ(init_blum.bitmask, 255u);
    EXPECT_EQ(hexof(random_pregen[0].modulus), "5049440736fe328caf0db722d83de9361");
    EXPECT_EQ(hexof(random_pregen[0].residue), "b226980f11d952e74e5dbb01a4cc42ec");
    EXPECT_EQ(hexof(random_pregen[9].modulus),
              "25f2435c9055666c23ef596882d7f98bd1448bf23b50e88250d3cc952c81b3ba524a02fd38582de"
              "74511c4008d4957302abe36c6092ce222ef9c73cc3cdc363b7e64b89");
    EXPECT_EQ(hexof(random_pregen[9].residue),
              "66bb7e47b20e0c18401468787e2b707ca81ec9250df8cfc24b5ffbaaf2cf3008ed8b408d075d56f"
              "62c669fadc4f1751baf950d145f40ce23442aee594f5ad494cfc482");
}

// Installing a set copies it exactly and leaves the static state untouched.
TEST_F(Blum, InstallEverySet) {
    for (int i = 1; i <= BLUM_PREGEN; i++) {
        SCOPED_TRACE("set " + std::to_string(i));
        RANDOM *old = zsrandom2(_zero_, zconst[i]);
        randomfree(old);
        EXPECT_FALSE(randomcmp(&blum, &random_pregen[i - 1]));
        EXPECT_NE(blum.modulus.digits, random_pregen[i - 1].modulus.digits);
        Model model(random_pregen[i - 1]);
        EXPECT_EQ(draw(300), hexof(model.draw(300)));
        model.expect_state(blum);
    }
}

// The first use of an unseeded generator installs the default state.
TEST_F(Blum, DefaultStateOnFirstUse) {
    EXPECT_EQ(blum.seeded, 0);
    Model model(init_blum);
    EXPECT_EQ(draw(77), hexof(model.draw(77)));
    model.expect_state(blum);
    EXPECT_EQ(blum.bitsperstep, 8);
}

// Seeding against the model on moduli of many lengths and shapes (the
// allocation-free path for short moduli and the general one for long), with
// seeds below, near and above the modulus.
TEST_F(Blum, CallerModuliAgainstGmp) {
    Operands gen(105);
    const long lengths[] = {2, 3, 4, 5, 8, 9, 16, 17, 31, 32, 33, 65, 70, 255, 256, 257, 300};
    for (long len : lengths) {
        for (int shape = 0; shape < 4; shape++) {
            M n, seed;
            switch (shape) {
            case 0:   // smallest of its length
                mpz_setbit(n, 32 * (len - 1));
                mpz_add_ui(n, n, 1);
                break;
            case 1:   // largest of its length
                mpz_setbit(n, 32 * len);
                mpz_sub_ui(n, n, 3);
                break;
            default:
                gen.magnitude(n, len);
                mpz_tdiv_q_2exp(n, n, 2);
                mpz_mul_2exp(n, n, 2);
                mpz_add_ui(n, n, 1);
                if (mpz_sizeinbase(n, 2) <= 32 * (size_t)(len - 1))
                    mpz_setbit(n, 32 * len - 1);
                break;
            }
            gen.magnitude(seed, 2 + gen.below(2 * len));
            SCOPED_TRACE(hexof(n) + " seed " + hexof(seed));
            Z zs(toz(seed)), zn(toz(n));
            RANDOM *old = zsrandom2(zs, zn);
            randomfree(old);
            EXPECT_EQ(hexof(blum.residue), hexof(seeded_residue(seed, n)));
            Model model(blum);
            for (long bits : {1L, 40L, 333L, 64L})
                EXPECT_EQ(draw(bits), hexof(model.draw(bits)));
            model.expect_state(blum);
        }
    }
}

// A zero seed with a caller's modulus seeds from the default residue; a seed that
// is a multiple of the modulus gives the residue 0 and a stream of zeros.
TEST_F(Blum, SeedEdges) {
    const char *n = "1c3d5e7f9a0b1c2d3e4f56789abcdef1";
    setup2("0", n);
    EXPECT_EQ(hexof(blum.residue), hexof(seeded_residue(M(tompz(init_blum.residue)), hexm(n))));
    EXPECT_EQ(blum.bitsperstep, 6);
    M twice = hexm(n);
    mpz_mul_ui(twice, twice, 2);
    for (std::string seed : {std::string(n), hexof(twice)}) {
        setup2(seed.c_str(), n);
        EXPECT_EQ(hexof(blum.residue), "0");
        EXPECT_EQ(draw(100), "0");
    }
    // Seeding stops at the first value not above the previous one, so a seed that
    // squares to a fixed point E (E^2 = E mod pq) ends there: from n - E in one
    // step, from E itself at once. E is 1 modulo one prime and 0 modulo the other.
    const BlumPrimes &bp = blum_primes[0];
    M p = hexm(bp.p), q = hexm(bp.q), pq, e, f;
    mpz_mul(pq, p, q);
    mpz_invert(e, q, p);
    mpz_mul(e, e, q);
    mpz_sub(f, pq, e);
    mpz_add_ui(f, f, 1);
    M &big = mpz_cmp(e, f) > 0 ? e : f, below;
    mpz_sub(below, pq, big);
    for (M *seed : {&below, &big}) {
        setup2(hexof(*seed).c_str(), hexof(pq).c_str());
        EXPECT_EQ(hexof(blum.residue), hexof(big));
    }
    // A seed above the modulus and exactly 2^32 are taken.
    setup2("100000000", "1");
    EXPECT_EQ(hexof(blum.residue),
              hexof(seeded_residue(hexm("100000000"), M(tompz(random_pregen[0].modulus)))));
    setup2("123456789abcdef0123456789abcdef0123456789", "1");
    EXPECT_LT(mpz_cmp(M(tompz(blum.residue)), M(tompz(blum.modulus))), 0);
}

TEST_F(Blum, SeedZeroRestoresTheDefault) {
    setup2("0", "a");
    draw(5);
    RANDOM *old = zsrandom1(_zero_, 1);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->bitsperstep, 9);
    EXPECT_FALSE(randomcmp(&blum, &init_blum));
    EXPECT_EQ(blum.modulus.digits, init_blum.modulus.digits);
    randomfree(old);
}

// zsrandom1 keeps modulus and k, reseeds the residue and empties the buffer.
TEST_F(Blum, ReseedKeepsTheModulus) {
    setup2("0", "3");
    draw(4);
    RANDOM *before = randomcopy(&blum);
    Z seed(hexz("fedcba9876543210"));
    EXPECT_EQ(zsrandom1(seed, 0), nullptr);
    EXPECT_EQ(hexof(blum.modulus), hexof(before->modulus));
    EXPECT_EQ(blum.bitsperstep, 7);
    EXPECT_EQ(blum.nbits, 0);
    EXPECT_EQ(hexof(blum.residue),
              hexof(seeded_residue(hexm("fedcba9876543210"), M(tompz(before->modulus)))));
    RANDOM *old = zsrandom1(seed, 1);
    ASSERT_NE(old, nullptr);
    EXPECT_FALSE(randomcmp(old, &blum));
    randomfree(old);
    randomfree(before);
}

TEST_F(Blum, SearchedPrimes) {
    struct Row {
        const char *seed, *ip, *iq;
    };
    const Row rows[] = {
        {"0", "10000000000000000", "20000000000000000000"},
        {"123456789abcdef", "fffffffffffff", "1000000000000000000000001"},
        {"0", "7fffffffffffffff", "7fffffffffffffff"},   // p = q is taken
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.ip) + " " + row.iq);
        draw(3);
        RANDOM *before = randomcopy(&blum);
        Z seed(hexz(row.seed)), ip(hexz(row.ip)), iq(hexz(row.iq));
        RANDOM *old = zsrandom4(seed, ip, iq, 20);
        ASSERT_NE(old, nullptr);
        EXPECT_FALSE(randomcmp(old, before));
        M n;
        mpz_mul(n, blumprime(hexm(row.ip)), blumprime(hexm(row.iq)));
        EXPECT_EQ(hexof(blum.modulus), hexof(n));
        long h = (long)mpz_sizeinbase(n, 2) - 1;
        EXPECT_EQ(blum.bitsperstep, 63 - __builtin_clzl((unsigned long)h));
        M s = ziszero(seed) ? M(tompz(init_blum.residue)) : hexm(row.seed);
        EXPECT_EQ(hexof(blum.residue), hexof(seeded_residue(s, n)));
        EXPECT_EQ(blum.nbits, 0);
        Model model(blum);
        EXPECT_EQ(draw(90), hexof(model.draw(90)));
        randomfree(old);
        randomfree(before);
    }
}

TEST_F(Blum, CompareStates) {
    RANDOM unseeded = {};
    RANDOM *dflt = randomcopy(&init_blum);
    EXPECT_FALSE(randomcmp(&unseeded, &unseeded));
    EXPECT_FALSE(randomcmp(&unseeded, dflt));
    EXPECT_FALSE(randomcmp(dflt, &unseeded));
    RANDOM *other = randomcopy(dflt);
    Z r(hexz("123456789"));
    zfree_random(other->residue);
    zcopy(r, &other->residue);
    EXPECT_TRUE(randomcmp(dflt, other));   // the residue alone differs
    randomfree(other);
    struct Change {
        void (*apply)(RANDOM *);
    };
    const Change changes[] = {
        {[](RANDOM *s) { s->nbits = 1; s->bitbuf = 1; }},
        {[](RANDOM *s) { s->bitbuf = 1; }},
        {[](RANDOM *s) { s->bitsperstep = 7; }},
        {[](RANDOM *s) { s->bitmask = 127; }},
        {[](RANDOM *s) { s->modulus = random_pregen[4].modulus; }},
    };
    for (const Change &c : changes) {
        RANDOM t = init_blum;
        c.apply(&t);
        EXPECT_TRUE(randomcmp(&t, &init_blum));
        EXPECT_TRUE(randomcmp(&init_blum, &t));
        EXPECT_TRUE(randomcmp(&t, &unseeded));
    }
    randomfree(dflt);
}

// Copies share only the default arrays; setting a saved state replays its stream.
TEST_F(Blum, CopySetAndFree) {
    draw(1);
    RANDOM *c = randomcopy(&blum);
    EXPECT_EQ(c->modulus.digits, init_blum.modulus.digits);
    randomfree(c);
    setup2("0", "2");
    draw(9);
    RANDOM *saved = randomcopy(&blum);
    EXPECT_NE(saved->modulus.digits, blum.modulus.digits);
    EXPECT_NE(saved->residue.digits, blum.residue.digits);
    std::string first = draw(500);
    RANDOM *old = zsetrandom(saved);
    EXPECT_FALSE(randomcmp(&blum, saved));
    EXPECT_NE(blum.residue.digits, saved->residue.digits);
    randomfree(saved);   // blum owns its own arrays
    EXPECT_EQ(draw(500), first);
    // the previous state comes back as a copy, which can be set again
    RANDOM *again = zsetrandom(old);
    EXPECT_EQ(draw(20), hexof(Model(*old).draw(20)));
    randomfree(again);
    randomfree(old);
    // no state: only the copy; blum itself: nothing changes
    RANDOM *before = randomcopy(&blum);
    randomfree(zsetrandom(nullptr));
    randomfree(zsetrandom(&blum));
    EXPECT_FALSE(randomcmp(before, &blum));
    randomfree(before);
}

TEST_F(Blum, FreeingStates) {
    setup2("0", "7");
    draw(3);
    randomfree(&blum);
    EXPECT_EQ(blum.seeded, 0);
    Model model(init_blum);
    EXPECT_EQ(draw(50), hexof(model.draw(50)));   // the default state again
    randomfree(&blum);
    randomfree(&blum);   // twice is harmless
    // the static states are never freed or changed
    randomfree(&init_blum);
    randomfree(&random_pregen[0]);
    randomfree(&random_pregen[BLUM_PREGEN - 1]);
    EXPECT_EQ(init_blum.seeded, 1);
    EXPECT_EQ(random_pregen[0].seeded, 1);
    EXPECT_EQ(hexof(random_pregen[0].modulus), "5049440736fe328caf0db722d83de9361");
    // the release rule skips every static and shared array
    for (const RANDOM &s : random_pregen) {
        zfree_random(s.modulus);
        zfree_random(s.residue);
    }
    zfree_random(init_blum.modulus);
    zfree_random(init_blum.residue);
    zfree_random(_zero_);
    zfree_random(_one_);
    zfree_random(ZVALUE{nullptr, 1, 0});
    random_libvelk_cleanup();
    EXPECT_EQ(blum.seeded, 0);
    EXPECT_EQ(draw(50), hexof(Model(init_blum).draw(50)));
}

TEST_F(Blum, RangesAgainstGmp) {
    struct Row {
        const char *low, *beyond;
    };
    const Row rows[] = {
        {"0", "2"},       {"0", "3"},          {"-5", "5"},
        {"0", "100000000"}, {"-100000000", "1"}, {"7", "1000000000000000000000000001"},
        {"-ffffffffffffffffffff", "-fffffffffffffffffff0"},
    };
    setup2("0", "1");
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.low) + " " + row.beyond);
        M low = hexm(row.low), beyond = hexm(row.beyond), range, top;
        mpz_sub(range, beyond, low);
        mpz_sub_ui(top, range, 1);
        size_t bits = mpz_sizeinbase(top, 2);   // 1 for 0 as well
        Z zl(toz(low)), zb(toz(beyond));
        for (int i = 0; i < 20; i++) {
            Model model(blum);
            M want;
            do {
                want = model.draw((long)bits);
            } while (mpz_cmp(want, range) >= 0);
            mpz_add(want, want, low);
            Z got;
            zrandomrange(zl, zb, got.out());
            EXPECT_TRUE(zvalid(got));
            EXPECT_EQ(mpz_cmp(M(tompz(got)), want), 0);
            model.expect_state(blum);
        }
    }
    for (long s : {2L, 10L, 1000003L, MAXLONG}) {
        Model model(blum);
        M range, want;
        mpz_set_si(range, s);
        mpz_sub_ui(want, range, 1);
        size_t bits = mpz_sizeinbase(want, 2);
        do {
            want = model.draw((long)bits);
        } while (mpz_cmp(want, range) >= 0);
        EXPECT_EQ(irandom(s), mpz_get_si(want));
    }
}

// A range of one value and irandom(1) draw nothing.
TEST_F(Blum, SingleValueRanges) {
    setup2("0", "1");
    draw(2);
    RANDOM *before = randomcopy(&blum);
    Z z;
    zrandomrange(zconst[5], zconst[6], z.out());
    EXPECT_EQ(hexof(z), "5");
    Z big(hexz("-123456789abcdef0123")), next(hexz("-123456789abcdef0122"));
    zrandomrange(big, next, z.out());
    EXPECT_EQ(hexof(z), "-123456789abcdef0123");
    EXPECT_EQ(irandom(1), 0);
    EXPECT_FALSE(randomcmp(before, &blum));
    randomfree(before);
}

// Printing goes through the output channel, so it follows a diversion.
TEST_F(Blum, PrintFollowsTheOutputChannel) {
    math_divert();
    randomprint(&blum, 0);
    randomprint(&init_blum, 1);
    char *text = math_undivert();
    EXPECT_STREQ(text, "RANDOM stateRANDOM state");
    free(text);
}

} // namespace
