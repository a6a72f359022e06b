// Matrix and object definitions, inside expressions (kind 0) and in declarations:
// the target, the dimensions or the object type with its element names, the new
// value, its initialisation lists and the assignment.
#include "engine/engine.h"
#include "rational/qmath.h"
#include "values/matrix.h"
#include "values/object.h"

#include <cstdlib>
#include <cstring>

namespace velk {

// A name that a definition declares: declared and its address emitted; false after
// reporting that there is none.
static bool declaredname(int kind) {
    int tok = nexttoken();
    if (tok == TOK_SYMBOL) {
        char name[MAXSYMBOL + 1];
        strncpy(name, tokensymbol(), MAXSYMBOL);
        name[MAXSYMBOL] = '\0';
        declaresymbol(name, kind);
        emitsymboladdr(name, 0);
        return true;
    }
    if (tok >= TOK_FIRSTKEYWORD && tok <= TOK_LASTKEYWORD) {
        scanerror(0, "Reserved keyword used as symbol name");
        return false;
    }
    pushbacktoken();
    scanerror(0, "Symbol name expected");
    return false;
}

// ---- matrices

// The dimensions after "[": each bracket group makes a matrix of its dimensions
// whose elements are made by the groups after it; the innermost elements are 0.
static void matdims(void) {
    long levels = 0;
    for (;;) {
        long count = 0;
        for (;;) {
            if (count == MAXDIM) {
                scanerror(TOK_SEMI, "Only %d dimensions allowed", MAXDIM);
                return;
            }
            (void)parseopassign();
            int tok = nexttoken();
            if (tok == TOK_COLON) {
                (void)parseopassign();
                tok = nexttoken();
            } else {   // a size n: bounds n - 1 and 0
                emitop(OP_ONE);
                emitop(OP_SUB);
                emitop(OP_ZERO);
            }
            count++;
            if (tok == TOK_COMMA)
                continue;
            if (tok == TOK_RBRACKET)
                break;
            scanerror(TOK_SEMI, "Illegal matrix definition");
            return;
        }
        emitop1(OP_MATCREATE, count);
        levels++;
        if (nexttoken() != TOK_LBRACKET) {
            pushbacktoken();
            break;
        }
    }
    emitop(OP_ZERO);
    while (levels-- > 0)
        emitop(OP_INITFILL);
}

// mat m[] = {...}: a matrix of one dimension with bounds 0 and the list's last
// position, which is known only after the list; its NUMBER holds 0 until then.
static void matsizedbylist(void) {
    resetpeephole();   // the placeholder is neither folded nor rewritten
    emitop1(OP_NUMBER, addqconstant(qretain(&_qzero_)));
    long at = (long)curfunc->opcodecount - 1;
    resetpeephole();
    emitop(OP_ZERO);
    emitop1(OP_MATCREATE, 1);
    emitop(OP_ZERO);
    emitop(OP_INITFILL);
    long last = parseinitlist();
    if (last < 0)
        return;
    long placeholder = (long)curfunc->code[at];
    curfunc->code[at] = addqconstant(itoq(last));
    freeconst(placeholder);
}

void parsematdecl(int kind) {
    int tok = nexttoken();
    if (tok == TOK_LPAREN) {
        int mode = settokenmode(0);
        int type = parseexprlist();
        tok = nexttoken();
        settokenmode(mode);
        if (type & EXPR_RVALUE) {
            pushbacktoken();
            scanerror(TOK_SEMI, "Lvalue expected");
            return;
        }
        if (tok != TOK_RPAREN) {
            scanerror(TOK_SEMI, "Missing right parenthesis");
            return;
        }
    } else if (kind != 0) {
        pushbacktoken();
        if (!declaredname(kind))
            return;
    } else {
        pushbacktoken();
        (void)parseidentifier(0, 1);
    }
    if (nexttoken() != TOK_LBRACKET) {
        scanerror(TOK_SEMI, "Left-bracket expected");
        return;
    }
    if (nexttoken() != TOK_RBRACKET) {
        pushbacktoken();
        matdims();
        while (nexttoken() == TOK_ASSIGN)
            parseinitlist();
        pushbacktoken();
    } else if (nexttoken() == TOK_ASSIGN) {
        matsizedbylist();
    } else {
        pushbacktoken();
        emitop1(OP_MATCREATE, 0);
        if (nexttoken() == TOK_LBRACKET) {
            matdims();
        } else {
            pushbacktoken();
            emitop(OP_ZERO);
        }
        emitop(OP_INITFILL);
    }
    emitop(OP_ASSIGN);
}

// ---- objects

// Element indexes already named in the list being read: seen[e] == listnumber.
static long *seen;
static long seensize;
static long listnumber;

static bool seenbefore(long e) {
    if (e >= seensize) {
        long n = seensize > 0 ? seensize : 64;
        while (n <= e)
            n *= 2;
        long *s = (long *)realloc(seen, sizeof(long) * (size_t)n);
        if (s == nullptr)
            math_error("Out of memory for indices realloc");
        memset(s + seensize, 0, sizeof(long) * (size_t)(n - seensize));
        seen = s;
        seensize = n;
    }
    if (seen[e] == listnumber)
        return true;
    seen[e] = listnumber;
    return false;
}

// The element names of a type up to "}" (after "{"), then the definition. False
// when the list was bad and nothing was defined.
static bool typebody(const char *name) {
    long mark = comptemp_mark();
    long list = -1, count = 0, room = 0;
    listnumber++;
    bool ok = true;
    for (;;) {
        int tok = nexttoken();
        if (tok == TOK_RBRACE)
            break;
        if (tok == TOK_SYMBOL) {
            long e = addelement(tokensymbol());
            if (seenbefore(e)) {
                scanerror(TOK_SEMI, "Duplicate element name \"%s\"", tokensymbol());
                ok = false;
            } else {
                if (count == room) {
                    room = room > 0 ? 2 * room : 8;
                    long grown = comptemp_take((long)sizeof(long) * room,
                                               count == 0 ? "Out of memory for indices malloc"
                                                          : "Out of memory for indices realloc");
                    if (count > 0)
                        memcpy(comptemp_at(grown), comptemp_at(list), sizeof(long) * (size_t)count);
                    list = grown;
                }
                ((long *)comptemp_at(list))[count++] = e;
                tok = nexttoken();
                if (tok == TOK_COMMA)
                    continue;
                if (tok == TOK_RBRACE)
                    break;
            }
        }
        if (ok)
            scanerror(TOK_SEMI, "Bad object type definition");
        ok = false;
        if (nexttoken() != TOK_RBRACE)   // the stop the recovery left
            pushbacktoken();
        break;
    }
    if (ok && defineobject(name, count > 0 ? (const long *)comptemp_at(list) : nullptr, count))
        scanerror(0, "Object type \"%s\" is already defined", name);
    comptemp_release(mark);
    return ok;
}

// One object variable, or several names that get the same new object; null when no
// name follows (a definition of the type alone).
static void oneobj(long type, int kind) {
    long names = 0;
    for (;;) {
        int tok = nexttoken();
        pushbacktoken();
        if (tok != TOK_SYMBOL)
            break;
        if (kind == 0)
            (void)parseidentifier(0, 1);
        else
            declaredname(kind);
        names++;
    }
    if (names == 0) {
        emitop(OP_UNDEF);
        return;
    }
    emitop1(OP_OBJCREATE, type);
    while (nexttoken() == TOK_ASSIGN)
        parseinitlist();
    pushbacktoken();
    while (names-- > 0)
        emitop(OP_ASSIGN);
}

void parseobjtypedef(int kind) {
    if (nexttoken() != TOK_SYMBOL) {
        scanerror(TOK_SEMI, "Object type name missing");
        return;
    }
    const char *name = addliteral(tokensymbol());
    if (nexttoken() == TOK_LBRACE) {
        int mode = settokenmode(0);
        bool ok = typebody(name);
        settokenmode(mode);
        if (!ok)
            return;
    } else {
        pushbacktoken();
    }
    long type = findobjtype(name);
    if (type < 0) {
        scanerror(TOK_SEMI, "Object %s has not been defined yet", name);
        return;
    }
    if (kind == 0) {
        oneobj(type, 0);
        return;
    }
    for (;;) {
        oneobj(type, kind);
        if (nexttoken() != TOK_COMMA) {
            pushbacktoken();
            return;
        }
        emitop(OP_POP);
    }
}

} // namespace velk
