// The expression compiler: recursive descent over the scanner's tokens, one routine
// per precedence level, emitting opcodes through the emitter (which folds constant
// operands as they come). Every routine leaves exactly one stack entry on the paths
// without errors; after an error it returns a value result so that its caller goes
// on, and the compilation is discarded at its end.
#include "engine/engine.h"
#include "builtins/builtins.h"
#include "values/object.h"

#include <climits>
#include <cstring>

namespace velk {

static bool iskeyword(int tok) {
    // This relies on all keyword tokens lying in one contiguous range from TOK_FIRSTKEYWORD to
    // TOK_LASTKEYWORD.
    return tok >= TOK_FIRSTKEYWORD && tok <= TOK_LASTKEYWORD;
}

void emittokenconst(int op) {
    bool number = op == OP_NUMBER || op == OP_IMAGINARY;
    // Numbers and imaginaries are emitted with the token's number index, and every other constant
    // with its literal; the token is then claimed.
    emitop1(op, number ? tokennumber() : tokenliteral());
    claimtoken();
}

// The left operand of a two-operand operator is fixed as a value before the right
// operand runs.
static void fixvalue(int type) {
    if (!(type & EXPR_RVALUE))
        emitop(OP_GETVALUE);
}

static int joined(int left, int right) {
    // The result is always a value. An assignment on either side is kept, and EXPR_CONST is
    // dropped, so two constants joined give EXPR_RVALUE alone.
    return EXPR_RVALUE | ((left | right) & EXPR_ASSIGN);
}

// A loop of left-associative two-operand operators over operands of the next level.
static int binaryloop(int type, int (*operand)(void), int (*opof)(int tok)) {
    for (;;) {
        // opof returns 0 for any token outside this level, and that token is pushed back for the
        // caller. "1 - 2 - 3" emits 1, 2, SUB, 3, SUB, which is (1 - 2) - 3.
        int op = opof(nexttoken());
        if (op == 0) {
            pushbacktoken();
            return type;
        }
        fixvalue(type);
        int right = operand();
        emitop(op);
        type = joined(type, right);
    }
}

static int opassignop(int tok) {
    switch (tok) {
    case TOK_PLUSASSIGN: return OP_ADD;
    case TOK_MINUSASSIGN: return OP_SUB;
    case TOK_STARASSIGN: return OP_MUL;
    case TOK_SLASHASSIGN: return OP_DIV;
    case TOK_PERCENTASSIGN: return OP_MOD;
    case TOK_SLASHSLASHASSIGN: return OP_QUO;
    case TOK_AMPASSIGN: return OP_AND;
    case TOK_BARASSIGN: return OP_OR;
    case TOK_SHLASSIGN: return OP_LEFTSHIFT;
    case TOK_SHRASSIGN: return OP_RIGHTSHIFT;
    case TOK_POWERASSIGN: return OP_POWER;
    case TOK_HASHASSIGN: return OP_HASHOP;
    case TOK_TILDEASSIGN: return OP_XOR;
    case TOK_BACKSLASHASSIGN: return OP_SETMINUS;
    }
    // Zero means the token is not a compound assignment.
    return 0;
}

// One initialisation list, then one more after each "=".
static void parseinitlists(void) {
    do
        parseinitlist();
    while (nexttoken() == TOK_ASSIGN);
    pushbacktoken();
}

int parseexprlist(void) {
    int type = parseopassign();
    while (nexttoken() == TOK_COMMA) {
        // Every value but the last is popped, so a list leaves one entry and the type of its last
        // expression.
        emitop(OP_POP);
        type = parseopassign();
    }
    pushbacktoken();
    return type;
}

int parseopassign(void) {
    int type = parseassign();
    int op = opassignop(nexttoken());
    if (op == 0) {
        pushbacktoken();
        return type;
    }
    if (type & EXPR_RVALUE) {
        // After the error the right side is still parsed so that scanning stays in step.
        scanerror(TOK_SEMI, "Illegal assignment");
        (void)parseopassign();
        return EXPR_RVALUE | EXPR_ASSIGN;
    }
    // markindexwrite is called wherever the target is about to be written: here, for "=", for ++
    // and --, for backquoted arguments and for quomod's later arguments.
    markindexwrite();
    for (;;) {
        // The address is duplicated so that one copy feeds the operator and one the ASSIGN;
        // another compound operator after the first runs the loop again.
        emitop(OP_DUPLICATE);
        if (nexttoken() == TOK_LBRACE) {
            pushbacktoken();
            // A braced right side is applied as initialisation lists to the copy that OP_DUPVALUE
            // makes, and the operator then combines the result with the target.
            emitop(OP_DUPVALUE);
            parseinitlists();
        } else {
            pushbacktoken();
            (void)parseassign();
        }
        emitop(op);
        emitop(OP_ASSIGN);
        op = opassignop(nexttoken());
        if (op == 0) {
            pushbacktoken();
            return EXPR_ASSIGN;
        }
    }
}

static int assign(void) {
    int tok = nexttoken();
    switch (tok) {
    case TOK_RPAREN: case TOK_RBRACE: case TOK_SEMI: case TOK_RBRACKET: case TOK_COMMA:
    case TOK_NEWLINE: case TOK_EOF:
        // An empty expression still pushes UNDEF, so every path leaves one stack entry.
        pushbacktoken();
        emitop(OP_UNDEF);
        return EXPR_RVALUE;
    }
    pushbacktoken();
    int type = parsecondexpr();
    tok = nexttoken();
    switch (tok) {
    case TOK_ASSIGN:
        if (type & EXPR_RVALUE) {
            scanerror(TOK_SEMI, "Illegal assignment");
            (void)parseassign();
            return EXPR_RVALUE;
        }
        markindexwrite();
        if (nexttoken() == TOK_LBRACE) {
            pushbacktoken();
            parseinitlists();
            return EXPR_ASSIGN;
        }
        pushbacktoken();
        (void)parseassign();
        emitop(OP_ASSIGN);
        return EXPR_ASSIGN;
    // A number straight after an expression is still emitted so that parsing goes on, and it is
    // reported as a missing operator.
    case TOK_NUMBER:
    case TOK_IMAGINARY:
        emittokenconst(OP_NUMBER);
        scanerror(0, "Missing operator");
        return EXPR_RVALUE | EXPR_CONST;
    case TOK_LPAREN: case TOK_SYMBOL: case TOK_STRING: case TOK_INC: case TOK_DEC:
    case TOK_OLDVALUE: case TOK_BANG:
        // A token that could start an operand is pushed back, so the next statement parse reads
        // it.
        pushbacktoken();
        scanerror(0, "Missing operator");
        return type;
    }
    pushbacktoken();
    return type;
}

int parseassign(void) {
    // When compenter refuses, nothing is parsed or emitted, and the value type is returned so that
    // callers treat the result as unassignable.
    if (!compenter())
        return EXPR_RVALUE;
    int type = assign();
    compleave();
    return type;
}

static long initlist(void) {
    if (nexttoken() != TOK_LBRACE) {
        scanerror(TOK_SEMI, "Missing left brace for initialization list");
        return -1;
    }
    // The index counts positions: a comma with nothing before it skips one. "{1,,3}" initialises
    // positions 0 and 2 and returns 2.
    long index = 0;
    for (;;) {
        int tok = nexttoken();
        if (tok == TOK_COMMA) {
            index++;
            continue;
        }
        pushbacktoken();
        if (tok == TOK_LBRACE) {
            // A nested list works on the element's address, taken from a duplicate of the value,
            // before the ELEMINIT of that position.
            emitop(OP_DUPLICATE);
            emitop1(OP_ELEMADDR, index);
            parseinitlist();
        } else {
            parseopassign();
        }
        emitop1(OP_ELEMINIT, index);
        tok = nexttoken();
        if (tok == TOK_RBRACE)
            return index;
        if (tok != TOK_COMMA) {
            scanerror(TOK_SEMI, "Missing right brace for initialization list");
            // -1 signals a bad list; matsizedbylist then leaves its placeholder size unpatched.
            return -1;
        }
        index++;
    }
}

long parseinitlist(void) {
    if (!compenter())
        return -1;
    // The token mode is set to 0 for the list and restored afterwards, even after an error.
    int mode = settokenmode(0);
    long last = initlist();
    settokenmode(mode);
    compleave();
    return last;
}

// ---- conditional and logical expressions

static int relop(int tok) {
    switch (tok) {
    case TOK_EQ: return OP_EQ;
    case TOK_NE: return OP_NE;
    case TOK_LT: return OP_LT;
    case TOK_GT: return OP_GT;
    case TOK_LE: return OP_LE;
    case TOK_GE: return OP_GE;
    }
    return 0;
}

// An operand of the logical operators: a sum, or one relation of two sums.
static int relation(void) {
    // Only one relational operator is taken, so a second one in "a < b < c" is left for the
    // caller.
    int type = parsesum();
    int op = relop(nexttoken());
    if (op == 0) {
        pushbacktoken();
        return type;
    }
    fixvalue(type);
    int right = parsesum();
    emitop(op);
    return joined(type, right);
}

static int andchain(void) {
    JUMPLABEL andlabel;
    initlabel(&andlabel);
    int type = relation();
    // Every && jumps to the same label. The label is placed only when a jump was emitted, which is
    // when its chain is not negative.
    while (nexttoken() == TOK_ANDAND) {
        fixvalue(type);
        emitjump(OP_CONDANDJUMP, &andlabel);
        type = joined(type, relation());
    }
    pushbacktoken();
    if (andlabel.chain >= 0)
        placelabel(&andlabel);
    return type;
}

static int condexpr(void) {
    JUMPLABEL orlabel;
    initlabel(&orlabel);
    int type = andchain();
    // || is handled like &&, one level looser, so "a || b && c" is a || (b && c).
    while (nexttoken() == TOK_OROR) {
        fixvalue(type);
        emitjump(OP_CONDORJUMP, &orlabel);
        type = joined(type, andchain());
    }
    pushbacktoken();
    if (orlabel.chain >= 0)
        placelabel(&orlabel);
    if (nexttoken() != TOK_QUESTION) {
        pushbacktoken();
        return type;
    }
    JUMPLABEL elselabel, endlabel;
    initlabel(&elselabel);
    initlabel(&endlabel);
    // A zero condition jumps to the else part; the then part jumps over it to the end.
    emitjump(OP_JUMPZ, &elselabel);
    int thenpart = parsecondexpr();
    if (nexttoken() != TOK_COLON) {
        scanerror(TOK_SEMI, "Missing colon for conditional expression");
        // Without a colon, the else label is placed right there so that the pending jump is still
        // resolved.
        placelabel(&elselabel);
        return EXPR_RVALUE;
    }
    emitjump(OP_JUMP, &endlabel);
    placelabel(&elselabel);
    int elsepart = parsecondexpr();
    placelabel(&endlabel);
    // The result is a value when either branch is one.
    return thenpart | elsepart;
}

int parsecondexpr(void) {
    if (!compenter())
        return EXPR_RVALUE;
    int type = condexpr();
    compleave();
    return type;
}

// ---- arithmetic and bitwise levels

static int sumop(int tok) {
    switch (tok) {
    case TOK_PLUS: return OP_ADD;
    case TOK_MINUS: return OP_SUB;
    case TOK_HASH: return OP_HASHOP;
    }
    return 0;
}

static int productop(int tok) {
    switch (tok) {
    case TOK_STAR: return OP_MUL;
    case TOK_SLASH: return OP_DIV;
    case TOK_PERCENT: return OP_MOD;
    case TOK_SLASHSLASH: return OP_QUO;
    }
    return 0;
}

static int barop(int tok) {
    return tok == TOK_BAR ? OP_OR : 0;
}

static int andop(int tok) {
    switch (tok) {
    case TOK_AMP: return OP_AND;
    case TOK_BACKSLASH: return OP_SETMINUS;
    case TOK_TILDE: return OP_XOR;
    }
    return 0;
}

int parsesum(void) {
    int type;
    int tok = nexttoken();
    // A leading sign applies to the whole first product, so "-2^2" emits 2, 2, POWER, NEGATE and
    // gives -4.
    if (tok == TOK_MINUS || tok == TOK_PLUS) {
        type = parseproduct();
        emitop(tok == TOK_MINUS ? OP_NEGATE : OP_PLUS);
        type = joined(type, 0);
    } else {
        pushbacktoken();
        type = parseproduct();
    }
    return binaryloop(type, parseproduct, sumop);
}

static int andlevel(void) {
    return binaryloop(parseunary(), parseunary, andop);
}

static int barlevel(void) {
    return binaryloop(andlevel(), andlevel, barop);
}

int parseproduct(void) {
    return binaryloop(barlevel(), barlevel, productop);
}

static int prefixop(int tok) {
    switch (tok) {
    case TOK_PLUS: return OP_PLUS;
    case TOK_MINUS: return OP_NEGATE;
    case TOK_SLASH: return OP_INVERT;
    case TOK_BANG: return OP_NOT;
    case TOK_HASH: return OP_CONTENT;
    case TOK_TILDE: return OP_COMP;
    case TOK_BACKSLASH: return OP_BACKSLASH;
    }
    return 0;
}

static int powerop(int tok) {
    switch (tok) {
    case TOK_POWER: return OP_POWER;
    case TOK_SHL: return OP_LEFTSHIFT;
    case TOK_SHR: return OP_RIGHTSHIFT;
    }
    return 0;
}

static int unary(void) {
    int op = prefixop(nexttoken());
    if (op != 0) {
        // A prefix operator applies to a whole unary operand, power included, so inside a product
        // "-x^2" negates x^2.
        int type = parseunary();
        emitop(op);
        return joined(type, 0);
    }
    pushbacktoken();
    int type = parsereference();
    op = powerop(nexttoken());
    if (op == 0) {
        pushbacktoken();
        return type;
    }
    fixvalue(type);
    int right = parseunary();   // right to left: 2^3^2 is 2^9
    emitop(op);
    return joined(type, right);
}

int parseunary(void) {
    if (!compenter())
        return EXPR_RVALUE;
    int type = unary();
    compleave();
    return type;
}

// ---- references, postfix operators and terms

static long builtinrow(const char *name) {
    long row = findbuiltin(name);
    if (row < 0)
        math_error("Builtin function \"%s\" is missing", name);
    return row;
}

static int reference(void) {
    int tok = nexttoken();
    switch (tok) {
    case TOK_STAR: {
        int type = parsereference();
        emitop(OP_DEREF);
        // The RVALUE bit is cleared, so the dereferenced result can be assigned.
        return type & EXPR_ASSIGN;
    }
    case TOK_POWER: {   // prefix **
        int type = parsereference();
        emitop(OP_DEREF);
        emitop(OP_DEREF);
        return type & EXPR_ASSIGN;
    }
    case TOK_ANDAND:
        // A prefix && is reported and then treated as &.
        scanerror(0, "&& used as prefix operator");
        [[fallthrough]];
    case TOK_AMP: {
        int type = parsereference();
        emitop(OP_PTR);
        return joined(type, 0);
    }
    }
    pushbacktoken();
    int type = parseterm();
    tok = nexttoken();
    if (tok == TOK_INC || tok == TOK_DEC) {
        if (type & EXPR_RVALUE)
            scanerror(0, "Bad ++ usage");
        markindexwrite();
        // The first postfix operator is a post-increment or post-decrement; any further ones are
        // emitted as pre-operators, and then one entry is popped.
        emitop(tok == TOK_INC ? OP_POSTINC : OP_POSTDEC);
        while ((tok = nexttoken()) == TOK_INC || tok == TOK_DEC)
            emitop(tok == TOK_INC ? OP_PREINC : OP_PREDEC);
        pushbacktoken();
        emitop(OP_POP);
        return EXPR_RVALUE | EXPR_ASSIGN;
    }
    if (tok == TOK_BANG) {
        static long fact = -1;
        // The row of fact is looked up once and cached; builtinrow raises an error if it is
        // absent. "n!" becomes a one-argument call.
        if (fact < 0)
            fact = builtinrow("fact");
        emitcall(OP_CALL, fact, 1);
        return joined(type, 0);
    }
    pushbacktoken();
    return type;
}

int parsereference(void) {
    if (!compenter())
        return EXPR_RVALUE;
    int type = reference();
    compleave();
    return type;
}

// An element name after a period: ELEMADDR of its index.
static void element(void) {
    int tok = nexttoken();
    if (tok == TOK_SYMBOL) {
        long e = findelement(tokensymbol());
        if (e < 0)
            scanerror(0, "Element \"%s\" is undefined", tokensymbol());
        else
            emitop1(OP_ELEMADDR, e);
        return;
    }
    if (iskeyword(tok)) {
        scanerror(0, "Reserved keyword used as symbol name");
        return;
    }
    pushbacktoken();
    scanerror(0, "Symbol name expected");
}

// Postfix selectors after an address; without indexing only the element ones.
static int selectors(int type, bool indexing) {
    for (;;) {
        int tok = nexttoken();
        switch (tok) {
        case TOK_LBRACKET:
            // With indexing off, "[" and "(" end the selectors and are pushed back.
            if (!indexing)
                break;
            pushbacktoken();
            parseindexing();
            // An indexed or selected element is addressable, so only the assignment bit survives.
            type &= EXPR_ASSIGN;
            continue;
        case TOK_ARROW:
            emitop(OP_DEREF);
            element();
            type &= EXPR_ASSIGN;
            continue;
        case TOK_PERIOD:
            element();
            type &= EXPR_ASSIGN;
            continue;
        case TOK_LPAREN:
            if (!indexing)
                break;
            // A call after an address is reported, and its "(" is consumed without reading any
            // arguments.
            scanerror(0, "Function calls not allowed as expressions");
            continue;
        }
        pushbacktoken();
        return type;
    }
}

static int term(void) {
    int tok = nexttoken();
    int type;
    switch (tok) {
    case TOK_LPAREN: {
        int mode = settokenmode(0);
        type = parseexprlist();
        if (nexttoken() != TOK_RPAREN)
            scanerror(TOK_SEMI, "Missing right parenthesis");
        settokenmode(mode);
        // A parenthesised value is returned as it is; a parenthesised lvalue goes on to the
        // selectors, as in "(a)[1]".
        if (type & EXPR_RVALUE)
            return type;
        break;
    }
    case TOK_STAR:
    case TOK_POWER:
        type = parseterm();
        emitop(OP_DEREF);
        if (tok == TOK_POWER)
            emitop(OP_DEREF);
        type &= EXPR_ASSIGN;
        break;
    case TOK_LBRACKET:
        scanerror(0, "Left bracket with no preceding lvalue");
        return EXPR_RVALUE;
    case TOK_SYMBOL:
        pushbacktoken();
        return parseidentifier(1, 0);
    case TOK_STRING:
        emittokenconst(OP_STRING);
        return EXPR_RVALUE;
    case TOK_NUMBER:
        emittokenconst(OP_NUMBER);
        return EXPR_RVALUE | EXPR_CONST;
    case TOK_IMAGINARY:
        emittokenconst(OP_IMAGINARY);
        return EXPR_RVALUE | EXPR_CONST;
    case TOK_INC:
    case TOK_DEC:
        type = parseterm();
        if (type & EXPR_RVALUE)
            scanerror(0, tok == TOK_INC ? "Bad ++ usage" : "Bad -- usage");
        markindexwrite();
        emitop(tok == TOK_INC ? OP_PREINC : OP_PREDEC);
        return EXPR_ASSIGN;
    case TOK_OLDVALUE:
        emitop(OP_OLDVALUE);
        // Type 0 makes the old value addressable and lets selectors follow it.
        type = 0;
        break;
    case TOK_PERIOD:
        scanerror(0, "Period with no preceding lvalue");
        return EXPR_RVALUE;
    case TOK_LOCAL:
    case TOK_GLOBAL:
    case TOK_STATIC:
        if (nexttoken() == TOK_SYMBOL) {
            pushbacktoken();
            // The specifier token is passed on, so emitsymboladdr forces that scope.
            return parseidentifier(1, tok);
        }
        pushbacktoken();
        scanerror(0, tok == TOK_LOCAL    ? "No identifier after local specifier"
                     : tok == TOK_GLOBAL ? "No identifier after global specifier"
                                         : "No identifier after static specifier");
        return EXPR_RVALUE;
    case TOK_MAT:
        parsematdecl(0);
        return EXPR_ASSIGN;
    case TOK_OBJ:
        parseobjtypedef(0);
        return EXPR_ASSIGN;
    default:
        scanerror(TOK_COMMA, "Missing expression");
        return EXPR_RVALUE;
    }
    return selectors(type, true);
}

int parseterm(void) {
    if (!compenter())
        return EXPR_RVALUE;
    int type = term();
    compleave();
    return type;
}

// ---- names and calls

// The arguments of a call up to ")", then the call.
static void call(const char *name) {
    static long quomod = -1;
    // The row of quomod is cached on first use, like that of fact.
    if (quomod < 0)
        quomod = builtinrow("quomod");
    int mode = settokenmode(0);
    long row = findbuiltin(name);
    // A builtin name takes precedence; a user function index is looked up only when no builtin
    // matches.
    long index = row < 0 ? funcindex(name) : -1;
    long argc = 0;
    if (nexttoken() != TOK_RPAREN) {
        pushbacktoken();
        for (;;) {
            argc++;
            int tok = nexttoken();
            // Empty arguments push UNDEF: "f(,2)" passes UNDEF and 2, and "f(1,)" passes 1 and
            // UNDEF, so argc is 2 in both cases.
            if (tok == TOK_COMMA) {   // an empty argument
                emitop(OP_UNDEF);
                continue;
            }
            if (tok == TOK_RPAREN) {   // an empty last argument
                emitop(OP_UNDEF);
                break;
            }
            if (tok == TOK_BACKQUOTE) {
                (void)parseopassign();
                markindexwrite();
            } else {
                pushbacktoken();
                (void)parseopassign();
                if (row < 0)
                    emitop(OP_GETVALUE);   // user functions get values, not variables
            }
            // quomod's third and later arguments are marked as written.
            if (row == quomod && argc >= 3)
                markindexwrite();
            tok = nexttoken();
            if (tok == TOK_COMMA)
                continue;
            if (tok != TOK_RPAREN)
                scanerror(TOK_SEMI, "Missing right parenthesis in function call");
            break;
        }
    }
    settokenmode(mode);
    if (row >= 0) {
        // Only the count given to checkbuiltincall is clamped to INT_MAX; emitcall receives the
        // full count.
        checkbuiltincall(row, argc > INT_MAX ? INT_MAX : (int)argc);
        emitcall(OP_CALL, row, argc);
    } else {
        emitcall(OP_USERCALL, index, argc);
    }
}

int parseidentifier(int indexing, int specifier) {
    int tok = nexttoken();
    if (iskeyword(tok)) {
        scanerror(0, "Reserved keyword used as symbol name");
        return EXPR_RVALUE;
    }
    if (tok != TOK_SYMBOL) {
        pushbacktoken();
        scanerror(0, "Symbol name expected");
        return EXPR_RVALUE;
    }
    char name[MAXSYMBOL + 1];
    // The name is copied before the next token is read, and it is cut to MAXSYMBOL characters.
    strncpy(name, tokensymbol(), MAXSYMBOL);
    name[MAXSYMBOL] = '\0';
    int type = 0;
    tok = nexttoken();
    if (tok == TOK_ASSIGN) {
        pushbacktoken();
        // When "=" follows and no specifier was given, specifier 1 lets emitsymboladdr create a
        // global at top level.
        emitsymboladdr(name, specifier != 0 ? specifier : 1);
    } else if (tok == TOK_LPAREN) {
        call(name);
        // A call result is a value, but selectors may still follow it, as in "f().x".
        type = EXPR_RVALUE;
    } else {
        pushbacktoken();
        emitsymboladdr(name, specifier);
    }
    return selectors(type, indexing != 0);
}

void parseindexing(void) {
    if (nexttoken() != TOK_LBRACKET) {
        pushbacktoken();
        scanerror(0, "Matrix indexing expected");
        return;
    }
    int tok = nexttoken();
    if (tok == TOK_LBRACKET) {   // [[i]]
        (void)parseopassign();
        // "[[i]]" takes one expression and needs two closing brackets; FIADDR is emitted even when
        // they are missing.
        if (nexttoken() != TOK_RBRACKET || nexttoken() != TOK_RBRACKET) {
            pushbacktoken();
            scanerror(0, "Bad fast index usage");
        }
        emitop(OP_FIADDR);
        return;
    }
    if (tok == TOK_RBRACKET) {
        // "m[]" emits INDEXADDR with a count of 0.
        emitop2(OP_INDEXADDR, 0, 0);
        return;
    }
    pushbacktoken();
    long count = 0;
    for (;;) {
        (void)parseopassign();
        count++;
        tok = nexttoken();
        if (tok == TOK_COMMA)
            continue;
        if (tok != TOK_RBRACKET) {
            pushbacktoken();
            scanerror(0, "Missing right bracket in array reference");
        }
        break;
    }
    // The count is the number of subscripts: "m[1,2]" emits two expressions and then INDEXADDR 2,
    // 0.
    emitop2(OP_INDEXADDR, count, 0);
}

} // namespace velk
