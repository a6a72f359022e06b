// The splits of long products on limb spans against GMP's mpn layer: the Toom-Cook
// splits and the transforms at lengths small enough to try many shapes, with the
// recursion's cuts lowered so that every algorithm runs inside the others.
#include <gmp.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "integer/zmulsplit.h"

using namespace velk;

static_assert(sizeof(mp_limb_t) == sizeof(LIMB), "the oracle works on 64-bit limbs");

namespace {

enum Shape { NOISE, ONES, ZEROS, SPARSE, RUNS };
const Shape shapes[] = {NOISE, ONES, ZEROS, SPARSE, RUNS};

// n limbs of the shape; the top limb nonzero except for ZEROS, whose limbs are all 0.
std::vector<LIMB> span(std::mt19937_64 &rng, long n, Shape s) {
    std::vector<LIMB> v((size_t)n);
    for (long i = 0; i < n; i++) {
        switch (s) {
        case NOISE: v[i] = rng(); break;
        case ONES: v[i] = ~(LIMB)0; break;
        case ZEROS: v[i] = 0; break;
        case SPARSE: v[i] = rng() % 5 == 0 ? (LIMB)1 << (rng() % 64) : 0; break;
        case RUNS: v[i] = (i / 3) % 2 ? ~(LIMB)0 : 0; break;
        }
    }
    if (s != ZEROS)
        v[n - 1] |= 1;
    return v;
}

std::vector<LIMB> gmp_product(const std::vector<LIMB> &a, const std::vector<LIMB> &b) {
    std::vector<LIMB> w(a.size() + b.size());
    if (a.size() >= b.size())
        mpn_mul(w.data(), a.data(), (mp_size_t)a.size(), b.data(), (mp_size_t)b.size());
    else
        mpn_mul(w.data(), b.data(), (mp_size_t)b.size(), a.data(), (mp_size_t)a.size());
    return w;
}

std::string cutsname(const MulCuts &c) {
    return std::to_string(c.kara) + "/" + std::to_string(c.toom3) + "/" + std::to_string(c.toom4) +
           "/" + std::to_string(c.toom6) + "/" + std::to_string(c.ntt);
}

} // namespace

// Each set of cuts makes a different algorithm the top of the recursion for the
// lengths below: the half split alone, Toom-3 over it, Toom-4 over Toom-3, Toom-6
// over those, and the transforms from a few dozen limbs on. Lengths cover the parts' rounding (an
// mod 3 and mod 4), the unbalanced shapes each split accepts or passes to the next,
// and one operand far shorter than the other.
TEST(LimbSplits, EveryAlgorithmAtLoweredCuts) {
    const long X = 100000;
    const MulCuts cutsets[] = {
        {2, X, X, X, X, 2, X, X, X, X},
        {4, 6, X, X, X, 4, 6, X, X, X},
        {3, 9, 12, X, X, 3, 9, 12, X, X},
        {3, 6, 12, 30, X, 3, 6, 12, 30, X},
        {8, 24, 40, 40, 100, 8, 24, 40, 40, 100},
        {28, 150, 300, 800, 90, 28, 150, 300, 800, 90},
    };
    std::mt19937_64 rng(21);
    std::vector<LIMB> ws(1 << 18);
    for (const MulCuts &c : cutsets)
        for (long an = 1; an <= 260; an += an < 40 ? 1 : 11)
            for (long bn : {an, an - 1, an - an / 6, an - an / 4, an - an / 3, an / 2 + 1, an / 2, an / 3 + 1, 2L, 1L})
                if (bn >= 1 && bn <= an) {
                    Shape sa = shapes[rng() % 5], sb = shapes[rng() % 5];
                    std::vector<LIMB> a = span(rng, an, sa), b = span(rng, bn, sb);
                    std::vector<LIMB> got(an + bn);
                    std::string what = cutsname(c) + " " + std::to_string(an) + "x" + std::to_string(bn) +
                                       " shapes " + std::to_string(sa) + "," + std::to_string(sb);
                    zl_mulrec(got.data(), a.data(), an, b.data(), bn, ws.data(), ws.data() + ws.size(), c);
                    ASSERT_EQ(got, gmp_product(a, b)) << what;
                    zl_mulrec(got.data(), b.data(), bn, a.data(), an, ws.data(), ws.data() + ws.size(), c);
                    ASSERT_EQ(got, gmp_product(a, b)) << "swapped " << what;
                    if (bn == an || bn == an - 1) {
                        got.assign(2 * an, 0);
                        zl_sqrrec(got.data(), a.data(), an, ws.data(), ws.data() + ws.size(), c);
                        ASSERT_EQ(got, gmp_product(a, a)) << "square " << what;
                    }
                }
}

// Forced plans: every number of primes with piece widths from one bit to the widest
// the primes' product allows, on lengths whose transforms are powers of two or three
// times one, squares among them, and operands of very different lengths, whose
// shorter one's transform starts with copied halves.
TEST(LimbSplits, TransformsForEveryPrimeCountAndPieceWidth) {
    struct Len {
        long an, bn;
    } lens[] = {{1, 1}, {2, 1}, {3, 3}, {1, 40}, {7, 5}, {20, 20}, {48, 48}, {64, 64}, {99, 100},
                {257, 31}, {300, 3}, {513, 513}};
    const int widths[] = {1, 17, 63, 64, 65, 86, 110, 128, 129, 147, 180};
    std::mt19937_64 rng(22);
    std::vector<LIMB> ws(1 << 16);
    int runs = 0;
    for (int np = 3; np <= 5; np++)
        for (int bits : widths)
            for (Len l : lens)
                for (Shape s : {NOISE, ONES, SPARSE}) {
                    std::vector<LIMB> a = span(rng, l.an, s), b = span(rng, l.bn, NOISE);
                    std::string what = "np=" + std::to_string(np) + " bits=" + std::to_string(bits) + " " +
                                       std::to_string(l.an) + "x" + std::to_string(l.bn);
                    std::vector<LIMB> got(l.an + l.bn);
                    if (!zl_ntt_mul_with(got.data(), a.data(), l.an, b.data(), l.bn, np, bits, ws.data(),
                                         ws.data() + ws.size()))
                        continue;  // too wide for these primes
                    ASSERT_EQ(got, gmp_product(a, b)) << what;
                    got.assign(2 * l.an, 0);
                    ASSERT_TRUE(zl_ntt_mul_with(got.data(), a.data(), l.an, a.data(), l.an, np, bits,
                                                ws.data(), ws.data() + ws.size()))
                        << what;
                    ASSERT_EQ(got, gmp_product(a, a)) << "square " << what;
                    runs++;
                }
    EXPECT_GT(runs, 300);  // most plans fit: the capacity check must not refuse them
}

// A plan whose coefficients could pass the primes' product is refused, and so is a
// run without room for its residues; either way the output is left alone. The
// widest pieces each count of primes accepts give exact products on all-ones
// operands, the largest coefficients there are.
TEST(LimbSplits, TransformsRefuseWideningsAndShortScratch) {
    const long n = 200;
    std::vector<LIMB> a(n, ~(LIMB)0), ws(1 << 16), got(2 * n, 7);
    EXPECT_FALSE(zl_ntt_mul_with(got.data(), a.data(), n, a.data(), n, 3, 100, ws.data(), ws.data() + ws.size()));
    EXPECT_EQ(zl_ntt_need_with(n, n, false, 3, 100), 0u);
    EXPECT_FALSE(zl_ntt_mul_with(got.data(), a.data(), n, a.data(), n, 6, 64, ws.data(), ws.data() + ws.size()));
    EXPECT_EQ(got, std::vector<LIMB>(2 * n, 7));
    for (int np = 3; np <= 5; np++) {
        int widest = 0;
        for (int bits = 1; bits <= 180; bits++)
            if (zl_ntt_need_with(n, n, false, np, bits))
                widest = bits;
        ASSERT_GT(widest, 0) << np;
        size_t need = zl_ntt_need_with(n, n, false, np, widest);
        got.assign(2 * n, 7);
        EXPECT_FALSE(zl_ntt_mul_with(got.data(), a.data(), n, a.data(), n - 1, np, widest, ws.data(),
                                     ws.data() + need - 1));
        EXPECT_EQ(got, std::vector<LIMB>(2 * n, 7));
        got.assign(2 * n - 1, 0);
        ASSERT_TRUE(zl_ntt_mul_with(got.data(), a.data(), n, a.data(), n - 1, np, widest, ws.data(),
                                    ws.data() + need));
        std::vector<LIMB> b(a.begin(), a.end() - 1);
        EXPECT_EQ(got, gmp_product(a, b)) << "widest pieces for " << np << " primes: " << widest;
    }
}

// The default cuts, at lengths one below, at and one above each, through the
// recursion's own entry.
TEST(LimbSplits, LengthsAroundTheDefaultCuts) {
    MulCuts c = zl_mulcuts();
    std::mt19937_64 rng(23);
    std::vector<LIMB> ws(zl_mul_need(4 * c.ntt, 4 * c.ntt) + 64);
    for (long cut : {c.kara, c.toom3, c.toom4, c.toom6, c.ntt, c.sqkara, c.sqtoom3, c.sqtoom4, c.sqtoom6, c.sqntt})
        for (long n : {cut - 1, cut, cut + 1, 2 * cut + 1}) {
            std::vector<LIMB> a = span(rng, n, NOISE), b = span(rng, n, RUNS), got(2 * n);
            zl_mulrec(got.data(), a.data(), n, b.data(), n, ws.data(), ws.data() + ws.size(), c);
            ASSERT_EQ(got, gmp_product(a, b)) << "n=" << n;
            zl_sqrrec(got.data(), a.data(), n, ws.data(), ws.data() + ws.size(), c);
            ASSERT_EQ(got, gmp_product(a, a)) << "square n=" << n;
        }
}
