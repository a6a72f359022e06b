// sha1 of a 64 MiB block through the builtin (a state fed the block, then its
// digest), to set beside BM_Sha1Block, which feeds the same block to a hash state
// directly: the builtin adds one state copy and the dispatch.
#include <benchmark/benchmark.h>

#include "builtins/builtins.h"
#include "values/block.h"
#include "values/hash.h"

using namespace velk;

namespace {

void BM_Sha1Builtin(benchmark::State &state) {
    long row = findbuiltin("sha1");
    BLOCK *b = blkalloc(state.range(0) << 20, 0);
    for (long i = 0; i < b->datalen; i++)
        b->data[i] = (OCTET)(i * 131 + 7);
    VALUE v{};
    v.type = V_OCTET_BLOCK;
    v.v_block = b;
    for (auto _ : state) {
        VALUE st = callbuiltin(row, 1, &v);
        VALUE d = callbuiltin(row, 1, &st);
        benchmark::DoNotOptimize(d.v_num);
        freevalue(&d);
        freevalue(&st);
    }
    state.SetBytesProcessed(state.iterations() * b->datalen);
    blk_free(b);
}
BENCHMARK(BM_Sha1Builtin)->Arg(64)->Unit(benchmark::kMillisecond);

} // namespace
