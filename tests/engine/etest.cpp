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

static VALUE numval(NUMBER *q) {
    VALUE v{};
    v.type = V_RATIONAL;
    v.v_num = q;
    return v;
}

static void tstandin(int op, FUNCDEF *fp, OPCALL *c) {
    if (op == OP_DIV) {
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
    (void)fp;
    (void)c;
    math_error("Opcode %s has no stand-in", opcodetable[op].name);
}

static void thook(FUNCDEF *, long, VALUE *) {
    if (current->hook)
        current->hook();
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
static void (*savednop)(FUNCDEF *, long, VALUE *);
static void (*savederror)(int, const char *, ...);
static void (*savedwarning)(const char *, ...);

StandIns::StandIns() {
    savedop = seam_opcode;
    savednop = seam_nop;
    seam_nop = thook;
    savederror = seam_scanerror;
    savedwarning = seam_scanwarning;
    seam_opcode = tstandin;
    seam_scanerror = terror;
    seam_scanwarning = twarning;
    current = this;
}

StandIns::~StandIns() {
    seam_opcode = savedop;
    seam_nop = savednop;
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
