// The protocol by which the value layer, the object routines and the builtins call
// a user-defined function: look it up by name, push the arguments as addresses of
// the caller's values, run it, and take its result off the stack.
#include "engine/engine.h"

namespace velk {

int calluserfunc(const char *name, int argc, VALUE **args, VALUE *result) {
    FUNCDEF *fp = funcbyindex(funcindex(name));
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
    if (!execnested(fp, (unsigned long)argc, true)) {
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
