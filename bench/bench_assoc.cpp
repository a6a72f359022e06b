// Associations and SHA-1 at the sizes bench/assoc_compare.py sets beside Python:
// 10^6 creating lookups of integer keys then 10^6 plain lookups (a dict's d[k] = k
// and d[k]), and the SHA-1 digest of a 64 MiB block (hashlib.sha1). Also the walks
// that must stay linear: a search, and every position in turn, at 10^4 and 10^5
// elements (the larger about ten times the smaller when linear), and a build that
// looks at a position after every 1000 additions.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "values/assoc.h"
#include "values/block.h"
#include "values/hash.h"

using namespace velk;

namespace {

// The keys of the comparison: i * 2654435761 mod 2^32, distinct 32-bit integers in
// a scattered order.
FULL key(long i) {
    return (FULL)i * 2654435761u & 0xffffffffu;
}

VALUE number(FULL n) {
    VALUE v;
    v.type = V_RATIONAL;
    v.subtype = 0;
    v.v_num = utoq(n);
    return v;
}

// n elements of the keys; their values the keys themselves, or null. With a
// stride, the position halfway is looked at after every stride additions.
VALUE assocof(long n, bool values = true, long stride = 0) {
    VALUE a;
    a.type = V_ASSOC;
    a.subtype = 0;
    a.v_assoc = assocalloc(0);
    for (long i = 0; i < n; i++) {
        VALUE k = number(key(i));
        VALUE *v = associndex(a.v_assoc, 1, 1, &k);
        if (values)
            *v = k;   // the key itself is the value
        else
            freevalue(&k);
        if (stride && i % stride == stride - 1)
            benchmark::DoNotOptimize(assocfindex(a.v_assoc, i / 2));
    }
    return a;
}

// The keys are made before the clock starts, as the Python side's list of them.
void BM_AssocIntKeys(benchmark::State &state) {
    long n = state.range(0);
    std::vector<VALUE> keys((size_t)n);
    for (long i = 0; i < n; i++)
        keys[(size_t)i] = number(key(i));
    for (auto _ : state) {
        VALUE a;
        a.type = V_ASSOC;
        a.subtype = 0;
        a.v_assoc = assocalloc(0);
        for (VALUE &k : keys) {
            VALUE *v = associndex(a.v_assoc, 1, 1, &k);
            copyvalue(&k, v);
        }
        long found = 0;
        for (VALUE &k : keys)
            found += associndex(a.v_assoc, 0, 1, &k)->type == V_RATIONAL;
        benchmark::DoNotOptimize(found);
        freevalue(&a);
    }
    for (VALUE &k : keys)
        freevalue(&k);
    state.SetItemsProcessed(state.iterations() * 2 * n);
}
BENCHMARK(BM_AssocIntKeys)->Arg(1000000)->Unit(benchmark::kMillisecond);

// A search for a value no element holds reads every position. The values are
// null, so the time is the walk's own, not that of reaching a million numbers.
void BM_AssocSearch(benchmark::State &state) {
    VALUE a = assocof(state.range(0), false);
    VALUE absent = number(1ULL << 40);
    for (auto _ : state) {
        ZVALUE z;
        benchmark::DoNotOptimize(assocsearch(a.v_assoc, &absent, 0, a.v_assoc->count, &z));
    }
    freevalue(&absent);
    freevalue(&a);
}
BENCHMARK(BM_AssocSearch)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// Every position in turn after a build, as printing or protect walk: the first
// walk derives the chains from the growth history.
void BM_AssocPositions(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        VALUE a = assocof(state.range(0));
        state.ResumeTiming();
        long sum = 0;
        for (long i = 0; i < a.v_assoc->count; i++)
            sum += assocfindex(a.v_assoc, i)->type;
        benchmark::DoNotOptimize(sum);
        state.PauseTiming();
        freevalue(&a);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AssocPositions)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// Positions looked at while the table grows: each look after a growth derives the
// chains again, as each growth of the plain table rehashes them.
void BM_AssocBuildObserved(benchmark::State &state) {
    for (auto _ : state) {
        VALUE a = assocof(state.range(0), true, 1000);
        freevalue(&a);
    }
}
BENCHMARK(BM_AssocBuildObserved)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_Sha1Block(benchmark::State &state) {
    sha1_hwpath = (int)state.range(1);
    BLOCK *b = blkalloc(state.range(0) << 20, 0);
    for (long i = 0; i < b->datalen; i++)
        b->data[i] = (OCTET)(i * 131 + 7);
    VALUE v;
    v.type = V_OCTET_BLOCK;
    v.subtype = 0;
    v.v_block = b;
    for (auto _ : state) {
        HASH *h = hash_anyvalue(SHA1_HASH_TYPE, &v, nullptr);
        ZVALUE z = hash_final(h);
        benchmark::DoNotOptimize(z.digits[0]);
        zrelease(z);
        hash_free(h);
    }
    state.SetBytesProcessed(state.iterations() * b->datalen);
    blk_free(b);
    sha1_hwpath = 1;
}
BENCHMARK(BM_Sha1Block)->Args({64, 1})->Args({64, 0})->Unit(benchmark::kMillisecond);

} // namespace
