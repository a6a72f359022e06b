// Toom-Cook products and squares: the operands split in three, four or six parts, read
// as polynomials in x = B^k (B = 2^64), evaluated at a few small points, multiplied
// there by the recursion, and the product's coefficients recovered by exact linear
// steps. Between the half split and the transforms of zntt.cpp.
#include "integer/zmulsplit.h"

#include <cstring>

namespace velk {

// ---- three parts: the points 0, 1, -1, 2 and infinity

// Values of A0 + A1 x + A2 x^2 (parts of k, k and s limbs) at 1, -1 and 2, each in
// k + 1 limbs; the one at -1 as a magnitude, with TRUE returned when it is negative.
static bool eval3(const LIMB *a, long k, long s, LIMB *e1, LIMB *em1, LIMB *e2) {
    e1[k] = zl_add(e1, a, k, a + 2 * k, s);
    bool neg = e1[k] == 0 && zl_cmp(e1, a + k, k) < 0;
    if (neg) {
        zl_sub_n(em1, a + k, e1, k);
        em1[k] = 0;
    } else {
        em1[k] = e1[k] - zl_sub_n(em1, e1, a + k, k);
    }
    e1[k] += zl_add_n(e1, e1, a + k, k);
    // 2*(A0 + A1 + 2*A2) - A0
    e2[k] = e1[k] + zl_add(e2, e1, k, a + 2 * k, s);
    zl_lshift(e2, e2, k + 1, 1);
    zl_sub(e2, e2, k + 1, a, k);
    return neg;
}

// Coefficients c1, c2, c3 of the product polynomial from its values v1, v(-1), v2 (w
// limbs each, v(-1) a magnitude with sign vm1neg) and c0 = r[0 .. 2k), c4 = r[4k ..
// 4k+st), then r += c1*B^k + c2*B^2k + c3*B^3k; r[2k .. 4k) must be zero on entry.
// Every intermediate is non-negative, since all coefficients are:
//   (v2 - v(-1))/3 = c1 + c2 + 3c3 + 5c4     (v1 - v(-1))/2 = c1 + c3
//   v1 - c0 = c1 + c2 + c3 + c4, and from these c3, c2 and c1 in turn.
static void interp3(LIMB *r, long total, long k, LIMB *v1, LIMB *vm1, LIMB *v2, bool vm1neg,
                    long w, long st) {
    const LIMB *v0 = r, *vinf = r + 4 * k;
    if (vm1neg)
        zl_add_n(v2, v2, vm1, w);
    else
        zl_sub_n(v2, v2, vm1, w);
    zl_divexact_by3(v2, v2, w);
    if (vm1neg)
        zl_add_n(vm1, v1, vm1, w);
    else
        zl_sub_n(vm1, v1, vm1, w);
    zl_rshift(vm1, vm1, w, 1);
    zl_sub(v1, v1, w, v0, 2 * k);  // c1 + c2 + c3 + c4
    zl_sub_n(v2, v2, v1, w);       // 2c3 + 4c4
    zl_rshift(v2, v2, w, 1);
    zl_sub(v2, v2, w, vinf, st);
    zl_sub(v2, v2, w, vinf, st);   // c3
    zl_sub_n(v1, v1, vm1, w);
    zl_sub(v1, v1, w, vinf, st);   // c2
    zl_sub_n(vm1, vm1, v2, w);     // c1
    zl_addin(r, total, k, vm1, w);
    zl_addin(r, total, 2 * k, v1, w);
    zl_addin(r, total, 3 * k, v2, w);
}

void zl_toom3_mul(LIMB *r, const LIMB *a, long an, const LIMB *b, long bn, LIMB *ws, LIMB *we,
                  const MulCuts &c) {
    const long k = zl_toom3_part(an), s = an - 2 * k, t = bn - 2 * k, k1 = k + 1, w = 2 * k + 2;
    LIMB *ea1 = ws, *eam1 = ea1 + k1, *ea2 = eam1 + k1;
    LIMB *eb1 = ea2 + k1, *ebm1 = eb1 + k1, *eb2 = ebm1 + k1;
    LIMB *v1 = eb2 + k1, *vm1 = v1 + w, *v2 = vm1 + w, *next = v2 + w;
    bool sa = eval3(a, k, s, ea1, eam1, ea2);
    bool sb = eval3(b, k, t, eb1, ebm1, eb2);
    zl_mulrec(v1, ea1, k1, eb1, k1, next, we, c);
    zl_mulrec(vm1, eam1, k1, ebm1, k1, next, we, c);
    zl_mulrec(v2, ea2, k1, eb2, k1, next, we, c);
    zl_mulrec(r, a, k, b, k, next, we, c);
    zl_mulrec(r + 4 * k, a + 2 * k, s, b + 2 * k, t, next, we, c);
    memset(r + 2 * k, 0, (size_t)2 * k * sizeof(LIMB));
    interp3(r, an + bn, k, v1, vm1, v2, sa != sb, w, s + t);
}

void zl_toom3_sqr(LIMB *r, const LIMB *a, long n, LIMB *ws, LIMB *we, const MulCuts &c) {
    const long k = zl_toom3_part(n), s = n - 2 * k, k1 = k + 1, w = 2 * k + 2;
    LIMB *e1 = ws, *em1 = e1 + k1, *e2 = em1 + k1;
    LIMB *v1 = e2 + k1, *vm1 = v1 + w, *v2 = vm1 + w, *next = v2 + w;
    eval3(a, k, s, e1, em1, e2);
    zl_sqrrec(v1, e1, k1, next, we, c);
    zl_sqrrec(vm1, em1, k1, next, we, c);
    zl_sqrrec(v2, e2, k1, next, we, c);
    zl_sqrrec(r, a, k, next, we, c);
    zl_sqrrec(r + 4 * k, a + 2 * k, s, next, we, c);
    memset(r + 2 * k, 0, (size_t)2 * k * sizeof(LIMB));
    interp3(r, 2 * n, k, v1, vm1, v2, false, w, 2 * s);
}

// ---- four parts: the points 0, 1, -1, 2, -2, 1/2 and infinity
//
// The seven coefficients c0 .. c6 of the product come from its values: c0 = v0 and
// c6 = v(inf) directly, the rest from the even and odd parts at 1 and 2, and from
// vh = 64 C(1/2) (the product of the operands' values scaled by 8):
//   O1 = (v1 - v(-1))/2 = c1 + c3 + c5          E1 = v1 - O1 = c0 + c2 + c4 + c6
//   O2 = (v2 - v(-2))/4 = c1 + 4c3 + 16c5       E2 = v2 - 2 O2 = c0 + 4c2 + 16c4 + 64c6
//   c2 + c4 = E1 - c0 - c6                       c2 + 4c4 = (E2 - c0 - 64c6)/4
//   c4 = the difference / 3, c2 = (c2 + c4) - c4
//   H = (vh - 64c0 - 16c2 - 4c4 - c6)/2 = 16c1 + 4c3 + c5
//   c1 - c5 = (H - O2)/15     c5 = (O2 - 4 O1 + 3 (c1 - c5))/9
//   c1 = (c1 - c5) + c5       c3 = O1 - c1 - c5
// Intermediates such as c1 - c5 may be negative: the steps run in two's complement
// over 2k + 2 limbs, which hold every value with room to spare (all stay below
// 2^8 B^2k in magnitude), and the exact divisions by odd numbers are Hensel
// divisions, which are exact in two's complement too; those by divisors of 2^64 - 1
// (3, 15) are the fast ones.

// x[0 .. w) -= y[0 .. yn) * m, and += y * m, modulo B^w.
static void submul(LIMB *x, long w, const LIMB *y, long yn, LIMB m) {
    LIMB bw = zl_submul_1(x, y, yn, m);
    if (yn < w)
        zl_sub_1(x + yn, x + yn, w - yn, bw);
}

static void addmul(LIMB *x, long w, const LIMB *y, long yn, LIMB m) {
    LIMB cy = zl_addmul_1(x, y, yn, m);
    if (yn < w)
        zl_add_1(x + yn, x + yn, w - yn, cy);
}

// x >>= cnt as a two's-complement number of w limbs (the sign kept).
static void ashr(LIMB *x, long w, int cnt) {
    bool neg = (x[w - 1] >> 63) != 0;
    zl_rshift(x, x, w, cnt);
    if (neg)
        x[w - 1] |= ~(~(LIMB)0 >> cnt);
}

static void negate(LIMB *x, long w) {
    for (long i = 0; i < w; i++)
        x[i] = ~x[i];
    zl_add_1(x, x, w, 1);
}

// Values of A0 + A1 x + A2 x^2 + A3 x^3 (parts of k, k, k and s limbs) at 1, -1, 2
// and -2, and 8 times the value at 1/2, each in k + 1 limbs (all below 15 B^k); at
// -1 and -2 as magnitudes with their signs in *n1 and *n2. tmp holds k + 1 limbs.
static void eval4(const LIMB *a, long k, long s, LIMB *e1, LIMB *em1, LIMB *e2, LIMB *em2,
                  LIMB *eh, LIMB *tmp, bool *n1, bool *n2) {
    const LIMB *a0 = a, *a1 = a + k, *a2 = a + 2 * k, *a3 = a + 3 * k;
    const long k1 = k + 1;
    // (A0 + A2) +- (A1 + A3)
    em1[k] = zl_add_n(em1, a0, a2, k);
    tmp[k] = zl_add(tmp, a1, k, a3, s);
    zl_add_n(e1, em1, tmp, k1);
    *n1 = zl_cmp(em1, tmp, k1) < 0;
    if (*n1)
        zl_sub_n(em1, tmp, em1, k1);
    else
        zl_sub_n(em1, em1, tmp, k1);
    // (A0 + 4 A2) +- 2 (A1 + 4 A3)
    em2[k] = zl_lshift(em2, a2, k, 2);
    em2[k] += zl_add_n(em2, em2, a0, k);
    memset(tmp, 0, (size_t)k1 * sizeof(LIMB));
    tmp[s] = zl_lshift(tmp, a3, s, 2);
    zl_add(tmp, tmp, k1, a1, k);
    zl_lshift(tmp, tmp, k1, 1);
    zl_add_n(e2, em2, tmp, k1);
    *n2 = zl_cmp(em2, tmp, k1) < 0;
    if (*n2)
        zl_sub_n(em2, tmp, em2, k1);
    else
        zl_sub_n(em2, em2, tmp, k1);
    // ((2 A0 + A1) 2 + A2) 2 + A3
    eh[k] = zl_lshift(eh, a0, k, 1);
    eh[k] += zl_add_n(eh, eh, a1, k);
    zl_lshift(eh, eh, k1, 1);
    eh[k] += zl_add_n(eh, eh, a2, k);
    zl_lshift(eh, eh, k1, 1);
    zl_add(eh, eh, k1, a3, s);
}

// The coefficients c1 .. c5 from the values (w = 2k + 2 limbs each; v(-1) and v(-2)
// as magnitudes with their signs), c0 = r[0 .. 2k) and c6 = r[6k .. 6k+st); then
// r[2k .. 6k) is cleared and r += c1 B^k + ... + c5 B^5k.
static void interp4(LIMB *r, long total, long k, LIMB *v1, LIMB *vm1, LIMB *v2, LIMB *vm2,
                    LIMB *vh, bool vm1neg, bool vm2neg, long st) {
    const long w = 2 * k + 2;
    const LIMB *c0 = r, *c6 = r + 6 * k;
    if (vm1neg)
        negate(vm1, w);
    if (vm2neg)
        negate(vm2, w);
    zl_sub_n(vm1, v1, vm1, w);
    ashr(vm1, w, 1);                // O1
    zl_sub_n(v1, v1, vm1, w);       // E1
    zl_sub_n(vm2, v2, vm2, w);
    ashr(vm2, w, 2);                // O2
    submul(v2, w, vm2, w, 2);       // E2
    zl_sub(v1, v1, w, c0, 2 * k);
    zl_sub(v1, v1, w, c6, st);      // c2 + c4
    zl_sub(v2, v2, w, c0, 2 * k);
    submul(v2, w, c6, st, 64);
    ashr(v2, w, 2);                 // c2 + 4c4
    zl_sub_n(v2, v2, v1, w);
    zl_divexact_by3(v2, v2, w);     // c4
    zl_sub_n(v1, v1, v2, w);        // c2
    submul(vh, w, c0, 2 * k, 64);
    submul(vh, w, v1, w, 16);
    submul(vh, w, v2, w, 4);
    zl_sub(vh, vh, w, c6, st);
    ashr(vh, w, 1);                 // H
    zl_sub_n(vh, vh, vm2, w);
    zl_divexact_odd(vh, vh, w, 15); // c1 - c5
    submul(vm2, w, vm1, w, 4);
    addmul(vm2, w, vh, w, 3);
    zl_divexact_by3(vm2, vm2, w);
    zl_divexact_by3(vm2, vm2, w);     // c5: two divisions by 3 outrun one by 9
    zl_add_n(vh, vh, vm2, w);       // c1
    zl_sub_n(vm1, vm1, vh, w);
    zl_sub_n(vm1, vm1, vm2, w);     // c3
    memset(r + 2 * k, 0, (size_t)4 * k * sizeof(LIMB));
    zl_addin(r, total, k, vh, w);
    zl_addin(r, total, 2 * k, v1, w);
    zl_addin(r, total, 3 * k, vm1, w);
    zl_addin(r, total, 4 * k, v2, w);
    zl_addin(r, total, 5 * k, vm2, w);
}

void zl_toom4_mul(LIMB *r, const LIMB *a, long an, const LIMB *b, long bn, LIMB *ws, LIMB *we,
                  const MulCuts &c) {
    const long k = zl_toom4_part(an), s = an - 3 * k, t = bn - 3 * k, k1 = k + 1, w = 2 * k + 2;
    LIMB *ea1 = ws, *eam1 = ea1 + k1, *ea2 = eam1 + k1, *eam2 = ea2 + k1, *eah = eam2 + k1;
    LIMB *eb1 = eah + k1, *ebm1 = eb1 + k1, *eb2 = ebm1 + k1, *ebm2 = eb2 + k1, *ebh = ebm2 + k1;
    LIMB *tmp = ebh + k1;
    LIMB *v1 = tmp + k1, *vm1 = v1 + w, *v2 = vm1 + w, *vm2 = v2 + w, *vh = vm2 + w;
    LIMB *next = vh + w;
    bool na1, na2, nb1, nb2;
    eval4(a, k, s, ea1, eam1, ea2, eam2, eah, tmp, &na1, &na2);
    eval4(b, k, t, eb1, ebm1, eb2, ebm2, ebh, tmp, &nb1, &nb2);
    zl_mulrec(v1, ea1, k1, eb1, k1, next, we, c);
    zl_mulrec(vm1, eam1, k1, ebm1, k1, next, we, c);
    zl_mulrec(v2, ea2, k1, eb2, k1, next, we, c);
    zl_mulrec(vm2, eam2, k1, ebm2, k1, next, we, c);
    zl_mulrec(vh, eah, k1, ebh, k1, next, we, c);
    zl_mulrec(r, a, k, b, k, next, we, c);
    zl_mulrec(r + 6 * k, a + 3 * k, s, b + 3 * k, t, next, we, c);
    interp4(r, an + bn, k, v1, vm1, v2, vm2, vh, na1 != nb1, na2 != nb2, s + t);
}

void zl_toom4_sqr(LIMB *r, const LIMB *a, long n, LIMB *ws, LIMB *we, const MulCuts &c) {
    const long k = zl_toom4_part(n), s = n - 3 * k, k1 = k + 1, w = 2 * k + 2;
    LIMB *e1 = ws, *em1 = e1 + k1, *e2 = em1 + k1, *em2 = e2 + k1, *eh = em2 + k1;
    LIMB *tmp = eh + k1;
    LIMB *v1 = tmp + k1, *vm1 = v1 + w, *v2 = vm1 + w, *vm2 = v2 + w, *vh = vm2 + w;
    LIMB *next = vh + w;
    bool n1, n2;
    eval4(a, k, s, e1, em1, e2, em2, eh, tmp, &n1, &n2);
    zl_sqrrec(v1, e1, k1, next, we, c);
    zl_sqrrec(vm1, em1, k1, next, we, c);
    zl_sqrrec(v2, e2, k1, next, we, c);
    zl_sqrrec(vm2, em2, k1, next, we, c);
    zl_sqrrec(vh, eh, k1, next, we, c);
    zl_sqrrec(r, a, k, next, we, c);
    zl_sqrrec(r + 6 * k, a + 3 * k, s, next, we, c);
    interp4(r, 2 * n, k, v1, vm1, v2, vm2, vh, false, false, 2 * s);
}

// ---- six parts: the points 0, +-1, +-2, +-4, +-1/2, 1/4 and infinity
//
// The eleven coefficients c0 .. c10: c0 = v0 and c10 = v(inf); each pair of points
// +-x gives an even and an odd part (the values at 1/2 and 1/4 are scaled by 2^10
// and 4^10, the products of the operands' values scaled by 2^5 and 4^5):
//   S1 = (v1 + v-1)/2 = c0 + c2 + ... + c10     D1 = (v1 - v-1)/2 = c1 + c3 + ... + c9
//   S2 = (v2 + v-2)/2, D2 = (v2 - v-2)/4, S4 = (v4 + v-4)/2, D4 = (v4 - v-4)/8,
//   Sh = (vh + v-h)/2, Dh = (vh - v-h)/4.
// Even coefficients, from four sums with c0 and c10 taken out:
//   e1 = c2 + c4 + c6 + c8          e2 = c2 + 4c4 + 16c6 + 64c8
//   e4 = c2 + 16c4 + 256c6 + 4096c8 eh = 64c2 + 16c4 + 4c6 + c8
//   f1 = (e2 - e1)/3, f2 = (e4 - e2)/12, g1 = (f2 - f1)/15 = c6 + 21c8,
//   h1 = (64e1 - eh)/3, g2 = (16f1 - h1)/15 = 4c6 + 21c8, c8 = (4g1 - g2)/63,
//   then c6, c4 and c2 back up; every step here is non-negative.
// Odd coefficients, from o1 = D1, o2 = D2, o4 = D4, oh = Dh and oq (the value at 1/4
// less its even part, / 4), whose rows at 4 and 1/4, 16 and 1/16 are each other's
// reverses: with s1 = c1 + c9, s3 = c3 + c7, d1 = c9 - c1, d3 = c7 - c3,
//   o2 - oh = 255 d1 + 60 d3     o4 - oq = 65535 d1 + 4080 d3
//   o2 + oh - 32 o1 = 225 s1 + 36 s3     o4 + oq - 512 o1 = 65025 s1 + 3600 s3
// so d1 = ((o4 - oq) - 68 (o2 - oh))/48195, s1 = ((o4 + oq - 512 o1) - 100 (o2 + oh
// - 32 o1))/42525, then d3, s3, c5 = o1 - s1 - s3 and the halves. d1 and d3 may be
// negative; all runs in two's complement over 2k + 2 limbs, as for four parts.

// acc[0 .. k + 1) = the sum of m[i] * P_i over the parts P_0 .. P_5 of a (k limbs each,
// the last s) whose m[i] is not zero.
static void lincomb(LIMB *acc, const LIMB *a, long k, long s, const LIMB m[6]) {
    memset(acc, 0, (size_t)(k + 1) * sizeof(LIMB));
    for (int i = 0; i < 6; i++)
        if (m[i])
            addmul(acc, k + 1, a + i * k, i == 5 ? s : k, m[i]);
}

// e, o (k + 1 limbs each) to e + o and |e - o|, returning TRUE when e < o.
static bool pm(LIMB *plus, LIMB *minus, const LIMB *e, const LIMB *o, long k1) {
    zl_add_n(plus, e, o, k1);
    if (zl_cmp(e, o, k1) < 0) {
        zl_sub_n(minus, o, e, k1);
        return true;
    }
    zl_sub_n(minus, e, o, k1);
    return false;
}

// The even and odd parts of A at the pair with index i (+-1, +-2, +-4, +-1/2) or the
// value at 1/4 (index 4, in plus only), as values and magnitudes with sign.
static bool eval6(const LIMB *a, long k, long s, int i, LIMB *plus, LIMB *minus, LIMB *e, LIMB *o) {
    static const LIMB even[4][6] = {{1, 0, 1, 0, 1, 0}, {1, 0, 4, 0, 16, 0}, {1, 0, 16, 0, 256, 0}, {32, 0, 8, 0, 2, 0}};
    static const LIMB odd[4][6] = {{0, 1, 0, 1, 0, 1}, {0, 2, 0, 8, 0, 32}, {0, 4, 0, 64, 0, 1024}, {0, 16, 0, 4, 0, 1}};
    static const LIMB quarter[6] = {1024, 256, 64, 16, 4, 1};
    if (i == 4) {
        lincomb(plus, a, k, s, quarter);
        return false;
    }
    lincomb(e, a, k, s, even[i]);
    lincomb(o, a, k, s, odd[i]);
    return pm(plus, minus, e, o, k + 1);
}

// The values are v[0..8] = v1, v-1, v2, v-2, v4, v-4, vh, v-h, vq (w = 2k + 2 limbs
// each; the minus ones as magnitudes with signs in neg[]), c0 = r[0 .. 2k) and c10 =
// r[10k .. 10k+st); r[2k .. 10k) is cleared and r += c1 B^k + ... + c9 B^9k.
static void interp6(LIMB *r, long total, long k, LIMB *const v[9], const bool neg[4], long st) {
    const long w = 2 * k + 2;
    const LIMB *c0 = r, *c10 = r + 10 * k;
    LIMB *P1 = v[0], *M1 = v[1], *P2 = v[2], *M2 = v[3], *P4 = v[4], *M4 = v[5];
    LIMB *PH = v[6], *MH = v[7], *Q = v[8];
    LIMB *minus[4] = {M1, M2, M4, MH}, *plus[4] = {P1, P2, P4, PH};
    const int dshift[4] = {1, 2, 3, 2};
    const LIMB smul[4] = {1, 2, 4, 2};
    for (int i = 0; i < 4; i++) {
        if (neg[i])
            negate(minus[i], w);
        zl_sub_n(minus[i], plus[i], minus[i], w);
        ashr(minus[i], w, dshift[i]);               // D
        submul(plus[i], w, minus[i], w, smul[i]);  // S
    }
    // even coefficients
    zl_sub(P1, P1, w, c0, 2 * k);
    zl_sub(P1, P1, w, c10, st);                    // e1
    zl_sub(P2, P2, w, c0, 2 * k);
    submul(P2, w, c10, st, 1024);
    ashr(P2, w, 2);                                // e2
    zl_sub(P4, P4, w, c0, 2 * k);
    submul(P4, w, c10, st, (LIMB)1 << 20);
    ashr(P4, w, 4);                                // e4
    submul(PH, w, c0, 2 * k, 1024);
    zl_sub(PH, PH, w, c10, st);
    ashr(PH, w, 2);                                // eh
    zl_sub_n(P4, P4, P2, w);
    ashr(P4, w, 2);
    zl_divexact_by3(P4, P4, w);                    // f2
    zl_sub_n(P2, P2, P1, w);
    zl_divexact_by3(P2, P2, w);                    // f1
    zl_sub_n(P4, P4, P2, w);
    zl_divexact_odd(P4, P4, w, 15);                // g1
    submul(PH, w, P1, w, 64);
    negate(PH, w);
    zl_divexact_by3(PH, PH, w);                    // h1
    submul(PH, w, P2, w, 16);
    negate(PH, w);
    zl_divexact_odd(PH, PH, w, 15);                // g2
    submul(PH, w, P4, w, 4);
    negate(PH, w);
    zl_divexact_odd(PH, PH, w, 63);                // c8
    submul(P4, w, PH, w, 21);                      // c6
    submul(P2, w, P4, w, 5);
    submul(P2, w, PH, w, 21);                      // c4
    zl_sub_n(P1, P1, P2, w);
    zl_sub_n(P1, P1, P4, w);
    zl_sub_n(P1, P1, PH, w);                       // c2
    // the odd part at 1/4
    submul(Q, w, c0, 2 * k, (LIMB)1 << 20);
    submul(Q, w, P1, w, (LIMB)1 << 16);
    submul(Q, w, P2, w, (LIMB)1 << 12);
    submul(Q, w, P4, w, (LIMB)1 << 8);
    submul(Q, w, PH, w, (LIMB)1 << 4);
    zl_sub(Q, Q, w, c10, st);
    ashr(Q, w, 2);                                 // oq
    // odd coefficients
    zl_sub_n(MH, M2, MH, w);                       // o2 - oh
    zl_lshift(M2, M2, w, 1);
    zl_sub_n(M2, M2, MH, w);                       // o2 + oh
    zl_sub_n(Q, M4, Q, w);                         // o4 - oq
    zl_lshift(M4, M4, w, 1);
    zl_sub_n(M4, M4, Q, w);                        // o4 + oq
    submul(Q, w, MH, w, 68);
    zl_divexact_odd(Q, Q, w, 48195);               // d1
    submul(MH, w, Q, w, 255);
    ashr(MH, w, 2);
    zl_divexact_odd(MH, MH, w, 15);                // d3
    submul(M2, w, M1, w, 32);
    submul(M4, w, M1, w, 512);
    submul(M4, w, M2, w, 100);
    zl_divexact_odd(M4, M4, w, 42525);             // s1
    submul(M2, w, M4, w, 225);
    ashr(M2, w, 2);
    zl_divexact_by3(M2, M2, w);
    zl_divexact_by3(M2, M2, w);                    // s3
    zl_sub_n(M1, M1, M4, w);
    zl_sub_n(M1, M1, M2, w);                       // c5
    zl_sub_n(M4, M4, Q, w);
    ashr(M4, w, 1);                                // c1
    zl_add_n(Q, Q, M4, w);                         // c9
    zl_sub_n(M2, M2, MH, w);
    ashr(M2, w, 1);                                // c3
    zl_add_n(MH, MH, M2, w);                       // c7
    memset(r + 2 * k, 0, (size_t)8 * k * sizeof(LIMB));
    LIMB *const coef[9] = {M4, P1, M2, P2, M1, P4, MH, PH, Q};
    for (int i = 0; i < 9; i++)
        zl_addin(r, total, (i + 1) * k, coef[i], w);
}

void zl_toom6_mul(LIMB *r, const LIMB *a, long an, const LIMB *b, long bn, LIMB *ws, LIMB *we,
                  const MulCuts &c) {
    const long k = zl_toom6_part(an), s = an - 5 * k, t = bn - 5 * k, k1 = k + 1, w = 2 * k + 2;
    LIMB *ap = ws, *am = ap + k1, *bp = am + k1, *bm = bp + k1, *e = bm + k1, *o = e + k1;
    LIMB *v[9];
    for (int i = 0; i < 9; i++)
        v[i] = o + k1 + i * w;
    LIMB *next = v[8] + w;
    bool neg[4];
    for (int i = 0; i < 5; i++) {
        bool na = eval6(a, k, s, i, ap, am, e, o);
        bool nb = eval6(b, k, t, i, bp, bm, e, o);
        zl_mulrec(v[2 * i], ap, k1, bp, k1, next, we, c);
        if (i < 4) {
            zl_mulrec(v[2 * i + 1], am, k1, bm, k1, next, we, c);
            neg[i] = na != nb;
        }
    }
    zl_mulrec(r, a, k, b, k, next, we, c);
    zl_mulrec(r + 10 * k, a + 5 * k, s, b + 5 * k, t, next, we, c);
    interp6(r, an + bn, k, v, neg, s + t);
}

void zl_toom6_sqr(LIMB *r, const LIMB *a, long n, LIMB *ws, LIMB *we, const MulCuts &c) {
    const long k = zl_toom6_part(n), s = n - 5 * k, k1 = k + 1, w = 2 * k + 2;
    LIMB *ap = ws, *am = ap + k1, *e = am + k1, *o = e + k1;
    LIMB *v[9];
    for (int i = 0; i < 9; i++)
        v[i] = o + k1 + i * w;
    LIMB *next = v[8] + w;
    const bool neg[4] = {false, false, false, false};
    for (int i = 0; i < 5; i++) {
        eval6(a, k, s, i, ap, am, e, o);
        zl_sqrrec(v[2 * i], ap, k1, next, we, c);
        if (i < 4)
            zl_sqrrec(v[2 * i + 1], am, k1, next, we, c);
    }
    zl_sqrrec(r, a, k, next, we, c);
    zl_sqrrec(r + 10 * k, a + 5 * k, s, next, we, c);
    interp6(r, 2 * n, k, v, neg, 2 * s);
}

} // namespace velk
