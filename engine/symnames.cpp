// The names of the locals and parameters of the function being compiled; a name's
// index in its list is the operand of the LOCAL and PARAM opcodes.
#include "engine/engine.h"
#include "values/str.h"

namespace velk {

static STRLIST localnames;
static STRLIST paramnames;

void clearlocalnames(void) {
    initstr(&localnames);
    initstr(&paramnames);
    if (curfunc != nullptr) {
        curfunc->nlocals = 0;
        curfunc->nparams = 0;
    }
}

// The index of name in list, added at the end when new; the count of curfunc's
// field follows the list.
static long define(STRLIST *list, const char *name, uint32_t *count) {
    long i = findstr(list, name);
    if (i >= 0)
        return i;
    if (addstr(list, name) == nullptr)
        math_error("Cannot save variable name \"%s\"", name);
    if (count != nullptr)
        *count = (uint32_t)list->count;
    return list->count - 1;
}

long deflocal(const char *name) {
    return define(&localnames, name, curfunc != nullptr ? &curfunc->nlocals : nullptr);
}

long defparam(const char *name) {
    return define(&paramnames, name, curfunc != nullptr ? &curfunc->nparams : nullptr);
}

long lookuplocal(const char *name) {
    return findstr(&localnames, name);
}

long lookupparam(const char *name) {
    return findstr(&paramnames, name);
}

const char *localnameat(long n) {
    return namestr(&localnames, n);
}

const char *paramnameat(long n) {
    return namestr(&paramnames, n);
}

} // namespace velk
