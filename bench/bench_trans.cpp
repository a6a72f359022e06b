// Pi, exp(1/7), ln(2 + 1/7), sin(1/3), atan(1/3), exp(1) and ln 2 to 10^-1000 and
// 10^-10000.
// Each pi iteration gets a fresh bound record, so the cache never answers. The
// times compare with mpmath and PARI/GP through bench/trans_compare.py, which runs
// this program and both of them and prints the ratios.
#include <benchmark/benchmark.h>

#include "rational/cmath.h"

using namespace velk;

namespace {

NUMBER *arg_for(int f) {
    switch (f) {
    case 1: return iitoq(1, 7);
    case 2: return iitoq(15, 7);
    case 5: return itoq(1);
    case 6: return itoq(2);
    default: return iitoq(1, 3);
    }
}

void BM_Trans(benchmark::State &state) {
    int f = (int)state.range(0);
    long digits = state.range(1);
    NUMBER *e = qtenpow(-digits);
    NUMBER *x = arg_for(f);
    for (auto _ : state) {
        NUMBER *r;
        switch (f) {
        case 0: {
            NUMBER *fresh = qcopy(e);
            r = qpi(fresh);
            qrelease(fresh);
            break;
        }
        case 1:
        case 5: r = qexp(x, e); break;
        case 2:
        case 6: r = qln(x, e); break;
        case 3: r = qsin(x, e); break;
        default: r = qatan(x, e); break;
        }
        benchmark::DoNotOptimize(r);
        qrelease(r);
    }
    static const char *names[] = {"pi", "exp(1/7)", "ln(15/7)", "sin(1/3)", "atan(1/3)", "exp(1)", "ln(2)"};
    state.SetLabel(names[f]);
    qrelease(x);
    qrelease(e);
}

BENCHMARK(BM_Trans)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {1000, 10000}})
    ->ArgNames({"fn", "digits"})
    ->Unit(benchmark::kMillisecond);

} // namespace
