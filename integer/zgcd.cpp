// Greatest common divisors: a Lehmer engine on 64-bit limbs that serves zgcd and,
// carrying one cofactor, zmodinv; with zlcm, zrelprime and zreduce on top of it.
#include "integer/zmath.h"
#include "integer/zkernel.h"

#include <cstdlib>
#include <cstring>

namespace velk {

namespace {

typedef unsigned __int128 u128;
typedef __int128 s128;

// Cofactors of one Lehmer pass stay below this, so that p*x - n*y of a limb x, y
// and cofactors p, n fits a signed 128-bit accumulator with its carry.
constexpr FULL COFLIMIT = FULL(1) << 63;

FULL *limballoc(int64_t n) {
    return (FULL *)alloc(zchecklen(2 * n));
}

LEN limbnorm(const FULL *p, LEN n) {
    while (n > 0 && p[n - 1] == 0)
        n--;
    return n;
}

// |z| as limbs into p (room for (z.len + 1) / 2), zeroing p up to `clear` limbs;
// returns the normalised limb count (0 for zero).
LEN tolimbs(ZVALUE z, FULL *p, LEN clear) {
    LEN n = (z.len + 1) / 2;
    for (LEN i = 0; i < n; i++) {
        FULL lo = z.digits[2 * i];
        FULL hi = 2 * i + 1 < z.len ? z.digits[2 * i + 1] : 0;
        p[i] = lo | (hi << 32);
    }
    for (LEN i = n; i < clear; i++)
        p[i] = 0;
    return limbnorm(p, n);
}

// A fresh non-negative ZVALUE from n limbs (0, 1 shared).
ZVALUE fromlimbs(const FULL *p, LEN n) {
    if (n == 0)
        return _zero_;
    if (n == 1 && p[0] == 1)
        return _one_;
    LEN len = 2 * n;
    HALF *d = alloc(len);
    for (LEN i = 0; i < n; i++) {
        d[2 * i] = (HALF)p[i];
        d[2 * i + 1] = (HALF)(p[i] >> 32);
    }
    return ZVALUE{d, zk_normlen(d, len), 0};
}

// The pair a >= b >= 0 under Euclid's algorithm. With `track`, also the cofactors of
// one original operand u: a = xa·u and b = xb·u modulo the other one. Euclid's
// cofactors alternate in sign, so only magnitudes are kept, with xa's sign in `sa`;
// xb has the opposite sign.
struct Pair {
    FULL *a, *b;
    LEN na, nb;      // limb counts, 0 for zero; limbs above them are zero up to cap
    LEN cap;
    bool track;
    FULL *xa, *xb;
    LEN nxa, nxb;    // limbs above them are zero up to xcap
    LEN xcap;
    int sa;
};

// One Lehmer pass: the product matrix of the Euclid quotients of (r0, r1) that are
// certain to be those of the full numbers. After k steps the remainders are
// r_k = (-1)^k (s0·r0 - t0·r1) and r_(k+1) = (-1)^(k+1) (s1·r0 - t1·r1).
struct Matrix {
    FULL s0, t0, s1, t1;
    int k;
};

// r0 >= r1 are the top bits of A >= B, cut at one bit position. With `exact` they are
// A and B themselves. Otherwise A = r0·2^h + α and B = r1·2^h + β for unknown
// α, β < 2^h, so a full remainder R_j differs from r_j·2^h by less than
// max(|s_j|, |t_j|)·2^h = t_j·2^h (j >= 1). A quotient is kept only when
// r_(j+1) >= t_(j+1) and r_j - r_(j+1) >= t_j + t_(j+1): then 0 <= R_(j+1) < R_j
// holds for the full numbers too, so the quotient is theirs.
void lehmersteps(u128 r0, u128 r1, bool exact, Matrix *m) {
    FULL s0 = 1, t0 = 0, s1 = 0, t1 = 1;
    int k = 0;
    while (r1 != 0) {
        u128 q, r2 = r0 - r1;
        if (r2 < r1) {
            q = 1;
        } else if ((r2 -= r1) < r1) {
            q = 2;
        } else if ((r2 -= r1) < r1) {
            q = 3;
        } else {
            q = r0 / r1;
            r2 = r0 - q * r1;
        }
        if (q >= COFLIMIT)
            break;
        u128 t2 = q * t1 + t0;
        if (t2 >= COFLIMIT)
            break;
        if (!exact && (r2 < t2 || r1 - r2 < t2 + t1))
            break;
        FULL s2 = s0 + (FULL)q * s1;  // s2 <= t2
        s0 = s1;
        s1 = s2;
        t0 = t1;
        t1 = (FULL)t2;
        r0 = r1;
        r1 = r2;
        k++;
    }
    *m = Matrix{s0, t0, s1, t1, k};
}

// In place over n limbs: A' = p1·X - n1·Y, B' = p2·Y - n2·X with (X, Y) = (A, B), or
// (B, A) when ODD. Both results are known to be non-negative and below 2^(64n).
template <bool ODD>
void applymatrix(FULL *A, FULL *B, LEN n, FULL p1, FULL n1, FULL p2, FULL n2) {
    s128 c1 = 0, c2 = 0;
    for (LEN i = 0; i < n; i++) {
        FULL x = ODD ? B[i] : A[i];
        FULL y = ODD ? A[i] : B[i];
        c1 += (s128)((u128)p1 * x) - (s128)((u128)n1 * y);
        c2 += (s128)((u128)p2 * y) - (s128)((u128)n2 * x);
        A[i] = (FULL)c1;
        B[i] = (FULL)c2;
        c1 >>= 64;
        c2 >>= 64;
    }
}

// In place over n limbs: X' = a·X + b·Y, Y' = c·X + d·Y (cofactor magnitudes).
void applycofactors(FULL *X, FULL *Y, LEN n, FULL a, FULL b, FULL c, FULL d) {
    u128 c1 = 0, c2 = 0;
    for (LEN i = 0; i < n; i++) {
        FULL x = X[i], y = Y[i];
        c1 += (u128)a * x + (u128)b * y;
        c2 += (u128)c * x + (u128)d * y;
        X[i] = (FULL)c1;
        Y[i] = (FULL)c2;
        c1 >>= 64;
        c2 >>= 64;
    }
}

void apply(Pair *p, const Matrix &m) {
    LEN n = p->na;
    if (m.k & 1)
        applymatrix<true>(p->a, p->b, n, m.t0, m.s0, m.s1, m.t1);
    else
        applymatrix<false>(p->a, p->b, n, m.s0, m.t0, m.t1, m.s1);
    p->na = limbnorm(p->a, n);
    p->nb = limbnorm(p->b, n);
    if (p->track) {
        LEN nx = std::max(p->nxa, p->nxb) + 1;
        applycofactors(p->xa, p->xb, nx, m.s0, m.t0, m.s1, m.t1);
        p->nxa = limbnorm(p->xa, nx);
        p->nxb = limbnorm(p->xb, nx);
        p->sa ^= m.k & 1;
    }
}

void swappair(Pair *p) {
    std::swap(p->a, p->b);
    std::swap(p->na, p->nb);
    std::swap(p->xa, p->xb);
    std::swap(p->nxa, p->nxb);
    p->sa ^= 1;
}

// One full Euclid step, for quotients too large for a Lehmer pass:
// (a, b) <- (b, a mod b), and the cofactors likewise.
void divstep(Pair *p) {
    ZVALUE a = fromlimbs(p->a, p->na), b = fromlimbs(p->b, p->nb), q, r;
    zdiv(a, b, &q, &r, 0);
    p->na = tolimbs(r, p->a, p->na);
    if (p->track) {
        ZVALUE xa = fromlimbs(p->xa, p->nxa), xb = fromlimbs(p->xb, p->nxb), t, sum;
        zmul(q, xb, &t);
        zadd(xa, t, &sum);
        p->nxa = tolimbs(sum, p->xa, p->nxa);
        zrelease(xa);
        zrelease(xb);
        zrelease(t);
        zrelease(sum);
    }
    zrelease(a);
    zrelease(b);
    zrelease(q);
    zrelease(r);
    swappair(p);
}

u128 top2(const FULL *p, LEN n) {
    return n == 0 ? 0 : n == 1 ? p[0] : ((u128)p[1] << 64) | p[0];
}

// Euclid on the pair until b is 0; a is then the gcd.
void euclid(Pair *p) {
    while (p->nb > 0) {
        Matrix m;
        if (p->na <= 2) {
            lehmersteps(top2(p->a, p->na), top2(p->b, p->nb), true, &m);
        } else if (p->na - p->nb >= 2) {
            m.k = 0;
        } else {
            // The top 128 bits of a, and b's bits at the same places.
            LEN n = p->na;
            int sh = __builtin_clzll(p->a[n - 1]);
            FULL a2 = p->a[n - 1], a1 = p->a[n - 2], a0 = p->a[n - 3];
            FULL b2 = p->b[n - 1], b1 = p->b[n - 2], b0 = p->b[n - 3];
            u128 ah = ((u128)a2 << 64) | a1, bh = ((u128)b2 << 64) | b1;
            if (sh) {
                ah = (ah << sh) | (a0 >> (64 - sh));
                bh = (bh << sh) | (b0 >> (64 - sh));
            }
            lehmersteps(ah, bh, false, &m);
        }
        if (m.k == 0)
            divstep(p);
        else
            apply(p, m);
    }
}

// Sets up the pair from |x| >= |y| (either may be the larger; they are ordered here).
void pairinit(Pair *p, ZVALUE x, ZVALUE y, bool track) {
    if (zabsrel(x, y) < 0)
        std::swap(x, y);
    p->cap = (x.len + 1) / 2 + 1;
    p->a = limballoc(p->cap);
    p->b = limballoc(p->cap);
    p->na = tolimbs(x, p->a, p->cap);
    p->nb = tolimbs(y, p->b, p->cap);
    p->track = track;
    p->xa = p->xb = nullptr;
    p->nxa = p->nxb = 0;
    p->xcap = 0;
    p->sa = 1;
}

void pairfree(Pair *p) {
    free(p->a);
    free(p->b);
    free(p->xa);
    free(p->xb);
}

// gcd of two odd or even magnitudes, neither 0 nor 1, by the Lehmer engine.
void lehmergcd(ZVALUE a, ZVALUE b, ZVALUE *res) {
    Pair p;
    pairinit(&p, a, b, false);
    euclid(&p);
    *res = fromlimbs(p.a, p.na);
    pairfree(&p);
}

int ctz128(u128 x) {
    FULL lo = (FULL)x;
    return lo ? __builtin_ctzll(lo) : 64 + __builtin_ctzll((FULL)(x >> 64));
}

// Binary gcd of two nonzero values of at most 128 bits, in words once both fit.
u128 gcd128(u128 a, u128 b) {
    int shift = ctz128(a | b);
    a >>= ctz128(a);
    b >>= ctz128(b);
    while (((a | b) >> 64) != 0) {
        if (a > b)
            std::swap(a, b);
        b -= a;
        if (b == 0)
            return a << shift;
        b >>= ctz128(b);
    }
    FULL x = (FULL)a, y = (FULL)b;
    while (x != y) {
        if (x > y)
            std::swap(x, y);
        y -= x;
        y >>= __builtin_ctzll(y);
    }
    return (u128)x << shift;
}

u128 value128(ZVALUE z) {
    u128 v = 0;
    for (LEN i = z.len; i-- > 0;)
        v = (v << 32) | z.digits[i];
    return v;
}

} // namespace

// gcd(|a|, |b|), never negative. Common factors of two are taken out first; the odd
// parts go through Lehmer's algorithm on 64-bit limbs, whose result is the same as
// any other exact gcd's.
void zgcd(ZVALUE a, ZVALUE b, ZVALUE *res) {
    a.sign = 0;
    b.sign = 0;
    if (zisunit(a) || zisunit(b)) {
        *res = _one_;
        return;
    }
    if (ziszero(a)) {
        zcopy(b, res);
        return;
    }
    if (ziszero(b) || zabsrel(a, b) == 0) {
        zcopy(a, res);
        return;
    }
    if (a.len <= 4 && b.len <= 4) {
        // Short operands, as in most rational arithmetic: no working arrays.
        u128 g = gcd128(value128(a), value128(b));
        if ((g >> 64) == 0) {
            utoz((FULL)g, res);
            return;
        }
        HALF *d = alloc(4);
        for (int i = 0; i < 4; i++)
            d[i] = (HALF)(g >> (32 * i));
        *res = ZVALUE{d, zk_normlen(d, 4), 0};
        return;
    }
    long la = zlowbit(a), lb = zlowbit(b);
    long common = std::min(la, lb);
    if (la == 0 && lb == 0) {
        lehmergcd(a, b, res);
        return;
    }
    ZVALUE ao, bo, g;
    zshift(a, -la, &ao);
    zshift(b, -lb, &bo);
    if (zisunit(ao) || zisunit(bo))
        g = _one_;
    else
        lehmergcd(ao, bo, &g);
    zrelease(ao);
    zrelease(bo);
    if (common == 0) {
        *res = g;
        return;
    }
    zshift(g, common, res);
    zrelease(g);
}

// (a / gcd(a, b))·b; 0 when either is 0. The sign is the product of the signs.
void zlcm(ZVALUE a, ZVALUE b, ZVALUE *res) {
    ZVALUE g, q;
    zgcd(a, b, &g);
    zequo(a, g, &q);
    zrelease(g);
    zmul(q, b, res);
    zrelease(q);
}

// TRUE when gcd(a, b) = 1. Small common primes are looked for in two word residues
// before any gcd is run.
int zrelprime(ZVALUE a, ZVALUE b) {
    if (ziseven(a) && ziseven(b))
        return FALSE;
    if (zisunit(a) || zisunit(b))
        return TRUE;
    if (ziszero(a) || ziszero(b))
        return FALSE;
    if ((a.len == 1 && a.digits[0] == 2) || (b.len == 1 && b.digits[0] == 2))
        return TRUE;
    ZVALUE ma = a, mb = b;
    ma.sign = mb.sign = 0;
    for (long m : {3L * 5 * 7 * 11 * 13, 17L * 19 * 23}) {
        FULL r = fullgcd((FULL)zmodi(ma, m), (FULL)zmodi(mb, m));
        if (fullgcd(r, (FULL)m) != 1)
            return FALSE;
    }
    ZVALUE g;
    zgcd(a, b, &g);
    int r = zisunit(g);
    zrelease(g);
    return r;
}

// a/g and b/g with g = gcd(a, b); operands of magnitude 0 or 1 count as coprime.
void zreduce(ZVALUE a, ZVALUE b, ZVALUE *ra, ZVALUE *rb) {
    bool small = (a.len == 1 && a.digits[0] <= 1) || (b.len == 1 && b.digits[0] <= 1);
    ZVALUE g = _one_;
    if (!small)
        zgcd(a, b, &g);
    if (zisunit(g)) {
        zcopy(a, ra);
        zcopy(b, rb);
        return;
    }
    zequo(a, g, ra);
    zequo(b, g, rb);
    zrelease(g);
}

// The inverse of u modulo v in [0, v): returns 0 and sets *res, or returns 1 (res
// untouched) when gcd(u, v) is not 1. A negative modulus counts as its magnitude;
// v = 0 stops in the reduction of u with the division's own message.
int zmodinv(ZVALUE u, ZVALUE v, ZVALUE *res) {
    v.sign = 0;
    ZVALUE ur;
    if (!u.sign && zabsrel(u, v) < 0)
        zcopy(u, &ur);
    else
        zmod(u, v, &ur, 0);
    Pair p;
    pairinit(&p, v, ur, true);
    zrelease(ur);
    // a = v has cofactor 0 and b = u' cofactor +1, so xa's sign counts as negative.
    p.xcap = p.cap + 1;
    p.xa = limballoc(p.xcap);
    p.xb = limballoc(p.xcap);
    memset(p.xa, 0, (size_t)p.xcap * sizeof(FULL));
    memset(p.xb, 0, (size_t)p.xcap * sizeof(FULL));
    p.xb[0] = 1;
    p.nxb = 1;
    p.sa = 1;
    euclid(&p);
    int status = 1;
    if (p.na == 1 && p.a[0] == 1) {
        ZVALUE x = fromlimbs(p.xa, p.nxa);
        if (p.sa && !ziszero(x)) {
            zsub(v, x, res);
            zrelease(x);
        } else {
            *res = x;
        }
        status = 0;
    }
    pairfree(&p);
    return status;
}

} // namespace velk
