// Rounding to multiples of a bound and to places, continued-fraction
// approximation and simplification, tolerance comparison, rational gcd and lcm,
// expansion lengths, and the handlers of frem, gcdrem, lfactor and ptest.
#include "rational/qmath.h"

namespace velk {

// The result shares z's digits and only its sign is cleared, so it must never be released on its
// own.
static ZVALUE zabs(ZVALUE z) {
    z.sign = 0;
    return z;
}

// ---- rounding

NUMBER *qmappr(NUMBER *q, NUMBER *e, long rnd) {
    if (qiszero(e))
        return qretain(q);
    if (qiszero(q))
        return qretain(&_qzero_);
    // k is q / e rounded by rnd, found as (q.num e.den) / (q.den e.num), and the result is k e;
    // for q = 7/3 and e = 1/2 this is 14 / 3, so k = 4 when the lower quotient is taken, and the
    // result is 2.
    ZVALUE x, y, k;
    zmul(q->num, e->den, &x);
    zmul(q->den, e->num, &y);
    zquo(x, y, &k, rnd);
    zrelease(x);
    zrelease(y);
    if (ziszero(k)) {
        zrelease(k);
        return qretain(&_qzero_);
    }
    ZVALUE k2, d2, num;
    // Dividing k by its gcd with e.den first leaves k2 e.num / d2 in lowest terms, since e.num and
    // e.den share no factor.
    zreduce(k, e->den, &k2, &d2);
    zrelease(k);
    zmul(k2, e->num, &num);
    zrelease(k2);
    return qfromparts(num, d2);
}

// places - 1 - ilog, refused when it leaves the range any power can have.
static long sigplaces(long places, long ilog) {
    // Widened so that places - 1 - ilog cannot overflow; the range also excludes LONG_MIN, which
    // qmapprunit refuses.
    __int128 n = (__int128)places - 1 - ilog;
    if (n > (__int128)LONG_MAX || n < -(__int128)LONG_MAX)
        math_error("Not enough memory");
    return (long)n;
}

// q rounded by qmappr to a multiple of unit(-places), unit being qtenpow or qbitvalue.
static NUMBER *qmapprunit(NUMBER *q, long places, long rnd, NUMBER *(*unit)(long)) {
    if (places == LONG_MIN)
        math_error("Not enough memory");
    NUMBER *e = unit(-places);
    NUMBER *r = qmappr(q, e, rnd);
    qrelease(e);
    return r;
}

// qround and qbround; with rnd bit 32, places counts significant digits via ilog.
static NUMBER *qroundunit(NUMBER *q, long places, long rnd, long (*ilog)(NUMBER *),
                          NUMBER *(*unit)(long)) {
    if (qiszero(q))
        return qretain(&_qzero_);
    // Significant-digit mode: for 1234.5 with places 2, qilog10 gives 3, places becomes -2 and the
    // unit is 100, so two significant digits remain.
    if (rnd & 32)
        places = sigplaces(places, ilog(q));
    return qmapprunit(q, places, rnd & 31, unit);
}

NUMBER *qround(NUMBER *q, long places, long rnd) {
    return qroundunit(q, places, rnd, qilog10, qtenpow);
}

NUMBER *qbround(NUMBER *q, long places, long rnd) {
    return qroundunit(q, places, rnd, qilog2, qbitvalue);
}

static long truncplaces(NUMBER *places) {
    // Only an integer of one digit is accepted, and its sign becomes the sign of the count.
    if (qisfrac(places) || places->num.len != 1)
        math_error("Bad number of places for qtrunc");
    long n = (long)places->num.digits[0];
    return places->num.sign ? -n : n;
}

NUMBER *qtrunc(NUMBER *q, NUMBER *places) {
    return qmapprunit(q, truncplaces(places), 2, qtenpow);
}

NUMBER *qbtrunc(NUMBER *q, NUMBER *places) {
    return qmapprunit(q, truncplaces(places), 2, qbitvalue);
}

// ---- continued fractions

// (h - t*hp) with t an integer; a fresh value.
static void zlessmul(ZVALUE h, ZVALUE t, ZVALUE hp, ZVALUE *res) {
    ZVALUE p;
    zmul(t, hp, &p);
    zsub(h, p, res);
    zrelease(p);
}

// The convergent state h(n-1), k(n-1), r(n-1) and h(n), k(n), r(n).
struct CFState {
    // h/k is the current convergent and hp/kp the previous one; the next partial quotient is rp /
    // r, and rn is the remainder that division leaves.
    ZVALUE hp, kp, rp, h, k, r;
    void release() {
        zrelease(hp); zrelease(kp); zrelease(rp);
        zrelease(h); zrelease(k); zrelease(r);
    }
};

NUMBER *qcfappr(NUMBER *q, NUMBER *e, long rnd) {
    if (qiszero(e) || qisint(q))
        return qretain(q);
    // A bound of at least 1 is read as a limit M on the denominator: e = 100 gives M = 100, and a
    // q whose denominator is 100 or less comes back unchanged.
    bool bound = zrel(e->num, e->den) >= 0;
    ZVALUE M = _zero_, X = _zero_, Y = _zero_;
    if (bound) {
        zquo(e->num, e->den, &M, 0);
        if (zrel(q->den, M) <= 0) {
            zrelease(M);
            return qretain(q);
        }
    } else {
        // The tolerance is |e'| * q.den = X / Y; a negative bound chooses a side
        // (below) but its size is its magnitude.
        NUMBER *ep = (rnd & 16) ? qscale(e, -1) : qretain(e);
        ZVALUE g, qd;
        zgcd(q->den, ep->den, &g);
        zequo(ep->den, g, &Y);
        zequo(q->den, g, &qd);
        zmul(zabs(ep->num), qd, &X);
        zrelease(g);
        zrelease(qd);
        qrelease(ep);
    }
    int d;
    // d picks the side of q: 0 asks for the nearest value, under bit 16 unless the denominator is
    // 2; otherwise e's sign sets d and bits 1, 2 and 4 flip it.
    if ((rnd & 16) && !(q->den.len == 1 && q->den.digits[0] == 2)) {
        d = 0;
    } else {
        d = qisneg(e) ? -1 : 1;
        if (rnd & 1)
            d = -d;
        if ((rnd & 2) && qisneg(q) != qisneg(e))
            d = -d;
        if ((rnd & 4) && qisneg(e))
            d = -d;
    }
    CFState s;
    s.hp = _one_;
    s.kp = _zero_;
    zcopy(q->den, &s.rp);
    // Start with the previous convergent 1/0 and the current one the integer quotient of q.num by
    // q.den over 1; the remainders are q.den and what that division leaves.
    zdiv(q->num, q->den, &s.h, &s.r, 0);
    s.k = _one_;

    ZVALUE t = _zero_, ch, ck, ph, pk;  // candidate and previous convergent
    ZVALUE hn, kn, rn;
    bool nearest_bound = false;
    NUMBER *result = nullptr;
    for (;;) {
        // Tolerance mode stops at the first convergent with X k >= Y r; t = (X k - Y r) / (X kp +
        // Y rp) then says how many times the previous convergent is taken off it.
        if (!bound && d >= 0) {
            ZVALUE xk, yr;
            zmul(X, s.k, &xk);
            zmul(Y, s.r, &yr);
            if (zrel(xk, yr) >= 0) {
                ZVALUE num, den, t1, t2;
                zsub(xk, yr, &num);
                zmul(X, s.kp, &t1);
                zmul(Y, s.rp, &t2);
                zadd(t1, t2, &den);
                zquo(num, den, &t, 0);
                zrelease(num); zrelease(den); zrelease(t1); zrelease(t2);
                zrelease(xk); zrelease(yr);
                ch = s.h; ck = s.k; ph = s.hp; pk = s.kp;
                break;
            }
            zrelease(xk);
            zrelease(yr);
        }
        if (ziszero(s.r)) {
            // q itself is the last convergent
            result = qretain(q);
            break;
        }
        ZVALUE a, t1;
        zdiv(s.rp, s.r, &a, &rn, 0);
        zmul(a, s.h, &t1);
        zadd(t1, s.hp, &hn);
        zrelease(t1);
        zmul(a, s.k, &t1);
        zadd(t1, s.kp, &kn);
        zrelease(t1);
        zrelease(a);
        // Once the next denominator reaches M the search ends: with d > 0 the current convergent
        // is the answer; otherwise the next convergent is used, less t multiples of the current
        // one, with t taken from (kn - M) / k.
        if (bound && zrel(kn, M) >= 0) {
            if (d > 0) {
                ZVALUE h, k;
                zcopy(s.h, &h);
                zcopy(s.k, &k);
                result = qfromparts(h, k);
                zrelease(hn); zrelease(kn); zrelease(rn);
                break;
            }
            ZVALUE diff;
            zsub(kn, M, &diff);
            zquo(diff, s.k, &t, 1);
            zrelease(diff);
            // the new convergent is the candidate, the current one the previous
            zrelease(s.hp); zrelease(s.kp); zrelease(s.rp);
            s.hp = s.h; s.kp = s.k; s.rp = s.r;
            s.h = hn; s.k = kn; s.r = rn;
            ch = s.h; ck = s.k; ph = s.hp; pk = s.kp;
            nearest_bound = d == 0;
            break;
        }
        d = -d;
        zrelease(s.hp); zrelease(s.kp); zrelease(s.rp);
        s.hp = s.h; s.kp = s.k; s.rp = s.r;
        s.h = hn; s.k = kn; s.r = rn;
    }
    if (result == nullptr) {
        ZVALUE h, k;
        if (ziszero(t)) {
            zcopy(ch, &h);
            zcopy(ck, &k);
        } else {
            zlessmul(ch, t, ph, &h);
            zlessmul(ck, t, pk, &k);
        }
        if (nearest_bound) {
            // r' = r(n+1) + t r(n): the previous convergent wins ties
            ZVALUE rr, l, rgt, t1;
            zmul(t, s.rp, &t1);
            zadd(s.r, t1, &rr);
            zrelease(t1);
            zmul(rr, pk, &l);
            zmul(s.rp, k, &rgt);
            if (zrel(l, rgt) >= 0) {
                zrelease(h);
                zrelease(k);
                zcopy(ph, &h);
                zcopy(pk, &k);
            }
            zrelease(rr); zrelease(l); zrelease(rgt);
        }
        result = qfromparts(h, k);
    }
    zrelease(t);
    // ch, ck, ph and pk alias fields of s, so s.release frees them as well.
    s.release();
    zrelease(M);
    zrelease(X);
    zrelease(Y);
    return result;
}

NUMBER *qcfsim(NUMBER *q, long rnd) {
    if (qiszero(q) && (rnd & 26))
        return qretain(&_qzero_);
    // s is the side: under bits 8 or 16 it is q's sign; otherwise it is bit 1, flipped by bit 2
    // when q is negative.
    int b1 = rnd & 1, b16 = (rnd & 16) != 0;
    int s;
    if (!(rnd & 24))
        s = b1 ^ ((rnd & 2) ? (int)qisneg(q) : 0);
    else
        s = qisneg(q);
    ZVALUE t, num;
    // For a denominator of 2 the result is the integer on the chosen side: 5/2 becomes 2 or 3.
    if (q->den.len == 1 && q->den.digits[0] == 2) {
        if (s == b16)
            zsub(q->num, _one_, &t);
        else
            zadd(q->num, _one_, &t);
        zshift(t, -1, &num);  // exact: the numerator is odd, t even
        zrelease(t);
        return qfromz(num);
    }
    if (qisint(q)) {
        // An integer moves by one toward the side, or goes to 0 when bits 8 and 16 together give
        // exactly 8.
        if ((rnd & 24) == 8)
            return qretain(&_qzero_);
        return s ? qinc(q) : qdec(q);
    }
    ZVALUE k, k2, p, den;
    // k is the inverse of num mod den, so (k num - 1) / den and ((den - k) num + 1) / den are
    // exact: for 3/7, k = 5 gives 2/5 below and 1/2 above.
    if (zmodinv(q->num, q->den, &k))
        math_error("Bad call to qcfsim");  // unreachable for a reduced fraction
    zsub(q->den, k, &k2);
    bool lower;
    // Without bits 8 and 16 the side s decides; with them the denominator decides: bit 16 clear
    // takes the smaller one (1/2 for 3/7) and bit 16 set takes the larger.
    if (!(rnd & 24))
        lower = s == 0;
    else
        lower = (b16 ^ (zrel(k, k2) < 0)) != 0;
    if (lower) {
        zmul(k, q->num, &p);
        zsub(p, _one_, &t);
        den = k;
        zrelease(k2);
    } else {
        zmul(k2, q->num, &p);
        zadd(p, _one_, &t);
        den = k2;
        zrelease(k);
    }
    zequo(t, q->den, &num);
    zrelease(p);
    zrelease(t);
    return qfromparts(num, den);
}

int qnear(NUMBER *a, NUMBER *b, NUMBER *e) {
    // A zero tolerance gives 0 for equal values and 1 otherwise; in every other case the result is
    // the sign of |a - b| - |e|.
    if (qiszero(e)) {
        if (a == b)
            return 0;
        return qcmp(a, b) ? 1 : 0;
    }
    if (a == b)
        return -1;
    NUMBER *d;
    if (qiszero(a))
        d = qqabs(b);
    else if (qiszero(b))
        d = qqabs(a);
    else {
        NUMBER *t = qsub(a, b);
        d = qqabs(t);
        qrelease(t);
    }
    NUMBER *ea = qqabs(e);
    int r = qrel(d, ea);
    qrelease(d);
    qrelease(ea);
    return r;
}

// ---- gcd and lcm

NUMBER *qgcd(NUMBER *a, NUMBER *b) {
    if (a == b)
        return qqabs(a);
    ZVALUE n, d;
    // For fractions the result is gcd(nums) / lcm(dens), for example gcd(1/2, 1/3) = 1/6; a shared
    // prime would have to divide both parts of one reduced operand, so the pair is in lowest
    // terms.
    if (qisfrac(a) || qisfrac(b)) {
        zgcd(a->num, b->num, &n);
        zlcm(a->den, b->den, &d);
        d.sign = 0;
        return qfromparts(n, d);
    }
    if (qiszero(a))
        return qqabs(b);
    if (qiszero(b))
        return qqabs(a);
    if (qisunit(a) || qisunit(b))
        return qretain(&_qone_);
    zgcd(a->num, b->num, &n);
    return qfromz(n);
}

// The unit shortcut holds only for an integer partner: lcm(1, 1/2) is 1.
NUMBER *qlcm(NUMBER *a, NUMBER *b) {
    if (qiszero(a) || qiszero(b))
        return qretain(&_qzero_);
    if (a == b || (qisunit(a) && qisint(b)))
        return qqabs(b);
    if (qisunit(b) && qisint(a))
        return qqabs(a);
    // lcm(nums) / gcd(dens): lcm(2/3, 4/9) = 4/3, which is 2 times 2/3 and 3 times 4/9.
    ZVALUE n, d;
    zlcm(a->num, b->num, &n);
    n.sign = 0;
    zgcd(a->den, b->den, &d);
    return qfromparts(n, d);
}

// ---- expansion lengths

long qdecplaces(NUMBER *q) {
    // An expansion ends only for den = 2^a 5^b, after max(a, b) places: 3/40 has a = 3 and b = 1,
    // and 0.075 has 3 places; any other denominator gives -1.
    if (qisint(q))
        return 0;
    ZVALUE rest;
    long c5 = zfacrem(q->den, zconst[5], &rest);
    long r = -1;
    if (zisonebit(rest) || zisone(rest)) {
        long c2 = zlowbit(rest);
        r = c5 > c2 ? c5 : c2;
    }
    zrelease(rest);
    return r;
}

long qplaces(NUMBER *q, ZVALUE base) {
    ZVALUE b = zabs(base);
    if (b.len == 1 && b.digits[0] <= 1)
        return -2;
    if (b.len == 1 && b.digits[0] == 10)
        return qdecplaces(q);
    if (qisint(q))
        return 0;
    // A power-of-two base 2^m needs den = 2^c, and then takes ceil(c / m) places: 1/8 in base 4
    // has c = 3 and m = 2, so 2 places, as in 0.02.
    if (zisonebit(b)) {
        if (!zisonebit(q->den))
            return -1;
        long m = zlowbit(b), c = zlowbit(q->den);
        return (c - 1) / m + 1;
    }
    ZVALUE rest;
    // A unit remainder after zgcdrem means den holds no prime outside the base, and count is then
    // the answer.
    long count = zgcdrem(q->den, b, &rest);
    if (count == 0)
        return -1;
    long r = zisunit(rest) ? count : -1;
    zrelease(rest);
    return r;
}

// ---- builtin handlers

int qprimetest(NUMBER *q, NUMBER *count, NUMBER *skip) {
    if (qisfrac(q) || qisfrac(count) || qisfrac(skip))
        math_error("Bad arguments for ptest");
    // The count must be below 2^24, and its sign is passed on to zptest.
    if (count->num.len > 1 || count->num.digits[0] >= (1U << 24))
        math_error("ptest count >= 2^24");
    long c = (long)count->num.digits[0];
    return zptest(q->num, count->num.sign ? -c : c, skip->num);
}

NUMBER *bi_frem(NUMBER *a, NUMBER *b) {
    if (qisfrac(a) || qisfrac(b))
        math_error("Non-integers for factor removal");
    // A zero b removes nothing and gives |a|; a zero a gives 0.
    if (qiszero(b))
        return qqabs(a);
    if (qiszero(a))
        return qretain(&_qzero_);
    ZVALUE r;
    long count = zfacrem(a->num, b->num, &r);
    if (zisunit(r)) {
        zrelease(r);
        return qretain(&_qone_);
    }
    // If nothing was removed from a nonnegative a, a itself is returned, retained, and no new
    // value is built.
    if (count == 0 && !qisneg(a)) {
        zrelease(r);
        return qretain(a);
    }
    r.sign = 0;
    return qfromz(r);
}

NUMBER *bi_gcdrem(NUMBER *a, NUMBER *b) {
    if (qisfrac(a) || qisfrac(b))
        math_error("Non-integers for gcdrem");
    if (qiszero(b))
        return qretain(&_qone_);
    if (qiszero(a))
        return qretain(&_qzero_);
    ZVALUE r;
    long count = zgcdrem(a->num, b->num, &r);
    if (count == 0)
        return qqabs(a);
    r.sign = 0;
    if (zisunit(r)) {
        zrelease(r);
        return qretain(&_qone_);
    }
    // A remainder as large as a returns |a| instead of a fresh value.
    if (zabsrel(r, a->num) == 0) {
        zrelease(r);
        return qqabs(a);
    }
    return qfromz(r);
}

NUMBER *bi_lfactor(NUMBER *a, NUMBER *n) {
    if (qisfrac(a) || qisfrac(n))
        math_error("Non-integers for lowfactor");
    long count = ztoi(n->num);
    // The unsigned cast turns a negative count into a huge one, so it hits the same error as a
    // count that is too large.
    if ((unsigned long)count >= 203280222UL)
        math_error("lowfactor count is too large");
    return utoq(zlfactor(a->num, count));
}

} // namespace velk
