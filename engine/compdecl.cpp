// Declarations: the names after local, global and static with their initialisers,
// the declaration of one name by what the name already is, and the address of a
// named variable as the code reaches it.
#include "engine/engine.h"
#include "host/host.h"
#include "values/config.h"

#include <cstring>

namespace velk {

// isstatic is nonzero for a static; a null result from addglobal is the only failure checked.
static void global(const char *name, int isstatic) {
    if (addglobal(name, isstatic) == nullptr)
        math_error("Cannot allocate global variable \"%s\"", name);
}

void declaresymbol(const char *name, int kind) {
    const CONFIG *c = curconf();
    // w1 governs a name declared with a different kind from the one it already has; w2 governs the
    // same kind declared again.
    bool w1 = c->dupvar_warn != 0, w2 = c->redecl_warn != 0;
    switch (classifysymbol(name)) {
    // A parameter of the same name only draws a warning; the declaration below still goes ahead.
    case SYMKIND_PARAM:
        if (w1)
            scanwarning(kind == SYMKIND_LOCAL    ? "both local and parameter \"%s\" defined"
                        : kind == SYMKIND_GLOBAL ? "both global and parameter \"%s\" defined"
                                                 : "both static and parameter \"%s\" defined",
                        name);
        break;
    case SYMKIND_LOCAL:
        // With redecl_warn on, a repeated local is only warned about and returns before deflocal;
        // with it off, deflocal runs for the name again.
        if (kind == SYMKIND_LOCAL) {
            if (w2) {
                scanwarning("redeclaration of local \"%s\"", name);
                return;
            }
        } else if (w1) {
            scanwarning(kind == SYMKIND_GLOBAL ? "both local and global \"%s\" defined"
                                               : "both local and static \"%s\" defined",
                        name);
        }
        break;
    case SYMKIND_GLOBAL:
        // A repeated global with the warning on also returns early; without the warning it goes on
        // to addglobal.
        if (kind == SYMKIND_GLOBAL && w2) {
            scanwarning("redeclaration of global \"%s\"", name);
            return;
        }
        break;
    case SYMKIND_STATIC:
        // An existing static name is retired before the new declaration, with 1 when it becomes a
        // global and 0 when it is declared static again.
        if (kind == SYMKIND_GLOBAL)
            retirestaticname(name, 1);
        else if (kind == SYMKIND_STATIC)
            retirestaticname(name, 0);   // a repeated declaration starts a fresh variable
        break;
    }
    switch (kind) {
    case SYMKIND_LOCAL:
        deflocal(name);
        break;
    case SYMKIND_GLOBAL:
        global(name, 0);
        break;
    case SYMKIND_STATIC:
        global(name, 1);
        break;
    }
}

static void emitglobal(GLOBALSYM *sp, const char *name) {
    if (sp == nullptr)
        math_error("Cannot allocate global variable \"%s\"", name);
    emitopptr(OP_GLOBALADDR, sp);
}

// TOK_LOCAL, TOK_STATIC and TOK_GLOBAL force the scope. Any other specifier searches parameters,
// then locals, then globals, so a parameter hides a local or global of the same name.
void emitsymboladdr(const char *name, int specifier) {
    switch (specifier) {
    case TOK_LOCAL:
        // A local specifier on an existing local warns but still goes through deflocal and uses
        // the index it returns.
        if (lookuplocal(name) >= 0)
            scanwarning("Unnecessary local specifier");
        emitop1(OP_LOCALADDR, deflocal(name));
        return;
    case TOK_STATIC:
        emitglobal(addglobal(name, 1), name);
        return;
    case TOK_GLOBAL: {
        GLOBALSYM *sp = findglobal(name);
        // The warning is given only when the existing global has filescope zero.
        if (sp != nullptr && sp->filescope == 0)
            scanwarning("Unnecessary global specifier");
        emitglobal(addglobal(name, 0), name);
        return;
    }
    }
    long i = lookupparam(name);
    if (i >= 0) {
        emitop1(OP_PARAMADDR, i);
        return;
    }
    i = lookuplocal(name);
    if (i >= 0) {
        emitop1(OP_LOCALADDR, i);
        return;
    }
    GLOBALSYM *sp = findglobal(name);
    // Specifier 1 comes from parseidentifier when "=" follows the name.
    if (sp == nullptr && specifier == 1 && curfunc->name[0] == '*')
        sp = addglobal(name, 0);   // an assignment at top level creates the global
    if (sp == nullptr) {
        // Nothing is emitted for an undefined name.
        scanerror(0, "\"%s\" is undefined", name);
        return;
    }
    emitopptr(OP_GLOBALADDR, sp);
}

// Names in a row (local a b c = 1) are kept on the compile scratch, each after the
// offset of the one before it; they are declared last first, as a recursion over
// the names would, so that they get the same local numbers.
int parseonevar(int kind) {
    long mark = comptemp_mark();
    long last = -1;
    int tok;
    while ((tok = nexttoken()) == TOK_SYMBOL) {
        const char *s = tokensymbol();
        // A symbol longer than MAXSYMBOL is cut to MAXSYMBOL characters.
        size_t len = strnlen(s, MAXSYMBOL);
        // Each record holds the offset of the previous record, then the name and its terminator;
        // with an 8-byte long, "ab" takes 8 + 2 + 1 = 11 bytes, and the first record links to -1.
        long at = comptemp_take((long)(sizeof(long) + len + 1), "Out of memory for declarations");
        char *p = (char *)comptemp_at(at);
        memcpy(p, &last, sizeof last);
        memcpy(p + sizeof last, s, len);
        p[sizeof last + len] = '\0';
        last = at;
    }
    // One initialiser serves every name in the row: its value is parsed once, and each name then
    // gets its address and OP_ASSIGNBACK.
    int initialised = tok == TOK_ASSIGN;
    if (initialised)
        (void)parseopassign();   // before the names are declared: it sees the old ones
    else
        pushbacktoken();
    while (last >= 0) {
        const char *p = (const char *)comptemp_at(last);
        const char *name = p + sizeof last;
        declaresymbol(name, kind);
        if (initialised) {
            // Specifier 0 after declaresymbol finds the name just declared through the ordinary
            // search.
            emitsymboladdr(name, 0);
            emitop(OP_ASSIGNBACK);
        }
        memcpy(&last, p, sizeof last);
    }
    // Releasing to the mark frees every record taken in this call at once.
    comptemp_release(mark);
    return initialised;
}

// The end token is pushed back for the caller. The result is 1 when any group emitted code that
// leaves a value, which each group pops itself.
int parsedeclarations(int kind) {
    int emitted = 0;
    for (;;) {
        int tok = nexttoken();
        switch (tok) {
        case TOK_SEMI: case TOK_RBRACE: case TOK_EOF: case TOK_NEWLINE:
            pushbacktoken();
            return emitted;
        case TOK_COMMA:
            continue;
        case TOK_SYMBOL:
            pushbacktoken();
            emitop1(OP_DEBUG, inputlinenumber());
            do {
                if (parseonevar(kind)) {
                    // Only initialised names leave a value on the stack, so the POP is emitted
                    // only for them.
                    emitop(OP_POP);
                    emitted = 1;
                }
            } while (nexttoken() == TOK_COMMA);
            pushbacktoken();
            continue;
        case TOK_MAT:
            emitop1(OP_DEBUG, inputlinenumber());
            do {
                // A matrix declaration always leaves a value, so each one is popped and counts as
                // emitted.
                parsematdecl(kind);
                emitop(OP_POP);
            } while (nexttoken() == TOK_COMMA);
            pushbacktoken();
            emitted = 1;
            continue;
        case TOK_OBJ:
            emitop1(OP_DEBUG, inputlinenumber());
            parseobjtypedef(kind);
            emitop(OP_POP);
            emitted = 1;
            continue;
        default:
            // Any other token is reported, with recovery at TOK_SEMI, and ends the declarations.
            scanerror(TOK_SEMI, "Bad syntax in declaration statement");
            return emitted;
        }
    }
}

} // namespace velk
