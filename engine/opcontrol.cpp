// Opcode handlers for jumps, calls of user functions and builtins, the statement
// line, and reading and setting the configuration and the error bound.
#include "engine/opstack.h"
#include "builtins/builtins.h"
#include "host/host.h"
#include "values/str.h"

#include <cstring>

namespace velk {

// ---- jumps

// A rational is true when nonzero, any other value by testvalue.
static bool truth(VALUE *e) {
    VALUE *v = readentry(e);
    if (v->type == V_RATIONAL)
        return !qiszero(v->v_num);
    return testvalue(v) != 0;
}

void o_jump(FUNCDEF *, bool *dojump) {
    *dojump = true;
}

void o_jumpz(FUNCDEF *, bool *dojump) {
    *dojump = !truth(stackptr);
    freevalue(stackptr--);
}

void o_jumpnz(FUNCDEF *, bool *dojump) {
    *dojump = truth(stackptr);
    freevalue(stackptr--);
}

void o_condorjump(FUNCDEF *, bool *dojump) {
    if (truth(stackptr))
        *dojump = true;
    else
        freevalue(stackptr--);
}

void o_condandjump(FUNCDEF *, bool *dojump) {
    if (!truth(stackptr))
        *dojump = true;
    else
        freevalue(stackptr--);
}

void o_casejump(FUNCDEF *, bool *dojump) {
    bool differ = comparevalue(readentry(stackptr - 1), readentry(stackptr)) != 0;
    freevalue(stackptr--);
    if (differ)
        *dojump = true;
    else
        freevalue(stackptr--);
}

void o_jumpnn(FUNCDEF *, bool *dojump) {
    if (readentry(stackptr)->type != V_NULL) {
        freevalue(stackptr--);
        *dojump = true;
    }
}

void o_debug(FUNCDEF *, int64_t line) {
    curfuncline = line;
    if (interruptlevel >= 1)
        math_error("Calculation aborted at statement boundary");
}

// ---- calls

// A call's argument count, which compiled code keeps within the stack.
static unsigned long argcountof(int64_t n) {
    if (n < 0 || n > stackptr - valuestack)
        math_error("Bad argument count for function call");
    return (unsigned long)n;
}

void o_usercall(FUNCDEF *, int64_t f, int64_t n) {
    FUNCDEF *fp = funcbyindex((long)f);
    if (fp == nullptr)
        math_error("Function \"%s\" is undefined", funcnameat((long)f));
    execnested(fp, argcountof(n), false);
}

// Builtins that can release or move storage of the variables they are given, or of
// named blocks: after them, addresses made before are checked again.
static bool changesstorage(long b) {
    static const char *const named[] = {
        "blk", "blkcpy", "blkfree", "copy", "freeglobals", "freestatics", "setbit",
        "strcpy", "strncpy", "strtolower", "strtoupper", "swap",
    };
    static int8_t known[NBUILTINS];   // 0 unknown, 1 no, 2 yes
    if ((unsigned long)b >= (unsigned long)NBUILTINS)
        return true;
    if (known[b] == 0) {
        bool yes = builtintable[b].b_flags & BF_ADDRESS;
        for (const char *n : named)
            yes = yes || strcmp(builtintable[b].b_name, n) == 0;
        known[b] = yes ? 2 : 1;
    }
    return known[b] == 2;
}

void o_call(FUNCDEF *, int64_t b, int64_t n) {
    unsigned long count = argcountof(n);
    VALUE *args = stackptr - count + 1;
    // Arguments made before script code ran in later ones must still be live.
    for (VALUE *a = args; a <= stackptr; a++)
        readentry(a);
    VALUE r = callbuiltin((long)b, (int)count, stackptr);
    if (changesstorage((long)b))
        addrepoch++;
    while (stackptr >= args)
        freevalue(stackptr--);
    *pushslot() = r;
}

// ---- configuration

// The parameter a config name entry names.
static int configid(VALUE *e) {
    VALUE *v = readentry(e);
    if (v->type != V_STRING)
        math_error("Non-string for config");
    int id = configtype(v->v_str->text, (size_t)v->v_str->len);
    if (id < 0)
        math_error("Unknown config name \"%s\"", v->v_str->text);
    return id;
}

void o_getconfig(FUNCDEF *) {
    int id = configid(stackptr);
    VALUE r;
    config_value(conf, id, &r);
    freevalue(stackptr);
    *stackptr = r;
}

// The old value is pushed before the parameter is set, so that a refusal leaves it
// on the stack to be freed with the rest.
void o_setconfig(FUNCDEF *) {
    int id = configid(stackptr - 1);
    VALUE *old = pushslot();
    old->type = V_NULL;
    config_value(conf, id, old);
    setconfig(id, readentry(stackptr - 1));
    VALUE r = *stackptr--;
    freevalue(stackptr--);
    freevalue(stackptr);
    *stackptr = r;
}

void o_getepsilon(FUNCDEF *) {
    setnumentry(pushslot(), qretain(curconf()->epsilon));
}

// The old epsilon is taken before setepsilon releases the configuration's
// reference, which may have been the last.
void o_setepsilon(FUNCDEF *) {
    VALUE *v = readentry(stackptr);
    if (v->type != V_RATIONAL)
        math_error("Non-numeric for epsilon");
    VALUE *old = pushslot();
    setnumentry(old, qretain(curconf()->epsilon));
    setepsilon(v->v_num);
    NUMBER *q = old->v_num;
    stackptr--;
    freevalue(stackptr);
    setnumentry(stackptr, q);
}

} // namespace velk
