// Growth of the engine's tables with a script's size: n distinct literals added to
// the constant table twice and released, n function names registered and looked up
// (funcindex, definedfuncindex), n globals created and found (addglobal,
// findglobal), for n = 10^4 and 10^5. Linear work gives a time ratio of 10 between
// the two sizes; a scan per entry would give 100.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "engine/engine.h"

using namespace velk;

namespace {

std::vector<std::string> names(const char *prefix, long n) {
    std::vector<std::string> v;
    char buf[64];
    for (long i = 0; i < n; i++) {
        snprintf(buf, sizeof buf, "%s%ld", prefix, i);
        v.push_back(buf);
    }
    return v;
}

void BM_ConstantTable(benchmark::State &state) {
    long n = state.range(0);
    std::vector<long> slots(n);
    for (auto _ : state) {
        // Each literal compiled twice, as two uses of one slot, then released.
        for (long i = 0; i < n; i++)
            slots[i] = addqconstant(iitoq(2 * i + 1001, 7));
        for (long i = 0; i < n; i++)
            addqconstant(iitoq(2 * i + 1001, 7));
        for (long i = 0; i < n; i++) {
            freeconst(slots[i]);
            freeconst(slots[i]);
        }
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ConstantTable)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_FunctionNames(benchmark::State &state) {
    long n = state.range(0);
    std::vector<std::string> s = names("func", n);
    long found = 0;
    for (auto _ : state) {
        initfunctable();
        for (long i = 0; i < n; i++)
            funcindex(s[i].c_str());
        for (long i = 0; i < n; i++)
            found += funcindex(s[i].c_str()) + definedfuncindex(s[i].c_str());
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FunctionNames)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_Globals(benchmark::State &state) {
    long n = state.range(0);
    std::vector<std::string> s = names("var", n);
    long found = 0;
    for (auto _ : state) {
        initglobals();   // the records of the last round are left, as the table never frees
        for (long i = 0; i < n; i++)
            addglobal(s[i].c_str(), 0);
        for (long i = 0; i < n; i++)
            found += findglobal(s[i].c_str()) == addglobal(s[i].c_str(), 0);
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Globals)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
