// Rational sum, product and quotient against mpq_add, mpq_mul and mpq_div with
// 1024- and 16384-bit numerators and denominators, and printing 1/7 to 100,000
// decimal places. Each iteration runs both on the same operands; the reported time
// is ours, and the counter "ratio" is our total time over GMP's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "rational/qmath.h"
#include "support/zgmp.h"
#include "values/config.h"

using namespace velk;
using namespace velktest;

namespace {

// A random reduced fraction of about `bits` bits above and below.
void randfrac(mpq_ptr q, gmp_randstate_t rs, long bits) {
    mpz_urandomb(mpq_numref(q), rs, (mp_bitcnt_t)bits);
    mpz_setbit(mpq_numref(q), (mp_bitcnt_t)bits - 1);
    mpz_urandomb(mpq_denref(q), rs, (mp_bitcnt_t)bits);
    mpz_setbit(mpq_denref(q), (mp_bitcnt_t)bits - 1);
    mpq_canonicalize(q);
}

NUMBER *fromq(mpq_srcptr q) {
    NUMBER *r = qalloc();
    r->num = toz(mpq_numref(q));
    r->den = toz(mpq_denref(q));
    return r;
}

typedef NUMBER *(*QOP)(NUMBER *, NUMBER *);
typedef void (*MPQOP)(mpq_ptr, mpq_srcptr, mpq_srcptr);

void run(benchmark::State &state, QOP ours_op, MPQOP gmp_op) {
    long bits = state.range(0);
    gmp_randstate_t rs;
    gmp_randinit_default(rs);
    gmp_randseed_ui(rs, (unsigned long)bits);
    mpq_t a, b, out;
    mpq_inits(a, b, out, nullptr);
    randfrac(a, rs, bits);
    randfrac(b, rs, bits);
    NUMBER *qa = fromq(a), *qb = fromq(b);
    double ours = 0, gmp = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        NUMBER *r = ours_op(qa, qb);
        auto t1 = std::chrono::steady_clock::now();
        gmp_op(out, a, b);
        auto t2 = std::chrono::steady_clock::now();
        qrelease(r);
        double t = std::chrono::duration<double>(t1 - t0).count();
        ours += t;
        gmp += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(t);
    }
    state.counters["ratio"] = gmp > 0 ? ours / gmp : 0;
    state.counters["gmp_us"] = benchmark::Counter(gmp * 1e6 / (double)state.iterations());
    qrelease(qa);
    qrelease(qb);
    mpq_clears(a, b, out, nullptr);
    gmp_randclear(rs);
}

void BM_qqadd(benchmark::State &state) { run(state, qqadd, mpq_add); }
void BM_qmul(benchmark::State &state) { run(state, qmul, mpq_mul); }
void BM_qqdiv(benchmark::State &state) { run(state, qqdiv, mpq_div); }

// 1/7 in real mode with display 100000, printed into a diversion.
void BM_print_seventh(benchmark::State &state) {
    CONFIG c = newstd;
    CONFIG *saved = conf;
    conf = &c;
    NUMBER *q = iitoq(1, 7);
    size_t len = 0;
    for (auto _ : state) {
        math_divert();
        qprintnum(q, MODE_REAL, 100000);
        char *s = math_undivert();
        len = strlen(s);
        free(s);
    }
    state.counters["chars"] = (double)len;
    qrelease(q);
    conf = saved;
}

} // namespace

BENCHMARK(BM_qqadd)->Arg(1024)->Arg(16384)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_qmul)->Arg(1024)->Arg(16384)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_qqdiv)->Arg(1024)->Arg(16384)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_print_seventh)->Unit(benchmark::kMillisecond);
