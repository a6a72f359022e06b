// Decimal text of a 10^6-bit integer both ways: zprintval (diverted into a string)
// and atoz against GMP's mpz_get_str and mpz_set_str on the same numbers.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "integer/zmath.h"
#include "support/zgmp.h"

using namespace velk;
using namespace velktest;

namespace {

using Clock = std::chrono::steady_clock;

// Elapsed wall time since t0 in milliseconds, so the counters set by report come out in ms per
// iteration.
double since(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// A uniformly random number of the given bits with its top bit set.
void randomnumber(mpz_ptr m, long bits, unsigned long seed) {
    gmp_randstate_t rs;
    gmp_randinit_default(rs);
    gmp_randseed_ui(rs, seed);
    // Drawing bits - 1 random bits and then setting bit bits - 1 gives exactly `bits` bits; for
    // example, bits 1000 yields a 1000-bit number. A fixed seed makes each run use the same
    // number.
    mpz_urandomb(m, rs, (mp_bitcnt_t)bits - 1);
    mpz_setbit(m, (mp_bitcnt_t)bits - 1);
    gmp_randclear(rs);
}

void report(benchmark::State &state, double ours, double gmp) {
    double n = (double)state.iterations();
    state.counters["velk_ms"] = ours / n;
    state.counters["gmp_ms"] = gmp / n;
    // Totals over all iterations, so the ratio is our total time divided by GMP's.
    state.counters["ratio"] = ours / gmp;
}

void BM_DecimalPrint(benchmark::State &state) {
    M m;
    randomnumber(m, state.range(0), 1);
    ZVALUE z = toz(m);
    double ours = 0, gmp = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        // Output of zprintval is captured into the string that math_undivert returns; the caller
        // frees it.
        math_divert();
        zprintval(z, 0, 0);
        char *text = math_undivert();
        ours += since(t0);
        t0 = Clock::now();
        char *g = mpz_get_str(nullptr, 10, m);
        gmp += since(t0);
        // Checked after both clocks stop, so the comparison is not timed.
        if (strcmp(text, g) != 0)
            state.SkipWithError("digits differ");
        free(text);
        free(g);
    }
    report(state, ours, gmp);
    zrelease(z);
}

void BM_DecimalParse(benchmark::State &state) {
    M m;
    randomnumber(m, state.range(0), 2);
    // GMP's digits are made once, so both parsers read the same text on every iteration.
    char *text = mpz_get_str(nullptr, 10, m);
    double ours = 0, gmp = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        ZVALUE z;
        atoz(text, &z);
        ours += since(t0);
        // Declared before t0 is taken, so its setup is not counted in GMP's time.
        M g;
        t0 = Clock::now();
        mpz_set_str(g, text, 10);
        gmp += since(t0);
        // Converting back and comparing happen outside both timed spans.
        M back = tompz(z);
        if (mpz_cmp(back, g) != 0)
            state.SkipWithError("values differ");
        zrelease(z);
    }
    report(state, ours, gmp);
    free(text);
}

} // namespace

// Arguments are bit lengths, from 10^3 to 10^6.
BENCHMARK(BM_DecimalPrint)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecimalParse)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
