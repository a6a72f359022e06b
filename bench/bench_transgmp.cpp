// exp(1) and ln 2 to 10^-1000 and 10^-10000 by the fixed-point algorithms of qexprel
// and qln, step for step, with every integer operation done by GMP: the time the
// algorithms themselves take when each of their products runs at GMP's speed. Set
// beside BM_Trans (velk's own time for the same values) by bench/trans_compare.py.
// The counters give the products made and how many of them had operands of at least
// half the working precision.
#include <benchmark/benchmark.h>
#include <gmp.h>

namespace {

struct Count {
    long products = 0, large = 0;
};

long bitlen(long h) {
    long n = 0;
    for (; h > 0; h >>= 1)
        n++;
    return n;
}

long newton_isqrt(long n) {
    if (n <= 0)
        return 0;
    long y = n;
    for (;;) {
        long ny = (n / y + y) / 2;
        if (ny >= y)
            return ny;
        y = ny;
    }
}

// The guard bits qln adds for a working precision of w bits.
long ln_guard(long w) {
    long g = 0;
    while (11 * ((w + g) / 18) + 24 > (1L << (11 + g)))
        g++;
    return g;
}

// a * b >> w as the fixed-point product does it: a power of two by a shift, other
// operands cut to 64 bits below what the result can see, whole digits at a time.
void mulshift(mpz_t r, const mpz_t a, const mpz_t b, long w, Count &c) {
    long la = (long)mpz_sizeinbase(a, 2), lb = (long)mpz_sizeinbase(b, 2);
    if (mpz_sgn(a) == 0 || mpz_sgn(b) == 0 || la + lb - w <= 0) {
        mpz_set_ui(r, 0);
        return;
    }
    if (mpz_scan1(b, 0) == (mp_bitcnt_t)(lb - 1)) {
        long s = w - (lb - 1);
        if (s >= 0)
            mpz_tdiv_q_2exp(r, a, (mp_bitcnt_t)s);
        else
            mpz_mul_2exp(r, a, (mp_bitcnt_t)-s);
        return;
    }
    long res = la + lb - w, ta = la - res - 64, tb = lb - res - 64;
    ta = ta > 0 ? ta & ~31L : 0;
    tb = tb > 0 ? tb & ~31L : 0;
    mpz_t ah, bh;
    mpz_inits(ah, bh, nullptr);
    mpz_tdiv_q_2exp(ah, a, (mp_bitcnt_t)ta);
    mpz_tdiv_q_2exp(bh, b, (mp_bitcnt_t)tb);
    if (a == b)
        mpz_mul(r, ah, ah);
    else
        mpz_mul(r, ah, bh);
    mpz_tdiv_q_2exp(r, r, (mp_bitcnt_t)(w - ta - tb));
    c.products++;
    if (2 * (la - ta) >= w && 2 * (lb - tb) >= w)
        c.large++;
    mpz_clears(ah, bh, nullptr);
}

// v / 2^s rounded to a multiple of 10^-d and put in lowest terms, as qmappr does.
void round_to_bound(const mpz_t v, long s, const mpz_t tend, mpz_t out) {
    mpz_t x, g;
    mpz_inits(x, g, nullptr);
    mpz_mul(x, v, tend);
    mpz_tdiv_q_2exp(x, x, (mp_bitcnt_t)s);
    mpz_gcd(g, x, tend);
    mpz_divexact(out, x, g);
    mpz_clears(x, g, nullptr);
}

// The bound's exponent: floor(log2 10^-d) = -(bits of 10^d).
long bound_log2(const mpz_t tend) {
    return -(long)mpz_sizeinbase(tend, 2);
}

void exp1(const mpz_t tend, mpz_t out, Count &c) {
    long k = bound_log2(tend), b = 1 - k + 1;  // n = 1 for x = 1
    long m = newton_isqrt(b + 1) + 1, h = m;
    long w = h + b;
    w += bitlen(h);
    mpz_t A, T, X, P;
    mpz_inits(A, T, X, P, nullptr);
    mpz_setbit(X, (mp_bitcnt_t)(w - h));
    mpz_setbit(A, (mp_bitcnt_t)w);
    mpz_set(T, X);
    for (long i = 2; mpz_sgn(T) != 0; i++) {
        mpz_add(A, A, T);
        mulshift(P, T, X, w, c);
        mpz_tdiv_q_ui(T, P, (unsigned long)i);
    }
    long f = 0;
    for (long s = h; s > 0; s--) {
        mpz_mul(P, A, A);
        c.products++;
        c.large++;
        f *= 2;
        if ((long)mpz_sizeinbase(P, 2) - 1 < 2 * w + 1) {
            mpz_tdiv_q_2exp(A, P, (mp_bitcnt_t)w);
        } else {
            mpz_tdiv_q_2exp(A, P, (mp_bitcnt_t)(w + 1));
            f++;
        }
    }
    round_to_bound(A, w - f, tend, out);
    mpz_clears(A, T, X, P, nullptr);
}

void ln2(const mpz_t tend, mpz_t out, Count &c) {
    long k = bound_log2(tend), j = 1;
    long p = -k + bitlen(j);
    p += ln_guard(p + 18);
    long w = p + 18;
    mpz_t X, one, L, t, u, A, U2, P, T;
    mpz_inits(X, one, L, t, u, A, U2, P, T, nullptr);
    mpz_setbit(X, (mp_bitcnt_t)w);
    mpz_setbit(one, (mp_bitcnt_t)w);
    mpz_set(L, one);
    mpz_setbit(L, (mp_bitcnt_t)(p + 10));
    long roots = 0;
    while (j > 0 || mpz_cmp(X, L) > 0) {
        mpz_mul_2exp(t, X, (mp_bitcnt_t)(w + (j & 1)));
        mpz_sqrt(X, t);
        j /= 2;
        roots++;
    }
    mpz_sub(t, X, one);
    mpz_mul_2exp(t, t, (mp_bitcnt_t)w);
    mpz_add(L, X, one);
    mpz_tdiv_q(u, t, L);
    mpz_set(A, u);
    mulshift(U2, u, u, w, c);
    mpz_set(P, u);
    for (unsigned long i = 3;; i += 2) {
        mulshift(t, P, U2, w, c);
        mpz_swap(P, t);
        mpz_tdiv_q_ui(T, P, i);
        if (mpz_sgn(T) == 0)
            break;
        mpz_add(A, A, T);
    }
    round_to_bound(A, w - roots - 1, tend, out);
    mpz_clears(X, one, L, t, u, A, U2, P, T, nullptr);
}

void BM_TransGmp(benchmark::State &state) {
    int f = (int)state.range(0);
    long digits = state.range(1);
    mpz_t tend, out;
    mpz_inits(tend, out, nullptr);
    mpz_ui_pow_ui(tend, 10, (unsigned long)digits);
    Count c;
    for (auto _ : state) {
        c = Count();
        if (f == 5)
            exp1(tend, out, c);
        else
            ln2(tend, out, c);
        benchmark::DoNotOptimize(out);
    }
    state.SetLabel(f == 5 ? "exp(1)" : "ln(2)");
    state.counters["products"] = (double)c.products;
    state.counters["large"] = (double)c.large;
    mpz_clears(tend, out, nullptr);
}

// The case numbers are BM_Trans's.
BENCHMARK(BM_TransGmp)
    ->ArgsProduct({{5, 6}, {1000, 10000}})
    ->ArgNames({"fn", "digits"})
    ->Unit(benchmark::kMillisecond);

} // namespace
