// Complex numbers and the transcendental functions: the COMPLEX record, its shared
// constants and exact arithmetic, and the real and complex approximations to an
// error bound. Every function returning a NUMBER * or COMPLEX * hands over one
// reference; arguments are borrowed. A null result means "no result" (a pole, a
// domain error or an overflow); the caller decides what to make of it.
#pragma once

#include "rational/qmath.h"

namespace velk {

struct COMPLEX {
    NUMBER *real;   // one reference held
    NUMBER *imag;   // one reference held; zero for a real value
    long links;     // reference count
};

// ---- complex core (rational/ccore.cpp)
// Shared complex numbers: static, never freed; comfree recognises them by address.
extern COMPLEX _czero_, _cone_, _conei_, _cten_, _cnegone_;

inline bool cisreal(const COMPLEX *c) { return qiszero(c->imag); }
inline bool ciszero(const COMPLEX *c) { return qiszero(c->real) && qiszero(c->imag); }
inline bool cisimag(const COMPLEX *c) { return qiszero(c->real) && !qiszero(c->imag); }
inline bool cisone(const COMPLEX *c) { return qiszero(c->imag) && qisone(c->real); }
inline COMPLEX *cretain(COMPLEX *c) { c->links++; return c; }

COMPLEX *comalloc(void);
void comfree(COMPLEX *c);
COMPLEX *c_add(COMPLEX *a, COMPLEX *b);
COMPLEX *c_sub(COMPLEX *a, COMPLEX *b);
COMPLEX *c_mul(COMPLEX *a, COMPLEX *b);
COMPLEX *c_mulq(COMPLEX *c, NUMBER *r);
COMPLEX *c_square(COMPLEX *c);
COMPLEX *c_div(COMPLEX *a, COMPLEX *b);
NUMBER *cnorm(COMPLEX *c);  // re^2 + im^2, one reference to the caller
COMPLEX *c_inv(COMPLEX *c);
COMPLEX *c_divq(COMPLEX *c, NUMBER *r);
COMPLEX *c_neg(COMPLEX *c);
COMPLEX *c_int(COMPLEX *c);
COMPLEX *c_frac(COMPLEX *c);
COMPLEX *c_addq(COMPLEX *c, NUMBER *r);
COMPLEX *c_subq(COMPLEX *c, NUMBER *r);
COMPLEX *c_shift(COMPLEX *c, long n);
COMPLEX *c_scale(COMPLEX *c, long n);
int c_cmp(COMPLEX *a, COMPLEX *b);
COMPLEX *c_conj(COMPLEX *c);
COMPLEX *c_real(COMPLEX *c);
COMPLEX *c_imag(COMPLEX *c);
COMPLEX *qqtoc(NUMBER *re, NUMBER *im);
COMPLEX *c_rel(COMPLEX *a, COMPLEX *b);

// ---- circular functions and pi (rational/qtrans.cpp)
// The last pi handed out and the bound record it was computed for (by identity).
extern NUMBER *pi_cache;
extern NUMBER *pi_cache_epsilon;
void qsincos(NUMBER *x, long bits, NUMBER **sinp, NUMBER **cosp);
NUMBER *qpi(NUMBER *e);
NUMBER *qcos(NUMBER *x, NUMBER *e);
NUMBER *qsin(NUMBER *x, NUMBER *e);
NUMBER *qtan(NUMBER *x, NUMBER *e);
NUMBER *qcot(NUMBER *x, NUMBER *e);
NUMBER *qsec(NUMBER *x, NUMBER *e);
NUMBER *qcsc(NUMBER *x, NUMBER *e);
NUMBER *qasin(NUMBER *x, NUMBER *e);   // null for |x| > 1
NUMBER *qacos(NUMBER *x, NUMBER *e);   // null for |x| > 1
NUMBER *qatan(NUMBER *x, NUMBER *e);
NUMBER *qacot(NUMBER *x, NUMBER *e);
NUMBER *qasec(NUMBER *x, NUMBER *e);   // null for |x| < 1
NUMBER *qacsc(NUMBER *x, NUMBER *e);   // null for |x| < 1
NUMBER *qatan2(NUMBER *y, NUMBER *x, NUMBER *e);

// ---- exponential, logarithms, powers, roots, hyperbolic functions (rational/qtrans_exp.cpp)
// ln 10 and the bound it was computed to (a private copy, compared by value).
extern NUMBER *ln_10;
extern NUMBER *ln_10_epsilon;
NUMBER *qexprel(NUMBER *x, long bits);           // null past 2^30 working bits
NUMBER *qexp(NUMBER *x, NUMBER *e);              // null on overflow
NUMBER *qln(NUMBER *x, NUMBER *e);
NUMBER *qlog(NUMBER *x, NUMBER *e);
NUMBER *qpower(NUMBER *x, NUMBER *y, NUMBER *e); // null on overflow
NUMBER *qroot(NUMBER *x, NUMBER *n, NUMBER *e);  // null on overflow
NUMBER *qcosh(NUMBER *x, NUMBER *e);             // null on overflow
NUMBER *qsinh(NUMBER *x, NUMBER *e);             // null on overflow
NUMBER *qtanh(NUMBER *x, NUMBER *e);
NUMBER *qcoth(NUMBER *x, NUMBER *e);
NUMBER *qsech(NUMBER *x, NUMBER *e);
NUMBER *qcsch(NUMBER *x, NUMBER *e);
NUMBER *qacosh(NUMBER *x, NUMBER *e);            // null for x < 1
NUMBER *qasinh(NUMBER *x, NUMBER *e);
NUMBER *qatanh(NUMBER *x, NUMBER *e);            // null for |x| >= 1
NUMBER *qasech(NUMBER *x, NUMBER *e);            // null outside (0, 1]
NUMBER *qacsch(NUMBER *x, NUMBER *e);
NUMBER *qacoth(NUMBER *x, NUMBER *e);            // null for |x| <= 1

// ---- complex transcendental functions (rational/ctrans.cpp)
// ln 10 as a complex value and the bound it was computed to (private copy, by value).
extern COMPLEX *cln_10;
extern NUMBER *cln_10_epsilon;
COMPLEX *c_powi(COMPLEX *z, NUMBER *n);
COMPLEX *c_sqrt(COMPLEX *z, NUMBER *e, long rnd);
COMPLEX *c_root(COMPLEX *z, NUMBER *n, NUMBER *e);
COMPLEX *c_polar(NUMBER *r, NUMBER *angle, NUMBER *e);
COMPLEX *c_exp(COMPLEX *z, NUMBER *e);
COMPLEX *c_ln(COMPLEX *z, NUMBER *e);
COMPLEX *c_log(COMPLEX *z, NUMBER *e);
COMPLEX *c_power(COMPLEX *z, COMPLEX *w, NUMBER *e);
COMPLEX *c_cos(COMPLEX *z, NUMBER *e);
COMPLEX *c_sin(COMPLEX *z, NUMBER *e);
COMPLEX *c_cosh(COMPLEX *z, NUMBER *e);
COMPLEX *c_sinh(COMPLEX *z, NUMBER *e);
COMPLEX *c_asin(COMPLEX *z, NUMBER *e);
COMPLEX *c_acos(COMPLEX *z, NUMBER *e);
COMPLEX *c_atan(COMPLEX *z, NUMBER *e);
COMPLEX *c_acot(COMPLEX *z, NUMBER *e);
COMPLEX *c_asec(COMPLEX *z, NUMBER *e);
COMPLEX *c_acsc(COMPLEX *z, NUMBER *e);
COMPLEX *c_asinh(COMPLEX *z, NUMBER *e);
COMPLEX *c_acosh(COMPLEX *z, NUMBER *e);
COMPLEX *c_atanh(COMPLEX *z, NUMBER *e);
COMPLEX *c_acoth(COMPLEX *z, NUMBER *e);
COMPLEX *c_asech(COMPLEX *z, NUMBER *e);
COMPLEX *c_acsch(COMPLEX *z, NUMBER *e);
COMPLEX *c_gd(COMPLEX *z, NUMBER *e);
COMPLEX *c_agd(COMPLEX *z, NUMBER *e);
NUMBER *c_ilog(COMPLEX *z, ZVALUE base);         // null when neither part has one

// ---- complex printing (rational/cprint.cpp)
void comprint(COMPLEX *z);
void cprintfr(COMPLEX *z);

} // namespace velk
