// The Blum-Blum-Shub generator on the random-stream program's road (set 1, then
// 100,000 draws of 128 bits), against the same stream computed with GMP.
#include <benchmark/benchmark.h>
#include <gmp.h>

#include <chrono>
#include <cstdint>
#include <cstring>

#include "integer/zmath.h"
#include "support/zgmp.h"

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

// The same stream with GMP: r = r^2 mod n per step (mpz_mul, mpz_tdiv_r), the low
// k bits of each step appended most significant first, each draw made an mpz.
uint32_t gmp_road() {
    const RANDOM &set = random_pregen[0];
    mpz_t n, r, x;
    mpz_inits(n, r, x, nullptr);
    velktest::tompz(n, set.modulus);
    velktest::tompz(r, set.residue);
    const int k = set.bitsperstep;
    const uint32_t mask = set.bitmask;
    int nbits = 0;
    uint32_t buf = 0;
    uint32_t words[BITS / 32];
    uint32_t check = 0;
    for (int i = 0; i < DRAWS; i++) {
        memset(words, 0, sizeof words);
        long pos = BITS;
        auto put = [&](uint32_t v, int w) {
            pos -= w;
            long j = pos >> 5;
            int off = (int)(pos & 31);
            words[j] |= v << off;
            if (off + w > 32)
                words[j + 1] |= v >> (32 - off);
        };
        long need = BITS;
        if (nbits > 0) {
            put(buf, nbits);
            need -= nbits;
        }
        uint32_t v = 0;
        for (;;) {
            mpz_mul(r, r, r);
            mpz_tdiv_r(r, r, n);
            v = (uint32_t)mpz_getlimbn(r, 0) & mask;
            if (need <= k)
                break;
            put(v, k);
            need -= k;
        }
        nbits = k - (int)need;
        put(v >> nbits, (int)need);
        buf = v & ((1U << nbits) - 1);
        mpz_import(x, BITS / 32, -1, sizeof(uint32_t), 0, 0, words);
        size_t len = (mpz_sizeinbase(x, 2) + 31) / 32;
        check ^= (uint32_t)mpz_getlimbn(x, 0) ^ (uint32_t)(len ? len : 1);
    }
    mpz_clears(n, r, x, nullptr);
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
