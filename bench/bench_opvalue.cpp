// The value-operator handlers on the value stack: one-digit integers and sevenths
// through the handlers' word arithmetic, against the same stack work done through
// the value layer's operators; and the nested-list sum.
#include <benchmark/benchmark.h>

#include "engine/engine.h"
#include "values/list.h"

using namespace velk;

namespace {

constexpr long PAIRS = 1000;

// Sevenths with numerators of up to two digits, for the fraction path.
std::vector<NUMBER *> sevenths() {
    std::vector<NUMBER *> v;
    for (long i = 0; i < PAIRS; i++)
        v.push_back(iitoq(i % 2 ? 5000000000L + 7919 * i : i + 1, 7));
    return v;
}

// Operands of one digit: small counters, values near 2^31 and the shared 1 to 20
// (no zero: they serve as divisors too).
std::vector<NUMBER *> operands() {
    std::vector<NUMBER *> v;
    for (long i = 0; i < PAIRS; i++) {
        long x = i % 3 == 0 ? i + 1 : i % 3 == 1 ? 2147483000L + i : -(i % 20) - 1;
        v.push_back(itoq(x));
    }
    return v;
}

void push(NUMBER *q) {
    VALUE *e = pushentry();
    e->type = V_RATIONAL;
    e->v_num = qretain(q);
}

// Runs apply on each pair of operands pushed on the stack; it leaves the result
// in place of the two.
template <typename F>
void runpairs(benchmark::State &state, F apply, bool fractions = false) {
    resetvaluestack();
    std::vector<NUMBER *> a = fractions ? sevenths() : operands(), b = fractions ? sevenths() : operands();
    std::reverse(b.begin(), b.end());
    for (auto _ : state) {
        for (long i = 0; i < PAIRS; i++) {
            push(a[i]);
            push(b[i]);
            apply();
            freevalue(stackptr--);
        }
    }
    state.SetItemsProcessed(state.iterations() * PAIRS);
    for (long i = 0; i < PAIRS; i++) {
        qrelease(a[i]);
        qrelease(b[i]);
    }
}

void runhandler(benchmark::State &state, int op, bool fractions = false) {
    runpairs(state, [op] { opcodetable[op].handler.none(nullptr); }, fractions);
}

// The handler's stack work with the value layer's operator in place of the word
// arithmetic: what the handlers would cost without their own paths.
void runvalue(benchmark::State &state, void (*op)(VALUE *, VALUE *, VALUE *),
              bool fractions = false) {
    runpairs(state, [op] {
        VALUE r;
        op(stackptr - 1, stackptr, &r);
        freevalue(stackptr--);
        freevalue(stackptr);
        *stackptr = r;
    }, fractions);
}

void lt(VALUE *a, VALUE *b, VALUE *r) {
    VALUE o;
    relvalue(a, b, &o);
    r->type = V_RATIONAL;
    r->subtype = 0;
    r->v_num = qretain(qreli(o.v_num, 0) < 0 ? &_qone_ : &_qzero_);
    freevalue(&o);
}

void BM_OpAddWords(benchmark::State &state) { runhandler(state, OP_ADD); }
void BM_OpAddValue(benchmark::State &state) { runvalue(state, addvalue); }
void BM_OpMulWords(benchmark::State &state) { runhandler(state, OP_MUL); }
void BM_OpMulValue(benchmark::State &state) { runvalue(state, mulvalue); }
void BM_OpLtWords(benchmark::State &state) { runhandler(state, OP_LT); }
void BM_OpLtValue(benchmark::State &state) { runvalue(state, lt); }
void BM_OpModWords(benchmark::State &state) { runhandler(state, OP_MOD); }
void BM_OpDivWords(benchmark::State &state) { runhandler(state, OP_DIV); }
void BM_OpAddSevenths(benchmark::State &state) { runhandler(state, OP_ADD, true); }
void BM_OpAddSeventhsValue(benchmark::State &state) { runvalue(state, addvalue, true); }
BENCHMARK(BM_OpAddSevenths);
BENCHMARK(BM_OpAddSeventhsValue);
BENCHMARK(BM_OpModWords);
BENCHMARK(BM_OpDivWords);
BENCHMARK(BM_OpAddWords);
BENCHMARK(BM_OpAddValue);
BENCHMARK(BM_OpMulWords);
BENCHMARK(BM_OpMulValue);
BENCHMARK(BM_OpLtWords);
BENCHMARK(BM_OpLtValue);

// Unary plus of a list of 10^5 rationals i/7 in ten nested lists.
void BM_NestedListSum(benchmark::State &state) {
    resetvaluestack();
    LIST *outer = listalloc();
    for (long j = 0; j < 10; j++) {
        LIST *inner = listalloc();
        for (long i = 0; i < 10000; i++) {
            VALUE v{};
            v.type = V_RATIONAL;
            v.v_num = iitoq(j * 10000 + i, 7);
            listappend(inner, &v);
        }
        VALUE l{};
        l.type = V_LIST;
        l.v_list = inner;
        listappend(outer, &l);
    }
    VALUE lv{};
    lv.type = V_LIST;
    lv.v_list = outer;
    for (auto _ : state) {
        VALUE *e = pushentry();
        e->type = V_ADDRESS;
        e->v_addr = &lv;
        opcodetable[OP_PLUS].handler.none(nullptr);
        freevalue(stackptr--);
    }
    state.SetItemsProcessed(state.iterations() * 100000);
    freevalue(&lv);
}
BENCHMARK(BM_NestedListSum)->Unit(benchmark::kMillisecond);

} // namespace
