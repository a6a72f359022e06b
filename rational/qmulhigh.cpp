// The high part of a product without its low partial products: series terms need
// only the top of each product, and the part left out is bounded, so most terms
// are settled from this cheaper product alone.
#include "integer/zkernel.h"
#include "integer/zlimb.h"
#include "rational/qfixed.h"

#include <cstdlib>
#include <cstring>

namespace velk {

// Below this length the short product is the schoolbook triangle.
constexpr long MULHIGH_BASE_LIMBS = 40;

// Scratch of the short products, kept between calls: series take thousands of them.
static LIMB *hbuf = nullptr;
static size_t hbuflen = 0;

static LIMB *hscratch(size_t n) {
    if (hbuflen < n) {
        free(hbuf);
        hbuf = (LIMB *)malloc(n * sizeof(LIMB));
        hbuflen = hbuf ? n : 0;
        if (hbuf == nullptr)
            math_error("No memory for temp buffer");
    }
    return hbuf;
}

// r[0 .. 2n) = H with a*b - 3n B^n < H <= a*b (B = 2^64), a and b of n limbs each:
// every partial product that H leaves out lies below B^n, so it errs low by less
// than n B^n at the schoolbook level; each split adds its two cross-term halves to
// the error, which stays below 3n B^n as long as the low part l is under n/2. A
// square (a == b) has its top part squared and its two cross terms equal, so one
// of them is made and added twice: the same sum, the same bound.
static void mulhigh(LIMB *r, const LIMB *a, const LIMB *b, long n, LIMB *ws, LIMB *we) {
    if (n < MULHIGH_BASE_LIMBS) {
        // the triangle of partial products a[i] b[j] with i + j >= n - 1
        memset(r, 0, (size_t)2 * n * sizeof(LIMB));
        for (long j = 0; j < n; j++)
            r[n + j] = zl_addmul_row(r + n - 1, a + n - 1 - j, j + 1, b[j]);
        return;
    }
    // a = a1 B^l + a0 and b alike, with a1 and b1 of k limbs: a1 b1 in full, the
    // cross terms from the top l limbs of a1 (b1) and all of b0 (a0), a0 b0 dropped
    const long l = 3 * n / 10, k = n - l;
    LIMB *t = ws, *next = ws + 2 * l;
    memset(r, 0, (size_t)2 * l * sizeof(LIMB));
    if (a == b) {
        zl_sqr(r + 2 * l, a + l, k, next, we);
        mulhigh(t, a + k, a, l, next, we);
        zl_add(r + k, r + k, 2 * n - k, t, 2 * l);
        zl_add(r + k, r + k, 2 * n - k, t, 2 * l);
        return;
    }
    zl_mul(r + 2 * l, a + l, k, b + l, k, next, we);
    mulhigh(t, a + k, b, l, next, we);
    zl_add(r + k, r + k, 2 * n - k, t, 2 * l);
    mulhigh(t, a, b + k, l, next, we);
    zl_add(r + k, r + k, 2 * n - k, t, 2 * l);
}

// Scratch limbs of mulhigh for length n: each level holds 2l limbs beside the
// larger of its full product's scratch and the next level's.
static size_t mulhigh_need(long n) {
    if (n < MULHIGH_BASE_LIMBS)
        return 0;
    long l = 3 * n / 10, k = n - l;
    return (size_t)2 * l + std::max(std::max(zl_mul_need(k, k), zl_sqr_need(k)), mulhigh_need(l));
}

bool fx_mulhigh_shift(ZVALUE a, ZVALUE b, long sh, ZVALUE *res) {
    const long an = (a.len + 1) / 2, bn = (b.len + 1) / 2;
    // a * b < 2^(sh - 64) here, and a * b + 2^(sh - 63) < 2^sh: 0, settled. The cut
    // below would lie past the end of the product's limbs.
    if (sh >= 64 * (an + bn + 1)) {
        *res = _zero_;
        return true;
    }
    // The operands sit at the top of n limbs each, n large enough that the short
    // product's error, below 3n B^n, lies 64 bits under the cut: a product whose
    // kept part reaches down into its low half (a square shifted by its operand's
    // length) needs zero limbs below the operands for that.
    long n = std::max(an, bn);
    while (sh + 64 * (2 * n - an - bn) < 64 * n + 64 + 2 + (long)(64 - __builtin_clzl((unsigned long)n)))
        n++;
    const long s = 2 * n - an - bn;
    const long shift = sh + 64 * s;
    const bool square = a.digits == b.digits && a.len == b.len;
    LIMB *buf = hscratch((size_t)2 * n + (size_t)2 * (2 * n + 1) + mulhigh_need(n));
    LIMB *A = buf, *B = square ? A : A + n, *R = A + 2 * n, *R2 = R + 2 * n + 1, *ws = R2 + 2 * n + 1;
    memset(A, 0, (size_t)(n - an) * sizeof(LIMB));
    zl_from_digits(A + n - an, a.digits, a.len);
    if (!square) {
        memset(B, 0, (size_t)(n - bn) * sizeof(LIMB));
        zl_from_digits(B + n - bn, b.digits, b.len);
    }
    mulhigh(R, A, B, n, ws, hbuf + hbuflen);
    R[2 * n] = 0;
    // the upper end: H + 3n B^n for the short product, and 2^(sh - 63) scaled for
    // the operands' dropped low bits
    memcpy(R2, R, (size_t)(2 * n + 1) * sizeof(LIMB));
    zl_add_1(R2 + n, R2 + n, n + 1, (LIMB)(3 * n));
    long bp = shift - 63;
    zl_add_1(R2 + bp / 64, R2 + bp / 64, 2 * n + 1 - bp / 64, (LIMB)1 << (bp % 64));
    long lo = shift / 64;
    for (long i = 2 * n; i > lo; i--)
        if (R[i] != R2[i])
            return false;
    LIMB mask = ~(LIMB)0 << (shift % 64);
    if ((R[lo] & mask) != (R2[lo] & mask))
        return false;
    long m = zl_normlen(R, 2 * n);
    HALF *d = alloc(zchecklen((int64_t)2 * m));
    zl_to_digits(d, R, 2 * m);
    ZVALUE p = {d, zk_normlen(d, (LEN)(2 * m)), 0};
    zshift(p, -shift, res);
    zrelease(p);
    return true;
}

} // namespace velk
