// zpowermod against mpz_powm: odd moduli of 1024, 2048 and 4096 bits with full-size
// exponents. Each iteration runs both on the same operands; the reported time is
// ours, and the counter "ratio" is our total time over GMP's.
#include <benchmark/benchmark.h>

#include <chrono>

#include "integer/zmath.h"
#include "support/zgmp.h"
#include "values/config.h"

using namespace velk;
using namespace velktest;

namespace {

struct Operands3 {
    M base, exp, mod;
    explicit Operands3(long bits) {
        gmp_randstate_t rs;
        gmp_randinit_default(rs);
        gmp_randseed_ui(rs, (unsigned long)bits);
        mpz_urandomb(mod, rs, (mp_bitcnt_t)bits);
        mpz_setbit(mod, (mp_bitcnt_t)bits - 1);
        mpz_setbit(mod, 0);
        mpz_urandomb(exp, rs, (mp_bitcnt_t)bits);
        mpz_setbit(exp, (mp_bitcnt_t)bits - 1);
        mpz_urandomb(base, rs, (mp_bitcnt_t)bits);
        mpz_mod(base, base, mod);
        gmp_randclear(rs);
    }
};

// pow2 and redc2 of 0 keep the default configuration; otherwise both are set, which
// picks the reduction: (1000, 1000) makes every size use Montgomery products.
void run(benchmark::State &state, int pow2, int redc2) {
    long bits = state.range(0);
    Operands3 ops(bits);
    CONFIG c = newstd;
    CONFIG *saved = conf;
    if (pow2) {
        c.pow2 = pow2;
        c.redc2 = redc2;
        conf = &c;
    }
    ZVALUE z = toz(ops.base), e = toz(ops.exp), m = toz(ops.mod);
    M out;
    double ours = 0, gmp = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        ZVALUE r;
        zpowermod(z, e, m, &r);
        auto t1 = std::chrono::steady_clock::now();
        mpz_powm(out, ops.base, ops.exp, ops.mod);
        auto t2 = std::chrono::steady_clock::now();
        zrelease(r);
        double a = std::chrono::duration<double>(t1 - t0).count();
        ours += a;
        gmp += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(a);
    }
    state.counters["ratio"] = gmp > 0 ? ours / gmp : 0;
    state.counters["gmp_us"] =
        benchmark::Counter(gmp * 1e6 / (double)state.iterations());
    zrelease(z);
    zrelease(e);
    zrelease(m);
    conf = saved;
}

void BM_powm(benchmark::State &state) { run(state, 0, 0); }
void BM_powm_redc(benchmark::State &state) { run(state, 1000, 1000); }

} // namespace

BENCHMARK(BM_powm)->Arg(1024)->Arg(2048)->Arg(4096)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_powm_redc)->Arg(1024)->Arg(2048)->Arg(4096)->UseManualTime()->Unit(benchmark::kMicrosecond);
