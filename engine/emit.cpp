// The code emitter: appends opcodes to the function being compiled, rewriting the
// last one or two where a cheaper form exists and folding operators on two
// constants into one constant at compile time. Labels reset what it remembers, so
// nothing is rewritten across a jump target.
#include "engine/engine.h"
#include "values/str.h"
#include "builtins/builtins.h"

namespace velk {

// The last two opcodes appended (0 for none; no rule looks at NOP) and the line of
// the last DEBUG. The last opcode's words end the code, the one before it lies
// just in front of them.
static int oldop;
static int oldoldop;
constexpr int64_t NODEBUGLINE = INT64_MIN;
static int64_t debugline = NODEBUGLINE;

constexpr int TRACE_NODEBUG = 2;   // trace bit: no line-number opcodes
// A folded power is built at compile time only up to this many bits; a larger one
// is left to run time, which may never come.
constexpr long FOLDPOWER_BITS = 1000000;

int lastopcode(void) {
    return oldop;
}

void resetpeephole(void) {
    oldop = 0;
    oldoldop = 0;
    debugline = NODEBUGLINE;
}

static void forget() {
    oldop = 0;
    oldoldop = 0;
}

static void append(int64_t word) {
    curfunc->code[curfunc->opcodecount++] = word;
}

static long bitsof(ZVALUE z) {
    return zhighbit(z) + 1;
}

// a^b for a non-negative integer b, when the result is small enough to build now;
// null otherwise.
static NUMBER *foldpower(NUMBER *a, NUMBER *b) {
    if (qisfrac(b) || qisneg(b))
        return nullptr;
    if (!qiszero(a) && !qisunit(a) && !qiszero(b)) {
        if (zge31b(b->num))
            return nullptr;
        long e = qtoi(b);
        long bits = bitsof(a->num) + (qisint(a) ? 0 : bitsof(a->den));
        if (bits > FOLDPOWER_BITS / e)
            return nullptr;
    }
    return qpowi(a, b);
}

// The rational of two constants under op, or null when op is left to run time.
static NUMBER *fold(int op, NUMBER *a, NUMBER *b) {
    switch (op) {
    case OP_ADD:
        return qqadd(a, b);
    case OP_SUB:
        return qsub(a, b);
    case OP_MUL:
        return qmul(a, b);
    case OP_DIV:
        return qiszero(b) ? nullptr : qqdiv(a, b);
    case OP_POWER:
        return foldpower(a, b);
    }
    return nullptr;
}

void emitop(int op) {
    if (curfunc->opcodecount + 5 >= curcapacity)
        growcurfunc();
    FUNCDEF *fp = curfunc;
    int64_t *code = fp->code;
    uint64_t n = fp->opcodecount;

    if (op == OP_NEGATE && oldop == OP_NUMBER) {
        long slot = (long)code[n - 1];
        code[n - 1] = addqconstant(qneg(constvalue(slot)));
        freeconst(slot);
        return;
    }

    if (op == OP_POP) {
        switch (oldop) {
        case OP_ASSIGN:
            code[n - 1] = OP_ASSIGNPOP;
            forget();
            return;
        case OP_NUMBER:
        case OP_IMAGINARY:
            fp->opcodecount -= 2;
            freeconst((long)code[n - 1]);
            forget();
            scanwarning("Constant before comma operator");
            return;
        case OP_STRING:
            fp->opcodecount -= 2;
            freestringconstant((long)code[n - 1]);
            forget();
            scanwarning("Constant before comma operator");
            return;
        case OP_LOCALADDR:
        case OP_GLOBALADDR:
        case OP_PARAMADDR:
            fp->opcodecount -= 2;
            forget();
            scanwarning("Constant before comma operator");
            return;
        case OP_UNDEF:
            fp->opcodecount -= 1;
            forget();
            return;
        }
    }

    if (op == OP_GETVALUE) {
        int to = 0;
        switch (oldop) {
        case OP_LOCALADDR: to = OP_LOCALVALUE; break;
        case OP_GLOBALADDR: to = OP_GLOBALVALUE; break;
        case OP_PARAMADDR: to = OP_PARAMVALUE; break;
        case OP_FIADDR: to = OP_FIVALUE; break;
        case OP_ELEMADDR: to = OP_ELEMVALUE; break;
        case OP_DUPLICATE: to = OP_DUPVALUE; break;
        case OP_NUMBER:
        case OP_ZERO:
        case OP_ONE:
        case OP_GETEPSILON:
        case OP_STRING:
        case OP_UNDEF:
        case OP_GETCONFIG:
        case OP_IMAGINARY:
        case OP_SETCONFIG:
        case OP_SETEPSILON:
            return;   // already a value
        }
        if (to != 0) {
            code[n - opcodewidth(opcodetable[oldop].kind)] = to;
            oldop = to;
            return;
        }
    }

    if (oldop == OP_NUMBER && oldoldop == OP_NUMBER) {
        long a = (long)code[n - 3], b = (long)code[n - 1];
        NUMBER *r = fold(op, constvalue(a), constvalue(b));
        if (r != nullptr) {
            code[n - 3] = addqconstant(r);
            freeconst(a);
            freeconst(b);
            fp->opcodecount -= 2;
            oldoldop = 0;
            return;
        }
    } else if (oldop == OP_NUMBER && op != OP_NUMBER) {
        long slot = (long)code[n - 1];
        NUMBER *q = constvalue(slot);
        if (op == OP_POWER && qisint(q) && (qcmpi(q, 2) == 0 || qcmpi(q, 4) == 0)) {
            bool four = qcmpi(q, 4) == 0;
            code[n - 2] = OP_SQUARE;
            if (four)
                code[n - 1] = OP_SQUARE;
            else
                fp->opcodecount -= 1;
            freeconst(slot);
            oldoldop = four ? OP_SQUARE : oldoldop;
            oldop = OP_SQUARE;
            return;
        }
        if (qiszero(q) || qisone(q)) {
            int to = qiszero(q) ? OP_ZERO : OP_ONE;
            code[n - 2] = to;
            fp->opcodecount -= 1;
            freeconst(slot);
            oldop = to;
        }
    }

    append(op);
    oldoldop = oldop;
    oldop = op;
}

void emitop1(int op, int64_t operand) {
    if (op == OP_DEBUG) {
        if ((curconf()->trace & TRACE_NODEBUG) || operand == debugline)
            return;
        debugline = operand;
        if (oldop == OP_DEBUG) {
            curfunc->code[curfunc->opcodecount - 1] = operand;
            return;
        }
    }
    emitop(op);
    append(operand);
}

void emitop2(int op, int64_t operand1, int64_t operand2) {
    emitop(op);
    append(operand1);
    append(operand2);
}

void emitopptr(int op, void *ptr) {
    emitop(op);
    append((int64_t)(intptr_t)ptr);
}

void emitcall(int op, long index, long argcount) {
    if (op == OP_CALL) {
        int bop = opcodeofbuiltin(index);
        if (bop != 0) {
            if (bop == OP_SETCONFIG && argcount == 1)
                bop = OP_GETCONFIG;
            else if (bop == OP_SETEPSILON && argcount == 0)
                bop = OP_GETEPSILON;
            else if (bop == OP_ABS && argcount == 1)
                emitop(OP_GETEPSILON);
            emitop(bop);
            return;
        }
    }
    emitop2(op, index, argcount);
}

void emitjump(int op, JUMPLABEL *label) {
    emitop(op);
    emitlabelref(label);
}

void markindexwrite(void) {
    if (oldop == OP_INDEXADDR)
        curfunc->code[curfunc->opcodecount - 1] = 1;
}

} // namespace velk
