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
// r = a << cnt, r = a >> cnt for 0 < cnt < 64 over n limbs; return the bits shifted
// out (at the low end of the result for lshift, the high end for rshift). lshift may
// run with r above or equal to a, rshift with r below or equal to a.
LIMB zl_lshift(LIMB *r, const LIMB *a, long n, int cnt);
LIMB zl_rshift(LIMB *r, const LIMB *a, long n, int cnt);
// r = a / 3 over n limbs when 3 divides a exactly (r may alias a).
void zl_divexact_by3(LIMB *r, const LIMB *a, long n);

// (n + 1)/2 limbs from n digits, the top one padded with zero; and back, n digits.
void zl_from_digits(LIMB *r, const HALF *d, long n);
void zl_to_digits(HALF *d, const LIMB *r, long n);

// r[0 .. an+bn) = a*b; r overlaps neither operand. Scratch is [ws, wend); a level
// short of room multiplies by schoolbook instead. The split lengths come from the
// configuration.
void zl_mul(LIMB *r, const LIMB *a, long an, const LIMB *b, long bn, LIMB *ws, LIMB *wend);
// Scratch limbs that zl_mul uses at most for these lengths.
size_t zl_mul_need(long an, long bn);

} // namespace velk
