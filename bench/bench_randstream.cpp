// The random-stream program's whole stream with its default arguments (a thousand
// seedings with set 1, a hundred 128-bit numbers after each, the next seed made
// from the last number) written as hexadecimal lines into memory, against the
// same stream computed with GMP. Both texts must be equal.
#include <benchmark/benchmark.h>
#include <gmp.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "integer/zmath.h"
#include "support/zgmp.h"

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
        ZVALUE shifted, step, next;
        zshift(z, 32, &shifted);
        zadd(shifted, z, &step);
        zadd(seed, step, &next);
        zrelease(shifted);
        zrelease(step);
        zrelease(z);
        zrelease(seed);
        seed = next;
    }
    zrelease(seed);
}

// The same stream with GMP: a nonzero seed is squared modulo n until the sequence
// stops rising; each step r = r^2 mod n (mpz_mul, mpz_tdiv_r) gives its low k bits,
// most significant first; each draw is made an mpz and printed with mpz_get_str.
void gmp_stream(std::string *out) {
    out->clear();
    const RANDOM &set = random_pregen[0];
    mpz_t n, r, seed, x, y;
    mpz_inits(n, r, seed, x, y, nullptr);
    velktest::tompz(n, set.modulus);
    const int k = set.bitsperstep;
    const uint32_t mask = set.bitmask;
    char text[BITS / 4 + 2];
    for (int round = 0; round < ROUNDS; round++) {
        if (mpz_sgn(seed) == 0) {
            velktest::tompz(r, set.residue);
        } else {
            mpz_set(x, seed);
            for (;;) {
                mpz_mul(y, x, x);
                mpz_tdiv_r(y, y, n);
                if (mpz_cmp(y, x) <= 0)
                    break;
                mpz_swap(x, y);
            }
            mpz_swap(r, y);
        }
        int nbits = 0;
        uint32_t buf = 0;
        for (int i = 0; i < DRAWS; i++) {
            uint32_t words[BITS / 32] = {};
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
            out->append(mpz_get_str(text, 16, x));
            out->push_back('\n');
        }
        mpz_mul_2exp(y, x, 32);
        mpz_add(y, y, x);
        mpz_add(seed, seed, y);
    }
    mpz_clears(n, r, seed, x, y, nullptr);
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
