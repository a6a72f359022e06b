// 64-bit limb kernels: carries and borrows, single-limb products, shifts, exact
// division by 3, and the copies between digit and limb arrays.
#include "integer/zlimb.h"

#include <cstring>

namespace velk {

#if defined(__x86_64__)
// Four limbs per round in one carry chain kept in the flags across rounds (lea and
// dec leave the carry alone).
#define ZL_ADDSUB_N(op)                                                              \
    LIMB c = 0;                                                                      \
    long rounds = n / 4, i = 0;                                                      \
    if (rounds) {                                                                    \
        LIMB t;                                                                      \
        __asm__("clc\n"                                                              \
                "1:\n\t"                                                             \
                "movq (%[a],%[i],8), %[t]\n\t" op " (%[b],%[i],8), %[t]\n\t"       \
                "movq %[t], (%[r],%[i],8)\n\t"                                       \
                "movq 8(%[a],%[i],8), %[t]\n\t" op " 8(%[b],%[i],8), %[t]\n\t"     \
                "movq %[t], 8(%[r],%[i],8)\n\t"                                      \
                "movq 16(%[a],%[i],8), %[t]\n\t" op " 16(%[b],%[i],8), %[t]\n\t"   \
                "movq %[t], 16(%[r],%[i],8)\n\t"                                     \
                "movq 24(%[a],%[i],8), %[t]\n\t" op " 24(%[b],%[i],8), %[t]\n\t"   \
                "movq %[t], 24(%[r],%[i],8)\n\t"                                     \
                "leaq 4(%[i]), %[i]\n\t"                                             \
                "decq %[k]\n\t"                                                      \
                "jnz 1b\n\t"                                                         \
                "setc %b[c]"                                                         \
                : [t] "=&r"(t), [i] "+&r"(i), [k] "+&r"(rounds), [c] "+&q"(c)        \
                : [a] "r"(a), [b] "r"(b), [r] "r"(r)                                 \
                : "cc", "memory");                                                   \
    }

LIMB zl_add_n(LIMB *r, const LIMB *a, const LIMB *b, long n) {
    ZL_ADDSUB_N("adcq")
    for (; i < n; i++) {
        LIMB x = a[i], s = x + b[i] + c;
        c = c ? s <= x : s < x;
        r[i] = s;
    }
    return c;
}

LIMB zl_sub_n(LIMB *r, const LIMB *a, const LIMB *b, long n) {
    ZL_ADDSUB_N("sbbq")
    for (; i < n; i++) {
        LIMB x = a[i], y = b[i], s = x - y - c;
        c = c ? x <= y : x < y;
        r[i] = s;
    }
    return c;
}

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
// Four products per round by the machine's 64x64 multiply; the partial products are
// summed in registers and added to (or stored into, or subtracted from) four limbs
// of r in one carry chain.
#define ZL_MUL4(a, d, l0, h0, l1, h1, l2, h2, l3, h3)                     \
    __asm__("mulq %2" : "=a"(l0), "=d"(h0) : "rm"(d), "a"((a)[0]));       \
    __asm__("mulq %2" : "=a"(l1), "=d"(h1) : "rm"(d), "a"((a)[1]));       \
    __asm__("mulq %2" : "=a"(l2), "=d"(h2) : "rm"(d), "a"((a)[2]));       \
    __asm__("mulq %2" : "=a"(l3), "=d"(h3) : "rm"(d), "a"((a)[3]))

// <l0, l1, l2, l3, h3> = the four products summed at their positions, plus c.
#define ZL_SUM4                                 \
    "addq %[c], %[l0]\n\t"                      \
    "adcq %[h0], %[l1]\n\t"                     \
    "adcq %[h1], %[l2]\n\t"                     \
    "adcq %[h2], %[l3]\n\t"                     \
    "adcq $0, %[h3]\n\t"

#define ZL_OPS4                                                                        \
    : [l0] "+&r"(l0), [l1] "+&r"(l1), [l2] "+&r"(l2), [l3] "+&r"(l3), [h3] "+&r"(h3) \
    : [c] "r"(c), [h0] "r"(h0), [h1] "r"(h1), [h2] "r"(h2), [r] "r"(r + i)          \
    : "cc", "memory"

LIMB zl_mul_1(LIMB *r, const LIMB *a, long n, LIMB d) {
    LIMB c = 0;
    long i = 0;
    for (; i + 4 <= n; i += 4) {
        LIMB l0, h0, l1, h1, l2, h2, l3, h3;
        ZL_MUL4(a + i, d, l0, h0, l1, h1, l2, h2, l3, h3);
        __asm__(ZL_SUM4 "movq %[l0], 0(%[r])\n\t"
                        "movq %[l1], 8(%[r])\n\t"
                        "movq %[l2], 16(%[r])\n\t"
                        "movq %[l3], 24(%[r])" ZL_OPS4);
        c = h3;
    }
    for (; i < n; i++) {
        DLIMB t = (DLIMB)a[i] * d + c;
        r[i] = (LIMB)t;
        c = (LIMB)(t >> 64);
    }
    return c;
}

LIMB zl_addmul_1(LIMB *r, const LIMB *a, long n, LIMB d) {
    LIMB c = 0;
    long i = 0;
    for (; i + 4 <= n; i += 4) {
        LIMB l0, h0, l1, h1, l2, h2, l3, h3;
        ZL_MUL4(a + i, d, l0, h0, l1, h1, l2, h2, l3, h3);
        __asm__(ZL_SUM4 "addq %[l0], 0(%[r])\n\t"
                        "adcq %[l1], 8(%[r])\n\t"
                        "adcq %[l2], 16(%[r])\n\t"
                        "adcq %[l3], 24(%[r])\n\t"
                        "adcq $0, %[h3]" ZL_OPS4);
        c = h3;
    }
    for (; i < n; i++) {
        DLIMB t = (DLIMB)a[i] * d + r[i] + c;
        r[i] = (LIMB)t;
        c = (LIMB)(t >> 64);
    }
    return c;
}

LIMB zl_submul_1(LIMB *r, const LIMB *a, long n, LIMB d) {
    LIMB c = 0;
    long i = 0;
    for (; i + 4 <= n; i += 4) {
        LIMB l0, h0, l1, h1, l2, h2, l3, h3;
        ZL_MUL4(a + i, d, l0, h0, l1, h1, l2, h2, l3, h3);
        __asm__(ZL_SUM4 "subq %[l0], 0(%[r])\n\t"
                        "sbbq %[l1], 8(%[r])\n\t"
                        "sbbq %[l2], 16(%[r])\n\t"
                        "sbbq %[l3], 24(%[r])\n\t"
                        "adcq $0, %[h3]" ZL_OPS4);
        c = h3;
    }
    for (; i < n; i++) {
        DLIMB p = (DLIMB)a[i] * d + c;
        LIMB lo = (LIMB)p, x = r[i];
        c = (LIMB)(p >> 64) + (x < lo);
        r[i] = x - lo;
    }
    return c;
}

#else

LIMB zl_mul_1(LIMB *r, const LIMB *a, long n, LIMB d) {
    LIMB c = 0;
    for (long i = 0; i < n; i++) {
        DLIMB t = (DLIMB)a[i] * d + c;
        r[i] = (LIMB)t;
        c = (LIMB)(t >> 64);
    }
    return c;
}

LIMB zl_addmul_1(LIMB *r, const LIMB *a, long n, LIMB d) {
    LIMB c = 0;
    for (long i = 0; i < n; i++) {
        DLIMB t = (DLIMB)a[i] * d + r[i] + c;
        r[i] = (LIMB)t;
        c = (LIMB)(t >> 64);
    }
    return c;
}

LIMB zl_submul_1(LIMB *r, const LIMB *a, long n, LIMB d) {
    LIMB c = 0;
    for (long i = 0; i < n; i++) {
        DLIMB p = (DLIMB)a[i] * d + c;
        LIMB lo = (LIMB)p, x = r[i];
        c = (LIMB)(p >> 64) + (x < lo);
        r[i] = x - lo;
    }
    return c;
}

#endif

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

void zl_divexact_by3(LIMB *r, const LIMB *a, long n) {
    const LIMB inv3 = 0xaaaaaaaaaaaaaaabULL;  // 3 * inv3 = 1 modulo 2^64
    LIMB borrow = 0;
    for (long i = 0; i < n; i++) {
        LIMB x = a[i];
        LIMB s = x - borrow;
        LIMB b1 = x < borrow;
        LIMB q = s * inv3;
        r[i] = q;
        // q*3 = s + (borrow into the next limb) * 2^64
        borrow = b1 + (q > 0x5555555555555555ULL) + (q > 0xaaaaaaaaaaaaaaaaULL);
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
