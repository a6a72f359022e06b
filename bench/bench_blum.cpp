// The Blum-Blum-Shub generator on the random-stream program's road (set 1, then
// 100,000 draws of 128 bits), against the same stream computed with GMP.
#include <benchmark/benchmark.h>
#include <gmp.h>

#include <chrono>
#include <cstdint>

#include "gmpblum.h"
#include "integer/zmath.h"

using namespace velk;

namespace {

constexpr int DRAWS = 100000;
constexpr long BITS = 128;

// Our road; returns the exclusive or of the low digits of all draws.
uint32_t velk_road() {
    randomfree(zsrandom2(_zero_, zconst[1]));
    uint32_t check = 0;
    for (int i = 0; i < DRAWS; i++) {
        ZVALUE z;
        zrandom(BITS, &z);
        check ^= z.digits[0] ^ (uint32_t)z.len;
        zrelease(z);
    }
    return check;
}

// The same stream with GMP, each draw made an mpz.
uint32_t gmp_road() {
    GmpBlum<BITS> blum(random_pregen[0]);
    mpz_t x;
    mpz_init(x);
    uint32_t check = 0;
    for (int i = 0; i < DRAWS; i++) {
        blum.draw(x);
        size_t len = (mpz_sizeinbase(x, 2) + 31) / 32;
        check ^= (uint32_t)mpz_getlimbn(x, 0) ^ (uint32_t)(len ? len : 1);
    }
    mpz_clear(x);
    return check;
}

void BM_BlumRoadVelk(benchmark::State &state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(velk_road());
}
BENCHMARK(BM_BlumRoadVelk)->Unit(benchmark::kMillisecond);

void BM_BlumRoadGmp(benchmark::State &state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(gmp_road());
}
BENCHMARK(BM_BlumRoadGmp)->Unit(benchmark::kMillisecond);

// Both roads in turn; the counter "ratio" is our time over GMP's.
void BM_BlumRoadRatio(benchmark::State &state) {
    using clock = std::chrono::steady_clock;
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        auto t0 = clock::now();
        uint32_t a = velk_road();
        auto t1 = clock::now();
        uint32_t b = gmp_road();
        auto t2 = clock::now();
        if (a != b) {
            state.SkipWithError("the two streams differ");
            break;
        }
        ours += std::chrono::duration<double>(t1 - t0).count();
        theirs += std::chrono::duration<double>(t2 - t1).count();
    }
    if (theirs > 0)
        state.counters["ratio"] = ours / theirs;
}
BENCHMARK(BM_BlumRoadRatio)->Unit(benchmark::kMillisecond);

} // namespace
