// Multiplication, squaring and division side by side with GMP on the same operands.
// Each benchmark times a chunk of our operations (the reported time) and as many of
// GMP's in alternation; the counters give both times per operation and "ratio", our
// time over GMP's. Products and squares also time GMP into a fresh result each time,
// as zmul and zsquare make theirs ("ratio_fresh"). Products and squares run at sizes
// from 1 to 1024 Kbit, close enough to see every change of algorithm; products also
// in unbalanced shapes.
#include <benchmark/benchmark.h>

#include <time.h>
#include <cstddef>
#include <type_traits>
#include <vector>

#include "integer/zmath.h"
#include "support/zgmp.h"

using namespace velk;
using namespace velktest;

namespace {

// The CPU time of this thread: on a shared machine the time the scheduler gives to
// other processes counts for neither side.
double thread_seconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + 1e-9 * (double)t.tv_nsec;
}

// Repetitions per timed chunk, so that short operations are not lost in clock reads.
long reps_for(long bits) {
    long r = (1L << 22) / bits;
    return r < 1 ? 1 : r;
}

// fresh, when given, is GMP's operation into a result made and released each time.
template <typename Ours, typename Theirs, typename Fresh = std::nullptr_t>
void compare(benchmark::State &state, long bits, Ours ours, Theirs theirs, Fresh fresh = nullptr) {
    constexpr bool with_fresh = !std::is_same<Fresh, std::nullptr_t>::value;
    const long reps = reps_for(bits);
    double our_s = 0, gmp_s = 0, fresh_s = 0;
    for (auto _ : state) {
        double t0 = thread_seconds();
        for (long i = 0; i < reps; i++)
            ours();
        double t1 = thread_seconds();
        for (long i = 0; i < reps; i++)
            theirs();
        double t2 = thread_seconds();
        if constexpr (with_fresh) {
            for (long i = 0; i < reps; i++)
                fresh();
            fresh_s += thread_seconds() - t2;
        }
        double o = t1 - t0;
        our_s += o;
        gmp_s += t2 - t1;
        state.SetIterationTime(o);
    }
    const double n = (double)(reps * state.iterations());
    state.counters["our_ns"] = benchmark::Counter(1e9 * our_s / n);
    state.counters["gmp_ns"] = benchmark::Counter(1e9 * gmp_s / n);
    state.counters["ratio"] = benchmark::Counter(our_s / gmp_s);
    if constexpr (with_fresh) {
        state.counters["gmp_fresh_ns"] = benchmark::Counter(1e9 * fresh_s / n);
        state.counters["ratio_fresh"] = benchmark::Counter(our_s / fresh_s);
    }
}

void random_bits(M &m, long bits, uint64_t seed) {
    gmp_randstate_t st;
    gmp_randinit_default(st);
    gmp_randseed_ui(st, (unsigned long)seed);
    mpz_urandomb(m, st, (mp_bitcnt_t)bits);
    mpz_setbit(m, (mp_bitcnt_t)(bits - 1));
    gmp_randclear(st);
}

// GMP's product into a result of its own, made and released each time, as zmul and
// zsquare make theirs; a reused result spares GMP that cost. (a == b squares.)
void fresh_product(mpz_srcptr a, mpz_srcptr b) {
    mpz_t r;
    mpz_init(r);
    mpz_mul(r, a, b);
    mpz_clear(r);
}

// a of range(0) bits by b of range(1) bits.
void BM_zmul(benchmark::State &state) {
    long bits = state.range(0), bbits = state.range(1);
    M a, b, r;
    random_bits(a, bits, 1);
    random_bits(b, bbits, 2);
    ZVALUE za = toz(a), zb = toz(b);
    compare(
        state, bits,
        [&] {
            ZVALUE p;
            zmul(za, zb, &p);
            zrelease(p);
        },
        [&] { mpz_mul(r, a, b); }, [&] { fresh_product(a, b); });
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
        [&] { mpz_mul(r, a, a); }, [&] { fresh_product(a, a); });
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

// 64 bits, then 1, 1.5, 2, 3, 4, 6 ... 1024 Kbit.
void balanced(benchmark::internal::Benchmark *b, bool pair) {
    std::vector<long> sizes = {64};
    for (long k = 1024; k <= 1048576; k *= 2) {
        sizes.push_back(k);
        if (k < 1048576)
            sizes.push_back(k + k / 2);
    }
    for (long n : sizes) {
        if (pair)
            b->Args({n, n});
        else
            b->Arg(n);
    }
}

void mulsizes(benchmark::internal::Benchmark *b) {
    balanced(b, true);
    // unbalanced: 3:2, 2:1, 4:1 and much longer by shorter
    static const long shapes[][2] = {{98304, 65536},   {786432, 524288}, {65536, 32768},
                                     {1048576, 524288}, {65536, 16384},  {262144, 65536},
                                     {1048576, 262144}, {262144, 16384}, {1048576, 32768}};
    for (auto &s : shapes)
        b->Args({s[0], s[1]});
}

void sqsizes(benchmark::internal::Benchmark *b) { balanced(b, false); }

#define TIMING ->UseManualTime()->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_zmul)->Apply(mulsizes) TIMING;
BENCHMARK(BM_zsquare)->Apply(sqsizes) TIMING;
BENCHMARK(BM_zdiv)->Arg(64)->Arg(1024)->Arg(16384)->Arg(262144)->Arg(1048576) TIMING;

} // namespace
