// The probable-prime test for integers of any size (trial division, then
// Miller-Rabin rounds in plain or Montgomery form) and the searches for the next
// and previous member of a residue class that passes it.
#include "integer/zmath.h"
#include "values/config.h"

namespace velk {

// Where the bases of the rounds come from: skip 0 draws them from the generator,
// skip 1 walks the primes 2, 3, 5, ..., any other skip counts up from skip mod z.
enum class BaseKind { RANDOM, PRIMES, COUNT };

static BaseKind basekind(ZVALUE skip) {
    if (ziszero(skip))
        return BaseKind::RANDOM;
    return zisone(skip) ? BaseKind::PRIMES : BaseKind::COUNT;
}

// The base of prime round i (i >= 1 after the base 2), or 0 once the primes run out
// or reach the limit.
static FULL primebase(long i, ZVALUE n) {
    FULL limit = (n.len == 1 && n.digits[0] < MAX_MAP_VAL + 1) ? n.digits[0] : MAX_MAP_VAL + 1;
    if (i == 0)
        return 2;
    if (i - 1 >= (long)smallprimes.size())
        return 0;
    FULL p = smallprimes[i - 1];
    return (p == 1 || p >= limit) ? 0 : p;
}

// n - 1 = d * 2^h with d odd.
static void splitpower(ZVALUE nm1, ZVALUE *d, long *h) {
    *h = zlowbit(nm1);
    zshift(nm1, -*h, d);
}

// One round in plain arithmetic; TRUE when it passes.
static int plainround(ZVALUE base, ZVALUE n, ZVALUE nm1, ZVALUE d, long h) {
    ZVALUE x, t;
    zpowermod(base, d, n, &x);
    int pass = zisone(x);
    for (long j = 1; !pass; j++) {
        if (zcmp(x, nm1) == 0) {
            pass = TRUE;
            break;
        }
        if (j >= (h > 1 ? h : 1))
            break;
        zsquare(x, &t);
        zrelease(x);
        zmod(t, n, &x, 0);
        zrelease(t);
        if (zisone(x))
            break;
    }
    zrelease(x);
    return pass;
}

// TRUE when |z| passes: trial division by the primes to 101 (skipped for a negative
// count), then |count| Miller-Rabin rounds with the bases chosen by skip.
int zptest(ZVALUE z, long count, ZVALUE skip) {
    ZVALUE n = {z.digits, z.len, 0};
    if (n.len == 1 && n.digits[0] < 2)
        return FALSE;
    if (ziseven(n))
        return n.len == 1 && n.digits[0] == 2;
    if (n.len == 1 && n.digits[0] == 3)
        return TRUE;
    if (count < 0) {
        count = -count;
    } else {
        if (n.len == 1)
            return zisprime(n);
        if (smallfactor(n, 101) != 0)
            return FALSE;
        if (count == 0)
            return TRUE;
    }
    if (n.len < curconf()->redc2)
        return zredcptest(n, count, skip);

    ZVALUE nm1, d, base = _zero_;
    long h;
    zsub(n, _one_, &nm1);
    splitpower(nm1, &d, &h);
    BaseKind kind = basekind(skip);
    int result = TRUE;
    for (long i = 0; i < count; i++) {
        if (kind == BaseKind::RANDOM) {
            zrelease(base);
            zrandrange(_two_, nm1, &base);
        } else if (kind == BaseKind::PRIMES) {
            FULL p = primebase(i, n);
            if (p == 0)
                break;
            zrelease(base);
            utoz(p, &base);
        } else {
            // Kept reduced below n; a base that is a multiple of n says nothing about
            // n, so its round counts as passed.
            ZVALUE t;
            if (i == 0) {
                if (!zisneg(skip) && zrel(skip, n) < 0)
                    zcopy(skip, &t);
                else
                    zmod(skip, n, &t, 0);
            } else {
                zadd(base, _one_, &t);
                if (zcmp(t, n) == 0) {
                    zrelease(t);
                    t = _zero_;
                }
            }
            zrelease(base);
            base = t;
            if (ziszero(base))
                continue;
        }
        if (!plainround(base, n, nm1, d, h)) {
            result = FALSE;
            break;
        }
    }
    zrelease(base);
    zrelease(nm1);
    zrelease(d);
    return result;
}

// One round in Montgomery form; one and minusone are the REDC forms of 1 and -1.
static int redcround(REDC *rp, ZVALUE base, ZVALUE d, long h, ZVALUE one, ZVALUE minusone) {
    ZVALUE x, t;
    zredcpower(rp, base, d, &x);
    int pass = zcmp(x, one) == 0;
    for (long j = 1; !pass; j++) {
        if (zcmp(x, minusone) == 0) {
            pass = TRUE;
            break;
        }
        if (j >= (h > 1 ? h : 1))
            break;
        zredcsquare(rp, x, &t);
        zrelease(x);
        x = t;
        if (zcmp(x, one) == 0)
            break;
    }
    zrelease(x);
    return pass;
}

// The rounds of zptest with every value in Montgomery form for the odd |z|.
int zredcptest(ZVALUE z, long count, ZVALUE skip) {
    ZVALUE n = {z.digits, z.len, 0};
    REDC *rp = zredcalloc(n);
    ZVALUE one = rp->redcone, minusone, nm1, d, base = _zero_;
    long h;
    zsub(n, one, &minusone);
    zsub(n, _one_, &nm1);
    splitpower(nm1, &d, &h);
    BaseKind kind = basekind(skip);
    int result = TRUE;
    for (long i = 0; i < count; i++) {
        ZVALUE t;
        if (kind == BaseKind::RANDOM) {
            zrelease(base);
            do {
                zrandrange(_one_, n, &base);
                if (zcmp(base, one) != 0 && zcmp(base, minusone) != 0)
                    break;
                zrelease(base);
            } while (true);
        } else if (kind == BaseKind::PRIMES) {
            FULL p = primebase(i, n);
            if (p == 0)
                break;
            ZVALUE zp;
            utoz(p, &zp);
            zrelease(base);
            zredcencode(rp, zp, &base);
            zrelease(zp);
        } else {
            if (i == 0) {
                zredcencode(rp, skip, &t);
            } else {
                zadd(base, one, &t);
                if (zrel(t, n) >= 0) {
                    ZVALUE u;
                    zsub(t, n, &u);
                    zrelease(t);
                    t = u;
                }
            }
            zrelease(base);
            base = t;
            if (ziszero(base))
                continue;  // a multiple of n: passed, as in zptest
        }
        if (!redcround(rp, base, d, h, one, minusone)) {
            result = FALSE;
            break;
        }
    }
    zrelease(base);
    zrelease(minusone);
    zrelease(nm1);
    zrelease(d);
    zredcfree(rp);
    return result;
}

// *a = *a + b (or - b), releasing the old value.
static void addto(ZVALUE *a, ZVALUE b, bool subtract) {
    ZVALUE t;
    if (subtract)
        zsub(*a, b, &t);
    else
        zadd(*a, b, &t);
    zrelease(*a);
    *a = t;
}

static bool coprime(ZVALUE a, ZVALUE b) {
    ZVALUE g;
    zgcd(a, b, &g);
    bool one = zisone(g);
    zrelease(g);
    return one;
}

// The distance between members of one class modulo m that share a parity: 2m for an
// odd m, m itself for an even one; a fresh value.
static ZVALUE candstep(ZVALUE m) {
    ZVALUE step;
    if (zisodd(m))
        zshift(m, 1, &step);
    else
        zcopy(m, &step);
    return step;
}

// The smallest integer above z that is = res (mod |mod|) and passes
// zptest(., count, skip): TRUE with it in *cand, else FALSE (*cand not written).
// A modulus of 0 asks about res alone.
int znextcand(ZVALUE z, long count, ZVALUE skip, ZVALUE res, ZVALUE mod, ZVALUE *cand) {
    ZVALUE m = {mod.digits, mod.len, 0};  // a negative modulus names the same classes
    if (ziszero(m)) {
        if (zrel(res, z) <= 0 || !zptest(res, count, skip))
            return FALSE;
        zcopy(res, cand);
        return TRUE;
    }
    if (ziszero(z) && zisone(m)) {
        zcopy(_two_, cand);
        return TRUE;
    }
    ZVALUE diff, r, c;
    zsub(res, z, &diff);
    zmod(diff, m, &r, 0);
    zrelease(diff);
    zadd(z, ziszero(r) ? m : r, &c);
    zrelease(r);
    if (zptest(c, count, skip)) {
        *cand = c;
        return TRUE;
    }
    if (!coprime(c, m)) {
        zrelease(c);
        return FALSE;
    }
    if (ziseven(c)) {
        addto(&c, m, false);
        if (zptest(c, count, skip)) {
            *cand = c;
            return TRUE;
        }
    }
    ZVALUE step = candstep(m);
    do
        addto(&c, step, false);
    while (!zptest(c, count, skip));
    zrelease(step);
    *cand = c;
    return TRUE;
}

// The largest integer below z that is = res (mod |mod|), not negative, and passes
// zptest(., count, skip); results as for znextcand.
int zprevcand(ZVALUE z, long count, ZVALUE skip, ZVALUE res, ZVALUE mod, ZVALUE *cand) {
    ZVALUE m = {mod.digits, mod.len, 0};
    if (ziszero(m)) {
        if (ztest(res) <= 0 || zrel(res, z) >= 0 || !zptest(res, count, skip))
            return FALSE;
        zcopy(res, cand);
        return TRUE;
    }
    ZVALUE diff, r, c;
    zsub(z, res, &diff);
    zmod(diff, m, &r, 0);
    zrelease(diff);
    zsub(z, ziszero(r) ? m : r, &c);
    zrelease(r);
    if (zisneg(c)) {
        zrelease(c);
        return FALSE;
    }
    if (zptest(c, count, skip)) {
        *cand = c;
        return TRUE;
    }
    if (!coprime(c, m)) {
        // Every member of the class shares a factor with the modulus: the only
        // candidates are the least non-negative member and, when that is 0, the
        // modulus itself, which must still lie below z.
        ZVALUE r0;
        zmod(c, m, &r0, 0);
        zrelease(c);
        if (zptest(r0, count, skip)) {
            *cand = r0;
            return TRUE;
        }
        bool zero = ziszero(r0);
        zrelease(r0);
        if (zero && zrel(m, z) < 0 && zptest(m, count, skip)) {
            zcopy(m, cand);
            return TRUE;
        }
        return FALSE;
    }
    if (ziseven(c)) {
        addto(&c, m, true);
        if (zisneg(c)) {
            zrelease(c);
            return FALSE;
        }
        if (zptest(c, count, skip)) {
            *cand = c;
            return TRUE;
        }
    }
    ZVALUE step = candstep(m);
    bool found;
    do {
        addto(&c, step, true);
        found = !zisneg(c) && zptest(c, count, skip);
    } while (!found && !zisneg(c));
    zrelease(step);
    if (found) {
        *cand = c;
        return TRUE;
    }
    // Stepping by twice an odd modulus passes over the even member between: it
    // matters only when that member is the prime 2.
    addto(&c, m, false);
    if (c.len == 1 && c.digits[0] == 2 && !c.sign) {
        *cand = c;
        return TRUE;
    }
    zrelease(c);
    return FALSE;
}

} // namespace velk
