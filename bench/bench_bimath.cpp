// The transcendental and numeric builtins through the dispatcher: sin(i/7) for
// 10^4 values of i to 1e-20; exp(1/7) and pi to 1e-10000 beside the direct calls
// of the rational layer; sum and avg over 10^5 rationals i/(i+1); min and max over
// 10^5 random 64-bit integers. bench/bimath_compare.py runs these beside mpmath,
// PARI/GP and Python and prints the ratios.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "builtins/builtins.h"
#include "values/list.h"

using namespace velk;

namespace {

// A current configuration for the handlers that read one, for the whole program.
struct Conf {
    Conf() {
        if (conf == nullptr)
            conf = config_copy(&newstd);
    }
} theconf;

VALUE numvalue(NUMBER *q) {
    VALUE v{};
    v.type = V_RATIONAL;
    v.v_num = q;
    return v;
}

// Calls builtin row with the count values ending at args[count - 1].
VALUE callrow(long row, int count, VALUE *args) {
    return callbuiltin(row, count, args + count - 1);
}

void BM_SinBuiltin(benchmark::State &state) {
    long row = findbuiltin("sin");
    std::vector<VALUE> args;
    for (long i = 1; i <= 10000; i++) {
        args.push_back(numvalue(iitoq(i, 7)));
        args.push_back(numvalue(qtenpow(-20)));
    }
    for (auto _ : state) {
        for (size_t k = 0; k < args.size(); k += 2) {
            VALUE r = callrow(row, 2, &args[k]);
            freevalue(&r);
        }
    }
    for (VALUE &v : args)
        freevalue(&v);
}
BENCHMARK(BM_SinBuiltin)->Unit(benchmark::kMillisecond);

void BM_SinDirect(benchmark::State &state) {
    std::vector<NUMBER *> xs;
    for (long i = 1; i <= 10000; i++)
        xs.push_back(iitoq(i, 7));
    NUMBER *e = qtenpow(-20);
    for (auto _ : state) {
        for (NUMBER *x : xs)
            qrelease(qsin(x, e));
    }
    for (NUMBER *x : xs)
        qrelease(x);
    qrelease(e);
}
BENCHMARK(BM_SinDirect)->Unit(benchmark::kMillisecond);

// exp(1/7) (fn 1) and pi (fn 0) to 1e-10000, through the builtin (way 1) or
// directly (way 0). Pi gets a fresh bound record each time, as in bench_trans, so
// its cache never answers.
void BM_BigTrans(benchmark::State &state) {
    int fn = (int)state.range(0), way = (int)state.range(1);
    NUMBER *e = qtenpow(-10000);
    NUMBER *x = iitoq(1, 7);
    long row = findbuiltin(fn ? "exp" : "pi");
    for (auto _ : state) {
        NUMBER *bound = fn ? qretain(e) : qcopy(e);
        if (way) {
            VALUE args[2] = {numvalue(x), numvalue(bound)};
            VALUE r = fn ? callrow(row, 2, args) : callrow(row, 1, args + 1);
            benchmark::DoNotOptimize(r);
            freevalue(&r);
        } else {
            NUMBER *r = fn ? qexp(x, bound) : qpi(bound);
            benchmark::DoNotOptimize(r);
            qrelease(r);
        }
        qrelease(bound);
    }
    state.SetLabel(std::string(fn ? "exp(1/7)" : "pi") + (way ? " builtin" : " direct"));
    qrelease(x);
    qrelease(e);
}
BENCHMARK(BM_BigTrans)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"fn", "way"})
    ->Unit(benchmark::kMillisecond);

// A list value of the values made by f(i) for i from 0 to n - 1.
template <typename F>
VALUE listof(long n, F f) {
    LIST *l = listalloc();
    for (long i = 0; i < n; i++) {
        VALUE v = numvalue(f(i));
        listappend(l, &v);
    }
    VALUE v{};
    v.type = V_LIST;
    v.v_list = l;
    return v;
}

// The builtin of that name on the one argument list, which is freed afterwards.
void foldlist(benchmark::State &state, const char *name, VALUE list) {
    long row = findbuiltin(name);
    for (auto _ : state) {
        VALUE r = callrow(row, 1, &list);
        benchmark::DoNotOptimize(r);
        freevalue(&r);
    }
    freevalue(&list);
}

// sum (avg 0) or avg (avg 1) of the list of i/(i+1) for i from 1 to 10^5.
void BM_SumFractions(benchmark::State &state) {
    foldlist(state, state.range(0) ? "avg" : "sum",
             listof(100000, [](long i) { return iitoq(i + 1, i + 2); }));
}
BENCHMARK(BM_SumFractions)->Arg(0)->Arg(1)->ArgName("avg")->Unit(benchmark::kMillisecond);

// min (max 0) or max (max 1) of a list of 10^5 random 64-bit integers.
void BM_Extremes(benchmark::State &state) {
    std::mt19937_64 rng(23);
    foldlist(state, state.range(0) ? "max" : "min",
             listof(100000, [&rng](long) { return stoq((SFULL)rng()); }));
}
BENCHMARK(BM_Extremes)->Arg(0)->Arg(1)->ArgName("max")->Unit(benchmark::kMillisecond);

} // namespace
