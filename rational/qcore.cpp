// Rational core: the record allocator and free list, shared rationals, conversions,
// exact arithmetic, quotient and remainder by rounding mode, comparisons and
// bitwise operations on integer-valued rationals.
#include "rational/qmath.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace velk {

// ---- shared rationals

static HALF initeps_den[2] = {0, 1};
static HALF lge_num[1] = {36744};
static HALF lge_den[1] = {25469};

// Each shared constant starts with one reference that no release is meant to take away; qfreenum
// restores the count and refuses if one ever reaches zero.
#define QCONST(n, d) NUMBER{n, d, 1, nullptr}
// The constants point at the digits of _oneval_, so the digit of each is whatever _oneval_ holds
// at the index used; none of them owns its digits.
NUMBER _qzero_ = QCONST((ZVALUE{_zeroval_, 1, 0}), (ZVALUE{_oneval_, 1, 0}));
NUMBER _qone_ = QCONST((ZVALUE{_oneval_, 1, 0}), (ZVALUE{_oneval_, 1, 0}));
NUMBER _qtwo_ = QCONST((ZVALUE{&_oneval_[1], 1, 0}), (ZVALUE{_oneval_, 1, 0}));
NUMBER _qthree_ = QCONST((ZVALUE{&_oneval_[2], 1, 0}), (ZVALUE{_oneval_, 1, 0}));
NUMBER _qfour_ = QCONST((ZVALUE{&_oneval_[3], 1, 0}), (ZVALUE{_oneval_, 1, 0}));
NUMBER _qten_ = QCONST((ZVALUE{&_oneval_[9], 1, 0}), (ZVALUE{_oneval_, 1, 0}));
NUMBER _qnegone_ = QCONST((ZVALUE{_oneval_, 1, 1}), (ZVALUE{_oneval_, 1, 0}));
NUMBER _qonehalf_ = QCONST((ZVALUE{_oneval_, 1, 0}), (ZVALUE{&_oneval_[1], 1, 0}));
NUMBER _qneghalf_ = QCONST((ZVALUE{_oneval_, 1, 1}), (ZVALUE{&_oneval_[1], 1, 0}));
// The denominator's two digits are stored low first, so it is one digit base (2^32 when HALF is 32
// bits wide, as the shifts by 32 elsewhere assume).
NUMBER _qinitepsilon_ = QCONST((ZVALUE{_oneval_, 1, 0}), (ZVALUE{initeps_den, 2, 0}));
NUMBER _qlge_ = QCONST((ZVALUE{lge_num, 1, 0}), (ZVALUE{lge_den, 1, 0}));
#undef QCONST

// The nine shared constants that shownumbers lists first; _qinitepsilon_ and _qlge_ are static but
// are not listed.
NUMBER *const qconstants[QCONSTCOUNT] = {
    &_qzero_, &_qone_, &_qtwo_, &_qthree_, &_qfour_, &_qten_, &_qnegone_, &_qonehalf_, &_qneghalf_,
};

// Compares addresses only, so a pool record equal in value to a constant is not static.
bool qisstatic(const NUMBER *q) {
    for (NUMBER *c : qconstants)
        if (q == c)
            return true;
    return q == &_qinitepsilon_ || q == &_qlge_;
}

// ---- allocator

NUMBER *freenumlist = nullptr;
// Only its address is used: a record whose next field equals qconstmark is reported through
// qconst_released when it is freed.
static NUMBER constmarkrec;
NUMBER *const qconstmark = &constmarkrec;
// A record may be marked only once this is set, since qfreenum calls it without a check.
void (*qconst_released)(NUMBER *q) = nullptr;
// Every block ever allocated, kept so shownumbers can walk all records by position; blocks are
// never returned.
NUMBER **numblocks = nullptr;
long numblockcount = 0;

// Called only when the free list is empty, so pointing freenumlist at the new block loses nothing.
// Each record starts with zero links, which shownumbers reads as free.
static void qrefill() {
    NUMBER *block = (NUMBER *)malloc(sizeof(NUMBER) * NNALLOC);
    if (block == nullptr)
        math_error("Not enough memory");
    for (long i = 0; i < NNALLOC; i++) {
        block[i].links = 0;
        block[i].next = i + 1 < NNALLOC ? &block[i + 1] : nullptr;
    }
    NUMBER **grown = (NUMBER **)realloc(numblocks, sizeof(NUMBER *) * (size_t)(numblockcount + 1));
    if (grown == nullptr) {
        // The block is freed before the error so a failed bookkeeping step leaves no block outside
        // numblocks.
        free(block);
        math_error("Cannot allocate new number block");
    }
    numblocks = grown;
    numblocks[numblockcount++] = block;
    freenumlist = block;
}

// A fresh record holds the integer 1 over shared digits, so callers may overwrite num and den
// without releasing anything first.
NUMBER *qalloc(void) {
    if (freenumlist == nullptr)
        qrefill();
    NUMBER *q = freenumlist;
    freenumlist = q->next;
    q->next = nullptr;
    q->links = 1;
    q->num = _one_;
    q->den = _one_;
    return q;
}

// A static rational whose count has been released to zero is put back to one
// reference and refused: on the free list it would be handed out and written.
void qfreenum(NUMBER *q) {
    if (q == nullptr)
        math_error("Calling qfreenum with null argument!!!");
    if (q->links != 0)
        math_error("Calling qfreenum with nozero links!!!");
    if (qisstatic(q)) {
        q->links = 1;
        math_error("Calling qfreenum with a static number!!!");
    }
    // The callback sees the record before its digits are released.
    if (q->next == qconstmark) {
        q->next = nullptr;
        qconst_released(q);
    }
    zrelease(q->num);
    zrelease(q->den);
    // The next field doubles as the free-list link, which is why qalloc clears it.
    q->next = freenumlist;
    freenumlist = q;
}

// Every qalloc or qretain must be matched by one call here; the record returns to the pool when
// its count reaches zero.
void qrelease(NUMBER *q) {
    if (--q->links > 0)
        return;
    qfreenum(q);
}

// A denominator of 1 is left as the shared _one_ from qalloc instead of being copied.
NUMBER *qcopy(NUMBER *q) {
    NUMBER *r = qalloc();
    zcopy(q->num, &r->num);
    if (!zisunit(q->den))
        zcopy(q->den, &r->den);
    return r;
}

// A new record owning num and den (both already reduced).
static NUMBER *qmake(ZVALUE num, ZVALUE den) {
    NUMBER *r = qalloc();
    r->num = num;
    r->den = den;
    return r;
}

// A record over digits owned elsewhere, for an operand that lives on the stack:
// it is never released, so it must never be handed back as a result.
static NUMBER qview(ZVALUE num, ZVALUE den) {
    // Links start at 1 and no release is meant to reach it: one would drop it to zero and qfreenum
    // would push a stack address onto the free list.
    return NUMBER{num, den, 1, nullptr};
}

// Consumes num. Zero, 1 and -1 come back as shared constants, so for example a result of -1 is
// _qnegone_ and not a new record.
NUMBER *qfromz(ZVALUE num) {
    if (ziszero(num) || zisunit(num)) {
        NUMBER *c = ziszero(num) ? &_qzero_ : (num.sign ? &_qnegone_ : &_qone_);
        zrelease(num);
        return qretain(c);
    }
    return qmake(num, _one_);
}

// Consumes both parts without reducing them; a unit denominator turns the value into an integer.
NUMBER *qfromparts(ZVALUE num, ZVALUE den) {
    if (zisunit(den)) {
        zrelease(den);
        return qfromz(num);
    }
    return qmake(num, den);
}

// ---- conversions

NUMBER *itoq(long i) {
    // Only these five values are shared; any other integer gets its own record.
    switch (i) {
    case -1: return qretain(&_qnegone_);
    case 0: return qretain(&_qzero_);
    case 1: return qretain(&_qone_);
    case 2: return qretain(&_qtwo_);
    case 10: return qretain(&_qten_);
    }
    NUMBER *q = qalloc();
    itoz(i, &q->num);
    return q;
}

// Nullptr means no shared constant exists, so the caller allocates.
static NUMBER *qsharedpos(FULL u) {
    switch (u) {
    case 0: return qretain(&_qzero_);
    case 1: return qretain(&_qone_);
    case 2: return qretain(&_qtwo_);
    case 10: return qretain(&_qten_);
    }
    return nullptr;
}

NUMBER *utoq(FULL u) {
    if (NUMBER *c = qsharedpos(u))
        return c;
    NUMBER *q = qalloc();
    utoz(u, &q->num);
    return q;
}

// Negative values are never shared here, so stoq(-1) gives a fresh record while itoq(-1) gives
// _qnegone_.
NUMBER *stoq(SFULL s) {
    if (s >= 0)
        if (NUMBER *c = qsharedpos((FULL)s))
            return c;
    NUMBER *q = qalloc();
    stoz(s, &q->num);
    return q;
}

// Subtracting in unsigned arithmetic gives the magnitude even for LONG_MIN, where negating the
// long would overflow: LONG_MIN maps to 2^63.
static FULL ulabs(long v) {
    return v < 0 ? FULL(0) - (FULL)v : (FULL)v;
}

// n/d from magnitudes already in lowest terms and a sign.
static NUMBER *qfromwords(FULL n, FULL d, int sign) {
    // Only integers can be shared constants; n is never zero here because both callers return zero
    // first.
    if (d == 1) {
        if (sign && n == 1)
            return qretain(&_qnegone_);
        if (!sign)
            if (NUMBER *c = qsharedpos(n))
                return c;
    }
    NUMBER *q = qalloc();
    utoz(n, &q->num);
    q->num.sign = sign;
    if (d != 1)
        utoz(d, &q->den);
    return q;
}

// The sign is the exclusive or of the two signs. Example: iitoq(4, -6) gives un 4, ud 6, g 2, so
// 2/3 with sign 1, which is -2/3.
NUMBER *iitoq(long n, long d) {
    if (d == 0)
        math_error("Division by zero");
    if (n == 0)
        return qretain(&_qzero_);
    FULL un = ulabs(n), ud = ulabs(d);
    FULL g = fullgcd(un, ud);
    return qfromwords(un / g, ud / g, (n < 0) != (d < 0));
}

NUMBER *uutoq(FULL n, FULL d) {
    if (d == 0)
        math_error("Division by zero");
    if (n == 0)
        return qretain(&_qzero_);
    FULL g = fullgcd(n, d);
    return qfromwords(n / g, d / g, 0);
}

// The floor of q (rounding 0) converted by conv, which saturates.
template <typename T>
static T qfloorconv(NUMBER *q, T (*conv)(ZVALUE)) {
    // An integer needs no division and is converted directly.
    if (qisint(q))
        return conv(q->num);
    ZVALUE t;
    zquo(q->num, q->den, &t, 0);
    T v = conv(t);
    zrelease(t);
    return v;
}

long qtoi(NUMBER *q) { return qfloorconv(q, ztoi); }
FULL qtou(NUMBER *q) { return qfloorconv(q, ztou); }
SFULL qtos(NUMBER *q) { return qfloorconv(q, ztos); }

// A power of two with more bits than any integer may hold is refused up front,
// so that no count wraps on the way to the digit allocator.
static void checkbits(FULL bits) {
    // A value of bits bits needs bits/32 + 1 digits; 64 bits, for example, asks for 3.
    if (bits / 32 + 1 > (FULL)MAXLEN)
        math_error("Not enough memory");
}

// A negative n puts the power in the denominator over the numerator 1 from qalloc: n = -3 gives
// 1/8.
NUMBER *qbitvalue(long n) {
    if (n == 0)
        return qretain(&_qone_);
    FULL k = ulabs(n);
    checkbits(k);
    NUMBER *q = qalloc();
    zbitvalue((long)k, n > 0 ? &q->num : &q->den);
    return q;
}

// 10^k needs about k * log2(10) bits; refuse what cannot fit in MAXLEN digits.
void qchecktenpow(FULL k) {
    // The cap keeps the scaled count small; k = 100 gives 100 * 3321928095 / 10^9 = 332 bits,
    // which checkbits turns into 11 digits.
    if (k > 10000000000ULL)
        math_error("Not enough memory");
    checkbits((FULL)(((unsigned __int128)k * 3321928095ULL) / 1000000000ULL));
}

NUMBER *qtenpow(long n) {
    if (n == 0)
        return qretain(&_qone_);
    FULL k = ulabs(n);
    qchecktenpow(k);
    NUMBER *q = qalloc();
    ztenpow((long)k, n > 0 ? &q->num : &q->den);
    return q;
}

// ---- arithmetic

static NUMBER *qaddnz(NUMBER *a, NUMBER *b);

// A zero operand hands back the other one retained, so the result may be the very record passed
// in.
NUMBER *qqadd(NUMBER *a, NUMBER *b) {
    if (qiszero(a))
        return qretain(b);
    if (qiszero(b))
        return qretain(a);
    return qaddnz(a, b);
}

// a + b for nonzero a and b: always a new record.
static NUMBER *qaddnz(NUMBER *a, NUMBER *b) {
    // Three cases: two integers, one integer, and two fractions, which reduce by the gcd of the
    // denominators.
    ZVALUE num, den, t1, t2;
    if (qisint(a) && qisint(b)) {
        zadd(a->num, b->num, &num);
        return qmake(num, _one_);
    }
    if (qisint(b) || qisint(a)) {
        if (qisint(a))
            std::swap(a, b);
        // a is the fraction: na + da * nb over da, already in lowest terms
        zmul(a->den, b->num, &t1);
        zadd(a->num, t1, &num);
        zrelease(t1);
        zcopy(a->den, &den);
        return qmake(num, den);
    }
    // Coprime denominators make the plain cross sum already lowest.
    ZVALUE g1;
    zgcd(a->den, b->den, &g1);
    if (zisone(g1)) {
        zmul(a->num, b->den, &t1);
        zmul(a->den, b->num, &t2);
        zadd(t1, t2, &num);
        zrelease(t1);
        zrelease(t2);
        zmul(a->den, b->den, &den);
        zrelease(g1);
        return qmake(num, den);
    }
    // After removing g1, only a factor of g1 can be shared by t and the denominator. Example: 1/6
    // + 1/10 gives g1 2, da1 3, db1 5, t 8, g2 2, so 4 over 3 * 5, which is 4/15.
    ZVALUE da1, db1, t, g2;
    zequo(a->den, g1, &da1);
    zequo(b->den, g1, &db1);
    zmul(a->num, db1, &t1);
    zmul(b->num, da1, &t2);
    zadd(t1, t2, &t);
    zrelease(t1);
    zrelease(t2);
    zgcd(t, g1, &g2);
    zrelease(g1);
    if (zisone(g2)) {
        zmul(da1, b->den, &den);
        num = t;
    } else {
        ZVALUE db2;
        zequo(t, g2, &num);
        zrelease(t);
        zequo(b->den, g2, &db2);
        zmul(da1, db2, &den);
        zrelease(db2);
    }
    zrelease(g2);
    zrelease(da1);
    zrelease(db1);
    return qmake(num, den);
}

// A zero result stays the shared zero, so its sign is never set.
NUMBER *qneg(NUMBER *a) {
    if (qiszero(a))
        return qretain(&_qzero_);
    NUMBER *r = qcopy(a);
    r->num.sign = !r->num.sign;
    return r;
}

// The same record on both sides is zero without arithmetic; a zero a is answered before the view
// because qaddnz wants both operands nonzero.
NUMBER *qsub(NUMBER *a, NUMBER *b) {
    if (a == b)
        return qretain(&_qzero_);
    if (qiszero(b))
        return qretain(a);
    if (qisint(a) && qisint(b)) {
        ZVALUE num;
        zsub(a->num, b->num, &num);
        return qmake(num, _one_);
    }
    if (qiszero(a))
        return qneg(b);
    // -b over b's own digits: neither operand is zero, so the sum is a new record.
    NUMBER nb = qview(ZVALUE{b->num.digits, b->num.len, !b->num.sign}, b->den);
    return qaddnz(a, &nb);
}

// gcd(num ± den, den) equals gcd(num, den), so the result stays in lowest terms; a result of 0 or
// ±1 is still a new record.
static NUMBER *qincdec(NUMBER *a, bool inc) {
    ZVALUE num, den;
    if (inc)
        zadd(a->num, a->den, &num);
    else
        zsub(a->num, a->den, &num);
    zcopy(a->den, &den);
    return qmake(num, den);
}

NUMBER *qinc(NUMBER *a) { return qincdec(a, true); }
NUMBER *qdec(NUMBER *a) { return qincdec(a, false); }

// An integer view over stack digits, for operations that never hand their second
// operand back (callers make sure of that).
struct QTemp {
    // Digits low first, with length 1 when the high half is zero. q points into d, so a QTemp must
    // not be copied and must outlive every use of q. For 2^63, d is {0, 2^31} and the length is 2.
    HALF d[2];
    NUMBER q;
    explicit QTemp(FULL mag, int sign)
        : d{(HALF)mag, (HALF)(mag >> 32)},
          q(qview(ZVALUE{d, (LEN)(d[1] ? 2 : 1), sign}, _one_)) {}
};

// qaddnz wants both operands nonzero, and a sum that retained its second operand
// would hand back the stack temporary; so a zero a is answered here.
NUMBER *qaddi(NUMBER *a, long n) {
    if (n == 1)
        return qinc(a);
    if (n == -1)
        return qdec(a);
    if (n == 0)
        return qretain(a);
    if (qiszero(a))
        return itoq(n);
    QTemp t(ulabs(n), n < 0);
    return qaddnz(a, &t.q);
}

// Cross-cancels before multiplying so the product needs no gcd. Example: 4/9 times 3/8 cancels 4
// and 3, giving 1 * 1 over 3 * 2, which is 1/6.
NUMBER *qmul(NUMBER *a, NUMBER *b) {
    if (qiszero(a) || qiszero(b))
        return qretain(&_qzero_);
    if (qisone(a))
        return qretain(b);
    if (qisone(b))
        return qretain(a);
    ZVALUE num, den;
    if (qisint(a) && qisint(b)) {
        zmul(a->num, b->num, &num);
        return qmake(num, _one_);
    }
    if (ziszero(a->den) || ziszero(b->den))
        math_error("Division by zero");
    ZVALUE n1 = a->num, d2 = b->den, n2 = b->num, d1 = a->den, g;
    bool own_n1 = false, own_d2 = false, own_n2 = false, own_d1 = false;
    // A unit numerator or denominator cannot share a factor, so the gcd is skipped.
    if (!zisunit(n1) && !zisunit(d2)) {
        zgcd(n1, d2, &g);
        if (!zisone(g)) {
            zequo(a->num, g, &n1);
            zequo(b->den, g, &d2);
            own_n1 = own_d2 = true;
        }
        zrelease(g);
    }
    if (!zisunit(n2) && !zisunit(d1)) {
        zgcd(n2, d1, &g);
        if (!zisone(g)) {
            zequo(b->num, g, &n2);
            zequo(a->den, g, &d1);
            own_n2 = own_d1 = true;
        }
        zrelease(g);
    }
    zmul(n1, n2, &num);
    zmul(d1, d2, &den);
    // Only the parts made by zequo are released; the others are still the operands' own digits.
    if (own_n1) zrelease(n1);
    if (own_d2) zrelease(d2);
    if (own_n2) zrelease(n2);
    if (own_d1) zrelease(d1);
    return qmake(num, den);
}

// Only the denominator needs cancelling against n, since an integer times n stays an integer.
NUMBER *qmuli(NUMBER *a, long n) {
    if (n == 0 || qiszero(a))
        return qretain(&_qzero_);
    if (n == 1)
        return qretain(a);
    ZVALUE num, den;
    if (qisint(a)) {
        zmuli(a->num, n, &num);
        return qmake(num, _one_);
    }
    // LONG_MIN cannot be made positive as a long, so it goes through qmul as the two-digit value
    // 2^63 with a minus sign.
    if (n == LONG_MIN) {
        QTemp t(ulabs(n), 1);
        return qmul(a, &t.q);
    }
    long m = (long)ulabs(n);
    // gcd(den mod m, m) equals gcd(den, m). Example: 5/6 times 4 gives g 2, numerator 5 * 2 = 10
    // and denominator 3, so 10/3.
    long g = longgcd(zmodi(a->den, m), m);
    zmuli(a->num, n / g, &num);
    if (g == 1)
        zcopy(a->den, &den);
    else
        zdivi(a->den, g, &den);
    return qmake(num, den);
}

// Squaring keeps lowest terms; a denominator of 1 stays the shared _one_.
NUMBER *qsquare(NUMBER *a) {
    if (qiszero(a))
        return qretain(&_qzero_);
    if (qisunit(a))
        return qretain(&_qone_);
    ZVALUE num, den = _one_;
    zsquare(a->num, &num);
    if (!zisunit(a->den))
        zsquare(a->den, &den);
    return qmake(num, den);
}

// The sign moves to the new numerator and the new denominator is kept positive; 1 and -1 are their
// own inverses.
NUMBER *qinv(NUMBER *a) {
    if (qiszero(a))
        math_error("Division by zero");
    if (qisunit(a))
        return qretain(qisneg(a) ? &_qnegone_ : &_qone_);
    NUMBER *r = qalloc();
    zcopy(a->den, &r->num);
    zcopy(a->num, &r->den);
    r->num.sign = a->num.sign;
    r->den.sign = 0;
    return r;
}

// Equal values give 1 at once; a of one is sent to qinv because qmul would otherwise retain the
// stack view and return it.
NUMBER *qqdiv(NUMBER *a, NUMBER *b) {
    if (qiszero(b))
        math_error("Division by zero");
    if (a == b || qcmp(a, b) == 0)
        return qretain(&_qone_);
    if (qisone(a))
        return qinv(b);
    // 1/b over b's own digits; a is not one, so qmul never hands it back.
    NUMBER t = qview(ZVALUE{b->den.digits, b->den.len, b->num.sign},
                     ZVALUE{b->num.digits, b->num.len, 0});
    return qmul(a, &t);
}

// Reduces num by g and multiplies den by m/g; the sign of n goes into the divisor. Example: 6/5
// divided by -4 gives g 2, numerator 6 / -2 = -3 and denominator 5 * 2 = 10, so -3/10.
NUMBER *qdivi(NUMBER *a, long n) {
    if (n == 1)
        return qretain(a);
    if (n == 0)
        math_error("Division by zero");
    if (qiszero(a))
        return qretain(a);
    if (n == LONG_MIN) {
        QTemp t(ulabs(n), 1);
        return qqdiv(a, &t.q);
    }
    long m = (long)ulabs(n);
    long g = longgcd(zmodi(a->num, m), m);
    ZVALUE num, den;
    zdivi(a->num, n < 0 ? -g : g, &num);
    zmuli(a->den, m / g, &den);
    return qmake(num, den);
}

// Shifts of fields by counts that may come from outside are checked before
// anything is allocated, so a refusal leaves nothing behind.
static void checkleft(ZVALUE z, FULL k) {
    // A count of zero needs no check, since the shift then only copies.
    if (k)
        checkbits(k + (FULL)zhighbit(z));
}

// A right shift past every bit gives zero directly, before any count is cast to long; k of zero
// still copies, so the caller always owns res.
static void zshiftfield(ZVALUE z, FULL k, bool left, ZVALUE *res) {
    if (k == 0)
        zcopy(z, res);
    else if (!left && k >= (FULL)32 * (FULL)z.len)
        *res = _zero_;
    else
        zshift(z, left ? (long)k : -(long)k, res);
}

// Multiplies by 2^n, first taking powers of two out of the other part. Example: 3/8 with n = 5 has
// lowbit 3, so den shifts right 3 to 1 and num left 2 to 12, giving 12.
NUMBER *qscale(NUMBER *a, long n) {
    if (qiszero(a) || n == 0)
        return qretain(a);
    FULL k = ulabs(n);
    ZVALUE num, den;
    if (n > 0) {
        FULL m = std::min(k, (FULL)zlowbit(a->den));
        checkleft(a->num, k - m);
        zshiftfield(a->den, m, false, &den);
        zshiftfield(a->num, k - m, true, &num);
    } else {
        FULL m = std::min(k, (FULL)zlowbit(a->num));
        checkleft(a->den, k - m);
        zshiftfield(a->num, m, false, &num);
        zshiftfield(a->den, k - m, true, &den);
    }
    return qmake(num, den);
}

// The result goes through qfromz, so shifts that land on 0, 1 or -1 give shared constants.
NUMBER *qshift(NUMBER *a, long n) {
    if (qisfrac(a))
        math_error("Shift of non-integer");
    if (qiszero(a) || n == 0)
        return qretain(a);
    ZVALUE num;
    if (n > 0)
        checkleft(a->num, ulabs(n));
    zshiftfield(a->num, ulabs(n), n > 0, &num);
    return qfromz(num);
}

NUMBER *qqabs(NUMBER *a) {
    if (!qisneg(a))
        return qretain(a);
    NUMBER *r = qcopy(a);
    r->num.sign = 0;
    return r;
}

NUMBER *qsign(NUMBER *a) {
    if (qiszero(a))
        return qretain(&_qzero_);
    return qretain(qisneg(a) ? &_qnegone_ : &_qone_);
}

// Keeps the sign; a numerator of ±1 is answered with a shared constant.
NUMBER *qnum(NUMBER *a) {
    if (qisint(a))
        return qretain(a);
    if (zisunit(a->num))
        return qretain(qisneg(a) ? &_qnegone_ : &_qone_);
    NUMBER *r = qalloc();
    zcopy(a->num, &r->num);
    return r;
}

NUMBER *qden(NUMBER *a) {
    if (qisint(a))
        return qretain(&_qone_);
    NUMBER *r = qalloc();
    zcopy(a->den, &r->num);
    return r;
}

// Decided on lengths and top digits alone; a miss costs only a division.
static bool qisproper(NUMBER *a) {
    if (a->num.len != a->den.len)
        return a->num.len < a->den.len;
    return a->num.digits[a->num.len - 1] < a->den.digits[a->den.len - 1];
}

NUMBER *qint(NUMBER *a) {
    if (qisint(a))
        return qretain(a);
    if (qisproper(a))
        return qretain(&_qzero_);
    ZVALUE q;
    zquo(a->num, a->den, &q, 2);
    return qfromz(q);
}

// gcd(num mod den, den) equals gcd(num, den), so the remainder over den is already in lowest
// terms.
NUMBER *qfrac(NUMBER *a) {
    if (qisint(a))
        return qretain(&_qzero_);
    if (qisproper(a))
        return qretain(a);
    ZVALUE r, den;
    zmod(a->num, a->den, &r, 2);
    zcopy(a->den, &den);
    return qmake(r, den);
}

// x * y, or one factor itself when the other is the positive 1; *owned tells
// whether the product was made here.
static ZVALUE zmulorborrow(ZVALUE x, ZVALUE y, bool *owned) {
    *owned = false;
    if (zisone(y))
        return x;
    if (zisone(x))
        return y;
    ZVALUE p;
    zmul(x, y, &p);
    *owned = true;
    return p;
}

// a.num * b.den and b.num * a.den: a / b as the integer ratio x / y.
struct Cross {
    ZVALUE x, y;
    bool ownx, owny;
};

// Both denominators are positive, so x and y carry the signs of a and b, and x / y has the value
// and sign of a / b.
static Cross crossprods(NUMBER *a, NUMBER *b) {
    Cross c;
    c.x = zmulorborrow(a->num, b->den, &c.ownx);
    c.y = zmulorborrow(b->num, a->den, &c.owny);
    return c;
}

static void crossrelease(const Cross &c) {
    if (c.ownx)
        zrelease(c.x);
    if (c.owny)
        zrelease(c.y);
}

NUMBER *qquo(NUMBER *a, NUMBER *b, long rnd) {
    if (qiszero(a) || qiszero(b))
        return qretain(&_qzero_);
    ZVALUE q;
    Cross c = crossprods(a, b);
    zquo(c.x, c.y, &q, rnd);
    crossrelease(c);
    return qfromz(q);
}

// r / (a.den * b.den) in lowest terms; r is consumed.
static NUMBER *qremainder(ZVALUE r, NUMBER *a, NUMBER *b) {
    if (ziszero(r) || (qisint(a) && qisint(b)))
        return qfromz(r);
    ZVALUE d, num, den;
    zmul(a->den, b->den, &d);
    zreduce(r, d, &num, &den);
    zrelease(r);
    zrelease(d);
    return qfromparts(num, den);
}

NUMBER *qmod(NUMBER *a, NUMBER *b, long rnd) {
    if (qiszero(b))
        return qretain(a);
    if (qiszero(a))
        return qretain(&_qzero_);
    ZVALUE r;
    Cross c = crossprods(a, b);
    zmod(c.x, c.y, &r, rnd);
    crossrelease(c);
    return qremainder(r, a, b);
}

// Returns whether the remainder is nonzero; a zero divisor or a zero quotient leaves the whole of
// a as the remainder.
int qquomod(NUMBER *a, NUMBER *b, NUMBER **quo, NUMBER **mod, long rnd) {
    if (qiszero(b)) {
        *quo = qretain(&_qzero_);
        *mod = qretain(a);
        return !qiszero(a);
    }
    ZVALUE q, r;
    Cross c = crossprods(a, b);
    zdiv(c.x, c.y, &q, &r, rnd);
    crossrelease(c);
    if (ziszero(q)) {
        zrelease(q);
        zrelease(r);
        *quo = qretain(&_qzero_);
        *mod = qretain(a);
        return !qiszero(a);
    }
    *quo = qfromz(q);
    bool nonzero = !ziszero(r);
    *mod = qremainder(r, a, b);
    return nonzero;
}

// ---- tests

int qcmp(NUMBER *a, NUMBER *b) {
    // Tests equality only: 0 when equal, otherwise nonzero. Lowest terms make equal values equal
    // digit for digit, so signs, lengths and low digits reject most pairs cheaply.
    if (a == b)
        return 0;
    if (a->num.sign != b->num.sign || a->num.len != b->num.len || a->den.len != b->den.len ||
        a->num.digits[0] != b->num.digits[0] || a->den.digits[0] != b->den.digits[0])
        return 1;
    if (zcmp(a->num, b->num))
        return 1;
    if (qisint(a))
        return 0;
    return zcmp(a->den, b->den);
}

// 0 only when a is exactly the integer n. Example: n = -5 needs sign 1, low digit 5 and length 1.
int qcmpi(NUMBER *a, long n) {
    FULL m = ulabs(n);
    ZVALUE z = a->num;
    if (qisfrac(a) || z.sign != (n < 0) || z.digits[0] != (HALF)m)
        return 1;
    LEN need = (m >> 32) ? 2 : 1;
    if (z.len > need)
        return 1;
    if (need == 2 && (z.len != 2 || z.digits[1] != (HALF)(m >> 32)))
        return 1;
    return 0;
}

// Returns -1, 0 or 1 by sign and zero tests first, then by a length estimate, then by the cross
// products.
int qrel(NUMBER *a, NUMBER *b) {
    if (a == b)
        return 0;
    int sa = qisneg(a), sb = qisneg(b);
    if (sa != sb)
        return sa ? -1 : 1;
    if (qiszero(b))
        return qiszero(a) ? 0 : 1;
    if (qiszero(a))
        return -1;
    int s = sa ? -1 : 1;
    // A product of l and k digits has l + k - 1 or l + k digits, so a gap of two or more in these
    // sums decides the magnitude order without multiplying.
    long l1 = (long)a->num.len + b->den.len, l2 = (long)b->num.len + a->den.len;
    if (l1 < l2 - 1)
        return -s;
    if (l2 < l1 - 1)
        return s;
    Cross c = crossprods(a, b);
    int r = zrel(c.x, c.y);
    crossrelease(c);
    return r;
}

// Signs and zeros are decided first; then a fraction is compared as num against n * den, which is
// valid because den is positive.
int qreli(NUMBER *a, long n) {
    if (qiszero(a))
        return n > 0 ? -1 : (n < 0 ? 1 : 0);
    if (n == 0 || qisneg(a) != (n < 0))
        return qisneg(a) ? -1 : 1;
    QTemp t(ulabs(n), n < 0);
    if (qisint(a))
        return zrel(a->num, t.q.num);
    ZVALUE p;
    zmul(t.q.num, a->den, &p);
    int r = zrel(a->num, p);
    zrelease(p);
    return r;
}

// A tie returns a, in qmin and in qmax.
NUMBER *qmin(NUMBER *a, NUMBER *b) {
    return qretain(qrel(a, b) <= 0 ? a : b);
}

NUMBER *qmax(NUMBER *a, NUMBER *b) {
    return qretain(qrel(a, b) >= 0 ? a : b);
}

// A zero a gives TRUE before anything else is looked at; for integers a unit b short-circuits to
// TRUE.
int qdivides(NUMBER *a, NUMBER *b) {
    if (qiszero(a))
        return TRUE;
    if (qisint(a) && qisint(b)) {
        if (qisunit(b))
            return TRUE;
        return zdivides(a->num, b->num);
    }
    return zdivides(a->num, b->num) && zdivides(b->den, a->den);
}

// ---- bitwise operations

NUMBER *qcomp(NUMBER *a) {
    if (qiszero(a))
        return qretain(&_qnegone_);
    if (qisnegone(a))
        return qretain(&_qzero_);
    if (qisfrac(a))
        return qneg(a);
    ZVALUE t;
    zadd(a->num, _one_, &t);
    t.sign = !t.sign;
    return qfromz(t);
}

// Applies op to ~x and y (or x and ~y, ...) and releases the complements.
typedef NUMBER *(*QBINOP)(NUMBER *, NUMBER *);
// The complemented operands are new references, released after op; the result is complemented only
// when notresult is set.
static NUMBER *onnot(QBINOP op, NUMBER *x, bool notx, NUMBER *y, bool noty, bool notresult) {
    NUMBER *cx = notx ? qcomp(x) : x;
    NUMBER *cy = noty ? qcomp(y) : y;
    NUMBER *r = op(cx, cy);
    if (notx)
        qrelease(cx);
    if (noty)
        qrelease(cy);
    if (!notresult)
        return r;
    NUMBER *c = qcomp(r);
    qrelease(r);
    return c;
}

// Used only when both operands are nonnegative integers.
static NUMBER *zbitwise(void (*op)(ZVALUE, ZVALUE, ZVALUE *), NUMBER *a, NUMBER *b) {
    ZVALUE r;
    op(a->num, b->num, &r);
    return qfromz(r);
}

// A negative operand is complemented to make it nonnegative and the result undone by a complement:
// a | b is ~(~b andnot a). Example: 5 | -2 gives ~b 1, 1 andnot 5 is 0, and ~0 is -1.
NUMBER *qor(NUMBER *a, NUMBER *b) {
    if (qisfrac(a) || qisfrac(b))
        math_error("Non-integers for bitwise or");
    if (qcmp(a, b) == 0 || qiszero(b))
        return qretain(a);
    if (qiszero(a))
        return qretain(b);
    bool na = qisneg(a), nb = qisneg(b);
    if (!na && !nb)
        return zbitwise(zor, a, b);
    if (!na)
        return onnot(qandnot, b, true, a, false, true);
    if (!nb)
        return onnot(qandnot, a, true, b, false, true);
    return onnot(qand, a, true, b, true, true);
}

// Mixed signs become a andnot ~b; two negatives become ~(~a | ~b).
NUMBER *qand(NUMBER *a, NUMBER *b) {
    if (qisfrac(a) || qisfrac(b))
        math_error("Non-integers for bitwise and");
    if (qcmp(a, b) == 0)
        return qretain(a);
    if (qiszero(a) || qiszero(b))
        return qretain(&_qzero_);
    bool na = qisneg(a), nb = qisneg(b);
    if (!na && !nb)
        return zbitwise(zand, a, b);
    if (!na)
        return onnot(qandnot, a, false, b, true, false);
    if (!nb)
        return onnot(qandnot, b, false, a, true, false);
    return onnot(qor, a, true, b, true, true);
}

// A negative a turns the result into ~(~a | b); two negatives give ~b andnot ~a.
NUMBER *qandnot(NUMBER *a, NUMBER *b) {
    if (qisfrac(a) || qisfrac(b))
        math_error("Non-integers for bitwise andnot");
    if (qcmp(a, b) == 0 || qiszero(a))
        return qretain(&_qzero_);
    if (qiszero(b))
        return qretain(a);
    bool na = qisneg(a), nb = qisneg(b);
    if (!na && !nb)
        return zbitwise(zandnot, a, b);
    if (!na)
        return onnot(qand, a, false, b, true, false);
    if (!nb)
        return onnot(qor, a, true, b, false, true);
    return onnot(qandnot, b, true, a, true, false);
}

// Complementing one operand complements the result, so one negative operand needs a final
// complement and two need none.
NUMBER *qxor(NUMBER *a, NUMBER *b) {
    if (qisfrac(a) || qisfrac(b))
        math_error("Non-integers for bitwise xor");
    if (qcmp(a, b) == 0)
        return qretain(&_qzero_);
    if (qiszero(a))
        return qretain(b);
    if (qiszero(b))
        return qretain(a);
    bool na = qisneg(a), nb = qisneg(b);
    if (!na && !nb)
        return zbitwise(zxor, a, b);
    if (!na)
        return onnot(qxor, a, false, b, true, true);
    if (!nb)
        return onnot(qxor, a, true, b, false, true);
    return onnot(qxor, a, true, b, true, false);
}

// ---- precision and the listing of live rationals

long qprecision(NUMBER *e) {
    if (!qispos(e))
        math_error("Non-positive number for precision");
    long r = qilog2(e);
    return r <= 0 ? -r : 0;
}

// One row of the listing: the counts go straight to stdout, the number through
// the output channel, so stdout is flushed in between.
static void shownumber(long index, NUMBER *q) {
    printf("%6ld  %4ld  ", index, q->links);
    fflush(stdout);
    fitprint(q, 40);
    math_flush();
    printf("\n");
}

// Constants get indexes 0 to QCONSTCOUNT - 1; pool records are numbered by their block and slot,
// so a record keeps its index across listings.
void shownumbers(void) {
    printf("Index  Links  Digits\t       Value\n");
    printf("-----  -----  ------\t       -----\n");
    long count = QCONSTCOUNT;
    for (long i = 0; i < QCONSTCOUNT; i++)
        shownumber(i, qconstants[i]);
    for (long i = 0; i < numblockcount; i++) {
        for (long j = 0; j < NNALLOC; j++) {
            NUMBER *q = &numblocks[i][j];
            // Free records have zero links and are skipped.
            if (q->links <= 0)
                continue;
            count++;
            shownumber(QCONSTCOUNT + i * NNALLOC + j, q);
        }
    }
    // The total counts the constants as well as the live pool records.
    printf("\nNumber: %ld\n", count);
}

} // namespace velk
