// The random-stream program's whole stream with its default arguments (a thousand
// seedings with set 1, a hundred 128-bit numbers after each, the next seed made
// from the last number) written as hexadecimal lines into memory, against the
// same stream computed with GMP. Both texts must be equal.
#include <benchmark/benchmark.h>
#include <gmp.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "gmpblum.h"
#include "integer/zmath.h"
#include "programs/randstream/randprog.h"

using namespace velk;

namespace {

constexpr int ROUNDS = 1000;
constexpr int DRAWS = 100;
constexpr long BITS = 128;

// The program's loop, with puts replaced by an append.
void velk_stream(std::string *out) {
    out->clear();
    ZVALUE seed = _zero_;
    for (int round = 0; round < ROUNDS; round++) {
        randomfree(zsrandom2(seed, zconst[1]));
        ZVALUE z = _zero_;
        for (int i = 0; i < DRAWS; i++) {
            zrelease(z);
            zrandom(BITS, &z);
            char *hex = convz2hex(z);
            out->append(hex);
            out->push_back('\n');
            free(hex);
        }
        nextseed(&seed, z);
        zrelease(z);
    }
    zrelease(seed);
}

// The same stream with GMP, each number printed with mpz_get_str.
void gmp_stream(std::string *out) {
    out->clear();
    GmpBlum<BITS> blum(random_pregen[0]);
    mpz_t seed, z, step;
    mpz_inits(seed, z, step, nullptr);
    char text[BITS / 4 + 2];
    for (int round = 0; round < ROUNDS; round++) {
        blum.seed(seed);
        for (int i = 0; i < DRAWS; i++) {
            blum.draw(z);
            out->append(mpz_get_str(text, 16, z));
            out->push_back('\n');
        }
        mpz_mul_2exp(step, z, 32);
        mpz_add(step, step, z);
        mpz_add(seed, seed, step);
    }
    mpz_clears(seed, z, step, nullptr);
}

void BM_RandstreamVelk(benchmark::State &state) {
    std::string out;
    for (auto _ : state) {
        velk_stream(&out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_RandstreamVelk)->Unit(benchmark::kMillisecond);

void BM_RandstreamGmp(benchmark::State &state) {
    std::string out;
    for (auto _ : state) {
        gmp_stream(&out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_RandstreamGmp)->Unit(benchmark::kMillisecond);

// Both streams in turn; the counter "ratio" is our time over GMP's.
void BM_RandstreamRatio(benchmark::State &state) {
    using clock = std::chrono::steady_clock;
    std::string ours, theirs;
    double tours = 0, ttheirs = 0;
    for (auto _ : state) {
        auto t0 = clock::now();
        velk_stream(&ours);
        auto t1 = clock::now();
        gmp_stream(&theirs);
        auto t2 = clock::now();
        if (ours != theirs) {
            state.SkipWithError("the two streams differ");
            break;
        }
        tours += std::chrono::duration<double>(t1 - t0).count();
        ttheirs += std::chrono::duration<double>(t2 - t1).count();
    }
    if (ttheirs > 0)
        state.counters["ratio"] = tours / ttheirs;
}
BENCHMARK(BM_RandstreamRatio)->Unit(benchmark::kMillisecond);

} // namespace
