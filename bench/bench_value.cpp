// The value operators on small rationals against the rational routines they
// dispatch to: addvalue against qqadd, mulvalue against qmul, comparevalue against
// qcmp. Each iteration runs both over the same 1000 operand pairs (results
// released in both); the reported time is the value operator's, the counter
// "ratio" its total time over the direct calls'.
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <vector>

#include "values/value.h"

using namespace velk;

namespace {

constexpr int PAIRS = 1000;

// Fractions with one-digit numerators and denominators (bits each), some integers;
// every fourth pair is two equal records, which the comparison reads through.
std::vector<NUMBER *> operands(int bits, uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::vector<NUMBER *> v;
    for (int i = 0; i < 2 * PAIRS; i++) {
        long mask = (1L << bits) - 1;
        long n = (long)(rng() & (uint64_t)mask) + 1, d = (long)(rng() & (uint64_t)mask) + 1;
        if (rng() % 4 == 0)
            d = 1;
        if (rng() % 2)
            n = -n;
        v.push_back(i % 8 == 1 ? qcopy(v.back()) : iitoq(n, d));
    }
    return v;
}

VALUE asvalue(NUMBER *q) {
    VALUE v;
    v.type = V_RATIONAL;
    v.subtype = 0;
    v.v_num = q;
    return v;
}

template <typename Ours, typename Direct>
void run(benchmark::State &state, Ours ours_op, Direct direct_op) {
    std::vector<NUMBER *> q = operands((int)state.range(0), 12345);
    std::vector<VALUE> v;
    for (NUMBER *n : q)
        v.push_back(asvalue(n));
    double ours = 0, direct = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < PAIRS; i++)
            ours_op(&v[2 * i], &v[2 * i + 1]);
        auto t1 = std::chrono::steady_clock::now();
        for (int i = 0; i < PAIRS; i++)
            direct_op(q[2 * i], q[2 * i + 1]);
        auto t2 = std::chrono::steady_clock::now();
        double t = std::chrono::duration<double>(t1 - t0).count();
        ours += t;
        direct += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(t);
    }
    state.counters["ratio"] = direct > 0 ? ours / direct : 0;
    state.counters["direct_ns"] =
        benchmark::Counter(direct * 1e9 / ((double)state.iterations() * PAIRS));
    for (NUMBER *n : q)
        qrelease(n);
}

void BM_addvalue(benchmark::State &state) {
    run(state,
        [](VALUE *a, VALUE *b) {
            VALUE r;
            addvalue(a, b, &r);
            freevalue(&r);
        },
        [](NUMBER *a, NUMBER *b) { qrelease(qqadd(a, b)); });
}

void BM_mulvalue(benchmark::State &state) {
    run(state,
        [](VALUE *a, VALUE *b) {
            VALUE r;
            mulvalue(a, b, &r);
            freevalue(&r);
        },
        [](NUMBER *a, NUMBER *b) { qrelease(qmul(a, b)); });
}

volatile int sink;

void BM_comparevalue(benchmark::State &state) {
    run(state, [](VALUE *a, VALUE *b) { sink = comparevalue(a, b); },
        [](NUMBER *a, NUMBER *b) { sink = qcmp(a, b); });
}

} // namespace

BENCHMARK(BM_addvalue)->Arg(8)->Arg(31)->UseManualTime();
BENCHMARK(BM_mulvalue)->Arg(8)->Arg(31)->UseManualTime();
BENCHMARK(BM_comparevalue)->Arg(8)->Arg(31)->UseManualTime();
