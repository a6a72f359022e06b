// Pi and the real circular functions and their inverses to an error bound, with the
// fixed-point helpers that every transcendental kernel shares.
#include "integer/zkernel.h"
#include "rational/cmath.h"
#include "rational/qfixed.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace velk {

// ---- fixed point

long fx_newton_isqrt(long n) {
    if (n <= 0)
        return 0;
    long y = n;
    for (;;) {
        long ny = (n / y + y) / 2;
        if (ny >= y)
            return ny;
        y = ny;
    }
}

void fx_from_q(NUMBER *x, long s, ZVALUE *res) {
    ZVALUE num = x->num, den = x->den, t;
    if (s > 0) {
        zshift(num, s, &t);
        zquo(t, den, res, 24);
        zrelease(t);
    } else if (s < 0) {
        zshift(den, -s, &t);
        zquo(num, t, res, 24);
        zrelease(t);
    } else {
        zquo(num, den, res, 24);
    }
}

NUMBER *fx_to_q(ZVALUE v, long w) {
    if (ziszero(v)) {
        zrelease(v);
        return qretain(&_qzero_);
    }
    if (w < 0) {
        fx_shift(&v, -w);
        w = 0;
    }
    long b = zlowbit(v);
    long s = b < w ? b : w;
    NUMBER *r = qalloc();
    if (s > 0) {
        zshift(v, -s, &r->num);
        zrelease(v);
    } else {
        r->num = v;
    }
    if (w - s > 0)
        zbitvalue(w - s, &r->den);
    return r;
}

void fx_shift(ZVALUE *v, long s) {
    if (s == 0)
        return;
    ZVALUE t;
    zshift(*v, s, &t);
    zrelease(*v);
    *v = t;
}

// Guard bits of the truncated products below.
constexpr long FX_GUARD = 64;
// Guard bits, and the least result length, of the short products.
constexpr long FX_HIGH_GUARD = 192;
constexpr long FX_HIGH_MIN_BITS = 1024;

// The top bits of a and b that a product shifted right by w can see: dropping the
// low bits of either operand moves the product by less than 2^(w - FX_GUARD + 1),
// which changes the shifted result only when the kept product lies just below a
// multiple of 2^w; that case is redone in full. Series terms shrink as they go,
// so most of their products need only a small part of the other operand.
void fx_mulshift(ZVALUE a, ZVALUE b, long w, ZVALUE *res) {
    int sign = a.sign ^ b.sign;
    a.sign = b.sign = 0;
    if (ziszero(a) || ziszero(b)) {
        *res = _zero_;
        return;
    }
    long la = zhighbit(a) + 1, lb = zhighbit(b) + 1;
    long r = la + lb - w;  // bits of the result, or one more
    if (r <= 0) {
        *res = _zero_;
        return;
    }
    bool bpow = zisonebit(b);
    if (bpow || zisonebit(a)) {
        // a power of two, as the series of exp at a dyadic argument multiplies by:
        // the product is a shift, and exact
        zshift(bpow ? a : b, zhighbit(bpow ? b : a) - w, res);
        if (!ziszero(*res))
            res->sign = sign;
        return;
    }
    bool same = a.digits == b.digits && a.len == b.len;
    if (r >= FX_HIGH_MIN_BITS) {
        // a short product from operands kept to FX_HIGH_GUARD bits past the result,
        // so that what it leaves out lies well below the bits kept
        long ga = la - r - FX_HIGH_GUARD, gb = lb - r - FX_HIGH_GUARD;
        ga = ga > 0 ? ga & ~31L : 0;
        gb = gb > 0 ? gb & ~31L : 0;
        ZVALUE ah = {a.digits + ga / 32, (LEN)(a.len - ga / 32), 0};
        ZVALUE bh = {b.digits + gb / 32, (LEN)(b.len - gb / 32), 0};
        ZVALUE q;
        if (w - ga - gb >= 2 * FX_GUARD && fx_mulhigh_shift(ah, bh, w - ga - gb, &q)) {
            if (!ziszero(q))
                q.sign = sign;
            *res = q;
            return;
        }
    }
    long ta = la - r - FX_GUARD, tb = lb - r - FX_GUARD;
    ta = ta > 0 ? ta & ~31L : 0;  // whole digits only: the shifts stay copies
    tb = tb > 0 ? tb & ~31L : 0;
    ZVALUE p;
    if (ta + tb < 2 * FX_GUARD) {
        if (same)
            zsquare(a, &p);
        else
            zmul(a, b, &p);
        zshift(p, -w, res);
        zrelease(p);
        if (!ziszero(*res))
            res->sign = sign;
        return;
    }
    ZVALUE ah = {a.digits + ta / 32, (LEN)(a.len - ta / 32), 0};
    ZVALUE bh = {b.digits + tb / 32, (LEN)(b.len - tb / 32), 0};
    if (same)
        zsquare(ah, &p);
    else
        zmul(ah, bh, &p);
    long sh = w - ta - tb;  // >= FX_GUARD by the choice of ta and tb
    ZVALUE q, hi, bump, p2;
    zshift(p, -sh, &q);
    zbitvalue(sh - FX_GUARD + 1, &bump);
    zadd(p, bump, &p2);
    zrelease(bump);
    zshift(p2, -sh, &hi);
    zrelease(p2);
    zrelease(p);
    if (zcmp(q, hi) != 0) {
        // too close to a multiple of 2^w to tell: the full product decides
        zrelease(q);
        if (same)
            zsquare(a, &p);
        else
            zmul(a, b, &p);
        zshift(p, -w, &q);
        zrelease(p);
    }
    zrelease(hi);
    if (!ziszero(q))
        q.sign = sign;
    *res = q;
}

NUMBER *qabsbound(NUMBER *e) {
    return qqabs(e);
}

void fx_addto(ZVALUE *a, ZVALUE t) {
    if (ziszero(t))
        return;
    if (zisshared(a->digits) || a->len <= t.len) {
        ZVALUE s;
        zadd(*a, t, &s);
        zrelease(*a);
        *a = s;
        return;
    }
    // |a| > |t|, since a has more digits: the sum takes a's sign
    const LEN n = t.len;
    if (a->sign == t.sign) {
        HALF c = zk_add(a->digits, a->digits, n, t.digits, n);
        if (c == 0 || zk_add_1(a->digits + n, a->digits + n, a->len - n, c) == 0)
            return;
        // a carry out of the top digit: a grows by one, which is 1
        HALF *d = alloc(a->len + 1);
        memcpy(d, a->digits, (size_t)a->len * sizeof(HALF));
        d[a->len] = 1;
        free(a->digits);
        a->digits = d;
        a->len++;
        return;
    }
    if (zk_sub(a->digits, a->digits, n, t.digits, n))
        zk_sub_1(a->digits + n, a->digits + n, a->len - n, 1);
    a->len = zk_normlen(a->digits, a->len);
}

// z += t, replacing z.
static void zaddto(ZVALUE *z, ZVALUE t) {
    ZVALUE s;
    zadd(*z, t, &s);
    zrelease(*z);
    *z = s;
}

static void zsubfrom(ZVALUE *z, ZVALUE t) {
    ZVALUE s;
    zsub(*z, t, &s);
    zrelease(*z);
    *z = s;
}

// ---- sine and cosine

void qsincos(NUMBER *x, long n, NUMBER **sinp, NUMBER **cosp) {
    if (qiszero(x)) {
        *sinp = qretain(&_qzero_);
        *cosp = qretain(&_qone_);
        return;
    }
    long k = qilog2(x);
    if (k + n <= -2) {
        *sinp = qretain(&_qzero_);
        *cosp = qretain(&_qone_);
        return;
    }
    long m = fx_newton_isqrt(k + n + 1);
    long h = m + 1 > -k ? m + 1 : -k;
    long w = h + k + n;
    if (h >= 1)
        w += fx_bitlen(h);
    ZVALUE X;
    fx_from_q(x, w - h - k, &X);
    if (ziszero(X)) {
        *sinp = qretain(&_qzero_);
        *cosp = qretain(&_qone_);
        return;
    }
    ZVALUE Co, Si, T, P;
    zbitvalue(w, &Co);
    zcopy(X, &Si);
    zcopy(X, &T);
    for (long i = 3;; i += 2) {
        fx_mulshift(T, X, w, &P);
        zrelease(T);
        P.sign = ziszero(P) ? 0 : !P.sign;
        zdivi(P, i - 1, &T);
        zrelease(P);
        if (ziszero(T))
            break;
        fx_addto(&Co, T);
        fx_mulshift(T, X, w, &P);
        zrelease(T);
        zdivi(P, i, &T);
        zrelease(P);
        if (ziszero(T))
            break;
        fx_addto(&Si, T);
    }
    zrelease(T);
    zrelease(X);
    for (long j = h + k; j > 0; j--) {
        // Co^2 - Si^2 as (Co - Si)(Co + Si): one product fewer, the same integer
        ZVALUE cms, cps, cs;
        zsub(Co, Si, &cms);
        zadd(Co, Si, &cps);
        // only the products' tops are kept: fx_mulshift makes the same integers
        fx_mulshift(cms, cps, w, &P);
        zrelease(cms);
        zrelease(cps);
        fx_mulshift(Co, Si, w - 1, &cs);
        zrelease(Co);
        zrelease(Si);
        Co = P;
        Si = cs;
    }
    *sinp = fx_to_q(Si, w);
    *cosp = fx_to_q(Co, w);
}

// ---- pi

NUMBER *pi_cache = nullptr;
NUMBER *pi_cache_epsilon = nullptr;

// The series 1/pi = sum over n of C(2n, n)^3 (42n + 5) / 2^(12n + 4), summed term
// by term in fixed point: S = 5, then S = S * 2^12 + C(2n, n)^3 (42n + 5) for
// n = 1, 2, ... until s - h >= b, where s = 12n + 4 and h is the top bit index of
// the term; then pi ~ 2^s / S. S is computed here by binary splitting, which gives
// the same integer with far fewer and better balanced products.

// Top bit index of C(2n, n)^3 (42n + 5).
static long pi_termbits(long n) {
    long double l = 3.0L * (lgammal(2.0L * n + 1) - 2.0L * lgammal((long double)n + 1)) /
                        logl(2.0L) + log2l(42.0L * n + 5);
    long double f = floorl(l);
    if (l - f > 1e-9L && l - f < 1 - 1e-9L)
        return (long)f;
    // too near an integer for the estimate: count exactly
    ZVALUE zn, z2n, fn, f2n, c, t, u;
    itoz(n, &zn);
    itoz(2 * n, &z2n);
    zfact(zn, &fn);
    zfact(z2n, &f2n);
    zsquare(fn, &t);
    zquo(f2n, t, &c, 0);
    zrelease(t);
    zrelease(fn);
    zrelease(f2n);
    zrelease(zn);
    zrelease(z2n);
    zsquare(c, &t);
    zmul(t, c, &u);
    zrelease(t);
    zrelease(c);
    zmuli(u, 42 * n + 5, &t);
    zrelease(u);
    long h = zhighbit(t);
    zrelease(t);
    return h;
}

// P = prod (2j - 1)^3, Q = prod j^3 and T = sum of (42n + 5) P(a..n) Q(n+1..b-1)
// 2^(9 (b - 1 - n)) over a <= j, n < b: the terms' ratio is (2n - 1)^3 / (n^3 2^9).
static void pi_split(long a, long b, ZVALUE *P, ZVALUE *Q, ZVALUE *T, bool wantP) {
    if (b - a <= 8 && b < (1L << 20)) {
        // a short run term by term with word multipliers: T = T q(n) 2^9 + P f(n) p(n),
        // P = P p(n), Q = Q q(n); p(n) = (2n - 1)^3 and q(n) = n^3 fit a word
        ZVALUE t, u;
        *P = _one_;
        *Q = _one_;
        *T = _zero_;
        for (long n = a; n < b; n++) {
            long pn = (2 * n - 1) * (2 * n - 1) * (2 * n - 1), qn = n * n * n;
            zmuli(*T, qn, &t);
            zrelease(*T);
            fx_shift(&t, 9);
            zmuli(*P, pn, &u);
            zrelease(*P);
            *P = u;
            ZVALUE v;
            zmuli(*P, 42 * n + 5, &v);
            zadd(t, v, T);
            zrelease(t);
            zrelease(v);
            zmuli(*Q, qn, &t);
            zrelease(*Q);
            *Q = t;
        }
        if (!wantP) {
            zrelease(*P);
            *P = _zero_;
        }
        return;
    }
    if (b - a == 1) {
        ZVALUE t, t2;
        itoz(2 * a - 1, &t);
        zsquare(t, &t2);
        zmul(t2, t, P);
        zrelease(t2);
        zrelease(t);
        zmuli(*P, 42 * a + 5, T);
        itoz(a, &t);
        zsquare(t, &t2);
        zmul(t2, t, Q);
        zrelease(t2);
        zrelease(t);
        if (!wantP) {
            zrelease(*P);
            *P = _zero_;
        }
        return;
    }
    long m = a + (b - a) / 2;
    ZVALUE P1, Q1, T1, P2, Q2, T2, x, y;
    pi_split(a, m, &P1, &Q1, &T1, true);
    pi_split(m, b, &P2, &Q2, &T2, wantP);
    zmul(T1, Q2, &x);
    zrelease(T1);
    fx_shift(&x, 9 * (b - m));
    zmul(P1, T2, &y);
    zrelease(T2);
    zadd(x, y, T);
    zrelease(x);
    zrelease(y);
    zmul(Q1, Q2, Q);
    zrelease(Q1);
    zrelease(Q2);
    if (wantP)
        zmul(P1, P2, P);
    else
        *P = _zero_;
    zrelease(P1);
    zrelease(P2);
}

// round(x / d) for x >= 0, d > 0, halves to even (rounding mode 24): the quotient
// comes from the operands' top digits and is then corrected against the exact
// remainder, so a long divisor costs one product instead of a long division.
static void quo_nearest(ZVALUE x, ZVALUE d, ZVALUE *res) {
    long qbits = zhighbit(x) - zhighbit(d) + 1;
    long t = zhighbit(d) + 1 - (qbits + 64);
    // a quotient far below one (pi to a bound of 2^70) would drop every digit of x
    long keep = 32 * (long)(x.len < d.len ? x.len : d.len) - 32;
    t = t < keep ? t : keep;
    t = t > 0 ? t & ~31L : 0;
    ZVALUE q, r, p;
    if (t > 0) {
        ZVALUE xh = {x.digits + t / 32, (LEN)(x.len - t / 32), 0};
        ZVALUE dh = {d.digits + t / 32, (LEN)(d.len - t / 32), 0};
        zquo(xh, dh, &q, 0);
    } else {
        zquo(x, d, &q, 0);
    }
    zmul(q, d, &p);
    zsub(x, p, &r);
    zrelease(p);
    while (zisneg(r)) {
        zsubfrom(&q, _one_);
        zaddto(&r, d);
    }
    while (zrel(r, d) >= 0) {
        zaddto(&q, _one_);
        zsubfrom(&r, d);
    }
    ZVALUE r2;
    zshift(r, 1, &r2);
    zrelease(r);
    int c = zrel(r2, d);
    zrelease(r2);
    if (c > 0 || (c == 0 && zisodd(q)))
        zaddto(&q, _one_);
    *res = q;
}

// pi to the nearest multiple of |e| (the series value 2^s / S, rounded as qmappr
// rounds in mode 24), for a series target of b bits.
static NUMBER *pi_rounded(long b, NUMBER *e) {
    // the last term taken: the first n >= 1 with 12n + 4 - h(n) >= b (monotone in n)
    long lo = 1, hi = 1;
    while (12 * hi + 4 - pi_termbits(hi) < b)
        hi *= 2;
    while (lo < hi) {
        long mid = lo + (hi - lo) / 2;
        if (12 * mid + 4 - pi_termbits(mid) >= b)
            hi = mid;
        else
            lo = mid + 1;
    }
    long N = lo + 1;  // terms 0 .. lo
    long s = 12 * (N - 1) + 4;
    ZVALUE P, Q, T, t, D, X;
    pi_split(1, N, &P, &Q, &T, false);
    // S = 5 * 2^(12 (N - 1)) + T * 2^(3 (N - 1)) / Q, so 2^s / S = 2^s Q / D with
    // D = 5 * 2^(12 (N - 1)) Q + T * 2^(3 (N - 1)) = S Q
    fx_shift(&T, 3 * (N - 1));
    zmuli(Q, 5, &t);
    fx_shift(&t, 12 * (N - 1));
    zadd(t, T, &D);
    zrelease(t);
    zrelease(T);
    // k = round(2^s Q e.den / (D |e.num|)); the result is k |e|
    ZVALUE en = e->num;
    en.sign = 0;
    fx_shift(&Q, s);
    zmul(Q, e->den, &X);
    zrelease(Q);
    zmul(D, en, &t);
    zrelease(D);
    ZVALUE k;
    quo_nearest(X, t, &k);
    zrelease(X);
    zrelease(t);
    if (ziszero(k)) {
        zrelease(k);
        return qretain(&_qzero_);
    }
    ZVALUE k2, d2, num;
    zreduce(k, e->den, &k2, &d2);
    zrelease(k);
    zmul(k2, en, &num);
    zrelease(k2);
    NUMBER *r = qalloc();
    r->num = num;
    if (zisunit(d2))
        zrelease(d2);
    else
        r->den = d2;
    return r;
}

NUMBER *qpi(NUMBER *e) {
    if (qiszero(e))
        math_error("zero epsilon value for pi");
    if (pi_cache != nullptr && e == pi_cache_epsilon)
        return qretain(pi_cache);
    if (pi_cache != nullptr) {
        qrelease(pi_cache);
        qrelease(pi_cache_epsilon);
        pi_cache = pi_cache_epsilon = nullptr;
    }
    long k = qilog2(e);
    long b = 4 - k > 4 ? 4 - k : 4;
    NUMBER *r = pi_rounded(b, e);
    pi_cache_epsilon = qretain(e);
    pi_cache = qretain(r);
    return r;
}

// ---- sine, cosine and their quotients

NUMBER *qcos(NUMBER *x, NUMBER *e) {
    if (qiszero(e))
        math_error("Zero epsilon value for cosine");
    if (qiszero(x))
        return qretain(&_qone_);
    long k = qilog2(e);
    if (k > 0)
        return qretain(&_qzero_);
    NUMBER *s, *c;
    qsincos(x, 2 - k, &s, &c);
    qrelease(s);
    NUMBER *r = qmappr(c, e, 24);
    qrelease(c);
    return r;
}

NUMBER *qsin(NUMBER *x, NUMBER *e) {
    if (qiszero(e))
        math_error("Zero epsilon value for sine");
    if (qiszero(x))
        return qretain(&_qzero_);
    long k = qilog2(e);
    if (k > 0)
        return qretain(&_qzero_);
    NUMBER *s, *c;
    qsincos(x, 2 - k, &s, &c);
    qrelease(c);
    NUMBER *r = qmappr(s, e, 24);
    qrelease(s);
    return r;
}

// Sine and cosine with the divisor (the cosine when bycos, else the sine) known to
// about p bits beyond its own size: the loop raises p until the divisor's leading
// bit is trusted. A zero divisor asks for b + 4; with a coarse bound (k large) that
// can be below p, and lowering p would only lower b again (cot(1e-7, 2^100) went
// on until p wrapped), so p then at least doubles, and at least reaches the
// precision at which qsincos sees x at all (b >= 4 - qilog2(x)). Every p stays
// within a few times the bit sizes of x and the bound.
static void sincos_for_divisor(NUMBER *x, long k, long p, bool bycos, NUMBER **sp, NUMBER **cp) {
    for (;;) {
        long b = 2 * p - k;
        qsincos(x, b, sp, cp);
        NUMBER *d = bycos ? *cp : *sp;
        if (qiszero(d)) {
            qrelease(*sp);
            qrelease(*cp);
            if (b + 4 > p) {
                p = b + 4;
            } else {
                long seen = (k - qilog2(x)) / 2 + 4;
                p = seen > 2 * p ? seen : 2 * p;
            }
            continue;
        }
        long j = qilog2(d);
        if (-j < p)
            return;
        qrelease(*sp);
        qrelease(*cp);
        p = 1 - j;
    }
}

static NUMBER *qtansec(NUMBER *x, NUMBER *e, bool tan) {
    long k = qilog2(e);
    long p = k < 1 ? 4 : k / 2 + 4;
    NUMBER *s, *c;
    sincos_for_divisor(x, k, p, true, &s, &c);
    NUMBER *v = tan ? qqdiv(s, c) : qinv(c);
    qrelease(s);
    qrelease(c);
    NUMBER *r = qmappr(v, e, 24);
    qrelease(v);
    return r;
}

static NUMBER *qcotcsc(NUMBER *x, NUMBER *e, bool cot) {
    long k = qilog2(e);
    long i = qilog2(x);
    long p = i < 1 ? -i : (k >= 1 ? k / 2 : 0);
    p += 4;
    NUMBER *s, *c;
    sincos_for_divisor(x, k, p, false, &s, &c);
    NUMBER *v = cot ? qqdiv(c, s) : qinv(s);
    qrelease(s);
    qrelease(c);
    NUMBER *r = qmappr(v, e, 24);
    qrelease(v);
    return r;
}

NUMBER *qtan(NUMBER *x, NUMBER *e) {
    if (qiszero(e))
        math_error("Zero epsilon value for tangent");
    if (qiszero(x))
        return qretain(x);
    return qtansec(x, e, true);
}

NUMBER *qsec(NUMBER *x, NUMBER *e) {
    if (qiszero(e))
        math_error("Zero epsilon value for secant");
    if (qiszero(x))
        return qretain(&_qone_);
    return qtansec(x, e, false);
}

NUMBER *qcot(NUMBER *x, NUMBER *e) {
    if (qiszero(e))
        math_error("Zero epsilon value for cotangent");
    if (qiszero(x))
        math_error("Zero argument for cotangent");
    return qcotcsc(x, e, true);
}

NUMBER *qcsc(NUMBER *x, NUMBER *e) {
    if (qiszero(e))
        math_error("Zero epsilon value for cosecant");
    if (qiszero(x))
        math_error("Zero argument for cosecant");
    return qcotcsc(x, e, false);
}

// ---- inverse functions

NUMBER *qatan(NUMBER *x, NUMBER *e) {
    if (qiszero(e))
        math_error("Zero epsilon value for arctangent");
    if (qiszero(x))
        return qretain(&_qzero_);
    long k = qilog2(e);
    long w = 12 - k > 8 ? 12 - k : 8;
    ZVALUE X, one, one2, t, r, d;
    fx_from_q(x, w, &X);
    zbitvalue(w, &one);
    zbitvalue(2 * w, &one2);
    // atan x = 2 atan(x / (1 + sqrt(1 + x^2))), four times
    for (int it = 0; it < 4 && !ziszero(X); it++) {
        zsquare(X, &t);
        zaddto(&t, one2);
        zsqrt(t, &r, 24);
        zrelease(t);
        zadd(one, r, &d);
        zrelease(r);
        zshift(X, w, &t);
        zrelease(X);
        zquo(t, d, &X, 24);
        zrelease(t);
        zrelease(d);
    }
    zrelease(one);
    zrelease(one2);
    if (ziszero(X)) {
        zrelease(X);
        return qretain(&_qzero_);
    }
    ZVALUE A, Q, T;
    zcopy(X, &A);
    fx_mulshift(X, X, w, &Q);
    bool neg = true;
    for (FULL i = 3;; i += 2) {
        if (i > (FULL(1) << 32))
            math_error("Too many terms required for atan");
        fx_mulshift(X, Q, w, &t);
        zrelease(X);
        X = t;
        zdivi(X, (long)i, &T);
        if (ziszero(T)) {
            zrelease(T);
            break;
        }
        if (neg)
            T.sign = !T.sign;
        fx_addto(&A, T);
        zrelease(T);
        neg = !neg;
    }
    zrelease(X);
    zrelease(Q);
    NUMBER *v = fx_to_q(A, w - 4);
    NUMBER *res = qmappr(v, e, 24);
    qrelease(v);
    return res;
}

NUMBER *qasin(NUMBER *x, NUMBER *e) {
    if (qiszero(e))
        math_error("Zero epsilon value for asin");
    if (qiszero(x))
        return qretain(&_qzero_);
    int rel = zabsrel(x->num, x->den);
    if (rel > 0)
        return nullptr;
    NUMBER *ae = qabsbound(e);
    NUMBER *r;
    if (rel == 0) {
        NUMBER *e2 = qscale(ae, 1);
        NUMBER *p = qpi(e2);
        r = qscale(p, -1);
        qrelease(p);
        qrelease(e2);
    } else {
        // t = x^2 / (1 - x^2) = num^2 / (den^2 - num^2), in lowest terms already
        NUMBER *t = qalloc();
        ZVALUE n2, d2;
        zsquare(x->num, &n2);
        zsquare(x->den, &d2);
        zsub(d2, n2, &t->den);
        zrelease(d2);
        t->num = n2;
        NUMBER *e4 = qscale(ae, -2);
        NUMBER *s = qsqrt(t, e4, 24);
        qrelease(e4);
        qrelease(t);
        r = qatan(s, ae);
        qrelease(s);
    }
    qrelease(ae);
    if (qisneg(x)) {
        NUMBER *n = qneg(r);
        qrelease(r);
        r = n;
    }
    return r;
}

NUMBER *qacos(NUMBER *x, NUMBER *e) {
    if (qiszero(e))
        math_error("Zero epsilon value for acos");
    if (qisone(x))
        return qretain(&_qzero_);
    if (qisnegone(x))
        return qpi(e);
    if (zabsrel(x->num, x->den) > 0)
        return nullptr;
    NUMBER *ae = qabsbound(e);
    // t = (1 - x) / (1 + x)
    NUMBER *a = qsub(&_qone_, x), *b = qqadd(&_qone_, x);
    NUMBER *t = qqdiv(a, b);
    qrelease(a);
    qrelease(b);
    NUMBER *e8 = qscale(ae, -3);
    NUMBER *s = qsqrt(t, e8, 24);
    qrelease(e8);
    qrelease(t);
    NUMBER *e2 = qscale(ae, -1);
    NUMBER *h = qatan(s, e2);
    qrelease(e2);
    qrelease(s);
    qrelease(ae);
    NUMBER *r = qscale(h, 1);
    qrelease(h);
    return r;
}

NUMBER *qacot(NUMBER *x, NUMBER *e) {
    if (qiszero(e))
        math_error("Zero epsilon for acot");
    if (qiszero(x)) {
        NUMBER *e2 = qscale(e, 1);
        NUMBER *p = qpi(e2);
        qrelease(e2);
        NUMBER *r = qscale(p, -1);
        qrelease(p);
        return r;
    }
    NUMBER *v = qinv(x);
    if (!qisneg(x)) {
        NUMBER *r = qatan(v, e);
        qrelease(v);
        return r;
    }
    NUMBER *e4 = qscale(e, -2);
    NUMBER *p = qpi(e4);
    NUMBER *a = qatan(v, e4);
    qrelease(e4);
    qrelease(v);
    NUMBER *s = qqadd(p, a);
    qrelease(p);
    qrelease(a);
    NUMBER *r = qmappr(s, e, 24);
    qrelease(s);
    return r;
}

NUMBER *qasec(NUMBER *x, NUMBER *e) {
    NUMBER *v = qinv(x);
    NUMBER *r = qacos(v, e);
    qrelease(v);
    return r;
}

NUMBER *qacsc(NUMBER *x, NUMBER *e) {
    NUMBER *v = qinv(x);
    NUMBER *r = qasin(v, e);
    qrelease(v);
    return r;
}

NUMBER *qatan2(NUMBER *y, NUMBER *x, NUMBER *e) {
    if (qiszero(e))
        math_error("Zero epsilon value for atan2");
    if (qiszero(y)) {
        if (qisneg(x))
            return qpi(e);
        return qretain(&_qzero_);
    }
    if (qispos(x)) {
        NUMBER *t = qqdiv(y, x);
        NUMBER *r = qatan(t, e);
        qrelease(t);
        return r;
    }
    // 2 atan((sqrt(x^2 + y^2) - x) / y), the root taking y's sign
    NUMBER *ae = qabsbound(e);
    NUMBER *t = qqdiv(x, y);
    NUMBER *t2 = qsquare(t);
    NUMBER *t21 = qinc(t2);
    qrelease(t2);
    NUMBER *e4 = qscale(ae, -2);
    NUMBER *u = qsqrt(t21, e4, qisneg(y) ? 24 + 64 : 24);
    qrelease(e4);
    qrelease(t21);
    NUMBER *d = qsub(u, t);
    qrelease(u);
    qrelease(t);
    NUMBER *e2 = qscale(ae, -1);
    NUMBER *h = qatan(d, e2);
    qrelease(e2);
    qrelease(d);
    qrelease(ae);
    NUMBER *r = qscale(h, 1);
    qrelease(h);
    return r;
}

} // namespace velk
