// Primes checked against a sieve and trial division where the tables end and the
// wheel takes over: prime counts at block boundaries and inside long walks, next and
// previous primes near 65536 and 2^32, smallest factors of squares, the probable-
// prime rounds with prime bases on strong pseudoprimes, the candidate searches, and
// the prime products around the ends of their tables.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "integer/zmath.h"
#include "support/zgmp.h"
#include "support/zhunt.h"

using namespace velk;
using namespace velktest;

namespace {

// The primes below 2^17, enough to decide anything below 2^34 by trial division.
const std::vector<uint64_t> &sieveprimes() {
    // The static lambda runs once, on the first call, and every later call returns the same
    // vector.
    static std::vector<uint64_t> p = [] {
        std::vector<uint64_t> r;
        std::vector<bool> c(1 << 17);
        for (uint64_t i = 2; i < c.size(); i++)
            if (!c[i]) {
                r.push_back(i);
                // Multiples below i·i were already crossed by smaller primes; i·i stays below 2^34
                // and cannot overflow.
                for (uint64_t j = i * i; j < c.size(); j += i)
                    c[j] = true;
            }
        return r;
    }();
    return p;
}

bool isprime(uint64_t n) {
    if (n < 2)
        return false;
    for (uint64_t p : sieveprimes()) {
        if (p * p > n)
            break;
        if (n % p == 0)
            return false;
    }
    return true;
}

// Primes in [lo, lo + len).
std::vector<char> segment(uint64_t lo, uint64_t len) {
    std::vector<char> isp(len, 1);
    // Only 0 and 1 are excluded by hand; the loop stops as soon as lo + i reaches 2.
    for (uint64_t i = 0; i < len && lo + i < 2; i++)
        isp[i] = 0;
    for (uint64_t p : sieveprimes()) {
        // A prime whose square reaches lo + len cannot be the smallest factor of any value in the
        // range.
        if (p * p >= lo + len)
            break;
        // The first multiple of p at or above lo, but never below p·p, so p itself stays marked;
        // lo = 10, p = 3 gives max(9, 12) = 12.
        uint64_t start = std::max(p * p, (lo + p - 1) / p * p);
        for (uint64_t m = start; m < lo + len; m += p)
            isp[m - lo] = 0;
    }
    return isp;
}

long pix(uint64_t x) {
    Z z;
    utoz(x, z.out());
    return zpix(z);
}

long countbetween(uint64_t lo, uint64_t hi) {  // primes in (lo, hi]
    // The segment starting at lo + 1 with length hi - lo covers lo + 1 through hi.
    std::vector<char> s = segment(lo + 1, hi - lo);
    long c = 0;
    for (char v : s)
        c += v;
    return c;
}

} // namespace

TEST(ZHuntPrimes, CountsBelowTheBlockTables) {
    const uint64_t top = 1 << 18;
    std::vector<char> s = segment(0, top);
    long c = 0;
    for (uint64_t x = 0; x < top; x++) {
        c += s[x];
        // every value up to past the bitmap, then around each 1024 and each half
        if (x < 70000 || (x & 1023) < 3 || (x & 1023) > 1020 || (x & 511) < 2 || x % 97 == 0) {
            ASSERT_EQ(pix(x), c) << x;
        }
    }
}

TEST(ZHuntPrimes, CountsAcrossBlockBoundaries) {
    const uint64_t B = 1 << 18;
    // With B = 2^18, k = 16383 puts b at 2^32 - 2^18; each d compares the count on (b - d - 1, b +
    // d] with the sieve.
    for (uint64_t k : {1ULL, 2ULL, 3ULL, 1000ULL, 8191ULL, 8192ULL, 16382ULL, 16383ULL}) {
        uint64_t b = k * B;
        for (uint64_t d : {1ULL, 2ULL, 100ULL})
            ASSERT_EQ(pix(b + d) - pix(b - d - 1), countbetween(b - d - 1, b + d)) << "around " << b;
    }
    // the longest walks, from both sides of a block's middle
    for (uint64_t k : {1ULL, 2ULL}) {
        uint64_t mid = k * B + B / 2;
        ASSERT_EQ(pix(mid - 1) - pix(k * B - 1), countbetween(k * B - 1, mid - 1)) << k;
        // The single step at mid checks that the count rises by exactly one when mid is prime.
        ASSERT_EQ(pix(mid) - pix(mid - 1), isprime(mid) ? 1 : 0) << k;
        ASSERT_EQ(pix((k + 1) * B - 1) - pix(mid), countbetween(mid, (k + 1) * B - 1)) << k;
    }
    EXPECT_EQ(pix(4294967295ULL), PIX_32B);
    // Together with the next check this requires MAX_SM_PRIME to be prime and no prime to lie
    // between it and 2^32 - 1.
    EXPECT_EQ(pix(MAX_SM_PRIME), PIX_32B);
    EXPECT_EQ(pix(MAX_SM_PRIME - 1), PIX_32B - 1);
}

TEST(ZHuntPrimes, NeighboursAgainstTrialDivision) {
    // The fixed points sit at 0 to 5 and around 2^16, 2^17, 2^18 and 2^32; 65521 is the largest
    // prime below 2^16 and 4294967291 the largest below 2^32.
    std::vector<uint64_t> points = {0, 1, 2, 3, 4, 5, 65519, 65520, 65521, 65522, 65535, 65536, 65537,
                                    65538, 65539, 131071, 131072, 262143, 262144, 4294705152ULL,
                                    4294967279ULL, 4294967280ULL, 4294967290ULL, 4294967291ULL,
                                    4294967292ULL, 4294967295ULL};
    std::mt19937_64 rng(601);
    for (int i = 0; i < 1500; i++)
        points.push_back(rng() >> (32 + rng() % 32));
    for (int i = 0; i < 300; i++)
        points.push_back(4294967295ULL - rng() % 3000);
    for (uint64_t v : points) {
        Z z;
        utoz(v, z.out());
        ASSERT_EQ(zisprime(z), isprime(v) ? 1 : 0) << v;
        uint64_t next = v < 2 ? 2 : v + 1;
        while (!isprime(next))
            next++;
        // From MAX_SM_PRIME upward no prime below 2^32 follows, and znextprime is expected to
        // return 0.
        ASSERT_EQ(znextprime(z), v >= MAX_SM_PRIME ? 0 : next) << v;
        uint64_t prev = 0;
        // For v of 2 or less prev stays 0, matching zprevprime's 0 for no smaller prime.
        if (v > 2)
            for (prev = v - 1; prev >= 2 && !isprime(prev); prev--)
                ;
        ASSERT_EQ(zprevprime(z), prev < 2 ? 0 : prev) << v;
    }
}

// Squares of primes are the numbers whose factor sits exactly at the square-root
// estimate; products just past the bitmap need the wheel.
TEST(ZHuntPrimes, SmallestFactorsAtTheSquareRoot) {
    for (uint64_t p : sieveprimes()) {
        uint64_t v = p * p;
        Z z;
        utoz(v, z.out());
        // zisprime is only checked below 2^32; the squares go up to just under 2^34.
        if (v < (1ULL << 32)) {
            ASSERT_EQ(zisprime(z), 0) << p << "^2";
        }
        // Above 65536 only primes with p % 8 == 1 get the smallfactor check, with the limit set to
        // the square itself.
        if (p < 65536 || p % 8 == 1) {
            ASSERT_EQ(smallfactor(z, v), p) << p << "^2";
        }
        if (p < 65536 || p == 65537 || p == 65539 || p == 70001) {
            ASSERT_EQ(zlfactor(z, 1000000), p) << p << "^2";
        }
    }
    // The largest product, 131071·4294967291, stays below 2^49 and fits in uint64_t.
    for (uint64_t p : {65537ULL, 65539ULL, 65543ULL, 131071ULL})
        for (uint64_t q : {3ULL, 65521ULL, 65537ULL, 131071ULL, 4294967291ULL}) {
            Z z, lim, f;
            utoz(p * q, z.out());
            utoz(131071, lim.out());
            uint64_t want = std::min(p, q);
            ASSERT_EQ(smallfactor(z, 131071), want) << p << "*" << q;
            // zfactor is expected to return 1 and store the smaller prime when it lies within the
            // limit 131071.
            ASSERT_EQ(zfactor(z, lim, f.out()), 1) << p << "*" << q;
            ASSERT_EQ(ztou(f), want) << p << "*" << q;
            // A limit one below the smaller prime leaves no factor to find, so 0 is expected.
            ASSERT_EQ(smallfactor(z, want - 1), 0u) << p << "*" << q;
        }
}

TEST(ZHuntPrimes, ProbablePrimeRoundsWithPrimeBases) {
    // The bases are 2 followed by the next 29 primes, 30 in all, used in order one per round.
    std::vector<unsigned long> bases = {2};
    for (uint64_t p : sieveprimes())
        if (p > 2 && bases.size() < 30)
            bases.push_back(p);
    // one strong round: does base a declare n a probable prime?
    auto strong = [](mpz_srcptr n, unsigned long a) {
        M nm1, d, x;
        mpz_sub_ui(nm1, n, 1);
        // n - 1 = 2^h·d with d odd, the split each strong round uses.
        long h = (long)mpz_scan1(nm1, 0);
        mpz_tdiv_q_2exp(d, nm1, h);
        M base;
        mpz_set_ui(base, a);
        mpz_powm(x, base, d, n);
        // a^d ≡ 1 or ≡ -1 (mod n) passes at once.
        if (cmpui(x, 1) == 0 || mpz_cmp(x, nm1) == 0)
            return true;
        // Up to h - 1 squarings: reaching -1 passes, while reaching 1 first proves n composite.
        for (long j = 1; j < h; j++) {
            mpz_powm_ui(x, x, 2, n);
            if (mpz_cmp(x, nm1) == 0)
                return true;
            if (cmpui(x, 1) == 0)
                return false;
        }
        return false;
    };
    // The expected answer for each number is computed below from the rounds themselves, never from
    // what the number is.
    const char *numbers[] = {"2047", "3277", "4033", "4681", "8321", "25326001", "3215031751",
                             "2152302898747", "3474749660383", "341550071728321",
                             "3825123056546413051", "318665857834031151167461",
                             "3317044064679887385961981", "18446744073709551557",
                             "340282366920938463463374607431768211297",
                             "170141183460469231731687303715884105727", "561", "1105", "6601"};
    Z one;
    itoz(1, one.out());
    for (const char *s : numbers)
        for (long count : {1L, 2L, 4L, 7L, 9L, 13L, -1L, -5L, -12L}) {
            M n(s);
            // The sign of count decides the extra checks; its magnitude gives the number of strong
            // rounds.
            long rounds = count < 0 ? -count : count;
            bool want = true;
            // A positive count also fails any n with an odd prime factor up to 101 other than n
            // itself; 2 is not in that list.
            if (count > 0)
                for (unsigned long p : {3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41, 43, 47, 53, 59, 61, 67, 71, 73, 79, 83, 89, 97, 101})
                    if (mpz_divisible_ui_p(n, p) && cmpui(n, p) != 0)
                        want = false;
            // At 32 bits or less a positive count expects mpz_probab_prime_p's answer, replacing
            // the trial-division result.
            if (count > 0 && mpz_sizeinbase(n, 2) <= 32)
                want = mpz_probab_prime_p(n, 30) != 0;
            else
                for (long i = 0; want && i < rounds; i++)
                    want = strong(n, bases[i]);
            Z zn(toz(n));
            ASSERT_EQ(zptest(zn, count, one), want ? TRUE : FALSE) << s << " count " << count;
            M neg;
            mpz_neg(neg, n);
            Z zneg(toz(neg));
            // A negated n must give the same answer as n.
            ASSERT_EQ(zptest(zneg, count, one), want ? TRUE : FALSE) << "-" << s << " count " << count;
        }
}

TEST(ZHuntPrimes, CandidateSearchesAgainstBruteForce) {
    Z one;
    itoz(1, one.out());
    // Only divisibility is tested, so the sign C++'s % gives a negative difference does not
    // matter: c = 7, res = -3, mod = 5 gives 10 % 5 = 0.
    auto classmate = [](long c, long res, long mod) {
        long am = mod < 0 ? -mod : mod;
        long d = (c - res) % am;
        return d == 0;
    };
    for (long z = 0; z <= 60; z++)
        for (long res = -4; res <= 9; res++)
            for (long mod = -5; mod <= 9; mod++) {
                Z zz, zr, zm;
                itoz(z, zz.out());
                itoz(res, zr.out());
                itoz(mod, zm.out());
                long next = -1, prev = -1;
                if (mod == 0) {
                    // With mod = 0 the only candidate is res itself, so next and prev are res when
                    // it is prime and on the right side of z.
                    if (res > z && isprime((uint64_t)res))
                        next = res;
                    if (res > 0 && res < z && isprime((uint64_t)res))
                        prev = res;
                } else {
                    // Some classes hold no prime at all, such as res = 4 with mod = 4, and the
                    // search then ends with next = -1.
                    for (long c = z + 1; c < z + 2000 && next < 0; c++)
                        if (classmate(c, res, mod) && isprime((uint64_t)c))
                            next = c;
                    // The downward search stops at 0, so prev also stays -1 when nothing smaller
                    // qualifies.
                    for (long c = z - 1; c >= 0 && prev < 0; c--)
                        if (classmate(c, res, mod) && isprime((uint64_t)c))
                            prev = c;
                }
                Z cn, cp;  // stay 0 when nothing is found
                // Both searches return TRUE only when a candidate was found, and cn and cp are
                // then compared with it.
                ASSERT_EQ(znextcand(zz, 1, one, zr, zm, cn.out()), next >= 0 ? TRUE : FALSE)
                    << "znextcand " << z << " " << res << " " << mod;
                ASSERT_EQ(ztoi(cn), next >= 0 ? next : 0) << "znextcand " << z << " " << res << " " << mod;
                ASSERT_EQ(zprevcand(zz, 1, one, zr, zm, cp.out()), prev >= 0 ? TRUE : FALSE)
                    << "zprevcand " << z << " " << res << " " << mod;
                ASSERT_EQ(ztoi(cp), prev >= 0 ? prev : 0) << "zprevcand " << z << " " << res << " " << mod;
            }
}

TEST(ZHuntPrimes, PrimeProductsAroundTheTableEnds) {
    for (long n : {0L, 1L, 2L, 3L, 51L, 52L, 53L, 54L, 65520L, 65521L, 65536L, 65537L, 65538L, 70001L}) {
        Z zn, p;
        itoz(n, zn.out());
        zpfact(zn, p.out());
        M want;
        // mpz_primorial_ui gives the product of all primes up to n, 1 for n = 0 and n = 1.
        mpz_primorial_ui(want, (unsigned long)n);
        ASSERT_TRUE(same(p, want)) << "zpfact " << n;
        // zlcmfact is not checked for n = 0.
        if (n < 1)
            continue;
        Z l;
        zlcmfact(zn, l.out());
        mpz_set_ui(want, 1);
        // lcm(1..n) is the product of the largest power of each prime up to n: n = 10 gives
        // 8·9·5·7 = 2520.
        for (uint64_t q : sieveprimes()) {  // the largest power of each prime up to n
            if ((long)q > n)
                break;
            uint64_t pk = q;
            // Comparing with n / q before multiplying keeps pk·q at or below n without
            // overflowing.
            while (pk <= (uint64_t)n / q)
                pk *= q;
            mpz_mul_ui(want, want, pk);
        }
        ASSERT_TRUE(same(l, want)) << "zlcmfact " << n;
    }
}
