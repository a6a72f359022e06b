// 64-bit limb arithmetic behind modular powering, Montgomery products and the Blum
// generator's squaring: digit conversion, the reductions, and the fixed 4-bit window
// power. Private to those files; the products are zlimb's.
#pragma once

#include "integer/zlimb.h"

namespace velk {

// Limbs needed for n digits.
inline LEN zw_limbs(LEN n) { return (LEN)(((int64_t)n + 1) / 2); }

// r[0..k) = the digits d[0..n), n <= 2k, zero-filled above.
void zw_fromdigits(LIMB *r, LEN k, const HALF *d, LEN n);
// The digit array for a k-limb result, taken before any scratch so that a refused
// scratch block is all a fatal error can strand.
inline HALF *zw_resultdigits(LEN k) { return alloc(2 * k); }
// res = the non-negative r[0..k), written into d from zw_resultdigits; d is freed
// for the results 0 and 1, which share the constant arrays.
void zw_finish(HALF *d, const LIMB *r, LEN k, ZVALUE *res);
// Scratch limbs from the heap ("Not enough memory" when refused); release with free().
LIMB *zw_alloc(int64_t n);

// -m^(-1) mod 2^64 for odd m0.
LIMB zw_minv(LIMB m0);

// Montgomery reduction by 2^(64s + 32h) (s <= k, h 0 or 1, h only when s < k) of
// t[0..2k) < m * 2^(64s + 32h); t[2k] is scratch and t is overwritten. r[0..k)
// receives the reduced value in [0, m); r may alias t.
void zw_redc(LIMB *r, LIMB *t, const LIMB *m, LEN k, LIMB minv, LEN s, int h);

// r[0..k) = t[0..2k) mod m by Barrett's quotient estimate, for a k-limb modulus m
// (top limb nonzero), mu = floor(2^(128k) / m) in k + 1 limbs and t < m^2. t's low
// k + 1 limbs are overwritten; r may alias t. w is 2k + 2 limbs of scratch.
void zw_barrett(LIMB *r, LIMB *t, const LIMB *m, const LIMB *mu, LEN k, LIMB *w);

// Reductions chosen for one fixed-window power.
enum ZWKIND { ZW_MONT = 0, ZW_BARRETT = 1, ZW_DIVIDE = 2 };

// res = base^e modulo the k-limb modulus m (top limb nonzero), by the fixed 4-bit
// window over the digits of e > 0 with lazily built table entries:
//   ZW_MONT: m odd; base and result in Montgomery form with radix 2^(64k).
//   ZW_BARRETT: mu = floor(2^(128k) / m) in k + 1 limbs.
//   ZW_DIVIDE: plain remainders.
// base is reduced below m; res may alias base.
void zw_power(ZWKIND kind, LIMB *res, const LIMB *base, const LIMB *m, const LIMB *mu,
              LEN k, ZVALUE e);

// Makes the reciprocal cache (lastmod, lastmodinv) hold the positive modulus m.
void zlastmod(ZVALUE m);

} // namespace velk
