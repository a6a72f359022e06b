// Shared by the operator files only (valueops.cpp, valuebits.cpp): how an operator
// writes its result. Other subsystems include values/value.h.
#pragma once

#include "values/value.h"
#include "values/str.h"
#include "values/object.h"
#include "engine/engine.h"

namespace velk {

inline void setnumber(VALUE *r, NUMBER *q) {
    r->v_num = q;
    r->type = V_RATIONAL;
    r->subtype = 0;
}

// A null or error operand handed on: only its type, nothing raised or counted.
inline void passthrough(VALUE *r, const VALUE *v) {
    r->type = v->type;
    r->subtype = 0;
}

void setcomplex(VALUE *r, COMPLEX *c);          // takes c; a real c becomes a rational
void seterror(VALUE *r, int e);                 // raises e through error_value
void setstring(VALUE *r, STRING *s, int e);     // takes s; a null s raises e
NUMBER *defaultepsilon(void);                   // conf's epsilon, one reference
bool roundingof(VALUE *v, long def, long *rnd);

} // namespace velk
