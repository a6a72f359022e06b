// The complex core: COMPLEX records, the shared complex constants and exact complex
// arithmetic on pairs of rationals.
#include "rational/cmath.h"

#include <cstdlib>

namespace velk {

// Private 10 and 0 behind _cten_; shownumbers does not list them.
static NUMBER _q10_ = {ZVALUE{&_oneval_[9], 1, 0}, ZVALUE{_oneval_, 1, 0}, 1, nullptr};
static NUMBER _q0_ = {ZVALUE{_zeroval_, 1, 0}, ZVALUE{_oneval_, 1, 0}, 1, nullptr};

// Shared constants with one link each; comfree recognises them by address and never frees them,
// whatever their count.
COMPLEX _czero_ = {&_qzero_, &_qzero_, 1};
COMPLEX _cone_ = {&_qone_, &_qzero_, 1};
COMPLEX _conei_ = {&_qzero_, &_qone_, 1};
COMPLEX _cten_ = {&_q10_, &_q0_, 1};
COMPLEX _cnegone_ = {&_qnegone_, &_qzero_, 1};

static bool cisstatic(const COMPLEX *c) {
    return c == &_czero_ || c == &_cone_ || c == &_conei_ || c == &_cten_ || c == &_cnegone_;
}

// Every new record starts as 0 + 0i, holding one reference to the shared rational zero in each
// part, with one link; builders release a part before replacing it.
COMPLEX *comalloc(void) {
    COMPLEX *c = (COMPLEX *)malloc(sizeof(COMPLEX));
    if (c == nullptr)
        math_error("Cannot allocate complex number");
    c->real = qretain(&_qzero_);
    c->imag = qretain(&_qzero_);
    c->links = 1;
    return c;
}

// Drops one link; the parts are released and the record freed only when no link is left and the
// record is not one of the shared constants.
void comfree(COMPLEX *c) {
    if (--c->links > 0 || cisstatic(c))
        return;
    qrelease(c->real);
    qrelease(c->imag);
    free(c);
}

// A new record taking over the references re and im.
static COMPLEX *cmake(NUMBER *re, NUMBER *im) {
    COMPLEX *c = comalloc();
    qrelease(c->real);
    qrelease(c->imag);
    c->real = re;
    c->imag = im;
    return c;
}

// Partwise op, with a part left as the shared zero when both operands' parts are zero.
static COMPLEX *cpartwise(COMPLEX *a, COMPLEX *b, NUMBER *(*op)(NUMBER *, NUMBER *)) {
    COMPLEX *r = comalloc();
    // op runs only for a part that is nonzero in some operand: (2 + 0i) + (3 + 0i) leaves the
    // imaginary part as the shared zero.
    if (!qiszero(a->real) || !qiszero(b->real)) {
        qrelease(r->real);
        r->real = op(a->real, b->real);
    }
    if (!qiszero(a->imag) || !qiszero(b->imag)) {
        qrelease(r->imag);
        r->imag = op(a->imag, b->imag);
    }
    return r;
}

// A zero operand returns the other one itself with one more link instead of a new record.
COMPLEX *c_add(COMPLEX *a, COMPLEX *b) {
    if (ciszero(a))
        return cretain(b);
    if (ciszero(b))
        return cretain(a);
    return cpartwise(a, b, qqadd);
}

COMPLEX *c_sub(COMPLEX *a, COMPLEX *b) {
    // Parts are compared as records, not values: c_sub(x, x) is the shared zero, while equal
    // values in separate records go through qsub.
    if (a->real == b->real && a->imag == b->imag)
        return cretain(&_czero_);
    if (ciszero(b))
        return cretain(a);
    return cpartwise(a, b, qsub);
}

// The shortcuts run in order: multiplying by 1 returns c itself, by -1 goes through c_neg, and by
// 0 or of a zero value gives the shared zero.
COMPLEX *c_mulq(COMPLEX *c, NUMBER *r) {
    if (qisone(r))
        return cretain(c);
    if (qisnegone(r))
        return c_neg(c);
    if (qiszero(r) || ciszero(c))
        return cretain(&_czero_);
    COMPLEX *res = comalloc();
    if (!qiszero(c->real)) {
        qrelease(res->real);
        res->real = qmul(c->real, r);
    }
    if (!qiszero(c->imag)) {
        qrelease(res->imag);
        res->imag = qmul(c->imag, r);
    }
    return res;
}

COMPLEX *c_mul(COMPLEX *a, COMPLEX *b) {
    if (ciszero(a) || ciszero(b))
        return cretain(&_czero_);
    if (cisone(a))
        return cretain(b);
    if (cisreal(a))
        return c_mulq(b, a->real);
    if (cisreal(b))
        return c_mulq(a, b->real);
    // (a + bi)(c + di) with three products
    NUMBER *p = qmul(a->real, b->real);
    NUMBER *q = qmul(a->imag, b->imag);
    NUMBER *s1 = qqadd(a->real, a->imag);
    NUMBER *s2 = qqadd(b->real, b->imag);
    NUMBER *t = qmul(s1, s2);
    qrelease(s1);
    qrelease(s2);
    // re = p - q and im = t - (p + q); for (1 + 2i)(3 + 4i), p = 3, q = 8 and t = 3 * 7 = 21, so
    // re = -5 and im = 10.
    NUMBER *pq = qqadd(p, q);
    NUMBER *re = qsub(p, q);
    NUMBER *im = qsub(t, pq);
    qrelease(p);
    qrelease(q);
    qrelease(t);
    qrelease(pq);
    return cmake(re, im);
}

// 1 or -1 squares to the shared one and i or -i to the shared minus one; any other real or purely
// imaginary value squares to a real one.
COMPLEX *c_square(COMPLEX *c) {
    if (ciszero(c))
        return cretain(&_czero_);
    if (cisreal(c)) {
        if (qisunit(c->real))
            return cretain(&_cone_);
        return cmake(qsquare(c->real), qretain(&_qzero_));
    }
    if (qiszero(c->real)) {
        if (qisunit(c->imag))
            return cretain(&_cnegone_);
        NUMBER *s = qsquare(c->imag);
        NUMBER *n = qneg(s);
        qrelease(s);
        return cmake(n, qretain(&_qzero_));
    }
    NUMBER *r2 = qsquare(c->real), *i2 = qsquare(c->imag);
    NUMBER *re = qsub(r2, i2);
    qrelease(r2);
    qrelease(i2);
    NUMBER *p = qmul(c->real, c->imag);
    // qscale by 1 doubles the product, giving im = 2 * re * im.
    NUMBER *im = qscale(p, 1);
    qrelease(p);
    return cmake(re, im);
}

NUMBER *cnorm(COMPLEX *c) {
    NUMBER *r2 = qsquare(c->real), *i2 = qsquare(c->imag);
    NUMBER *d = qqadd(r2, i2);
    qrelease(r2);
    qrelease(i2);
    return d;
}

static NUMBER *qnegdiv(NUMBER *a, NUMBER *b) {
    NUMBER *q = qqdiv(a, b);
    NUMBER *n = qneg(q);
    qrelease(q);
    return n;
}

// A zero divisor is fatal; when each operand is real or purely imaginary a single quotient is
// enough, and a real divisor divides each part.
COMPLEX *c_div(COMPLEX *a, COMPLEX *b) {
    if (ciszero(b))
        math_error("Division by zero");
    // Identical part records mean a equals b, so the quotient is one without arithmetic.
    if (a->real == b->real && a->imag == b->imag)
        return cretain(&_cone_);
    bool areal = cisreal(a), breal = cisreal(b);
    bool aimag = qiszero(a->real), bimag = qiszero(b->real);
    if (areal && breal)
        return cmake(qqdiv(a->real, b->real), qretain(&_qzero_));
    if (aimag && bimag)
        return cmake(qqdiv(a->imag, b->imag), qretain(&_qzero_));
    if (aimag && breal)
        return cmake(qretain(&_qzero_), qqdiv(a->imag, b->real));
    if (areal && bimag)
        return cmake(qretain(&_qzero_), qnegdiv(a->real, b->imag));
    if (breal)
        return c_divq(a, b->real);
    // The general case multiplies by the conjugate: ((ac + bd) + (bc - ad)i) / (c^2 + d^2); for (1
    // + 2i) / (3 + 4i), d = 25, n1 = 11 and n2 = 2, giving 11/25 + 2/25 i.
    NUMBER *d = cnorm(b);
    NUMBER *t1 = qmul(a->real, b->real), *t2 = qmul(a->imag, b->imag);
    NUMBER *n1 = qqadd(t1, t2);
    qrelease(t1);
    qrelease(t2);
    t1 = qmul(a->imag, b->real);
    t2 = qmul(a->real, b->imag);
    NUMBER *n2 = qsub(t1, t2);
    qrelease(t1);
    qrelease(t2);
    NUMBER *re = qqdiv(n1, d), *im = qqdiv(n2, d);
    qrelease(n1);
    qrelease(n2);
    qrelease(d);
    return cmake(re, im);
}

// 1 / (x + yi) = (x - yi) / (x^2 + y^2); a purely imaginary yi inverts to -(1/y) i.
COMPLEX *c_inv(COMPLEX *c) {
    if (ciszero(c))
        math_error("Inverting zero");
    if (cisreal(c))
        return cmake(qinv(c->real), qretain(&_qzero_));
    if (qiszero(c->real)) {
        NUMBER *t = qinv(c->imag);
        NUMBER *n = qneg(t);
        qrelease(t);
        return cmake(qretain(&_qzero_), n);
    }
    NUMBER *d = cnorm(c);
    NUMBER *re = qqdiv(c->real, d);
    NUMBER *im = qnegdiv(c->imag, d);
    qrelease(d);
    return cmake(re, im);
}

COMPLEX *c_divq(COMPLEX *c, NUMBER *r) {
    if (qiszero(r))
        math_error("Division by zero");
    if (qisone(r))
        return cretain(c);
    if (qisnegone(r))
        return c_neg(c);
    if (ciszero(c))
        return cretain(&_czero_);
    COMPLEX *res = comalloc();
    if (!qiszero(c->real)) {
        qrelease(res->real);
        res->real = qqdiv(c->real, r);
    }
    if (!qiszero(c->imag)) {
        qrelease(res->imag);
        res->imag = qqdiv(c->imag, r);
    }
    return res;
}

COMPLEX *c_neg(COMPLEX *c) {
    if (ciszero(c))
        return cretain(&_czero_);
    COMPLEX *r = comalloc();
    if (!qiszero(c->real)) {
        qrelease(r->real);
        r->real = qneg(c->real);
    }
    if (!qiszero(c->imag)) {
        qrelease(r->imag);
        r->imag = qneg(c->imag);
    }
    return r;
}

// An already integral value is returned itself; otherwise qint is applied to each part.
COMPLEX *c_int(COMPLEX *c) {
    if (qisint(c->real) && qisint(c->imag))
        return cretain(c);
    return cmake(qint(c->real), qint(c->imag));
}

COMPLEX *c_frac(COMPLEX *c) {
    if (qisint(c->real) && qisint(c->imag))
        return cretain(&_czero_);
    return cmake(qfrac(c->real), qfrac(c->imag));
}

// Only the real part changes; the imaginary part is shared with c through one more reference.
COMPLEX *c_addq(COMPLEX *c, NUMBER *r) {
    if (qiszero(r))
        return cretain(c);
    return cmake(qqadd(c->real, r), qretain(c->imag));
}

COMPLEX *c_subq(COMPLEX *c, NUMBER *r) {
    if (qiszero(r))
        return cretain(c);
    return cmake(qsub(c->real, r), qretain(c->imag));
}

// A zero value or a shift by 0 returns c itself with one more link.
COMPLEX *c_shift(COMPLEX *c, long n) {
    if (ciszero(c) || n == 0)
        return cretain(c);
    NUMBER *re = qshift(c->real, n);
    NUMBER *im = qshift(c->imag, n);
    return cmake(re, im);
}

COMPLEX *c_scale(COMPLEX *c, long n) {
    if (ciszero(c) || n == 0)
        return cretain(c);
    NUMBER *re = qscale(c->real, n);
    NUMBER *im = qscale(c->imag, n);
    return cmake(re, im);
}

// The real parts decide; the imaginary parts are compared only when qcmp finds the real parts
// equal, so values are ordered by real part first.
int c_cmp(COMPLEX *a, COMPLEX *b) {
    int r = qcmp(a->real, b->real);
    if (r)
        return r;
    return qcmp(a->imag, b->imag);
}

COMPLEX *c_conj(COMPLEX *c) {
    if (cisreal(c))
        return cretain(c);
    return cmake(qretain(c->real), qneg(c->imag));
}

COMPLEX *c_real(COMPLEX *c) {
    if (cisreal(c))
        return cretain(c);
    return cmake(qretain(c->real), qretain(&_qzero_));
}

// The imaginary part comes back as a real value: for 3 + 4i the result is 4 + 0i.
COMPLEX *c_imag(COMPLEX *c) {
    if (cisreal(c))
        return cretain(&_czero_);
    return cmake(qretain(c->imag), qretain(&_qzero_));
}

// The arguments stay the caller's, since the new record takes references of its own; two zero
// parts give the shared zero.
COMPLEX *qqtoc(NUMBER *re, NUMBER *im) {
    if (qiszero(re) && qiszero(im))
        return cretain(&_czero_);
    return cmake(qretain(re), qretain(im));
}

// Each part holds qrel of the matching parts as an integer, so the result tells how each pair
// compares.
COMPLEX *c_rel(COMPLEX *a, COMPLEX *b) {
    NUMBER *re = itoq(qrel(a->real, b->real));
    NUMBER *im = itoq(qrel(a->imag, b->imag));
    return cmake(re, im);
}

} // namespace velk
