// Opcode handlers for the two-operand value operators and the comparisons. Both
// operands are read through one level of address; the right one is on top. Two
// rationals take the rational routines directly, one-digit integers in word
// arithmetic, which hands back the very records and values the rational routines
// would: the other cases go through the value layer.
#include "engine/opvalue.h"

#include <cstring>

namespace velk {

// ---- one-digit integers

static inline bool isword(const NUMBER *q) {
    return q->num.len == 1 && q->den.len == 1 && q->den.digits[0] == 1;
}

static inline SFULL wordof(const NUMBER *q) {
    SFULL m = (SFULL)q->num.digits[0];
    return q->num.sign ? -m : m;
}

// A new record for the integer of magnitude m (below 2^64) and that sign; 1 to 20
// sit on the shared digit arrays, so the commonest results need no digits of
// their own.
static NUMBER *wordrecord(FULL m, int sign) {
    NUMBER *r = qalloc();
    if (m == 0) {
        r->num = _zero_;
        return r;
    }
    if (m <= 20) {
        r->num = ZVALUE{&_oneval_[m - 1], 1, sign};
        return r;
    }
    LEN len = (m >> 32) ? 2 : 1;
    HALF *d = alloc(len);
    d[0] = (HALF)m;
    if (len == 2)
        d[1] = (HALF)(m >> 32);
    r->num = ZVALUE{d, len, sign};
    return r;
}

static inline NUMBER *signedrecord(SFULL v) {
    return v < 0 ? wordrecord((FULL)0 - (FULL)v, 1) : wordrecord((FULL)v, 0);
}

// qqadd, qsub and qmul, with their shortcuts in the same order.
static NUMBER *addq(NUMBER *a, NUMBER *b) {
    if (!isword(a) || !isword(b))
        return qqadd(a, b);
    if (qiszero(a))
        return qretain(b);
    if (qiszero(b))
        return qretain(a);
    return signedrecord(wordof(a) + wordof(b));
}

static NUMBER *subq(NUMBER *a, NUMBER *b) {
    if (!isword(a) || !isword(b))
        return qsub(a, b);
    if (a == b)
        return qretain(&_qzero_);
    if (qiszero(b))
        return qretain(a);
    return signedrecord(wordof(a) - wordof(b));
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

// The two operands when both are rationals, else false.
static inline bool rationals(NUMBER **a, NUMBER **b) {
    VALUE *x = derefentry(stackptr - 1), *y = derefentry(stackptr);
    if (x->type != V_RATIONAL || y->type != V_RATIONAL)
        return false;
    *a = x->v_num;
    *b = y->v_num;
    return true;
}

// ---- arithmetic

void o_add(FUNCDEF *) {
    NUMBER *a, *b;
    if (rationals(&a, &b))
        replacepair(addq(a, b));
    else
        arithmetic(addvalue);
}

void o_sub(FUNCDEF *) {
    NUMBER *a, *b;
    if (rationals(&a, &b))
        replacepair(subq(a, b));
    else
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
        replacepair(qqdiv(a, b));
    else
        arithmetic(divvalue);
}

static void quomod(bool mod) {
    NUMBER *a, *b;
    if (rationals(&a, &b)) {
        const CONFIG *c = curconf();
        replacepair(mod ? qmod(a, b, c->mod) : qquo(a, b, c->quo));
        return;
    }
    VALUE none = {}, r;
    VALUE *x = derefentry(stackptr - 1), *y = derefentry(stackptr);
    if (mod)
        modvalue(x, y, &none, &r);
    else
        quovalue(x, y, &none, &r);
    replacepairvalue(&r);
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
    if (same && a->type == V_OBJECT) {
        OBJVIEW x, y;
        seam_objview(a->v_obj, &x);
        seam_objview(b->v_obj, &y);
        same = strcmp(x.name, y.name) == 0;
    }
    replacepair(truth(same));
}

} // namespace velk
