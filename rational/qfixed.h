// Fixed-point helpers shared by the transcendental kernels: an integer X stands for
// X / 2^w. Internal to rational/; not part of the subsystem's interface.
#pragma once

#include "rational/qmath.h"

namespace velk {

// Number of bits of h >= 0 (the halvings that bring it to zero).
inline long fx_bitlen(long h) {
    long n = 0;
    while (h > 0) {
        h >>= 1;
        n++;
    }
    return n;
}

// Newton's integer square root of n >= 0 from y = n, stopping at the first value
// that is not smaller than the one before; it may exceed floor(sqrt(n)) by one.
long fx_newton_isqrt(long n);
// x * 2^s rounded to the nearest integer (ties to even).
void fx_from_q(NUMBER *x, long s, ZVALUE *res);
// The rational v / 2^w in lowest terms; takes over v.
NUMBER *fx_to_q(ZVALUE v, long w);
// v * 2^s, with the shared zero for a zero v; replaces *v.
void fx_shift(ZVALUE *v, long s);
// a * b >> w (truncated toward zero, as zshift does).
void fx_mulshift(ZVALUE a, ZVALUE b, long w, ZVALUE *res);
// floor(a * b / 2^sh) for a, b >= 0 when a short product settles it even after
// adding 2^(sh - 63) to a * b (the callers' bound for low bits dropped from the
// operands); FALSE, with nothing made, when it does not. Needs sh >= 64; a shift
// of at least 64 (an + bn + 1) bits, an and bn the operands' 64-bit limbs, settles
// at 0.
bool fx_mulhigh_shift(ZVALUE a, ZVALUE b, long sh, ZVALUE *res);
// *a += t, in place when a's digits are its own and a is the longer: series add
// ever smaller terms to a sum of full length, where a fresh sum per term would cost
// more than the term.
void fx_addto(ZVALUE *a, ZVALUE t);
// 2^30: no exponential result needs more bits than this (qexp and qexprel refuse
// beyond it, and so the powers built on them).
constexpr long EXP_MAXBITS = 1073741824;

// |e|, retained when it is already non-negative: inner bounds work on the magnitude.
NUMBER *qabsbound(NUMBER *e);
// The bound 2^n.
inline NUMBER *qbound2(long n) { return qbitvalue(n); }

} // namespace velk
