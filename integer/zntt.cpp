// Products of long operands by number-theoretic transforms: each operand cut into
// pieces of `bits` bits, the pieces' cyclic convolution computed modulo three to
// five primes just below 2^62 by transforms of length 2^lg or 3 * 2^lg, and every
// coefficient of the product rebuilt from its residues by Chinese remaindering and
// added in at its bit offset. The coefficients are below min(pieces) * 2^(2 bits),
// which the primes' product exceeds, so the result is exact.
#include "integer/zmulsplit.h"

#include <cstdlib>
#include <cstring>

namespace velk {

namespace {

// p = c 3 2^30 + 1 below 2^62, so that sums of up to four residues fit a limb, with
// a generator g of the multiplicative group.
struct NttPrime {
    LIMB p, g;
};
constexpr NttPrime NTT_PRIMES[] = {
    {0x3fffffe880000001ULL, 11},
    {0x3fffffd740000001ULL, 5},
    {0x3fffffb940000001ULL, 5},
    {0x3fffffb400000001ULL, 19},
    {0x3fffffaf80000001ULL, 5},
};
constexpr int NTT_MAXPRIMES = 5;
static_assert(sizeof(NTT_PRIMES) / sizeof(NTT_PRIMES[0]) == NTT_MAXPRIMES, "one entry per prime");
// log2 of the product of the first 3, 4 and 5 primes, rounded down.
constexpr int NTT_CAPBITS[] = {0, 0, 0, 185, 247, 309};
// Longest transform, 3 * 2^17 points: products of operands beyond some 25 Mbit split
// into pieces first. The tables of roots for 2^lg points take 80 2^lg bytes, and
// 120 2^lg more for 3 * 2^lg.
constexpr int NTT_MAXLG = 17;

} // namespace

// ---- arithmetic modulo p < 2^62

static inline LIMB mulhi(LIMB a, LIMB b) {
    return (LIMB)(((DLIMB)a * b) >> 64);
}

// Shoup's product x * w mod p for a fixed w < p with ws = floor(w 2^64 / p): any x
// below 2^64 gives a result in [0, 2p).
static inline LIMB shoup(LIMB x, LIMB w, LIMB ws, LIMB p) {
    return x * w - mulhi(x, ws) * p;
}

static inline LIMB shoupconst(LIMB w, LIMB p) {
    return (LIMB)(((DLIMB)w << 64) / p);
}

static LIMB mulmod(LIMB a, LIMB b, LIMB p) {
    return (LIMB)((DLIMB)a * b % p);
}

static LIMB powmod(LIMB b, LIMB e, LIMB p) {
    LIMB r = 1;
    for (; e; e >>= 1) {
        if (e & 1)
            r = mulmod(r, b, p);
        b = mulmod(b, b, p);
    }
    return r;
}

// x - m when x >= m, else x: compilers make this a conditional move, which the
// residues need, being random enough to defeat any branch prediction.
static inline LIMB csub(LIMB x, LIMB m) {
    return x >= m ? x - m : x;
}

static inline LIMB reduce2p(LIMB x, LIMB p) {  // [0, 2p) -> [0, p)
    return csub(x, p);
}

static LIMB neg_inverse(LIMB p) {
    LIMB inv = p;  // right to 3 bits for odd p; each Newton step doubles that
    for (int k = 0; k < 5; k++)
        inv *= 2 - p * inv;
    return 0 - inv;
}

// x y 2^-64 mod p in [0, 2p) for x y < 2^64 p.
static inline LIMB redc(DLIMB t, LIMB p, LIMB pinv) {
    LIMB m = (LIMB)t * pinv;
    return (LIMB)((t + (DLIMB)m * p) >> 64);
}

// ---- constants of each prime, made once

namespace {

// A root w of order 3 * 2^lg and a cube root of unity c, each with its Shoup
// constant: the radix-3 level of a transform of that length, or its inverse.
struct Radix3 {
    LIMB w, ws, c, cs;
};

struct PrimeConsts {
    LIMB p, pinv;                  // pinv = -1/p mod 2^64
    LIMB r1, r1s, r2, r2s, ones;   // 2^64, 2^128 and 1 mod p, with Shoup constants
    LIMB inv[NTT_MAXPRIMES], invs[NTT_MAXPRIMES];  // the earlier primes' inverses mod p
    Radix3 r3[NTT_MAXLG + 1], r3inv[NTT_MAXLG + 1];
};

} // namespace

static PrimeConsts ntt_consts[NTT_MAXPRIMES];
static bool ntt_consts_made = false;

static void radix3_consts(Radix3 *r, LIMB w, LIMB c, LIMB p) {
    r->w = w;
    r->ws = shoupconst(w, p);
    r->c = c;
    r->cs = shoupconst(c, p);
}

static void make_consts() {
    if (ntt_consts_made)
        return;
    for (int i = 0; i < NTT_MAXPRIMES; i++) {
        PrimeConsts &k = ntt_consts[i];
        const LIMB p = NTT_PRIMES[i].p;
        k.p = p;
        k.pinv = neg_inverse(p);
        k.r1 = (LIMB)(((DLIMB)1 << 64) % p);
        k.r1s = shoupconst(k.r1, p);
        k.r2 = mulmod(k.r1, k.r1, p);
        k.r2s = shoupconst(k.r2, p);
        k.ones = shoupconst(1, p);
        for (int j = 0; j < i; j++) {
            k.inv[j] = powmod(NTT_PRIMES[j].p % p, p - 2, p);
            k.invs[j] = shoupconst(k.inv[j], p);
        }
        // roots of order 3 2^lg from the longest down, each the square of the next
        LIMB w = powmod(NTT_PRIMES[i].g, (p - 1) / ((LIMB)3 << NTT_MAXLG), p);
        LIMB wi = powmod(w, p - 2, p);
        LIMB c = powmod(NTT_PRIMES[i].g, (p - 1) / 3, p), ci = mulmod(c, c, p);
        for (int lg = NTT_MAXLG; lg >= 0; lg--) {
            radix3_consts(&k.r3[lg], w, c, p);
            radix3_consts(&k.r3inv[lg], wi, ci, p);
            w = mulmod(w, w, p);
            wi = mulmod(wi, wi, p);
        }
    }
    ntt_consts_made = true;
}

// ---- tables of roots, kept between calls and grown to the longest transform yet
//
// For each prime and a root w of order 2^lg: Z[b] = w^rev(b) for b < 2^(lg-1), rev
// reversing lg - 1 bits, and beside it the inverses w^-rev(b); each entry a pair of
// the root and its Shoup constant. The level of a transform with blocks of 2 len
// points takes block b's root from Z[b], and a shorter transform finds its own
// table as a prefix of this one, since w^(2 rev(b)) reverses one bit fewer.

static LIMB *ntt_roots = nullptr;
static int ntt_roots_lg = 0;

static size_t rev_bits(size_t x, int bits) {
    size_t r = 0;
    for (int i = 0; i < bits; i++, x >>= 1)
        r = (r << 1) | (x & 1);
    return r;
}

static bool ntt_tables(int lg) {
    if (lg <= ntt_roots_lg)
        return true;
    size_t half = (size_t)1 << (lg - 1);
    LIMB *t = (LIMB *)malloc((size_t)NTT_MAXPRIMES * 4 * half * sizeof(LIMB));
    if (t == nullptr)
        return false;
    for (int i = 0; i < NTT_MAXPRIMES; i++) {
        LIMB p = NTT_PRIMES[i].p;
        LIMB w = powmod(NTT_PRIMES[i].g, (p - 1) >> lg, p);
        LIMB wi = powmod(w, p - 2, p);
        LIMB ws = shoupconst(w, p), wis = shoupconst(wi, p);
        LIMB *fwd = t + (size_t)i * 4 * half, *inv = fwd + 2 * half, x = 1, xi = 1;
        for (size_t j = 0; j < half; j++) {
            size_t b = rev_bits(j, lg - 1);
            fwd[2 * b] = x;
            fwd[2 * b + 1] = shoupconst(x, p);
            inv[2 * b] = xi;
            inv[2 * b + 1] = shoupconst(xi, p);
            x = reduce2p(shoup(x, w, ws, p), p);
            xi = reduce2p(shoup(xi, wi, wis, p), p);
        }
    }
    free(ntt_roots);
    ntt_roots = t;
    ntt_roots_lg = lg;
    return true;
}

// ---- the transforms
//
// Forward: at each level, from blocks of the whole length down to blocks of two,
// x, y -> x + z y, x - z y with the block's root z; natural order in, bit-reversed
// order out. Inverse: the same levels in reverse, x, y -> x + y, (x - y) / z, which
// undoes them but for a factor 2 per level. Neither reorders, since the pointwise
// products do not care about the order. Residues stay unreduced between steps: the
// forward transform takes and gives values below 4p, the inverse takes and gives
// values below 2p.

static inline void ntt_ct(LIMB &x, LIMB &y, LIMB w, LIMB ws, LIMB p, LIMB p2) {
    LIMB u = csub(x, p2);
    LIMB t = shoup(y, w, ws, p);
    x = u + t;
    y = u - t + p2;
}

// Levels `first` .. lg - 1 of the forward transform (level l has 2^l blocks), two
// at a time where it can: the four points j, j + q, j + 2q, j + 3q of a block of 4q
// go through both levels in registers.
static void ntt_forward(LIMB *a, int lg, int first, LIMB p, const LIMB *z) {
    const size_t n = (size_t)1 << lg;
    const LIMB p2 = 2 * p;
    size_t len = n >> (first + 1), blocks = (size_t)1 << first;
    if ((lg - first) & 1) {
        for (size_t b = 0; b < blocks; b++) {
            LIMB *x = a + 2 * len * b, *y = x + len;
            const LIMB w = z[2 * b], ws = z[2 * b + 1];
            for (size_t j = 0; j < len; j++)
                ntt_ct(x[j], y[j], w, ws, p, p2);
        }
        len /= 2;
        blocks *= 2;
    }
    for (; len >= 2; len /= 4, blocks *= 4) {
        const size_t q = len / 2;
        for (size_t b = 0; b < blocks; b++) {
            LIMB *x = a + 2 * len * b;
            const LIMB w = z[2 * b], ws = z[2 * b + 1];
            const LIMB w1 = z[4 * b], ws1 = z[4 * b + 1], w2 = z[4 * b + 2], ws2 = z[4 * b + 3];
            for (size_t j = 0; j < q; j++) {
                LIMB x0 = x[j], x1 = x[j + q], x2 = x[j + 2 * q], x3 = x[j + 3 * q];
                ntt_ct(x0, x2, w, ws, p, p2);
                ntt_ct(x1, x3, w, ws, p, p2);
                ntt_ct(x0, x1, w1, ws1, p, p2);
                ntt_ct(x2, x3, w2, ws2, p, p2);
                x[j] = x0;
                x[j + q] = x1;
                x[j + 2 * q] = x2;
                x[j + 3 * q] = x3;
            }
        }
    }
}

// The whole forward transform of values below 2p whose nonzero ones lie in a[0 ..
// used): while they fit the first half, a level only copies it to the second.
static void ntt_forward_from(LIMB *a, int lg, size_t used, LIMB p, const LIMB *z) {
    int first = 0;
    size_t len = (size_t)1 << lg;
    for (; first < lg && used <= len / 2; first++, len /= 2)
        for (size_t s = 0; s < ((size_t)1 << lg); s += len)
            memcpy(a + s + len / 2, a + s, len / 2 * sizeof(LIMB));
    ntt_forward(a, lg, first, p, z);
}

// Out of line: inlined into ntt_run, whose loops hold many values, it kept p and its
// pointers on the stack and ran slower than the forward transform.
__attribute__((noinline)) static void ntt_inverse(LIMB *a, int lg, LIMB p, const LIMB *zi) {
    const size_t n = (size_t)1 << lg;
    const LIMB p2 = 2 * p;
    for (size_t len = 1, blocks = n / 2; len < n; len *= 2, blocks /= 2) {
        for (size_t b = 0; b < blocks; b++) {
            LIMB *x = a + 2 * len * b, *y = x + len;
            const LIMB w = zi[2 * b], ws = zi[2 * b + 1];
            for (size_t j = 0; j < len; j++) {
                LIMB u = x[j], v = y[j];
                LIMB t = u + v;
                x[j] = csub(t, p2);
                y[j] = shoup(u - v + p2, w, ws, p);
            }
        }
    }
}

// ---- cutting into pieces and putting together

// out[0 .. m) = the pieces of a (n limbs) of `bits` bits each modulo p, in [0, 2p),
// for pieces of W words (bits <= 64 W); out[m .. len) = 0.
template <int W>
static void ntt_pieces(LIMB *out, const LIMB *a, long n, int bits, long m, size_t len,
                       const PrimeConsts &pc) {
    const LIMB p = pc.p, r1 = pc.r1, r1s = pc.r1s, r2 = pc.r2, r2s = pc.r2s, ones = pc.ones;
    const LIMB p2 = 2 * p;
    const int topbits = bits - 64 * (W - 1);  // 1 .. 64
    const LIMB mask = topbits == 64 ? ~(LIMB)0 : ((LIMB)1 << topbits) - 1;
    for (long j = 0; j < m; j++) {
        size_t lo = (size_t)j * bits;
        long li = (long)(lo / 64);
        int sh = (int)(lo % 64);
        LIMB wd[W + 1], w[W];
        if (li + W < n) {
            for (int k = 0; k <= W; k++)
                wd[k] = a[li + k];
        } else {
            for (int k = 0; k <= W; k++)
                wd[k] = li + k < n ? a[li + k] : 0;
        }
        // (x << 1) << (63 - sh) is x << (64 - sh), and 0 for sh = 0
        for (int k = 0; k < W; k++)
            w[k] = (wd[k] >> sh) | ((wd[k + 1] << 1) << (63 - sh));
        w[W - 1] &= mask;
        LIMB x = shoup(w[0], 1, ones, p);
        if (W > 1) {
            x += shoup(w[1], r1, r1s, p);
            x = csub(x, p2);
        }
        if (W > 2) {
            x += shoup(w[W > 2 ? 2 : 0], r2, r2s, p);
            x = csub(x, p2);
        }
        out[j] = x;
    }
    memset(out + m, 0, (len - (size_t)m) * sizeof(LIMB));
}

static void ntt_pieces(LIMB *out, const LIMB *a, long n, int bits, long m, size_t len,
                       const PrimeConsts &pc) {
    if (bits <= 64)
        ntt_pieces<1>(out, a, n, bits, m, len, pc);
    else if (bits <= 128)
        ntt_pieces<2>(out, a, n, bits, m, len, pc);
    else
        ntt_pieces<3>(out, a, n, bits, m, len, pc);
}

// The factors that undo those of the transforms: the residues come out as len
// 2^-64 times the coefficient, so they are scaled by 2^64 / len, where 1 / len =
// p - (p - 1) / len since len divides p - 1.
static void crt_scales(int np, size_t len, LIMB *scale, LIMB *scales) {
    for (int i = 0; i < np; i++) {
        const LIMB p = NTT_PRIMES[i].p;
        scale[i] = mulmod(ntt_consts[i].r1, p - (p - 1) / len, p);
        scales[i] = shoupconst(scale[i], p);
    }
}

// r[0 .. rn) = the sum of V_j 2^(j bits) for j < count, V_j the value below the
// primes' product of the residues res[i len + j] (each below 4 p_i); what lands past
// rn is zero, since the whole sum fits. Garner's form: V = x_0 + p_0 (x_1 + p_1 (x_2
// + ...)) with x_i < p_i. The digits x_i replace the residues a prime at a time:
// within a pass the coefficients are independent, where one coefficient's steps
// through all the primes form a single chain of dependent products.
template <int NP>
static void crt_all(LIMB *res, size_t len, long count, int bits, LIMB *r, long rn) {
    LIMB scale[NP], scales[NP];
    crt_scales(NP, len, scale, scales);
    for (int i = 0; i < NP; i++) {
        const PrimeConsts &pc = ntt_consts[i];
        const LIMB p = pc.p, p2 = 2 * p, sc = scale[i], scs = scales[i];
        LIMB *x = res + (size_t)i * len;
        for (long j = 0; j < count; j++) {
            LIMB t = csub(x[j], p2);
            t = reduce2p(shoup(t, sc, scs, p), p);
            for (int k = 0; k < i; k++) {
                LIMB xk = csub(res[(size_t)k * len + (size_t)j], p);  // x_k < 2p: all primes lie above 2^61
                t = csub(t + p - xk, p);
                t = reduce2p(shoup(t, pc.inv[k], pc.invs[k], p), p);
            }
            x[j] = t;
        }
    }
    memset(r, 0, (size_t)rn * sizeof(LIMB));
    for (long j = 0; j < count; j++) {
        LIMB v[NP + 1];
        v[0] = res[(size_t)(NP - 1) * len + (size_t)j];
        for (int i = NP - 2; i >= 0; i--) {
            LIMB cy = res[(size_t)i * len + (size_t)j];
            for (int k = 0; k < NP - 1 - i; k++) {
                DLIMB t = (DLIMB)v[k] * NTT_PRIMES[i].p + cy;
                v[k] = (LIMB)t;
                cy = (LIMB)(t >> 64);
            }
            v[NP - 1 - i] = cy;
        }
        size_t off = (size_t)j * bits;
        long li = (long)(off / 64);
        int sh = (int)(off % 64);
        v[NP] = (v[NP - 1] >> 1) >> (63 - sh);
        for (int k = NP - 1; k > 0; k--)
            v[k] = (v[k] << sh) | ((v[k - 1] >> 1) >> (63 - sh));
        v[0] <<= sh;
        long top = std::min(li + NP + 1, rn);
        LIMB cy = 0;
        for (long q = li; q < top; q++) {
            DLIMB t = (DLIMB)r[q] + v[q - li] + cy;
            r[q] = (LIMB)t;
            cy = (LIMB)(t >> 64);
        }
        for (long q = top; cy && q < rn; q++)
            cy = ++r[q] == 0;
    }
}

static void crt_all(int np, LIMB *res, size_t len, long count, int bits, LIMB *r,
                    long rn) {
    switch (np) {
    case 3: crt_all<3>(res, len, count, bits, r, rn); break;
    case 4: crt_all<4>(res, len, count, bits, r, rn); break;
    default: crt_all<5>(res, len, count, bits, r, rn); break;
    }
}

// ---- the radix-3 level of transforms of length 3m
//
// Forward: the thirds x0, x1, x2 at j, j + m, j + 2m become x0 + x1 + x2,
// (x0 + c x1 + c^2 x2) w^j and (x0 + c^2 x1 + c x2) w^2j, c a cube root of unity and
// w a root of order 3m, before each third takes its own transform of length m. With
// c^2 = -1 - c, both mixed sums come from one product t = c (x1 - x2): they are
// (x0 - x2) + t and (x0 - x1) - t. Inverse: the same with the inverse roots after
// the thirds' inverse transforms. The powers of w are Montgomery products with a
// table of w^j 2^64 mod p for j < 3m, kept between calls and grown like the other;
// a shorter transform steps through it, and w^-j is w^(3m - j).

static LIMB *ntt_r3 = nullptr;
static int ntt_r3_lg = 0;

static bool ntt_r3_tables(int lg) {
    if (lg <= ntt_r3_lg)
        return true;
    size_t len = (size_t)3 << lg;
    LIMB *t = (LIMB *)malloc((size_t)NTT_MAXPRIMES * len * sizeof(LIMB));
    if (t == nullptr)
        return false;
    for (int i = 0; i < NTT_MAXPRIMES; i++) {
        const PrimeConsts &pc = ntt_consts[i];
        const Radix3 &k = pc.r3[lg];
        LIMB *tab = t + (size_t)i * len, x = pc.r1;
        for (size_t j = 0; j < len; j++) {
            tab[j] = x;
            x = reduce2p(shoup(x, k.w, k.ws, pc.p), pc.p);
        }
    }
    free(ntt_r3);
    ntt_r3 = t;
    ntt_r3_lg = lg;
    return true;
}

// Values below 2p in, below 4p out; tab[j * step] = w^j in Montgomery form.
static void radix3_forward(LIMB *a, size_t m, const PrimeConsts &pc, const Radix3 &k, const LIMB *tab,
                           size_t step) {
    const LIMB p = pc.p, p2 = 2 * p;
    for (size_t j = 0; j < m; j++) {
        LIMB x0 = a[j], x1 = a[j + m], x2 = a[j + 2 * m];
        LIMB s = x1 + x2;
        s = csub(s, p2);
        LIMB t = shoup(x1 - x2 + p2, k.c, k.cs, p);  // below 2p
        LIMB d1 = x0 - x2 + p2, d2 = x0 - x1 + p2;    // below 4p, as all sums here
        d1 = csub(d1, p2);
        d2 = csub(d2, p2);
        a[j] = x0 + s;
        a[j + m] = redc((DLIMB)(d1 + t) * tab[j * step], p, pc.pinv);
        a[j + 2 * m] = redc((DLIMB)(d2 + p2 - t) * tab[2 * j * step], p, pc.pinv);
    }
}

// Values below 2p in and out, three times the inverse of radix3_forward; k holds the
// inverse cube root.
static void radix3_inverse(LIMB *a, size_t m, const PrimeConsts &pc, const Radix3 &k, const LIMB *tab,
                           size_t step) {
    const LIMB p = pc.p, p2 = 2 * p;
    const size_t top = 3 * m * step;
    for (size_t j = 0; j < m; j++) {
        LIMB y0 = a[j];
        LIMB f1 = j ? tab[top - j * step] : tab[0], f2 = j ? tab[top - 2 * j * step] : tab[0];
        LIMB z1 = reduce2p(redc((DLIMB)a[j + m] * f1, p, pc.pinv), p);
        LIMB z2 = reduce2p(redc((DLIMB)a[j + 2 * m] * f2, p, pc.pinv), p);
        LIMB t = reduce2p(shoup(z1 - z2 + p, k.c, k.cs, p), p);
        LIMB x0 = y0 + z1 + z2;          // < 4p
        LIMB x1 = y0 - z2 + t + p;       // < 4p
        LIMB x2 = y0 - z1 - t + 2 * p;   // < 4p
        a[j] = csub(x0, p2);
        a[j + m] = csub(x1, p2);
        a[j + 2 * m] = csub(x2, p2);
    }
}

// ---- plans

namespace {

struct Plan {
    int np, bits, lg;  // the transform length is 2^lg, or 3 * 2^lg when r3
    bool r3;
    long ma, mb;       // pieces of a and b
    size_t len() const { return (size_t)(r3 ? 3 : 1) << lg; }
};

} // namespace

static int ceil_log2(unsigned long x) {
    int l = 0;
    while (((unsigned long)1 << l) < x)
        l++;
    return l;
}

// Pieces for an operand of n limbs.
static long pieces(long n, int bits) {
    return (long)(((unsigned long)n * 64 + (unsigned long)bits - 1) / (unsigned long)bits);
}

// The plan with np primes and the given piece width on the shortest transform that
// holds the product, or FALSE when its coefficients could exceed the primes'
// product or its transform would be too long.
static bool plan_with(long an, long bn, int np, int bits, Plan *pl) {
    if (np < 3 || np > NTT_MAXPRIMES || bits < 1 || bits > 180)
        return false;
    long ma = pieces(an, bits), mb = pieces(bn, bits);
    unsigned long count = (unsigned long)(ma + mb - 1);
    if (2 * bits + ceil_log2((unsigned long)std::min(ma, mb)) > NTT_CAPBITS[np])
        return false;
    int lg = std::max(ceil_log2(count), 2), lg3 = std::max(ceil_log2((count + 2) / 3), 2);
    bool r3 = (3UL << lg3) < (1UL << lg);
    if (r3)
        lg = lg3;
    if (lg > NTT_MAXLG)
        return false;
    *pl = Plan{np, bits, lg, r3, ma, mb};
    return true;
}

// The cheapest plan: for each number of primes and each transform length the
// narrowest pieces that fit, weighed by the transforms' work (three per prime for a
// product, two for a square) and the remaindering's, which grows with the square of
// the primes.
static bool plan_best(long an, long bn, bool square, Plan *best) {
    double bestcost = 0;
    bool found = false;
    for (int np = 3; np <= NTT_MAXPRIMES; np++) {
        for (int lg = 2; lg <= NTT_MAXLG; lg++) {
            for (int r3 = 0; r3 < 2; r3++) {
                unsigned long len = (unsigned long)(r3 ? 3 : 1) << lg;
                // the narrowest pieces with ma + mb - 1 <= len
                int bits = (int)(((unsigned long)(an + bn) * 64 + len) / (len + 1));
                while (bits <= 180 && pieces(an, bits) + pieces(bn, bits) - 1 > (long)len)
                    bits++;
                Plan pl;
                if (!plan_with(an, bn, np, std::max(bits, 1), &pl) || pl.len() != len)
                    continue;
                // weights fitted to timings here: the radix-3 level costs some 2.5
                // levels of radix 2, and each prime's cutting, pointwise products
                // and remaindering cost about as much again as a few levels
                double levels = lg + (r3 ? 2.5 : 0.0);
                double cost = (double)np * (double)len *
                              ((square ? 2 : 3) * 0.5 * levels + 2.0 + 2.0 * np);
                if (!found || cost < bestcost) {
                    *best = pl;
                    bestcost = cost;
                    found = true;
                }
            }
        }
    }
    return found;
}

static size_t plan_need(const Plan &pl, bool square) {
    return ((size_t)pl.np + (square ? 0 : 1)) * pl.len();
}

// ---- the product

// The forward transform of `used` pieces below 2p at a[0 .. len).
static void transform(LIMB *a, const Plan &pl, size_t used, int i, const LIMB *z) {
    const LIMB p = NTT_PRIMES[i].p;
    if (!pl.r3) {
        ntt_forward_from(a, pl.lg, used, p, z);
        return;
    }
    const size_t m = (size_t)1 << pl.lg;
    radix3_forward(a, m, ntt_consts[i], ntt_consts[i].r3[pl.lg], ntt_r3 + (size_t)i * ((size_t)3 << ntt_r3_lg),
                   (size_t)1 << (ntt_r3_lg - pl.lg));
    for (int t = 0; t < 3; t++)
        ntt_forward(a + t * m, pl.lg, 0, p, z);
}

static void untransform(LIMB *a, const Plan &pl, int i, const LIMB *zi) {
    const LIMB p = NTT_PRIMES[i].p;
    const size_t m = (size_t)1 << pl.lg;
    for (int t = 0; t < (pl.r3 ? 3 : 1); t++)
        ntt_inverse(a + t * m, pl.lg, p, zi);
    if (pl.r3)
        radix3_inverse(a, m, ntt_consts[i], ntt_consts[i].r3inv[pl.lg],
                       ntt_r3 + (size_t)i * ((size_t)3 << ntt_r3_lg), (size_t)1 << (ntt_r3_lg - pl.lg));
}

static bool ntt_run(LIMB *r, const LIMB *a, long an, const LIMB *b, long bn, const Plan &pl,
                    bool square, LIMB *ws, LIMB *we) {
    const size_t len = pl.len();
    if ((size_t)(we - ws) < plan_need(pl, square) || !ntt_tables(pl.lg))
        return false;
    make_consts();
    if (pl.r3 && !ntt_r3_tables(pl.lg))
        return false;
    const size_t tabhalf = (size_t)1 << (ntt_roots_lg - 1);
    LIMB *bt = ws + (size_t)pl.np * len;
    for (int i = 0; i < pl.np; i++) {
        const LIMB p = NTT_PRIMES[i].p, p2 = 2 * p, pinv = ntt_consts[i].pinv;
        const LIMB *z = ntt_roots + (size_t)i * 4 * tabhalf, *zi = z + 2 * tabhalf;
        LIMB *at = ws + (size_t)i * len;
        ntt_pieces(at, a, an, pl.bits, pl.ma, len, ntt_consts[i]);
        transform(at, pl, (size_t)pl.ma, i, z);
        // Montgomery products of values below 2p: x y 2^-64 mod p in [0, 2p)
        if (square) {
            for (size_t j = 0; j < len; j++) {
                LIMB x = csub(at[j], p2);
                at[j] = redc((DLIMB)x * x, p, pinv);
            }
        } else {
            ntt_pieces(bt, b, bn, pl.bits, pl.mb, len, ntt_consts[i]);
            transform(bt, pl, (size_t)pl.mb, i, z);
            for (size_t j = 0; j < len; j++) {
                LIMB x = csub(at[j], p2), y = csub(bt[j], p2);
                at[j] = redc((DLIMB)x * y, p, pinv);
            }
        }
        untransform(at, pl, i, zi);
    }
    crt_all(pl.np, ws, len, pl.ma + pl.mb - 1, pl.bits, r, an + bn);
    return true;
}

size_t zl_ntt_need(long an, long bn, bool square) {
    Plan pl;
    return plan_best(an, bn, square, &pl) ? plan_need(pl, square) : 0;
}

bool zl_ntt_mul(LIMB *r, const LIMB *a, long an, const LIMB *b, long bn, LIMB *ws, LIMB *we) {
    bool square = a == b && an == bn;
    Plan pl;
    return plan_best(an, bn, square, &pl) && ntt_run(r, a, an, b, bn, pl, square, ws, we);
}

size_t zl_ntt_need_with(long an, long bn, bool square, int nprimes, int bits) {
    Plan pl;
    return plan_with(an, bn, nprimes, bits, &pl) ? plan_need(pl, square) : 0;
}

bool zl_ntt_mul_with(LIMB *r, const LIMB *a, long an, const LIMB *b, long bn, int nprimes, int bits,
                     LIMB *ws, LIMB *we) {
    bool square = a == b && an == bn;
    Plan pl;
    return plan_with(an, bn, nprimes, bits, &pl) && ntt_run(r, a, an, b, bn, pl, square, ws, we);
}

} // namespace velk
