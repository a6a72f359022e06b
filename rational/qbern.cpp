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

// m = n/2 for an even n >= 0, or -1 for an even n of 2^31 or more; a negative or
// odd n sets *iszero instead (its value is 0; callers answer n = 1 first).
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

// acc minus the sum over k = 1 .. i of c(k) * prev[k - 1], where c(0) = c and
// c(k) = c(k - 1) * (top - 2k) / (2k - 1) * (top - 1 - 2k) / (2k). Takes over the
// references of acc and c; returns the new acc.
static NUMBER *subseries(NUMBER *acc, NUMBER *c, long top, NUMBER **prev, long i) {
    for (long k = 1; k <= i; k++) {
        scale(&c, top - 2 * k, 2 * k - 1);
        scale(&c, top - 1 - 2 * k, 2 * k);
        submul(&acc, c, prev[k - 1]);
    }
    qrelease(c);
    return acc;
}

// Releases every entry of a cache and the array itself.
static void freetable(NUMBER ***table, long *count) {
    for (long i = 0; i < *count; i++)
        qrelease((*table)[i]);
    free(*table);
    *table = nullptr;
    *count = 0;
}

NUMBER *qbern(ZVALUE n) {
    if (zisone(n))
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
            bern_table[i] = subseries(qsub(&_qonehalf_, c), c, N + 3, bern_table, i);
            bern_count = i + 1;  // kept exact should a fatal error stop the loop
        }
    }
    return qretain(bern_table[m - 1]);
}

void qfreebern(void) {
    freetable(&bern_table, &bern_count);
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
        if (!growtable(&euler_table, m))
            return nullptr;
        for (long i = euler_count; i < m; i++) {
            long N = 2 * i + 2;
            // E(N) = -1 - sum C(N, 2k) E(2k)
            euler_table[i] = subseries(qretain(&_qnegone_), qretain(&_qone_), N + 2, euler_table, i);
            euler_count = i + 1;
        }
    }
    return qretain(euler_table[m - 1]);
}

void qfreeeuler(void) { freetable(&euler_table, &euler_count); }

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
