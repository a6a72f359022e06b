// Primes: the prime count at the top of the 32-bit range, the next probable prime
// above a 1024-bit number against mpz_nextprime, and the probable-prime test of a
// 2048-bit prime against mpz_probab_prime_p. Each iteration runs both on the same
// operand; the reported time is ours and the counter "ratio" is ours over GMP's.
#include <benchmark/benchmark.h>

#include <chrono>

#include "integer/zmath.h"
#include "support/zgmp.h"

using namespace velk;
using namespace velktest;

namespace {

using clk = std::chrono::steady_clock;

double secs(clk::time_point a, clk::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

M randomodd(long bits, unsigned long seed) {
    gmp_randstate_t rs;
    gmp_randinit_default(rs);
    gmp_randseed_ui(rs, seed);
    M m;
    mpz_urandomb(m, rs, (mp_bitcnt_t)bits);
    mpz_setbit(m, (mp_bitcnt_t)bits - 1);
    mpz_setbit(m, 0);
    gmp_randclear(rs);
    return m;
}

void report(benchmark::State &state, double ours, double gmp) {
    state.counters["ratio"] = gmp > 0 ? ours / gmp : 0;
    state.counters["gmp_us"] = benchmark::Counter(gmp * 1e6 / (double)state.iterations());
}

void BM_zpix_top(benchmark::State &state) {
    ZVALUE z;
    utoz(MAX_SM_VAL, &z);
    for (auto _ : state)
        benchmark::DoNotOptimize(zpix(z));
    zrelease(z);
}

// A start in the middle of a block: the longest walk the count makes.
void BM_zpix_midblock(benchmark::State &state) {
    ZVALUE z;
    utoz((16382ULL << 18) + (1ULL << 17) - 1, &z);
    for (auto _ : state)
        benchmark::DoNotOptimize(zpix(z));
    zrelease(z);
}

// znextcand(z, 20, 0, 1, 1): the next integer above z passing 20 random rounds.
// A different start each iteration, so the gaps average out.
void BM_nextcand(benchmark::State &state) {
    long bits = state.range(0);
    ZVALUE count0, one;
    itoz(0, &count0);
    itoz(1, &one);
    double ours = 0, gmp = 0;
    unsigned long seed = 1;
    for (auto _ : state) {
        M start = randomodd(bits, seed++);
        ZVALUE z = toz(start), cand;
        M want;
        auto t0 = clk::now();
        int found = znextcand(z, 20, count0, one, one, &cand);
        auto t1 = clk::now();
        mpz_nextprime(want, start);
        auto t2 = clk::now();
        M got = tompz(cand);
        if (!found || mpz_cmp(got, want) != 0)
            state.SkipWithError("znextcand disagrees with mpz_nextprime");
        zrelease(cand);
        zrelease(z);
        ours += secs(t0, t1);
        gmp += secs(t1, t2);
        state.SetIterationTime(secs(t0, t1));
    }
    report(state, ours, gmp);
}

// The same 20 random-base Miller-Rabin rounds written with GMP's powm, for a
// comparison at equal work (mpz_probab_prime_p runs a BPSW test for up to 24 reps).
bool gmpmillerrabin(mpz_srcptr n, int rounds, gmp_randstate_t rs) {
    M nm1, d, b, x, range;
    mpz_sub_ui(nm1, n, 1);
    mp_bitcnt_t h = mpz_scan1(nm1, 0);
    mpz_fdiv_q_2exp(d, nm1, h);
    mpz_sub_ui(range, n, 3);
    for (int i = 0; i < rounds; i++) {
        mpz_urandomm(b, rs, range);
        mpz_add_ui(b, b, 2);
        mpz_powm(x, b, d, n);
        if (mpz_cmp_ui(x.v, 1) == 0 || mpz_cmp(x, nm1) == 0)
            continue;
        bool pass = false;
        for (mp_bitcnt_t j = 1; j < h && !pass; j++) {
            mpz_powm_ui(x, x, 2, n);
            pass = mpz_cmp(x, nm1) == 0;
        }
        if (!pass)
            return false;
    }
    return true;
}

// zptest(p, 20, 0) of a prime against mpz_probab_prime_p(p, 20) ("ratio") and
// against 20 rounds written with mpz_powm ("ratio_mr").
void BM_ptest(benchmark::State &state) {
    long bits = state.range(0);
    M start = randomodd(bits, 7), p;
    mpz_nextprime(p, start);
    ZVALUE z = toz(p), skip;
    itoz(0, &skip);
    gmp_randstate_t rs;
    gmp_randinit_default(rs);
    double ours = 0, gmp = 0, gmpmr = 0;
    for (auto _ : state) {
        auto t0 = clk::now();
        int r = zptest(z, 20, skip);
        auto t1 = clk::now();
        int g = mpz_probab_prime_p(p, 20);
        auto t2 = clk::now();
        bool mr = gmpmillerrabin(p, 20, rs);
        auto t3 = clk::now();
        if (!r || !g || !mr)
            state.SkipWithError("a prime failed the test");
        ours += secs(t0, t1);
        gmp += secs(t1, t2);
        gmpmr += secs(t2, t3);
        state.SetIterationTime(secs(t0, t1));
    }
    report(state, ours, gmp);
    state.counters["ratio_mr"] = gmpmr > 0 ? ours / gmpmr : 0;
    gmp_randclear(rs);
    zrelease(z);
}

} // namespace

BENCHMARK(BM_zpix_top)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_zpix_midblock)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_nextcand)->Arg(1024)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ptest)->Arg(2048)->UseManualTime()->Unit(benchmark::kMillisecond);
