// String builtins on 1 MB strings through the dispatcher, as a script's calls
// reach them: strcat of two, substr of 400,000 characters, strpos of a needle at
// the end, strcmp of two equal strings in separate records, strtoupper of a
// string that another variable also holds (one copy per call); and 10^6 setbit
// calls on a 1 MB string and on a one-character string held by one variable.
// bench/bistring_compare.py runs the same operations in Python.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "builtins/builtins.h"

using namespace velk;

namespace {

constexpr long MB = 1 << 20;

// A string value holding the n octets at p.
VALUE bytes(const char *p, long n) {
    char *t = (char *)malloc((size_t)n + 1);
    memcpy(t, p, (size_t)n);
    t[n] = '\0';
    VALUE v{};
    v.type = V_STRING;
    v.v_str = stralloc();
    v.v_str->text = t;
    v.v_str->len = n;
    return v;
}

// A string value of n random letters; the same letters for the same seed.
VALUE letters(long n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string t((size_t)n, ' ');
    for (char &c : t)
        c = (char)('a' + rng() % 26);
    return bytes(t.data(), n);
}

VALUE number(long n) {
    VALUE v{};
    v.type = V_RATIONAL;
    v.v_num = itoq(n);
    return v;
}

VALUE address(VALUE *v) {
    VALUE a{};
    a.type = V_ADDRESS;
    a.v_addr = v;
    return a;
}

// Calls the builtin on the stacked arguments and drops its result.
void run(long row, VALUE *args, int count) {
    VALUE r = callbuiltin(row, count, args + count - 1);
    freevalue(&r);
}

void BM_StrcatTwo(benchmark::State &state) {
    VALUE args[2] = {letters(MB, 1), letters(MB, 2)};
    long row = findbuiltin("strcat");
    for (auto _ : state)
        run(row, args, 2);
    freevalue(&args[0]);
    freevalue(&args[1]);
}
BENCHMARK(BM_StrcatTwo)->Unit(benchmark::kMicrosecond);

void BM_Substr400k(benchmark::State &state) {
    VALUE args[3] = {letters(MB, 1), number(300001), number(400000)};
    long row = findbuiltin("substr");
    for (auto _ : state)
        run(row, args, 3);
    for (VALUE &v : args)
        freevalue(&v);
}
BENCHMARK(BM_Substr400k)->Unit(benchmark::kMicrosecond);

void BM_StrposAtEnd(benchmark::State &state) {
    VALUE s = letters(MB, 1);
    VALUE args[2] = {s, bytes(s.v_str->text + MB - 12, 12)};
    long row = findbuiltin("strpos");
    for (auto _ : state)
        run(row, args, 2);
    freevalue(&args[0]);
    freevalue(&args[1]);
}
BENCHMARK(BM_StrposAtEnd)->Unit(benchmark::kMicrosecond);

void BM_StrcmpEqual(benchmark::State &state) {
    VALUE args[2] = {letters(MB, 1), letters(MB, 1)};
    long row = findbuiltin("strcmp");
    for (auto _ : state)
        run(row, args, 2);
    freevalue(&args[0]);
    freevalue(&args[1]);
}
BENCHMARK(BM_StrcmpEqual)->Unit(benchmark::kMicrosecond);

// x and y hold one record: strtoupper(x) gives x a copy in upper case and leaves
// y's; then x takes y's record again for the next call.
void BM_StrtoupperShared(benchmark::State &state) {
    VALUE y = letters(MB, 1), x;
    copyvalue(&y, &x);
    VALUE arg = address(&x);
    long row = findbuiltin("strtoupper");
    for (auto _ : state) {
        run(row, &arg, 1);
        freevalue(&x);
        copyvalue(&y, &x);
    }
    freevalue(&x);
    freevalue(&y);
}
BENCHMARK(BM_StrtoupperShared)->Unit(benchmark::kMicrosecond);

// 10^6 setbit calls on a string of the given length that one variable holds.
void BM_SetbitCalls(benchmark::State &state) {
    long len = state.range(0);
    VALUE s = letters(len, 3);
    VALUE args[3] = {address(&s), number(0), number(1)};
    long row = findbuiltin("setbit");
    long bits = 8 * len;
    for (auto _ : state) {
        for (long i = 0; i < 1000000; i++) {
            qrelease(args[1].v_num);
            args[1].v_num = itoq((i * 7919) % bits);
            run(row, args, 3);
        }
    }
    freevalue(&args[1]);
    freevalue(&args[2]);
    freevalue(&s);
}
BENCHMARK(BM_SetbitCalls)->Arg(1)->Arg(MB)->Unit(benchmark::kMillisecond);

} // namespace
