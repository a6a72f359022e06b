// Shared by the transcendental and numeric builtin files only: the results of
// complex arithmetic and the current error bound, beside the common result values.
#pragma once

#include "builtins/biresult.h"

namespace velk {

// A complex result; takes over c. One whose imaginary part is zero becomes its
// real part.
inline VALUE comresult(COMPLEX *c) {
    if (cisreal(c)) {
        NUMBER *q = qretain(c->real);
        comfree(c);
        return numberresult(q);
    }
    VALUE r{};
    r.type = V_COMPLEX;
    r.v_com = c;
    return r;
}

// The configuration's error bound, borrowed; "bad CONFIG value" when none is current.
inline NUMBER *currentepsilon(void) {
    if (conf == nullptr || conf->epsilon == nullptr)
        math_error("bad CONFIG value");
    return conf->epsilon;
}

} // namespace velk
