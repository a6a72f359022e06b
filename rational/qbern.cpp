// Bernoulli and Euler numbers by their recurrences over process-wide caches of
// the even-indexed values, and Catalan numbers.
#include "rational/qmath.h"

#include <cstdlib>

namespace velk {

NUMBER **bern_table = nullptr;
long bern_count = 0;
long bern_alloc = 0;
NUMBER **euler_table = nullptr;
long euler_count = 0;
static long euler_alloc = 0;  // entries allocated; equals euler_count between calls

// Index n as m = n/2 for an even n >= 2; 0 for the index 0 and the values that
// are 0; -1 for an unusable index. *zero tells 0 apart from 1 for n = 0.
static long evenindex(ZVALUE n, bool *iszero) {
    *iszero = false;
    if (zisneg(n) || zisodd(n)) {
        *iszero = true;
        return 0;
    }
    if (zge31b(n))
        return -1;
    return (long)n.digits[0] / 2;
}

// Grows *table to cap entries; false when the size cannot be had.
static bool growtable(NUMBER ***table, long cap) {
    if ((size_t)cap > SIZE_MAX / sizeof(NUMBER *))
        return false;
    NUMBER **t = (NUMBER **)realloc(*table, (size_t)cap * sizeof(NUMBER *));
    if (t == nullptr)
        return false;
    *table = t;
    return true;
}

// acc = acc * a / b, releasing the old acc.
static void scale(NUMBER **acc, long a, long b) {
    NUMBER *t = qmuli(*acc, a);
    qrelease(*acc);
    *acc = qdivi(t, b);
    qrelease(t);
}

// acc = acc - c * x, releasing the old acc.
static void submul(NUMBER **acc, NUMBER *c, NUMBER *x) {
    NUMBER *p = qmul(c, x);
    NUMBER *t = qsub(*acc, p);
    qrelease(p);
    qrelease(*acc);
    *acc = t;
}

NUMBER *qbern(ZVALUE n) {
    if (zisunit(n) && !n.sign)
        return qretain(&_qneghalf_);
    bool iszero;
    long m = evenindex(n, &iszero);
    if (iszero)
        return qretain(&_qzero_);
    if (m < 0)
        return nullptr;
    if (m == 0)
        return qretain(&_qone_);
    if (bern_count < m) {
        if (bern_alloc < m) {
            long cap = (m + 63) / 64 * 64;
            if (!growtable(&bern_table, cap))
                return nullptr;
            bern_alloc = cap;
        }
        for (long i = bern_count; i < m; i++) {
            long N = 2 * i + 2;
            // B(N) = 1/2 - 1/(N+1) - sum C(N+1, 2k)/(N+1) B(2k)
            NUMBER *c = iitoq(1, N + 1);
            NUMBER *b = qsub(&_qonehalf_, c);
            for (long k = 1; k <= i; k++) {
                scale(&c, N + 3 - 2 * k, 2 * k - 1);
                scale(&c, N + 2 - 2 * k, 2 * k);
                submul(&b, c, bern_table[k - 1]);
            }
            qrelease(c);
            bern_table[i] = b;
            bern_count = i + 1;  // kept exact should a fatal error stop the loop
        }
    }
    return qretain(bern_table[m - 1]);
}

void qfreebern(void) {
    for (long i = 0; i < bern_count; i++)
        qrelease(bern_table[i]);
    free(bern_table);
    bern_table = nullptr;
    bern_count = 0;
    bern_alloc = 0;
}

NUMBER *qeuler(ZVALUE n) {
    if (ziszero(n))
        return qretain(&_qone_);
    bool iszero;
    long m = evenindex(n, &iszero);
    if (iszero)
        return qretain(&_qzero_);
    if (m < 0)
        return nullptr;
    if (euler_count < m) {
        if (euler_alloc < m) {
            if (!growtable(&euler_table, m))
                return nullptr;
            euler_alloc = m;
        }
        for (long i = euler_count; i < m; i++) {
            long N = 2 * i + 2;
            // E(N) = -1 - sum C(N, 2k) E(2k)
            NUMBER *c = qretain(&_qone_);
            NUMBER *e = qretain(&_qnegone_);
            for (long k = 1; k <= i; k++) {
                scale(&c, N + 2 - 2 * k, 2 * k - 1);
                scale(&c, N + 1 - 2 * k, 2 * k);
                submul(&e, c, euler_table[k - 1]);
            }
            qrelease(c);
            euler_table[i] = e;
            euler_count = i + 1;
        }
    }
    return qretain(euler_table[m - 1]);
}

void qfreeeuler(void) {
    for (long i = 0; i < euler_count; i++)
        qrelease(euler_table[i]);
    free(euler_table);
    euler_table = nullptr;
    euler_count = 0;
    euler_alloc = 0;
}

NUMBER *qcatalan(NUMBER *n) {
    if (qisneg(n))
        return qretain(&_qzero_);
    NUMBER *twice = qmuli(n, 2);
    NUMBER *c = qcomb(twice, n);
    qrelease(twice);
    if (c == nullptr)
        return nullptr;
    NUMBER *n1 = qinc(n);
    NUMBER *r = qqdiv(c, n1);
    qrelease(c);
    qrelease(n1);
    return r;
}

} // namespace velk
