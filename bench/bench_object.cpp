// Growth of the object registry with a script's size: with n object types of two
// elements each (one name of its own, one shared), every type and element name
// looked up (findobjtype, findelement), for n = 10^4 and 10^5. Linear work gives a
// time ratio of 10 between the two sizes; a scan per lookup would give 100.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "values/object.h"

using namespace velk;

namespace {

std::vector<std::string> names(char prefix, long n) {
    std::vector<std::string> v;
    for (long i = 0; i < n; i++)
        v.push_back(prefix + std::to_string(n) + "_" + std::to_string(i));
    return v;
}

void BM_ObjectTypes(benchmark::State &state) {
    long n = state.range(0);
    // Types are never removed: each size declares its own set once, then every
    // round looks up all of them.
    std::vector<std::string> types = names('t', n), elements = names('e', n);
    std::vector<long> idx(2 * (size_t)n);
    long shared = addelement("shared");
    for (long i = 0; i < n; i++) {
        idx[2 * i] = addelement(elements[i].c_str());
        idx[2 * i + 1] = shared;
        defineobject(types[i].c_str(), &idx[2 * i], 2);
    }
    long found = 0;
    for (auto _ : state) {
        for (long i = 0; i < n; i++) {
            found += findobjtype(types[i].c_str()) >= 0;
            found += findelement(elements[i].c_str()) >= 0;
        }
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ObjectTypes)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
