// The value stack and the interpreter loop: execfunc runs one compiled function on
// the stack, its locals in an activation record on a side stack of its own, so
// that the C frame of a nested call stays small and what a fatal error leaves
// behind can be found and freed.
#include "engine/engine.h"
#include "engine/opstack.h"
#include "host/host.h"

#include <cstdio>
#include <cstdlib>

namespace velk {

VALUE valuestack[STACKSIZE];
VALUE *stackptr = nullptr;
uint8_t keeprunning = 0;
int64_t execdepth = 0;
const char *curfuncname = "";
int64_t curfuncline = 0;
uint64_t oppc = 0;
VALUE oldvalue = {};
#ifdef VELK_OPBUDGET
int64_t opbudget = INT64_MAX;
#endif
int savevalflag = 1;
int dumpnames = 0;

constexpr int TRACE_OPCODES = 1;      // trace bit: list each opcode as it runs
constexpr long VELKDBG_STOPLINE = 2;  // velk_debug bit: where a stopped run stopped

// ---- activation records

struct FRAME {
    FUNCDEF *fp;              // null while the record is unused
    const char *savedname;    // the caller's curfuncname and curfuncline
    int64_t savedline;
    VALUE *locals;            // fixed, or an allocated array
    uint32_t nlocals;         // locals made so far: what freeing the record frees
    uint64_t serial;          // this activation's number; no two share one
    VALUE *args;              // its filled-up arguments on the value stack
    long nargs;
    uint64_t savedfloor;      // the caller's ptrfloor
    bool callerholds;         // called from C code, which holds values meanwhile
    FRAME *spanof;            // then the caller's record, whose span counts it
    // Generations made by the calls that C code made from this activation and
    // that have ended: extended while nothing is made between one call's end and
    // the next one's start (the calls of one C caller, and of callers that follow
    // each other), started afresh otherwise (engine/opptr.cpp).
    uint64_t spanlo, spanhi;
    VALUE fixed[MAXFIXEDLOCALS];
};

// Records come in chunks that never move, so an address of a local stays good
// while its activation lives.
constexpr long FRAMECHUNK = 64;
static FRAME **framechunks;
static long chunkcount;
static long chunkmax;
static long framecount;   // records in use, those a fatal error left behind included
static uint64_t lastserial;
long activeframe = -1;
uint64_t activeserial = 0;

static FRAME *frameat(long i) {
    return framechunks[i / FRAMECHUNK] + i % FRAMECHUNK;
}

static FRAME *pushframe() {
    if (framecount == chunkcount * FRAMECHUNK) {
        if (chunkcount == chunkmax) {
            long n = chunkmax ? 2 * chunkmax : 16;
            FRAME **p = (FRAME **)realloc(framechunks, sizeof(FRAME *) * (size_t)n);
            if (p == nullptr)
                math_error("No memory for local variables");
            framechunks = p;
            chunkmax = n;
        }
        FRAME *c = (FRAME *)malloc(sizeof(FRAME) * FRAMECHUNK);
        if (c == nullptr)
            math_error("No memory for local variables");
        framechunks[chunkcount++] = c;
    }
    FRAME *f = frameat(framecount++);
    f->fp = nullptr;
    f->nlocals = 0;
    f->locals = f->fixed;
    f->serial = ++lastserial;
    f->args = nullptr;
    f->nargs = 0;
    f->spanlo = f->spanhi = 0;
    return f;
}

// The running activation becomes the one below index i.
static void activate(long i) {
    activeframe = i - 1;
    activeserial = i > 0 ? frameat(i - 1)->serial : 0;
}

bool framelive(long index, uint64_t serial) {
    return index >= 0 && index < framecount && frameat(index)->serial == serial &&
           frameat(index)->fp != nullptr;
}

long framestack(long index, VALUE **locals, uint32_t *nlocals, VALUE **args, long *nargs) {
    if (index < 0 || index >= framecount || frameat(index)->fp == nullptr)
        return -1;
    FRAME *f = frameat(index);
    *locals = f->locals;
    *nlocals = f->nlocals;
    *args = f->args;
    *nargs = f->nargs;
    return framecount;
}

uint64_t frameserial(long index) {
    return frameat(index)->serial;
}

bool framespan(long index, uint64_t *lo, uint64_t *hi) {
    if (index < 0 || index >= framecount || frameat(index)->fp == nullptr)
        return false;
    *lo = frameat(index)->spanlo;
    *hi = frameat(index)->spanhi;
    return true;
}

FUNCDEF *framefunc(long index) {
    return index >= 0 && index < framecount ? frameat(index)->fp : nullptr;
}

long framedepth(void) {
    return framecount;
}

// Frees the record's locals and ends its hold on the function, which is freed
// when it was dropped while running and this was its last activation.
static void endframe(FRAME *f) {
    uint32_t n = f->nlocals;
    f->nlocals = 0;
    for (uint32_t i = 0; i < n; i++)
        freevalue(&f->locals[i]);
    if (f->locals != f->fixed)
        free(f->locals);
    f->locals = f->fixed;
    FUNCDEF *fp = f->fp;
    f->fp = nullptr;
    if (fp != nullptr && --fp->active == 0 && fp->dead)
        funcended(fp);
}

// Frees the records above keep, left by fatal errors that unwound their calls.
static void dropframes(long keep) {
    while (framecount > keep) {
        FRAME *f = frameat(--framecount);
        curfuncname = f->savedname;
        curfuncline = f->savedline;
        ptrfloor = f->savedfloor;
        endframe(f);
    }
    activate(framecount);
}

// ---- the stack

static void initstack() {
    for (long i = 0; i < STACKSIZE; i++) {
        valuestack[i].type = V_NULL;
        valuestack[i].subtype = 0;
    }
    stackptr = valuestack;
}

void resetvaluestack(void) {
    if (stackptr == nullptr) {
        initstack();
    } else {
        while (stackptr > valuestack)
            freevalue(stackptr--);
    }
    dropframes(0);
    execdepth = 0;
    addrepoch++;
    nest_reset();
    // Nothing runs any more: a sweep put off by a fatal error's C callers is due.
    if (ptrpending)
        ptrsafepoint();
}

VALUE *pushentry(void) {
    if (stackptr == nullptr)
        initstack();
    if (stackptr >= &valuestack[STACKSIZE - 1])
        math_error("Evaluation stack depth exceeded");
    ++stackptr;
    stackptr->type = V_NULL;
    stackptr->subtype = 0;
    untrail(stackptr);
    return stackptr;
}

void keepoldvalue(FUNCDEF *fp) {
    if (fp->saved.type == V_NULL)
        return;
    freevalue(&oldvalue);
    addrepoch++;   // addresses into the old value's storage are gone
    oldvalue = fp->saved;
    fp->saved.type = V_NULL;
    fp->saved.subtype = 0;
}

// ---- the loop

// Code words of each operand kind; 0 for kinds that are none.
static constexpr uint8_t kindwidth[12] = {0, 1, 2, 3, 2, 1, 2, 2, 2, 0, 1, 2};

// The activation's end on either path: the caller's name, line and depth come back.
// result is what it hands back, or null.
static void leave(long fi, FRAME *f, VALUE *result) {
    dropframes(fi + 1);
    curfuncname = f->savedname;
    curfuncline = f->savedline;
    ptrfloor = f->savedfloor;
    endframe(f);
    framecount = fi;
    activate(fi);
    if (FRAME *caller = f->spanof) {
        // The C code's calls have made all from the span's start to here.
        caller->spanhi = ptrgen;
        if (result != nullptr && mayholdpointers(result->type))
            ptrresult(result, caller->spanlo);
    } else if (!f->callerholds && fi > 0 && f->spanlo != f->spanhi) {
        // Its C callers have ended: its span joins the caller's, or becomes it.
        FRAME *caller = frameat(fi - 1);
        if (caller->spanhi == f->spanlo)
            caller->spanhi = f->spanhi;
        else if (caller->spanlo == caller->spanhi)
            caller->spanlo = f->spanlo, caller->spanhi = f->spanhi;
    }
    // The end of an activation that no C code waits on is as safe as a jump: a
    // statement's function ends without taking one.
    if (!f->callerholds && ptrpending)
        ptrsafepoint();
    execdepth--;
    nest_leave();
}

bool execfunc(FUNCDEF *fp, unsigned long argcount) {
    return execnested(fp, argcount, execdepth > 0);
}

bool execnested(FUNCDEF *fp, unsigned long argcount, bool callerholds) {
    if (execstopping())
        return false;
    if (stackptr == nullptr)
        initstack();
    // Deep recursion ends in one fatal error, well before the C stack would.
    nest_enter();
    long fi = framecount;
    FRAME *f = pushframe();
    f->fp = fp;
    fp->active++;
    f->savedname = curfuncname;
    f->savedline = curfuncline;
    // What the caller holds was made before: the records it may point to stay.
    f->savedfloor = ptrfloor;
    f->callerholds = callerholds;
    f->spanof = nullptr;
    if (callerholds) {
        if (fi > 0 && activeframe == fi - 1) {
            FRAME *caller = frameat(fi - 1);
            if (caller->spanhi != ptrgen)   // it made entries of its own since
                caller->spanlo = caller->spanhi = ptrgen;
            f->spanof = caller;
        }
        ptrfloor = ptrgen;
    }
    curfuncname = fp->name;
    curfuncline = 0;
    keeprunning = 1;
    execdepth++;

    VALUE *calltop = stackptr;
    unsigned long filled = argcount;
    for (; filled < fp->nparams; filled++)
        pushentry();
    VALUE *args = stackptr - (long)filled + 1;
    VALUE *argtop = stackptr;
    f->args = args;
    f->nargs = (long)filled;
    activeframe = fi;
    activeserial = f->serial;

    uint32_t nl = fp->nlocals;
    if (nl > MAXFIXEDLOCALS) {
        VALUE *l = (VALUE *)malloc(sizeof(VALUE) * nl);
        if (l == nullptr)
            math_error("No memory for local variables");
        f->locals = l;
    }
    VALUE *locals = f->locals;
    for (uint32_t i = 0; i < nl; i++) {
        locals[i].type = V_RATIONAL;
        locals[i].subtype = 0;
        locals[i].v_num = &_qzero_;
    }
    _qzero_.links += nl;
    f->nlocals = nl;

    int64_t *code = fp->code;
    uint64_t pc = 0;
    for (;;) {
#ifdef VELK_OPBUDGET
        if (--opbudget < 0)
            interruptlevel = 2;
#endif
        if (interruptlevel >= 2)
            math_error("Calculation aborted in opcode");
        if (pc >= fp->opcodecount)
            math_error("Function pc out of range");
        if (stackptr > &valuestack[STACKLIMIT])
            math_error("Evaluation stack depth exceeded");
        uint32_t op = (uint32_t)code[pc];
        if (op > (uint32_t)MAX_OPCODE)
            math_error("Function opcode out of range");
        const OPCODEDEF *d = &opcodetable[op];
        if (curconf()->trace & TRACE_OPCODES) {
            dumpnames = 0;
            printf("%8s, pc %4ld:  ", fp->name, (long)pc);
            printopcode(code + pc);
        }
        // Operands past the end are as bad as an opcode there.
        if ((uint32_t)d->kind < 12 && pc + kindwidth[d->kind] > fp->opcodecount)
            math_error("Function pc out of range");
        switch (d->kind) {
        case OPK_NONE:
            oppc = pc;
            d->handler.none(fp);
            pc += 1;
            break;
        case OPK_ONE:
            d->handler.one(fp, code[pc + 1]);
            pc += 2;
            break;
        case OPK_TWO:
            d->handler.two(fp, code[pc + 1], code[pc + 2]);
            pc += 3;
            break;
        case OPK_JUMP: {
            bool dojump = false;
            d->handler.jump(fp, &dojump);
            if (!dojump) {
                pc += 2;
                break;
            }
            pc = (uint64_t)code[pc + 1];
            // C code this activation ran has ended: what it was handed back is
            // held no more, and a sweep put off for a floor may run.
            if (ptrpending)
                ptrsafepoint();
            break;
        }
        case OPK_GLOBAL:
            d->handler.global(fp, (GLOBALSYM *)(intptr_t)code[pc + 1]);
            pc += 2;
            break;
        case OPK_PARAM:
            d->handler.param(fp, (long)filled, args, code[pc + 1]);
            pc += 2;
            break;
        case OPK_LOCAL:
            d->handler.local(fp, locals, code[pc + 1]);
            pc += 2;
            break;
        case OPK_ARGS:
            d->handler.args(fp, (long)argcount, args);
            pc += 1;
            break;
        case OPK_STATIC:
            // The initialisation behind it runs this once; afterwards it is jumped over.
            code[pc] = OP_JUMP;
            pc += 2;
            continue;
        case OPK_RETURN: {
            if (stackptr != argtop + 1)
                math_error("Misaligned stack");
            // The result must not depend on the frame about to go: an address
            // becomes a copy of its value, an octet its value as a number. Script
            // code ran since they were pushed (a parameter's storage may be gone):
            // both are checked against their trails.
            if (stackptr->type == V_ADDRESS) {
                copyvalue(checkaddr(stackptr), stackptr);
            } else if (stackptr->type == V_OCTET) {
                stackptr->v_num = itoq(*checkoctet(stackptr));
                stackptr->type = V_RATIONAL;
                stackptr->subtype = 0;
            }
            VALUE result = *stackptr--;
            while (stackptr > argtop - (long)filled)
                freevalue(stackptr--);
            *++stackptr = result;
            leave(fi, f, stackptr);
            return true;
        }
        default:
            math_error("Unknown opcode type: %d", d->kind);
        }
        if (!(keeprunning & 1))
            break;
    }

    // Stopped by QUIT or ABORT, here or in a function it called. The caller's
    // arguments stay for it to pop; the missing ones filled in here go.
    if (curconf()->velk_debug & VELKDBG_STOPLINE)
        printf("\t\"%s\": line %ld\n", curfuncname, (long)curfuncline);
    while (stackptr > calltop)
        freevalue(stackptr--);
    leave(fi, f, nullptr);
    return false;
}

} // namespace velk
