// Integer powers, the table of powers of ten, integer logarithms, decimal digit
// counts and digits, and integer n-th roots.
#include "integer/zmath.h"
#include "integer/zkernel.h"

#include <cmath>
#include <cstdlib>

namespace velk {

ZVALUE tenpowtable[TEN_MAX + 1] = {{&_oneval_[9], 1, 0}};
SFULL power10cache[19];
int power10count = 0;

namespace {

// 10^(2^i) for i <= TEN_MAX, made by squaring on first need; a table entry, not to be
// released. Needing an entry past the table is `msg`.
ZVALUE tenpower2(int i, const char *msg) {
    if (i > TEN_MAX)
        math_error("%s", msg);
    tenpowtable[0] = _ten_;
    for (int j = 1; j <= i; j++)
        if (tenpowtable[j].len == 0)
            zsquare(tenpowtable[j - 1], &tenpowtable[j]);
    return tenpowtable[i];
}

// z^e for e >= 2 and |z| >= 2. Even bases lose their factors of two first, which
// come back as one shift; the odd part is raised by left-to-right binary powering.
void zpowlong(ZVALUE z, long e, ZVALUE *res) {
    int sign = z.sign && (e & 1);
    z.sign = 0;
    // z^e >= 2^(e·h): refuse what cannot be stored before working on it.
    long h = zhighbit(z);
    if ((unsigned __int128)e * (unsigned __int128)h / BASEB >= (unsigned __int128)MAXLEN)
        math_error("Not enough memory");
    long twos = zlowbit(z);
    ZVALUE odd;
    if (twos)
        zshift(z, -twos, &odd);
    else
        odd = z;
    ZVALUE r;
    if (zisunit(odd)) {
        r = _one_;
    } else {
        int top = 63 - __builtin_clzll((FULL)e);
        zsquare(odd, &r);
        if ((e >> (top - 1)) & 1) {
            ZVALUE t;
            zmul(r, odd, &t);
            zrelease(r);
            r = t;
        }
        for (int bit = top - 2; bit >= 0; bit--) {
            ZVALUE t;
            zsquare(r, &t);
            zrelease(r);
            r = t;
            if ((e >> bit) & 1) {
                zmul(r, odd, &t);
                zrelease(r);
                r = t;
            }
        }
    }
    if (twos) {
        zrelease(odd);
        ZVALUE t;
        zshift(r, twos * e, &t);
        zrelease(r);
        r = t;
    }
    r.sign = sign;
    *res = r;
}

void makepower10cache() {
    power10cache[0] = 1;
    for (int i = 1; i < 19; i++)
        power10cache[i] = power10cache[i - 1] * 10;
    power10count = 19;
}

} // namespace

// z^|e|; 0^0 is 0. The result is negative when z is negative and e odd.
void zpowi(ZVALUE z, ZVALUE e, ZVALUE *res) {
    int sign = z.sign && zisodd(e);
    if (ziszero(e)) {
        *res = ziszero(z) ? _zero_ : _one_;
        return;
    }
    if (ziszero(z)) {
        *res = _zero_;
        return;
    }
    if (zisunit(z)) {
        *res = _one_;
        res->sign = sign;
        return;
    }
    if (zge31b(e))
        math_error("Raising to very large power");
    long ev = (long)e.digits[0];
    if (z.len == 1 && (z.digits[0] == 2 || z.digits[0] == 10)) {
        if (z.digits[0] == 2)
            zbitvalue(ev, res);
        else
            ztenpow(ev, res);
        res->sign = sign;
        return;
    }
    ZVALUE t;
    switch (ev) {
    case 1:
        zcopy(z, res);
        return;
    case 2:
        zsquare(z, res);
        return;
    case 3:
        zsquare(z, &t);
        zmul(t, z, res);
        zrelease(t);
        return;
    case 4:
        zsquare(z, &t);
        zsquare(t, res);
        zrelease(t);
        return;
    default:
        zpowlong(z, ev, res);
    }
}

// 10^n, 1 for n < 1: the product of the table entries 10^(2^i) for the bits i of n.
void ztenpow(long n, ZVALUE *res) {
    if (n < 1) {
        *res = _one_;
        return;
    }
    const char *msg = "cannot compute 10^2^(TEN_MAX+1)";
    if (n >> (TEN_MAX + 1))
        math_error("%s", msg);
    ZVALUE r = _one_;
    for (int i = 0; n >> i; i++) {
        if (!((n >> i) & 1))
            continue;
        ZVALUE p = tenpower2(i, msg);
        if (zisunit(r)) {
            zcopy(p, &r);
        } else {
            ZVALUE t;
            zmul(r, p, &t);
            zrelease(r);
            r = t;
        }
    }
    *res = r;
}

// floor(log10 |z|) for z != 0; *exact (when given) tells whether |z| is a power of ten.
long zlog10(ZVALUE z, int *exact) {
    if (ziszero(z))
        math_error("Zero argument argument for zlog10");
    if (power10count == 0)
        makepower10cache();
    if (exact)
        *exact = 0;
    z.sign = 0;
    if (z.len == 1 || (z.len == 2 && !(z.digits[1] & TOPHALF))) {
        SFULL v = (SFULL)ztou(z);
        for (int h = 0; h < power10count; h++) {
            if (v == power10cache[h]) {
                if (exact)
                    *exact = 1;
                return h;
            }
            if (v < power10cache[h])
                return h - 1;
        }
    }
    // Entries up to the first one that may exceed |z|: its square would.
    const char *msg = "Maximum storable power of 10 reached!";
    int g = 0;
    for (;;) {
        ZVALUE p = tenpower2(g, msg);
        if (2 * (int64_t)p.len - 1 > z.len)
            break;
        g++;
    }
    while (zabsrel(tenpower2(g, msg), z) > 0) {
        if (--g < 0)
            math_error("fell off bottom of tenpower table!");
    }
    ZVALUE cur = tenpowtable[g];
    bool owned = false;
    long h = 1L << g;
    int rel = zabsrel(cur, z);
    for (int i = g - 1; rel != 0 && i >= 0; i--) {
        ZVALUE t;
        zmul(cur, tenpowtable[i], &t);
        int c = zabsrel(t, z);
        if (c > 0) {
            zrelease(t);
            continue;
        }
        if (owned)
            zrelease(cur);
        cur = t;
        owned = true;
        h += 1L << i;
        rel = c;
    }
    if (owned)
        zrelease(cur);
    if (rel == 0 && exact)
        *exact = 1;
    return h;
}

// floor(log_b |z|) for z != 0 and |b| >= 2. Divides by b^(2^i) from the largest
// power that fits down, setting bit i of the answer for each division.
long zlog(ZVALUE z, ZVALUE b) {
    z.sign = 0;
    b.sign = 0;
    if (ziszero(z) || (b.len == 1 && b.digits[0] < 2))
        math_error("Zero or too small argument argument for zlog!!!");
    int rel = zabsrel(z, b);
    if (rel < 0)
        return 0;
    if (rel == 0)
        return 1;
    if (zisonebit(b))
        return zhighbit(z) / zhighbit(b);
    if (b.len == 1 && b.digits[0] == 10)
        return zlog10(z, nullptr);
    ZVALUE pw[64];  // pw[i] = b^(2^i), each at most z
    int np = 0;
    zcopy(b, &pw[np++]);
    while (np < 64 && z.len >= 2 * (int64_t)pw[np - 1].len - 1) {
        ZVALUE sq;
        zsquare(pw[np - 1], &sq);
        if (zabsrel(sq, z) > 0) {
            zrelease(sq);
            break;
        }
        pw[np++] = sq;
    }
    ZVALUE cur;
    zcopy(z, &cur);
    long answer = 0;
    for (int i = np - 1; i >= 1; i--) {
        if (zabsrel(cur, pw[i]) >= 0) {
            ZVALUE q;
            zquo(cur, pw[i], &q, 0);
            zrelease(cur);
            cur = q;
            answer += 1L << i;
        }
        zrelease(pw[i]);
    }
    if (zabsrel(cur, b) >= 0)
        answer++;
    zrelease(pw[0]);
    zrelease(cur);
    return answer;
}

// Number of decimal digits of |z|; 1 for 0.
long zdigits(ZVALUE z) {
    if (z.len == 1 && z.digits[0] < 65536) {
        HALF d = z.digits[0];
        long n = 1;
        for (HALF p = 10; p <= d; p *= 10)
            n++;
        return n;
    }
    return zlog10(z, nullptr) + 1;
}

// The decimal digit of |z| at position n (0 = units); 0 past either end.
long zdigit(ZVALUE z, long n) {
    if (n < 0 || ziszero(z) || n / 10 >= z.len)
        return 0;
    z.sign = 0;
    if (n <= 3) {
        static const long p10[] = {1, 10, 100, 1000, 10000};
        return zmodi(z, p10[n + 1]) / p10[n];
    }
    ZVALUE p, q;
    ztenpow(n, &p);
    zquo(z, p, &q, 0);
    long d = zmodi(q, 10);
    zrelease(p);
    zrelease(q);
    return d;
}

namespace {

// Compares r^n with x (r < 2^64, log2 x = l2): -1, 0 or 1. Logarithms decide unless
// the two are close, so that a hopeless candidate costs no huge power.
int powrel(ZVALUE r, long n, ZVALUE x, long double l2) {
    long double lr = (long double)n * log2l((long double)ztou(r));
    long double margin = 1e-3L + l2 * 1e-15L;
    if (lr > l2 + margin)
        return 1;
    if (lr < l2 - margin)
        return -1;
    ZVALUE p;
    zpowlong(r, n, &p);
    int c = zrel(p, x);
    zrelease(p);
    return c;
}

// floor(x^(1/n)) for x >= 2^n and n >= 3. A short root comes from floating point
// (good to a few units at most) and is corrected by comparing powers. A long root
// comes from Newton's iteration, started just above the root from the root of x's
// leading part: it must start close, since from far above it falls only by a factor
// (n - 1)/n per step, and from below it overshoots by as much.
void rootfloor(ZVALUE x, long n, ZVALUE *res) {
    long h = zhighbit(x);
    long rootbits = h / n + 1;
    if (rootbits <= 60) {
        long sh = h - 63;  // log2 x from its top 64 bits
        ZVALUE t;
        if (sh > 0)
            zshift(x, -sh, &t);
        else
            t = x;
        long double l2 = log2l((long double)ztou(t)) + (long double)(sh > 0 ? sh : 0);
        if (sh > 0)
            zrelease(t);
        FULL est = (FULL)exp2l(l2 / (long double)n);
        ZVALUE r;
        utoz(est ? est : 1, &r);
        while (powrel(r, n, x, l2) > 0) {
            ZVALUE t2;
            zsub(r, _one_, &t2);
            zrelease(r);
            r = t2;
        }
        for (;;) {
            ZVALUE up;
            zadd(r, _one_, &up);
            if (powrel(up, n, x, l2) > 0) {
                zrelease(up);
                break;
            }
            zrelease(r);
            r = up;
        }
        *res = r;
        return;
    }
    long k = rootbits / 2;
    ZVALUE top, r0, r1, r;
    zshift(x, -(n * k), &top);
    rootfloor(top, n, &r0);
    zadd(r0, _one_, &r1);
    zshift(r1, k, &r);
    zrelease(top);
    zrelease(r0);
    zrelease(r1);
    // Stop when r = q, or on meeting again a value with r <= q: at or below the root
    // the next value is the root or above, and from above the values fall to it.
    ZVALUE seen = _zero_;
    for (;;) {
        ZVALUE p, q;
        zpowlong(r, n - 1, &p);
        zquo(x, p, &q, 0);
        zrelease(p);
        int c = zrel(r, q);
        if (c <= 0) {
            if (c == 0 || zcmp(r, seen) == 0) {
                zrelease(q);
                break;
            }
            zrelease(seen);
            zcopy(r, &seen);
        }
        ZVALUE a, s;
        zmuli(r, n - 1, &a);
        zadd(a, q, &s);
        zrelease(a);
        zrelease(q);
        zrelease(r);
        zdivi(s, n, &r);
        zrelease(s);
    }
    zrelease(seen);
    *res = r;
}

} // namespace

// The integer n-th root of z, truncated toward zero, with z's sign (odd n).
void zroot(ZVALUE z, ZVALUE n, ZVALUE *res) {
    if (zisneg(z) && ziseven(n))
        math_error("Even root of negative number");
    if (zisneg(n) || ziszero(n))
        math_error("Non-positive root");
    if (ziszero(z)) {
        *res = _zero_;
        return;
    }
    if (zisunit(n)) {
        zcopy(z, res);
        return;
    }
    int sign = z.sign;
    z.sign = 0;
    // The root is 1 exactly when |z| < 2^n, whatever the size of n.
    long h = zhighbit(z);
    if (n.len > 2 || (FULL)h < ztou(n)) {
        *res = _one_;
        res->sign = sign;
        return;
    }
    long nv = (long)ztou(n);  // at most h, so small
    if (nv == 2)
        zsqrt(z, res, 0);
    else
        rootfloor(z, nv, res);
    res->sign = sign && !ziszero(*res);
}

} // namespace velk
