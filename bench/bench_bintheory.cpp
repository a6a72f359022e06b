// Number-theory and random builtins through the dispatcher against the library
// calls they rest on: fact(10^5), comb(10^6, 5*10^5) and fib(10^6), each also
// timed as the direct call; and randperm of a list of 10^6 integers (the copy and
// the permutation). bench/bintheory_compare.py sets these beside PARI/GP and
// Python's random.shuffle.
#include <benchmark/benchmark.h>

#include "builtins/builtins.h"
#include "values/list.h"

using namespace velk;

namespace {

VALUE number(long n) {
    VALUE v{};
    v.type = V_RATIONAL;
    v.v_num = itoq(n);
    return v;
}

void callrow(benchmark::State &state, const char *name, VALUE *args, int count) {
    long row = findbuiltin(name);
    for (auto _ : state) {
        VALUE r = callbuiltin(row, count, args + count - 1);
        freevalue(&r);
    }
    for (int i = 0; i < count; i++)
        freevalue(&args[i]);
}

void BM_BuiltinFact(benchmark::State &state) {
    VALUE a[1] = {number(100000)};
    callrow(state, "fact", a, 1);
}
BENCHMARK(BM_BuiltinFact)->Unit(benchmark::kMillisecond);

void BM_DirectFact(benchmark::State &state) {
    NUMBER *n = itoq(100000);
    for (auto _ : state)
        qrelease(qfact(n));
    qrelease(n);
}
BENCHMARK(BM_DirectFact)->Unit(benchmark::kMillisecond);

void BM_BuiltinComb(benchmark::State &state) {
    VALUE a[2] = {number(1000000), number(500000)};
    callrow(state, "comb", a, 2);
}
BENCHMARK(BM_BuiltinComb)->Unit(benchmark::kMillisecond);

void BM_DirectComb(benchmark::State &state) {
    NUMBER *n = itoq(1000000), *k = itoq(500000);
    for (auto _ : state)
        qrelease(qcomb(n, k));
    qrelease(n);
    qrelease(k);
}
BENCHMARK(BM_DirectComb)->Unit(benchmark::kMillisecond);

void BM_BuiltinFib(benchmark::State &state) {
    VALUE a[1] = {number(1000000)};
    callrow(state, "fib", a, 1);
}
BENCHMARK(BM_BuiltinFib)->Unit(benchmark::kMillisecond);

void BM_DirectFib(benchmark::State &state) {
    NUMBER *n = itoq(1000000);
    for (auto _ : state)
        qrelease(bi_fib(n));
    qrelease(n);
}
BENCHMARK(BM_DirectFib)->Unit(benchmark::kMillisecond);

// randperm(L) for a list L of 10^6 integers: the call, which makes the permuted
// copy; freeing the copy is left out of the time, as a shuffle in place frees none.
void BM_BuiltinRandperm(benchmark::State &state) {
    VALUE l{};
    l.type = V_LIST;
    l.v_list = listalloc();
    for (long i = 0; i < 1000000; i++) {
        VALUE e = number(i * 2654435761L % 4294967291L);
        listappend(l.v_list, &e);
    }
    long row = findbuiltin("randperm");
    for (auto _ : state) {
        VALUE r = callbuiltin(row, 1, &l);
        state.PauseTiming();
        freevalue(&r);
        state.ResumeTiming();
    }
    freevalue(&l);
}
BENCHMARK(BM_BuiltinRandperm)->Unit(benchmark::kMillisecond);

} // namespace
