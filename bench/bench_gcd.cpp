// zgcd against mpz_gcd on random operands of equal bit length; each of our runs
// reports its time relative to GMP's on the same operands as the counter "vs_gmp".
#include <benchmark/benchmark.h>
#include <gmp.h>

#include <chrono>

#include "integer/zmath.h"
#include "support/zgmp.h"

using namespace velk;
using namespace velktest;

namespace {

struct GcdOperands {
    M a, b;
    explicit GcdOperands(long bits) {
        gmp_randstate_t st;
        gmp_randinit_default(st);
        gmp_randseed_ui(st, (unsigned long)bits);
        mpz_urandomb(a, st, (mp_bitcnt_t)bits);
        mpz_urandomb(b, st, (mp_bitcnt_t)bits);
        mpz_setbit(a, (mp_bitcnt_t)bits - 1);
        mpz_setbit(b, (mp_bitcnt_t)bits - 1);
        gmp_randclear(st);
    }
};

// Seconds per GMP gcd on these operands, measured once per benchmark.
double gmp_seconds(const GcdOperands &ops) {
    M g;
    int reps = 0;
    auto t0 = std::chrono::steady_clock::now();
    double elapsed = 0;
    while (elapsed < 0.2) {
        mpz_gcd(g, ops.a, ops.b);
        reps++;
        elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    return elapsed / reps;
}

void BM_zgcd(benchmark::State &state) {
    GcdOperands ops(state.range(0));
    Z za(toz(ops.a)), zb(toz(ops.b));
    double gmp = gmp_seconds(ops);
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        ZVALUE g;
        zgcd(za, zb, &g);
        benchmark::DoNotOptimize(g.digits);
        zrelease(g);
    }
    double ours = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.counters["vs_gmp"] = ours / (double)state.iterations() / gmp;
}

void BM_mpz_gcd(benchmark::State &state) {
    GcdOperands ops(state.range(0));
    M g;
    for (auto _ : state)
        mpz_gcd(g, ops.a, ops.b);
}

} // namespace

BENCHMARK(BM_zgcd)->Arg(16384)->Arg(262144)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_mpz_gcd)->Arg(16384)->Arg(262144)->Unit(benchmark::kMicrosecond);
