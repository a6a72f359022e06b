// The values that builtin handlers return, made in one place: error values (recorded and counted as every error
// value is), and numbers and strings that take over the reference given.
#pragma once

#include "builtins/builtins.h"

namespace velk {

inline VALUE errorresult(int e) {
    VALUE r{};
    r.type = error_value(e);
    return r;
}

inline VALUE numberresult(NUMBER *q) {
    VALUE r{};
    r.type = V_RATIONAL;
    r.v_num = q;
    return r;
}

inline VALUE nullresult(void) {
    return VALUE{};
}

inline VALUE stringresult(STRING *s) {
    VALUE r{};
    r.type = V_STRING;
    r.v_str = s;
    return r;
}

} // namespace velk
