// The compiler driven as the command reader drives it, and the checker of the
// code it emits.
#include "compdrive.h"

#include "builtins/builtins.h"
#include "values/object.h"
#include "values/str.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <cstdlib>

using namespace velk;

namespace etest {

// Semicolons and newlines before a command are skipped in newline mode, so an empty line is not
// compiled. The first real token is pushed back so that velk::compilecommand still sees it;
// reaching end of input returns -1.
long compilecommand(void) {
    settokenmode(TM_NEWLINES);
    int tok;
    do
        tok = nexttoken();
    while (tok == TOK_SEMI || tok == TOK_NEWLINE);
    if (tok == TOK_EOF)
        return -1;
    pushbacktoken();
    return velk::compilecommand(0);
}

// The parameters are defined in the order given, after the function scope is pushed. Token mode 0
// makes newlines plain white space, so statements may span lines until end of input.
long compilebody(const char *name, const char *const *params, int nparams) {
    startfunction(name, 0);
    pushfuncscope();
    for (int i = 0; i < nparams; i++)
        defparam(params[i]);
    settokenmode(0);
    for (;;) {
        int tok = nexttoken();
        if (tok == TOK_EOF)
            break;
        pushbacktoken();
        parsestatement(nullptr, nullptr, nullptr, nullptr);
    }
    finishfunction();   // may find more errors: labels never placed
    popfuncscope();
    return scanerrorcount;
}

// ---- the code checker

// constvalue of a freed slot is a fatal error: caught here.
static bool liveconst(long slot) {
    // The caller's math jump buffer and its flag are saved, and both are put back afterwards, so a
    // jump handler armed further out, such as the one drive sets, still works.
    jmp_buf saved;
    memcpy(saved, velk_matherr_jmpbuf, sizeof saved);
    int use = velk_use_matherr_jmpbuf;
    velk_use_matherr_jmpbuf = 1;
    // volatile keeps the value that was set between setjmp and a possible longjmp.
    volatile bool live = false;
    if (setjmp(velk_matherr_jmpbuf) == 0) {
        constvalue(slot);
        live = true;
    }
    memcpy(velk_matherr_jmpbuf, saved, sizeof saved);
    velk_use_matherr_jmpbuf = use;
    return live;
}

static bool livestring(int64_t a) {
    return a >= 0 && a < strconstcount && strconsttable[a] != nullptr;
}

// The operands of the opcode at w, which has width words.
static bool operandok(const FUNCDEF *fp, const int64_t *w, int op, int width) {
    // An opcode one word wide has no operand to check.
    if (width < 2)
        return true;
    int64_t a = w[1];
    switch (op) {
    case OP_LOCALADDR:
    case OP_LOCALVALUE:
        return a >= 0 && a < (int64_t)fp->nlocals;
    case OP_PARAMADDR:
    case OP_PARAMVALUE:
        return a >= 0 && a < (int64_t)fp->nparams;
    case OP_GLOBALADDR:
    case OP_GLOBALVALUE:
        return a != 0;
    case OP_NUMBER:
    case OP_IMAGINARY:
        return a >= 0 && a < constcount && liveconst((long)a);
    case OP_STRING:
    case OP_PRINTSTR:
        return livestring(a);
    case OP_QUIT:
    case OP_ABORT:
        return a == -1 || livestring(a);
    case OP_USERCALL:
        // The second operand of a user call must not be negative, and the first must name a
        // function.
        return a >= 0 && funcnameat((long)a)[0] != '\0' && w[2] >= 0;
    case OP_CALL:
        return a >= 0 && a < NBUILTINS && w[2] >= 0;
    case OP_INDEXADDR:
        // The second operand must be 0 or 1.
        return a >= 0 && (w[2] == 0 || w[2] == 1);
    case OP_OBJCREATE:
        return objtypename((long)a)[0] != '\0';
    case OP_MATCREATE:
        return a >= 0 && a <= 4;
    }
    return true;
}

const char *checkcode(const FUNCDEF *fp) {
    static char why[200];
    uint64_t n = fp->opcodecount;
    const int64_t *code = fp->code;
    // One flag per word marks where an opcode begins; the extra slot keeps the table non-empty
    // when the code count is zero.
    bool *start = (bool *)calloc(n + 1, sizeof(bool));
    const char *bad = nullptr;
    uint64_t pc = 0;
    while (pc < n && bad == nullptr) {
        uint32_t op = (uint32_t)code[pc];
        // An opcode number above MAX_OPCODE, or one whose kind gives width 0, is reported as
        // unknown.
        int width = op <= (uint32_t)MAX_OPCODE ? opcodewidth(opcodetable[op].kind) : 0;
        if (width == 0) {
            snprintf(why, sizeof why, "unknown opcode %ld at %lu", (long)code[pc], (unsigned long)pc);
            bad = why;
        } else if (pc + (uint64_t)width > n) {
            snprintf(why, sizeof why, "%s at %lu runs past the end", opcodetable[op].name,
                     (unsigned long)pc);
            bad = why;
        } else if (!operandok(fp, code + pc, (int)op, width)) {
            snprintf(why, sizeof why, "bad operand of %s at %lu", opcodetable[op].name,
                     (unsigned long)pc);
            bad = why;
        } else {
            start[pc] = true;
            pc += (uint64_t)width;
        }
    }
    // Jump targets are checked only once the whole walk has succeeded, because only then are all
    // opcode starts known; a target in the middle of an opcode, e.g. the operand word of a
    // two-word opcode, is rejected.
    for (pc = 0; pc < n && bad == nullptr; pc++) {
        if (!start[pc])
            continue;
        int kind = opcodetable[(uint32_t)code[pc]].kind;
        if (kind != OPK_JUMP && kind != OPK_STATIC)
            continue;
        // Both jump and static kinds carry a code offset as their first operand.
        int64_t to = code[pc + 1];
        if (to < 0 || (uint64_t)to >= n || !start[to]) {
            snprintf(why, sizeof why, "%s at %lu jumps to %ld", opcodetable[(uint32_t)code[pc]].name,
                     (unsigned long)pc, (long)to);
            bad = why;
        }
    }
    free(start);
    return bad;
}

} // namespace etest
