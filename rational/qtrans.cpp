// Pi and the real circular functions and their inverses to an error bound, with the
// fixed-point helpers that every transcendental kernel shares.
#include "rational/cmath.h"
#include "rational/qfixed.h"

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
    long ta = la - r - FX_GUARD, tb = lb - r - FX_GUARD;
    ta = ta > 0 ? ta & ~31L : 0;  // whole digits only: the shifts stay copies
    tb = tb > 0 ? tb & ~31L : 0;
    ZVALUE p;
    bool same = a.digits == b.digits && a.len == b.len;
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
        zaddto(&Co, T);
        fx_mulshift(T, X, w, &P);
        zrelease(T);
        zdivi(P, i, &T);
        zrelease(P);
        if (ziszero(T))
            break;
        zaddto(&Si, T);
    }
    zrelease(T);
    zrelease(X);
    for (long j = h + k; j > 0; j--) {
        // Co^2 - Si^2 as (Co - Si)(Co + Si): one product fewer, the same integer
        ZVALUE cms, cps, cs;
        zsub(Co, Si, &cms);
        zadd(Co, Si, &cps);
        zmul(cms, cps, &P);
        zrelease(cms);
        zrelease(cps);
        zmul(Co, Si, &cs);
        zrelease(Co);
        zrelease(Si);
        zshift(P, -w, &Co);
        zrelease(P);
        zshift(cs, -(w - 1), &Si);
        zrelease(cs);
    }
    *sinp = fx_to_q(Si, w);
    *cosp = fx_to_q(Co, w);
}

// ---- pi

NUMBER *pi_cache = nullptr;
NUMBER *pi_cache_epsilon = nullptr;

// 2^s / S, the series sum of 1/pi in fixed point, for a target of b bits.
static void pi_series(long b, ZVALUE *Sp, long *sp) {
    ZVALUE S, c, t, u;
    itoz(5, &S);
    c = _one_;
    long s = 4, f = 47;
    for (long n = 1;; n++, f += 42) {
        if (n & 1) {
            zdivi(c, n, &t);
            zrelease(c);
            zmuli(t, 2 * (2 * n - 1), &c);
        } else {
            zdivi(c, n / 2, &t);
            zrelease(c);
            zmuli(t, 2 * n - 1, &c);
        }
        zrelease(t);
        zsquare(c, &t);
        zmul(t, c, &u);
        zrelease(t);
        zmuli(u, f, &t);
        zrelease(u);
        fx_shift(&S, 12);
        zaddto(&S, t);
        long h = zhighbit(t);
        zrelease(t);
        s += 12;
        if (s - h >= b)
            break;
    }
    zrelease(c);
    *Sp = S;
    *sp = s;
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
    ZVALUE S;
    long s;
    pi_series(b, &S, &s);
    NUMBER *inv = qalloc();
    inv->den = S;
    NUMBER *pi = qscale(inv, s);
    qrelease(inv);
    NUMBER *r = qmappr(pi, e, 24);
    qrelease(pi);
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
// bit is trusted.
static void sincos_for_divisor(NUMBER *x, long k, long p, bool bycos, NUMBER **sp, NUMBER **cp) {
    for (;;) {
        long b = 2 * p - k;
        qsincos(x, b, sp, cp);
        NUMBER *d = bycos ? *cp : *sp;
        if (qiszero(d)) {
            qrelease(*sp);
            qrelease(*cp);
            p = b + 4;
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
            zsubfrom(&A, T);
        else
            zaddto(&A, T);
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
