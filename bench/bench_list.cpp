// Lists and matrices at the sizes the side-by-side script compares: the random
// permutation and the sorts of 10^6 integers, the product of two 100 by 100
// matrices of 32-bit integers, and 40 by 40 determinants of 16-bit integers and of
// 16-bit numerators over 16-bit denominators. Operands come from the files that
// bench/list_compare.py writes into $VELK_LIST_OPERANDS (so both sides work on
// the same numbers), or else from a seeded generator.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "values/matrix.h"

using namespace velk;

namespace {

// Each operand as text: from the named file, or made by gen.
std::vector<std::string> operands(const char *file, long count, std::string (*gen)(std::mt19937_64 &)) {
    std::vector<std::string> out;
    if (const char *dir = getenv("VELK_LIST_OPERANDS")) {
        std::ifstream in(std::string(dir) + "/" + file);
        std::string w;
        while ((long)out.size() < count && in >> w)
            out.push_back(w);
    }
    std::mt19937_64 rng(std::hash<std::string>()(file));
    while ((long)out.size() < count)
        out.push_back(gen(rng));
    return out;
}

std::string int32(std::mt19937_64 &r) {
    return std::to_string((long)(int32_t)r());
}

std::string int16(std::mt19937_64 &r) {
    return std::to_string((long)(int16_t)r());
}

std::string rat16(std::mt19937_64 &r) {
    return std::to_string((long)(int16_t)r()) + "/" + std::to_string(1 + (long)(r() % 65535));
}

VALUE number(const std::string &s) {
    VALUE v;
    v.type = V_RATIONAL;
    v.subtype = 0;
    size_t slash = s.find('/');
    long n = std::stol(s.substr(0, slash));
    v.v_num = slash == std::string::npos ? itoq(n) : iitoq(n, std::stol(s.substr(slash + 1)));
    return v;
}

// No script functions: "precedes" is never defined, as in a fresh library.
void nofunctions() {}

VALUE listof(const std::vector<std::string> &ops) {
    VALUE v;
    v.type = V_LIST;
    v.subtype = 0;
    v.v_list = listalloc();
    for (const std::string &s : ops) {
        VALUE e = number(s);
        listappend(v.v_list, &e);
    }
    return v;
}

VALUE matof(const std::vector<std::string> &ops, long rows, long cols) {
    VALUE v;
    v.type = V_MATRIX;
    v.subtype = 0;
    long size = cols ? rows * cols : rows;   // no columns: one dimension
    v.v_mat = matalloc(size);
    v.v_mat->dim = cols ? 2 : 1;
    v.v_mat->max[0] = rows - 1;
    v.v_mat->max[1] = cols - 1;
    for (long i = 0; i < size; i++)
        v.v_mat->table[i] = number(ops[i]);
    return v;
}

void BM_ListRandperm(benchmark::State &state) {
    VALUE l = listof(operands("ints.txt", state.range(0), int32));
    for (auto _ : state)
        listrandperm(l.v_list);
    freevalue(&l);
}
BENCHMARK(BM_ListRandperm)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_ListSort(benchmark::State &state) {
    nofunctions();
    VALUE l = listof(operands("ints.txt", state.range(0), int32));
    for (auto _ : state) {
        state.PauseTiming();
        VALUE c;
        copyvalue(&l, &c);
        state.ResumeTiming();
        listsort(c.v_list);
        state.PauseTiming();
        freevalue(&c);
        state.ResumeTiming();
    }
    freevalue(&l);
}
BENCHMARK(BM_ListSort)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_MatSort(benchmark::State &state) {
    nofunctions();
    std::vector<std::string> ops = operands("ints.txt", state.range(0), int32);
    VALUE m = matof(ops, (long)ops.size(), 0);
    for (auto _ : state) {
        state.PauseTiming();
        VALUE c;
        copyvalue(&m, &c);
        state.ResumeTiming();
        matsort(c.v_mat);
        state.PauseTiming();
        freevalue(&c);
        state.ResumeTiming();
    }
    freevalue(&m);
}
BENCHMARK(BM_MatSort)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_MatMul(benchmark::State &state) {
    long n = state.range(0);
    VALUE a = matof(operands("mul_a.txt", n * n, int32), n, n);
    VALUE b = matof(operands("mul_b.txt", n * n, int32), n, n);
    for (auto _ : state) {
        VALUE r;
        mulvalue(&a, &b, &r);
        freevalue(&r);
    }
    freevalue(&a);
    freevalue(&b);
}
BENCHMARK(BM_MatMul)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_MatDet(benchmark::State &state) {
    bool rational = state.range(0) != 0;
    VALUE m = matof(operands(rational ? "det_rat.txt" : "det_int.txt", 1600, rational ? rat16 : int16), 40, 40);
    for (auto _ : state) {
        VALUE d = matdet(m.v_mat);
        freevalue(&d);
    }
    state.SetLabel(rational ? "rational" : "integer");
    freevalue(&m);
}
BENCHMARK(BM_MatDet)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
