// Element-wise matrix operations: each applies a value operator to every element
// in storage order into a new matrix shaped like the first operand. The operand is
// held (an object's routine may release it), the other operands copied, and the
// result kept while it is made, so an element error past errmax leaves nothing
// leaked.
#include "values/matrix.h"

namespace velk {

// The result element takes op's value with its protection bits cleared.
static void store(VALUE *dst, VALUE *r) {
    *dst = *r;
    dst->subtype = 0;
}

static MATRIX *each1(MATRIX *m, void (*op)(VALUE *, VALUE *)) {
    MATRIX *res = matshaped(m);
    keep_hold(V_MATRIX, m);
    for (long i = 0; i < m->size; i++) {
        VALUE r;
        op(&m->table[i], &r);
        store(&res->table[i], &r);
    }
    keep_end();
    keep_end();
    return res;
}

// x and y are read again after each element's routine: copies of them serve.
static MATRIX *each3(MATRIX *m, VALUE *x, VALUE *y, void (*op)(VALUE *, VALUE *, VALUE *, VALUE *)) {
    MATRIX *res = matshaped(m);
    keep_hold(V_MATRIX, m);
    x = keep_copy(x);
    y = keep_copy(y);
    for (long i = 0; i < m->size; i++) {
        VALUE r;
        op(&m->table[i], x, y, &r);
        store(&res->table[i], &r);
    }
    keep_end();
    keep_end();
    keep_end();
    keep_end();
    return res;
}

MATRIX *matneg(MATRIX *m) {
    return each1(m, negvalue);
}

MATRIX *matconj(MATRIX *m) {
    return each1(m, conjvalue);
}

MATRIX *matint(MATRIX *m) {
    return each1(m, intvalue);
}

MATRIX *matfrac(MATRIX *m) {
    return each1(m, fracvalue);
}

MATRIX *matround(MATRIX *m, VALUE *v2, VALUE *v3) {
    return each3(m, v2, v3, roundvalue);
}

MATRIX *matbround(MATRIX *m, VALUE *v2, VALUE *v3) {
    return each3(m, v2, v3, broundvalue);
}

MATRIX *matappr(MATRIX *m, VALUE *v2, VALUE *v3) {
    return each3(m, v2, v3, apprvalue);
}

MATRIX *matmulval(MATRIX *m, VALUE *vp) {
    return each3(m, vp, nullptr, [](VALUE *e, VALUE *x, VALUE *, VALUE *r) { mulvalue(e, x, r); });
}

static void refusezero(VALUE *v) {
    if (v->type == V_RATIONAL && qiszero(v->v_num))
        math_error("Division by zero");
}

MATRIX *matquoval(MATRIX *m, VALUE *v2, VALUE *v3) {
    refusezero(v2);
    return each3(m, v2, v3, quovalue);
}

MATRIX *matmodval(MATRIX *m, VALUE *v2, VALUE *v3) {
    refusezero(v2);
    return each3(m, v2, v3, modvalue);
}

// n as a rational value for the operator, kept (an element's routine may fail);
// 0 copies every element.
static MATRIX *bycount(MATRIX *m, long n, void (*op)(VALUE *, VALUE *, VALUE *, VALUE *)) {
    if (n == 0)
        return each1(m, [](VALUE *e, VALUE *r) { copyvalue(e, r); });
    VALUE *nv = keep_value();
    nv->type = V_RATIONAL;
    nv->v_num = itoq(n);
    MATRIX *res = each3(m, nv, nullptr, op);
    keep_end();
    return res;
}

MATRIX *matscale(MATRIX *m, long n) {
    return bycount(m, n, [](VALUE *e, VALUE *x, VALUE *, VALUE *r) { scalevalue(e, x, r); });
}

MATRIX *matshift(MATRIX *m, long n) {
    return bycount(m, n, [](VALUE *e, VALUE *x, VALUE *, VALUE *r) { shiftvalue(e, x, 0, r); });
}

// Equal dimension counts, then per dimension equal extents and lower bounds that
// are equal or of which one is 0; the result takes the first's nonzero bounds,
// else the second's.
static MATRIX *addsub(MATRIX *m1, MATRIX *m2, bool sub) {
    if (m1->dim != m2->dim)
        math_error(sub ? "Incompatible matrix dimensions for sub" : "Incompatible matrix dimensions for add");
    for (int i = 0; i < m1->dim; i++) {
        long e1 = m1->max[i] - m1->min[i], e2 = m2->max[i] - m2->min[i];
        if (e1 != e2 || (m1->min[i] != m2->min[i] && m1->min[i] != 0 && m2->min[i] != 0))
            math_error(sub ? "Incompatible matrix bounds for sub" : "Incompatible matrix bounds for add");
    }
    MATRIX *res = matshaped(m1);
    for (int i = 0; i < m1->dim; i++) {
        if (m1->min[i] == 0) {
            res->min[i] = m2->min[i];
            res->max[i] = m2->max[i];
        }
    }
    keep_hold(V_MATRIX, m1);
    keep_hold(V_MATRIX, m2);
    for (long i = 0; i < m1->size; i++) {
        VALUE r;
        if (sub)
            subvalue(&m1->table[i], &m2->table[i], &r);
        else
            addvalue(&m1->table[i], &m2->table[i], &r);
        store(&res->table[i], &r);
    }
    keep_end();
    keep_end();
    keep_end();
    return res;
}

MATRIX *matadd(MATRIX *m1, MATRIX *m2) {
    return addsub(m1, m2, false);
}

MATRIX *matsub(MATRIX *m1, MATRIX *m2) {
    return addsub(m1, m2, true);
}

} // namespace velk
