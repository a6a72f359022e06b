// Shared by the value-operator opcode files only (opvalue.cpp, opvaluepred.cpp):
// how a handler reads its operands off the value stack and stores its result.
// Other files include engine/engine.h.
#pragma once

#include "engine/opstack.h"

namespace velk {

// The value an entry means: the target of an address, else the entry itself. The
// entry is checked against its trail first, an octet entry's octet too: the left
// operand of a compound assignment was pushed before its right-hand side ran, and
// that may have released what it designates.
inline VALUE *derefentry(VALUE *e) {
    return readentry(e);
}

// Frees a stack entry; a rational it owns costs one reference drop.
inline void dropentry(VALUE *e) {
    if (e->type == V_RATIONAL)
        qrelease(e->v_num);
    else if (e->type > V_RATIONAL && e->type != V_ADDRESS)
        freevalue(e);
}

inline void setentrynum(VALUE *e, NUMBER *q) {
    e->v_num = q;
    e->type = V_RATIONAL;
    e->subtype = 0;
}

// Replaces the top by the rational q.
inline void replacetop(NUMBER *q) {
    dropentry(stackptr);
    setentrynum(stackptr, q);
}

// Replaces the top by the value r (taken over).
inline void replacetopvalue(VALUE *r) {
    dropentry(stackptr);
    *stackptr = *r;
}

// Pops the top and replaces the entry below it by the rational q.
inline void replacepair(NUMBER *q) {
    dropentry(stackptr--);
    dropentry(stackptr);
    setentrynum(stackptr, q);
}

inline void replacepairvalue(VALUE *r) {
    dropentry(stackptr--);
    dropentry(stackptr);
    *stackptr = *r;
}

// The pair's string result when it can be made by extending the left operand's
// string in place, as the value operator with those operands would make it (the
// opcode's operands are the top two entries): s + t, or with rev s - t. False,
// with nothing changed, when it cannot (engine/opassign.cpp).
bool extendstring(FUNCDEF *fp, bool rev);

// The shared rational 0 or 1 with one more reference.
inline NUMBER *truth(bool b) {
    return qretain(b ? &_qone_ : &_qzero_);
}

// The error value of e, counted, stored in the entry (nothing in it released).
inline void storeerror(VALUE *e, int err) {
    e->type = error_value(err);
    e->subtype = 0;
}

} // namespace velk
