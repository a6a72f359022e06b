// The dispatcher's cost per call, on a row whose handler does almost nothing (num
// of an integer hands out a shared constant), against the handler called directly.
// And builtin look-ups as the compiler makes them, once per name token: the table's
// hashed index against a walk of the rows in order (the walk compares the first
// character before the whole name). Half the names looked up are builtins, half
// are user names that miss.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "builtins/builtins.h"

using namespace velk;

namespace {

std::vector<std::string> lookups() {
    std::vector<std::string> v;
    for (long i = 0; i < NBUILTINS; i++) {
        v.push_back(builtintable[i].b_name);
        v.push_back(std::string(builtintable[i].b_name) + "_1");
    }
    return v;
}

long walk(const char *name) {
    for (long i = 0; builtintable[i].b_name != nullptr; i++)
        if (builtintable[i].b_name[0] == name[0] && strcmp(builtintable[i].b_name, name) == 0)
            return i;
    return -1;
}

void BM_FindBuiltinIndex(benchmark::State &state) {
    std::vector<std::string> v = lookups();
    for (auto _ : state) {
        long sum = 0;
        for (auto &s : v)
            sum += findbuiltin(s.c_str());
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * (long)v.size());
}
BENCHMARK(BM_FindBuiltinIndex);

void BM_FindBuiltinWalk(benchmark::State &state) {
    std::vector<std::string> v = lookups();
    for (auto _ : state) {
        long sum = 0;
        for (auto &s : v)
            sum += walk(s.c_str());
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * (long)v.size());
}
BENCHMARK(BM_FindBuiltinWalk);

void BM_CallBuiltinNum(benchmark::State &state) {
    long num = findbuiltin("num");
    VALUE arg{};
    arg.type = V_RATIONAL;
    arg.v_num = itoq(7);
    for (auto _ : state) {
        VALUE r = callbuiltin(num, 1, &arg);
        qrelease(r.v_num);
    }
    qrelease(arg.v_num);
}
BENCHMARK(BM_CallBuiltinNum);

void BM_DirectNum(benchmark::State &state) {
    NUMBER *q = itoq(7);
    for (auto _ : state) {
        NUMBER *r = qnum(q);
        benchmark::DoNotOptimize(r);
        qrelease(r);
    }
    qrelease(q);
}
BENCHMARK(BM_DirectNum);

} // namespace
