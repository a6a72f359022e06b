// Primes below 2^32 and the probable-prime test, against a sieve in sampled
// windows and against GMP.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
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

// Odd primes below 2^16, the base of every window sieve here.
const std::vector<uint32_t> &baseprimes() {
    // Sieves odd numbers only: each prime p strikes p*p, p*p + 2p, and so on, because smaller odd
    // multiples already have a smaller factor and even multiples are never visited. With p below
    // 2^16, p*p fits in uint32_t. The static local is built on the first call and shared by every
    // later one.
    static const std::vector<uint32_t> primes = [] {
        std::vector<uint32_t> v;
        std::vector<bool> comp(1u << 16);
        for (uint32_t p = 3; p < (1u << 16); p += 2) {
            if (comp[p])
                continue;
            v.push_back(p);
            // For p above 255, p*p is already past 65535, so only the first few primes strike
            // anything and the rest are just collected.
            for (uint32_t m = p * p; m < (1u << 16); m += 2 * p)
                comp[m] = true;
        }
        return v;
    }();
    return primes;
}

// isprime[i] for lo + i, lo <= n < hi <= 2^32 + 2^17.
std::vector<bool> sievewindow(uint64_t lo, uint64_t hi) {
    // Starts all true, then clears 0 and 1, even numbers other than 2, and multiples of each odd
    // base prime. The bound on hi is what makes the result exact. Any composite below 2^32 + 2^17
    // + 1 = 65537^2 has a prime factor of at most 65536, and every such odd prime is in
    // baseprimes().
    std::vector<bool> isp(hi - lo, true);
    for (uint64_t n = lo; n < hi && n < 2; n++)
        isp[n - lo] = false;
    // lo + (lo & 1) is the first even number at or above lo; for example, lo = 7 starts at 8.
    for (uint64_t n = lo + (lo & 1); n < hi; n += 2)
        if (n != 2)
            isp[n - lo] = false;
    for (uint32_t p : baseprimes()) {
        uint64_t p2 = (uint64_t)p * p;
        // baseprimes() is ascending, so once p*p reaches hi, no later prime can strike anything in
        // the window.
        if (p2 >= hi)
            break;
        // Begins at p*p if that lies above lo, otherwise at the first multiple of p not below lo;
        // e.g. lo = 100, p = 7 gives (106 / 7) * 7 = 105. Either start is above p itself, so a
        // prime is never cleared. Even multiples get cleared a second time, which does no harm.
        uint64_t m = p2 > lo ? p2 : (lo + p - 1) / p * p;
        for (; m < hi; m += p)
            isp[m - lo] = false;
    }
    return isp;
}

// Builds an integer value from a 64-bit unsigned, which the tests below wrap in Z.
ZVALUE zu(uint64_t v) {
    ZVALUE z;
    utoz(v, &z);
    return z;
}

// Windows that cover the table edges and the ends of the 32-bit range.
const std::vector<std::pair<uint64_t, uint64_t>> &windows() {
    static const std::vector<std::pair<uint64_t, uint64_t>> w = {
        {0, 70000},                                 // the map, its edge and the wheel past it
        {262144 - 3000, 262144 + 3000},             // first block boundary
        {1000000000 - 500, 1000000000 + 500},
        {2147483648ULL - 500, 2147483648ULL + 500},
        {4294967296ULL - 1500, 4294967296ULL},      // the top of the range
    };
    return w;
}

// Runs fn(arg) through run_catching, expects it to report a failure, and returns the message it
// produced so it can be compared with the library's error text.
std::string catchmsg(void (*fn)(void *), void *arg) {
    std::string msg;
    EXPECT_FALSE(run_catching(fn, arg, &msg));
    return msg;
}

} // namespace

// pr_map stores one byte per 16 integers, with odd n at bit (n >> 1) & 7 of byte n / 16; for
// example, n = 37 is bit 2 of byte 2. smallprimes must list the odd primes below 2^16 in sieve
// order, followed by a 1 at index MAP_POPCNT.
TEST(ZPrimeTables, MapAndListMatchSieve) {
    auto isp = sievewindow(0, 65536);
    // count only advances on odd primes, because 2 is never visited, so smallprimes[0] must be 3.
    int count = 0;
    for (uint32_t n = 1; n < 65536; n += 2) {
        bool bit = (pr_map[n / 16] >> ((n >> 1) & 7)) & 1;
        ASSERT_EQ(bit, (bool)isp[n]) << n;
        if (isp[n]) {
            ASSERT_EQ(smallprimes[count], n);
            count++;
        }
    }
    EXPECT_EQ(count, MAP_POPCNT);
    EXPECT_EQ(smallprimes[MAP_POPCNT], 1);
    EXPECT_EQ(smallprimes[NXT_PFACT_VAL], 53);
}

// The wheel works modulo 2310 = 2*3*5*7*11 over odd residues, and 480 of those are coprime to it.
// jmpindex[k] describes the odd number 2k+1. A value of 0 or less is minus the rank of a coprime
// residue in the sorted list; a positive value is the gap to the next coprime odd. For example, r
// = 3 gives 10 (the next one is 13) and r = 13 gives -1.
TEST(ZPrimeTables, WheelFollowsItsRule) {
    auto coprime = [](unsigned r) { return r % 3 && r % 5 && r % 7 && r % 11; };
    std::vector<unsigned> residues;
    for (unsigned r = 1; r < 2310; r += 2)
        if (coprime(r))
            residues.push_back(r);
    ASSERT_EQ(residues.size(), 480u);
    for (unsigned k = 0; k < 1155; k++) {
        unsigned r = 2 * k + 1;
        if (coprime(r)) {
            // residues is built in ascending order, so lower_bound finds r's position, and that
            // position is its rank.
            unsigned rank = (unsigned)(std::lower_bound(residues.begin(), residues.end(), r) - residues.begin());
            EXPECT_EQ(jmpindex[k], -(int)rank) << r;
        } else {
            unsigned next = r + 2;
            // The loop ends by 2311 at the latest, which is 1 mod 2310 and so coprime.
            while (!coprime(next))
                next += 2;
            EXPECT_EQ(jmpindex[k], (int)(next - r)) << r;
        }
    }
    // jmptable[i] is the step from residue i to the next one. The last step wraps round to 2311,
    // so the step after 2309 = 2310 - 1 is 2.
    for (size_t i = 0; i < 480; i++) {
        unsigned next = i + 1 < 480 ? residues[i + 1] : 2311;
        EXPECT_EQ(jmptable[i], next - residues[i]) << i;
    }
    EXPECT_EQ(lastjmp, &jmptable[479]);
    // (65537 / 2) % 1155 works out to 428, and 65537 mod 2310 = 857 = 2*428 + 1, so index 428 is
    // where 65537 falls on the wheel.
    EXPECT_EQ(jmpindex[428], jmpindex[(65537 / 2) % 1155]);
}

// pixcount_low[k] must be the number of primes below 1024k for k = 0 .. 256, a running count over
// 1024-wide blocks up to 2^18.
TEST(ZPrimeTables, CountsSqrtsAndProducts) {
    auto isp = sievewindow(0, 262144);
    unsigned c = 0;
    for (unsigned k = 0; k <= 256; k++) {
        EXPECT_EQ(pixcount_low[k], c) << k;
        // The k < 256 guard keeps the last round from counting past the sieve; that round only
        // checks the final total.
        for (unsigned n = 1024 * k; k < 256 && n < 1024 * (k + 1); n++)
            c += isp[n];
    }
    // highbit_byte[x] is the index of the top set bit, with 0 for both 0 and 1.
    for (unsigned x = 0; x < 256; x++)
        EXPECT_EQ(highbit_byte[x], x < 2 ? 0 : 31 - __builtin_clz(x)) << x;
    // sqrt_pow2[k] is floor(sqrt(2^k)) as GMP computes it; for example, k = 5 gives floor(5.66) =
    // 5.
    for (unsigned k = 0; k < 64; k++) {
        M r, p;
        mpz_ui_pow_ui(p, 2, k);
        mpz_sqrt(r, p);
        EXPECT_EQ(sqrt_pow2[k], mpz_get_ui(r)) << k;
    }
    // pfact_table[n] is the product of all primes up to n, checked for every n up to
    // MAX_PFACT_VAL.
    for (unsigned n = 0; n <= MAX_PFACT_VAL; n++) {
        M p;
        mpz_primorial_ui(p, n);
        EXPECT_EQ(pfact_table[n], mpz_get_ui(p)) << n;
    }
}

// The block counts are generated offline; check their total and sieve a sample.
TEST(ZPrimeTables, BlockCountsSumAndSample) {
    // pixcount_block holds one count per 2^18-wide block, so its sum must equal the number of
    // primes over all blocks.
    long sum = 0;
    for (unsigned short c : pixcount_block)
        sum += c;
    EXPECT_EQ(sum, PIX_32B);
    // A fixed seed keeps the sampled blocks the same on every run.
    std::mt19937_64 rng(5);
    // Block k covers [k * 2^18, (k+1) * 2^18); blocks 0 to 16383 span 0 .. 2^32, and the last one
    // ends exactly at 2^32.
    std::vector<uint64_t> blocks = {0, 1, 8191, 16383};
    for (int i = 0; i < 4; i++)
        blocks.push_back(rng() % 16384);
    for (uint64_t k : blocks) {
        auto isp = sievewindow(k << 18, (k + 1) << 18);
        long c = 0;
        for (bool b : isp)
            c += b;
        EXPECT_EQ(pixcount_block[k], c) << "block " << k;
    }
}

// Every integer in each window is checked, so zisprime must give exactly 1 or 0 for each value
// below 2^32.
TEST(ZPrime, IsPrimeMatchesSieveInWindows) {
    for (auto [lo, hi] : windows()) {
        auto isp = sievewindow(lo, hi);
        for (uint64_t n = lo; n < hi; n++) {
            Z z(zu(n));
            ASSERT_EQ(zisprime(z), isp[n - lo] ? 1 : 0) << n;
        }
    }
    // Squares of the largest table primes and their neighbours must not slip through.
    for (uint64_t p : {65521ULL, 65519ULL, 65497ULL, 65537ULL}) {
        // Only products below 2^32 are kept. 65537^2 is past that, while 65521^2 = 4293001441 and
        // its odd neighbours are checked against GMP's test with 30 rounds.
        for (uint64_t n : {p * p, p * p - 2, p * p + 2}) {
            if (n >= (1ULL << 32))
                continue;
            Z z(zu(n));
            M m;
            mpz_set_ui(m, n);
            EXPECT_EQ(zisprime(z), mpz_probab_prime_p(m, 30) ? 1 : 0) << n;
        }
    }
}

// Signs are ignored, so -7 and -2 count as prime. Odd values of 2^32 and more give -1, while even
// ones are still answered with 0.
TEST(ZPrime, IsPrimeEdges) {
    struct Case {
        const char *n;
        int want;
    } cases[] = {
        {"0", 0}, {"1", 0}, {"2", 1}, {"3", 1}, {"4", 0}, {"-7", 1}, {"-2", 1}, {"-1", 0},
        {"65521", 1}, {"65537", 1}, {"65535", 0}, {"4294967291", 1}, {"4294967295", 0},
        {"4294967296", 0},          // even: decided before the digit count
        {"4294967297", -1}, {"-4294967297", -1}, {"18446744073709551616", 0},
    };
    for (auto &c : cases) {
        M m(c.n);
        Z z(toz(m));
        EXPECT_EQ(zisprime(z), c.want) << c.n;
    }
}

// The sieve runs 400 past hi so that the next prime after each n below hi lies inside it. For the
// top window that reaches 2^32 + 400, still within sievewindow's bound.
TEST(ZPrime, NextAndPreviousPrimeInWindows) {
    for (auto [lo, hi] : windows()) {
        auto isp = sievewindow(lo, hi + 400);
        // next: walk down keeping the next prime seen; prev: walk up
        uint64_t next = 0;
        // Walking downward, next always holds the smallest prime above n found so far.
        for (uint64_t n = hi + 399; n-- > lo;) {
            if (n + 1 < hi + 400 && isp[n + 1 - lo])
                next = n + 1;
            // Values at or above hi only feed next, and n is skipped while no prime above it is
            // known yet.
            if (n >= hi || next == 0)
                continue;
            Z z(zu(n));
            // znextprime must give 2 below 2, 0 from MAX_SM_PRIME on, and the next prime
            // otherwise. next_prime is only compared in the range where it has to agree.
            FULL want = n < 2 ? 2 : (n >= MAX_SM_PRIME ? 0 : next);
            ASSERT_EQ(znextprime(z), want) << n;
            if (n > 2 && n < MAX_SM_PRIME) {
                ASSERT_EQ(next_prime(n), want) << n;
            }
        }
        // prev holds the largest prime below n. It is compared once it is known, or from the start
        // of the window that begins at 0, where 0 is the right answer for 0, 1 and 2.
        uint64_t prev = 0;
        for (uint64_t n = lo; n < hi; n++) {
            Z z(zu(n));
            if (prev != 0 || lo == 0) {
                ASSERT_EQ(zprevprime(z), prev) << n;
            }
            if (isp[n - lo])
                prev = n;
        }
    }
}

TEST(ZPrime, NextPrimeAgainstGmp) {
    std::mt19937_64 rng(11);
    for (int i = 0; i < 300; i++) {
        // Shifting by 32 + (0..31) spreads the sizes from 32 bits down to a single bit.
        uint64_t n = rng() >> (32 + rng() % 32);
        // From MAX_SM_PRIME on, znextprime gives 0, so GMP is only consulted below it.
        if (n >= MAX_SM_PRIME)
            continue;
        M m, want;
        mpz_set_ui(m, n);
        mpz_nextprime(want, m);
        Z z(zu(n));
        EXPECT_EQ(znextprime(z), mpz_get_ui(want)) << n;
    }
    // next_prime is exact past the last 32-bit prime too
    EXPECT_EQ(next_prime(MAX_SM_PRIME), 4294967311ULL);
    EXPECT_EQ(next_prime(MAX_SM_VAL), 4294967311ULL);
    EXPECT_EQ(next_prime(0), 3u);
    EXPECT_EQ(next_prime(2), 3u);
    EXPECT_EQ(next_prime(65519), 65521u);
    EXPECT_EQ(next_prime(65521), 65537u);
}

// Negative inputs use the magnitude, so -10 gives 11 and 7. A 0 means no such prime: after
// 4294967291, or below 2. Magnitudes of 2^32 or more give 1 in both directions.
TEST(ZPrime, NeighbourEdges) {
    struct Case {
        const char *n;
        FULL next, prev;
    } cases[] = {
        {"0", 2, 0}, {"1", 2, 0}, {"2", 3, 0}, {"3", 5, 2}, {"4", 5, 3}, {"-10", 11, 7},
        {"65521", 65537, 65519}, {"65522", 65537, 65521}, {"65537", 65539, 65521},
        {"65538", 65539, 65537}, {"4294967290", 4294967291ULL, 4294967279ULL},
        {"4294967291", 0, 4294967279ULL}, {"4294967295", 0, 4294967291ULL},
        {"4294967296", 1, 1}, {"-18446744073709551617", 1, 1},
    };
    for (auto &c : cases) {
        M m(c.n);
        Z z(toz(m));
        EXPECT_EQ(znextprime(z), c.next) << c.n;
        EXPECT_EQ(zprevprime(z), c.prev) << c.n;
    }
}

// zpix counts primes up to and including n, so 1023 and 1024 both give 172 while 4294967290 and
// 4294967291 differ by one. Negatives give 0, and 2^32 or more gives -1.
TEST(ZPrime, PixKnownValues) {
    struct Case {
        const char *n;
        long want;
    } cases[] = {
        {"-5", 0}, {"0", 0}, {"1", 0}, {"2", 1}, {"3", 2}, {"1023", 172}, {"1024", 172},
        {"1000", 168}, {"10000", 1229}, {"65520", 6541}, {"65521", 6542}, {"100000", 9592},
        {"1000000", 78498}, {"10000000", 664579}, {"100000000", 5761455},
        {"1000000000", 50847534}, {"4294967291", 203280221}, {"4294967290", 203280220},
        {"4294967295", 203280221}, {"4294967296", -1}, {"-4294967296", 0},
    };
    for (auto &c : cases) {
        M m(c.n);
        Z z(toz(m));
        EXPECT_EQ(zpix(z), c.want) << c.n;
    }
}

// Differences of zpix across a window equal the sieve's count, on both sides of the
// midpoints where the count switches from walking up to walking down.
TEST(ZPrime, PixMatchesSieveInWindows) {
    // Starting from zpix(lo), c adds one for each prime up to x, so it stays the count of primes
    // up to x. The sieve reaches hi + 1 so that isp[hi - lo] exists, and step samples every
    // step-th x.
    auto check = [](uint64_t lo, uint64_t hi, uint64_t step) {
        auto isp = sievewindow(lo, hi + 1);
        Z zlo(zu(lo));
        long c = zpix(zlo);
        for (uint64_t x = lo + 1; x <= hi; x++) {
            c += isp[x - lo];
            if ((x - lo) % step == 0) {
                Z z(zu(x));
                ASSERT_EQ(zpix(z), c) << x;
            }
        }
    };
    check(0, 70000, 1);
    check(200 * 1024 + 400, 200 * 1024 + 700, 1);          // bit 9 flips in here
    check((5ULL << 18) + (1 << 17) - 40, (5ULL << 18) + (1 << 17) + 40, 8);  // bit 17 flips
    // Here the sieve ends exactly at 2^32.
    check(4294967296ULL - 300, 4294967295ULL, 1);          // the last block
}

TEST(ZPrime, SmallFactorAgainstTrialDivision) {
    // least returns the smallest prime factor of n, or n itself when n is prime or 1.
    auto least = [](uint64_t n) -> uint64_t {
        if (n % 2 == 0)
            return 2;
        for (uint64_t p = 3; p * p <= n; p += 2)
            if (n % p == 0)
                return p;
        return n;
    };
    std::mt19937_64 rng(3);
    for (int i = 0; i < 3000; i++) {
        // The shift of up to 39 bits spreads the sizes, and the | 1 makes n odd before any
        // capping.
        uint64_t n = (rng() >> (rng() % 40)) | 1;
        // Above 2^44, shifting by 20 keeps trial divisors below 2^22. The shifted value may be
        // even, and least answers that with 2.
        if (n > (1ULL << 44))
            n >>= 20;  // keep the reference quick
        // One limit in three is below 2000; the rest are 2^32 - 1.
        uint64_t lim = rng() % 3 == 0 ? rng() % 2000 : 0xffffffffULL;
        uint64_t f = least(n);
        // smallfactor must report a factor only when it is proper (below n) and within the limit,
        // and 0 otherwise; n = 1 has no such factor.
        uint64_t want = (f < n && f <= lim) ? f : 0;
        if (n == 1)
            want = 0;
        Z z(zu(n));
        ASSERT_EQ(smallfactor(z, lim), want) << n << " limit " << lim;
    }
    // a factor just past the table and one found by the wheel
    EXPECT_EQ(smallfactor(Z(zu(65537ULL * 65539ULL)), 1ULL << 32), 65537u);
    EXPECT_EQ(smallfactor(Z(zu(65539ULL * 4294967291ULL)), 1ULL << 32), 65539u);
    // With limit 65538, the factor 65539 is just out of reach.
    EXPECT_EQ(smallfactor(Z(zu(65539ULL * 4294967291ULL)), 65538), 0u);
}

// A prime, and 2 itself, have no proper factor whatever the limit.
TEST(ZPrime, SmallFactorEdges) {
    for (uint64_t p : {3ULL, 5ULL, 65519ULL, 65521ULL})
        for (uint64_t lim : {0ULL, 3ULL, 100ULL, 70000ULL, 1ULL << 40})
            EXPECT_EQ(smallfactor(Z(zu(p)), lim), 0u) << p << " " << lim;
    EXPECT_EQ(smallfactor(Z(zu(2)), 100), 0u);
    EXPECT_EQ(smallfactor(Z(zu(10)), 100), 2u);
    EXPECT_EQ(smallfactor(Z(zu(10)), 1), 0u);
    EXPECT_EQ(smallfactor(Z(zu(15)), 2), 0u);
    EXPECT_EQ(smallfactor(Z(zu(15)), 4), 3u);   // an even limit counts as the odd below
    EXPECT_EQ(smallfactor(Z(zu(25)), 4), 0u);
    // The limit is inclusive. By contrast, 25 with limit 4 gives 0 because its only factor, 5, is
    // above the limit.
    EXPECT_EQ(smallfactor(Z(zu(9)), 3), 3u);
}

// Numbers of two and more digits: p times a power of a prime above 140000, so
// nothing smaller than p divides them.
TEST(ZPrime, SmallFactorOfLongNumbers) {
    // n = p * q^e, where q is the first prime at or above 140000 plus a random offset, so q lies
    // between 2^17 and 2^18. e = digits * 32 / 18, for example 3 for 2 digits and 355 for 200.
    Operands gen(9);
    const uint64_t ps[] = {3, 101, 65519, 65521, 65537, 65539, 131071};
    for (uint64_t p : ps) {
        for (long digits : {2L, 10L, 200L}) {
            M q, c, n;
            mpz_set_ui(q, 140000 + (unsigned long)gen.below(100000));
            mpz_nextprime(q, q);
            mpz_pow_ui(c, q, (unsigned long)(digits * 32 / 18));
            mpz_mul_ui(n, c, p);
            // The sign is flipped at random, so both signs must give the same factor.
            if (gen.below(2))
                mpz_neg(n, n);
            Z z(toz(n));
            // Limit 140000 is below q, so p is the only prime factor in reach, and limit p - 1
            // excludes it. zfactor with limit p returns 1 and stores p in f.
            EXPECT_EQ(smallfactor(z, 140000), p) << p << " " << digits;
            EXPECT_EQ(smallfactor(z, p - 1), 0u) << p << " " << digits;
            Z f, lim(zu(p));
            EXPECT_EQ(zfactor(z, lim, f.out()), 1);
            EXPECT_EQ(ztou(f), p);
        }
    }
}

// 91 = 7 * 13. zfactor returns 1 with the least factor when it is within the limit, and 0 when it
// is not or when the number is prime. It returns -1 for a limit of 2^32 and 0 for a negative
// limit. The output pointer may be nullptr.
TEST(ZPrime, FactorResultCodes) {
    Z f;
    EXPECT_EQ(zfactor(Z(zu(91)), Z(zu(100)), f.out()), 1);
    EXPECT_EQ(ztou(f), 7u);
    EXPECT_EQ(zfactor(Z(zu(91)), Z(zu(5)), nullptr), 0);
    EXPECT_EQ(zfactor(Z(zu(13)), Z(zu(100)), nullptr), 0);
    EXPECT_EQ(zfactor(Z(zu(91)), Z(zu(1ULL << 32)), nullptr), -1);
    M neg("-100");
    EXPECT_EQ(zfactor(Z(zu(91)), Z(toz(neg)), nullptr), 0);
}

TEST(ZPrime, PfactAgainstGmp) {
    for (uint64_t n : {0ULL, 1ULL, 2ULL, 13ULL, 52ULL, 53ULL, 54ULL, 1000ULL, 65536ULL, 65537ULL,
                       65538ULL, 100003ULL}) {
        Z r;
        zpfact(Z(zu(n)), r.out());
        M want;
        mpz_primorial_ui(want, n);
        M got = tompz(r);
        ASSERT_TRUE(zvalid(r));
        EXPECT_EQ(mpz_cmp(got, want), 0) << n;
    }
    // The product of primes up to 52 is 614889782588491410 and still fits in 64 bits, while
    // multiplying by 53 passes 2^64, so b must equal a * 53 across that carry.
    Z a, b;
    zpfact(Z(zu(52)), a.out());
    zpfact(Z(zu(53)), b.out());
    EXPECT_EQ(ztou(a), 614889782588491410ULL);
    M ma = tompz(a), mb = tompz(b);
    mpz_mul_ui(ma, ma, 53);
    EXPECT_EQ(mpz_cmp(ma, mb), 0);
}

TEST(ZPrime, LcmfactAgainstGmp) {
    // want accumulates lcm(1..n) across the ascending stops, with n continuing where the previous
    // stop ended, so each stop is compared with the lcm of 1 through stop.
    M want;
    mpz_set_ui(want, 1);
    uint64_t n = 1;
    for (uint64_t stop : {1ULL, 2ULL, 10ULL, 64ULL, 1000ULL, 65536ULL, 65600ULL, 70000ULL}) {
        for (; n <= stop; n++)
            mpz_lcm_ui(want, want, n);
        Z r;
        zlcmfact(Z(zu(stop)), r.out());
        M got = tompz(r);
        EXPECT_EQ(mpz_cmp(got, want), 0) << stop;
    }
    Z r;
    zlcmfact(Z(zu(10)), r.out());
    // lcm(1..10) = 8 * 9 * 5 * 7 = 2520.
    EXPECT_EQ(ztou(r), 2520u);
}

TEST(ZPrime, ProductRefusals) {
    struct Case {
        const char *n;
        void (*fn)(ZVALUE, ZVALUE *);
        const char *msg;
    } cases[] = {
        {"-1", zpfact, "Negative argument for factorial"},
        {"16777216", zpfact, "Very large factorial"},
        {"4294967296", zpfact, "Very large factorial"},
        {"0", zlcmfact, "Non-positive argument for lcmfact"},
        {"-4294967296", zlcmfact, "Non-positive argument for lcmfact"},
        {"16777216", zlcmfact, "Very large lcmfact"},
    };
    // Arg bundles the input and the function because the catching wrapper passes a single pointer.
    // The capture-free lambda converts to a plain function pointer.
    for (auto &c : cases) {
        struct Arg {
            ZVALUE n;
            void (*fn)(ZVALUE, ZVALUE *);
        };
        M m(c.n);
        Z z(toz(m));
        Arg a{z, c.fn};
        EXPECT_EQ(catchmsg([](void *p) {
                      auto *a = (Arg *)p;
                      ZVALUE r;
                      a->fn(a->n, &r);
                      // zrelease is only reached if the call returns normally.
                      zrelease(r);
                  }, &a),
                  c.msg)
            << c.n;
    }
}

// The answer is the least prime factor p when it is among the first count primes
// and not above the search limit (about the square root); else 1.
TEST(ZPrime, LfactorCountsPrimes) {
    // pi[i] counts the primes up to i, with 2 included, so pi[p] is p's position among the primes;
    // for example, pi[3] = 2.
    auto isp = sievewindow(0, 1 << 20);
    std::vector<long> pi(1 << 20);
    for (size_t i = 1; i < pi.size(); i++)
        pi[i] = pi[i - 1] + isp[i];
    struct Case {
        const char *cofactor;  // multiplied by p; a prime above p or 1
        uint64_t p;
    } cases[] = {
        {"1", 3}, {"3", 3}, {"101", 97}, {"65537", 65521}, {"65539", 65537}, {"1000003", 100003},
        {"4294967291", 65537}, {"18446744073709551557", 131071},
        {"340282366920938463463374607431768211297", 3},
        {"340282366920938463463374607431768211297", 65521},
        {"340282366920938463463374607431768211297", 70001},
    };
    for (auto &c : cases) {
        M n(c.cofactor);
        mpz_mul_ui(n, n, c.p);
        ASSERT_TRUE(isp[c.p]) << c.p;
        long k = pi[c.p];
        // When the cofactor is 1, n equals p and is prime, so zlfactor must give 1 for every
        // count.
        bool composite = mpz_cmp_ui(n.v, c.p) != 0;
        for (int neg = 0; neg < 2; neg++) {
            if (neg)
                mpz_neg(n, n);
            Z z(toz(n));
            for (long count : {k - 1, k, k + 1, k + 1000, 203280221L}) {
                // p is found only when at least k primes are searched; a count of k - 1 stops just
                // before it.
                FULL want = (composite && count >= k) ? c.p : 1;
                EXPECT_EQ(zlfactor(z, count), want) << c.cofactor << " * " << c.p << " count " << count;
            }
        }
    }
    struct Edge {
        const char *n;
        long count;
        FULL want;
    } edges[] = {
        {"15", 0, 1}, {"15", -3, 1}, {"2", 5, 1}, {"-2", 5, 1}, {"0", 5, 1}, {"1", 5, 1},
        {"10", 1, 2}, {"-4", 9, 2}, {"15", 1, 1}, {"15", 2, 3}, {"9", 2, 3}, {"25", 2, 1},
        {"25", 3, 5}, {"4294967291", 300000, 1}, {"4294967297", 116, 641}, {"4294967297", 115, 1},
    };
    // Counts of 0 or less, and the inputs 0, 1, 2 and -2, give 1. 15 needs two primes (2 and 3) to
    // find 3, and 25 needs three. 4294967297 = 641 * 6700417, and 641 is the 116th prime, so a
    // count of 116 finds it and 115 does not.
    for (auto &e : edges) {
        M m(e.n);
        Z z(toz(m));
        EXPECT_EQ(zlfactor(z, e.count), e.want) << e.n << " count " << e.count;
    }
}

// ---- the probable-prime test and the candidate searches

namespace {

// Runs the body with the Montgomery threshold set, so either form of the rounds
// can be chosen for any size.
struct Redc2 : ConfCopy {
    // Stores redc2 into c, the config copy that ConfCopy holds.
    explicit Redc2(int redc2) { c.redc2 = redc2; }
};

// Runs zptest on n with skip given as a long; the other overload takes decimal strings for both.
int ptest(mpz_srcptr n, long count, long skip) {
    Z z(toz(n)), s;
    itoz(skip, s.out());
    return zptest(z, count, s);
}

int ptest(const char *n, long count, const char *skip) {
    M mn(n), ms(skip);
    Z z(toz(mn)), s(toz(ms));
    return zptest(z, count, s);
}

} // namespace

TEST(ZPtest, SmallCasesAndTrialDivision) {
    struct Case {
        const char *n;
        long count;
        const char *skip;
        int want;
    } cases[] = {
        {"0", 5, "1", FALSE}, {"1", 5, "1", FALSE}, {"-1", 5, "1", FALSE}, {"2", 5, "1", TRUE},
        {"-2", 5, "1", TRUE}, {"3", 0, "1", TRUE}, {"4", 5, "1", FALSE}, {"-7", 1, "1", TRUE},
        {"25", 1, "7", FALSE},          // one digit: answered exactly
        {"25", -1, "7", TRUE},          // negative count: no sieve, and 7 is a liar for 25
        {"9", -1, "1", FALSE},
        {"7", -20, "1", TRUE},          // the prime bases stop before reaching 7
        {"4294967291", 1, "1", TRUE},
        // two digits and more: a factor up to 101 decides; count 0 trusts the rest
        {"18446744073709551617", 0, "1", TRUE},   // 2^64 + 1 = 274177 * 67280421310721
        {"18446744073709551617", 1, "1", TRUE},   // a strong pseudoprime to base 2
        {"18446744073709551617", 2, "1", FALSE},  // that base 3 exposes
        {"36893488147419103233", 0, "1", FALSE},  // 2^65 + 1, divisible by 3
    };
    // Each case runs at three redc2 thresholds, so both forms of the rounds must give the same
    // answer.
    for (auto &c : cases)
        for (int redc2 : {1, 25, 1000}) {
            Redc2 r(redc2);
            EXPECT_EQ(ptest(c.n, c.count, c.skip), c.want) << c.n << " " << c.count << " redc2 " << redc2;
        }
}

// A strong pseudoprime to every prime base up to 31 that 37 exposes.
TEST(ZPtest, StrongPseudoprimeToBasesBelow37) {
    const char *n = "3825123056546413051";
    for (int redc2 : {1, 1000}) {
        Redc2 r(redc2);
        EXPECT_EQ(ptest(n, 11, "1"), TRUE) << redc2;   // 2, 3, ..., 31
        EXPECT_EQ(ptest(n, 12, "1"), FALSE) << redc2;  // ... and 37
        EXPECT_EQ(ptest(n, 1, "31"), TRUE) << redc2;
        EXPECT_EQ(ptest(n, 1, "37"), FALSE) << redc2;
        EXPECT_EQ(ptest(n, 7, "31"), FALSE) << redc2;  // 31, 32, ..., 37
        EXPECT_EQ(ptest(n, 20, "0"), FALSE) << redc2;  // random bases
    }
}

TEST(ZPtest, AgreesWithGmp) {
    Operands gen(21);
    // n is made odd, and p is the next prime after it. The skips cover random bases (0), prime
    // bases (1), and consecutive bases from a fixed start.
    for (long digits : {2L, 3L, 8L, 24L, 25L, 40L}) {
        for (int i = 0; i < 2; i++) {
            M n, p;
            gen.magnitude(n, digits);
            mpz_setbit(n, 0);
            mpz_nextprime(p, n);
            for (long skip : {0L, 1L, 12345L}) {
                EXPECT_EQ(ptest(p, 5, skip), TRUE) << digits << " skip " << skip;
                // n itself is compared with GMP at 25 rounds, whichever way it turns out.
                int want = mpz_probab_prime_p(n, 25) ? TRUE : FALSE;
                EXPECT_EQ(ptest(n, 5, skip), want) << digits << " skip " << skip;
            }
            // products of two primes dodge the trial division
            M q, pq;
            // q is the prime after p, so p * q has no small factor and must be caught by the
            // rounds themselves, with both random and prime bases.
            mpz_nextprime(q, p);
            mpz_mul(pq, p, q);
            EXPECT_EQ(ptest(pq, 2, 0), FALSE) << digits;
            EXPECT_EQ(ptest(pq, 2, 1), FALSE) << digits;
        }
    }
}

// A base that is a multiple of the number says nothing about it: such a round must
// not turn a prime into a composite.
TEST(ZPtest, BaseThatIsAMultipleCountsAsPassed) {
    Operands gen(4);
    for (long digits : {2L, 10L, 30L}) {
        M n, p, twop, pm1;
        gen.magnitude(n, digits);
        mpz_nextprime(p, n);
        mpz_mul_ui(twop, p, 2);
        mpz_sub_ui(pm1, p, 1);
        // mpz_get_str with a null buffer allocates each string, and they are freed below.
        char *ps = mpz_get_str(nullptr, 10, p), *twops = mpz_get_str(nullptr, 10, twop),
             *pm1s = mpz_get_str(nullptr, 10, pm1);
        for (int redc2 : {1, 1000}) {
            Redc2 r(redc2);
            EXPECT_EQ(ptest(ps, 1, ps), TRUE) << digits;     // base p
            EXPECT_EQ(ptest(ps, 3, twops), TRUE) << digits;  // bases 2p, 2p+1, 2p+2
            EXPECT_EQ(ptest(ps, 3, pm1s), TRUE) << digits;   // p-1, then p, then p+1
        }
        free(ps);
        free(twops);
        free(pm1s);
    }
}

TEST(ZPtest, RandomBasesComeFromTheGenerator) {
    M p("170141183460469231731687303715884105727");  // 2^127 - 1
    for (int redc2 : {1, 1000}) {
        Redc2 r(redc2);
        // randcmp returns FALSE for equal states. Prime bases (skip 1) must leave the generator
        // untouched, while random bases (skip 0) must advance it.
        RAND *before = randcopy(&randstate);
        EXPECT_EQ(ptest(p, 3, 1), TRUE);
        EXPECT_EQ(randcmp(before, &randstate), FALSE);
        EXPECT_EQ(ptest(p, 3, 0), TRUE);
        EXPECT_EQ(randcmp(before, &randstate), TRUE);
        randfree(before);
    }
}

TEST(ZPtest, MontgomeryRoundsMatchPlainOnes) {
    Operands gen(8);
    for (int i = 0; i < 20; i++) {
        M n;
        gen.magnitude(n, 1 + gen.below(12));
        mpz_setbit(n, 0);
        // Sizes run from 1 to 12 digits, forced odd, with values of 3 or less skipped.
        if (mpz_cmp_ui(n.v, 3) <= 0)
            continue;
        for (long skip : {1L, 77L, -5L}) {
            Z z(toz(n)), s;
            itoz(skip, s.out());
            // zredcptest is called directly with count 6 and compared with zptest at count -6
            // under redc2 = 1. They must agree for every skip, including a negative one.
            int viaredc = zredcptest(z, 6, s);
            Redc2 r(1);
            EXPECT_EQ(zptest(z, -6, s), viaredc) << i << " skip " << skip;
        }
    }
}

namespace {

struct CandCase {
    long z, res, mod;
};

// Exact primality of |n| from a sieve below 2^16 that is built once; |n| must be below 65536.
bool smallprime(long n) {
    static const std::vector<bool> isp = sievewindow(0, 1 << 16);
    return isp[n < 0 ? -n : n];
}

// The reference searches, over exact primality of the magnitude.
bool refnext(long z, long res, long mod, long *out) {
    // A zero modulus makes the class the single value res, which counts only if it is a prime
    // above z. Otherwise members are the numbers congruent to res modulo |mod|, and the double %
    // keeps the residue non-negative when n - res is negative.
    long m = mod < 0 ? -mod : mod;
    auto isp = smallprime;
    if (m == 0) {
        if (res > z && isp(res)) {
            *out = res;
            return true;
        }
        return false;
    }
    for (long n = z + 1; n < z + 2000; n++)  // ample for these moduli
        if ((((n - res) % m) + m) % m == 0 && isp(n)) {
            *out = n;
            return true;
        }
    return false;
}

bool refprev(long z, long res, long mod, long *out) {
    // The downward search stops at 0. With a zero modulus, res must be a prime strictly between 0
    // and z.
    long m = mod < 0 ? -mod : mod;
    auto isp = smallprime;
    if (m == 0) {
        if (res > 0 && res < z && isp(res)) {
            *out = res;
            return true;
        }
        return false;
    }
    for (long n = z - 1; n >= 0; n--)
        if ((((n - res) % m) + m) % m == 0 && isp(n)) {
            *out = n;
            return true;
        }
    return false;
}

// Passes each long as an integer value. On success it converts the found member back and releases
// it; out is left untouched when nothing is found.
int cand(bool next, long z, long count, long skip, long res, long mod, long *out) {
    Z zz, zs, zr, zm, c;
    itoz(z, zz.out());
    itoz(skip, zs.out());
    itoz(res, zr.out());
    itoz(mod, zm.out());
    ZVALUE got;
    int found = next ? znextcand(zz, count, zs, zr, zm, &got) : zprevcand(zz, count, zs, zr, zm, &got);
    if (found) {
        *out = ztoi(got);
        zrelease(got);
    }
    return found;
}

} // namespace

// Every small start, class and modulus (negative moduli name the same classes).
TEST(ZCand, SmallSearchesMatchReference) {
    for (long mod : {0L, 1L, 2L, 3L, 4L, 6L, 7L, 10L, 30L, -4L, -7L}) {
        long m = mod < 0 ? -mod : mod;
        // res runs from -2 to m + 1 so that residues outside 0 .. m-1 are covered too; with
        // modulus 0 it runs up to 39 as the single candidate.
        for (long res = -2; res < (m ? m + 2 : 40); res++) {
            for (long z = 0; z < 130; z++) {
                long want, got;
                bool wf = refnext(z, res, mod, &want);
                // count 1 and skip 1 keep the rounds deterministic.
                int gf = cand(true, z, 1, 1, res, mod, &got);
                ASSERT_EQ(gf, wf ? TRUE : FALSE) << "next " << z << " " << res << " mod " << mod;
                if (wf) {
                    ASSERT_EQ(got, want) << "next " << z << " " << res << " mod " << mod;
                }
                wf = refprev(z, res, mod, &want);
                gf = cand(false, z, 1, 1, res, mod, &got);
                ASSERT_EQ(gf, wf ? TRUE : FALSE) << "prev " << z << " " << res << " mod " << mod;
                if (wf) {
                    ASSERT_EQ(got, want) << "prev " << z << " " << res << " mod " << mod;
                }
            }
        }
    }
}

TEST(ZCand, Edges) {
    struct Case {
        bool next;
        long z, res, mod;
        int found;
        long want;
    } cases[] = {
        {false, 5, 0, 7, FALSE, 0},    // the modulus 7 is not below 5
        {false, 8, 0, 7, TRUE, 7},
        {false, 7, 0, 7, FALSE, 0},
        {true, 10, 1, -4, TRUE, 13},   // a negative modulus walks upward all the same
        {false, 20, 1, -4, TRUE, 17},
        {false, 16, 2, 7, TRUE, 2},    // found only as the even member skipped over
        {true, 0, 0, 1, TRUE, 2},
        {true, 1, 0, 1, TRUE, 2},
        {false, 2, 0, 1, FALSE, 0},
        {false, 3, 0, 1, TRUE, 2},
        {true, 10, 4, 6, FALSE, 0},
        {false, 100, 3, 6, TRUE, 3},
        {true, 10, 13, 0, TRUE, 13},
        {true, 13, 13, 0, FALSE, 0},
        {true, 10, 12, 0, FALSE, 0},
        {false, 10, 7, 0, TRUE, 7},
        {false, 7, 7, 0, FALSE, 0},
    };
    for (auto &c : cases) {
        long got = -1;
        int found = cand(c.next, c.z, 1, 1, c.res, c.mod, &got);
        EXPECT_EQ(found, c.found) << (c.next ? "next " : "prev ") << c.z << " " << c.res << " " << c.mod;
        if (found && c.found) {
            EXPECT_EQ(got, c.want) << (c.next ? "next " : "prev ") << c.z << " " << c.res << " " << c.mod;
        }
    }
}

TEST(ZCand, LargeSearchesAgainstGmp) {
    Operands gen(17);
    for (long digits : {3L, 7L, 20L, 26L}) {  // both forms of the rounds
        for (int i = 0; i < 3; i++) {
            M z, want;
            gen.magnitude(z, digits);
            Z zz(toz(z)), zero, one;
            itoz(0, zero.out());
            itoz(1, one.out());
            ZVALUE got;
            // Modulus 1 with residue 0 admits every integer, so znextcand must match GMP's next
            // prime.
            ASSERT_EQ(znextcand(zz, 10, zero, zero, one, &got), TRUE);
            mpz_nextprime(want, z);
            M g = tompz(got);
            EXPECT_EQ(mpz_cmp(g, want), 0) << digits;
            zrelease(got);

            // a class with a random modulus, both ways
            long mod = 2 + gen.below(5000), res = gen.below(mod);
            M mm, step;
            mpz_set_si(mm, mod);
            Z zm(toz(mm)), zr;
            itoz(res, zr.out());
            for (int next = 0; next < 2; next++) {
                M c, r;
                // Reducing c = z - res floor-wise gives r in 0 .. mod-1. The first member above z
                // is z + (mod - r), which is z + mod when z is itself a member. The last member
                // below z is z - r, or z - mod when r = 0.
                mpz_sub_ui(c, z, (unsigned long)res);
                mpz_fdiv_r(r, c, mm);
                if (next) {
                    mpz_sub(c, mm, r);
                    mpz_add(c, z, c);  // first member above z
                } else {
                    mpz_sub(c, z, mpz_sgn(r.v) ? r : mm);  // last member below z
                }
                M g2;
                mpz_gcd(g2, c, mm);
                // Every member of the class shares gcd(c, mod), so a gcd above 1 rules out a prime
                // at these sizes and the search must report none. Otherwise c steps by mod until
                // GMP says it is prime.
                bool expectfound = mpz_cmp_ui(g2.v, 1) == 0;
                while (expectfound && !mpz_probab_prime_p(c, 25)) {
                    if (next)
                        mpz_add(c, c, mm);
                    else
                        mpz_sub(c, c, mm);
                }
                int found = next ? znextcand(zz, 10, one, zr, zm, &got) : zprevcand(zz, 10, one, zr, zm, &got);
                ASSERT_EQ(found, expectfound ? TRUE : FALSE) << digits << " mod " << mod;
                if (found) {
                    M g3 = tompz(got);
                    EXPECT_EQ(mpz_cmp(g3, c), 0) << digits << " mod " << mod << " res " << res;
                    zrelease(got);
                }
            }
        }
    }
}
