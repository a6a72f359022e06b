// Integer number theory: factorials, permutations and binomial coefficients, the
// Jacobi symbol, Fibonacci numbers, and the removal and counting of factors.
#include "integer/zmath.h"
#include "integer/zkernel.h"

#include <cstdlib>
#include <cstring>

namespace velk {

namespace {

// A product of many factors built as a balanced tree, so that the big products are
// of operands of like size. Entries are partial products with their tree level; a
// new factor merges with the top while the levels agree, like a binary counter.
struct Product {
    ZVALUE v[64];
    int level[64];
    int n;
};

void productpush(Product *p, ZVALUE z) {
    int level = 0;
    while (p->n > 0 && p->level[p->n - 1] == level) {
        ZVALUE t;
        zmul(p->v[p->n - 1], z, &t);
        zrelease(p->v[--p->n]);
        zrelease(z);
        z = t;
        level++;
    }
    p->v[p->n] = z;
    p->level[p->n++] = level;
}

void productpushword(Product *p, FULL w) {
    ZVALUE z;
    utoz(w, &z);
    productpush(p, z);
}

// Multiplies f into the word accumulator *acc, pushing the accumulator first when
// the product would not fit a word.
void productmulword(Product *p, FULL *acc, FULL f) {
    if (f > MAXFULL / *acc) {
        productpushword(p, *acc);
        *acc = 1;
    }
    *acc *= f;
}

// The whole product (1 when there were no factors); the entries are consumed.
void productend(Product *p, ZVALUE *res) {
    if (p->n == 0) {
        *res = _one_;
        return;
    }
    ZVALUE acc = p->v[--p->n];
    while (p->n > 0) {
        ZVALUE t;
        zmul(p->v[--p->n], acc, &t);
        zrelease(p->v[p->n]);
        zrelease(acc);
        acc = t;
    }
    *res = acc;
}

// Value of a one-digit non-negative z, or -1 when it is 2^31 or more (or longer).
long smallvalue(ZVALUE z) {
    return zge31b(z) ? -1 : (long)z.digits[0];
}

// |z| < 2^63
bool fits63(ZVALUE z) {
    return z.len == 1 || (z.len == 2 && !(z.digits[1] & TOPHALF));
}

} // namespace

// n! for 0 <= n < 2^31. The odd parts of the factors are gathered into words, the
// words multiplied as a balanced tree, and all factors of two put back by one shift.
void zfact(ZVALUE n, ZVALUE *res) {
    if (zisneg(n))
        math_error("Negative argument for factorial");
    long m = smallvalue(n);
    if (m < 0)
        math_error("Very large factorial");
    Product p{};
    long twos = 0;
    FULL acc = 1;
    for (long i = m; i >= 2; i--) {
        FULL odd = (FULL)i;
        int tz = __builtin_ctzll(odd);
        twos += tz;
        odd >>= tz;
        if (odd == 1)
            continue;
        productmulword(&p, &acc, odd);
    }
    if (acc > 1)
        productpushword(&p, acc);
    ZVALUE prod;
    productend(&p, &prod);
    if (twos == 0) {
        *res = prod;
        return;
    }
    zshift(prod, twos, res);
    zrelease(prod);
}

// n!/(n - k)! = n·(n - 1)···(n - k + 1), for 0 <= k <= n and k < 2^31.
void zperm(ZVALUE n, ZVALUE k, ZVALUE *res) {
    if (zisneg(n) || zisneg(k))
        math_error("Negative argument for permutation");
    if (zrel(n, k) < 0)
        math_error("Second arg larger than first in permutation");
    long kk = smallvalue(k);
    if (kk < 0)
        math_error("Very large permutation");
    if (kk == 0) {
        *res = _one_;
        return;
    }
    Product p{};
    if (fits63(n)) {
        // n < 2^63: the factors are words; gather them into words below 2^63.
        FULL top = ztou(n), acc = 1;
        for (long i = 0; i < kk; i++) {
            productmulword(&p, &acc, top - (FULL)i);
        }
        if (acc > 1)
            productpushword(&p, acc);
    } else {
        ZVALUE f;
        zcopy(n, &f);
        for (long i = 0; i < kk; i++) {
            ZVALUE next;
            if (i + 1 < kk)
                zsub(f, _one_, &next);
            productpush(&p, f);
            f = next;
        }
    }
    productend(&p, res);
}

// *r = *r · num / den, a division known to be exact.
static void mulratio(ZVALUE *r, FULL num, FULL den) {
    ZVALUE a, d, q;
    zmuli(*r, (long)num, &a);
    utoz(den, &d);
    zequo(a, d, &q);
    zrelease(a);
    zrelease(d);
    zrelease(*r);
    *r = q;
}

// Factor counts from which the binomial coefficient is built from products instead
// of step by step.
constexpr long COMBTREE = 64;

// Odd numbers per window of the sieve that lists the primes of a coefficient.
constexpr FULL SIEVEODDS = 1 << 16;
static unsigned char combsieve[SIEVEODDS];

// C(n, c) for n < 2^32 as the product of its prime powers: p divides it as often as
// adding c and n - c in base p carries (Kummer), and each p^e is at most n. The
// primes come from a sieve of odd numbers in windows, with the odd primes of the
// table (all those up to the square root of n) crossing out their multiples. The
// products stay below the result's size.
static void combprimes(FULL n, FULL c, ZVALUE *res) {
    Product p{};
    FULL acc = 1;
    auto take = [&](FULL q) {
        FULL e = 1;
        for (FULL m = n / q, a = c / q, b = (n - c) / q; m > 0; m /= q, a /= q, b /= q) {
            for (FULL carries = m - a - b; carries > 0; carries--)
                e *= q;
        }
        if (e > 1)
            productmulword(&p, &acc, e);
    };
    take(2);
    // window w holds the odd numbers lo, lo + 2, ..., lo + 2 * (SIEVEODDS - 1)
    for (FULL lo = 3; lo <= n; lo += 2 * SIEVEODDS) {
        FULL hi = lo + 2 * (SIEVEODDS - 1);   // last odd number of the window
        memset(combsieve, 1, sizeof(combsieve));
        for (const unsigned short *q = smallprimes.data(); *q != 1; q++) {
            FULL pr = *q;
            if (pr * pr > hi)
                break;
            FULL first = pr * pr >= lo ? pr * pr : (lo + pr - 1) / pr * pr;
            if (!(first & 1))
                first += pr;
            for (FULL m = first; m <= hi; m += 2 * pr)
                combsieve[(m - lo) / 2] = 0;
        }
        for (FULL i = 0; i < SIEVEODDS && lo + 2 * i <= n; i++)
            if (combsieve[i])
                take(lo + 2 * i);
    }
    if (acc > 1)
        productpushword(&p, acc);
    productend(&p, res);
}

// The product loop of the binomial coefficient C(n, k) for n >= 0; see zcomb for the
// status. Each C(n, j) is an integer, so after multiplying by several consecutive
// factors of the numerator the product of the matching denominators divides exactly.
int zcombloop(ZVALUE n, ZVALUE k, ZVALUE *res) {
    if (zrel(k, n) > 0)
        return ZCOMB_ZERO;
    ZVALUE nk;
    zsub(n, k, &nk);
    long c;
    long ks = smallvalue(k), nks = smallvalue(nk);
    if (ks < 0) {
        c = nks;
    } else {
        c = (nks >= 0 && nks < ks) ? nks : ks;
    }
    zrelease(nk);
    if (c < 0)
        return ZCOMB_TOOBIG;
    if (c == 0)
        return ZCOMB_ONE;
    if (c == 1)
        return ZCOMB_N;
    // Stepping costs a pass over the growing result per factor, quadratic in c. When
    // the primes up to n are few beside the factors, the prime powers give the
    // result directly; otherwise n!/(n - c)! and c! as balanced products and one
    // exact division cost a few products of the result's size.
    if (c >= COMBTREE && n.len == 1 && (FULL)n.digits[0] / 16 <= (FULL)c) {
        combprimes(n.digits[0], (FULL)c, res);
        return ZCOMB_RES;
    }
    if (c >= COMBTREE) {
        ZVALUE cz, top, bottom;
        utoz((FULL)c, &cz);
        zperm(n, cz, &top);
        zfact(cz, &bottom);
        zrelease(cz);
        zequo(top, bottom, res);
        zrelease(top);
        zrelease(bottom);
        return ZCOMB_RES;
    }
    bool wordn = fits63(n);
    FULL nw = wordn ? ztou(n) : 0;
    ZVALUE r, t;
    zcopy(n, &r);
    zcopy(n, &t);
    // r = C(n, j) · num / den, with num and den the pending factors j+1 .. i.
    FULL num = 1, den = 1;
    for (long i = 2; i <= c; i++) {
        if (wordn) {
            FULL f = nw - (FULL)(i - 1);
            if (f > MAXFULL / num || (FULL)i > MAXFULL / den) {
                mulratio(&r, num, den);
                num = den = 1;
            }
            num *= f;
            den *= (FULL)i;
        } else {
            ZVALUE t1, a;
            zsub(t, _one_, &t1);
            zrelease(t);
            t = t1;
            zmul(r, t, &a);
            zrelease(r);
            r = a;
            if ((FULL)i > MAXFULL / den) {
                ZVALUE d, q;
                utoz(den, &d);
                zequo(r, d, &q);
                zrelease(d);
                zrelease(r);
                r = q;
                den = 1;
            }
            den *= (FULL)i;
        }
    }
    if (num > 1 || den > 1)
        mulratio(&r, num, den);
    zrelease(t);
    *res = r;
    return ZCOMB_RES;
}

// Binomial coefficient C(n, k) for any integer n, k; the status says where the answer
// is (ZCOMB_*). For n < 0, C(n, k) = (-1)^k C(|n| + k - 1, k).
int zcomb(ZVALUE n, ZVALUE k, ZVALUE *res) {
    if (zisneg(k))
        return ZCOMB_ZERO;
    bool kisone = zisone(k);
    if (!zisneg(n)) {
        if (zrel(k, n) > 0)
            return ZCOMB_ZERO;
        if (kisone)
            return ZCOMB_N;
        return zcombloop(n, k, res);
    }
    if (kisone)
        return ZCOMB_N;
    ZVALUE an = n, s, m;
    an.sign = 0;
    zadd(an, k, &s);
    zsub(s, _one_, &m);
    zrelease(s);
    int status = zcombloop(m, k, res);
    if (status == ZCOMB_N) {
        *res = m;
        status = ZCOMB_RES;
    } else {
        zrelease(m);
    }
    if (zisodd(k)) {
        if (status == ZCOMB_RES && !ziszero(*res))
            res->sign = !res->sign;
        else if (status == ZCOMB_ONE)
            status = ZCOMB_NEGONE;
    }
    return status;
}

// The Jacobi symbol (a/b) for odd b > 0, with two departures from the textbook symbol
// that callers rely on: a negative a gives 0 (not (-1/b)·(|a|/b)), and b = 1 gives 0
// for every a other than 1 (not 1). An even or negative b also gives 0.
int zjacobi(ZVALUE a, ZVALUE b) {
    if (zisneg(a) || ziszero(a) || zisneg(b) || ziseven(b))
        return 0;
    if (zisone(a))
        return 1;
    int result = 1;
    ZVALUE x, y;
    zcopy(a, &x);
    zcopy(b, &y);
    for (;;) {
        ZVALUE t;
        zmod(x, y, &t, 0);
        zrelease(x);
        x = t;
        if (ziszero(x)) {
            result = 0;
            break;
        }
        if (ziseven(x)) {
            long k = zlowbit(x);
            zshift(x, -k, &t);
            zrelease(x);
            x = t;
            HALF b8 = y.digits[0] & 7;
            if ((k & 1) && (b8 == 3 || b8 == 5))
                result = -result;
        }
        if (zisone(x))
            break;
        std::swap(x, y);
        if ((x.digits[0] & 3) == 3 && (y.digits[0] & 3) == 3)
            result = -result;
    }
    zrelease(x);
    zrelease(y);
    return result;
}

// F(n) for |n| < 2^31, with F(-n) = (-1)^(n+1) F(n). Doubling from the top bit with
// F(2m+1) = F(m)^2 + F(m+1)^2 and F(2m) = F(m+1)^2 - F(m-1)^2.
void zfib(ZVALUE n, ZVALUE *res) {
    if (zge31b(n))
        math_error("Very large Fibonacci number");
    long m = (long)n.digits[0];
    if (m == 0) {
        *res = _zero_;
        return;
    }
    if (m <= 2) {
        *res = _one_;
        if (zisneg(n) && m == 2)
            res->sign = 1;
        return;
    }
    ZVALUE fm1 = _zero_, f = _one_, fp1 = _one_;  // F(m-1), F(m), F(m+1) from m = 1
    int top = 63 - __builtin_clzll((FULL)m);
    for (int bit = top - 1; bit >= 0; bit--) {
        ZVALUE a, b, c, f2m1, f2m;
        zsquare(f, &a);
        zsquare(fp1, &b);
        zsquare(fm1, &c);
        zadd(a, b, &f2m1);
        zsub(b, c, &f2m);
        zrelease(a);
        zrelease(b);
        zrelease(c);
        zrelease(fm1);
        zrelease(f);
        zrelease(fp1);
        if ((m >> bit) & 1) {
            fm1 = f2m;
            f = f2m1;
            zadd(f2m, f2m1, &fp1);
        } else {
            zsub(f2m1, f2m, &fm1);
            f = f2m;
            fp1 = f2m1;
        }
    }
    zrelease(fm1);
    zrelease(fp1);
    if (zisneg(n) && !(m & 1))
        f.sign = 1;
    *res = f;
}

// |z| with every factor d removed, and how many were removed (signs ignored). A d
// that does not divide z gives 0 and |z|; |d| < 2 removes nothing. Divides by
// d, d^2, d^4, ... while they divide, then once by each of those on the way down.
long zfacrem(ZVALUE z, ZVALUE d, ZVALUE *res) {
    z.sign = 0;
    d.sign = 0;
    if (z.len < d.len || (zisodd(z) && ziseven(d)) || (d.len == 1 && d.digits[0] < 2) ||
        (z.len == d.len && z.digits[z.len - 1] < d.digits[d.len - 1])) {
        zcopy(z, res);
        return 0;
    }
    if (zisonebit(d)) {
        long e = zhighbit(d);
        long count = zlowbit(z) / e;
        zshift(z, -e * count, res);
        return count;
    }
    ZVALUE q, r;
    zdiv(z, d, &q, &r, 0);
    if (!ziszero(r)) {
        zrelease(q);
        zrelease(r);
        zcopy(z, res);
        return 0;
    }
    zrelease(r);
    ZVALUE pw[64];   // pw[j] = d^(2^j), each of which has divided once
    int np = 0;
    zcopy(d, &pw[np++]);
    long count = 1, step = 1;
    while (q.len >= 2 * (int64_t)pw[np - 1].len - 1 && np < 64) {
        ZVALUE sq, q2;
        zsquare(pw[np - 1], &sq);
        zdiv(q, sq, &q2, &r, 0);
        bool divides = ziszero(r);
        zrelease(r);
        if (!divides) {
            zrelease(q2);
            zrelease(sq);
            break;
        }
        zrelease(q);
        q = q2;
        pw[np++] = sq;
        step *= 2;
        count += step;
    }
    for (int j = np - 1; j >= 0; j--) {
        if (zabsrel(q, pw[j]) >= 0) {
            ZVALUE q2;
            zdiv(q, pw[j], &q2, &r, 0);
            if (ziszero(r)) {
                zrelease(q);
                q = q2;
                count += 1L << j;
            } else {
                zrelease(q2);
            }
            zrelease(r);
        }
        zrelease(pw[j]);
    }
    *res = q;
    return count;
}

// How many times d divides z: 0 when z = 0 or |d| < 2.
long zdivcount(ZVALUE z, ZVALUE d) {
    if (ziszero(z) || (d.len == 1 && d.digits[0] < 2))
        return 0;
    ZVALUE r;
    long count = zfacrem(z, d, &r);
    zrelease(r);
    return count;
}

// z1 with every prime factor it shares with z2 removed. The count is the number of
// division rounds (the removed part divides z2^count); a count of 0 leaves *res
// unwritten. The sign of the result follows the path taken: callers that need one
// take it from z1.
long zgcdrem(ZVALUE z1, ZVALUE z2, ZVALUE *res) {
    if (ziszero(z1) || ziszero(z2))
        math_error("Zero argument in call to zgcdrem!!!");
    if (zisunit(z2))
        return 0;
    ZVALUE m1 = z1, m2 = z2;
    m1.sign = m2.sign = 0;
    if (zisonebit(m2)) {
        long l = zlowbit(z1);
        if (l == 0)
            return 0;
        long r = zhighbit(m2);
        zshift(z1, -l, res);
        return (l + r - 1) / r;
    }
    if (zisonebit(m1)) {
        long l = zhighbit(m1);
        if (zisodd(z2) || l == 0)
            return 0;
        long t = zlowbit(z2);
        *res = _one_;
        return (l + t - 1) / t;
    }
    ZVALUE g;
    zgcd(z1, z2, &g);
    if (zisunit(g)) {
        zrelease(g);
        return 0;
    }
    ZVALUE s;
    zequo(z1, g, &s);
    long count = 1;
    ZVALUE r = g;
    while (!zisunit(r)) {
        ZVALUE t;
        long k = zfacrem(s, r, &t);
        if (k > 0) {
            zrelease(s);
            s = t;
            count += k;
        } else {
            zrelease(t);
        }
        ZVALUE r2;
        zgcd(s, r, &r2);
        zrelease(r);
        r = r2;
    }
    zrelease(r);
    *res = s;
    return count;
}

} // namespace velk
