// Numeric builtins: rounding and approximation with an optional rounding mode,
// quotients and remainders, roots and powers, continued fractions, digits, places
// and integer logarithms, exclusive or. Most hand their arguments to a value
// operator with the missing ones null, so the operator decides types and errors.
#include "builtins/bimath.h"

namespace velk {

// Argument i of a call of count arguments, or null when missing: the operators
// take a missing operand as null, and an object's routine gets a null value of
// its own, where a shared one would keep whatever the routine assigned to it.
static VALUE *argornull(int count, VALUE **vals, int i) {
    return i < count ? vals[i] : nullptr;
}

// A rational value over a shared rational; nothing to free.
static VALUE shared(NUMBER *q) {
    VALUE v{};
    v.type = V_RATIONAL;
    v.v_num = q;
    return v;
}

// ---- rounding

// The optional arguments are kept copies: script code run by an object routine
// may change the variables they came from while the operator holds them, or end
// the call with a fatal error.
VALUE bi_appr(int count, VALUE **vals) {
    VALUE *b = keep_copy(argornull(count, vals, 1)), *c = keep_copy(argornull(count, vals, 2));
    VALUE r;
    apprvalue(vals[0], b, c, &r);
    keep_end();
    keep_end();
    return r;
}

VALUE bi_round(int count, VALUE **vals) {
    VALUE r;
    roundvalue(vals[0], argornull(count, vals, 1), argornull(count, vals, 2), &r);
    return r;
}

VALUE bi_bround(int count, VALUE **vals) {
    VALUE r;
    broundvalue(vals[0], argornull(count, vals, 1), argornull(count, vals, 2), &r);
    return r;
}

// Multiples of 1 rounded up (mode 1) or down (mode 0).
static VALUE toint(VALUE *x, NUMBER *mode) {
    VALUE one = shared(&_qone_), m = shared(mode), r;
    apprvalue(x, &one, &m, &r);
    return r;
}

VALUE bi_ceil(VALUE *x) { return toint(x, &_qone_); }
VALUE bi_floor(VALUE *x) { return toint(x, &_qzero_); }

NUMBER *bi_trunc(int count, NUMBER **nums) {
    return qtrunc(nums[0], count > 1 ? nums[1] : &_qzero_);
}

NUMBER *bi_btrunc(int count, NUMBER **nums) {
    return qbtrunc(nums[0], count > 1 ? nums[1] : &_qzero_);
}

NUMBER *bi_cfappr(int count, NUMBER **nums) {
    NUMBER *e = count > 1 ? nums[1] : currentepsilon();
    long rnd = count > 2 ? qtoi(nums[2]) : curconf()->cfappr;
    return qcfappr(nums[0], e, rnd);
}

NUMBER *bi_cfsim(int count, NUMBER **nums) {
    return qcfsim(nums[0], count > 1 ? qtoi(nums[1]) : curconf()->cfsim);
}

// ---- quotients and remainders

VALUE bi_quo(int count, VALUE **vals) {
    VALUE r;
    quovalue(vals[0], vals[1], argornull(count, vals, 2), &r);
    return r;
}

VALUE bi_mod(int count, VALUE **vals) {
    VALUE r;
    modvalue(vals[0], vals[1], argornull(count, vals, 2), &r);
    return r;
}

// The mode is a kept value, freed whatever a routine makes of it or if one fails.
VALUE bi_mmin(VALUE *a, VALUE *b) {
    VALUE *m = keep_value();
    *m = numberresult(itoq(16));
    VALUE r;
    modvalue(a, b, m, &r);
    keep_end();
    return r;
}

enum : int { E_QUOMOD1 = 10374, E_QUOMOD2 = 10375, E_QUOMOD3 = 10376 };

static VALUE *deref(VALUE *v) {
    return v->type == V_ADDRESS ? v->v_addr : v;
}

// The quotient and remainder are computed before c and d are released, so that a
// or b may be one of them (quomod(x, 7, x, r)) and a failing division leaves both
// variables as they were.
VALUE bi_quomod(int count, VALUE **vals) {
    VALUE *c = vals[2], *d = vals[3];
    if (c->type != V_ADDRESS || d->type != V_ADDRESS || c->v_addr == d->v_addr)
        return errorresult(E_QUOMOD1);
    long rnd = curconf()->quomod;
    if (count > 4) {
        VALUE *m = deref(vals[4]);
        if (!isinteger(m) || qisneg(m->v_num) || zge31b(m->v_num->num))
            return errorresult(E_QUOMOD2);
        rnd = qtoi(m->v_num);
    }
    VALUE *a = deref(vals[0]), *b = deref(vals[1]);
    if (a->type != V_RATIONAL || b->type != V_RATIONAL)
        return errorresult(E_QUOMOD2);
    VALUE *cv = c->v_addr, *dv = d->v_addr;
    if ((cv->type != V_NULL && cv->type != V_RATIONAL) ||
        (dv->type != V_NULL && dv->type != V_RATIONAL))
        return errorresult(E_QUOMOD2);
    if ((cv->subtype | dv->subtype) & V_NOASSIGNTO)
        return errorresult(E_QUOMOD3);
    NUMBER *quo, *rem;
    int nonzero = qquomod(a->v_num, b->v_num, &quo, &rem, rnd);
    uint16_t cs = cv->subtype, ds = dv->subtype;
    freevalue(cv);
    freevalue(dv);
    *cv = shared(quo);
    cv->subtype = cs;
    *dv = shared(rem);
    dv->subtype = ds;
    return numberresult(itoq(nonzero != 0));
}

// ---- roots and powers

VALUE bi_sqrt(int count, VALUE **vals) {
    VALUE r;
    sqrtvalue(vals[0], argornull(count, vals, 1), argornull(count, vals, 2), &r);
    return r;
}

// The missing bound is the configuration's, held for the call in a kept value:
// script code in an object routine may set another, assign to the operand or end
// the call with a fatal error.
static VALUE withbound(void (*op)(VALUE *, VALUE *, VALUE *, VALUE *), int count, VALUE **vals) {
    VALUE r;
    if (count > 2) {
        op(vals[0], vals[1], vals[2], &r);
        return r;
    }
    VALUE *ev = keep_value();
    *ev = numberresult(qretain(currentepsilon()));
    op(vals[0], vals[1], ev, &r);
    keep_end();
    return r;
}

VALUE bi_root(int count, VALUE **vals) { return withbound(rootvalue, count, vals); }
VALUE bi_power(int count, VALUE **vals) { return withbound(powervalue, count, vals); }

// ---- digits, places and integer logarithms

enum : int {
    E_LOGZERO = 10290,
    E_DIGIT1 = 10344, E_DIGIT2 = 10345, E_DIGIT3 = 10346,
    E_PLACES1 = 10347, E_PLACES2 = 10348, E_DIGITS1 = 10349, E_DIGITS2 = 10350,
    E_ILOG1 = 10351, E_ILOG2 = 10352, E_ILOG10 = 10353, E_ILOGB2 = 10354,
};

// An integer base whose magnitude is at least 2.
static bool isbase(const VALUE *v) {
    if (!isinteger(v))
        return false;
    ZVALUE z = v->v_num->num;
    return z.len > 1 || z.digits[0] > 1;
}

static VALUE countresult(long n) {
    return numberresult(itoq(n));
}

VALUE bi_digit(int count, VALUE **vals) {
    if (vals[0]->type != V_RATIONAL)
        return errorresult(E_DIGIT1);
    if (!isinteger(vals[1]))
        return errorresult(E_DIGIT2);
    ZVALUE base = _ten_;
    if (count > 2) {
        if (!isinteger(vals[2]))
            return errorresult(E_DIGIT3);
        base = vals[2]->v_num->num;
    }
    NUMBER *r = qdigit(vals[0]->v_num, vals[1]->v_num->num, base);
    return r ? numberresult(r) : errorresult(E_DIGIT3);
}

VALUE bi_digits(int count, VALUE **vals) {
    if (vals[0]->type != V_RATIONAL)
        return errorresult(E_DIGITS1);
    ZVALUE base = _ten_;
    if (count > 1) {
        if (!isbase(vals[1]))
            return errorresult(E_DIGITS2);
        base = vals[1]->v_num->num;
    }
    return countresult(qdigits(vals[0]->v_num, base));
}

VALUE bi_places(int count, VALUE **vals) {
    if (vals[0]->type != V_RATIONAL)
        return errorresult(E_PLACES1);
    if (count < 2)
        return countresult(qdecplaces(vals[0]->v_num));
    if (!isinteger(vals[1]))
        return errorresult(E_PLACES2);
    long n = qplaces(vals[0]->v_num, vals[1]->v_num->num);
    return n == -2 ? errorresult(E_PLACES2) : countresult(n);
}

static VALUE ilogof(VALUE *a, ZVALUE base, int bad) {
    NUMBER *r;
    if (a->type == V_RATIONAL)
        r = qilog(a->v_num, base);
    else if (a->type == V_COMPLEX)
        r = c_ilog(a->v_com, base);
    else
        return errorresult(bad);
    return r ? numberresult(r) : errorresult(E_LOGZERO);
}

VALUE bi_ilog(VALUE *a, VALUE *b) {
    if (!isbase(b))
        return errorresult(E_ILOG2);
    return ilogof(a, b->v_num->num, E_ILOG1);
}

VALUE bi_ilog10(VALUE *a) { return ilogof(a, _ten_, E_ILOG10); }
VALUE bi_ilog2(VALUE *a) { return ilogof(a, _two_, E_ILOGB2); }

// ---- exclusive or

enum : int { E_XOR1 = 10327, E_XOR2 = 10328 };

VALUE bi_xor(int count, VALUE **vals) {
    int16_t type = vals[0]->type;
    for (int i = 1; i < count; i++)
        if (vals[i]->type != type)
            return errorresult(E_XOR1);
    VALUE r{};
    if (type == V_RATIONAL) {
        // A fraction is refused by qxor before it takes anything; asking it here,
        // with no partial result held, keeps that refusal from leaking one.
        for (int i = 0; count > 1 && i < count; i++)
            if (qisfrac(vals[i]->v_num))
                qrelease(qxor(vals[i]->v_num, &_qzero_));
        NUMBER *q = qretain(vals[0]->v_num);
        for (int i = 1; i < count; i++) {
            NUMBER *t = qxor(q, vals[i]->v_num);
            qrelease(q);
            q = t;
        }
        r = numberresult(q);
    } else if (type == V_STRING) {
        STRING *s = slink(vals[0]->v_str);
        for (int i = 1; i < count; i++) {
            STRING *t = stringxor(s, vals[i]->v_str);
            sfree(s);
            if (t == nullptr)
                return errorresult(E_STRDIFF);
            s = t;
        }
        r.type = V_STRING;
        r.v_str = s;
    } else {
        return errorresult(E_XOR2);
    }
    r.subtype = vals[0]->subtype;
    return r;
}

} // namespace velk
