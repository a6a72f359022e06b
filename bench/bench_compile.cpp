// Growth of compilation with the size of what is compiled: a numeric literal of
// 10^5 and 10^6 digits (decimal, whose conversion to binary in the integer layer
// grows faster than linearly, and hexadecimal), an initialisation list of 10^4 and 10^5 elements, and 10^4
// and 10^5 distinct string literals. Linear work gives a time ratio of 10 between
// the two sizes.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/engine.h"
#include "host/host.h"

using namespace velk;

namespace {

// Compiles text as one command into "*".
void compile(const std::string &text) {
    openinputstring(text.data(), (long)text.size());
    int mode = settokenmode(TM_NEWLINES);
    startfunction("*", 0);
    for (;;) {
        int tok = nexttoken();
        if (tok == TOK_NEWLINE || tok == TOK_EOF)
            break;
        pushbacktoken();
        parsestatement(nullptr, nullptr, nullptr, nullptr);
    }
    emitop(OP_UNDEF);
    emitop(OP_RETURN);
    settokenmode(mode);
    closeinput();
    if (scanerrorcount != 0)
        abort();
}

void run(benchmark::State &state, const std::string &text) {
    addglobal("x", 0);
    for (auto _ : state) {
        compile(text);
        state.PauseTiming();
        startfunction("*", 0);   // releases the compilation's constants
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_CompileLiteral(benchmark::State &state) {
    std::string text = "x = 1" + std::string((size_t)state.range(0) - 1, '7');
    run(state, text);
}
BENCHMARK(BM_CompileLiteral)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The same length in hexadecimal, whose conversion is linear: what remains is the
// scanner's own recognition of the literal.
void BM_CompileHexLiteral(benchmark::State &state) {
    std::string text = "x = 0x1" + std::string((size_t)state.range(0) - 1, '7');
    run(state, text);
}
BENCHMARK(BM_CompileHexLiteral)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_CompileInitList(benchmark::State &state) {
    std::string text = "x = {";
    for (long i = 0; i < state.range(0); i++)
        text += i ? ", 12" : "12";
    text += "}";
    run(state, text);
}
BENCHMARK(BM_CompileInitList)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_CompileStrings(benchmark::State &state) {
    std::string text = "x = {";
    for (long i = 0; i < state.range(0); i++) {
        text += i ? ", \"s" : "\"s";
        text += std::to_string(i);
        text += '"';
    }
    text += "}";
    run(state, text);
}
BENCHMARK(BM_CompileStrings)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
