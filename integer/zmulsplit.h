// The recursion of limb products, internal to integer/: the lengths at which the
// algorithms change, the recursive product and square every split calls back into,
// and the splits of ztoom.cpp and zntt.cpp that zmul.cpp dispatches to.
#pragma once

#include "integer/zlimb.h"

namespace velk {

// Lengths in limbs from which each algorithm takes over: products by the length of
// the shorter operand, squares by the operand's.
struct MulCuts {
    long kara, toom3, toom4, toom6, ntt;
    long sqkara, sqtoom3, sqtoom4, sqtoom6, sqntt;
};

// The cuts for the configured split lengths.
MulCuts zl_mulcuts();

// d[0 .. xn) = |x - y| for xn >= yn (y taken as zero above yn); TRUE when y > x.
inline bool zl_absdiff(LIMB *d, const LIMB *x, long xn, const LIMB *y, long yn) {
    bool neg = false;
    if (zl_normlen(x + yn - 1, xn - yn + 1) == 1)  // nothing of x above yn
        neg = zl_cmp(x, y, yn) < 0;
    if (neg) {
        zl_sub_n(d, y, x, yn);
        for (long i = yn; i < xn; i++)
            d[i] = 0;
    } else {
        zl_sub(d, x, xn, y, yn);
    }
    return neg;
}

// r[pos .. total) += x[0 .. xn); limbs of x that would land past total are zero.
inline void zl_addin(LIMB *r, long total, long pos, const LIMB *x, long xn) {
    xn = zl_normlen(x, xn);
    if (xn > total - pos)
        xn = total - pos;
    zl_add(r + pos, r + pos, total - pos, x, xn);
}

// r[0 .. an+bn) = a*b and r[0 .. 2n) = a^2, each by the algorithm its lengths call
// for. Scratch is [ws, we); a level short of room takes a cheaper one instead. r
// overlaps neither the operands nor the scratch.
void zl_mulrec(LIMB *r, const LIMB *a, long an, const LIMB *b, long bn, LIMB *ws, LIMB *we,
               const MulCuts &c);
void zl_sqrrec(LIMB *r, const LIMB *a, long n, LIMB *ws, LIMB *we, const MulCuts &c);

// Toom-Cook splits in three, four and six parts (ztoom.cpp). Each takes the
// operands' lengths with an >= bn, and needs all but the last of b's parts of the
// same length k as a's: k = ceil(an / 3) with bn > 2k, k = ceil(an / 4) with bn >
// 3k, k = ceil(an / 6) with bn > 5k. Each level reserves the scratch given by its
// _reserve function and recurses on balanced products of k + 1 limbs.
void zl_toom3_mul(LIMB *r, const LIMB *a, long an, const LIMB *b, long bn, LIMB *ws, LIMB *we,
                  const MulCuts &c);
void zl_toom3_sqr(LIMB *r, const LIMB *a, long n, LIMB *ws, LIMB *we, const MulCuts &c);
void zl_toom4_mul(LIMB *r, const LIMB *a, long an, const LIMB *b, long bn, LIMB *ws, LIMB *we,
                  const MulCuts &c);
void zl_toom4_sqr(LIMB *r, const LIMB *a, long n, LIMB *ws, LIMB *we, const MulCuts &c);
void zl_toom6_mul(LIMB *r, const LIMB *a, long an, const LIMB *b, long bn, LIMB *ws, LIMB *we,
                  const MulCuts &c);
void zl_toom6_sqr(LIMB *r, const LIMB *a, long n, LIMB *ws, LIMB *we, const MulCuts &c);
inline long zl_toom3_part(long an) { return (an + 2) / 3; }
inline long zl_toom4_part(long an) { return (an + 3) / 4; }
inline long zl_toom6_part(long an) { return (an + 5) / 6; }
inline size_t zl_toom3_mul_reserve(long k) { return (size_t)12 * k + 12; }
inline size_t zl_toom3_sqr_reserve(long k) { return (size_t)9 * k + 9; }
inline size_t zl_toom4_mul_reserve(long k) { return (size_t)21 * k + 21; }
inline size_t zl_toom4_sqr_reserve(long k) { return (size_t)16 * k + 16; }
inline size_t zl_toom6_mul_reserve(long k) { return (size_t)24 * k + 24; }
inline size_t zl_toom6_sqr_reserve(long k) { return (size_t)22 * k + 22; }

// Products by number-theoretic transforms (zntt.cpp): the operands cut into pieces
// of a few dozen bits, the cyclic convolution of the pieces modulo three to five
// primes, and the pieces of the product rebuilt by Chinese remaindering.
// zl_ntt_need gives the scratch limbs of an an-by-bn product (0 when the lengths
// are beyond the transforms' reach); zl_ntt_mul returns FALSE, with r untouched,
// when [ws, we) is smaller or the tables of roots cannot be had. a == b with
// an == bn squares.
size_t zl_ntt_need(long an, long bn, bool square);
bool zl_ntt_mul(LIMB *r, const LIMB *a, long an, const LIMB *b, long bn, LIMB *ws, LIMB *we);
// The same with a chosen number of primes (3 to 5) and piece width in bits, for
// tests; FALSE when the pieces are too wide for the primes' product or the lengths
// too long for the transforms.
size_t zl_ntt_need_with(long an, long bn, bool square, int nprimes, int bits);
bool zl_ntt_mul_with(LIMB *r, const LIMB *a, long an, const LIMB *b, long bn, int nprimes, int bits,
                     LIMB *ws, LIMB *we);

} // namespace velk
