// The engine tests' helpers and stand-ins.
#include "etest.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "support/catch.h"
#include "support/qgmp.h"

using namespace velk;

namespace etest {

FUNCDEF *makefunc(const char *name, std::vector<int64_t> code, uint32_t nparams,
                  uint32_t nlocals) {
    FUNCDEF *fp = (FUNCDEF *)malloc(sizeof(FUNCDEF) + sizeof(int64_t) * code.size());
    fp->opcodecount = code.size();
    fp->nlocals = nlocals;
    fp->nparams = nparams;
    fp->name = addliteral(name);
    fp->saved = VALUE{};
    fp->active = 0;
    fp->dead = false;
    memcpy(fp->code, code.data(), sizeof(int64_t) * code.size());
    return fp;
}

std::string fatal(const std::function<void()> &fn) {
    std::string msg;
    std::function<void()> f = fn;
    if (velktest::catching(f, &msg))
        return "<returned>";
    return msg;
}

std::string stdoutof(const std::function<void()> &fn) {
    fflush(stdout);
    testing::internal::CaptureStdout();
    fn();
    math_flush();
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

long definefunc(const char *name, std::vector<int64_t> code, uint32_t nparams,
                uint32_t nlocals) {
    startfunction(name, 0);
    for (int64_t w : code)
        curfunc->code[curfunc->opcodecount++] = w;
    curfunc->nparams = nparams;
    curfunc->nlocals = nlocals;
    stdoutof(finishfunction);   // without its definition report
    return funcindex(name);
}

std::string listing(const FUNCDEF *fp) {
    return stdoutof([&] {
        dumpnames = 0;
        for (uint64_t pc = 0; pc < fp->opcodecount;)
            pc += (uint64_t)printopcode(fp->code + pc);
    });
}

// ---- stand-ins

static StandIns *current;

static VALUE *deref(VALUE *v) {
    return v->type == V_ADDRESS ? v->v_addr : v;
}

static void push(VALUE v) {
    *++stackptr = v;
}

static VALUE numval(NUMBER *q) {
    VALUE v{};
    v.type = V_RATIONAL;
    v.v_num = q;
    return v;
}

static void tstandin(int op, FUNCDEF *fp, OPCALL *c) {
    switch (op) {
    case OP_NOP:
        return;
    case OP_ZERO:
        push(numval(qretain(&_qzero_)));
        return;
    case OP_ONE:
        push(numval(qretain(&_qone_)));
        return;
    case OP_UNDEF:
        push(VALUE{});
        return;
    case OP_POP:
        freevalue(stackptr--);
        return;
    case OP_NUMBER:
        push(numval(qretain(constvalue((long)c->operand1))));
        return;
    case OP_STRING: {
        VALUE v{};
        v.type = V_STRING;
        v.v_str = slink(findstring((long)c->operand1));
        push(v);
        return;
    }
    case OP_LOCALADDR:
    case OP_LOCALVALUE:
    case OP_PARAMADDR:
    case OP_PARAMVALUE: {
        bool local = op == OP_LOCALADDR || op == OP_LOCALVALUE;
        VALUE *var = local ? &c->locals[c->operand1] : deref(&c->args[c->operand1]);
        VALUE v{};
        if (op == OP_LOCALADDR || op == OP_PARAMADDR) {
            v.type = V_ADDRESS;
            v.v_addr = var;
        } else {
            copyvalue(var, &v);
        }
        push(v);
        return;
    }
    case OP_ARGVALUE:
        push(numval(itoq(c->argcount)));
        return;
    case OP_GETVALUE:
        if (stackptr->type == V_ADDRESS)
            copyvalue(stackptr->v_addr, stackptr);
        return;
    case OP_ASSIGNPOP: {
        VALUE *var = stackptr[-1].v_addr;
        freevalue(var);
        *var = *stackptr;
        stackptr -= 2;
        return;
    }
    case OP_INDEXADDR: {
        long i = qtoi(stackptr->v_num);
        freevalue(stackptr--);
        VALUE *s = deref(stackptr);
        stackptr->type = V_OCTET;
        stackptr->v_octet = (OCTET *)s->v_str->text + i;
        return;
    }
    case OP_JUMP:
        *c->dojump = true;
        return;
    case OP_DEBUG:
        curfuncline = c->operand1;
        return;
    case OP_QUIT:
        keeprunning = 0;
        return;
    case OP_USERCALL: {
        FUNCDEF *f = funcbyindex((long)c->operand1);
        if (f == nullptr)
            math_error("Function \"%s\" is undefined", funcnameat((long)c->operand1));
        execfunc(f, (unsigned long)c->operand2);
        return;
    }
    case OP_DIV: {
        VALUE *b = deref(stackptr), *a = deref(stackptr - 1);
        VALUE r{};
        if (qiszero(b->v_num))
            r.type = error_value(10001);
        else
            r = numval(qqdiv(a->v_num, b->v_num));
        freevalue(stackptr--);
        freevalue(stackptr);
        *stackptr = r;
        return;
    }
    case OP_PRINTEOL:
        if (current->hook)
            current->hook();
        return;
    }
    (void)fp;
    math_error("Opcode %s has no stand-in", opcodetable[op].name);
}

static std::string vformat(const char *fmt, va_list ap) {
    char buf[1024];
    vsnprintf(buf, sizeof buf, fmt, ap);
    return buf;
}

static void terror(int, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    current->errors.push_back(vformat(fmt, ap));
    va_end(ap);
    scanerrorcount++;
}

static void twarning(const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    current->warnings.push_back(vformat(fmt, ap));
    va_end(ap);
}

static void (*savedop)(int, FUNCDEF *, OPCALL *);
static void (*savederror)(int, const char *, ...);
static void (*savedwarning)(const char *, ...);

StandIns::StandIns() {
    savedop = seam_opcode;
    savederror = seam_scanerror;
    savedwarning = seam_scanwarning;
    seam_opcode = tstandin;
    seam_scanerror = terror;
    seam_scanwarning = twarning;
    current = this;
}

StandIns::~StandIns() {
    seam_opcode = savedop;
    seam_scanerror = savederror;
    seam_scanwarning = savedwarning;
    current = nullptr;
}

VALUE vnum(const char *q) {
    return numval(velktest::toq(q));
}

VALUE vstr(const char *s) {
    VALUE v{};
    v.type = V_STRING;
    v.v_str = makenewstring(s);
    return v;
}

std::string text(VALUE *v) {
    math_divert();
    printvalue(v, PRINT_QUOTED);
    char *s = math_undivert();
    std::string r(s);
    free(s);
    return r;
}

} // namespace etest
