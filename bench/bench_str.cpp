// The string tables at 10,000 and 100,000 distinct entries (names in a string list,
// literals, string constants): a linear table makes the larger run about ten times
// the smaller, a quadratic one a hundred. And the searches over 16 MiB of "a" for
// 1 KiB of "a...ab", both ways (compare with bench/str_compare.py).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "values/str.h"

using namespace velk;

namespace {

// Distinct texts of a compiler's sort: short names with a running number.
std::vector<std::string> names(long n, const char *prefix) {
    std::vector<std::string> v;
    v.reserve((size_t)n);
    for (long i = 0; i < n; i++)
        v.push_back(std::string(prefix) + std::to_string(i * 7919 % n) + "_x");
    return v;
}

// Adding every name and looking each up again, as the compiler does per token.
void BM_StrListNames(benchmark::State &state) {
    std::vector<std::string> v = names(state.range(0), "name");
    STRLIST l{};
    for (auto _ : state) {
        initstr(&l);
        for (auto &s : v)
            if (findstr(&l, s.c_str()) < 0)
                addstr(&l, s.c_str());
        long sum = 0;
        for (auto &s : v)
            sum += findstr(&l, s.c_str());
        for (long i = 0; i < l.count; i += 97)
            sum += (long)strlen(namestr(&l, i));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Literals are never freed: each round interns a fresh set, so the table only grows,
// and looks each one up again.
void BM_Literals(benchmark::State &state) {
    static int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::string prefix("l");
        prefix += std::to_string(round++);
        std::vector<std::string> v = names(state.range(0), (prefix += "_").c_str());
        state.ResumeTiming();
        for (auto &s : v)
            benchmark::DoNotOptimize(addliteral(s.c_str()));
        for (auto &s : v)
            benchmark::DoNotOptimize(addliteral(s.c_str()));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Adding every constant twice (the second time finds it), then releasing all of them
// in the order made, which leaves free slots behind until the last one trims.
void BM_StringConstants(benchmark::State &state) {
    std::vector<std::string> v = names(state.range(0), "text ");
    std::vector<long> idx(v.size());
    for (auto _ : state) {
        for (size_t i = 0; i < v.size(); i++)
            idx[i] = addstring(v[i].c_str(), (long)v[i].size() + 1);
        for (size_t i = 0; i < v.size(); i++)
            benchmark::DoNotOptimize(addstring(v[i].c_str(), (long)v[i].size() + 1));
        for (size_t i = 0; i < v.size(); i++) {
            freestringconstant(idx[i]);
            freestringconstant(idx[i]);
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// 16 MiB of "a" searched for 1023 "a" and a "b": absent, so the whole text is read.
void BM_Search(benchmark::State &state) {
    static STRING *text, *pat;
    if (text == nullptr) {
        std::string t(16u << 20, 'a'), p(1023, 'a');
        p += 'b';
        text = makenewstring(t.c_str());
        pat = makenewstring(p.c_str());
    }
    bool reverse = state.range(0) != 0;
    for (auto _ : state) {
        ZVALUE z;
        int r = reverse ? stringrsearch(text, pat, 0, text->len, &z)
                        : stringsearch(text, pat, 0, text->len, &z);
        if (r != -1)
            state.SkipWithError("found where there is no occurrence");
    }
    state.SetLabel(reverse ? "rfind" : "find");
    state.SetBytesProcessed(state.iterations() * text->len);
}

} // namespace

BENCHMARK(BM_StrListNames)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Literals)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StringConstants)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Search)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
