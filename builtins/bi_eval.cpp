// The eval builtin: compiles a string into the temporary function "**" on an input
// level of its own and runs it; the result is the value its last statement saved.
#include "builtins/bienv.h"
#include "host/host.h"

namespace velk {

VALUE bi_eval(VALUE *v) {
    if (v->type != V_STRING)
        return errorresult(E_EVAL2);
    switch (openinputstring(v->v_str->text, v->v_str->len)) {
    case 0:
        break;
    case -2:
        return errorresult(E_EVAL3);
    default:
        return errorresult(E_EVAL4);
    }
    FUNCDEF *oldfunc = curfunc;
    // A QUIT inside stops the run before the function's result is pushed, so what
    // the run left is measured rather than assumed.
    VALUE *oldtop = stackptr;
    pushfilescope();
    long oldstop = evalstop_enter();
    int ran = compileandrun(1);
    evalstop_leave(oldstop);
    closeinput();
    popfilescope();
    while (stackptr > oldtop) {
        freevalue(stackptr);
        stackptr--;
    }
    // The evaluated code may have run evaluations of its own; each put back the
    // function it found, so curfunc is this evaluation's.
    FUNCDEF *fp = curfunc;
    VALUE result;
    if (ran) {
        result = fp->saved;
        fp->saved.type = V_NULL;
        fp->saved.subtype = 0;
    } else {
        freevalue(&fp->saved);
        result = errorresult(E_EVAL);
    }
    if (fp != oldfunc)
        freefunc(fp);
    curfunc = oldfunc;
    return result;
}

} // namespace velk
