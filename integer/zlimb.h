// Kernels over 64-bit limbs (pairs of digits, least significant first) for the inner
// loops of multiplication and division. Digit arrays are copied into limb arrays and
// back (zl_from_digits, zl_to_digits), so no limb pointer ever aliases a HALF array.
#pragma once

#include "integer/zmath.h"

namespace velk {

typedef uint64_t LIMB;
typedef unsigned __int128 DLIMB;

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "digit/limb copies assume little-endian");

inline long zl_normlen(const LIMB *a, long n) {
    while (n > 1 && a[n - 1] == 0)
        n--;
    return n;
}

// Order of two spans of n limbs: -1, 0 or 1.
inline int zl_cmp(const LIMB *a, const LIMB *b, long n) {
    for (long i = n; i-- > 0;)
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    return 0;
}

// r = a + b over n limbs (r may alias a or b); returns the carry.
LIMB zl_add_n(LIMB *r, const LIMB *a, const LIMB *b, long n);
// r = a - b over n limbs (r may alias a or b); returns the borrow.
LIMB zl_sub_n(LIMB *r, const LIMB *a, const LIMB *b, long n);
// r = a + b for an >= bn (r may alias a); returns the carry out of limb an-1.
LIMB zl_add(LIMB *r, const LIMB *a, long an, const LIMB *b, long bn);
// r = a - b for an >= bn (r may alias a); returns the borrow.
LIMB zl_sub(LIMB *r, const LIMB *a, long an, const LIMB *b, long bn);
// r = a + d, r = a - d over n limbs (r may alias a); return the carry / borrow.
LIMB zl_add_1(LIMB *r, const LIMB *a, long n, LIMB d);
LIMB zl_sub_1(LIMB *r, const LIMB *a, long n, LIMB d);
// r = a * d; r += a * d; r -= a * d over n limbs. Return the carry (borrow) limb.
LIMB zl_mul_1(LIMB *r, const LIMB *a, long n, LIMB d);
LIMB zl_addmul_1(LIMB *r, const LIMB *a, long n, LIMB d);
LIMB zl_submul_1(LIMB *r, const LIMB *a, long n, LIMB d);

// The same three inline, for the rows of schoolbook loops and reductions: those rows
// are often short, and there a call costs as much as the products.
#if defined(__x86_64__)
// Rounds of four products by the machine's 64x64 multiply; the partial products are
// summed in registers (<l0, l1, l2, l3, h3> = the four at their positions plus c) and
// then stored into, added to or subtracted from four limbs of r in one carry chain.
// A tail of two limbs takes a round of two, a last odd limb the plain loop.
#define ZL_MULW(a, d, l, h) __asm__("mulq %2" : "=a"(l), "=d"(h) : "rm"(d), "a"(a))
#define ZL_MUL4(a, d)                    \
    LIMB l0, h0, l1, h1, l2, h2, l3, h3; \
    ZL_MULW((a)[0], d, l0, h0);          \
    ZL_MULW((a)[1], d, l1, h1);          \
    ZL_MULW((a)[2], d, l2, h2);          \
    ZL_MULW((a)[3], d, l3, h3)
#define ZL_SUM4             \
    "addq %[c], %[l0]\n\t"  \
    "adcq %[h0], %[l1]\n\t" \
    "adcq %[h1], %[l2]\n\t" \
    "adcq %[h2], %[l3]\n\t" \
    "adcq $0, %[h3]\n\t"
#define ZL_OPS4                                                                      \
    : [l0] "+&r"(l0), [l1] "+&r"(l1), [l2] "+&r"(l2), [l3] "+&r"(l3), [h3] "+&r"(h3) \
    : [c] "r"(c), [h0] "r"(h0), [h1] "r"(h1), [h2] "r"(h2), [r] "r"(r + i)           \
    : "cc", "memory"
#define ZL_MUL2(a, d)           \
    LIMB l0, h0, l1, h1;        \
    ZL_MULW((a)[0], d, l0, h0); \
    ZL_MULW((a)[1], d, l1, h1)
#define ZL_SUM2             \
    "addq %[c], %[l0]\n\t"  \
    "adcq %[h0], %[l1]\n\t" \
    "adcq $0, %[h1]\n\t"
#define ZL_OPS2                                      \
    : [l0] "+&r"(l0), [l1] "+&r"(l1), [h1] "+&r"(h1) \
    : [c] "r"(c), [h0] "r"(h0), [r] "r"(r + i)       \
    : "cc", "memory"

// The body of a row: rounds of four, a round of two, then a last limb by LAST.
#define ZL_ROW(OP4, OP2, ...)         \
    LIMB c = 0;                       \
    long i = 0;                       \
    for (; i + 4 <= n; i += 4) {      \
        ZL_MUL4(a + i, d);            \
        __asm__(ZL_SUM4 OP4 ZL_OPS4); \
        c = h3;                       \
    }                                 \
    if (i + 2 <= n) {                 \
        ZL_MUL2(a + i, d);            \
        __asm__(ZL_SUM2 OP2 ZL_OPS2); \
        c = h1;                       \
        i += 2;                       \
    }                                 \
    if (i < n) {                      \
        __VA_ARGS__                   \
    }                                 \
    return c

inline LIMB zl_mul_row(LIMB *r, const LIMB *a, long n, LIMB d) {
    ZL_ROW("movq %[l0], 0(%[r])\n\t"
           "movq %[l1], 8(%[r])\n\t"
           "movq %[l2], 16(%[r])\n\t"
           "movq %[l3], 24(%[r])",
           "movq %[l0], 0(%[r])\n\t"
           "movq %[l1], 8(%[r])",
           DLIMB t = (DLIMB)a[i] * d + c;
           r[i] = (LIMB)t;
           c = (LIMB)(t >> 64););
}

inline LIMB zl_addmul_row(LIMB *r, const LIMB *a, long n, LIMB d) {
    ZL_ROW("addq %[l0], 0(%[r])\n\t"
           "adcq %[l1], 8(%[r])\n\t"
           "adcq %[l2], 16(%[r])\n\t"
           "adcq %[l3], 24(%[r])\n\t"
           "adcq $0, %[h3]",
           "addq %[l0], 0(%[r])\n\t"
           "adcq %[l1], 8(%[r])\n\t"
           "adcq $0, %[h1]",
           DLIMB t = (DLIMB)a[i] * d + r[i] + c;
           r[i] = (LIMB)t;
           c = (LIMB)(t >> 64););
}

inline LIMB zl_submul_row(LIMB *r, const LIMB *a, long n, LIMB d) {
    ZL_ROW("subq %[l0], 0(%[r])\n\t"
           "sbbq %[l1], 8(%[r])\n\t"
           "sbbq %[l2], 16(%[r])\n\t"
           "sbbq %[l3], 24(%[r])\n\t"
           "adcq $0, %[h3]",
           "subq %[l0], 0(%[r])\n\t"
           "sbbq %[l1], 8(%[r])\n\t"
           "adcq $0, %[h1]",
           DLIMB p = (DLIMB)a[i] * d + c;
           LIMB lo = (LIMB)p, x = r[i];
           c = (LIMB)(p >> 64) + (x < lo);
           r[i] = x - lo;);
}

#undef ZL_ROW
#undef ZL_MULW
#undef ZL_MUL4
#undef ZL_SUM4
#undef ZL_OPS4
#undef ZL_MUL2
#undef ZL_SUM2
#undef ZL_OPS2
#else
inline LIMB zl_mul_row(LIMB *r, const LIMB *a, long n, LIMB d) {
    LIMB c = 0;
    for (long i = 0; i < n; i++) {
        DLIMB t = (DLIMB)a[i] * d + c;
        r[i] = (LIMB)t;
        c = (LIMB)(t >> 64);
    }
    return c;
}

inline LIMB zl_addmul_row(LIMB *r, const LIMB *a, long n, LIMB d) {
    LIMB c = 0;
    for (long i = 0; i < n; i++) {
        DLIMB t = (DLIMB)a[i] * d + r[i] + c;
        r[i] = (LIMB)t;
        c = (LIMB)(t >> 64);
    }
    return c;
}

inline LIMB zl_submul_row(LIMB *r, const LIMB *a, long n, LIMB d) {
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

// r = a << cnt, r = a >> cnt for 0 < cnt < 64 over n limbs; return the bits shifted
// out (at the low end of the result for lshift, the high end for rshift). lshift may
// run with r above or equal to a, rshift with r below or equal to a.
LIMB zl_lshift(LIMB *r, const LIMB *a, long n, int cnt);
LIMB zl_rshift(LIMB *r, const LIMB *a, long n, int cnt);
// r = a / 3 over n limbs when 3 divides a exactly (r may alias a).
void zl_divexact_by3(LIMB *r, const LIMB *a, long n);
// r = a / d over n limbs for an odd d that divides a exactly (r may alias a). Both
// work modulo B^n (B = 2^64), so a negative multiple in two's complement gives its
// quotient in two's complement. Divisors of 2^64 - 1 (3, 5, 15, 17, 255 ...) take a
// path whose limbs depend on each other only through a subtraction, several times
// faster than the others.
void zl_divexact_odd(LIMB *r, const LIMB *a, long n, LIMB d);

// (n + 1)/2 limbs from n digits, the top one padded with zero; and back, n digits.
void zl_from_digits(LIMB *r, const HALF *d, long n);
void zl_to_digits(HALF *d, const LIMB *r, long n);

// Lets the schoolbook rows use mulx and adcx/adox where the processor has them (the
// default), or keeps them to the plain loops; returns TRUE when they now use them.
// For tests of both paths.
bool zl_adx_rows(bool on);

// r[0 .. an+bn) = a*b for an >= bn >= 1, quadratic; r overlaps neither operand.
void zl_mul_basecase(LIMB *r, const LIMB *a, long an, const LIMB *b, long bn);
// r[0 .. 2n) = a^2, quadratic with each cross product formed once; r does not
// overlap a.
void zl_sqr_basecase(LIMB *r, const LIMB *a, long n);

// r[0 .. an+bn) = a*b; r overlaps neither operand. Scratch is [ws, wend); a level
// short of room multiplies by schoolbook instead. The split lengths come from the
// configuration.
void zl_mul(LIMB *r, const LIMB *a, long an, const LIMB *b, long bn, LIMB *ws, LIMB *wend);
// Scratch limbs that zl_mul uses at most for these lengths.
size_t zl_mul_need(long an, long bn);
// r[0 .. 2n) = a^2 the same way, and the scratch it needs.
void zl_sqr(LIMB *r, const LIMB *a, long n, LIMB *ws, LIMB *wend);
size_t zl_sqr_need(long n);

} // namespace velk
