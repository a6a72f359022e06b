// Opcode handlers for variables, constants and stack moves, and SAVEVAL. Every
// address pushed here gets its trail: a variable record and oldvalue are never
// freed, a local or argument lives as long as its activation.
#include "engine/opstack.h"
#include "values/str.h"

namespace velk {

void (*seam_nop)(FUNCDEF *, long, VALUE *) = nullptr;

void o_nop(FUNCDEF *fp) {
    if (seam_nop == nullptr)
        return;
    VALUE *locals, *args;
    uint32_t nlocals;
    long nargs;
    if (framestack(activeframe, &locals, &nlocals, &args, &nargs) < 0)
        nargs = 0;
    seam_nop(fp, nargs, args);
}

// ---- variables

void o_localaddr(FUNCDEF *fp, VALUE *locals, int64_t n) {
    if ((uint64_t)n >= fp->nlocals)
        math_error("Bad local variable index");
    VALUE *e = pushslot();
    setaddrentry(e, &locals[n]);
    trailframe(e, &locals[n]);
}

void o_localvalue(FUNCDEF *fp, VALUE *locals, int64_t n) {
    if ((uint64_t)n >= fp->nlocals)
        math_error("Bad local variable index");
    VALUE *e = pushslot();
    e->type = V_NULL;
    copyvalue(&locals[n], e);
}

void o_globaladdr(FUNCDEF *, GLOBALSYM *sym) {
    // Compiled code always names a record; a null one has no name to give.
    if (sym == nullptr)
        math_error("Global variable \"%s\" not initialized", "");
    VALUE *e = pushslot();
    setaddrentry(e, &sym->value);
    trailfixed(e, &sym->value);
}

void o_globalvalue(FUNCDEF *, GLOBALSYM *sym) {
    if (sym == nullptr)
        math_error("Global variable not defined");
    VALUE *e = pushslot();
    e->type = V_NULL;
    copyvalue(&sym->value, e);
}

// Pushes what PARAMADDR pushes for the argument at a: a duplicate of an address or
// octet argument (it designates the caller's variable), else its address. Such an
// argument pushed by C code carries no trail; its pusher keeps it live for the
// call, so it is trusted while this activation runs.
static void pushparam(VALUE *a) {
    VALUE *e = pushslot();
    if (a->type == V_ADDRESS || a->type == V_OCTET) {
        *e = *a;
        TRAIL *t = trailof(a);
        void *p = a->type == V_ADDRESS ? (void *)a->v_addr : (void *)a->v_octet;
        if (t->addr == p) {
            movetrail(e, a);
        } else {
            trailframe(e, p);
            trailof(e)->octet = a->type == V_OCTET;
        }
        return;
    }
    setaddrentry(e, a);
    trailframe(e, a);
}

void o_paramaddr(FUNCDEF *, long argcount, VALUE *args, int64_t n) {
    if ((uint64_t)n >= (uint64_t)argcount)
        math_error("Bad parameter index");
    pushparam(&args[n]);
}

void o_paramvalue(FUNCDEF *, long argcount, VALUE *args, int64_t n) {
    if ((uint64_t)n >= (uint64_t)argcount)
        math_error("Bad parameter index");
    VALUE *src = readentry(&args[n]);
    VALUE *e = pushslot();
    e->type = V_NULL;
    copyvalue(src, e);
}

void o_argvalue(FUNCDEF *, long argcount, VALUE *args) {
    VALUE *v = operand(stackptr);
    // The whole number is checked before it is narrowed.
    if (v->type != V_RATIONAL || !qisint(v->v_num) || qisneg(v->v_num))
        math_error("Illegal argument for arg function");
    NUMBER *q = v->v_num;
    if (q->num.len > 1 || (long)q->num.digits[0] > argcount) {
        math_error("Bad parameter index");
    }
    long n = (long)q->num.digits[0];
    freevalue(stackptr--);
    if (n == 0) {
        setnumentry(pushslot(), itoq(argcount));
        return;
    }
    pushparam(&args[n - 1]);
}

// ---- constants

static NUMBER *constant(int64_t n) {
    if ((uint64_t)n >= (uint64_t)constcount)
        math_error("Numeric constant value not found");
    return constvalue((long)n);
}

void o_number(FUNCDEF *, int64_t n) {
    setnumentry(pushslot(), qretain(constant(n)));
}

void o_imaginary(FUNCDEF *, int64_t n) {
    NUMBER *q = constant(n);
    VALUE *e = pushslot();
    if (qiszero(q)) {
        setnumentry(e, qretain(&_qzero_));
        return;
    }
    e->v_com = qqtoc(&_qzero_, q);
    e->type = V_COMPLEX;
    e->subtype = 0;
}

void o_string(FUNCDEF *, int64_t n) {
    VALUE *e = pushslot();
    e->v_str = slink(findstring((long)n));
    e->type = V_STRING;
    e->subtype = 0;
}

void o_zero(FUNCDEF *) {
    setnumentry(pushslot(), qretain(&_qzero_));
}

void o_one(FUNCDEF *) {
    setnumentry(pushslot(), qretain(&_qone_));
}

void o_undef(FUNCDEF *) {
    VALUE *e = pushslot();
    e->type = V_NULL;
    e->subtype = 0;
}

void o_oldvalue(FUNCDEF *) {
    VALUE *e = pushslot();
    setaddrentry(e, &oldvalue);
    trailfixed(e, &oldvalue);
}

// ---- stack moves

// The octets GETVALUE fixed, one per stack entry: an octet entry stays an octet
// (operators treat octets apart from numbers) but no longer depends on its string
// or block, which the operand after it may change or release.
static OCTET fixedoctets[STACKSIZE];

void o_getvalue(FUNCDEF *) {
    VALUE *e = stackptr;
    if (e->type == V_ADDRESS) {
        copyvalue(checkaddr(e), e);
    } else if (e->type == V_OCTET) {
        OCTET *fixed = &fixedoctets[e - valuestack];
        *fixed = *checkoctet(e);
        e->v_octet = fixed;
        untrail(e);
    }
}

// The compiler duplicates addresses, and a structure being initialised; the
// duplicate of a value is the address of its entry, so that no two entries own one
// value (a fatal error would free it twice).
void o_duplicate(FUNCDEF *) {
    VALUE *e = stackptr;
    VALUE *d = pushslot();
    if (e->type == V_ADDRESS || e->type == V_OCTET) {
        *d = *e;
        movetrail(d, e);
        return;
    }
    // No trail: a stack entry is no variable, and nothing may point at it.
    setaddrentry(d, e);
    untrail(d);
}

void o_dupvalue(FUNCDEF *) {
    VALUE *src = readentry(stackptr);
    VALUE *d = pushslot();
    d->type = V_NULL;
    copyvalue(src, d);
}

void o_pop(FUNCDEF *) {
    freevalue(stackptr--);
}

void o_save(FUNCDEF *fp) {
    if (!savevalflag && !(fp->name[0] == '*' && fp->name[1] == '*'))
        return;
    VALUE *src = readentry(stackptr);
    freevalue(&fp->saved);
    copyvalue(src, &fp->saved);
}

// The top (through one level of address) sets savevalflag; the entry stays as
// the null result.
void o_saveval(FUNCDEF *) {
    savevalflag = testvalue(operand(stackptr));
    freevalue(stackptr);
}

} // namespace velk
