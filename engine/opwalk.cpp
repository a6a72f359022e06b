// Walks over compiled code word by word: the opcode listing that tracing, the
// function listings and the show statement print, and the release of the
// constants a function's code holds.
#include "engine/engine.h"
#include "values/str.h"
#include "values/object.h"
#include "builtins/builtins.h"

#include <cstdio>

namespace velk {

// Prints the opcode name and its operands on one line and returns how many code words the
// instruction takes (1, 2 or 3), so a caller adds it to pc to reach the next opcode; an opcode
// past MAX_OPCODE prints as "OP" and its number and counts as one word.
long printopcode(const int64_t *pc) {
    uint32_t op = (uint32_t)pc[0];
    if (op > (uint32_t)MAX_OPCODE) {
        printf("OP%ld\n", (long)op);
        return 1;
    }
    printf("%s", opcodetable[op].name);
    // Read only by opcodes that have an operand: a one-word opcode may end the code.
    auto operand = [pc] { return (long)pc[1]; };
    switch (op) {
    case OP_LOCALADDR:
    case OP_LOCALVALUE:
    case OP_PARAMADDR:
    case OP_PARAMVALUE:
        // With dumpnames set, a local or parameter slot is shown by its name instead of its index.
        if (dumpnames) {
            bool local = op == OP_LOCALADDR || op == OP_LOCALVALUE;
            printf(" %s\n", local ? localnameat(operand()) : paramnameat(operand()));
        } else {
            printf(" %ld\n", operand());
        }
        return 2;
    case OP_GLOBALADDR:
    case OP_GLOBALVALUE: {
        GLOBALSYM *sp = (GLOBALSYM *)(intptr_t)pc[1];
        printf(" %s", sp->name);
        // A global with filescope above zero also shows the address of its value cell.
        if (sp->filescope > 0)
            printf(" %p", (void *)&sp->value);
        printf("\n");
        return 2;
    }
    case OP_NUMBER:
    case OP_IMAGINARY:
        qprintf(" %r", constvalue(operand()));
        printf("\n");
        return 2;
    case OP_INDEXADDR:
        printf(" %ld %ld\n", operand(), (long)pc[2]);
        return 3;
    case OP_JUMPZ:
    case OP_JUMPNZ:
    case OP_JUMP:
    case OP_PRINT:
    case OP_CONDORJUMP:
    case OP_CONDANDJUMP:
    case OP_MATCREATE:
    case OP_CASEJUMP:
    case OP_ELEMADDR:
    case OP_ELEMVALUE:
    case OP_INITSTATIC:
    case OP_ELEMINIT:
    case OP_SHOW:
    case OP_JUMPNN:
        printf(" %ld\n", operand());
        return 2;
    case OP_USERCALL:
        printf(" %s with %ld args\n", funcnameat(operand()), (long)pc[2]);
        return 3;
    case OP_CALL:
        printf(" %s with %ld args\n", nameofbuiltin(operand()), (long)pc[2]);
        return 3;
    case OP_DEBUG:
        printf(" line %ld\n", operand());
        return 2;
    case OP_PRINTSTR:
    case OP_STRING: {
        STRING *s = findstring(operand());
        printf(" \"%s\"\n", s != nullptr ? s->text : "");
        return 2;
    }
    case OP_QUIT:
    case OP_ABORT:
        // A negative operand carries no message string, so only the newline is printed.
        if (operand() >= 0) {
            STRING *s = findstring(operand());
            printf(" \"%s\"", s != nullptr ? s->text : "");
        }
        printf("\n");
        return 2;
    case OP_OBJCREATE:
        printf(" %s\n", objtypename(operand()));
        return 2;
    default:
        printf("\n");
        return 1;
    }
}

// Steps through the code by each opcode's width, releasing the numeric constants and string
// constants the operands index, then trims the constant table.
void releaseopcodes(FUNCDEF *fp) {
    uint64_t n = fp->opcodecount, pc = 0;
    int64_t *code = fp->code;
    while (pc < n) {
        uint32_t op = (uint32_t)code[pc];
        // An opcode past MAX_OPCODE, or a kind whose width is 0, cannot be stepped over and is a
        // fatal error.
        int width = op <= (uint32_t)MAX_OPCODE ? opcodewidth(opcodetable[op].kind) : 0;
        if (width == 0)
            math_error("Unknown opcode type for freeing");
        // A truncated last instruction stops the walk early: with n = 5, pc = 4 and width 2, 6 > 5
        // breaks with pc = 4, which the check after the loop reports.
        if (pc + width > n)
            break;
        switch (op) {
        case OP_NUMBER:
        case OP_IMAGINARY:
            freeconst((long)code[pc + 1]);
            break;
        case OP_PRINTSTR:
        case OP_QUIT:
        case OP_ABORT:
        case OP_STRING:
            // A negative index marks a QUIT or ABORT without a message, so there is nothing to
            // free.
            if (code[pc + 1] >= 0)
                freestringconstant((long)code[pc + 1]);
            break;
        }
        pc += width;
    }
    if (pc != n)
        math_error("Incorrect opcodecount ???");
    trimconstants();
}

} // namespace velk
