// Shared by the transcendental and numeric builtin files only: how their handlers
// make results. Other subsystems include builtins/builtins.h.
#pragma once

#include "builtins/builtins.h"

namespace velk {

// The error value of e, recorded and counted.
inline VALUE errorresult(int e) {
    VALUE r{};
    r.type = error_value(e);
    return r;
}

// A rational result; takes over q.
inline VALUE numresult(NUMBER *q) {
    VALUE r{};
    r.type = V_RATIONAL;
    r.v_num = q;
    return r;
}

// A complex result; takes over c. One whose imaginary part is zero becomes its
// real part.
inline VALUE comresult(COMPLEX *c) {
    if (cisreal(c)) {
        NUMBER *q = qretain(c->real);
        comfree(c);
        return numresult(q);
    }
    VALUE r{};
    r.type = V_COMPLEX;
    r.v_com = c;
    return r;
}

inline VALUE nullresult(void) {
    return VALUE{};
}

// The configuration's error bound, borrowed; "bad CONFIG value" when none is current.
inline NUMBER *currentepsilon(void) {
    if (conf == nullptr || conf->epsilon == nullptr)
        math_error("bad CONFIG value");
    return conf->epsilon;
}

} // namespace velk
