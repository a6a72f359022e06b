// Multiplication, squaring and division side by side with GMP on the same operands.
// Each benchmark times a chunk of our operations (the reported time) and as many of
// GMP's in alternation; the counters give both times per operation and "ratio", our
// time over GMP's.
#include <benchmark/benchmark.h>

#include <chrono>

#include "integer/zmath.h"
#include "support/zgmp.h"

using namespace velk;
using namespace velktest;

namespace {

using Clock = std::chrono::steady_clock;

// Repetitions per timed chunk, so that short operations are not lost in clock reads.
long reps_for(long bits) {
    long r = (1L << 22) / bits;
    return r < 1 ? 1 : r;
}

template <typename Ours, typename Theirs>
void compare(benchmark::State &state, long bits, Ours ours, Theirs theirs) {
    const long reps = reps_for(bits);
    double our_s = 0, gmp_s = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (long i = 0; i < reps; i++)
            ours();
        auto t1 = Clock::now();
        for (long i = 0; i < reps; i++)
            theirs();
        auto t2 = Clock::now();
        double o = std::chrono::duration<double>(t1 - t0).count();
        our_s += o;
        gmp_s += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(o);
    }
    state.counters["our_ns"] = benchmark::Counter(1e9 * our_s / (double)(reps * state.iterations()));
    state.counters["gmp_ns"] = benchmark::Counter(1e9 * gmp_s / (double)(reps * state.iterations()));
    state.counters["ratio"] = benchmark::Counter(our_s / gmp_s);
}

void random_bits(M &m, long bits, uint64_t seed) {
    gmp_randstate_t st;
    gmp_randinit_default(st);
    gmp_randseed_ui(st, (unsigned long)seed);
    mpz_urandomb(m, st, (mp_bitcnt_t)bits);
    mpz_setbit(m, (mp_bitcnt_t)(bits - 1));
    gmp_randclear(st);
}

void BM_zmul(benchmark::State &state) {
    long bits = state.range(0);
    M a, b, r;
    random_bits(a, bits, 1);
    random_bits(b, bits, 2);
    ZVALUE za = toz(a), zb = toz(b);
    compare(
        state, bits,
        [&] {
            ZVALUE p;
            zmul(za, zb, &p);
            zrelease(p);
        },
        [&] { mpz_mul(r, a, b); });
    zrelease(za);
    zrelease(zb);
}

void BM_zsquare(benchmark::State &state) {
    long bits = state.range(0);
    M a, r;
    random_bits(a, bits, 3);
    ZVALUE za = toz(a);
    compare(
        state, bits,
        [&] {
            ZVALUE p;
            zsquare(za, &p);
            zrelease(p);
        },
        [&] { mpz_mul(r, a, a); });
    zrelease(za);
}

// 2n bits by n bits.
void BM_zdiv(benchmark::State &state) {
    long bits = state.range(0);
    M a, b, q, r;
    random_bits(a, 2 * bits, 4);
    random_bits(b, bits, 5);
    ZVALUE za = toz(a), zb = toz(b);
    compare(
        state, 2 * bits,
        [&] {
            ZVALUE zq, zr;
            zdiv(za, zb, &zq, &zr, 0);
            zrelease(zq);
            zrelease(zr);
        },
        [&] { mpz_tdiv_qr(q, r, a, b); });
    zrelease(za);
    zrelease(zb);
}

#define SIZES ->Arg(64)->Arg(1024)->Arg(16384)->Arg(262144)->Arg(1048576)->UseManualTime()->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_zmul) SIZES;
BENCHMARK(BM_zsquare) SIZES;
BENCHMARK(BM_zdiv) SIZES;

} // namespace
