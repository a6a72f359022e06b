// Opcode handlers for the unary operators, the bit opcodes and the type and
// property predicates. The top is read through one level of address and replaced
// by the result; a rational operand takes the rational routines directly.
#include "engine/opvalue.h"
#include "builtins/builtins.h"
#include "values/hash.h"
#include "values/list.h"
#include "values/object.h"
#include "values/str.h"

#include <cstring>

namespace velk {

namespace {
enum : int {
    E_BIT1 = 10295,       // "Bad argument type for bit"
    E_BIT2 = 10296,       // "Index too large for bit"
    E_HIGHBIT1 = 10312,   // "Bad argument type for highbit"
    E_HIGHBIT2 = 10313,   // "Non-integer argument for highbit"
    E_LOWBIT1 = 10314,    // "Bad argument type for lowbit"
    E_LOWBIT2 = 10315,    // "Non-integer argument for lowbit"
};
} // namespace


typedef void UNARYOP(VALUE *, VALUE *);

static void unary(UNARYOP *op) {
    VALUE r;
    op(derefentry(stackptr), &r);
    replacetopvalue(&r);
}

// The top's rational, or null when it holds another type.
static inline NUMBER *toprational(void) {
    VALUE *v = operand(stackptr);   // an octet entry is no rational
    return v->type == V_RATIONAL ? v->v_num : nullptr;
}

// Counts the error and then replaces the top by its error value: a fatal error
// past errmax leaves the entry as it was for the stack's reset to free.
static void replacetoperror(int e) {
    int16_t t = error_value(e);
    dropentry(stackptr);
    stackptr->type = t;
    stackptr->subtype = 0;
}

// ---- unary operators

void o_negate(FUNCDEF *) {
    if (NUMBER *q = toprational())
        replacetop(qneg(q));
    else
        unary(negvalue);
}

void o_invert(FUNCDEF *) {
    unary(invertvalue);
}

void o_int(FUNCDEF *) {
    unary(intvalue);
}

void o_frac(FUNCDEF *) {
    unary(fracvalue);
}

void o_comp(FUNCDEF *) {
    unary(compvalue);
}

void o_content(FUNCDEF *) {
    unary(contentvalue);
}

void o_backslash(FUNCDEF *) {
    unary(backslashvalue);
}

void o_square(FUNCDEF *) {
    if (NUMBER *q = toprational())
        replacetop(qsquare(q));
    else
        unary(squarevalue);
}

void o_norm(FUNCDEF *) {
    if (NUMBER *q = toprational())
        replacetop(qsquare(q));
    else
        unary(normvalue);
}

// The sign keeps the operand's protection bits, as the value layer's does.
void o_sgn(FUNCDEF *) {
    if (NUMBER *q = toprational()) {
        uint16_t subtype = derefentry(stackptr)->subtype;
        replacetop(qsign(q));
        stackptr->subtype = subtype;
        return;
    }
    unary(sgnvalue);
}

// An integer the entry holds is its own numerator.
void o_numerator(FUNCDEF *) {
    NUMBER *q = toprational();
    if (q == nullptr)
        math_error("Numerator of non-number");
    if (stackptr->type == V_RATIONAL && qisint(q))
        return;
    replacetop(qnum(q));
}

void o_denominator(FUNCDEF *) {
    NUMBER *q = toprational();
    if (q == nullptr)
        math_error("Denominator of non-number");
    replacetop(qden(q));
}

// A rational is its own conjugate: the entry keeps it, or takes it from the
// variable with one more reference.
void o_conjugate(FUNCDEF *) {
    if (NUMBER *q = toprational()) {
        if (stackptr->type == V_ADDRESS)
            setentrynum(stackptr, qretain(q));
        return;
    }
    unary(conjvalue);
}

static void part(bool imag) {
    VALUE *v = derefentry(stackptr);
    NUMBER *q;
    if (v->type == V_COMPLEX)
        q = qretain(imag ? v->v_com->imag : v->v_com->real);
    else if (v->type == V_RATIONAL)
        q = qretain(imag ? &_qzero_ : v->v_num);
    else
        math_error(imag ? "Taking imaginary part of non-number" : "Taking real part of non-number");
    replacetop(q);
}

void o_re(FUNCDEF *) {
    part(false);
}

void o_im(FUNCDEF *) {
    part(true);
}

void o_not(FUNCDEF *) {
    VALUE *v = derefentry(stackptr);
    if (v->type == V_RATIONAL) {
        replacetop(truth(qiszero(v->v_num)));
    } else if (v->type == V_OBJECT) {
        VALUE r = objcall(OBJ_NOT, v, nullptr, nullptr);
        replacetopvalue(&r);
    } else {
        replacetop(truth(!testvalue(v)));
    }
}

void o_test(FUNCDEF *) {
    VALUE *v = derefentry(stackptr);
    replacetop(truth(v->type == V_RATIONAL ? !qiszero(v->v_num) : testvalue(v) != 0));
}

// A list is summed through its nested lists from a null start; the sum is made in
// an entry of its own so that a fatal error midway leaves nothing unfreed.
void o_plus(FUNCDEF *) {
    VALUE *v = derefentry(stackptr);
    if (v->type == V_LIST) {
        VALUE *acc = pushentry();
        nestedlistsum(v->v_list, acc);
        VALUE r = *acc;
        stackptr--;
        replacetopvalue(&r);
    } else if (v->type == V_OBJECT) {
        VALUE r = objcall(OBJ_PLUS, v, nullptr, nullptr);
        replacetopvalue(&r);
    }
}

// The reference count, without the one the entry itself holds.
void o_links(FUNCDEF *) {
    VALUE *v = derefentry(stackptr);
    long links;
    switch (v->type) {
    case V_RATIONAL: links = v->v_num->links; break;
    case V_COMPLEX: links = v->v_com->links; break;
    case V_STRING: links = v->v_str->links; break;
    default: {
        VALUE none = {};
        replacetopvalue(&none);
        return;
    }
    }
    if (links < 1)
        math_error("Non-positive links!!!");
    if (v == stackptr)
        links--;
    replacetop(itoq(links));
}

// ---- bit opcodes

// Bit n < 0 of a fraction q: the lowest bit of the integer part of |q|·2^-n,
// which is whether |num|·2^-n mod 2·den reaches den. Found so, a far bit costs no
// more than a near one, where scaling q would build a number of -n bits.
static int fractionbit(NUMBER *q, long n) {
    ZVALUE m, e, t, p, r;
    zshift(q->den, 1, &m);
    utoz((FULL)0 - (FULL)n, &e);
    zpowermod(_two_, e, m, &t);
    zmul(ZVALUE{q->num.digits, q->num.len, 0}, t, &p);
    zmod(p, m, &r, 0);
    int bit = zrel(r, q->den) >= 0;
    zrelease(m);
    zrelease(e);
    zrelease(t);
    zrelease(p);
    zrelease(r);
    return bit;
}

// The value below, the bit index on top.
void o_bit(FUNCDEF *) {
    VALUE *v = derefentry(stackptr - 1), *n = derefentry(stackptr);
    int err = 0, r = 0;
    if (!isinteger(n)) {
        err = E_BIT1;
    } else if (n->v_num->num.len > 1) {
        err = E_BIT2;
    } else {
        long index = (long)n->v_num->num.digits[0];
        if (qisneg(n->v_num))
            index = -index;
        if (v->type == V_STRING)
            r = stringbit(v->v_str, index);
        else if (v->type == V_RATIONAL && index < 0 && qisfrac(v->v_num))
            r = fractionbit(v->v_num, index);
        else if (v->type == V_RATIONAL)
            r = qisset(v->v_num, index);
        else
            err = E_BIT1;
    }
    if (err) {
        int16_t t = error_value(err);
        dropentry(stackptr--);
        dropentry(stackptr);
        stackptr->type = t;
        stackptr->subtype = 0;
        return;
    }
    dropentry(stackptr--);
    if (r < 0) {
        VALUE none = {};
        replacetopvalue(&none);
    } else {
        replacetop(truth(r != 0));
    }
}

static void bitend(bool high) {
    VALUE *v = derefentry(stackptr);
    long r;
    switch (v->type) {
    case V_RATIONAL: {
        NUMBER *q = v->v_num;
        if (qiszero(q)) {
            r = -1;
        } else if (!qisint(q)) {
            replacetoperror(high ? E_HIGHBIT2 : E_LOWBIT2);
            return;
        } else {
            r = high ? zhighbit(q->num) : zlowbit(q->num);
        }
        break;
    }
    case V_STRING:
        r = high ? stringhighbit(v->v_str) : stringlowbit(v->v_str);
        break;
    case V_OCTET: {
        unsigned o = *v->v_octet;
        r = o == 0 ? -1 : high ? 31 - __builtin_clz(o) : __builtin_ctz(o);
        break;
    }
    default:
        replacetoperror(high ? E_HIGHBIT1 : E_LOWBIT1);
        return;
    }
    replacetop(itoq(r));
}

void o_highbit(FUNCDEF *) {
    bitend(true);
}

void o_lowbit(FUNCDEF *) {
    bitend(false);
}

// ---- predicates

static inline int16_t toptype(void) {
    return derefentry(stackptr)->type;
}

static void answer(long r) {
    replacetop(r == 0 || r == 1 ? truth(r != 0) : itoq(r));
}

static void istype(int16_t t) {
    answer(toptype() == t);
}

void o_isint(FUNCDEF *) {
    NUMBER *q = toprational();
    answer(q != nullptr && qisint(q));
}

void o_isodd(FUNCDEF *) {
    NUMBER *q = toprational();
    answer(q != nullptr && qisodd(q));
}

void o_iseven(FUNCDEF *) {
    NUMBER *q = toprational();
    answer(q != nullptr && qiseven(q));
}

void o_isreal(FUNCDEF *) {
    istype(V_RATIONAL);
}

void o_isnum(FUNCDEF *) {
    int16_t t = toptype();
    answer(t == V_RATIONAL || t == V_COMPLEX);
}

void o_isnull(FUNCDEF *) {
    istype(V_NULL);
}

void o_isstr(FUNCDEF *) {
    istype(V_STRING);
}

void o_ismat(FUNCDEF *) {
    istype(V_MATRIX);
}

void o_islist(FUNCDEF *) {
    istype(V_LIST);
}

void o_isassoc(FUNCDEF *) {
    istype(V_ASSOC);
}

void o_isobj(FUNCDEF *) {
    istype(V_OBJECT);
}

void o_isfile(FUNCDEF *) {
    istype(V_FILE);
}

void o_isrand(FUNCDEF *) {
    istype(V_RAND_STATE);
}

void o_israndom(FUNCDEF *) {
    istype(V_RANDOM_STATE);
}

void o_isconfig(FUNCDEF *) {
    istype(V_CONFIG_STATE);
}

void o_isoctet(FUNCDEF *) {
    istype(V_OCTET);
}

void o_ishash(FUNCDEF *) {
    VALUE *v = derefentry(stackptr);
    answer(v->type == V_HASH_STATE ? v->v_hash->hashtype : 0);
}

void o_issimple(FUNCDEF *) {
    int16_t t = toptype();
    answer(t == V_NULL || t == V_RATIONAL || t == V_COMPLEX || t == V_STRING);
}

void o_isptr(FUNCDEF *) {
    switch (toptype()) {
    case V_VPTR: answer(2); return;
    case V_OPTR: answer(1); return;
    case V_SPTR: answer(3); return;
    case V_NPTR: answer(4); return;
    default: answer(0); return;
    }
}

void o_isblk(FUNCDEF *) {
    int16_t t = toptype();
    answer(t == V_NBLK ? 2 : t == V_OCTET_BLOCK ? 1 : 0);
}

// The string as a name: a text with a NUL inside names nothing.
static const char *nameof(const char *msg) {
    VALUE *v = derefentry(stackptr);
    if (v->type != V_STRING)
        math_error("%s", msg);
    STRING *s = v->v_str;
    return strlen(s->text) == (size_t)s->len ? s->text : nullptr;
}

void o_isdefined(FUNCDEF *) {
    const char *name = nameof("Non-string argument for isdefined");
    long r = 0;
    if (name != nullptr) {
        if (findbuiltin(name) >= 0)
            r = 1;
        else if (definedfuncindex(name) >= 0)
            r = 2;
    }
    answer(r);
}

void o_isobjtype(FUNCDEF *) {
    const char *name = nameof("Non-string argument for isobjtype");
    answer(name != nullptr && findobjtype(name) >= 0);
}

} // namespace velk
