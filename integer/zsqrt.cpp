// Integer square roots with their remainder and rounding, and the perfect-square test.
#include "integer/zmath.h"
#include "integer/zkernel.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace velk {

namespace {

constexpr std::array<unsigned char, 4096> makesquaretable() {
    std::array<unsigned char, 4096> t{};
    for (unsigned y = 0; y < 4096; y++)
        t[(y * y) & 4095] = 1;
    return t;
}

// Entry x is 1 exactly when x is a square modulo 4096.
constexpr std::array<unsigned char, 4096> issq_mod4096 = makesquaretable();

constexpr int countset(const std::array<unsigned char, 4096> &t) {
    int n = 0;
    for (unsigned char c : t)
        n += c;
    return n;
}
static_assert(countset(issq_mod4096) == 684 && issq_mod4096[17] && !issq_mod4096[2]);

// The low k bits of the non-negative z.
void lowbits(ZVALUE z, long k, ZVALUE *res) {
    int64_t want = (k + BASEB - 1) / BASEB;
    LEN n = want < z.len ? (LEN)want : z.len;
    HALF *d = alloc(n);
    memcpy(d, z.digits, (size_t)n * sizeof(HALF));
    if (n == want && k % BASEB)
        d[n - 1] &= lowhalf[k % BASEB];
    n = zk_normlen(d, n);
    if (n == 1 && d[0] <= 1) {
        *res = d[0] ? _one_ : _zero_;
        free(d);
        return;
    }
    *res = ZVALUE{d, n, 0};
}

FULL isqrt64(FULL v) {
    FULL x = (FULL)sqrtl((long double)v);
    while (x > 0 && (unsigned __int128)x * x > v)
        x--;
    while ((unsigned __int128)(x + 1) * (x + 1) <= v)
        x++;
    return x;
}

// *r += 2s - 1: the remainder's change when the root steps down from s to s - 1.
static void addodd(ZVALUE *r, ZVALUE s) {
    ZVALUE s2, s1, r2;
    zshift(s, 1, &s2);
    zsub(s2, _one_, &s1);
    zadd(*r, s1, &r2);
    zrelease(s2);
    zrelease(s1);
    zrelease(*r);
    *r = r2;
}

// s = floor(sqrt(n)) and r = n - s^2 for n >= 0, by the recursive split into four
// quarters N = a3·b^3 + a2·b^2 + a1·b + a0 (b = 2^k, a3 >= b/4): the root of the top
// half, one division for the next k bits of root and at most one correction.
// N is n shifted left by 0 or 2 bits to make a3 large enough.
void sqrtrem(ZVALUE n, ZVALUE *s, ZVALUE *r) {
    long bits = ziszero(n) ? 0 : zhighbit(n) + 1;
    if (bits <= 64) {
        FULL v = ztou(n), x = isqrt64(v);
        utoz(x, s);
        utoz(v - x * x, r);
        return;
    }
    long k = (bits + 3) / 4;
    long c = (4 * k - bits) / 2;
    ZVALUE N = n;
    if (c)
        zshift(n, 2 * c, &N);
    ZVALUE hi, mid, a1, a0;
    zshift(N, -2 * k, &hi);
    zshift(N, -k, &mid);
    lowbits(mid, k, &a1);
    lowbits(N, k, &a0);
    zrelease(mid);
    if (c)
        zrelease(N);
    ZVALUE sp, rp;
    sqrtrem(hi, &sp, &rp);
    zrelease(hi);
    ZVALUE t, num, den, q, u;
    zshift(rp, k, &t);
    zadd(t, a1, &num);
    zrelease(t);
    zrelease(rp);
    zrelease(a1);
    zshift(sp, 1, &den);
    zdiv(num, den, &q, &u, 0);
    zrelease(num);
    zrelease(den);
    ZVALUE S, R, q2, t2;
    zshift(sp, k, &t);
    zadd(t, q, &S);
    zrelease(t);
    zrelease(sp);
    zshift(u, k, &t);
    zadd(t, a0, &t2);
    zrelease(t);
    zrelease(u);
    zrelease(a0);
    zsquare(q, &q2);
    zrelease(q);
    zsub(t2, q2, &R);
    zrelease(t2);
    zrelease(q2);
    if (zisneg(R)) {
        addodd(&R, S);
        ZVALUE s1;
        zsub(S, _one_, &s1);
        zrelease(S);
        S = s1;
    }
    if (c) {
        // N = n·4: with S = 2s + s0, n - s^2 = (R + s0·(2S - s0)) / 4.
        if (zisodd(S))
            addodd(&R, S);
        ZVALUE t3;
        zshift(S, -1, &t3);
        zrelease(S);
        S = t3;
        zshift(R, -2, &t3);
        zrelease(R);
        R = t3;
    }
    *s = S;
    *r = R;
}

} // namespace

// The square root of z >= 0, rounded by rnd: 0 when exact, else 1 when the result is
// floor(sqrt(z)) and -1 when it is one more. Bit 16 rounds to the nearest (there are
// no ties); otherwise bit 8 rounds up when the parity of the floor differs from
// bit 1, and without bit 8, bit 1 alone rounds up.
int zsqrt(ZVALUE z, ZVALUE *res, long rnd) {
    if (zisneg(z))
        math_error("Square root of negative number");
    if (ziszero(z)) {
        *res = _zero_;
        return 0;
    }
    ZVALUE s, r;
    sqrtrem(z, &s, &r);
    if (ziszero(r)) {
        *res = s;
        return 0;
    }
    bool up;
    if (rnd & 16)
        up = zrel(r, s) > 0;  // z > s^2 + s + 1/4 exactly when r > s
    else if (rnd & 8)
        up = zisodd(s) != ((rnd & 1) != 0);
    else
        up = (rnd & 1) != 0;
    zrelease(r);
    if (!up) {
        *res = s;
        return 1;
    }
    zadd(s, _one_, res);
    zrelease(s);
    return -1;
}

// TRUE when z is a perfect square. Zero low digits are even powers of two and are
// skipped; most non-squares fail the test of the low 12 bits.
int zissquare(ZVALUE z) {
    if (zisneg(z))
        return FALSE;
    if (z.len == 1 && z.digits[0] <= 1)
        return TRUE;
    LEN i = 0;
    while (z.digits[i] == 0)
        i++;
    if (!issq_mod4096[z.digits[i] & 4095])
        return FALSE;
    ZVALUE rest{z.digits + i, z.len - i, 0}, s;
    int exact = zsqrt(rest, &s, 0);
    zrelease(s);
    return exact == 0;
}

} // namespace velk
