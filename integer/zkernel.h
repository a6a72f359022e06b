// Kernels over digit spans (least significant first): no allocation, no ZVALUE,
// each with its carry or borrow returned. Spans may alias only where a kernel says so.
#pragma once

#include "integer/zmath.h"

namespace velk {

// Length of a without its zero top digits, at least 1.
inline LEN zk_normlen(const HALF *a, LEN n) {
    while (n > 1 && a[n - 1] == 0)
        n--;
    return n;
}

// Order of two normalised magnitudes: -1, 0 or 1.
inline int zk_cmp(const HALF *a, LEN an, const HALF *b, LEN bn) {
    if (an != bn)
        return an < bn ? -1 : 1;
    for (LEN i = an; i-- > 0;)
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    return 0;
}

// r = a + b for an >= bn; r may alias a. Returns the carry out of digit an-1.
HALF zk_add(HALF *r, const HALF *a, LEN an, const HALF *b, LEN bn);
// r = a - b for an >= bn; r may alias a. Returns the borrow out of digit an-1.
HALF zk_sub(HALF *r, const HALF *a, LEN an, const HALF *b, LEN bn);
// r = a + d (r may alias a); returns the carry.
HALF zk_add_1(HALF *r, const HALF *a, LEN an, HALF d);
// r = a - d (r may alias a); returns the borrow.
HALF zk_sub_1(HALF *r, const HALF *a, LEN an, HALF d);
// r = a * u for a 64-bit u; r may alias a. Returns the 64-bit carry.
FULL zk_mul64(HALF *r, const HALF *a, LEN an, FULL u);
// r = a * d; returns the carry digit.
HALF zk_mul_1(HALF *r, const HALF *a, LEN an, HALF d);
// r += a * d over an digits; returns the carry digit.
HALF zk_addmul_1(HALF *r, const HALF *a, LEN an, HALF d);
// r -= a * d over an digits; returns the borrow digit.
HALF zk_submul_1(HALF *r, const HALF *a, LEN an, HALF d);
// Inverse of an odd digit modulo 2^32.
HALF zk_invert_odd(HALF d);
// TRUE when the odd, normalised b divides a (an >= bn); a is not written.
int zk_divisible_odd(const HALF *a, LEN an, const HALF *b, LEN bn);

} // namespace velk
