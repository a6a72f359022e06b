// The protocol by which the value layer, the object routines and the builtins call
// a user-defined function: look it up by name, push the arguments as addresses of
// the caller's values, run it, and take its result off the stack.
#include "engine/engine.h"

#include <cstring>

namespace velk {

// The index looked up last: walks call one function over and over (forall's,
// "accept", "precedes"), and a name keeps its index while the table lasts, which
// the name at the index confirms.
static long lastindex = -1;

static long indexof(const char *name) {
    if (lastindex >= 0 && name[0] != '\0' && strcmp(funcnameat(lastindex), name) == 0)
        return lastindex;
    return lastindex = funcindex(name);
}

int calluserfunc(const char *name, int argc, VALUE **args, VALUE *result) {
    FUNCDEF *fp = funcbyindex(indexof(name));
    if (fp == nullptr)
        return USERFUNC_NONE;
    // A call made while a stop unwinds would set keeprunning again and lose it.
    if (execstopping())
        return USERFUNC_STOPPED;
    for (int i = 0; i < argc; i++) {
        VALUE *e = pushentry();
        e->type = V_ADDRESS;
        e->v_addr = args[i];
    }
    if (!execfunc(fp, (unsigned long)argc)) {
        for (int i = 0; i < argc; i++)
            freevalue(stackptr--);
        return USERFUNC_STOPPED;
    }
    VALUE r = *stackptr--;
    if (result != nullptr)
        *result = r;
    else
        freevalue(&r);
    return USERFUNC_DONE;
}

} // namespace velk
