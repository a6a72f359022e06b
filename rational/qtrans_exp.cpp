// The real exponential, natural and decimal logarithms, powers and roots, and the
// hyperbolic functions and their inverses to an error bound.
#include "rational/cmath.h"
#include "rational/qfixed.h"

namespace velk {


static NUMBER *qnegate(NUMBER *q) {
    NUMBER *n = qneg(q);
    qrelease(q);
    return n;
}

// ---- exponential

NUMBER *qexprel(NUMBER *x, long b) {
    if (qiszero(x))
        return qretain(&_qone_);
    long j = qilog2(x);
    if (j + b <= -2)
        return qretain(&_qone_);
    long n1 = j + b + 1;
    long m = n1 == 0 ? 1 : fx_newton_isqrt(n1) + 1;
    long h = m > -j ? m : -j;
    long w = h + j + b;
    if (w > EXP_MAXBITS)
        return nullptr;
    w += fx_bitlen(h);
    ZVALUE X;
    fx_from_q(x, w - h - j, &X);
    if (ziszero(X))
        return qretain(&_qone_);
    // Taylor series of e^(x / 2^(h + j))
    ZVALUE A, T, P;
    zbitvalue(w, &A);
    zcopy(X, &T);
    for (long i = 2; !ziszero(T); i++) {
        fx_addto(&A, T);
        fx_mulshift(T, X, w, &P);
        zrelease(T);
        zdivi(P, i, &T);
        zrelease(P);
    }
    zrelease(T);
    zrelease(X);
    // h + j squarings, keeping A in [2^w, 2^(w+1)) and the excess powers of two in f;
    // A^2 >> w is made by the short product, and A^2 < 2^(2w+1) exactly when it is
    // below 2^(w+1)
    long f = 0;
    for (long s = h + j; s > 0; s--) {
        fx_mulshift(A, A, w, &P);
        zrelease(A);
        f *= 2;
        if (zhighbit(P) < w + 1) {
            A = P;
        } else {
            zshift(P, -1, &A);
            zrelease(P);
            f++;
        }
    }
    return fx_to_q(A, w - f);
}

NUMBER *qexp(NUMBER *x, NUMBER *e) {
    if (qiszero(e))
        math_error("Zero epsilon value for exp");
    if (qiszero(x))
        return qretain(&_qone_);
    NUMBER *t = qmul(x, &_qlge_);
    long n = qtoi(t);
    qrelease(t);
    if (n > EXP_MAXBITS)
        return nullptr;
    long k = qilog2(e);
    if (n < k)
        return qretain(&_qzero_);
    NUMBER *a = qqabs(x);
    t = qexprel(a, n - k + 1);
    qrelease(a);
    if (t == nullptr)
        return nullptr;
    if (qisneg(x)) {
        NUMBER *i = qinv(t);
        qrelease(t);
        t = i;
    }
    NUMBER *r = qmappr(t, e, 24);
    qrelease(t);
    return r;
}

// ---- logarithms

// Guard bits of qln beyond its 18 for a working precision of w bits. In units of
// 2^-w the series loses less than 11/8 to truncation in each of its fewer than w/18
// terms (all in one direction), and its tail, the quotient u and the square roots
// less than 3 together; scaled by 2^(c + 1), that stays below 2^(k - 1) while
// 11 (w / 18) + 24 <= 2^(11 + g). The 18 bits alone suffice up to w = 3329
// (p = 3311, bounds near 10^-996 for arguments in [1/2, 2]): below that nothing
// is added, so those results stay the same.
static long ln_guard(long w) {
    long g = 0;
    while (11 * ((w + g) / 18) + 24 > (1L << (11 + g)))
        g++;
    return g;
}

NUMBER *qln(NUMBER *x, NUMBER *e) {
    if (qiszero(x) || qiszero(e))
        math_error("logarithm of 0");
    if (qisunit(x))
        return qretain(&_qzero_);
    NUMBER *y = qqabs(x);
    bool neg = zabsrel(y->num, y->den) < 0;
    if (neg) {
        NUMBER *i = qinv(y);
        qrelease(y);
        y = i;
    }
    long k = qilog2(e);
    long j = qilog2(y);
    long p = k < 1 ? -k : 0;
    p += fx_bitlen(j);
    p += ln_guard(p + 18);
    long w = p + 18;
    ZVALUE X, one, L, t, u;
    fx_from_q(y, w - j, &X);
    qrelease(y);
    zbitvalue(w, &one);
    zbitvalue(p + 10, &t);
    zadd(one, t, &L);
    zrelease(t);
    // square roots of 2^j * f until the argument is within 2^-8 of one
    long c = 0;
    while (j > 0 || zrel(X, L) > 0) {
        zshift(X, w + (j & 1), &t);
        zrelease(X);
        zsqrt(t, &X, 24);
        zrelease(t);
        j /= 2;
        c++;
    }
    zrelease(L);
    // u = (z - 1) / (z + 1); ln z = 2 atanh u
    zsub(X, one, &t);
    fx_shift(&t, w);
    zadd(X, one, &L);
    zquo(t, L, &u, 24);
    zrelease(t);
    zrelease(L);
    zrelease(X);
    zrelease(one);
    ZVALUE A, U2, P, T;
    zcopy(u, &A);
    fx_mulshift(u, u, w, &U2);
    P = u;
    for (long i = 3;; i += 2) {
        fx_mulshift(P, U2, w, &t);
        zrelease(P);
        P = t;
        zdivi(P, i, &T);
        if (ziszero(T)) {
            zrelease(T);
            break;
        }
        fx_addto(&A, T);
        zrelease(T);
    }
    zrelease(P);
    zrelease(U2);
    NUMBER *v = fx_to_q(A, w - c - 1);
    if (neg)
        v = qnegate(v);
    NUMBER *r = qmappr(v, e, 24);
    qrelease(v);
    return r;
}

NUMBER *ln_10 = nullptr;
NUMBER *ln_10_epsilon = nullptr;

// Extra bits of ln 10 beyond the bound of log10: |ln x| stays below 2^34 for any
// x the integer layer can hold, so an error of 2^(k - 38) in ln 10 moves the
// quotient by less than 2^(k - 4).
constexpr long LN10_GUARD = 38;

NUMBER *qlog(NUMBER *x, NUMBER *e) {
    if (qiszero(x) || qiszero(e))
        math_error("logarithm of 0");
    if (qisint(x) && !qisneg(x) && ziseven(x->num) && x->num.len <= 256) {
        int exact;
        long p = zlog10(x->num, &exact);
        if (exact)
            return itoq(p);
    }
    long k = qilog2(e);
    NUMBER *el = qbound2(k - 2);
    NUMBER *l = qln(x, el);
    qrelease(el);
    if (qiszero(l))
        return l;
    NUMBER *e10 = qbound2(k - LN10_GUARD);
    if (ln_10 == nullptr || qcmp(ln_10_epsilon, e10)) {
        if (ln_10 != nullptr) {
            qrelease(ln_10);
            qrelease(ln_10_epsilon);
            ln_10 = ln_10_epsilon = nullptr;
        }
        NUMBER *v = qln(&_qten_, e10);
        ln_10_epsilon = qcopy(e10);
        ln_10 = v;
    }
    qrelease(e10);
    NUMBER *q = qqdiv(l, ln_10);
    qrelease(l);
    NUMBER *r = qmappr(q, e, 24);
    qrelease(q);
    return r;
}

// ---- powers and roots

NUMBER *qpower(NUMBER *x, NUMBER *y, NUMBER *e) {
    if (qiszero(e))
        math_error("Zero epsilon for power");
    if (qiszero(x) && qisneg(y))
        math_error("Negative power of zero");
    if (qiszero(y))
        return qretain(&_qone_);
    if (qiszero(x))
        return qretain(&_qzero_);
    if (qisone(x))
        return qretain(&_qone_);
    if (qisneg(x))
        math_error("Negative base for qpower");
    if (qisone(y))
        return qmappr(x, e, 24);
    NUMBER *xp, *yp;
    if (zabsrel(x->num, x->den) < 0) {
        xp = qinv(x);
        yp = qneg(y);
    } else {
        xp = qretain(x);
        yp = qretain(y);
    }
    if (qisone(yp)) {
        NUMBER *r = qmappr(xp, e, 24);
        qrelease(xp);
        qrelease(yp);
        return r;
    }
    // an upper bound of log2 of the result
    long m = qilog2(xp);
    NUMBER *est;
    if (m >= 1) {
        NUMBER *mq = itoq(qisneg(yp) ? m : m + 1);
        est = qmul(mq, yp);
        qrelease(mq);
    } else {
        NUMBER *d = qdec(xp);
        if (qisneg(yp)) {
            NUMBER *t = qqdiv(d, xp);
            qrelease(d);
            d = t;
        }
        NUMBER *t = qmul(d, yp);
        qrelease(d);
        est = qmul(t, &_qlge_);
        qrelease(t);
    }
    long n = qtoi(est);
    qrelease(est);
    long k = qilog2(e);
    if (n > EXP_MAXBITS || n + 1 < k) {
        qrelease(xp);
        qrelease(yp);
        return n > EXP_MAXBITS ? nullptr : qretain(&_qzero_);
    }
    long b = n + 1 - k;
    // z = y' ln x', with ln x' to |e / y'| 2^(-5 - n)
    NUMBER *t = qqdiv(e, yp);
    NUMBER *t2 = qqabs(t);
    qrelease(t);
    NUMBER *el = qscale(t2, -5 - n);
    qrelease(t2);
    NUMBER *l = qln(xp, el);
    qrelease(el);
    NUMBER *z = qmul(yp, l);
    qrelease(l);
    qrelease(xp);
    qrelease(yp);
    NUMBER *r;
    if (!qisneg(z)) {
        r = qexprel(z, b + 3);
    } else {
        NUMBER *nz = qneg(z);
        NUMBER *p = qexprel(nz, b + 3);
        qrelease(nz);
        r = p ? qinv(p) : nullptr;
        if (p)
            qrelease(p);
    }
    qrelease(z);
    if (r == nullptr)
        return nullptr;
    NUMBER *res = qmappr(r, e, 24);
    qrelease(r);
    return res;
}

NUMBER *qroot(NUMBER *x, NUMBER *n, NUMBER *e) {
    if (qiszero(e))
        math_error("Zero epsilon for root");
    if (qisneg(n) || qiszero(n) || qisfrac(n))
        math_error("Taking bad root of number");
    if (qiszero(x) || qisone(x) || qisone(n))
        return qretain(x);
    if (n->num.len == 1 && n->num.digits[0] == 2) {
        NUMBER *ae = qabsbound(e);
        NUMBER *r = qsqrt(x, ae, 24);
        qrelease(ae);
        return r;
    }
    bool neg = qisneg(x);
    if (neg && qiseven(n))
        math_error("Taking even root of negative number");
    NUMBER *ax = qqabs(x);
    NUMBER *inv = qinv(n);
    NUMBER *r = qpower(ax, inv, e);
    qrelease(inv);
    qrelease(ax);
    if (r != nullptr && neg)
        r = qnegate(r);
    return r;
}

// ---- hyperbolic functions

NUMBER *qcosh(NUMBER *x, NUMBER *e) {
    NUMBER *a = qqabs(x);
    NUMBER *e4 = qscale(e, -2);
    NUMBER *t = qexp(a, e4);
    qrelease(e4);
    qrelease(a);
    if (t == nullptr)
        return nullptr;
    NUMBER *ti = qinv(t);
    NUMBER *s = qqadd(t, ti);
    qrelease(t);
    qrelease(ti);
    NUMBER *h = qscale(s, -1);
    qrelease(s);
    NUMBER *r = qmappr(h, e, 24);
    qrelease(h);
    return r;
}

NUMBER *qsinh(NUMBER *x, NUMBER *e) {
    if (qiszero(x))
        return qretain(&_qzero_);
    NUMBER *a = qqabs(x);
    NUMBER *e8 = qscale(e, -3);
    NUMBER *t = qexp(a, e8);
    qrelease(e8);
    qrelease(a);
    if (t == nullptr)
        return nullptr;
    NUMBER *ti = qinv(t);
    NUMBER *d = qisneg(x) ? qsub(ti, t) : qsub(t, ti);
    qrelease(t);
    qrelease(ti);
    NUMBER *h = qscale(d, -1);
    qrelease(d);
    NUMBER *r = qmappr(h, e, 24);
    qrelease(h);
    return r;
}

// floor(|x| * _qlge_), an upper estimate of log2 e^|x|.
static long explog2(NUMBER *a) {
    NUMBER *t = qmul(a, &_qlge_);
    long n = qtoi(t);
    qrelease(t);
    return n;
}

// Whether tanh and coth of |x| = a are within the bound of 1: e^(-2a) < 2^(k - 3).
static bool hyp_saturates(long n, long k) {
    return n > (-k) / 2 + 1;
}

NUMBER *qtanh(NUMBER *x, NUMBER *e) {
    long k = qilog2(e);
    if (k >= 1 || qiszero(x))
        return qretain(&_qzero_);
    NUMBER *a = qqabs(x);
    long n = explog2(a);
    if (hyp_saturates(n, k)) {
        qrelease(a);
        return qretain(qisneg(x) ? &_qnegone_ : &_qone_);
    }
    NUMBER *a2 = qscale(a, 1);
    qrelease(a);
    NUMBER *t = qexprel(a2, 2 - k);
    qrelease(a2);
    if (t == nullptr)
        return nullptr;
    NUMBER *r;
    if (n > (-k) / 4 + 1) {
        NUMBER *q = qqdiv(&_qtwo_, t);
        r = qsub(&_qone_, q);
        qrelease(q);
    } else {
        NUMBER *t1 = qdec(t), *t2 = qinc(t);
        r = qqdiv(t1, t2);
        qrelease(t1);
        qrelease(t2);
    }
    qrelease(t);
    NUMBER *res = qmappr(r, e, 24);
    qrelease(r);
    if (qisneg(x))
        res = qnegate(res);
    return res;
}

NUMBER *qcoth(NUMBER *x, NUMBER *e) {
    if (qiszero(e))
        math_error("Zero epsilon value for coth");
    if (qiszero(x))
        math_error("Zero argument for coth");
    long k = qilog2(e);
    NUMBER *a = qqabs(x);
    // Saturate as tanh does: building e^(2|x|) for a huge x would exhaust memory.
    if (hyp_saturates(explog2(a), k)) {
        qrelease(a);
        return qretain(qisneg(x) ? &_qnegone_ : &_qone_);
    }
    NUMBER *a2 = qscale(a, 1);
    qrelease(a);
    long b0 = qilog2(a2);
    b0 = b0 < 1 ? 2 * b0 : explog2(a2);
    long bits = 4 - (b0 + k) > 4 ? 4 - (b0 + k) : 4;
    NUMBER *t0 = qexprel(a2, bits);
    qrelease(a2);
    if (t0 == nullptr)
        return nullptr;
    NUMBER *t = qdec(t0);
    qrelease(t0);
    if (qiszero(t))
        math_error("This should not happen ????");
    NUMBER *q = qqdiv(&_qtwo_, t);
    qrelease(t);
    NUMBER *r = qinc(q);
    qrelease(q);
    if (qisneg(x))
        r = qnegate(r);
    NUMBER *res = qmappr(r, e, 24);
    qrelease(r);
    return res;
}

NUMBER *qsech(NUMBER *x, NUMBER *e) {
    if (qiszero(e))
        math_error("Zero epsilon value for sech");
    if (qiszero(x))
        return qretain(&_qone_);
    long k = qilog2(e);
    NUMBER *a = qqabs(x);
    // n saturates for a huge x; compared against 2 - k it cannot wrap
    long n = zabsrel(a->num, a->den) < 0 ? 0 : explog2(a);
    if (n >= 2 - k) {
        qrelease(a);
        return qretain(&_qzero_);
    }
    NUMBER *t = qexprel(a, 4 - (n + k));
    qrelease(a);
    if (t == nullptr)
        return nullptr;
    NUMBER *ti = qinv(t);
    NUMBER *s = qqadd(t, ti);
    qrelease(t);
    qrelease(ti);
    NUMBER *r = qqdiv(&_qtwo_, s);
    qrelease(s);
    NUMBER *res = qmappr(r, e, 24);
    qrelease(r);
    return res;
}

NUMBER *qcsch(NUMBER *x, NUMBER *e) {
    if (qiszero(e))
        math_error("Zero epsilon value for csch");
    if (qiszero(x))
        math_error("Zero argument for csch");
    long k = qilog2(e);
    NUMBER *a = qqabs(x);
    long n = zabsrel(a->num, a->den) < 0 ? 2 * qilog2(a) : explog2(a);
    if (n >= 1 - k) {
        qrelease(a);
        return qretain(&_qzero_);
    }
    NUMBER *t = qexprel(a, 4 - (k + n));
    qrelease(a);
    if (t == nullptr)
        return nullptr;
    NUMBER *ti = qinv(t);
    NUMBER *d = qisneg(x) ? qsub(ti, t) : qsub(t, ti);
    qrelease(t);
    qrelease(ti);
    NUMBER *r = qqdiv(&_qtwo_, d);
    qrelease(d);
    NUMBER *res = qmappr(r, e, 24);
    qrelease(r);
    return res;
}

// ln(s + a) with s = sqrt(a^2 + c) (c = -1 for acosh, 1 for asinh), rounded to e.
static NUMBER *qlnroot(NUMBER *a, long c, NUMBER *e) {
    NUMBER *ep = qbound2(qilog2(e) - 3);
    NUMBER *a2 = qsquare(a);
    NUMBER *d = qaddi(a2, c);
    qrelease(a2);
    NUMBER *s = qsqrt(d, ep, 24);
    qrelease(d);
    NUMBER *sa = qqadd(s, a);
    qrelease(s);
    NUMBER *l = qln(sa, ep);
    qrelease(sa);
    qrelease(ep);
    NUMBER *r = qmappr(l, e, 24);
    qrelease(l);
    return r;
}

NUMBER *qacosh(NUMBER *x, NUMBER *e) {
    if (qiszero(e))
        math_error("Zero epsilon value for acosh");
    if (qisone(x))
        return qretain(&_qzero_);
    if (qreli(x, 1) < 0)
        return nullptr;
    return qlnroot(x, -1, e);
}

NUMBER *qasinh(NUMBER *x, NUMBER *e) {
    if (qiszero(e))
        math_error("Zero epsilon value for asinh");
    if (qiszero(x))
        return qretain(&_qzero_);
    NUMBER *a = qqabs(x);
    NUMBER *r = qlnroot(a, 1, e);
    qrelease(a);
    if (qisneg(x))
        r = qnegate(r);
    return r;
}

NUMBER *qatanh(NUMBER *x, NUMBER *e) {
    if (qiszero(e))
        math_error("Zero epsilon value for atanh");
    if (qiszero(x))
        return qretain(&_qzero_);
    if (zabsrel(x->num, x->den) >= 0)
        return nullptr;
    NUMBER *a = qinc(x), *b = qsub(&_qone_, x);
    NUMBER *v = qqdiv(a, b);
    qrelease(a);
    qrelease(b);
    NUMBER *e2 = qscale(e, 1);
    NUMBER *l = qln(v, e2);
    qrelease(e2);
    qrelease(v);
    NUMBER *r = qscale(l, -1);
    qrelease(l);
    return r;
}

NUMBER *qasech(NUMBER *x, NUMBER *e) {
    NUMBER *v = qinv(x);
    NUMBER *r = qacosh(v, e);
    qrelease(v);
    return r;
}

NUMBER *qacsch(NUMBER *x, NUMBER *e) {
    NUMBER *v = qinv(x);
    NUMBER *r = qasinh(v, e);
    qrelease(v);
    return r;
}

NUMBER *qacoth(NUMBER *x, NUMBER *e) {
    NUMBER *v = qinv(x);
    NUMBER *r = qatanh(v, e);
    qrelease(v);
    return r;
}

} // namespace velk
