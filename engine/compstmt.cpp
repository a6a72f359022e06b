// The statement compiler: one statement at a time with the labels of the loop or
// switch around it, laying out each statement's code with anonymous labels, and
// the show, print and undefine statements.
#include "engine/engine.h"
#include "builtins/builtins.h"
#include "host/host.h"
#include "values/str.h"

#include <cstdio>
#include <cstring>

namespace velk {

// Places a label that jumps wait for, so that code abandoned after an error still
// has a target for each of them.
static void settle(JUMPLABEL *lp) {
    // A label with jumps waiting on it is placed here; one without any is left unplaced.
    if (lp->chain >= 0)
        placelabel(lp);
}

// The end of a statement: ";" is taken; "}", a newline, the end of input and else
// are left for the caller.
static void endstatement(void) {
    // A stray number is still compiled as a NUMBER constant before the error, and the loop goes
    // on, so each number before the terminator is reported in turn. Any other token is left unread
    // for the caller after the error.
    for (;;) {
        int tok = nexttoken();
        switch (tok) {
        case TOK_NUMBER:
        case TOK_IMAGINARY:
            emittokenconst(OP_NUMBER);
            scanerror(0, "Unexpected number");
            continue;
        case TOK_SEMI:
            return;
        case TOK_RBRACE: case TOK_NEWLINE: case TOK_EOF: case TOK_ELSE:
            pushbacktoken();
            return;
        }
        pushbacktoken();
        scanerror(0, "Semicolon expected");
        return;
    }
}

// Compiles a parenthesized expression list and leaves its value for the jump the caller emits
// next. Token mode 0 holds only inside the parentheses and is restored before the caller reads on,
// even when the right parenthesis is missing.
static void condition(void) {
    if (nexttoken() != TOK_LPAREN) {
        scanerror(TOK_SEMI, "Missing left parenthesis for condition");
        return;
    }
    int mode = settokenmode(0);
    (void)parseexprlist();
    int tok = nexttoken();
    settokenmode(mode);
    if (tok != TOK_RPAREN)
        scanerror(TOK_SEMI, "Missing right parenthesis for condition");
}

static const char *notwithin(int tok) {
    return tok == TOK_BREAK ? "BREAK not within FOR, WHILE, or DO"
                            : "CONTINUE not within FOR, WHILE, or DO";
}

// JUMP (or JUMPNZ after a condition) to a named label.
static void gotolabel(int op) {
    if (nexttoken() != TOK_SYMBOL) {
        scanerror(TOK_SEMI, "Missing label in goto");
        return;
    }
    emitop(op);
    jumptonamedlabel(tokensymbol());
}

// "if (c) goto L", "break" or "continue" becomes a single JUMPNZ with no body code. Any else part
// is then compiled right after it, and it is reached only when that jump is not taken.
static void ifstatement(JUMPLABEL *contlabel, JUMPLABEL *breaklabel) {
    condition();
    int tok = nexttoken();
    if (tok == TOK_GOTO || tok == TOK_BREAK || tok == TOK_CONTINUE) {
        if (tok == TOK_GOTO) {
            gotolabel(OP_JUMPNZ);
        } else {
            JUMPLABEL *target = tok == TOK_BREAK ? breaklabel : contlabel;
            if (target == nullptr)
                scanerror(TOK_SEMI, "%s", notwithin(tok));
            else
                emitjump(OP_JUMPNZ, target);
        }
        // The semicolon after the jump is optional here, so that an else can follow with or
        // without it.
        if (nexttoken() != TOK_SEMI)
            pushbacktoken();
        if (nexttoken() == TOK_ELSE)
            parsestatement(contlabel, breaklabel, nullptr, nullptr);
        else
            pushbacktoken();
        return;
    }
    pushbacktoken();
    // The general form is JUMPZ else; then-part; JUMP end; else: else-part; end:. Without an else,
    // the else label lands right after the then-part.
    JUMPLABEL elselabel, endlabel;
    initlabel(&elselabel);
    initlabel(&endlabel);
    emitjump(OP_JUMPZ, &elselabel);
    parsestatement(contlabel, breaklabel, nullptr, nullptr);
    if (nexttoken() != TOK_ELSE) {
        pushbacktoken();
        placelabel(&elselabel);
        return;
    }
    emitjump(OP_JUMP, &endlabel);
    placelabel(&elselabel);
    parsestatement(contlabel, breaklabel, nullptr, nullptr);
    placelabel(&endlabel);
}

// The layout is cont: condition; JUMPZ break; body; JUMP cont; break:. A continue therefore
// re-tests the condition.
static void whilestatement(void) {
    JUMPLABEL contlabel, breaklabel;
    initlabel(&contlabel);
    initlabel(&breaklabel);
    int mode = settokenmode(0);
    placelabel(&contlabel);
    condition();
    settokenmode(mode);
    // "while (c);" compiles to a condition that jumps back to itself while true. No jump targets
    // the break label, so it is never placed.
    if (nexttoken() == TOK_SEMI) {   // no body
        emitjump(OP_JUMPNZ, &contlabel);
        return;
    }
    pushbacktoken();
    emitjump(OP_JUMPZ, &breaklabel);
    parsestatement(&contlabel, &breaklabel, nullptr, nullptr);
    emitjump(OP_JUMP, &contlabel);
    placelabel(&breaklabel);
}

// The layout is top: body; cont: condition; JUMPNZ top; break:. A continue lands on the test, not
// on the top of the body.
static void dostatement(void) {
    JUMPLABEL top, contlabel, breaklabel;
    initlabel(&top);
    initlabel(&contlabel);
    initlabel(&breaklabel);
    placelabel(&top);
    parsestatement(&contlabel, &breaklabel, nullptr, nullptr);
    if (nexttoken() != TOK_WHILE) {
        scanerror(TOK_SEMI, "WHILE keyword expected for DO statement");
        // The body may already have emitted break or continue jumps, so those labels are placed to
        // give them a target.
        settle(&contlabel);
        settle(&breaklabel);
        return;
    }
    placelabel(&contlabel);
    condition();
    emitjump(OP_JUMPNZ, &top);
    placelabel(&breaklabel);
}

// for (init; cond; step) body, laid out so that the condition and the step each
// appear once: C is the condition, S the step, B the body, E the end.
static void forstatement(void) {
    // With all parts the code is init; POP; C: cond; JUMPNZ B; JUMP E; S: step; POP; JUMP C; B:
    // body; JUMP S; E:. Without a condition it is JUMP B; S: step; POP; B: body; JUMP S. Without a
    // step the body jumps back to C.
    JUMPLABEL c, s, b, e;
    initlabel(&c);
    initlabel(&s);
    initlabel(&b);
    initlabel(&e);
    if (nexttoken() != TOK_LPAREN) {
        scanerror(TOK_SEMI, "Left parenthesis expected");
        return;
    }
    if (nexttoken() != TOK_SEMI) {
        pushbacktoken();
        (void)parseexprlist();
        // The value of the init part is not used, so it is dropped from the stack.
        emitop(OP_POP);
        if (nexttoken() != TOK_SEMI) {
            scanerror(TOK_SEMI, "Missing semicolon");
            return;
        }
    }
    bool hascond = false, hasstep = false;
    if (nexttoken() != TOK_SEMI) {
        pushbacktoken();
        hascond = true;
        placelabel(&c);
        (void)parseexprlist();
        emitjump(OP_JUMPNZ, &b);
        emitjump(OP_JUMP, &e);
        if (nexttoken() != TOK_SEMI) {
            scanerror(TOK_SEMI, "Missing semicolon");
            // The condition has already emitted jumps to B and E, so both need a place.
            settle(&b);
            settle(&e);
            return;
        }
    }
    if (nexttoken() != TOK_RPAREN) {
        pushbacktoken();
        hasstep = true;
        if (!hascond)
            emitjump(OP_JUMP, &b);
        placelabel(&s);
        (void)parseexprlist();
        emitop(OP_POP);
        if (hascond)
            emitjump(OP_JUMP, &c);
        if (nexttoken() != TOK_RPAREN) {
            scanerror(TOK_SEMI, "Right parenthesis expected");
            settle(&b);
            settle(&e);
            return;
        }
    }
    placelabel(&b);
    // A continue goes to the step if there is one, else to the condition, else back to the body
    // itself. For "for (;;)" this means B: body; JUMP B; E:.
    JUMPLABEL *cont = hasstep ? &s : hascond ? &c : &b;
    parsestatement(cont, &e, nullptr, nullptr);
    emitjump(OP_JUMP, cont);
    placelabel(&e);
}

static void switchstatement(JUMPLABEL *contlabel) {
    condition();   // the switch value stays on the stack for the case tests
    if (nexttoken() != TOK_LBRACE) {
        scanerror(TOK_SEMI, "Missing left brace for switch statement");
        return;
    }
    pushbacktoken();
    JUMPLABEL breaklabel, nextcase, defaultlabel;
    initlabel(&breaklabel);
    initlabel(&nextcase);
    initlabel(&defaultlabel);
    // Control first jumps to the first case test. Each case places the previous nextcase and takes
    // a fresh one, so the last label left unplaced is where the final failed test lands.
    emitjump(OP_JUMP, &nextcase);
    // The switch's own break label replaces the enclosing one, while continue still reaches the
    // loop around the switch.
    parsestatement(contlabel, &breaklabel, &nextcase, &defaultlabel);
    // Control that runs off the end of the body skips the no-match code below.
    emitjump(OP_JUMP, &breaklabel);
    placelabel(&nextcase);   // no case matched
    // A position below 0 means no default clause was placed. The switch value is then dropped
    // here; otherwise the default clause drops it.
    if (defaultlabel.position < 0)
        emitop(OP_POP);
    else
        emitjump(OP_JUMP, &defaultlabel);
    placelabel(&breaklabel);
}

static void casestatement(JUMPLABEL *contlabel, JUMPLABEL *breaklabel, JUMPLABEL *nextcase,
                          JUMPLABEL *defaultlabel) {
    if (nextcase == nullptr) {
        scanerror(TOK_SEMI, "CASE not within SWITCH statement");
        return;
    }
    JUMPLABEL body;
    initlabel(&body);
    // Control falling through from the case above reaches this jump and skips over the test of
    // this case.
    emitjump(OP_JUMP, &body);   // the case before falls through past this test
    placelabel(nextcase);
    // The label just placed is reset, so that this CASEJUMP starts a new chain for the next test.
    initlabel(nextcase);
    (void)parseexprlist();
    if (nexttoken() != TOK_COLON) {
        scanerror(TOK_SEMI, "Colon expected after CASE expression");
        // The body label is placed even on error, because the fall-through jump above already
        // waits on it.
        placelabel(&body);
        return;
    }
    emitjump(OP_CASEJUMP, nextcase);
    placelabel(&body);
    parsestatement(contlabel, breaklabel, nextcase, defaultlabel);
}

static void defaultstatement(JUMPLABEL *contlabel, JUMPLABEL *breaklabel,
                             JUMPLABEL *nextcase, JUMPLABEL *defaultlabel) {
    if (nexttoken() != TOK_COLON) {
        scanerror(TOK_SEMI, "Colon expected after DEFAULT keyword");
        return;
    }
    if (defaultlabel == nullptr) {
        scanerror(TOK_SEMI, "DEFAULT not within SWITCH statement");
        return;
    }
    // A position of 0 or more means an earlier default in the same switch has already been placed.
    if (defaultlabel->position >= 0) {
        scanerror(TOK_SEMI, "Multiple DEFAULT clauses in SWITCH");
        return;
    }
    JUMPLABEL body;
    initlabel(&body);
    // Falling into the default from the case above skips the POP, which runs only when reached
    // from the failed tests.
    emitjump(OP_JUMP, &body);
    placelabel(defaultlabel);
    emitop(OP_POP);   // the switch value, when the tests failed
    placelabel(&body);
    parsestatement(contlabel, breaklabel, nextcase, defaultlabel);
}

static void returnstatement(void) {
    int tok = nexttoken();
    // A bare return returns the undefined value.
    if (tok == TOK_SEMI || tok == TOK_NEWLINE) {
        // A newline stays: at top level it ends the command.
        if (tok == TOK_NEWLINE)
            pushbacktoken();
        emitop(OP_UNDEF);
        emitop(OP_RETURN);
        return;
    }
    pushbacktoken();
    (void)parseexprlist();
    // A function whose name begins with '*' saves the returned value, the same as an expression
    // statement does in one.
    if (curfunc->name[0] == '*')
        emitop(OP_SAVE);
    emitop(OP_RETURN);
    endstatement();
}

static void staticstatement(void) {
    JUMPLABEL done;
    initlabel(&done);
    emitjump(OP_INITSTATIC, &done);
    // The INITSTATIC opcode and its jump operand are the last two code words. "at" points at the
    // opcode, so that both words can be cut out together.
    uint64_t at = curfunc->opcodecount - 2;
    int emitted = parsedeclarations(SYMKIND_STATIC);
    placelabel(&done);
    // When the declarations emitted no code, the two words are cut out and the code after them is
    // moved down by two.
    if (!emitted) {   // nothing to run once: the INITSTATIC goes again
        int64_t *code = curfunc->code;
        memmove(code + at, code + at + 2, sizeof(int64_t) * (curfunc->opcodecount - at - 2));
        curfunc->opcodecount -= 2;
    }
    endstatement();
}

static void quitstatement(int op) {
    // A string after quit or abort becomes the operand as a constant. Otherwise the operand is -1.
    if (nexttoken() == TOK_STRING) {
        emittokenconst(op);
    } else {
        pushbacktoken();
        emitop1(op, -1);
    }
    endstatement();
}

// The four-letter keys are counted from 1 by the lookup, which is why "glob" is item 13, "stat"
// item 14 and "opco" item 19, as the constants below say.
static const char showwords[] = "buil\0real\0func\0objf\0conf\0objt\0file\0size\0erro\0"
                                "cust\0bloc\0cons\0glob\0stat\0numb\0redc\0stri\0lite\0opco\0";
constexpr int SHOW_OPCODES = 19;
constexpr int SHOW_GLOBALS = 13;
constexpr int SHOW_STATICS = 14;

static void showstatement(void) {
    int tok = nexttoken();
    if (tok == TOK_GLOBAL || tok == TOK_STATIC) {
        emitop1(OP_SHOW, tok == TOK_GLOBAL ? SHOW_GLOBALS : SHOW_STATICS);
    } else if (tok == TOK_SYMBOL) {
        // Only the first four letters are compared, so "globaltypes" and "glob" both find item 13.
        // A shorter symbol is padded with zero bytes by strncpy.
        char word[5];
        strncpy(word, tokensymbol(), 4);
        word[4] = '\0';
        long item = stringindex(showwords, word);
        if (item == SHOW_OPCODES) {
            if (nexttoken() != TOK_SYMBOL)
                scanerror(TOK_SEMI, "Function name expected for show statement");
            else
                emitop1(OP_SHOW, SHOW_OPCODES + funcindex(tokensymbol()));
        } else if (item > 0) {
            emitop1(OP_SHOW, item);
        } else {
            scanwarning("Unknown parameter for show statement");
        }
    } else {
        fflush(stdout);
        printf("SHOW command to be followed by at least four letters of one of:\n"
               "\tblocks, builtin, config, constants, custom, errors, files, functions,\n"
               "\tglobaltypes, objfunctions, objtypes, opcodes, sizes, realglobals,\n"
               "\tstatics, numbers, redcdata, strings, literals\n");
        // The token was not a show keyword, so it is left for endstatement to judge.
        pushbacktoken();
    }
    endstatement();
}

static void printstatement(void) {
    // A trailing comma or colon suppresses the final end-of-line. For example, "print a," prints a
    // and a space but no newline, while "print a:" prints neither the space nor the newline.
    int last = 0;   // the token of the last item, or 0 for an expression
    for (;;) {
        int tok = nexttoken();
        switch (tok) {
        case TOK_SEMI:
            // This break and the one below leave the switch; the break after the switch then ends
            // the loop.
            break;
        case TOK_RPAREN: case TOK_RBRACE: case TOK_RBRACKET: case TOK_NEWLINE: case TOK_EOF:
        case TOK_ELSE:
            pushbacktoken();
            break;
        case TOK_STRING:
            emittokenconst(OP_PRINTSTR);
            last = tok;
            continue;
        case TOK_COMMA:
            emitop(OP_PRINTSPACE);
            last = tok;
            continue;
        case TOK_COLON:
            last = tok;
            continue;
        default: {
            long first = tokenserial();
            pushbacktoken();
            (void)parseopassign();
            emitop1(OP_PRINT, 0);
            last = 0;
            // The token serial shows whether the expression consumed anything. Without this check,
            // a token that starts no expression would be retried forever.
            if (tokenserial() != first)
                continue;
            break;   // an item that took nothing: no more items
        }
        }
        break;
    }
    if (last != TOK_COMMA && last != TOK_COLON)
        emitop(OP_PRINTEOL);
}

static void undefinestatement(void) {
    for (;;) {
        int tok = nexttoken();
        switch (tok) {
        case TOK_STAR:
            // After an item, only a comma continues the list.
            undefineallfuncs();
            break;
        case TOK_SYMBOL:
            if (findbuiltin(tokensymbol()) >= 0)
                scanwarning("Cannot undefine builtin function \"%s\"", tokensymbol());
            else
                undefinefunc(tokensymbol());
            break;
        case TOK_STATIC:
            if (nexttoken() != TOK_SYMBOL) {
                scanerror(TOK_SEMI, "Non-identifier following \"undefine static\"");
                return;
            }
            retirestaticname(tokensymbol(), 0);
            break;
        case TOK_SEMI: case TOK_NEWLINE: case TOK_EOF:
            // The terminator stays unread for the endstatement call in statement.
            pushbacktoken();
            return;
        default:
            scanerror(TOK_SEMI, "Non-name arg for undefine");
            return;
        }
        if (nexttoken() != TOK_COMMA) {
            pushbacktoken();
            return;
        }
    }
}

void parseblock(JUMPLABEL *contlabel, JUMPLABEL *breaklabel, JUMPLABEL *nextcase,
                JUMPLABEL *defaultlabel) {
    // Statements inside braces are read in token mode 0, and the caller's mode is restored when
    // the block ends.
    int mode = settokenmode(0);
    for (;;) {
        int tok = nexttoken();
        if (tok == TOK_RBRACE)
            break;
        // The EOF is pushed back even on error, so the callers above can still see the end of
        // input.
        pushbacktoken();
        if (tok == TOK_EOF) {
            scanerror(0, "End-of-file in function body");
            break;
        }
        parsestatement(contlabel, breaklabel, nextcase, defaultlabel);
    }
    settokenmode(mode);
}

// An expression list as a statement: a top-level statement function keeps the
// result as the old value, and "*" prints it unless it was an assignment.
static void expressionstatement(JUMPLABEL *contlabel, JUMPLABEL *breaklabel) {
    int type = parseexprlist();
    const char *name = curfunc->name;
    // Inside a loop or switch, even at top level, the value is dropped rather than saved.
    if (contlabel != nullptr || breaklabel != nullptr || name[0] != '*') {
        emitop(OP_POP);
    } else {
        emitop(OP_SAVE);
        // Only the function named exactly "*" prints its result, and only when the expression was
        // not an assignment.
        bool print = strcmp(name, "*") == 0 && !(type & EXPR_ASSIGN);
        emitop(print ? OP_PRINTRESULT : OP_POP);
    }
    endstatement();
}

static void statement(int tok, JUMPLABEL *contlabel, JUMPLABEL *breaklabel,
                      JUMPLABEL *nextcase, JUMPLABEL *defaultlabel) {
    switch (tok) {
    case TOK_LBRACE:
        parseblock(contlabel, breaklabel, nextcase, defaultlabel);
        return;
    case TOK_RBRACE:
        scanerror(0, "Extraneous right brace");
        return;
    case TOK_SEMI:
    case TOK_NEWLINE:
        return;
    case TOK_SYMBOL:
        // A symbol is a named label only when the very next character is a colon.
        if (nextcharis(':')) {
            definenamedlabel(tokensymbol());
            if (nexttoken() == TOK_RBRACE) {   // a label that ends a block
                pushbacktoken();
                return;
            }
            pushbacktoken();
            // The labelled statement gets no case labels, so a case or default right after a named
            // label is reported as outside a switch.
            parsestatement(contlabel, breaklabel, nullptr, nullptr);
            return;
        }
        break;
    case TOK_IF:
        ifstatement(contlabel, breaklabel);
        return;
    case TOK_ELSE:
        scanerror(TOK_SEMI, "ELSE without preceding IF");
        return;
    case TOK_WHILE:
        whilestatement();
        return;
    case TOK_DO:
    case TOK_FOR: {
        // DO and FOR bodies and headers are read in token mode 0, and the caller's mode is put
        // back afterwards.
        int mode = settokenmode(0);
        if (tok == TOK_DO)
            dostatement();
        else
            forstatement();
        settokenmode(mode);
        return;
    }
    case TOK_SWITCH: {
        int mode = settokenmode(0);
        switchstatement(contlabel);
        settokenmode(mode);
        return;
    }
    case TOK_CASE:
        casestatement(contlabel, breaklabel, nextcase, defaultlabel);
        return;
    case TOK_DEFAULT:
        defaultstatement(contlabel, breaklabel, nextcase, defaultlabel);
        return;
    case TOK_CONTINUE:
    case TOK_BREAK: {
        JUMPLABEL *target = tok == TOK_BREAK ? breaklabel : contlabel;
        if (target == nullptr)
            scanerror(TOK_SEMI, "%s", notwithin(tok));
        else
            emitjump(OP_JUMP, target);
        endstatement();
        return;
    }
    case TOK_GOTO:
        gotolabel(OP_JUMP);
        endstatement();
        return;
    case TOK_RETURN:
        returnstatement();
        return;
    case TOK_LOCAL:
    case TOK_GLOBAL:
        // Local and global declarations are parsed here and then need a proper end of statement.
        parsedeclarations(tok == TOK_LOCAL ? SYMKIND_LOCAL : SYMKIND_GLOBAL);
        endstatement();
        return;
    case TOK_STATIC:
        staticstatement();
        return;
    case TOK_QUIT:
        quitstatement(OP_QUIT);
        return;
    case TOK_ABORT:
        quitstatement(OP_ABORT);
        return;
    case TOK_SHOW:
        showstatement();
        return;
    case TOK_PRINT:
        printstatement();
        return;
    case TOK_UNDEFINE:
        undefinestatement();
        endstatement();
        return;
    }
    // Any other token starts an expression, so it is read again by the expression parser.
    pushbacktoken();
    expressionstatement(contlabel, breaklabel);
}

void parsestatement(JUMPLABEL *contlabel, JUMPLABEL *breaklabel, JUMPLABEL *nextcaselabel,
                    JUMPLABEL *defaultlabel) {
    int tok = nexttoken();
    long first = tokenserial();
    // Each statement is preceded by a DEBUG op carrying the current input line number.
    emitop1(OP_DEBUG, inputlinenumber());
    // When nesting is too deep, compenter reports the error and the statement is skipped.
    // compleave then runs only when compenter succeeded.
    if (compenter()) {
        statement(tok, contlabel, breaklabel, nextcaselabel, defaultlabel);
        compleave();
    }
    // A statement that took nothing after its first token and left it to be read
    // again would be compiled again from it, forever.
    if (tokenserial() == first)
        droppushback();
}

} // namespace velk
