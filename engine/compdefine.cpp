// The define command: a user function's header (name, parameters with their
// defaults) and its body, braced statements or "=" and an expression list,
// compiled and committed to the function table.
#include "engine/engine.h"
#include "builtins/builtins.h"

namespace velk {

// A parameter's default: the code assigns it when the argument is null or missing.
static void paramdefault(long index) {
    JUMPLABEL given;
    initlabel(&given);
    emitop1(OP_PARAMADDR, index);
    emitjump(OP_JUMPNN, &given);
    (void)parseopassign();
    emitop(OP_ASSIGNPOP);
    placelabel(&given);
}

// The parameter list after "(", up to ")" or the first token out of place.
static void parameters(void) {
    for (;;) {
        int tok = nexttoken();
        if (tok != TOK_SYMBOL) {
            if (tok != TOK_RPAREN)
                scanerror(TOK_COMMA, "Using non-identifier as function parameter");
            return;
        }
        const char *name = tokensymbol();
        long index = lookupparam(name);
        if (index >= 0)
            scanerror(0, "Parameter \"%s\" is already defined", name);
        else
            index = defparam(name);
        tok = nexttoken();
        if (tok == TOK_ASSIGN) {
            paramdefault(index);
            tok = nexttoken();
        }
        if (tok == TOK_RPAREN)
            return;
        if (tok != TOK_COMMA) {
            scanerror(TOK_COMMA, "Using other than comma to separate parameters");
            return;
        }
    }
}

// The body after ")": false when there is none and the definition is abandoned.
static bool body(void) {
    int tok = nexttoken();
    if (tok == TOK_LBRACE) {
        parseblock(nullptr, nullptr, nullptr, nullptr);
        return true;
    }
    if (tok == TOK_ASSIGN) {
        settokenmode(TM_NEWLINES);
        (void)parseexprlist();
        emitop(OP_RETURN);
        return true;
    }
    scanerror(0, "Left brace or equals sign expected for function");
    return false;
}

void definecommand(void) {
    settokenmode(0);
    if (nexttoken() != TOK_SYMBOL) {
        scanerror(0, "Function name was expected");
        return;
    }
    const char *name = tokensymbol();
    if (findbuiltin(name) >= 0) {
        scanerror(TOK_SEMI, "Using builtin function name");
        return;
    }
    startfunction(name, 0);
    pushfuncscope();
    if (nexttoken() != TOK_LPAREN) {
        scanerror(TOK_SEMI, "Left parenthesis expected for function");
        popfuncscope();
        return;
    }
    parameters();
    // An abandoned definition leaves its work buffer to the next startfunction.
    if (!body()) {
        popfuncscope();
        return;
    }
    finishfunction();
    popfuncscope();
}

} // namespace velk
