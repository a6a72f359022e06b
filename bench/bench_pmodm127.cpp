// The custom function pmodm127 (2^(2^127 - 1) mod q) against mpz_powm on the
// same modulus, for moduli of 256, 1024 and 4096 bits. The modulus stays the
// same from one iteration to the next, as in a script that repeats the call, so
// the cached reciprocal is reused. The counter "ratio" is our time over GMP's.
#include <benchmark/benchmark.h>

#include <chrono>

#include "builtins/custom/custom.h"
#include "support/zgmp.h"

using namespace velk;
using namespace velktest;

namespace {

void BM_pmodm127(benchmark::State &state) {
    long bits = state.range(0);
    gmp_randstate_t rs;
    gmp_randinit_default(rs);
    gmp_randseed_ui(rs, (unsigned long)bits);
    M mod, exp, two("2"), out;
    mpz_urandomb(mod, rs, (mp_bitcnt_t)bits);
    mpz_setbit(mod, (mp_bitcnt_t)bits - 1);
    gmp_randclear(rs);
    mpz_ui_pow_ui(exp, 2, 127);
    mpz_sub_ui(exp, exp, 1);

    VALUE arg{};
    arg.type = V_RATIONAL;
    arg.v_num = qfromz(toz(mod));
    VALUE *args[] = {&arg};
    double ours = 0, gmp = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        VALUE r = c_pmodm127("pmodm127", 1, args);
        auto t1 = std::chrono::steady_clock::now();
        mpz_powm(out, two, exp, mod);
        auto t2 = std::chrono::steady_clock::now();
        freevalue(&r);
        double a = std::chrono::duration<double>(t1 - t0).count();
        ours += a;
        gmp += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(a);
    }
    freevalue(&arg);
    state.counters["ratio"] = gmp > 0 ? ours / gmp : 0;
    state.counters["gmp_us"] = benchmark::Counter(gmp * 1e6 / (double)state.iterations());
}

} // namespace

BENCHMARK(BM_pmodm127)->Arg(256)->Arg(1024)->Arg(4096)->UseManualTime()->Unit(benchmark::kMicrosecond);
