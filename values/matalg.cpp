// Matrix algebra: products, squares and integer powers, the inverse, sums and
// trace, transpose, cross and dot products and the identity test. Element arithmetic goes
// through the value operators, except that a product of two integer matrices sums
// exactly in integers (the same values, without a rational per step).
#include "values/matrix.h"
#include "engine/engine.h"

#include <cstdlib>

namespace velk {

static long extent(const MATRIX *m, int i) {
    return m->max[i] - m->min[i] + 1;
}

static void setnull(VALUE *v) {
    v->type = V_NULL;
    v->subtype = 0;
    v->v_int = 0;
}

static void store(VALUE *dst, VALUE *r) {
    *dst = *r;
    dst->subtype = 0;
}

// A kept 2-dimensional matrix with rows from m1's first dimension and columns from
// m2's second.
static MATRIX *matrows(MATRIX *m1, MATRIX *m2) {
    MATRIX *res = matalloc(extent(m1, 0) * extent(m2, 1));
    res->dim = 2;
    res->min[0] = m1->min[0];
    res->max[0] = m1->max[0];
    res->min[1] = m2->min[1];
    res->max[1] = m2->max[1];
    keep_result(V_MATRIX, res);
    return res;
}

// *dst becomes op(*dst, b) and its old value is released.
static void update(VALUE *dst, VALUE *b, void (*op)(VALUE *, VALUE *, VALUE *)) {
    VALUE r;
    op(dst, b, &r);
    freevalue(dst);
    store(dst, &r);
}

static void mulstore(VALUE *a, VALUE *b, VALUE *dst) {
    VALUE r;
    mulvalue(a, b, &r);
    store(dst, &r);
}

// ---- exact integer products

static bool allintegers(MATRIX *m, bool *onedigit) {
    for (long i = 0; i < m->size; i++) {
        VALUE *v = &m->table[i];
        if (v->type != V_RATIONAL || !qisint(v->v_num))
            return false;
        if (v->v_num->num.len > 1)
            *onedigit = false;
    }
    return true;
}

// The number of a 128-bit integer; one reference to the caller.
static NUMBER *int128toq(__int128 s) {
    if (s >= INT64_MIN && s <= INT64_MAX)
        return stoq((SFULL)s);
    unsigned __int128 u = s < 0 ? (unsigned __int128)0 - (unsigned __int128)s : (unsigned __int128)s;
    ZVALUE z;
    z.len = 0;
    z.digits = alloc(4);
    while (u != 0) {
        z.digits[z.len++] = (HALF)u;
        u >>= 32;
    }
    z.sign = s < 0;
    return qfromz(z);
}

// res[i][j] = sum over k of a[i][k] b[k][j], a n by kk and b kk by p, when every
// element is an integer: in 128-bit sums when each has one digit (a product fits
// in 64 bits and kk of them in 128), else in multi-digit integers. False, with res
// untouched, when some element is not an integer.
static bool intproduct(MATRIX *a, MATRIX *b, MATRIX *res, long n, long kk, long p) {
    bool onedigit = true;
    if (!allintegers(a, &onedigit) || !allintegers(b, &onedigit))
        return false;
    if (onedigit) {
        static_assert(sizeof(void *) == sizeof(int64_t));
        int64_t *ai = (int64_t *)keep_scratch(n * kk + kk * p);
        if (ai != nullptr) {
            int64_t *bt = ai + n * kk;   // b transposed: column j is contiguous
            for (long i = 0; i < n * kk; i++) {
                ZVALUE z = a->table[i].v_num->num;
                ai[i] = z.sign ? -(int64_t)z.digits[0] : (int64_t)z.digits[0];
            }
            for (long k = 0; k < kk; k++)
                for (long j = 0; j < p; j++) {
                    ZVALUE z = b->table[k * p + j].v_num->num;
                    bt[j * kk + k] = z.sign ? -(int64_t)z.digits[0] : (int64_t)z.digits[0];
                }
            for (long i = 0; i < n; i++)
                for (long j = 0; j < p; j++) {
                    const int64_t *x = ai + i * kk, *y = bt + j * kk;
                    __int128 s = 0;
                    for (long k = 0; k < kk; k++)
                        s += (__int128)x[k] * y[k];
                    VALUE *e = &res->table[i * p + j];
                    e->v_num = int128toq(s);
                    e->type = V_RATIONAL;
                }
            keep_end();
            return true;
        }
    }
    for (long i = 0; i < n; i++)
        for (long j = 0; j < p; j++) {
            ZVALUE sum;
            itoz(0, &sum);
            for (long k = 0; k < kk; k++) {
                ZVALUE t, u;
                zmul(a->table[i * kk + k].v_num->num, b->table[k * p + j].v_num->num, &t);
                zadd(sum, t, &u);
                zrelease(t);
                zrelease(sum);
                sum = u;
            }
            VALUE *e = &res->table[i * p + j];
            e->v_num = qfromz(sum);
            e->type = V_RATIONAL;
        }
    return true;
}

// The 2-dimensional product into res, by the integer sums or else the value
// operators: each sum starts from null and adds the products in order of k. A
// routine may end the product with a fatal error: each sum is made in its place in
// the kept result, each product in a kept value.
static void product(MATRIX *a, MATRIX *b, MATRIX *res) {
    long n = extent(a, 0), kk = extent(a, 1), p = extent(b, 1);
    if (intproduct(a, b, res, n, kk, p))
        return;
    keep_hold(V_MATRIX, a);
    keep_hold(V_MATRIX, b);
    VALUE *prod = keep_value();
    for (long i = 0; i < n; i++)
        for (long j = 0; j < p; j++) {
            VALUE *sum = &res->table[i * p + j];
            for (long k = 0; k < kk; k++) {
                mulvalue(&a->table[i * kk + k], &b->table[k * p + j], prod);
                update(sum, prod, addvalue);
                freevalue(prod);
            }
        }
    keep_end();
    keep_end();
    keep_end();
}

MATRIX *matmul(MATRIX *m1, MATRIX *m2) {
    MATRIX *res;
    if (m1->dim == 0 || m2->dim == 0) {
        bool scalar1 = m1->dim == 0;
        res = matshaped(scalar1 ? m2 : m1);
        keep_hold(V_MATRIX, m1);
        keep_hold(V_MATRIX, m2);
        for (long k = 0; k < res->size; k++)
            mulstore(scalar1 ? &m1->table[0] : &m1->table[k], scalar1 ? &m2->table[k] : &m2->table[0],
                     &res->table[k]);
        keep_end();
        keep_end();
    } else if (m1->dim == 1 && m2->dim == 1) {
        if (extent(m1, 0) != extent(m2, 0))
            math_error("Incompatible bounds for 1D * 1D  matmul");
        res = matshaped(m1);
        keep_hold(V_MATRIX, m1);
        keep_hold(V_MATRIX, m2);
        for (long k = 0; k < res->size; k++)
            mulstore(&m1->table[k], &m2->table[k], &res->table[k]);
        keep_end();
        keep_end();
    } else if (m1->dim == 1 && m2->dim == 2) {
        if (extent(m1, 0) != extent(m2, 0))
            math_error("Incompatible bounds for 1D * 2D matmul");
        res = matshaped(m2);
        long cols = extent(m2, 1);
        keep_hold(V_MATRIX, m1);
        keep_hold(V_MATRIX, m2);
        for (long k = 0; k < res->size; k++)
            mulstore(&m1->table[k / cols], &m2->table[k], &res->table[k]);
        keep_end();
        keep_end();
    } else if (m1->dim == 2 && m2->dim == 1) {
        if (extent(m1, 1) != extent(m2, 0))
            math_error("Incompatible bounds for 2D * 1D matmul");
        res = matshaped(m1);
        long cols = extent(m1, 1);
        keep_hold(V_MATRIX, m1);
        keep_hold(V_MATRIX, m2);
        for (long k = 0; k < res->size; k++)
            mulstore(&m1->table[k], &m2->table[k % cols], &res->table[k]);
        keep_end();
        keep_end();
    } else if (m1->dim == 2 && m2->dim == 2) {
        if (extent(m1, 1) != extent(m2, 0))
            math_error("Incompatible bounds for 2D * 2D matrix mul");
        res = matrows(m1, m2);
        product(m1, m2, res);
    } else {
        math_error("Matrix dimensions not compatible for mul");
    }
    keep_end();
    return res;
}

MATRIX *matsquare(MATRIX *m) {
    if (m->dim > 2)
        math_error("Matrix dimension exceeds two for square");
    MATRIX *res;
    if (m->dim < 2) {
        res = matshaped(m);
        keep_hold(V_MATRIX, m);
        for (long k = 0; k < m->size; k++) {
            VALUE r;
            squarevalue(&m->table[k], &r);
            store(&res->table[k], &r);
        }
        keep_end();
    } else {
        if (extent(m, 0) != extent(m, 1))
            math_error("Squaring non-square matrix");
        res = matshaped(m);
        product(m, m, res);
    }
    keep_end();
    return res;
}

// The identity with m's bounds: shared 1 on the diagonal, shared 0 elsewhere.
static MATRIX *identity(MATRIX *m) {
    MATRIX *res = matalloc(m->size);
    res->dim = m->dim;
    for (int i = 0; i < MAXDIM; i++) {
        res->min[i] = m->min[i];
        res->max[i] = m->max[i];
    }
    long n = extent(m, 0);
    for (long k = 0; k < m->size; k++) {
        res->table[k].type = V_RATIONAL;
        res->table[k].v_num = qretain(k / n == k % n ? &_qone_ : &_qzero_);
    }
    return res;
}

// p replaced by next (already made); the old p is released.
static MATRIX *replace(MATRIX *p, MATRIX *next) {
    keep_end();
    matfree(p);
    keep_result(V_MATRIX, next);
    return next;
}

MATRIX *matpowi(MATRIX *m, NUMBER *q) {
    if (m->dim > 2)
        math_error("Matrix dimension greater than 2 for power");
    if (m->dim == 2 && extent(m, 0) != extent(m, 1))
        math_error("Raising non-square 2D matrix to a power");
    if (!qisint(q))
        math_error("Raising matrix to non-integral power");
    if (q->num.len > 1 || q->num.digits[0] >= ((HALF)1 << 31))
        math_error("Raising matrix to very large power");
    long e = qtoi(q);
    MATRIX *t, *res;
    switch (e) {
    case 0:
        if (m->dim != 2)
            math_error("Matrix dimension must be two for setting to identity");
        return identity(m);
    case 1:
        return matcopy(m);
    case 2:
        return matsquare(m);
    case -1:
        return matinv(m);
    }
    // m is read again after routines have run: held, so that one releasing it
    // leaves it to the end of the power.
    keep_hold(V_MATRIX, m);
    if (e == 3 || e == 4 || e == -2) {
        t = e == -2 ? matinv(m) : matsquare(m);
        keep_result(V_MATRIX, t);
        res = e == 3 ? matmul(m, t) : matsquare(t);
        keep_end();
        matfree(t);
        keep_end();
        return res;
    }
    MATRIX *b = m;
    if (e < 0) {
        b = matinv(m);
        keep_result(V_MATRIX, b);
        e = -e;
    }
    int bit = 62;
    while (((e >> bit) & 1) == 0)
        bit--;
    MATRIX *p = matsquare(b);
    keep_result(V_MATRIX, p);
    if ((e >> (bit - 1)) & 1)
        p = replace(p, matmul(p, b));
    for (bit -= 2; bit >= 0; bit--) {
        p = replace(p, matsquare(p));
        if ((e >> bit) & 1)
            p = replace(p, matmul(p, b));
    }
    keep_end();
    if (b != m) {
        keep_end();
        matfree(b);
    }
    keep_end();
    return p;
}

static void swaprows(MATRIX *m, long i, long j, long n) {
    for (long k = 0; k < n; k++) {
        VALUE t = m->table[i * n + k];
        m->table[i * n + k] = m->table[j * n + k];
        m->table[j * n + k] = t;
    }
}

// row j of m less row i times f, column by column; t is a null kept value for
// the products.
static void subrow(MATRIX *m, long j, long i, VALUE *f, long n, VALUE *t) {
    for (long k = 0; k < n; k++) {
        mulvalue(&m->table[i * n + k], f, t);
        update(&m->table[j * n + k], t, subvalue);
        freevalue(t);
    }
}

// Ends what matinv keeps: its three values, then its result and the working copy
// w, which is released.
static void endinverse(MATRIX *w) {
    for (int i = 0; i < 5; i++)
        keep_end();
    matfree(w);
}

MATRIX *matinv(MATRIX *m) {
    if (m->dim < 2) {
        MATRIX *res = matshaped(m);
        keep_hold(V_MATRIX, m);
        for (long k = 0; k < m->size; k++) {
            VALUE r;
            invertvalue(&m->table[k], &r);
            store(&res->table[k], &r);
        }
        keep_end();
        keep_end();
        return res;
    }
    if (m->dim > 2)
        math_error("Matrix dimension exceeds two for inverse");
    long n = extent(m, 0);
    if (n != extent(m, 1))
        math_error("Inverting non-square matrix");
    if (MATRIX *q = matratinv(m))
        return q;
    MATRIX *w = matcopy(m);
    keep_result(V_MATRIX, w);
    MATRIX *r = identity(m);
    keep_result(V_MATRIX, r);
    // The pivot's inverse, a row's factor and a product are kept values: a routine
    // may end any step with a fatal error.
    VALUE *v = keep_value(), *f = keep_value(), *t = keep_value();
    for (long i = 0; i < n; i++) {
        if (testvalue(&w->table[i * n + i])) {
            invertvalue(&w->table[i * n + i], v);
        } else {
            long j = i + 1;
            while (j < n && !testvalue(&w->table[j * n + i]))
                j++;
            if (j == n) {
                endinverse(w);
                matfree(r);
                math_error("Matrix is not invertible");
            }
            invertvalue(&w->table[j * n + i], v);
            swaprows(w, i, j, n);
            swaprows(r, i, j, n);
        }
        for (long j = 0; j < n; j++) {
            if (j == i || !testvalue(&w->table[j * n + i]))
                continue;
            mulvalue(&w->table[j * n + i], v, f);
            subrow(w, j, i, f, n, t);
            subrow(r, j, i, f, n, t);
            freevalue(f);
        }
        freevalue(v);
    }
    for (long k = 0; k < n; k++) {
        VALUE *d = &w->table[k * n + k];
        if (d->type == V_RATIONAL && qisone(d->v_num))
            continue;
        invertvalue(d, v);
        for (long c = 0; c < n; c++)
            update(&r->table[k * n + c], v, mulvalue);
        freevalue(v);
    }
    endinverse(w);
    return r;
}

// A copy of the first value, then op of the sum and each following one. The sum
// is kept: a routine may end it with a fatal error.
static VALUE sumof(MATRIX *m, long first, long step, long count) {
    keep_hold(V_MATRIX, m);
    VALUE *sum = keep_value();
    copyvalue(&m->table[first], sum);
    for (long i = 1; i < count; i++)
        update(sum, &m->table[first + i * step], addvalue);
    VALUE r = keep_take(sum);
    keep_end();
    return r;
}

void matsum(MATRIX *m, VALUE *vres) {
    *vres = sumof(m, 0, 1, m->size);
}

static VALUE errorof(int e) {
    VALUE v;
    setnull(&v);
    v.type = error_value(e);
    return v;
}

VALUE mattrace(MATRIX *m) {
    if (m->dim < 2)
        return sumof(m, 0, 1, m->size);
    if (m->dim > 2)
        return errorof(10240);
    long n = extent(m, 0);
    if (n != extent(m, 1))
        return errorof(10241);
    return sumof(m, 0, n + 1, n);
}

MATRIX *mattrans(MATRIX *m) {
    if (m->dim != 2)
        return matcopy(m);
    MATRIX *res = matalloc(m->size);
    res->dim = 2;
    res->min[0] = m->min[1];
    res->max[0] = m->max[1];
    res->min[1] = m->min[0];
    res->max[1] = m->max[0];
    keep_result(V_MATRIX, res);
    long rows = extent(m, 0), cols = extent(m, 1);
    for (long i = 0; i < rows; i++)
        for (long j = 0; j < cols; j++)
            copyvalue(&m->table[i * cols + j], &res->table[j * rows + i]);
    keep_end();
    return res;
}

MATRIX *matcross(MATRIX *m1, MATRIX *m2) {
    MATRIX *res = matalloc(3);
    res->dim = 1;
    res->min[0] = 0;
    res->max[0] = 2;
    keep_result(V_MATRIX, res);
    keep_hold(V_MATRIX, m1);
    keep_hold(V_MATRIX, m2);
    VALUE *p1 = keep_value(), *p2 = keep_value();   // a routine may end a step fatally
    VALUE *a = m1->table, *b = m2->table;
    static const int order[3][2] = {{1, 2}, {2, 0}, {0, 1}};
    for (int k = 0; k < 3; k++) {
        int x = order[k][0], y = order[k][1];
        VALUE d;
        mulvalue(&a[x], &b[y], p1);
        mulvalue(&a[y], &b[x], p2);
        subvalue(p1, p2, &d);
        freevalue(p1);
        freevalue(p2);
        store(&res->table[k], &d);
    }
    keep_end();
    keep_end();
    keep_end();
    keep_end();
    keep_end();
    return res;
}

VALUE matdot(MATRIX *m1, MATRIX *m2) {
    keep_hold(V_MATRIX, m1);
    keep_hold(V_MATRIX, m2);
    VALUE *sum = keep_value(), *p = keep_value();   // a routine may end a step fatally
    mulvalue(&m1->table[0], &m2->table[0], sum);
    for (long k = 1; k < m1->size; k++) {
        mulvalue(&m1->table[k], &m2->table[k], p);
        update(sum, p, addvalue);
        freevalue(p);
    }
    keep_end();
    VALUE r = keep_take(sum);
    keep_end();
    keep_end();
    return r;
}

int matisident(MATRIX *m) {
    long n = 1;
    if (m->dim == 2) {
        n = extent(m, 0);
        if (n != extent(m, 1))
            return 0;
    } else if (m->dim > 2) {
        return 0;
    }
    for (long k = 0; k < m->size; k++) {
        VALUE *v = &m->table[k];
        if (v->type != V_RATIONAL)
            return 0;
        bool diagonal = m->dim < 2 || k / n == k % n;
        if (diagonal ? !qisone(v->v_num) : !qiszero(v->v_num))
            return 0;
    }
    return 1;
}

} // namespace velk
