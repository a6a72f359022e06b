// Rational number theory: epsilon, square roots to a bound, integer roots and
// logarithms, digits and bits, powers, factorials and their kin, and the numeric
// handlers of the builtins built on them.
#include "rational/qmath.h"
#include "values/config.h"

namespace velk {

// Copies z with its sign cleared; the copy points at the same digits as z, so callers use it only
// as a borrowed magnitude and never release it.
static ZVALUE zabs(ZVALUE z) {
    z.sign = 0;
    return z;
}

// Rejects a non-positive q even when no configuration exists. The new value is retained before the
// old one is released, so passing the current epsilon itself does not free it.
void setepsilon(NUMBER *q) {
    if (!qispos(q))
        math_error("Epsilon value must be greater than zero");
    long prec = qprecision(q);
    if (conf == nullptr)
        return;
    NUMBER *old = conf->epsilon;
    conf->epsilonprec = prec;
    conf->epsilon = qretain(q);
    if (old)
        qrelease(old);
}

// ---- square roots

// Rounds up or not on a tie between lower and lower + 1 (see qsqrt).
static bool sqrt_tie_up(long rnd, long t, bool nearest, int s, ZVALUE lower) {
    // With bit 8 set, the tie goes to the lower or upper value by parity. If t's low bit is 0 it
    // rounds up exactly when lower is odd, so the result is the even one of lower and lower + 1.
    // If that bit is 1, the result is the odd one.
    if (rnd & 8)
        return (t & 1) != (long)zisodd(lower);
    if (nearest)
        return true;
    // Outside nearest mode, the result rounds up when the requested sign s differs from t's low
    // bit.
    return s != (int)(t & 1);
}

NUMBER *qsqrt(NUMBER *q, NUMBER *eps, long rnd) {
    if (qisneg(q))
        math_error("Square root of negative number");
    if (qiszero(q))
        return qretain(&_qzero_);
    if (qiszero(eps))
        math_error("Zero epsilon for qsqrt");
    // s is the sign given to the root: bit 64 asks for the negative root.
    int s = (rnd & 64) != 0;
    long t;
    if (rnd & 8) {
        t = rnd & 25;
    } else {
        // Without bit 8, the low bit of the rounding selector flips with eps's sign. Bits 2 and 4
        // then add their own sign-dependent flips.
        t = (rnd & 25) ^ (qisneg(eps) ? 1 : 0);
    }
    if ((rnd & 2) && s != (int)qisneg(eps))
        t ^= 1;
    if ((rnd & 4) && qisneg(eps))
        t ^= 1;

    // For an integer q with eps 1, zsqrt's rounded integer root is the answer whether or not it is
    // exact.
    bool intone = qisint(q) && qisone(eps);
    // Bit 32 asks for an exact root when q is a rational square. The exact root is returned only
    // if both the numerator and, for a fraction, the denominator have exact roots. Otherwise
    // everything made here is released and the eps-based path runs.
    if ((rnd & 32) || intone) {
        ZVALUE v;
        int st = zsqrt(q->num, &v, t);
        if (intone) {
            if (s && !ziszero(v))
                v.sign = 1;
            return qfromz(v);
        }
        if (st == 0) {
            ZVALUE w = _one_;
            if (qisint(q) || zsqrt(q->den, &w, 0) == 0) {
                v.sign = s;
                return qfromparts(v, w);
            }
            zrelease(w);
        }
        zrelease(v);
    }

    // sqrt(q) / |eps| = sqrt(A / B)
    ZVALUE en = zabs(eps->num), ed = eps->den;
    ZVALUE A, B, t1, k;
    // A / B equals q / eps^2, so sqrt(A / B) counts multiples of |eps|. For q = 2 and eps = 1/10:
    // A = 100 * 2 = 200, B = 1. floor(sqrt(200)) = 14, and the result is 14/10 = 7/5.
    zsquare(ed, &t1);
    zmul(t1, q->num, &A);
    zrelease(t1);
    zsquare(en, &t1);
    zmul(t1, q->den, &B);
    zrelease(t1);
    // r = floor(sqrt(floor(A' / B))), A' being A, or 4A in nearest mode, where
    // r = floor(2 sqrt(A/B)) and an odd r means a half or above it
    bool nearest = (rnd & 16) != 0;
    ZVALUE a2 = A, quo, rem, r;
    // In nearest mode A is scaled by 4, so r = floor(2 sqrt(A/B)). For the example above, 4 * 200
    // = 800 gives r = 28. That is even, so k = 14 and nothing rounds up.
    if (nearest)
        zshift(A, 2, &a2);
    zdiv(a2, B, &quo, &rem, 0);
    // exact means B divides A' and the quotient is a perfect square. In nearest mode an odd, exact
    // r therefore marks a value lying exactly halfway.
    bool exact = zsqrt(quo, &r, 0) == 0 && ziszero(rem);
    if (nearest)
        zrelease(a2);
    zrelease(quo);
    zrelease(rem);
    bool up;
    if (nearest) {
        zshift(r, -1, &k);
        // An odd r puts the fraction at one half or above. Only the exact half goes to the tie
        // rule; anything above it rounds up.
        up = zisodd(r) && (!exact || sqrt_tie_up(rnd, t, true, s, k));
        zrelease(r);
    } else {
        k = r;
        // An exact root needs no rounding. Otherwise the tie rule chooses between floor and
        // ceiling of the root.
        up = !exact && sqrt_tie_up(rnd, t, false, s, k);
    }
    if (up) {
        zadd(k, _one_, &t1);
        zrelease(k);
        k = t1;
    }
    zrelease(A);
    zrelease(B);
    if (ziszero(k))
        return qretain(&_qzero_);
    // k * eps in lowest terms, negated for the negative root
    ZVALUE k2, d2, num;
    // Dividing k and ed by their gcd keeps the result in lowest terms. eps->num is already prime
    // to ed, and so to d2.
    zreduce(k, ed, &k2, &d2);
    zrelease(k);
    // The signed eps->num gives the product eps's sign, which s then flips for the negative root.
    zmul(k2, eps->num, &num);
    zrelease(k2);
    if (s)
        num.sign = !num.sign;
    return qfromparts(num, d2);
}

// A zero leg returns |other leg| exactly, without rounding to eps.
NUMBER *qhypot(NUMBER *a, NUMBER *b, NUMBER *eps) {
    if (qiszero(eps))
        math_error("Zero epsilon value for hypot");
    if (qiszero(a))
        return qqabs(b);
    if (qiszero(b))
        return qqabs(a);
    NUMBER *a2 = qsquare(a), *b2 = qsquare(b);
    NUMBER *sum = qqadd(a2, b2);
    qrelease(a2);
    qrelease(b2);
    NUMBER *ae = qqabs(eps);  // a length: the root is taken as a magnitude
    // Mode 24 sets bits 8 and 16: round to nearest, with t = 24 making ties go to an even multiple
    // of |eps|.
    NUMBER *r = qsqrt(sum, ae, 24);
    qrelease(ae);
    qrelease(sum);
    return r;
}

NUMBER *qlegtoleg(NUMBER *a, NUMBER *eps, int wantneg) {
    if (qiszero(eps))
        math_error("Zero epsilon value for legtoleg");
    // A leg of 1 or -1 gives 0 and a zero leg gives ±1, both exactly. Any other |a| >= 1 is
    // refused before the square is formed.
    if (qisunit(a))
        return qretain(&_qzero_);
    if (qiszero(a))
        return qretain(wantneg ? &_qnegone_ : &_qone_);
    NUMBER *ab = qqabs(a);
    int big = qreli(ab, 1) >= 0;
    qrelease(ab);
    if (big)
        math_error("Leg too large in legtoleg");
    NUMBER *a2 = qsquare(a);
    NUMBER *d = qsub(&_qone_, a2);
    qrelease(a2);
    NUMBER *ae = qqabs(eps);
    // The root is rounded as in qhypot, and negated afterwards when wantneg asks for the negative
    // leg.
    NUMBER *r = qsqrt(d, ae, 24);
    qrelease(ae);
    qrelease(d);
    if (wantneg) {
        NUMBER *n = qneg(r);
        qrelease(r);
        r = n;
    }
    return r;
}

// ---- powers

NUMBER *qpowi(NUMBER *q, NUMBER *e) {
    // Zero, unit and small exponents are answered from shared constants or existing values before
    // any power is built. A -1 base gives -1 only for an odd exponent.
    if (qisfrac(e))
        math_error("Raising number to fractional power");
    if (qiszero(q)) {
        if (qiszero(e))
            return qretain(&_qone_);
        if (qisneg(e))
            math_error("Zero raised to negative power");
        return qretain(&_qzero_);
    }
    if (qisunit(q))
        return qretain(qisneg(q) && qisodd(e) ? &_qnegone_ : &_qone_);
    if (qiszero(e))
        return qretain(&_qone_);
    if (qisone(e))
        return qretain(q);
    if (qisnegone(e))
        return qinv(q);
    ZVALUE num, den = _one_;
    zpowi(q->num, e->num, &num);
    // den stays the shared one for an integer base; only a fraction's denominator is raised.
    if (!zisunit(q->den))
        zpowi(q->den, e->num, &den);
    NUMBER *r = qalloc();
    // A negative exponent swaps numerator and denominator, moving the sign so the new denominator
    // stays positive. For example, num -8 and den 27 become num -27 and den 8.
    if (qisneg(e)) {
        int sign = num.sign;
        num.sign = 0;
        den.sign = sign;
        std::swap(num, den);
    }
    r->num = num;
    r->den = den;
    return r;
}

// ---- modular inverse and power: the representative of a residue r in [1, m)

static NUMBER *represent(ZVALUE r, ZVALUE m, bool negmod) {
    // d = m - r is the magnitude of the other representative, -d. Bit 16 picks the one of smaller
    // magnitude, using the h-versus-bit-1 test only on a tie. For m = 7 and r = 5, d = 2 wins and
    // -2 is returned. Without bit 16, that test alone decides the sign.
    long mode = curconf()->mod;
    ZVALUE d;
    zsub(m, r, &d);
    int h = (mode & 4) ? 0 : (negmod ? 1 : 0);
    bool neg;
    if (mode & 16) {
        int rel = zrel(r, d);
        neg = rel > 0 || (rel == 0 && h != (int)(mode & 1));
    } else {
        neg = h != (int)(mode & 1);
    }
    if (neg) {
        zrelease(r);
        d.sign = 1;
        return qfromz(d);
    }
    zrelease(d);
    return qfromz(r);
}

NUMBER *bi_minv(NUMBER *a, NUMBER *b) {
    if (qisfrac(a) || qisfrac(b))
        math_error("Non-integers for minv");
    // A zero modulus gives 1 only for a = 1, and 0 otherwise. A unit modulus gives 0, as does any
    // a for which zmodinv reports no inverse.
    if (qiszero(b))
        return qretain(qisone(a) ? &_qone_ : &_qzero_);
    if (qisunit(b))
        return qretain(&_qzero_);
    ZVALUE m = zabs(b->num), r;
    if (zmodinv(a->num, m, &r))
        return qretain(&_qzero_);
    if (ziszero(r))
        return qfromz(r);
    return represent(r, m, qisneg(b));
}

NUMBER *bi_pmod(NUMBER *a, NUMBER *b, NUMBER *c) {
    if (qisfrac(a) || qisfrac(b) || qisfrac(c))
        math_error("Non-integers for pmod");
    if (qisneg(b))
        math_error("Negative power for pmod");
    // Only a modulus of +1 short-cuts to 0. A zero modulus falls back to the plain power, and c's
    // sign is passed on to choose the representative.
    if (qisone(c))
        return qretain(&_qzero_);
    if (qiszero(c))
        return qpowi(a, b);
    ZVALUE m = zabs(c->num), r;
    zpowermod(a->num, b->num, m, &r);
    if (ziszero(r))
        return qfromz(r);
    return represent(r, m, qisneg(c));
}

// ---- integer roots

// num / den of q as an integer under rounding rnd: for an integer q its own
// numerator, borrowed (*owned false), else a new quotient.
static ZVALUE qintquo(NUMBER *q, long rnd, bool *owned) {
    *owned = qisfrac(q);
    // For an integer q, q's own numerator is returned, so the caller must not release it.
    if (!*owned)
        return q->num;
    ZVALUE t;
    zquo(q->num, q->den, &t, rnd);
    return t;
}

NUMBER *bi_isqrt(NUMBER *q) {
    if (qisneg(q))
        math_error("Square root of negative number");
    if (qiszero(q))
        return qretain(&_qzero_);
    bool own;
    ZVALUE t = qintquo(q, 0, &own), r;
    zsqrt(t, &r, 0);
    if (own)
        zrelease(t);
    return qfromz(r);
}

NUMBER *bi_iroot(NUMBER *q, NUMBER *n) {
    if (qisfrac(n) || !qispos(n))
        math_error("Taking number to bad root value");
    // A value of 1 or 0 is its own root for any n, and n = 2 goes to bi_isqrt.
    if (qisone(q))
        return qretain(q);
    if (qiszero(q))
        return qretain(&_qzero_);
    if (qcmpi(n, 2) == 0)
        return bi_isqrt(q);
    // zroot's refusal (the floor of a negative q is negative), made before the
    // quotient exists that it would leave behind.
    if (qisneg(q) && ziseven(n->num))
        math_error("Even root of negative number");
    bool own;
    ZVALUE ip = qintquo(q, 0, &own), r;
    // The n = 1 test follows the quotient, so an owned quotient is handed back rather than
    // released.
    if (qisone(n))
        return own ? qfromz(ip) : qretain(q);
    zroot(ip, n->num, &r);
    if (own)
        zrelease(ip);
    return qfromz(r);
}

int qissquare(NUMBER *q) {
    if (!zissquare(q->num))
        return FALSE;
    // The denominator is tested only for a fraction.
    return qisint(q) || zissquare(q->den);
}

// ---- integer logarithms

long qilog2(NUMBER *q) {
    if (qiszero(q))
        math_error("Zero argument for ilog2");
    long bn = zhighbit(q->num);
    if (qisint(q))
        return bn;
    long bd = zhighbit(q->den);
    ZVALUE n = zabs(q->num), t;
    int rel;
    // The side with fewer high bits is shifted so both share a top bit. rel < 0 then means the
    // aligned ratio is below 1. For example, q = 3/8: 3 << 2 = 12 > 8, giving 1 - 3 = -2.
    if (bd >= bn) {
        zshift(n, bd - bn, &t);
        rel = zrel(t, q->den);
    } else {
        zshift(q->den, bn - bd, &t);
        rel = zrel(n, t);
    }
    zrelease(t);
    return rel < 0 ? bn - bd - 1 : bn - bd;
}

// floor(log |q|) by the given integer logarithm, for a nonzero q.
static long qilogwith(NUMBER *q, long (*zl)(ZVALUE, ZVALUE), ZVALUE base) {
    ZVALUE n = zabs(q->num), t;
    if (qisint(q))
        return zl(n, base);
    // For |q| > 1, the truncated quotient has the same floor logarithm.
    if (zrel(n, q->den) > 0) {
        zquo(n, q->den, &t, 0);
        long r = zl(t, base);
        zrelease(t);
        return r;
    }
    // For |q| < 1 the answer is -zl(t) - 1, with t the truncated den / n. A reduced n > 1 never
    // divides den, so that truncation is strict. With n = 1, den - 1 is used so exact powers come
    // out right: for 1/100, t = 99 gives -2, not -3.
    if (zisunit(n))
        zsub(q->den, _one_, &t);
    else
        zquo(q->den, n, &t, 0);
    long r = -zl(t, base) - 1;
    zrelease(t);
    return r;
}

// Adapts zlog10 to the shared signature; the base argument is ignored.
static long zlog10b(ZVALUE z, ZVALUE) { return zlog10(z, nullptr); }

long qilog10(NUMBER *q) {
    if (qiszero(q))
        math_error("Zero argument for ilog10");
    return qilogwith(q, zlog10b, _ten_);
}

NUMBER *qilog(NUMBER *q, ZVALUE base) {
    if (qisone(q))
        return qretain(&_qzero_);
    // Zero has no logarithm and yields nullptr.
    if (qiszero(q))
        return nullptr;
    return itoq(qilogwith(q, zlog, base));
}

long qdigits(NUMBER *q, ZVALUE base) {
    // Any |q| < 1 counts as one digit.
    if (zabsrel(q->num, q->den) < 0)
        return 1;
    bool own;
    ZVALUE t = qintquo(q, 2, &own);
    long r = zlog(t, base) + 1;
    if (own)
        zrelease(t);
    return r;
}

// ---- digits and bits

NUMBER *qdigit(NUMBER *q, ZVALUE n, ZVALUE base) {
    ZVALUE b = zabs(base);
    // A base of magnitude under 2 yields nullptr. Negative n asks for digits after the point,
    // which an integer lacks.
    if (zrel(b, _two_) < 0)
        return nullptr;
    if (qiszero(q) || (qisint(q) && zisneg(n)))
        return qretain(&_qzero_);
    if (!zisneg(n) && zge31b(n))
        return qretain(&_qzero_);
    // q = N * b^c / D with D prime to b
    ZVALUE N, D;
    long c = 0;
    bool ownD = false;
    if (zdivides(q->num, b)) {
        c = zfacrem(q->num, b, &N);
        D = q->den;
    } else {
        long g = 0;
        if (!zisunit(q->den))
            g = zgcdrem(q->den, b, &D);
        // T collects the part of den made of b's primes, and f = b^g / T. Then q = (num * f) / (D
        // * b^g), giving N = num * f and c = -g.
        if (g > 0) {
            ZVALUE T, bg, f;
            zequo(q->den, D, &T);
            ZVALUE ge = {nullptr, 1, 0};
            itoz(g, &ge);
            zpowi(b, ge, &bg);
            zrelease(ge);
            zequo(bg, T, &f);
            zmul(q->num, f, &N);
            zrelease(T);
            zrelease(bg);
            zrelease(f);
            c = -g;
            ownD = true;
        } else {
            zcopy(q->num, &N);
            D = q->den;
        }
    }
    ZVALUE cz, e, digit;
    itoz(c, &cz);
    // The digit is floor(N * b^e / D) mod b. For e > 0, N * b^e is a multiple of b, so the
    // quotient is congruent to -R * D^-1 mod b, with R the remainder.
    zsub(cz, n, &e);  // c - n
    zrelease(cz);
    if (zispos(e)) {
        if (zisunit(D)) {
            digit = _zero_;
        } else {
            // R = N * b^e mod D; the digit is -R / D mod b
            ZVALUE p, nm, R, dinv, prod;
            zpowermod(b, e, D, &p);
            zmul(N, p, &nm);
            zmod(nm, D, &R, 0);
            zmodinv(D, b, &dinv);
            zmul(R, dinv, &prod);
            // Negates the product unless it is zero, forming -R * D^-1 before the final reduction
            // into [0, b).
            prod.sign = !prod.sign && !ziszero(prod);
            zmod(prod, b, &digit, 0);
            zrelease(p);
            zrelease(nm);
            zrelease(R);
            zrelease(dinv);
            zrelease(prod);
        }
    } else {
        // n >= c: floor(N / (D * b^(n - c))) mod b; a power above |N| leaves 0 or -1
        e.sign = 0;
        // b >= 2 makes b^e >= 2^e. Once e exceeds N's bit count + 1 the floor is 0 or -1, whose
        // digit is 0 or b - 1.
        if (zge31b(e) || (long)e.digits[0] > zhighbit(N) + 1) {
            if (zisneg(N))
                zsub(b, _one_, &digit);
            else
                digit = _zero_;
        } else {
            ZVALUE p, dp, quo;
            zpowi(b, e, &p);
            zmul(D, p, &dp);
            zquo(N, dp, &quo, 0);
            zmod(quo, b, &digit, 0);
            zrelease(p);
            zrelease(dp);
            zrelease(quo);
        }
    }
    zrelease(e);
    zrelease(N);
    if (ownD)
        zrelease(D);
    return qfromz(digit);
}

int qisset(NUMBER *q, long n) {
    if (qiszero(q))
        return FALSE;
    if (n < 0 && qisint(q))
        return FALSE;
    // bit n of the truncated |q|, or bit 0 of the truncated |q| * 2^-n
    NUMBER *s = n >= 0 ? qretain(q) : qscale(q, n == LONG_MIN ? LONG_MAX : -n);
    bool own;
    ZVALUE t = qintquo(s, 2, &own);
    int r = n >= 0 ? zisset(t, n) : zisodd(t);
    if (own)
        zrelease(t);
    qrelease(s);
    return r;
}

// ---- factorials and their kin

// fn of the integer q as a rational; a fraction is refused with msg.
static NUMBER *qintfunc(NUMBER *q, const char *msg, void (*fn)(ZVALUE, ZVALUE *)) {
    // The integer's numerator goes to fn, and fn's result becomes the rational.
    if (qisfrac(q))
        math_error("%s", msg);
    ZVALUE r;
    fn(q->num, &r);
    return qfromz(r);
}

NUMBER *qfact(NUMBER *q) {
    // 0 and 1 return the shared one before the integer check.
    if (qiszero(q) || qisone(q))
        return qretain(&_qone_);
    return qintfunc(q, "Non-integral factorial", zfact);
}

NUMBER *bi_pfact(NUMBER *q) { return qintfunc(q, "Non-integral factorial", zpfact); }
NUMBER *bi_lcmfact(NUMBER *q) { return qintfunc(q, "Non-integral lcmfact", zlcmfact); }

// first * (first + step) * ... * (first + (count - 1) * step) for count >= 1.
static NUMBER *qstepprod(NUMBER *first, long step, long count) {
    // A count of 1 returns first itself. For first 5, step -1 and count 3: 5 * 4 * 3 = 60.
    NUMBER *p = qretain(first), *f = qretain(first);
    for (long i = 1; i < count; i++) {
        NUMBER *next = qaddi(f, step);
        qrelease(f);
        f = next;
        NUMBER *np = qmul(p, f);
        qrelease(p);
        p = np;
    }
    qrelease(f);
    return p;
}

NUMBER *bi_perm(NUMBER *a, NUMBER *b) {
    if (qisfrac(b))
        math_error("Non-integral second arg for permutation");
    if (qiszero(b))
        return qretain(&_qone_);
    if (qisone(b))
        return qretain(a);
    // For non-negative integers the integer permutation count is used, and b > a gives 0.
    // Otherwise the falling product a(a - 1)...(a - k + 1) is built.
    if (qisint(a) && !qisneg(a) && !qisneg(b)) {
        if (qrel(b, a) > 0)
            return qretain(&_qzero_);
        ZVALUE r;
        zperm(a->num, b->num, &r);
        return qfromz(r);
    }
    if (zge31b(b->num))
        math_error("Too large arg2 for permutation");
    long k = (long)b->num.digits[0];
    // A negative b uses k = |b| and gives 1 / ((a + 1)(a + 2)...(a + k)). For a = 3 and b = -2
    // that is 1/20.
    if (qisneg(b)) {
        NUMBER *a1 = qaddi(a, 1);
        NUMBER *p = qstepprod(a1, 1, k);
        qrelease(a1);
        NUMBER *r = qinv(p);
        qrelease(p);
        return r;
    }
    return qstepprod(a, -1, k);
}

NUMBER *qcomb(NUMBER *q, NUMBER *k) {
    if (qisfrac(k) || qisneg(k))
        math_error("Bad second arg in call to qcomb!");
    if (qisint(q)) {
        ZVALUE r;
        // zcomb's code picks a shared constant, q itself, or the computed r. Any other code yields
        // nullptr.
        switch (zcomb(q->num, k->num, &r)) {
        case 0: return qretain(&_qzero_);
        case 1: return qretain(&_qone_);
        case -1: return qretain(&_qnegone_);
        case 2: return qretain(q);
        case 3: return qfromz(r);
        default: return nullptr;
        }
    }
    if (zge31b(k->num))
        return nullptr;
    long n = (long)k->num.digits[0];
    if (n == 0)
        return qretain(&_qone_);
    if (n == 1)
        return qretain(q);
    NUMBER *r = qretain(q), *f = qretain(q);
    // Each step multiplies by the next falling factor and divides by i, so r is q(q - 1)...(q - i
    // + 1) / i!. For q = 1/2 and k = 2: (1/2)(-1/2) / 2 = -1/8.
    for (long i = 2; i <= n; i++) {
        NUMBER *next = qdec(f);
        qrelease(f);
        f = next;
        NUMBER *t = qmul(r, f);
        qrelease(r);
        r = qdivi(t, i);
        qrelease(t);
    }
    qrelease(f);
    return r;
}

NUMBER *bi_jacobi(NUMBER *a, NUMBER *b) {
    if (qisfrac(a) || qisfrac(b))
        math_error("Non-integral arguments for jacobi");
    // Only integers are accepted; zjacobi's result is returned as a rational.
    return itoq(zjacobi(a->num, b->num));
}

NUMBER *bi_fib(NUMBER *n) { return qintfunc(n, "Non-integral Fibonacci number", zfib); }

} // namespace velk
