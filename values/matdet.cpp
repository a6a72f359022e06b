// Determinants by fraction-free (Bareiss) elimination, and the inverse of a matrix
// of rationals by its Gauss-Jordan form. A matrix of rationals runs on integers:
// each row is scaled by the least common multiple of its denominators, which scales
// every minor by the product of its rows' factors, so the pivots that are zero, the
// exchanges and the sign are the same, and the value is the scaled determinant
// divided by the factors. Every other determinant runs on the value operators.
#include "values/matrix.h"
#include "engine/engine.h"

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

// The first row below k whose entry in column k is not zero, or n.
static long pivotrow(const ZVALUE *a, long n, long k) {
    long r = k + 1;
    while (r < n && ziszero(a[r * n + k]))
        r++;
    return r;
}

// The n by n integers a with each row of m's rationals scaled by the least common
// multiple of its denominators, which goes to factor[row]. Both are kept slots
// holding 0.
static void scalerows(MATRIX *m, long n, ZVALUE *a, ZVALUE *factor) {
    for (long r = 0; r < n; r++) {
        ZVALUE *l = &factor[r];
        itoz(1, l);
        for (long c = 0; c < n; c++) {
            ZVALUE den = m->table[r * n + c].v_num->den;
            if (!zisunit(den)) {
                ZVALUE t;
                zlcm(*l, den, &t);
                zrelease(*l);
                *l = t;
            }
        }
        for (long c = 0; c < n; c++) {
            NUMBER *q = m->table[r * n + c].v_num;
            if (zisunit(*l)) {
                zcopy(q->num, &a[r * n + c]);
            } else {
                ZVALUE f;
                zequo(*l, q->den, &f);
                zmul(q->num, f, &a[r * n + c]);
                zrelease(f);
            }
        }
    }
}

// The determinant of an n by n matrix of rationals; one reference to the caller.
// The integers, the row factors and their product are kept: an interrupt may end
// any step.
static NUMBER *ratdet(MATRIX *m, long n) {
    ZVALUE *a = keep_ints(n * n + n + 1), *factor = a + n * n, *scale = factor + n;
    scalerows(m, n, a, factor);
    itoz(1, scale);
    for (long r = 0; r < n; r++) {
        ZVALUE t;
        zmul(*scale, factor[r], &t);
        zrelease(*scale);
        *scale = t;
    }
    bool neg = false;
    for (long k = 0; k < n; k++) {
        if (ziszero(a[k * n + k])) {
            long r = pivotrow(a, n, k);
            if (r == n) {
                keep_end();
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
    ZVALUE det = a[n * n - 1], den = *scale;
    a[n * n - 1] = _zero_;
    *scale = _zero_;
    keep_end();
    if (neg && !ziszero(det))
        det.sign = !det.sign;
    NUMBER *qnum = qfromz(det), *qden = qfromz(den);
    NUMBER *res = qqdiv(qnum, qden);
    qrelease(qnum);
    qrelease(qden);
    return res;
}

// *x becomes (p x - f y) / prev, exactly.
static void eliminate(ZVALUE *x, ZVALUE p, ZVALUE f, ZVALUE y, ZVALUE prev) {
    bool noterm = ziszero(f) || ziszero(y);
    if (noterm && ziszero(*x))
        return;
    ZVALUE t1, t2, d;
    zmul(p, *x, &t1);
    if (noterm) {
        d = t1;
    } else {
        zmul(f, y, &t2);
        zsub(t1, t2, &d);
        zrelease(t1);
        zrelease(t2);
    }
    if (!zisunit(prev) || prev.sign) {
        zequo(d, prev, &t1);
        zrelease(d);
        d = t1;
    }
    zrelease(*x);
    *x = d;
}

MATRIX *matratinv(MATRIX *m) {
    for (long k = 0; k < m->size; k++)
        if (m->table[k].type != V_RATIONAL)
            return nullptr;
    long n = extent(m, 0);
    // a beside b, the row factors and the last pivot are kept: an interrupt may
    // end any step.
    ZVALUE *a = keep_ints(2 * n * n + n + 1), *b = a + n * n, *factor = b + n * n;
    ZVALUE *prev = factor + n;
    scalerows(m, n, a, factor);
    for (long i = 0; i < n * n; i += n + 1)
        b[i] = _one_;
    // Fraction-free Gauss-Jordan on a beside the identity b: after the step for
    // column k every row but k is clear in that column and every entry is a minor,
    // so the divisions by the previous pivot are exact. At the end a is d times the
    // identity and b is d times a's inverse, d being the last pivot. Columns of a
    // left of k are not kept up: nothing reads them again.
    *prev = _one_;
    for (long k = 0; k < n; k++) {
        if (ziszero(a[k * n + k])) {
            long r = pivotrow(a, n, k);
            if (r == n) {
                keep_end();
                math_error("Matrix is not invertible");
            }
            for (long c = 0; c < n; c++) {
                zswap(&a[k * n + c], &a[r * n + c]);
                zswap(&b[k * n + c], &b[r * n + c]);
            }
        }
        ZVALUE p = a[k * n + k];
        for (long i = 0; i < n; i++) {
            if (i == k)
                continue;
            ZVALUE f = a[i * n + k];
            for (long c = k + 1; c < n; c++)
                eliminate(&a[i * n + c], p, f, a[k * n + c], *prev);
            for (long c = 0; c < n; c++)
                if (!ziszero(b[i * n + c]) || !ziszero(b[k * n + c]))
                    eliminate(&b[i * n + c], p, f, b[k * n + c], *prev);
        }
        zrelease(*prev);
        *prev = _zero_;
        zcopy(p, prev);
    }
    // m = a / factor by rows, so m's inverse is b / d times factor by columns.
    ZVALUE d = *prev;
    bool neg = zisneg(d);
    d.sign = 0;
    MATRIX *res = matshaped(m);
    for (long i = 0; i < n; i++)
        for (long c = 0; c < n; c++) {
            VALUE *e = &res->table[i * n + c];
            e->type = V_RATIONAL;
            e->subtype = 0;
            if (ziszero(b[i * n + c])) {
                e->v_num = qretain(&_qzero_);
                continue;
            }
            ZVALUE num, rn, rd;
            zmul(b[i * n + c], factor[c], &num);
            if (neg)
                num.sign = !num.sign;
            zreduce(num, d, &rn, &rd);
            zrelease(num);
            e->v_num = qfromparts(rn, rd);
        }
    keep_end();   // the result, handed over
    keep_end();   // the integers, released
    return res;
}

// *dst becomes op(x, y) and its old value is released.
static void setto(VALUE *dst, VALUE *x, VALUE *y, void (*op)(VALUE *, VALUE *, VALUE *)) {
    VALUE r;
    op(x, y, &r);
    freevalue(dst);
    *dst = r;
}

// The products of a step are kept values, and its difference goes straight into
// the kept copy: a routine may end any step with a fatal error.
static VALUE valuedet(MATRIX *m, long n) {
    MATRIX *a = matcopy(m);
    keep_result(V_MATRIX, a);
    VALUE *p1 = keep_value(), *p2 = keep_value();
    VALUE *t = a->table;
    bool neg = false;
    for (long k = 0; k < n; k++) {
        if (!testvalue(&t[k * n + k])) {
            long r = k + 1;
            while (r < n && !testvalue(&t[r * n + k]))
                r++;
            if (r == n) {
                keep_end();
                keep_end();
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
                VALUE *d = &t[r * n + c];
                mulvalue(&t[k * n + k], d, p1);
                mulvalue(&t[r * n + k], &t[k * n + c], p2);
                freevalue(d);
                subvalue(p1, p2, d);
                freevalue(p1);
                freevalue(p2);
                if (k > 0)
                    setto(d, d, &t[(k - 1) * n + k - 1], divvalue);
            }
    }
    keep_end();
    keep_end();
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
        VALUE *prod = keep_value();   // a routine may end the product with a fatal error
        copyvalue(&m->table[0], prod);
        for (long k = 1; k < m->size; k++)
            setto(prod, prod, &m->table[k], mulvalue);
        VALUE r = keep_take(prod);
        keep_end();
        return r;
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
