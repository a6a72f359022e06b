// Complex transcendental functions: integer powers, square and n-th roots, polar
// form, exponential and logarithms, circular and hyperbolic functions and their
// inverses, the Gudermannian, general powers and the integer logarithm.
#include "rational/cmath.h"
#include "rational/qfixed.h"

namespace velk {

// ---- small helpers; each takes over nothing and returns one reference

// A new record taking over the references re and im.
static COMPLEX *cmake(NUMBER *re, NUMBER *im) {
    COMPLEX *c = comalloc();
    qrelease(c->real);
    qrelease(c->imag);
    c->real = re;
    c->imag = im;
    return c;
}

static void creplace(COMPLEX **c, COMPLEX *v) {
    comfree(*c);
    *c = v;
}

static bool cisi(const COMPLEX *c) { return qiszero(c->real) && qisone(c->imag); }
static bool cisnegi(const COMPLEX *c) { return qiszero(c->real) && qisnegone(c->imag); }

// i * c
static COMPLEX *c_muli(COMPLEX *c) {
    if (ciszero(c))
        return cretain(&_czero_);
    return cmake(qneg(c->imag), qretain(c->real));
}

// c / i = -i * c
static COMPLEX *c_divi(COMPLEX *c) {
    return c_div(c, &_conei_);
}

// Both parts rounded to multiples of e (mode 24).
static COMPLEX *cmappr(COMPLEX *c, NUMBER *e) {
    return cmake(qmappr(c->real, e, 24), qmappr(c->imag, e, 24));
}

// ---- integer powers

COMPLEX *c_powi(COMPLEX *z, NUMBER *n) {
    if (qisfrac(n))
        math_error("Raising number to non-integral power");
    if (n->num.len > 1 || (n->num.digits[0] & TOPHALF))
        math_error("Raising number to very large power");
    if (ciszero(z) && qiszero(n))
        math_error("Raising zero to zeroth power");
    long p = qtoi(n);
    switch (p) {
    case 0:
        return cretain(&_cone_);
    case 1:
        return cretain(z);
    case 2:
        return c_square(z);
    case 3: {
        COMPLEX *s = c_square(z);
        COMPLEX *r = c_mul(z, s);
        comfree(s);
        return r;
    }
    case 4: {
        COMPLEX *s = c_square(z);
        COMPLEX *r = c_square(s);
        comfree(s);
        return r;
    }
    case -1:
        return c_inv(z);
    case -2: {
        COMPLEX *s = c_square(z);
        COMPLEX *r = c_inv(s);
        comfree(s);
        return r;
    }
    default:
        break;
    }
    unsigned long u = p < 0 ? (unsigned long)-p : (unsigned long)p;
    int top = 63;
    while (!((u >> top) & 1))
        top--;
    COMPLEX *r = cretain(z);
    for (int b = top - 1; b >= 0; b--) {
        creplace(&r, c_square(r));
        if ((u >> b) & 1)
            creplace(&r, c_mul(r, z));
    }
    if (p < 0)
        creplace(&r, c_inv(r));
    return r;
}

// ---- square root

// k * |e| with the given sign, in lowest terms.
static NUMBER *qtimesbound(ZVALUE k, NUMBER *e, int sign) {
    if (ziszero(k))
        return qretain(&_qzero_);
    ZVALUE k2, d2, num;
    zreduce(k, e->den, &k2, &d2);
    ZVALUE en = e->num;
    en.sign = 0;
    zmul(k2, en, &num);
    zrelease(k2);
    num.sign = sign;
    NUMBER *r = qalloc();
    r->num = num;
    if (zisunit(d2))
        zrelease(d2);
    else
        r->den = d2;
    return r;
}

// floor(sqrt(floor(a / d))) into *k; true when neither step left a remainder.
static bool sqrt_of_quotient(ZVALUE a, ZVALUE d, ZVALUE *k) {
    ZVALUE q, r;
    zdiv(a, d, &q, &r, 0);
    bool exact = ziszero(r);
    zrelease(r);
    exact = zsqrt(q, k, 0) == 0 && exact;
    zrelease(q);
    return exact;
}

COMPLEX *c_sqrt(COMPLEX *z, NUMBER *e, long rnd) {
    if (cisreal(z)) {
        if (qiszero(z->real))
            return cretain(z);
        if (qisneg(z->real)) {
            NUMBER *n = qneg(z->real);
            NUMBER *r = qsqrt(n, e, rnd);
            qrelease(n);
            return cmake(qretain(&_qzero_), r);
        }
        return cmake(qsqrt(z->real, e, rnd), qretain(&_qzero_));
    }
    if (qiszero(e))
        math_error("Zero epsilon for qsqrt");
    long si = qisneg(z->imag), se = qisneg(e), n = (rnd & 64) ? 1 : 0;
    // z / e^2 = (A + Bi) / D over one denominator
    NUMBER *e2 = qsquare(e);
    NUMBER *q1 = qqdiv(z->real, e2), *q2 = qqdiv(z->imag, e2);
    qrelease(e2);
    ZVALUE g, f1, f2, A, B, D, S, t1, t2;
    zgcd(q1->den, q2->den, &g);
    zequo(q2->den, g, &f1);   // D / q1.den
    zequo(q1->den, g, &f2);   // D / q2.den
    zrelease(g);
    zmul(q1->den, f1, &D);
    zmul(q1->num, f1, &A);
    zmul(q2->num, f2, &B);
    zrelease(f1);
    zrelease(f2);
    qrelease(q1);
    qrelease(q2);
    zsquare(A, &t1);
    zsquare(B, &t2);
    zadd(t1, t2, &S);
    zrelease(t1);
    zrelease(t2);
    zrelease(B);
    ZVALUE D2, R;
    zshift(D, 1, &D2);
    zrelease(D);
    bool exR = zsqrt(S, &R, 0) == 0;
    if ((rnd & 32) && exR) {
        // an exact root when (R + A) * 2D is a square Q^2: real part Q / 2D
        ZVALUE Q;
        zadd(R, A, &t1);
        zmul(t1, D2, &t2);
        zrelease(t1);
        if (zsqrt(t2, &Q, 0) == 0) {
            zrelease(t2);
            NUMBER *rq2 = qalloc();  // Q / 2D in lowest terms
            zreduce(Q, D2, &rq2->num, &t1);
            zrelease(Q);
            if (zisunit(t1))
                zrelease(t1);
            else
                rq2->den = t1;
            NUMBER *ae = qqabs(e);
            NUMBER *re = qmul(rq2, ae);
            qrelease(rq2);
            qrelease(ae);
            if (n ^ se) {
                NUMBER *t = qneg(re);
                qrelease(re);
                re = t;
            }
            NUMBER *re2 = qscale(re, 1);
            NUMBER *im = qqdiv(z->imag, re2);
            qrelease(re2);
            zrelease(R);
            zrelease(A);
            zrelease(D2);
            zrelease(S);
            return cmake(re, im);
        }
        zrelease(Q);
        zrelease(t2);
    }
    ZVALUE kr, ki;
    bool uprr, upri;        // round the quotient up without asking the direction bits
    bool askr, aski;        // the direction bits decide
    if (rnd & 16) {
        // one extra binary digit: 2x = sqrt(4 (sqrt(S) + A) / 2D), floored exactly
        ZVALUE S16, A4, R16, k2;
        zshift(S, 4, &S16);
        zshift(A, 2, &A4);
        bool ex16 = zsqrt(S16, &R16, 0) == 0;
        zrelease(S16);
        zadd(R16, A4, &t1);
        bool exr = sqrt_of_quotient(t1, D2, &k2) && ex16;
        zrelease(t1);
        zshift(k2, -1, &kr);
        uprr = zisodd(k2) && !exr;
        askr = zisodd(k2) && exr;
        zrelease(k2);
        zsub(R16, A4, &t1);
        bool exi = sqrt_of_quotient(t1, D2, &k2) && ex16;
        zrelease(t1);
        zshift(k2, -1, &ki);
        upri = zisodd(k2) && !exi;
        aski = zisodd(k2) && exi;
        zrelease(k2);
        zrelease(R16);
        zrelease(A4);
    } else {
        zadd(R, A, &t1);
        bool exr = sqrt_of_quotient(t1, D2, &kr) && exR;
        zrelease(t1);
        zsub(R, A, &t1);
        bool exi = sqrt_of_quotient(t1, D2, &ki) && exR;
        zrelease(t1);
        uprr = upri = false;
        askr = !exr;
        aski = !exi;
    }
    zrelease(R);
    zrelease(A);
    zrelease(D2);
    zrelease(S);
    if (askr) {
        long c = (rnd & 8) ? ((rnd ^ (long)zisodd(kr)) & 1) : ((rnd ^ (rnd >> 6) ^ se) & 1);
        if (rnd & 2)
            c = n ^ se ^ c;
        if (rnd & 4)
            c = se ^ c;
        uprr = c & 1;
    }
    if (aski) {
        long c = (rnd & 8) ? ((rnd ^ (long)zisodd(ki)) & 1)
                           : ((si ^ se ^ rnd ^ (rnd >> 6)) & 1);
        if (rnd & 2)
            c = si ^ n ^ se ^ c;
        if (rnd & 4)
            c = se ^ c;
        upri = c & 1;
    }
    if (uprr) {
        zadd(kr, _one_, &t1);
        zrelease(kr);
        kr = t1;
    }
    if (upri) {
        zadd(ki, _one_, &t1);
        zrelease(ki);
        ki = t1;
    }
    NUMBER *re = qtimesbound(kr, e, (int)(n ^ se));
    NUMBER *im = qtimesbound(ki, e, (int)(si ^ n ^ se));
    zrelease(kr);
    zrelease(ki);
    if (qiszero(re) && qiszero(im)) {
        qrelease(re);
        qrelease(im);
        return cretain(&_czero_);
    }
    return cmake(re, im);
}

// ---- n-th roots and polar form

COMPLEX *c_polar(NUMBER *r, NUMBER *angle, NUMBER *e) {
    if (qiszero(e))
        math_error("Zero epsilon for cpolar");
    if (qiszero(r))
        return cretain(&_czero_);
    long k = qilog2(e), j = qilog2(r);
    if (j + 1 < k)
        return cretain(&_czero_);
    if (qiszero(angle))
        return qqtoc(r, &_qzero_);
    NUMBER *s, *c;
    qsincos(angle, j - k + 3, &s, &c);
    NUMBER *rc = qmul(r, c), *rs = qmul(r, s);
    qrelease(s);
    qrelease(c);
    COMPLEX *res = cmake(qmappr(rc, e, 24), qmappr(rs, e, 24));
    qrelease(rc);
    qrelease(rs);
    return res;
}

COMPLEX *c_root(COMPLEX *z, NUMBER *n, NUMBER *e) {
    if (qisfrac(n) || !qispos(n))
        math_error("Taking bad root of complex number");
    if (cisone(z) || qisone(n))
        return cretain(z);
    NUMBER *ae = qabsbound(e);
    COMPLEX *res;
    if (n->num.len == 1 && n->num.digits[0] == 2) {
        res = c_sqrt(z, ae, 24);
    } else if (cisreal(z) && !qisneg(z->real)) {
        NUMBER *r = qroot(z->real, n, ae);
        res = r ? cmake(r, qretain(&_qzero_)) : nullptr;
    } else {
        long k = qilog2(ae);
        NUMBER *m = cnorm(z);
        NUMBER *n2 = qscale(n, 1);
        NUMBER *eb = qbound2(k - 4);
        NUMBER *g = qroot(m, n2, eb);
        qrelease(eb);
        qrelease(n2);
        qrelease(m);
        if (g == nullptr) {
            res = nullptr;
        } else if (qiszero(g) || qilog2(g) < k) {
            // the modulus is below the bound: the root is the complex zero
            res = cretain(&_czero_);
        } else {
            long j = qilog2(g);
            eb = qbound2(k - j - 4);
            NUMBER *a = qatan2(z->imag, z->real, eb);
            qrelease(eb);
            NUMBER *an = qqdiv(a, n);
            qrelease(a);
            if (qiszero(an))  // c_polar would hand back g, which is finer than ae
                res = cmake(qmappr(g, ae, 24), qretain(&_qzero_));
            else
                res = c_polar(g, an, ae);
            qrelease(an);
        }
        if (g)
            qrelease(g);
    }
    qrelease(ae);
    return res;
}

// ---- exponential and logarithms

COMPLEX *c_exp(COMPLEX *z, NUMBER *e) {
    if (qiszero(e))
        math_error("Zero epsilon for cexp");
    if (cisreal(z)) {
        NUMBER *t = qexp(z->real, e);
        return t ? cmake(t, qretain(&_qzero_)) : nullptr;
    }
    long k = qilog2(e);
    NUMBER *eb = qbound2(k - 2);
    NUMBER *m = qexp(z->real, eb);
    qrelease(eb);
    if (m == nullptr)
        return nullptr;
    if (qiszero(m) || qilog2(m) + 1 < k) {
        qrelease(m);
        return cretain(&_czero_);
    }
    NUMBER *s, *c;
    qsincos(z->imag, qilog2(m) - k + 3, &s, &c);
    NUMBER *mc = qmul(m, c), *ms = qmul(m, s);
    qrelease(m);
    qrelease(s);
    qrelease(c);
    COMPLEX *res = cmake(qmappr(mc, e, 24), qmappr(ms, e, 24));
    qrelease(mc);
    qrelease(ms);
    return res;
}

COMPLEX *c_ln(COMPLEX *z, NUMBER *e) {
    if (ciszero(z))
        math_error("logarithm of zero");
    if (cisone(z))
        return cretain(&_czero_);
    if (cisreal(z) && !qisneg(z->real))
        return cmake(qln(z->real, e), qretain(&_qzero_));
    NUMBER *m = cnorm(z);
    NUMBER *e2 = qscale(e, 1);
    NUMBER *l = qln(m, e2);
    qrelease(e2);
    qrelease(m);
    NUMBER *re = qscale(l, -1);
    qrelease(l);
    NUMBER *im = qatan2(z->imag, z->real, e);
    return cmake(re, im);
}

COMPLEX *cln_10 = nullptr;
NUMBER *cln_10_epsilon = nullptr;

// Bits of ln 10 beyond the bound of log10, as for the real logarithm.
constexpr long CLN10_GUARD = 38;

COMPLEX *c_log(COMPLEX *z, NUMBER *e) {
    if (ciszero(z) || qiszero(e))
        return c_ln(z, e);  // refuses, or gives 0 for z = 1
    long k = qilog2(e);
    NUMBER *el = qbound2(k - 2);
    COMPLEX *l = c_ln(z, el);
    qrelease(el);
    if (ciszero(l))
        return l;
    NUMBER *e10 = qbound2(k - CLN10_GUARD);
    if (cln_10 == nullptr || qcmp(cln_10_epsilon, e10)) {
        if (cln_10 != nullptr) {
            comfree(cln_10);
            qrelease(cln_10_epsilon);
            cln_10 = nullptr;
            cln_10_epsilon = nullptr;
        }
        COMPLEX *v = c_ln(&_cten_, e10);
        cln_10_epsilon = qcopy(e10);
        cln_10 = v;
    }
    qrelease(e10);
    COMPLEX *q = c_div(l, cln_10);
    comfree(l);
    COMPLEX *r = cmappr(q, e);
    comfree(q);
    return r;
}

COMPLEX *c_power(COMPLEX *z, COMPLEX *w, NUMBER *e) {
    if (qiszero(e))
        math_error("Zero epsilon for cpower");
    if (ciszero(z)) {
        if (cisreal(w) && qisneg(w->real))
            math_error("Non-positive real exponent of zero");
        return cretain(&_czero_);
    }
    long k = qilog2(e);
    // c - f estimates log2 |z^w| = (re w ln|z| - im w arg z) log2 e
    long b = -1000000, c = 0, d = -1000000, f = 0;
    if (!qiszero(w->real)) {
        b = qilog2(w->real);
        NUMBER *m = cnorm(z);
        NUMBER *eb = qbound2(-b - 1);
        NUMBER *l2 = qln(m, eb);
        qrelease(eb);
        qrelease(m);
        NUMBER *l = qscale(l2, -1);  // ln |z|
        qrelease(l2);
        NUMBER *t = qmul(l, w->real);
        qrelease(l);
        NUMBER *t2 = qmul(t, &_qlge_);
        qrelease(t);
        c = qtoi(t2);
        qrelease(t2);
    }
    if (!qiszero(w->imag)) {
        d = qilog2(w->imag);
        NUMBER *eb = qbound2(-d - 1);
        NUMBER *a = qatan2(z->imag, z->real, eb);
        qrelease(eb);
        NUMBER *t = qmul(a, w->imag);
        qrelease(a);
        NUMBER *t2 = qmul(t, &_qlge_);
        qrelease(t);
        f = qtoi(t2);
        qrelease(t2);
    }
    // c and f saturate for extreme operands (qtoi stops at the ends of long), so
    // their difference is formed where it cannot wrap. A saturated c or f bounds
    // the true difference from one side only: a decision is kept when it follows
    // from that side, and an estimate that says nothing is refused as too large.
    // Otherwise cf is within a few units of the exponent estimate of c_exp's
    // qexp, which gives no result beyond EXP_MAXBITS: such an estimate gives
    // none here before a logarithm to 2^-(c - f) bits is attempted.
    __int128 cf = (__int128)c - f;
    bool below = c == -MAXLONG || f == MAXLONG;   // true difference <= cf
    bool above = c == MAXLONG || f == -MAXLONG;   // true difference >= cf
    if (!above && cf + 1 < k)
        return cretain(&_czero_);
    if (below || above || cf > EXP_MAXBITS + 4)
        return nullptr;
    long bd = b > d ? b : d;
    NUMBER *ep = qbound2(k - (long)cf - bd - 3);
    COMPLEX *l = c_ln(z, ep);
    qrelease(ep);
    COMPLEX *wl = c_mul(w, l);
    comfree(l);
    COMPLEX *r = c_exp(wl, e);
    comfree(wl);
    return r;
}

// ---- circular and hyperbolic functions

// E = e^v with v = iz or -iz, whichever has the real part |im z|; *viz tells which.
static COMPLEX *cexp_rot(COMPLEX *z, NUMBER *e, bool *viz) {
    *viz = qisneg(z->imag);
    COMPLEX *v = *viz ? c_muli(z) : c_neg(z);
    if (!*viz) {
        COMPLEX *t = c_muli(v);
        comfree(v);
        v = t;
    }
    NUMBER *eb = qbound2(qilog2(e) - 2);
    COMPLEX *E = c_exp(v, eb);
    qrelease(eb);
    comfree(v);
    return E;
}

// (E + s/E) / 2 for s = 1 or -1.
static COMPLEX *chalfsum(COMPLEX *E, bool minus) {
    COMPLEX *Ei = c_inv(E);
    COMPLEX *s = minus ? c_sub(E, Ei) : c_add(E, Ei);
    comfree(Ei);
    COMPLEX *h = c_scale(s, -1);
    comfree(s);
    return h;
}

COMPLEX *c_cos(COMPLEX *z, NUMBER *e) {
    if (qiszero(e))
        math_error("Zero epsilon for ccos");
    bool viz;
    COMPLEX *E = cexp_rot(z, e, &viz);
    if (E == nullptr)
        return nullptr;
    if (ciszero(E))
        return E;
    COMPLEX *c = chalfsum(E, false);
    comfree(E);
    COMPLEX *r = cmappr(c, e);
    comfree(c);
    return r;
}

COMPLEX *c_sin(COMPLEX *z, NUMBER *e) {
    if (qiszero(e))
        math_error("Zero epsilon for csin");
    if (ciszero(z))
        return cretain(&_czero_);
    bool viz;
    COMPLEX *E = cexp_rot(z, e, &viz);
    if (E == nullptr)
        return nullptr;
    if (ciszero(E))
        return E;
    COMPLEX *h = chalfsum(E, true);
    comfree(E);
    // sin z = -i h when v = iz, i h otherwise
    COMPLEX *s = viz ? c_div(h, &_conei_) : c_muli(h);
    comfree(h);
    COMPLEX *r = cmappr(s, e);
    comfree(s);
    return r;
}

static COMPLEX *ccoshsinh(COMPLEX *z, NUMBER *e, bool sinh) {
    COMPLEX *a = c_exp(z, e);
    if (a == nullptr)
        return nullptr;
    COMPLEX *nz = c_neg(z);
    COMPLEX *b = c_exp(nz, e);
    comfree(nz);
    if (b == nullptr) {
        comfree(a);
        return nullptr;
    }
    COMPLEX *s = sinh ? c_sub(a, b) : c_add(a, b);
    comfree(a);
    comfree(b);
    COMPLEX *r = c_scale(s, -1);
    comfree(s);
    return r;
}

COMPLEX *c_cosh(COMPLEX *z, NUMBER *e) { return ccoshsinh(z, e, false); }
COMPLEX *c_sinh(COMPLEX *z, NUMBER *e) { return ccoshsinh(z, e, true); }

// ---- inverse functions

// The square root inside ln(w + sqrt(...)) for a logarithm to e: rounded to e as
// well, its error would add to the logarithm's own and the sum could pass e, so it
// is taken to e/8, which moves the logarithm by less than e/8.
static COMPLEX *csqrt_inner(COMPLEX *t, NUMBER *e) {
    NUMBER *e8 = qscale(e, -3);
    COMPLEX *s = c_sqrt(t, e8, 24);
    qrelease(e8);
    return s;
}

// ln u where u = a + s and a - s or s - a is its partner with u * partner = p (p
// = 1 or -1). When u is the smaller of the pair it has lost its digits to
// cancellation, and p / partner is the same number computed without it. Both are
// taken over: a coarse bound can round s to 0 with a = 0, and the logarithm's
// refusal of 0 then leaves nothing behind.
static COMPLEX *cln_stable(COMPLEX *u, COMPLEX *partner, int p, NUMBER *e) {
    if (ciszero(u) && ciszero(partner)) {
        comfree(u);
        comfree(partner);
        math_error("logarithm of zero");
    }
    NUMBER *nu = cnorm(u), *np = cnorm(partner);
    bool swap = qrel(nu, np) < 0;
    qrelease(nu);
    qrelease(np);
    COMPLEX *arg;
    if (swap) {
        arg = c_inv(partner);
        if (p < 0)
            creplace(&arg, c_neg(arg));
    } else {
        arg = cretain(u);
    }
    comfree(u);
    comfree(partner);
    COMPLEX *l = c_ln(arg, e);
    comfree(arg);
    return l;
}

// ln(z + sqrt(z^2 - 1)) for re z >= 0, where z + s keeps a positive real part, or
// lies on the positive imaginary axis, and so stays clear of the logarithm's cut.
static COMPLEX *cacosh_right(COMPLEX *z, NUMBER *e) {
    COMPLEX *z2 = c_square(z);
    COMPLEX *t = c_subq(z2, &_qone_);
    comfree(z2);
    COMPLEX *s = csqrt_inner(t, e);
    comfree(t);
    COMPLEX *u = c_add(z, s);
    COMPLEX *v = c_sub(s, z);   // u * v = s^2 - z^2 = -1
    comfree(s);
    return cln_stable(u, v, -1, e);
}

// pi i - c, or -pi i - c when neg.
static COMPLEX *cpii_minus(COMPLEX *c, NUMBER *e, bool neg) {
    NUMBER *p = qpi(e);
    if (neg) {
        NUMBER *t = qneg(p);
        qrelease(p);
        p = t;
    }
    NUMBER *re = qneg(c->real);
    NUMBER *im = qsub(p, c->imag);
    qrelease(p);
    return cmake(re, im);
}

// ln(z + sqrt(z^2 - 1)), the inverse hyperbolic cosine in this system's branch. In
// the left half-plane z + s cancels and lies near the negative real axis, where
// rounding would decide the side of the cut; there the value is pi i - f(-z) for
// im z <= 0 and -pi i - f(-z) above the axis.
static COMPLEX *cacosh_core(COMPLEX *z, NUMBER *e) {
    if (!qisneg(z->real) && !(qiszero(z->real) && qisneg(z->imag)))
        return cacosh_right(z, e);
    NUMBER *e8 = qscale(e, -3);
    COMPLEX *nz = c_neg(z);
    COMPLEX *f = cacosh_right(nz, e8);
    comfree(nz);
    COMPLEX *d = cpii_minus(f, e8, qispos(z->imag));
    qrelease(e8);
    comfree(f);
    COMPLEX *r = cmappr(d, e);
    comfree(d);
    return r;
}

COMPLEX *c_asinh(COMPLEX *z, NUMBER *e) {
    NUMBER *ae = qabsbound(e);
    // asinh is odd; on the imaginary axis the lower half cancels as well
    bool neg = qisneg(z->real) || (qiszero(z->real) && qisneg(z->imag));
    COMPLEX *w = neg ? c_neg(z) : cretain(z);
    COMPLEX *w2 = c_square(w);
    COMPLEX *t = c_addq(w2, &_qone_);
    comfree(w2);
    COMPLEX *s = csqrt_inner(t, ae);
    comfree(t);
    COMPLEX *u = c_add(w, s);
    comfree(w);
    comfree(s);
    COMPLEX *l = c_ln(u, ae);
    comfree(u);
    qrelease(ae);
    if (neg)
        creplace(&l, c_neg(l));
    return l;
}

COMPLEX *c_acosh(COMPLEX *z, NUMBER *e) {
    NUMBER *ae = qabsbound(e);
    COMPLEX *l = cacosh_core(z, ae);
    qrelease(ae);
    return l;
}

COMPLEX *c_asech(COMPLEX *z, NUMBER *e) {
    COMPLEX *u = c_inv(z);
    NUMBER *ae = qabsbound(e);
    COMPLEX *l = cacosh_core(u, ae);
    qrelease(ae);
    comfree(u);
    return l;
}

COMPLEX *c_acsch(COMPLEX *z, NUMBER *e) {
    COMPLEX *u = c_inv(z);
    COMPLEX *r = c_asinh(u, e);
    comfree(u);
    return r;
}

COMPLEX *c_asin(COMPLEX *z, NUMBER *e) {
    COMPLEX *iz = c_muli(z);
    COMPLEX *a = c_asinh(iz, e);
    comfree(iz);
    COMPLEX *r = c_divi(a);
    comfree(a);
    return r;
}

// -i ln(z + i sqrt(1 - z^2)) for re z >= 0, where w = z + i s has re w >= 0.
static COMPLEX *cacos_right(COMPLEX *z, NUMBER *e) {
    COMPLEX *z2 = c_square(z);
    COMPLEX *t = c_sub(&_cone_, z2);
    comfree(z2);
    COMPLEX *s = csqrt_inner(t, e);
    comfree(t);
    COMPLEX *is = c_muli(s);
    comfree(s);
    COMPLEX *u = c_add(z, is);
    COMPLEX *v = c_sub(z, is);  // u * v = z^2 + s^2 = 1
    comfree(is);
    COMPLEX *l = cln_stable(u, v, 1, e);
    COMPLEX *r = c_divi(l);
    comfree(l);
    return r;
}

// In the left half-plane w lies near the logarithm's cut (and cancels below the
// axis), so there acos z = pi - acos(-z), which holds on the whole plane here.
COMPLEX *c_acos(COMPLEX *z, NUMBER *e) {
    NUMBER *ae = qabsbound(e);
    COMPLEX *r;
    if (!qisneg(z->real)) {
        r = cacos_right(z, ae);
    } else {
        // inner steps to e/8, so that the sum with pi still rounds within e
        NUMBER *e8 = qscale(ae, -3);
        COMPLEX *nz = c_neg(z);
        COMPLEX *f = cacos_right(nz, e8);
        comfree(nz);
        NUMBER *p = qpi(e8);
        qrelease(e8);
        NUMBER *re = qsub(p, f->real);
        qrelease(p);
        COMPLEX *d = cmake(re, qneg(f->imag));
        comfree(f);
        r = cmappr(d, ae);
        comfree(d);
    }
    qrelease(ae);
    return r;
}

COMPLEX *c_asec(COMPLEX *z, NUMBER *e) {
    COMPLEX *u = c_inv(z);
    COMPLEX *r = c_acos(u, e);
    comfree(u);
    return r;
}

COMPLEX *c_acsc(COMPLEX *z, NUMBER *e) {
    COMPLEX *u = c_div(&_conei_, z);
    COMPLEX *a = c_asinh(u, e);
    comfree(u);
    COMPLEX *r = c_divi(a);
    comfree(a);
    return r;
}

// ln(n / d) / 2, divided by i when divi.
static COMPLEX *chalfln(COMPLEX *n, COMPLEX *d, NUMBER *e, bool divi) {
    COMPLEX *q = c_div(n, d);
    COMPLEX *l = c_ln(q, e);
    comfree(q);
    COMPLEX *h = c_scale(l, -1);
    comfree(l);
    if (divi)
        creplace(&h, c_divi(h));
    return h;
}

COMPLEX *c_atan(COMPLEX *z, NUMBER *e) {
    if (cisi(z) || cisnegi(z))
        return nullptr;
    COMPLEX *n = c_sub(&_conei_, z), *d = c_add(&_conei_, z);
    COMPLEX *r = chalfln(n, d, e, true);
    comfree(n);
    comfree(d);
    return r;
}

COMPLEX *c_acot(COMPLEX *z, NUMBER *e) {
    if (cisi(z) || cisnegi(z))
        return nullptr;
    COMPLEX *n = c_add(z, &_conei_), *d = c_sub(z, &_conei_);
    COMPLEX *r = chalfln(n, d, e, true);
    comfree(n);
    comfree(d);
    return r;
}

COMPLEX *c_atanh(COMPLEX *z, NUMBER *e) {
    if (cisreal(z) && qisunit(z->real))
        return nullptr;
    COMPLEX *n = c_addq(z, &_qone_);
    COMPLEX *d = c_sub(&_cone_, z);
    COMPLEX *r = chalfln(n, d, e, false);
    comfree(n);
    comfree(d);
    return r;
}

COMPLEX *c_acoth(COMPLEX *z, NUMBER *e) {
    if (cisreal(z) && qisunit(z->real))
        return nullptr;
    COMPLEX *n = c_addq(z, &_qone_);
    COMPLEX *d = c_subq(z, &_qone_);
    COMPLEX *r = chalfln(n, d, e, false);
    comfree(n);
    comfree(d);
    return r;
}

// ---- Gudermannian

static long floorhalf(long j) { return j >= 0 ? j / 2 : -((1 - j) / 2); }

// gd z = -i ln((iE + 1) / (i + E)) with E = e^w, w = z or -z so that re w > 0 (the
// result is negated back). An error dE in E moves the logarithm by about
// 2 |dE| / |ab| (a = iE + 1, b = i + E), which grows without bound near the poles
// E = i and E = -i. E is first taken to e, or to 2^-4 when e is coarser (|E| > 1
// must show: E rounded to 0 gave q = -i, moved onto the axis at 0, and a fatal
// logarithm of zero); when |ab|^2 = N < 16 it is taken again to a bound tight
// enough for N, and the logarithm to e/4 is then rounded to e.
static COMPLEX *cgd_offaxis(COMPLEX *z, NUMBER *e) {
    bool neg = qisneg(z->real);
    COMPLEX *w = neg ? c_neg(z) : cretain(z);
    long k = qilog2(e);
    NUMBER *ep = k > -4 ? qbound2(-4) : qretain(e);
    bool first = true;
    COMPLEX *r = nullptr;
    for (;;) {
        COMPLEX *E = c_exp(w, ep);
        if (E == nullptr)
            break;
        COMPLEX *iE = c_muli(E);
        COMPLEX *a = c_addq(iE, &_qone_);
        comfree(iE);
        COMPLEX *b = c_add(&_conei_, E);
        comfree(E);
        if (ciszero(a) || ciszero(b)) {
            comfree(a);
            comfree(b);
            break;
        }
        NUMBER *na = cnorm(a), *nb = cnorm(b);
        NUMBER *N = qmul(na, nb);
        qrelease(na);
        qrelease(nb);
        long j = qilog2(N);
        qrelease(N);
        long m = qilog2(ep);
        bool done = first ? j >= 4 : m <= k - 6 + floorhalf(j);
        if (!done && first) {
            first = false;
        } else if (done) {
            COMPLEX *q = c_div(a, b);
            // im q = (|E|^2 - 1) / |b|^2 > 0 for re w > 0: a q rounded onto or below
            // the real axis would put the logarithm on the wrong side of its cut
            if (!qispos(q->imag)) {
                COMPLEX *t = cmake(qretain(q->real), qretain(&_qzero_));
                comfree(q);
                q = t;
            }
            // re q = 2 re E / |b|^2: zero on the axis only with E at i or -i, a pole
            if (ciszero(q)) {
                comfree(q);
                comfree(a);
                comfree(b);
                break;
            }
            NUMBER *el = first ? qretain(e) : qscale(e, -2);
            COMPLEX *l = c_ln(q, el);
            qrelease(el);
            comfree(q);
            r = c_divi(l);
            comfree(l);
            if (!first) {
                COMPLEX *t = cmappr(r, e);
                comfree(r);
                r = t;
            }
            if (neg) {
                COMPLEX *t = c_neg(r);
                comfree(r);
                r = t;
            }
        }
        comfree(a);
        comfree(b);
        if (done)
            break;
        long mm = k - 6 + floorhalf(j);
        if (mm > k - 2)
            mm = k - 2;
        if (mm >= m)
            mm = m - 1;
        qrelease(ep);
        ep = qbound2(mm);
    }
    qrelease(ep);
    comfree(w);
    return r;
}

COMPLEX *c_gd(COMPLEX *z, NUMBER *e) {
    if (cisreal(z)) {
        NUMBER *e2 = qscale(e, -1);
        NUMBER *h = qscale(z->real, -1);
        NUMBER *t = qtanh(h, e2);
        qrelease(h);
        NUMBER *a = qatan(t, e2);
        qrelease(t);
        qrelease(e2);
        NUMBER *r = qscale(a, 1);
        qrelease(a);
        return cmake(r, qretain(&_qzero_));
    }
    if (!qiszero(z->real))
        return cgd_offaxis(z, e);
    // z = iy: gd(iy) = i ln((1 + sin y) / cos y)
    long k = qilog2(e);
    NUMBER *y = z->imag, *s, *c;
    // A bound of 2^9 or more would ask for the cosine to fewer than no bits: the
    // doublings of a large y then square an error past one at every step and the
    // numbers grow without end (agd(10^40, 2^100)). A cosine known to 2^-8 already
    // lies below any such bound, which refuses the result as before.
    qsincos(y, k > 0 ? 8 : 8 - k, &s, &c);
    if (qiszero(c) || qilog2(c) < k) {
        qrelease(s);
        qrelease(c);
        return nullptr;
    }
    long jc = qilog2(c);
    if (jc < -8) {
        qrelease(s);
        qrelease(c);
        qsincos(y, -k - jc, &s, &c);
    }
    NUMBER *as = qqabs(s);
    NUMBER *s1 = qinc(as);
    qrelease(as);
    NUMBER *q = qqdiv(s1, c);
    qrelease(s1);
    NUMBER *im = qln(q, e);
    qrelease(q);
    if (qisneg(s)) {
        NUMBER *t = qneg(im);
        qrelease(im);
        im = t;
    }
    NUMBER *re;
    if (qisneg(c)) {
        re = qpi(e);
        if (qisneg(y)) {
            NUMBER *t = qneg(re);
            qrelease(re);
            re = t;
        }
    } else {
        re = qretain(&_qzero_);
    }
    qrelease(s);
    qrelease(c);
    return cmake(re, im);
}

COMPLEX *c_agd(COMPLEX *z, NUMBER *e) {
    COMPLEX *iz = c_muli(z);
    COMPLEX *g = c_gd(iz, e);
    comfree(iz);
    if (g == nullptr)
        return nullptr;
    COMPLEX *r = c_divi(g);
    comfree(g);
    return r;
}

// ---- integer logarithm

NUMBER *c_ilog(COMPLEX *z, ZVALUE base) {
    NUMBER *a = qilog(z->real, base);
    NUMBER *b = qilog(z->imag, base);
    if (a == nullptr)
        return b;
    if (b == nullptr)
        return a;
    if (qrel(a, b) >= 0) {
        qrelease(b);
        return a;
    }
    qrelease(a);
    return b;
}

} // namespace velk
