// 64-bit limb kernels: carries and borrows, single-limb products, shifts, exact
// division by 3, and the copies between digit and limb arrays.
#include "integer/zlimb.h"

#include <cstring>

namespace velk {

LIMB zl_add_n(LIMB *r, const LIMB *a, const LIMB *b, long n) {
    unsigned long long c = 0;
    for (long i = 0; i < n; i++) {
        unsigned long long s;
        unsigned long long c1 = __builtin_uaddll_overflow(a[i], b[i], &s);
        unsigned long long c2 = __builtin_uaddll_overflow(s, c, &s);
        r[i] = s;
        c = c1 | c2;
    }
    return c;
}

LIMB zl_sub_n(LIMB *r, const LIMB *a, const LIMB *b, long n) {
    unsigned long long c = 0;
    for (long i = 0; i < n; i++) {
        unsigned long long s;
        unsigned long long c1 = __builtin_usubll_overflow(a[i], b[i], &s);
        unsigned long long c2 = __builtin_usubll_overflow(s, c, &s);
        r[i] = s;
        c = c1 | c2;
    }
    return c;
}

LIMB zl_add_1(LIMB *r, const LIMB *a, long n, LIMB d) {
    long i = 0;
    for (; i < n && d; i++) {
        LIMB s = a[i] + d;
        d = s < d;
        r[i] = s;
    }
    if (r != a)
        for (; i < n; i++)
            r[i] = a[i];
    return d;
}

LIMB zl_sub_1(LIMB *r, const LIMB *a, long n, LIMB d) {
    long i = 0;
    for (; i < n && d; i++) {
        LIMB x = a[i];
        r[i] = x - d;
        d = x < d;
    }
    if (r != a)
        for (; i < n; i++)
            r[i] = a[i];
    return d;
}

LIMB zl_add(LIMB *r, const LIMB *a, long an, const LIMB *b, long bn) {
    LIMB c = zl_add_n(r, a, b, bn);
    return zl_add_1(r + bn, a + bn, an - bn, c);
}

LIMB zl_sub(LIMB *r, const LIMB *a, long an, const LIMB *b, long bn) {
    LIMB c = zl_sub_n(r, a, b, bn);
    return zl_sub_1(r + bn, a + bn, an - bn, c);
}

LIMB zl_mul_1(LIMB *r, const LIMB *a, long n, LIMB d) {
    LIMB c = 0;
    for (long i = 0; i < n; i++) {
        DLIMB t = (DLIMB)a[i] * d + c;
        r[i] = (LIMB)t;
        c = (LIMB)(t >> 64);
    }
    return c;
}

LIMB zl_addmul_1(LIMB *r, const LIMB *a, long n, LIMB d) {
    LIMB c = 0;
    long i = 0;
    for (; i + 2 <= n; i += 2) {
        DLIMB t0 = (DLIMB)a[i] * d + r[i] + c;
        DLIMB t1 = (DLIMB)a[i + 1] * d + r[i + 1];
        r[i] = (LIMB)t0;
        t1 += (LIMB)(t0 >> 64);
        r[i + 1] = (LIMB)t1;
        c = (LIMB)(t1 >> 64);
    }
    if (i < n) {
        DLIMB t = (DLIMB)a[i] * d + r[i] + c;
        r[i] = (LIMB)t;
        c = (LIMB)(t >> 64);
    }
    return c;
}

LIMB zl_submul_1(LIMB *r, const LIMB *a, long n, LIMB d) {
    LIMB c = 0;
    for (long i = 0; i < n; i++) {
        DLIMB p = (DLIMB)a[i] * d + c;
        LIMB lo = (LIMB)p;
        LIMB x = r[i];
        c = (LIMB)(p >> 64) + (x < lo);
        r[i] = x - lo;
    }
    return c;
}

LIMB zl_lshift(LIMB *r, const LIMB *a, long n, int cnt) {
    LIMB out = a[n - 1] >> (64 - cnt);
    for (long i = n - 1; i > 0; i--)
        r[i] = (a[i] << cnt) | (a[i - 1] >> (64 - cnt));
    r[0] = a[0] << cnt;
    return out;
}

LIMB zl_rshift(LIMB *r, const LIMB *a, long n, int cnt) {
    LIMB out = a[0] << (64 - cnt);
    for (long i = 0; i + 1 < n; i++)
        r[i] = (a[i] >> cnt) | (a[i + 1] << (64 - cnt));
    r[n - 1] = a[n - 1] >> cnt;
    return out;
}

void zl_divexact_by3(LIMB *r, const LIMB *a, long n) {
    const LIMB inv3 = 0xaaaaaaaaaaaaaaabULL;  // 3 * inv3 = 1 modulo 2^64
    LIMB borrow = 0;
    for (long i = 0; i < n; i++) {
        LIMB x = a[i];
        LIMB s = x - borrow;
        LIMB b1 = x < borrow;
        LIMB q = s * inv3;
        r[i] = q;
        // q*3 = s + (borrow into the next limb) * 2^64
        borrow = b1 + (q > 0x5555555555555555ULL) + (q > 0xaaaaaaaaaaaaaaaaULL);
    }
}

void zl_from_digits(LIMB *r, const HALF *d, long n) {
    memcpy(r, d, (size_t)n * sizeof(HALF));
    if (n & 1)
        memset((HALF *)r + n, 0, sizeof(HALF));
}

void zl_to_digits(HALF *d, const LIMB *r, long n) {
    memcpy(d, r, (size_t)n * sizeof(HALF));
}

} // namespace velk
