// Bitwise operators on values: integers bit by bit in two's complement, strings
// octet by octet, octets as one-character strings.
#include "values/valueops.h"

namespace velk {

// The operators that have octet and string forms.
enum BITOP { BIT_AND, BIT_OR, BIT_XOR, BIT_SETMINUS };

static OCTET octetop(BITOP op, OCTET a, OCTET b) {
    switch (op) {
    case BIT_AND: return a & b;
    case BIT_OR: return a | b;
    case BIT_XOR: return a ^ b;
    case BIT_SETMINUS: return a & (OCTET)~b;
    }
    return 0;
}

static void setchar(VALUE *r, OCTET o) {
    setstring(r, charstring(o), 0);
}

// A copy of s whose first octet is XORed with o; for an empty s the octet alone.
static void xorfirst(VALUE *r, STRING *s, OCTET o) {
    if (s->len == 0) {
        setchar(r, o);
        return;
    }
    STRING *c = stringcopy(s);
    c->text[0] = (char)((OCTET)c->text[0] ^ o);
    setstring(r, c, 0);
}

// The pairs of strings and octets; false when neither operand is one.
static bool octetpair(BITOP op, VALUE *v1, VALUE *v2, VALUE *vres) {
    int16_t t1 = v1->type, t2 = v2->type;
    if (t1 == V_OCTET && t2 == V_OCTET) {
        setchar(vres, octetop(op, *v1->v_octet, *v2->v_octet));
        return true;
    }
    if (t1 == V_STRING && t2 == V_OCTET) {
        if (op == BIT_XOR)
            xorfirst(vres, v1->v_str, *v2->v_octet);
        else
            setchar(vres, octetop(op, (OCTET)v1->v_str->text[0], *v2->v_octet));
        return true;
    }
    if (t1 == V_OCTET && t2 == V_STRING) {
        if (op == BIT_XOR)
            xorfirst(vres, v2->v_str, *v1->v_octet);
        else
            setchar(vres, octetop(op, *v1->v_octet, (OCTET)v2->v_str->text[0]));
        return true;
    }
    return false;
}

// One binary bitwise operator: its object routine, its operations on rationals
// and strings, the error of a string operation that fails (0: it cannot) and its
// own error. And and or copy the other operand of a null one and hand errors on;
// xor and setminus take neither for an operand.
struct BITROWS {
    BITOP op;
    int action;
    NUMBER *(*num)(NUMBER *, NUMBER *);
    STRING *(*str)(STRING *, STRING *);
    int strerr;
    int err;
    bool lenient;
};

static void bitvalue(const BITROWS &b, VALUE *v1, VALUE *v2, VALUE *vres) {
    if (b.lenient && v1->type == V_NULL) {
        copyvalue(v2, vres);
        return;
    }
    if (b.lenient && v2->type == V_NULL) {
        copyvalue(v1, vres);
        return;
    }
    if (v1->type == V_OBJECT || v2->type == V_OBJECT) {
        *vres = objcall(b.action, v1, v2, nullptr);
        return;
    }
    if (v1->type == V_RATIONAL && v2->type == V_RATIONAL) {
        setnumber(vres, b.num(v1->v_num, v2->v_num));
        return;
    }
    if (v1->type == V_STRING && v2->type == V_STRING) {
        setstring(vres, b.str(v1->v_str, v2->v_str), b.strerr);
        return;
    }
    if (octetpair(b.op, v1, v2, vres))
        return;
    if (b.lenient && v1->type < 0)
        passthrough(vres, v1);
    else if (b.lenient && v2->type < 0)
        passthrough(vres, v2);
    else
        seterror(vres, b.err);
}

void andvalue(VALUE *v1, VALUE *v2, VALUE *vres) {
    static const BITROWS b = {BIT_AND, OBJ_AND, qand, stringand, E_STRAND, E_AND, true};
    bitvalue(b, v1, v2, vres);
}

void orvalue(VALUE *v1, VALUE *v2, VALUE *vres) {
    static const BITROWS b = {BIT_OR, OBJ_OR, qor, stringor, E_STROR, E_OR, true};
    bitvalue(b, v1, v2, vres);
}

// A failed string xor raises the error whose text names the difference.
void xorvalue(VALUE *v1, VALUE *v2, VALUE *vres) {
    static const BITROWS b = {BIT_XOR, OBJ_XOR, qxor, stringxor, E_STRDIFF, E_XOR, false};
    bitvalue(b, v1, v2, vres);
}

void setminusvalue(VALUE *v1, VALUE *v2, VALUE *vres) {
    static const BITROWS b = {BIT_SETMINUS, OBJ_SETMINUS, qandnot, stringdiff, 0, E_SETMINUS,
                              false};
    bitvalue(b, v1, v2, vres);
}

void hashopvalue(VALUE *v1, VALUE *v2, VALUE *vres) {
    if (v1->type == V_OBJECT || v2->type == V_OBJECT) {
        *vres = objcall(OBJ_HASHOP, v1, v2, nullptr);
        return;
    }
    if (v1->type == V_RATIONAL && v2->type == V_RATIONAL) {
        NUMBER *d = qsub(v1->v_num, v2->v_num);
        setnumber(vres, qqabs(d));
        qrelease(d);
        return;
    }
    seterror(vres, E_HASHOP);
}

void compvalue(VALUE *v, VALUE *vres) {
    switch (v->type) {
    case V_RATIONAL:
        setnumber(vres, qcomp(v->v_num));
        return;
    case V_STRING:
        setstring(vres, stringcomp(v->v_str), E_STRCOMP);
        return;
    case V_OBJECT:
        *vres = objcall(OBJ_COMP, v, nullptr, nullptr);
        return;
    case V_OCTET:
        setchar(vres, (OCTET)~*v->v_octet);
        return;
    }
    seterror(vres, E_COMP);
}

void contentvalue(VALUE *v, VALUE *vres) {
    switch (v->type) {
    case V_RATIONAL:
        setnumber(vres, itoq(zpopcnt(v->v_num->num, 1)));
        return;
    case V_STRING:
        setnumber(vres, itoq(stringcontent(v->v_str)));
        return;
    case V_OBJECT:
        *vres = objcall(OBJ_CONTENT, v, nullptr, nullptr);
        return;
    case V_OCTET:
        setnumber(vres, itoq(popcnt_table[*v->v_octet]));
        return;
    }
    seterror(vres, E_CONTENT);
}

void backslashvalue(VALUE *v, VALUE *vres) {
    if (v->type == V_OBJECT)
        *vres = objcall(OBJ_BACKSLASH, v, nullptr, nullptr);
    else
        seterror(vres, E_BACKSLASH);
}

} // namespace velk
