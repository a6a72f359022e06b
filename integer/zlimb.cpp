// 64-bit limb kernels: carries and borrows, single-limb products, schoolbook
// products and squares, shifts, exact division by 3, and the copies between digit
// and limb arrays.
#include "integer/zlimb.h"

#include <cstring>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace velk {

#if defined(__x86_64__)
// One carry chain kept in the flags throughout (lea, mov and dec leave the carry
// alone): the n mod 4 odd limbs first, entered by a branch taken before the chain
// starts, then rounds of four. Short spans, frequent in the splits' bottom levels,
// thus take no loop in C after the rounds.
#define ZL_ADDSUB_STEP(op, off)                     \
    "movq " off "(%[a],%[i],8), %[t]\n\t"           \
    op " " off "(%[b],%[i],8), %[t]\n\t"            \
    "movq %[t], " off "(%[r],%[i],8)\n\t"
#define ZL_ADDSUB_N(op)                                                              \
    if (n <= 0)                                                                      \
        return 0;                                                                    \
    LIMB t, c = 0;                                                                   \
    long i = -n, k = n / 4;                                                          \
    __asm__("cmpq $1, %[odd]\n\t"                                                    \
            "je 11f\n\t"                                                             \
            "cmpq $2, %[odd]\n\t"                                                    \
            "je 12f\n\t"                                                             \
            "cmpq $3, %[odd]\n\t"                                                    \
            "je 13f\n\t"                                                             \
            "clc\n\t"                                                                \
            "jmp 20f\n"                                                               \
            "13:\n\t"                                                                \
            "clc\n\t" ZL_ADDSUB_STEP(op, "0") ZL_ADDSUB_STEP(op, "8")                 \
            ZL_ADDSUB_STEP(op, "16")                                                 \
            "leaq 3(%[i]), %[i]\n\t"                                                 \
            "jmp 20f\n"                                                               \
            "12:\n\t"                                                                \
            "clc\n\t" ZL_ADDSUB_STEP(op, "0") ZL_ADDSUB_STEP(op, "8")                 \
            "leaq 2(%[i]), %[i]\n\t"                                                 \
            "jmp 20f\n"                                                               \
            "11:\n\t"                                                                \
            "clc\n\t" ZL_ADDSUB_STEP(op, "0")                                         \
            "leaq 1(%[i]), %[i]\n"                                                    \
            "20:\n\t"                                                                \
            "jrcxz 30f\n"                                                             \
            "21:\n\t"                                                                \
            ZL_ADDSUB_STEP(op, "0") ZL_ADDSUB_STEP(op, "8") ZL_ADDSUB_STEP(op, "16")  \
            ZL_ADDSUB_STEP(op, "24")                                                 \
            "leaq 4(%[i]), %[i]\n\t"                                                 \
            "decq %[k]\n\t"                                                          \
            "jnz 21b\n"                                                               \
            "30:\n\t"                                                                \
            "setc %b[c]"                                                             \
            : [t] "=&r"(t), [i] "+&r"(i), [k] "+&c"(k), [c] "+&q"(c)                 \
            : [a] "r"(a + n), [b] "r"(b + n), [r] "r"(r + n), [odd] "r"(n & 3)       \
            : "cc", "memory");                                                       \
    return c;

LIMB zl_add_n(LIMB *r, const LIMB *a, const LIMB *b, long n) {
    ZL_ADDSUB_N("adcq")
}

LIMB zl_sub_n(LIMB *r, const LIMB *a, const LIMB *b, long n) {
    ZL_ADDSUB_N("sbbq")
}

#undef ZL_ADDSUB_N
#undef ZL_ADDSUB_STEP

#else

LIMB zl_add_n(LIMB *r, const LIMB *a, const LIMB *b, long n) {
    LIMB c = 0;
    for (long i = 0; i < n; i++) {
        LIMB x = a[i], s = x + b[i] + c;
        c = c ? s <= x : s < x;
        r[i] = s;
    }
    return c;
}

LIMB zl_sub_n(LIMB *r, const LIMB *a, const LIMB *b, long n) {
    LIMB c = 0;
    for (long i = 0; i < n; i++) {
        LIMB x = a[i], y = b[i], s = x - y - c;
        c = c ? x <= y : x < y;
        r[i] = s;
    }
    return c;
}

#endif

LIMB zl_add_1(LIMB *r, const LIMB *a, long n, LIMB d) {
    long i = 0;
    for (; i < n && d; i++) {
        LIMB s = a[i] + d;
        d = s < d;
        r[i] = s;
    }
    if (r != a)
        for (; i < n; i++)
            r[i] = a[i];
    return d;
}

LIMB zl_sub_1(LIMB *r, const LIMB *a, long n, LIMB d) {
    long i = 0;
    for (; i < n && d; i++) {
        LIMB x = a[i];
        r[i] = x - d;
        d = x < d;
    }
    if (r != a)
        for (; i < n; i++)
            r[i] = a[i];
    return d;
}

LIMB zl_add(LIMB *r, const LIMB *a, long an, const LIMB *b, long bn) {
    LIMB c = zl_add_n(r, a, b, bn);
    return zl_add_1(r + bn, a + bn, an - bn, c);
}

LIMB zl_sub(LIMB *r, const LIMB *a, long an, const LIMB *b, long bn) {
    LIMB c = zl_sub_n(r, a, b, bn);
    return zl_sub_1(r + bn, a + bn, an - bn, c);
}

#if defined(__x86_64__)
// Processors with mulx and adcx/adox (BMI2, ADX) keep two carry chains in flight in
// one row, the products' high halves into the next low ones (CF) and the sums into r
// (OF): the schoolbook rows run markedly faster there. Asked once.
static bool detect_adx() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    return __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & (1u << 8)) && (b & (1u << 19));
}

static bool adx_refused = false;

static bool has_adx() {
    static const bool adx = detect_adx();
    return adx && !adx_refused;
}

// One limb of a row at byte offset off: lo = low half of a[i] * d plus prev (CF)
// plus r[i] (OF), stored back; hi keeps the high half for the next limb. The first
// row of a product stores without adding r.
#define ZL_ADX_STEP(off, prev, lo, hi)                    \
    "mulx " off "(%[a],%[i],8), %[" lo "], %[" hi "]\n\t" \
    "adcx %[" prev "], %[" lo "]\n\t"                     \
    "adox " off "(%[r],%[i],8), %[" lo "]\n\t"            \
    "movq %[" lo "], " off "(%[r],%[i],8)\n\t"
#define ZL_ADX_MSTEP(off, prev, lo, hi)                   \
    "mulx " off "(%[a],%[i],8), %[" lo "], %[" hi "]\n\t" \
    "adcx %[" prev "], %[" lo "]\n\t"                     \
    "movq %[" lo "], " off "(%[r],%[i],8)\n\t"

// A row for n >= 1, returning the carry limb. The n mod 4 odd limbs go first, then
// rounds of four counted down in rcx by loop: like lea and jrcxz it leaves the two
// chains' flags alone. Only for has_adx().
#define ZL_ADX_ROW(STEP)                                                    \
    LIMB c, l0, h0, h1;                                                     \
    long i = -n, k = n / 4;                                                 \
    __asm__("cmpq $1, %[t]\n\t"                                             \
            "je 11f\n\t"                                                    \
            "cmpq $2, %[t]\n\t"                                             \
            "je 12f\n\t"                                                    \
            "cmpq $3, %[t]\n\t"                                             \
            "je 13f\n\t"                                                    \
            "xorl %k[c], %k[c]\n\t" /* clears CF and OF too */              \
            "jmp 20f\n"                                                     \
            "11:\n\t"                                                       \
            "xorl %k[c], %k[c]\n\t"                                         \
            STEP("0", "c", "l0", "h0")                                      \
            "movq %[h0], %[c]\n\t"                                          \
            "leaq 1(%[i]), %[i]\n\t"                                        \
            "jmp 19f\n"                                                     \
            "12:\n\t"                                                       \
            "xorl %k[c], %k[c]\n\t"                                         \
            STEP("0", "c", "l0", "h0")                                      \
            STEP("8", "h0", "l0", "c")                                      \
            "leaq 2(%[i]), %[i]\n\t"                                        \
            "jmp 19f\n"                                                     \
            "13:\n\t"                                                       \
            "xorl %k[c], %k[c]\n\t"                                         \
            STEP("0", "c", "l0", "h0")                                      \
            STEP("8", "h0", "l0", "h1")                                     \
            STEP("16", "h1", "l0", "c")                                     \
            "leaq 3(%[i]), %[i]\n"                                          \
            "19:\n\t"                                                       \
            "jrcxz 30f\n"                                                   \
            "20:\n\t"                                                       \
            STEP("0", "c", "l0", "h0")                                      \
            STEP("8", "h0", "l0", "h1")                                     \
            STEP("16", "h1", "l0", "h0")                                    \
            STEP("24", "h0", "l0", "c")                                     \
            "leaq 4(%[i]), %[i]\n\t"                                        \
            "loop 20b\n"                                                    \
            "30:\n\t"                                                       \
            "movl $0, %k[l0]\n\t" /* leaves the flags to fold */            \
            "adcx %[l0], %[c]\n\t"                                          \
            "adox %[l0], %[c]"                                              \
            : [c] "=&r"(c), [l0] "=&r"(l0), [h0] "=&r"(h0), [h1] "=&r"(h1), \
              [i] "+&r"(i), [k] "+&c"(k)                                    \
            : [a] "r"(a + n), [r] "r"(r + n), [t] "r"(n & 3), "d"(d)        \
            : "cc", "memory");                                              \
    return c

// r[0 .. n) += a[0 .. n) * d, and r[0 .. n) = a[0 .. n) * d.
__attribute__((always_inline)) static inline LIMB addmul_row_adx(LIMB *r, const LIMB *a, long n,
                                                                 LIMB d) {
    ZL_ADX_ROW(ZL_ADX_STEP);
}

__attribute__((always_inline)) static inline LIMB mul_row_adx(LIMB *r, const LIMB *a, long n, LIMB d) {
    ZL_ADX_ROW(ZL_ADX_MSTEP);
}
#undef ZL_ADX_ROW
#undef ZL_ADX_STEP
#undef ZL_ADX_MSTEP
#endif

bool zl_adx_rows(bool on) {
#if defined(__x86_64__)
    adx_refused = !on;
    return has_adx();
#else
    (void)on;
    return false;
#endif
}

LIMB zl_mul_1(LIMB *r, const LIMB *a, long n, LIMB d) {
    return zl_mul_row(r, a, n, d);
}

LIMB zl_addmul_1(LIMB *r, const LIMB *a, long n, LIMB d) {
#if defined(__x86_64__)
    if (n > 0 && has_adx())
        return addmul_row_adx(r, a, n, d);
#endif
    return zl_addmul_row(r, a, n, d);
}

LIMB zl_submul_1(LIMB *r, const LIMB *a, long n, LIMB d) {
    return zl_submul_row(r, a, n, d);
}

void zl_mul_basecase(LIMB *r, const LIMB *a, long an, const LIMB *b, long bn) {
#if defined(__x86_64__)
    if (has_adx()) {
        r[an] = mul_row_adx(r, a, an, b[0]);
        for (long j = 1; j < bn; j++)
            r[an + j] = addmul_row_adx(r + j, a, an, b[j]);
        return;
    }
#endif
    r[an] = zl_mul_row(r, a, an, b[0]);
    for (long j = 1; j < bn; j++)
        r[an + j] = zl_addmul_row(r + j, a, an, b[j]);
}

#if defined(__x86_64__)
// One limb of a at byte offset off into two of r at 2 off: doubled through CF, the
// square added through OF.
#define ZL_DIAG_STEP(off, roff0, roff1)          \
    "movq " off "(%[a]), %%rdx\n\t"              \
    "mulx %%rdx, %[lo], %[hi]\n\t"               \
    "movq " roff0 "(%[r]), %[x0]\n\t"            \
    "movq " roff1 "(%[r]), %[x1]\n\t"            \
    "adcx %[x0], %[x0]\n\t"                      \
    "adcx %[x1], %[x1]\n\t"                      \
    "adox %[lo], %[x0]\n\t"                      \
    "adox %[hi], %[x1]\n\t"                      \
    "movq %[x0], " roff0 "(%[r])\n\t"            \
    "movq %[x1], " roff1 "(%[r])\n\t"

// sqr_diag for has_adx(): both chains stay in the flags, an odd limb first, then
// rounds of two counted down in rcx by loop.
static void sqr_diag_adx(LIMB *r, const LIMB *a, long n) {
    LIMB lo, hi, x0, x1;
    long k = n / 2;
    // volatile: its outputs are dead, and only its stores to r count
    __asm__ volatile("testq $1, %[n]\n\t"
            "jz 1f\n\t"
            "xorl %k[lo], %k[lo]\n\t"  // clears CF and OF
            ZL_DIAG_STEP("0", "0", "8")
            "leaq 8(%[a]), %[a]\n\t"
            "leaq 16(%[r]), %[r]\n\t"
            "jrcxz 9f\n\t"
            "jmp 2f\n"
            "1:\n\t"
            "xorl %k[lo], %k[lo]\n"
            "2:\n\t"
            ZL_DIAG_STEP("0", "0", "8")
            ZL_DIAG_STEP("8", "16", "24")
            "leaq 16(%[a]), %[a]\n\t"
            "leaq 32(%[r]), %[r]\n\t"
            "loop 2b\n"
            "9:"
            : [lo] "=&r"(lo), [hi] "=&r"(hi), [x0] "=&r"(x0), [x1] "=&r"(x1), [a] "+&r"(a),
              [r] "+&r"(r), [k] "+&c"(k)
            : [n] "r"(n)
            : "rdx", "cc", "memory");
}
#undef ZL_DIAG_STEP
#endif

// r[0 .. 2n) = 2r + the squares of a's limbs on the diagonal; the top carry is zero.
static void sqr_diag(LIMB *r, const LIMB *a, long n) {
    LIMB dbl = 0, add = 0;  // the two carries, each 0 or 1 (all ones in the asm)
    long i = 0;
#if defined(__x86_64__)
    // Two limbs of a per round. Doubling and adding are two carry chains; each waits
    // in a register (0 or all ones, sbb) while the other runs.
    for (; i + 2 <= n; i += 2) {
        LIMB l0, h0, l1, h1, x0, x1, x2, x3;
        __asm__("mulq %2" : "=a"(l0), "=d"(h0) : "rm"(a[i]), "a"(a[i]));
        __asm__("mulq %2" : "=a"(l1), "=d"(h1) : "rm"(a[i + 1]), "a"(a[i + 1]));
        __asm__("movq 0(%[r]), %[x0]\n\t"
                "movq 8(%[r]), %[x1]\n\t"
                "movq 16(%[r]), %[x2]\n\t"
                "movq 24(%[r]), %[x3]\n\t"
                "addq %[dbl], %[dbl]\n\t"
                "adcq %[x0], %[x0]\n\t"
                "adcq %[x1], %[x1]\n\t"
                "adcq %[x2], %[x2]\n\t"
                "adcq %[x3], %[x3]\n\t"
                "sbbq %[dbl], %[dbl]\n\t"
                "addq %[add], %[add]\n\t"
                "adcq %[l0], %[x0]\n\t"
                "adcq %[h0], %[x1]\n\t"
                "adcq %[l1], %[x2]\n\t"
                "adcq %[h1], %[x3]\n\t"
                "sbbq %[add], %[add]\n\t"
                "movq %[x0], 0(%[r])\n\t"
                "movq %[x1], 8(%[r])\n\t"
                "movq %[x2], 16(%[r])\n\t"
                "movq %[x3], 24(%[r])"
                : [x0] "=&r"(x0), [x1] "=&r"(x1), [x2] "=&r"(x2), [x3] "=&r"(x3),
                  [dbl] "+r"(dbl), [add] "+r"(add)
                : [r] "r"(r + 2 * i), [l0] "r"(l0), [h0] "r"(h0), [l1] "r"(l1), [h1] "r"(h1)
                : "cc", "memory");
    }
    dbl &= 1;
    add &= 1;
#endif
    for (; i < n; i++) {
        LIMB x0 = r[2 * i], x1 = r[2 * i + 1];
        LIMB d0 = (x0 << 1) | dbl, d1 = (x1 << 1) | (x0 >> 63);
        dbl = x1 >> 63;
        DLIMB sq = (DLIMB)a[i] * a[i];
        DLIMB t = (DLIMB)d0 + (LIMB)sq + add;
        r[2 * i] = (LIMB)t;
        t = (DLIMB)d1 + (LIMB)(sq >> 64) + (LIMB)(t >> 64);
        r[2 * i + 1] = (LIMB)t;
        add = (LIMB)(t >> 64);
    }
}

void zl_sqr_basecase(LIMB *r, const LIMB *a, long n) {
    if (n == 1) {
        DLIMB p = (DLIMB)a[0] * a[0];
        r[0] = (LIMB)p;
        r[1] = (LIMB)(p >> 64);
        return;
    }
    // The cross products once, at r[1 .. 2n-1); then doubled, and the squares added.
    r[0] = 0;
#if defined(__x86_64__)
    if (has_adx()) {
        r[n] = mul_row_adx(r + 1, a + 1, n - 1, a[0]);
        for (long i = 1; i + 1 < n; i++)
            r[n + i] = addmul_row_adx(r + 2 * i + 1, a + i + 1, n - i - 1, a[i]);
    } else
#endif
    {
        r[n] = zl_mul_row(r + 1, a + 1, n - 1, a[0]);
        for (long i = 1; i + 1 < n; i++)
            r[n + i] = zl_addmul_row(r + 2 * i + 1, a + i + 1, n - i - 1, a[i]);
    }
    r[2 * n - 1] = 0;
#if defined(__x86_64__)
    if (has_adx()) {
        sqr_diag_adx(r, a, n);
        return;
    }
#endif
    sqr_diag(r, a, n);
}

LIMB zl_lshift(LIMB *r, const LIMB *a, long n, int cnt) {
    LIMB out = a[n - 1] >> (64 - cnt);
    for (long i = n - 1; i > 0; i--)
        r[i] = (a[i] << cnt) | (a[i - 1] >> (64 - cnt));
    r[0] = a[0] << cnt;
    return out;
}

LIMB zl_rshift(LIMB *r, const LIMB *a, long n, int cnt) {
    LIMB out = a[0] << (64 - cnt);
    for (long i = 0; i + 1 < n; i++)
        r[i] = (a[i] >> cnt) | (a[i + 1] << (64 - cnt));
    r[n - 1] = a[n - 1] >> cnt;
    return out;
}

// For d dividing 2^64 - 1, with m = (2^64 - 1) / d: q = a / d comes limb by limb as
// h - lo(a_i m), the running h then less hi(a_i m) and the borrow. The products are
// independent of each other; only a subtraction passes from limb to limb.
static void divexact_dbm1(LIMB *r, const LIMB *a, long n, LIMB m) {
    LIMB h = 0;
    for (long i = 0; i < n; i++) {
        DLIMB p = (DLIMB)a[i] * m;
        LIMB p0 = (LIMB)p, p1 = (LIMB)(p >> 64);
        LIMB cy = h < p0;
        h -= p0;
        r[i] = h;
        h = h - p1 - cy;
    }
}

void zl_divexact_by3(LIMB *r, const LIMB *a, long n) {
    divexact_dbm1(r, a, n, ~(LIMB)0 / 3);
}

void zl_divexact_odd(LIMB *r, const LIMB *a, long n, LIMB d) {
    if (~(LIMB)0 % d == 0) {
        divexact_dbm1(r, a, n, ~(LIMB)0 / d);
        return;
    }
    LIMB inv = d;  // right to 3 bits for odd d; each Newton step doubles that
    for (int i = 0; i < 5; i++)
        inv *= 2 - d * inv;
    LIMB borrow = 0;
    for (long i = 0; i < n; i++) {
        LIMB x = a[i];
        LIMB s = x - borrow;
        LIMB q = s * inv;
        r[i] = q;
        // q*d = s + (what the next limb owes) * 2^64
        borrow = (LIMB)(((DLIMB)q * d) >> 64) + (x < borrow);
    }
}

void zl_from_digits(LIMB *r, const HALF *d, long n) {
    memcpy(r, d, (size_t)n * sizeof(HALF));
    if (n & 1)
        memset((HALF *)r + n, 0, sizeof(HALF));
}

void zl_to_digits(HALF *d, const LIMB *r, long n) {
    memcpy(d, r, (size_t)n * sizeof(HALF));
}

} // namespace velk
