// Opcode handlers for the two-operand value operators and the comparisons. Both
// operands are read through one level of address; the right one is on top. Two
// rationals take the rational routines directly, one-digit integers (and, for
// addition and subtraction, small fractions) in word arithmetic, which hands back
// the very records and values the rational routines would; the other cases go
// through the value layer. The word paths run only inside the handlers of
// two-operand opcodes, whose operands are the top two entries.
#include "engine/opvalue.h"
#include "values/object.h"

#include <numeric>

namespace velk {

// ---- one-digit integers

static inline bool isword(const NUMBER *q) {
    return q->num.len == 1 && q->den.len == 1 && q->den.digits[0] == 1;
}

static inline SFULL wordof(const NUMBER *q) {
    SFULL m = (SFULL)q->num.digits[0];
    return q->num.sign ? -m : m;
}

// The integer of magnitude m (below 2^64) and that sign; 1 to 20 sit on the
// shared digit arrays, so the commonest results need no digits of their own.
static ZVALUE wordz(FULL m, int sign) {
    if (m == 0)
        return _zero_;
    if (m <= 20)
        return ZVALUE{&_oneval_[m - 1], 1, sign};
    LEN len = (m >> 32) ? 2 : 1;
    HALF *d = alloc(len);
    d[0] = (HALF)m;
    if (len == 2)
        d[1] = (HALF)(m >> 32);
    return ZVALUE{d, len, sign};
}

// A new record for that integer. When one of the two operand entries is the only
// holder of an integer whose digits are its own, a one-digit result goes into
// that record and its digits instead, and the entry gives it up: the entry would
// have released it as the result was stored, nothing else refers to it, and the
// heap is not touched.
static NUMBER *wordrecord(FULL m, int sign) {
    if (!(m >> 32)) {
        for (VALUE *e = stackptr - 1; e <= stackptr; e++) {
            NUMBER *q = e->v_num;
            if (e->type == V_RATIONAL && q->links == 1 && q->next == nullptr &&
                !zisshared(q->num.digits) && qisint(q)) {
                e->type = V_NULL;
                q->num.digits[0] = (HALF)m;
                q->num.len = 1;
                q->num.sign = m ? sign : 0;
                return q;
            }
        }
    }
    NUMBER *r = qalloc();
    r->num = wordz(m, sign);
    return r;
}

static inline NUMBER *signedrecord(SFULL v) {
    return v < 0 ? wordrecord((FULL)0 - (FULL)v, 1) : wordrecord((FULL)v, 0);
}

// ---- small rationals: numerators of up to two digits over one-digit denominators

typedef unsigned __int128 UWIDE;

static inline bool issmall(const NUMBER *q) {
    return q->num.len <= 2 && q->den.len == 1;
}

static inline FULL magnitude(ZVALUE z) {
    FULL m = z.digits[0];
    if (z.len == 2)
        m |= (FULL)z.digits[1] << 32;
    return m;
}

// The integer of magnitude m (below 2^128) and that sign.
static ZVALUE widez(UWIDE m, int sign) {
    if ((m >> 64) == 0)
        return wordz((FULL)m, sign);
    LEN len = (m >> 96) ? 4 : 3;
    HALF *d = alloc(len);
    for (LEN i = 0; i < len; i++, m >>= 32)
        d[i] = (HALF)m;
    return ZVALUE{d, len, sign};
}

// a + b, or a - b, in lowest terms in a new record: the cross products stay below
// 2^96, their sum below 2^97 and the denominator below 2^64.
static NUMBER *smallsum(NUMBER *a, NUMBER *b, bool minus) {
    FULL da = a->den.digits[0], db = b->den.digits[0];
    UWIDE x = (UWIDE)magnitude(a->num) * db, y = (UWIDE)magnitude(b->num) * da;
    int sx = a->num.sign, sy = b->num.sign ^ minus;
    UWIDE m;
    int sign;
    if (sx == sy) {
        m = x + y;
        sign = sx;
    } else if (x >= y) {
        m = x - y;
        sign = sx;
    } else {
        m = y - x;
        sign = sy;
    }
    NUMBER *r = qalloc();
    if (m == 0) {
        r->num = _zero_;
        return r;
    }
    FULL d = da * db;
    FULL g = std::gcd((FULL)(m % d), d);
    r->num = widez(m / g, sign);
    if (d != g)
        r->den = wordz(d / g, 0);
    return r;
}

// qqadd, qsub and qmul, with their shortcuts in the same order.
static NUMBER *addq(NUMBER *a, NUMBER *b) {
    if (isword(a) && isword(b)) {
        if (qiszero(a))
            return qretain(b);
        if (qiszero(b))
            return qretain(a);
        return signedrecord(wordof(a) + wordof(b));
    }
    if (!issmall(a) || !issmall(b))
        return qqadd(a, b);
    if (qiszero(a))
        return qretain(b);
    if (qiszero(b))
        return qretain(a);
    return smallsum(a, b, false);
}

static NUMBER *subq(NUMBER *a, NUMBER *b) {
    bool words = isword(a) && isword(b);
    if (!words && (!issmall(a) || !issmall(b)))
        return qsub(a, b);
    if (a == b)
        return qretain(&_qzero_);
    if (qiszero(b))
        return qretain(a);
    return words ? signedrecord(wordof(a) - wordof(b)) : smallsum(a, b, true);
}

static NUMBER *mulq(NUMBER *a, NUMBER *b) {
    if (!isword(a) || !isword(b))
        return qmul(a, b);
    if (qiszero(a) || qiszero(b))
        return qretain(&_qzero_);
    if (qisone(a))
        return qretain(b);
    if (qisone(b))
        return qretain(a);
    return wordrecord((FULL)a->num.digits[0] * b->num.digits[0], a->num.sign ^ b->num.sign);
}

// qqdiv (b is not zero): its shortcuts, then the quotient in lowest terms in a
// new record.
static NUMBER *divq(NUMBER *a, NUMBER *b) {
    if (!isword(a) || !isword(b))
        return qqdiv(a, b);
    FULL ma = a->num.digits[0], mb = b->num.digits[0];
    int sa = a->num.sign, sb = b->num.sign;
    if (ma == mb && sa == sb)
        return qretain(&_qone_);
    if (qisone(a) && mb == 1)
        return qretain(&_qnegone_);
    if (ma == 0)
        return qretain(&_qzero_);
    if (mb == 1 && !sb)
        return qretain(a);
    FULL g = std::gcd(ma, mb);
    if (mb == g)
        return wordrecord(ma / g, sa ^ sb);
    NUMBER *r = qalloc();
    r->num = wordz(ma / g, sa ^ sb);
    r->den = wordz(mb / g, 0);
    return r;
}

// The integer layer's division with a rounding mode, on magnitudes below 2^32:
// the truncated quotient, then one step away from zero when the mode asks.
static void worddiv(const NUMBER *a, const NUMBER *b, long rnd, SFULL *quo, SFULL *rem) {
    FULL ma = a->num.digits[0], mb = b->num.digits[0];
    int sa = a->num.sign, sb = b->num.sign, s = sa ^ sb;
    FULL q = ma / mb, r = ma % mb;
    if (r != 0) {
        int o = (rnd & 8) ? (int)((q & 1) ^ (FULL)(rnd & 1)) : (int)(s ^ (rnd & 1));
        if (rnd & 2)
            o ^= s;
        if (rnd & 4)
            o ^= sb;
        if ((rnd & 16) && r != mb - r)
            o = r > mb - r;
        if (o) {
            q++;
            r = mb - r;
        }
        *rem = (sa ^ o) ? -(SFULL)r : (SFULL)r;
    } else {
        *rem = 0;
    }
    *quo = s ? -(SFULL)q : (SFULL)q;
}

// An integer result as qfromz makes it: the shared 0, 1 and -1.
static NUMBER *integerrecord(SFULL v) {
    if (v == 0 || v == 1 || v == -1)
        return qretain(v == 0 ? &_qzero_ : v > 0 ? &_qone_ : &_qnegone_);
    return signedrecord(v);
}

// qmod and qquo.
static NUMBER *modq(NUMBER *a, NUMBER *b, long rnd) {
    if (!isword(a) || !isword(b))
        return qmod(a, b, rnd);
    if (qiszero(b))
        return qretain(a);
    if (qiszero(a))
        return qretain(&_qzero_);
    SFULL q, r;
    worddiv(a, b, rnd, &q, &r);
    return integerrecord(r);
}

static NUMBER *quoq(NUMBER *a, NUMBER *b, long rnd) {
    if (!isword(a) || !isword(b))
        return qquo(a, b, rnd);
    if (qiszero(a) || qiszero(b))
        return qretain(&_qzero_);
    SFULL q, r;
    worddiv(a, b, rnd, &q, &r);
    return integerrecord(q);
}

// qrel.
static inline int relq(NUMBER *a, NUMBER *b) {
    if (isword(a) && isword(b)) {
        SFULL x = wordof(a), y = wordof(b);
        return (x > y) - (x < y);
    }
    return qrel(a, b);
}

// ---- the general path

// An octet operand of the arithmetic operators is read as its value, stored in
// the entry itself so that a fatal error inside the operator leaves nothing that
// the stack's reset would not free.
static VALUE *octetasnumber(VALUE *e) {
    VALUE *v = derefentry(e);
    if (v->type == V_OCTET) {
        NUMBER *q = itoq(*v->v_octet);
        dropentry(e);
        setentrynum(e, q);
        return e;
    }
    return v;
}

typedef void BINARYOP(VALUE *, VALUE *, VALUE *);

static void binary(BINARYOP *op) {
    VALUE r;
    op(derefentry(stackptr - 1), derefentry(stackptr), &r);
    replacepairvalue(&r);
}

static void arithmetic(BINARYOP *op) {
    VALUE *a = octetasnumber(stackptr - 1), *b = octetasnumber(stackptr);
    VALUE r;
    op(a, b, &r);
    replacepairvalue(&r);
}

// The two operands when both are rationals, else false. An octet entry is no
// rational: only addresses need their check here.
static inline bool rationals(NUMBER **a, NUMBER **b) {
    VALUE *x = operand(stackptr - 1), *y = operand(stackptr);
    if (x->type != V_RATIONAL || y->type != V_RATIONAL)
        return false;
    *a = x->v_num;
    *b = y->v_num;
    return true;
}

// ---- arithmetic

void o_add(FUNCDEF *fp) {
    NUMBER *a, *b;
    if (rationals(&a, &b))
        replacepair(addq(a, b));
    else if (!extendstring(fp, false))
        arithmetic(addvalue);
}

void o_sub(FUNCDEF *fp) {
    NUMBER *a, *b;
    if (rationals(&a, &b))
        replacepair(subq(a, b));
    else if (!extendstring(fp, true))
        arithmetic(subvalue);
}

void o_mul(FUNCDEF *) {
    NUMBER *a, *b;
    if (rationals(&a, &b))
        replacepair(mulq(a, b));
    else
        arithmetic(mulvalue);
}

void o_div(FUNCDEF *) {
    NUMBER *a, *b;
    if (rationals(&a, &b) && !qiszero(b))
        replacepair(divq(a, b));
    else
        arithmetic(divvalue);
}

// The value layer's quotient or remainder, kept apart from the word path. The
// rounding is missing: an object's routine gets a null value of its own for it.
static void quomodvalue(bool mod) {
    VALUE r;
    VALUE *x = derefentry(stackptr - 1), *y = derefentry(stackptr);
    if (mod)
        modvalue(x, y, nullptr, &r);
    else
        quovalue(x, y, nullptr, &r);
    replacepairvalue(&r);
}

static void quomod(bool mod) {
    NUMBER *a, *b;
    if (rationals(&a, &b)) {
        const CONFIG *c = curconf();
        replacepair(mod ? modq(a, b, c->mod) : quoq(a, b, c->quo));
        return;
    }
    quomodvalue(mod);
}

void o_mod(FUNCDEF *) {
    quomod(true);
}

void o_quo(FUNCDEF *) {
    quomod(false);
}

void o_power(FUNCDEF *) {
    binary(powvalue);
}

void o_and(FUNCDEF *) {
    binary(andvalue);
}

void o_or(FUNCDEF *) {
    binary(orvalue);
}

void o_xor(FUNCDEF *) {
    binary(xorvalue);
}

static void shiftleft(VALUE *v, VALUE *n, VALUE *r) {
    shiftvalue(v, n, 0, r);
}

static void shiftright(VALUE *v, VALUE *n, VALUE *r) {
    shiftvalue(v, n, 1, r);
}

void o_leftshift(FUNCDEF *) {
    binary(shiftleft);
}

void o_rightshift(FUNCDEF *) {
    binary(shiftright);
}

void o_scale(FUNCDEF *) {
    binary(scalevalue);
}

void o_hashop(FUNCDEF *) {
    binary(hashopvalue);
}

void o_setminus(FUNCDEF *) {
    binary(setminusvalue);
}

// The abs builtin: the value below, the error bound on top.
void o_abs(FUNCDEF *) {
    VALUE *e = stackptr - 1;
    VALUE *v = derefentry(e), *eps = derefentry(stackptr);
    if (v->type == V_RATIONAL && eps->type == V_RATIONAL && qispos(eps->v_num)) {
        NUMBER *q = v->v_num;
        dropentry(stackptr--);
        if (v == e && !qisneg(q))
            return;
        NUMBER *r = qqabs(q);
        replacetop(r);
        return;
    }
    binary(absvalue);
}

// ---- comparisons

void o_cmp(FUNCDEF *) {
    NUMBER *a, *b;
    if (rationals(&a, &b)) {
        int r = relq(a, b);
        replacepair(qretain(r < 0 ? &_qnegone_ : r > 0 ? &_qone_ : &_qzero_));
        return;
    }
    binary(relvalue);
}

static void equality(bool equal) {
    bool same = comparevalue(derefentry(stackptr - 1), derefentry(stackptr)) == 0;
    replacepair(truth(same == equal));
}

void o_eq(FUNCDEF *) {
    equality(true);
}

void o_ne(FUNCDEF *) {
    equality(false);
}

// Which signs of the order make the relation true.
enum : int { REL_LT = 1, REL_EQ = 2, REL_GT = 4 };

static void relation(int holds) {
    NUMBER *a, *b;
    if (rationals(&a, &b)) {
        int r = relq(a, b);
        replacepair(truth(holds & (r < 0 ? REL_LT : r > 0 ? REL_GT : REL_EQ)));
        return;
    }
    VALUE r;
    relvalue(derefentry(stackptr - 1), derefentry(stackptr), &r);
    if (r.type == V_RATIONAL) {
        int s = qreli(r.v_num, 0);
        qrelease(r.v_num);
        replacepair(truth(holds & (s < 0 ? REL_LT : s > 0 ? REL_GT : REL_EQ)));
    } else if (r.type == V_COMPLEX) {
        freevalue(&r);
        replacepair(truth(false));
    } else {
        // An object's order may come back as anything; what is not a number is no
        // answer.
        if (r.type != V_INT)
            freevalue(&r);
        VALUE none = {};
        replacepairvalue(&none);
    }
}

void o_le(FUNCDEF *) {
    relation(REL_LT | REL_EQ);
}

void o_ge(FUNCDEF *) {
    relation(REL_GT | REL_EQ);
}

void o_lt(FUNCDEF *) {
    relation(REL_LT);
}

void o_gt(FUNCDEF *) {
    relation(REL_GT);
}

// Same type code and, for two objects, the same object type.
void o_istype(FUNCDEF *) {
    VALUE *a = derefentry(stackptr - 1), *b = derefentry(stackptr);
    bool same = a->type == b->type;
    if (same && a->type == V_OBJECT)
        same = a->v_obj->actions == b->v_obj->actions;
    replacepair(truth(same));
}

} // namespace velk
