// The aggregate and block builtins through the dispatcher, at the sizes the
// side-by-side script (bench/agg_compare.py) compares: sort of 10^6 integers
// against the list layer's own sort (BM_ListSort, same operands), searches of an
// association and of a long string at ten times the size, and copy of a 64 MB
// block. Integer operands come from $VELK_LIST_OPERANDS/ints.txt when set.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "builtins/builtins.h"
#include "values/assoc.h"
#include "values/block.h"
#include "values/matrix.h"

using namespace velk;

namespace {

VALUE call(const char *name, std::vector<VALUE> &args) {
    return callbuiltin(findbuiltin(name), (int)args.size(), &args.back());
}

VALUE intlist(long count) {
    std::vector<long> ints;
    if (const char *dir = getenv("VELK_LIST_OPERANDS")) {
        std::ifstream in(std::string(dir) + "/ints.txt");
        long x;
        while ((long)ints.size() < count && in >> x)
            ints.push_back(x);
    }
    std::mt19937_64 rng(std::hash<std::string>()("ints.txt"));
    while ((long)ints.size() < count)
        ints.push_back((long)(int32_t)rng());
    VALUE v{};
    v.type = V_LIST;
    v.v_list = listalloc();
    for (long x : ints) {
        VALUE e{};
        e.type = V_RATIONAL;
        e.v_num = itoq(x);
        listappend(v.v_list, &e);
    }
    return v;
}

void BM_BuiltinSort(benchmark::State &state) {
    std::vector<VALUE> args{intlist(state.range(0))};
    for (auto _ : state) {
        VALUE r = call("sort", args);
        state.PauseTiming();
        freevalue(&r);
        state.ResumeTiming();
    }
    freevalue(&args[0]);
}
BENCHMARK(BM_BuiltinSort)->Arg(1000000)->Unit(benchmark::kMillisecond);

// An association of n elements, searched for a value none of them holds.
void BM_BuiltinSearchAssoc(benchmark::State &state) {
    long n = state.range(0);
    VALUE a{};
    a.type = V_ASSOC;
    a.v_assoc = assocalloc(0);
    for (long i = 0; i < n; i++) {
        VALUE key{};
        key.type = V_RATIONAL;
        key.v_num = itoq(i);
        VALUE *slot = associndex(a.v_assoc, 1, 1, &key);
        slot->type = V_RATIONAL;
        slot->v_num = itoq(i % 1000);
        freevalue(&key);
    }
    std::vector<VALUE> args{a, {}};
    args[1].type = V_RATIONAL;
    args[1].v_num = itoq(-1);
    for (auto _ : state) {
        VALUE r = call("search", args);
        benchmark::DoNotOptimize(r.type);
        freevalue(&r);
    }
    state.SetItemsProcessed(state.iterations() * n);
    freevalue(&args[0]);
    freevalue(&args[1]);
}
BENCHMARK(BM_BuiltinSearchAssoc)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

VALUE text(const std::string &s) {
    VALUE v{};
    v.type = V_STRING;
    v.v_str = makenewstring(s.c_str());
    return v;
}

// n octets "a", searched for 999 "a" then "b": no match, and a naive search would
// compare up to 1000 octets at every position.
void BM_BuiltinSearchString(benchmark::State &state) {
    long n = state.range(0);
    std::vector<VALUE> args{text(std::string((size_t)n, 'a')), text(std::string(999, 'a') + "b")};
    for (auto _ : state) {
        VALUE r = call("search", args);
        benchmark::DoNotOptimize(r.type);
        freevalue(&r);
    }
    state.SetBytesProcessed(state.iterations() * n);
    freevalue(&args[0]);
    freevalue(&args[1]);
}
BENCHMARK(BM_BuiltinSearchString)->Arg(100000)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);

// 64 MB from one block onto another of the same length, from index 0 to index 0.
void BM_BuiltinCopyBlock(benchmark::State &state) {
    long n = state.range(0);
    VALUE src{}, dst{};
    src.type = dst.type = V_OCTET_BLOCK;
    src.v_block = blkalloc(n, 0);
    dst.v_block = blkalloc(n, 0);
    for (long i = 0; i < n; i++)
        src.v_block->data[i] = (OCTET)(i * 7);
    VALUE dstaddr{};
    dstaddr.type = V_ADDRESS;
    dstaddr.v_addr = &dst;
    std::vector<VALUE> args{src, dstaddr, {}, {}, {}};
    args[2].type = args[3].type = args[4].type = V_RATIONAL;
    args[2].v_num = itoq(0);
    args[3].v_num = itoq(n);
    args[4].v_num = itoq(0);
    for (auto _ : state) {
        VALUE r = call("copy", args);
        benchmark::DoNotOptimize(r.type);
    }
    state.SetBytesProcessed(state.iterations() * n);
    freevalue(&src);
    freevalue(&dst);
    for (int i = 2; i < 5; i++)
        freevalue(&args[i]);
}
BENCHMARK(BM_BuiltinCopyBlock)->Arg(64L << 20)->Unit(benchmark::kMillisecond);

} // namespace
