// The protocol by which the value layer, the object routines and the builtins call
// a user-defined function: look it up by name, push the arguments as addresses of
// the caller's values (octet entries as themselves), run it, and take its result
// off the stack.
#include "engine/engine.h"
#include "engine/opstack.h"

namespace velk {

constexpr long ARGSCAN = 8;   // entries below the new one searched for v's trail

void pushcallarg(VALUE *v) {
    VALUE *e = pushentry();
    // An octet entry of the stack goes as itself, with its trail: the call may
    // release the string or block it lies in, which no pusher can prevent.
    if (v->type == V_OCTET && v >= valuestack && v < e) {
        *e = *v;
        movetrail(e, v);
        return;
    }
    setaddrentry(e, v);
    // A variable's own value outlives the call; an element may not, and only then
    // is the trail worth its checks.
    for (VALUE *o = e - 1; o >= valuestack && o >= e - ARGSCAN; o--) {
        if (o->type == V_ADDRESS && o->v_addr == v) {
            const TRAIL *t = trailof(o);
            if (t->addr == v && (t->depth > 0 || t->deep))
                movetrail(e, o);
            return;
        }
    }
}

// The call of calluserfunc; on USERFUNC_DONE the result is the top entry.
static int run(const char *name, int argc, VALUE **args) {
    FUNCDEF *fp = funcbyindex(funcindex(name));
    if (fp == nullptr)
        return USERFUNC_NONE;
    // A call made while a stop unwinds would set keeprunning again and lose it.
    if (execstopping())
        return USERFUNC_STOPPED;
    for (int i = 0; i < argc; i++)
        pushcallarg(args[i]);
    if (!execnested(fp, (unsigned long)argc, true)) {
        for (int i = 0; i < argc; i++)
            freevalue(stackptr--);
        return USERFUNC_STOPPED;
    }
    return USERFUNC_DONE;
}

int calluserfunc(const char *name, int argc, VALUE **args, VALUE *result) {
    int rc = run(name, argc, args);
    if (rc == USERFUNC_DONE) {
        VALUE r = *stackptr--;
        if (result != nullptr)
            *result = r;
        else
            freevalue(&r);
    }
    return rc;
}

int callusertest(const char *name, int argc, VALUE **args, bool *truth) {
    int rc = run(name, argc, args);
    if (rc == USERFUNC_DONE) {
        *truth = testvalue(stackptr) != 0;
        freevalue(stackptr--);
    }
    return rc;
}

} // namespace velk
