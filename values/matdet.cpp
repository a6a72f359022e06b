// Determinants by fraction-free (Bareiss) elimination. A matrix of rationals runs
// on integers: each row is scaled by the least common multiple of its denominators,
// which scales every minor by the product of its rows' factors, so the pivots that
// are zero, the exchanges and the sign are the same, and the value is the scaled
// determinant divided by the factors. Every other matrix runs on the value operators.
#include "values/matrix.h"
#include "engine/engine.h"

#include <cstdlib>

namespace velk {

static long extent(const MATRIX *m, int i) {
    return m->max[i] - m->min[i] + 1;
}

static VALUE rational(NUMBER *q) {
    VALUE v;
    v.type = V_RATIONAL;
    v.subtype = 0;
    v.v_num = q;
    return v;
}

static void zswap(ZVALUE *a, ZVALUE *b) {
    ZVALUE t = *a;
    *a = *b;
    *b = t;
}

static void freeints(ZVALUE *a, long count) {
    for (long i = 0; i < count; i++)
        zrelease(a[i]);
    free(a);
}

// The determinant of an n by n matrix of rationals; one reference to the caller.
static NUMBER *ratdet(MATRIX *m, long n) {
    ZVALUE *a = (ZVALUE *)malloc((size_t)(n * n) * sizeof(ZVALUE));
    if (a == nullptr)
        math_error("Not enough memory");
    ZVALUE scale;   // product of the row factors
    itoz(1, &scale);
    for (long r = 0; r < n; r++) {
        ZVALUE l;
        itoz(1, &l);
        for (long c = 0; c < n; c++) {
            ZVALUE den = m->table[r * n + c].v_num->den;
            if (!zisunit(den)) {
                ZVALUE t;
                zlcm(l, den, &t);
                zrelease(l);
                l = t;
            }
        }
        for (long c = 0; c < n; c++) {
            NUMBER *q = m->table[r * n + c].v_num;
            if (zisunit(l)) {
                zcopy(q->num, &a[r * n + c]);
            } else {
                ZVALUE f;
                zequo(l, q->den, &f);
                zmul(q->num, f, &a[r * n + c]);
                zrelease(f);
            }
        }
        ZVALUE t;
        zmul(scale, l, &t);
        zrelease(scale);
        zrelease(l);
        scale = t;
    }
    bool neg = false;
    for (long k = 0; k < n; k++) {
        if (ziszero(a[k * n + k])) {
            long r = k + 1;
            while (r < n && ziszero(a[r * n + k]))
                r++;
            if (r == n) {
                freeints(a, n * n);
                zrelease(scale);
                return qretain(&_qzero_);
            }
            for (long c = 0; c < n; c++)
                zswap(&a[k * n + c], &a[r * n + c]);
            neg = !neg;
        }
        if (k == n - 1)
            break;
        ZVALUE pivot = a[k * n + k];
        for (long r = k + 1; r < n; r++)
            for (long c = k + 1; c < n; c++) {
                ZVALUE t1, t2, d;
                zmul(pivot, a[r * n + c], &t1);
                zmul(a[r * n + k], a[k * n + c], &t2);
                zsub(t1, t2, &d);
                zrelease(t1);
                zrelease(t2);
                if (k > 0) {
                    zequo(d, a[(k - 1) * n + k - 1], &t1);
                    zrelease(d);
                    d = t1;
                }
                zrelease(a[r * n + c]);
                a[r * n + c] = d;
            }
    }
    ZVALUE det = a[n * n - 1];
    a[n * n - 1] = _zero_;
    freeints(a, n * n);
    if (neg && !ziszero(det))
        det.sign = !det.sign;
    NUMBER *num = qfromz(det), *den = qfromz(scale);
    NUMBER *res = qqdiv(num, den);
    qrelease(num);
    qrelease(den);
    return res;
}

// *dst becomes op(x, y) and its old value is released.
static void setto(VALUE *dst, VALUE *x, VALUE *y, void (*op)(VALUE *, VALUE *, VALUE *)) {
    VALUE r;
    op(x, y, &r);
    freevalue(dst);
    *dst = r;
}

static VALUE valuedet(MATRIX *m, long n) {
    MATRIX *a = matcopy(m);
    keep_result(V_MATRIX, a);
    VALUE *t = a->table;
    bool neg = false;
    for (long k = 0; k < n; k++) {
        if (!testvalue(&t[k * n + k])) {
            long r = k + 1;
            while (r < n && !testvalue(&t[r * n + k]))
                r++;
            if (r == n) {
                keep_end();
                matfree(a);
                return rational(qretain(&_qzero_));
            }
            for (long c = 0; c < n; c++) {
                VALUE x = t[k * n + c];
                t[k * n + c] = t[r * n + c];
                t[r * n + c] = x;
            }
            neg = !neg;
        }
        if (k == n - 1)
            break;
        for (long r = k + 1; r < n; r++)
            for (long c = k + 1; c < n; c++) {
                VALUE p1, p2, d;
                mulvalue(&t[k * n + k], &t[r * n + c], &p1);
                mulvalue(&t[r * n + k], &t[k * n + c], &p2);
                subvalue(&p1, &p2, &d);
                freevalue(&p1);
                freevalue(&p2);
                if (k > 0)
                    setto(&d, &d, &t[(k - 1) * n + k - 1], divvalue);
                freevalue(&t[r * n + c]);
                t[r * n + c] = d;
            }
    }
    VALUE det;
    if (neg)
        negvalue(&t[n * n - 1], &det);
    else
        copyvalue(&t[n * n - 1], &det);
    keep_end();
    matfree(a);
    return det;
}

VALUE matdet(MATRIX *m) {
    if (m->dim < 2) {
        keep_hold(V_MATRIX, m);
        VALUE prod;
        copyvalue(&m->table[0], &prod);
        for (long k = 1; k < m->size; k++)
            setto(&prod, &prod, &m->table[k], mulvalue);
        keep_end();
        return prod;
    }
    VALUE err;
    err.subtype = 0;
    err.v_int = 0;
    if (m->dim > 2) {
        err.type = error_value(10155);
        return err;
    }
    long n = extent(m, 0);
    if (n != extent(m, 1)) {
        err.type = error_value(10156);
        return err;
    }
    for (long k = 0; k < m->size; k++)
        if (m->table[k].type != V_RATIONAL)
            return valuedet(m, n);
    return rational(ratdet(m, n));
}

} // namespace velk
