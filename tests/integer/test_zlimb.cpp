// The 64-bit limb kernels alone against GMP's mpn layer: sums and differences,
// single-limb products, schoolbook products and squares, and the Barrett remainder,
// on spans whose limbs are random or sit at the carry edges (all ones, zero, one,
// the top bit).
#include <gmp.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "integer/zlimb.h"
#include "integer/zwide.h"

using namespace velk;

// The GMP calls read and write the same LIMB vectors as the zl_ kernels, so the two limb types
// must have equal size for the results to compare element by element.
static_assert(sizeof(mp_limb_t) == sizeof(LIMB), "the oracle works on 64-bit limbs");

namespace {

// NOISE is uniform random limbs. ONES and TOPBITS push carries and borrows through every position.
// ZEROS and SPARSE give long runs where nothing carries.
enum Shape { NOISE, ONES, ZEROS, SPARSE, TOPBITS, MIXED };
const Shape shapes[] = {NOISE, ONES, ZEROS, SPARSE, TOPBITS, MIXED};

// Builds n limbs of shape s from the shared generator, so each call advances rng. In SPARSE about
// a third of the limbs are random and the rest zero. TOPBITS sets bit 63 plus a random bit 0.
// MIXED picks all ones or a random limb with equal odds.
std::vector<LIMB> span(std::mt19937_64 &rng, long n, Shape s) {
    std::vector<LIMB> v((size_t)n);
    for (long i = 0; i < n; i++) {
        switch (s) {
        case NOISE: v[i] = rng(); break;
        case ONES: v[i] = ~(LIMB)0; break;
        case ZEROS: v[i] = 0; break;
        case SPARSE: v[i] = rng() % 3 == 0 ? rng() : 0; break;
        case TOPBITS: v[i] = (LIMB)1 << 63 | (rng() & 1); break;
        case MIXED: v[i] = rng() % 2 ? ~(LIMB)0 : rng(); break;
        }
    }
    return v;
}

// Tags a failure with the length and the two shapes as enum numbers; for example where(3, 1, 4)
// gives "n=3 shapes 1,4".
std::string where(long n, int sa, int sb) {
    return "n=" + std::to_string(n) + " shapes " + std::to_string(sa) + "," + std::to_string(sb);
}

} // namespace

// The rows by mulx and adcx/adox where the processor has them, and the plain loops.
class RowPaths : public ::testing::TestWithParam<bool> {
  protected:
    // A test runs only when zl_adx_rows reports back the path it was asked for. Otherwise that
    // parameter's run is skipped.
    void SetUp() override {
        if (zl_adx_rows(GetParam()) != GetParam())
            GTEST_SKIP() << "no mulx and adcx/adox here";
    }
    // Asks for the adx rows again after each test, so later tests, the unparameterised ones
    // included, do not stay on the plain loops.
    void TearDown() override { zl_adx_rows(true); }
};

// Each TEST_P runs twice, once per parameter, and is named adx or plain.
INSTANTIATE_TEST_SUITE_P(LimbKernels, RowPaths, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &i) { return i.param ? "adx" : "plain"; });

TEST_P(RowPaths, SingleLimbProductsAgainstGmp) {
    // A fixed seed makes every failing case reproducible.
    std::mt19937_64 rng(5);
    // The multipliers are zero, one, the largest limb, the top bit alone and one dense value.
    const LIMB factors[] = {0, 1, ~(LIMB)0, (LIMB)1 << 63, 0x9e3779b97f4a7c15ULL};
    // The loops cover 19 lengths, 36 shape pairs for source and destination, and 5 multipliers.
    for (long n = 1; n <= 19; n++)
        for (Shape sa : shapes)
            for (Shape sr : shapes)
                for (LIMB d : factors) {
                    // a is the source span. r0 is the destination's starting contents, which
                    // addmul and submul add into or subtract from.
                    std::vector<LIMB> a = span(rng, n, sa), r0 = span(rng, n, sr);
                    std::string w = where(n, sa, sr) + " d=" + std::to_string(d);
                    // got and want start equal, so each kernel and its GMP counterpart see
                    // identical inputs. The returned high limb (carry or borrow) must match as
                    // well as the span.
                    std::vector<LIMB> got = r0, want = r0;
                    ASSERT_EQ(zl_addmul_1(got.data(), a.data(), n, d),
                              mpn_addmul_1(want.data(), a.data(), n, d)) << w;
                    ASSERT_EQ(got, want) << "addmul " << w;
                    // Both vectors are reset before submul because addmul has changed them.
                    got = r0, want = r0;
                    ASSERT_EQ(zl_submul_1(got.data(), a.data(), n, d),
                              mpn_submul_1(want.data(), a.data(), n, d)) << w;
                    ASSERT_EQ(got, want) << "submul " << w;
                    // mul_1 ignores the destination's prior contents, so no reset is needed; got
                    // and want already agree after submul.
                    ASSERT_EQ(zl_mul_1(got.data(), a.data(), n, d),
                              mpn_mul_1(want.data(), a.data(), n, d)) << w;
                    ASSERT_EQ(got, want) << "mul " << w;
                }
}

TEST_P(RowPaths, SchoolbookProductsAndSquaresAgainstGmp) {
    std::mt19937_64 rng(6);
    // The lengths are 1 to 12 one at a time, then 19, 26, 33 and 40. At 11 the step is still 1,
    // giving 12; from 12 on the step is 7, and 47 ends the loop.
    for (long an = 1; an <= 40; an += an < 12 ? 1 : 7)
        for (Shape sa : shapes)
            for (Shape sb : shapes) {
                std::vector<LIMB> a = span(rng, an, sa);
                // The square of an limbs fills exactly 2*an limbs.
                std::vector<LIMB> got(2 * an), want(2 * an);
                // The square uses only sa, so it repeats once for each sb; the tag names sa twice
                // for that reason.
                zl_sqr_basecase(got.data(), a.data(), an);
                mpn_sqr(want.data(), a.data(), an);
                ASSERT_EQ(got, want) << "sqr " << where(an, sa, sa);
                // bn lies in 1..an because mpn_mul needs its first operand at least as long as the
                // second.
                long bn = 1 + (long)(rng() % an);
                std::vector<LIMB> b = span(rng, bn, sb);
                // Both outputs are cleared to an+bn zeros, so leftover limbs from the square can
                // neither hide nor fake a difference.
                got.assign(an + bn, 0);
                want.assign(an + bn, 0);
                zl_mul_basecase(got.data(), a.data(), an, b.data(), bn);
                mpn_mul(want.data(), a.data(), an, b.data(), bn);
                ASSERT_EQ(got, want) << "mul " << where(an, sa, sb) << " bn=" << bn;
            }
}

// Sums and differences over every length class of the rounds of four, with the result
// in place of either operand as well as apart.
TEST(LimbKernels, AddAndSubtractAgainstGmp) {
    std::mt19937_64 rng(7);
    for (long n = 1; n <= 19; n++)
        for (Shape sa : shapes)
            for (Shape sb : shapes)
                for (int place = 0; place < 3; place++) {
                    // want is recomputed for add and then for sub from the untouched a and b.
                    std::vector<LIMB> a = span(rng, n, sa), b = span(rng, n, sb), want(n);
                    std::string w = where(n, sa, sb) + " place " + std::to_string(place);
                    for (bool sub : {false, true}) {
                        LIMB wc = sub ? mpn_sub_n(want.data(), a.data(), b.data(), n)
                                      : mpn_add_n(want.data(), a.data(), b.data(), n);
                        // x and y are fresh copies on each pass, because writing in place over one
                        // of them would change the next pass's operands.
                        std::vector<LIMB> x = a, y = b, apart(n);
                        // Place 0 writes to a separate buffer. Place 1 makes r alias the first
                        // operand and place 2 the second.
                        LIMB *r = place == 0 ? apart.data() : place == 1 ? x.data() : y.data();
                        LIMB c = sub ? zl_sub_n(r, x.data(), y.data(), n) : zl_add_n(r, x.data(), y.data(), n);
                        // c is the carry out of the top limb for add or the borrow for sub, so it
                        // is 0 or 1 like GMP's value.
                        ASSERT_EQ(c, wc) << (sub ? "sub " : "add ") << w;
                        ASSERT_EQ(std::vector<LIMB>(r, r + n), want) << (sub ? "sub " : "add ") << w;
                    }
                }
}

// Exact division by odd numbers works modulo B^n: multiples of d, positive or in
// two's complement, divide back to the same multiplier.
TEST(LimbKernels, ExactDivisionByOddNumbers) {
    std::mt19937_64 rng(8);
    // Only odd divisors appear, as zl_divexact_odd requires. The 3 also drives the divide-by-3
    // kernel below.
    const LIMB divisors[] = {1, 3, 9, 15, 45, 48195, 42525, 0xffffffffffffffffULL, 0x9e3779b97f4a7c15ULL};
    for (long n = 1; n <= 12; n++)
        for (LIMB d : divisors)
            for (Shape s : shapes)
                for (int neg = 0; neg < 2; neg++) {
                    std::vector<LIMB> q = span(rng, n, s), a(n), got(n);
                    // Clearing the top bit keeps q below B^n/2, so q and its negation are distinct
                    // n-limb values.
                    q[n - 1] >>= 1;  // room for the sign
                    // mpn_neg replaces q with B^n - q, its two's-complement negative, in place.
                    if (neg)
                        mpn_neg(q.data(), q.data(), n);
                    // The carry limb from mpn_mul_1 is dropped, so a = q*d mod B^n. Since d is odd
                    // it is invertible mod B^n, which makes q the only n-limb quotient.
                    mpn_mul_1(a.data(), q.data(), n, d);  // modulo B^n
                    zl_divexact_odd(got.data(), a.data(), n, d);
                    ASSERT_EQ(got, q) << where(n, s, neg) << " d=" << d;
                    // The divide-by-3 kernel is checked only when d is 3, on the same a.
                    if (d == 3) {
                        zl_divexact_by3(got.data(), a.data(), n);
                        ASSERT_EQ(got, q) << "by3 " << where(n, s, neg);
                    }
                }
}

// t = a*b mod m for a, b below m, with m's top limb full, 1, all ones or of any
// length, and operands at m - 1 where the quotient estimate runs shortest.
TEST(LimbKernels, BarrettRemainderAgainstGmp) {
    std::mt19937_64 rng(7);
    // k takes 1 to 6 one at a time, then 11 and 16. At 6 the step becomes 5, and 21 ends the loop.
    for (long k = 1; k <= 20; k += k < 6 ? 1 : 5)
        for (Shape sm : shapes)
            for (int top = 0; top < 4; top++)
                for (int ops = 0; ops < 3; ops++) {
                    std::vector<LIMB> m = span(rng, k, sm);
                    // top 0 forces the top bit, so m is normalised. top 1 makes the top limb 1 and
                    // top 2 makes it all ones. top 3 shifts a random odd limb right by 1 to 62
                    // bits, so its length in bits varies.
                    const LIMB tops[] = {m[k - 1] | (LIMB)1 << 63, 1, ~(LIMB)0,
                                         (rng() | 1) >> (1 + rng() % 62)};
                    m[k - 1] = tops[top];
                    m[0] |= 1;  // never a power of 2^64, whose mu would need k + 2 limbs
                    // For k = 1 with a top limb of 1, the modulus would be 1, so 3 is used
                    // instead.
                    if (k == 1 && m[0] == 1)
                        m[0] = 3;
                    mpz_t mz, muz, az, bz, tz, want;
                    mpz_inits(mz, muz, az, bz, tz, want, nullptr);
                    mpz_import(mz, k, -1, sizeof(LIMB), 0, 0, m.data());
                    // mu = floor(2^(128k)/m) = floor(B^(2k)/m) with B = 2^64. The top limb is
                    // nonzero, so m >= B^(k-1) and mu <= B^(k+1). Equality happens only when m is
                    // a power of B, which bit 0 rules out, so mu fits in k+1 limbs.
                    mpz_setbit(muz, 128 * k);
                    mpz_tdiv_q(muz, muz, mz);
                    // t holds the 2k-limb product, r the k-limb remainder, and w is the scratch
                    // area zw_barrett is given. All start at zero because mpz_export writes only
                    // the significant limbs.
                    std::vector<LIMB> mu(k + 1, 0), t(2 * k, 0), r(k), w(2 * k + 2);
                    mpz_export(mu.data(), nullptr, -1, sizeof(LIMB), 0, 0, muz);
                    // ops 0 uses a = b = m - 1, the largest allowed operands. ops 1 and 2 reduce
                    // random spans mod m, so both operands stay below m.
                    if (ops == 0) {
                        mpz_sub_ui(az, mz, 1);
                        mpz_set(bz, az);
                    } else {
                        std::vector<LIMB> a = span(rng, k, ops == 1 ? MIXED : NOISE);
                        std::vector<LIMB> b = span(rng, k, NOISE);
                        mpz_import(az, k, -1, sizeof(LIMB), 0, 0, a.data());
                        mpz_import(bz, k, -1, sizeof(LIMB), 0, 0, b.data());
                        mpz_mod(az, az, mz);
                        mpz_mod(bz, bz, mz);
                    }
                    // tz < m^2 < B^(2k), so the product exports into the 2k limbs of t.
                    mpz_mul(tz, az, bz);
                    mpz_mod(want, tz, mz);
                    mpz_export(t.data(), nullptr, -1, sizeof(LIMB), 0, 0, tz);
                    zw_barrett(r.data(), t.data(), m.data(), mu.data(), k, w.data());
                    // expect starts as k zeros, so a remainder with fewer significant limbs still
                    // compares equal to the k limbs of r.
                    std::vector<LIMB> expect(k, 0);
                    mpz_export(expect.data(), nullptr, -1, sizeof(LIMB), 0, 0, want);
                    ASSERT_EQ(r, expect) << "k=" << k << " shape " << sm << " top " << top
                                         << " ops " << ops;
                    mpz_clears(mz, muz, az, bz, tz, want, nullptr);
                }
}
