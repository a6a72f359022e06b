// The helpers of the variable, addressing and control opcode tests.
#include "vartest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "support/qgmp.h"
#include "values/list.h"
#include "values/matrix.h"
#include "values/str.h"

using namespace velk;

namespace vartest {

// The arguments are pushed in order, so the first one is deepest. etest::fatal returns
// "<returned>" when body ended normally and the fatal error's text otherwise. When execfunc
// returns false, the run counts as stopped. Otherwise the result is read as text from the stack
// top and popped.
static std::string runwith(const char *name, const std::vector<int64_t> &code,
                           uint32_t nlocals, std::vector<VALUE> args, std::string *out) {
    FUNCDEF *fp = etest::makefunc(name, code, (uint32_t)args.size(), nlocals);
    resetvaluestack();
    errcount = 0;   // refusals of earlier runs do not add up to errmax
    for (VALUE &a : args)
        *pushentry() = a;
    std::string result;
    bool stopped = false;
    std::string msg;
    auto body = [&] {
        if (!execfunc(fp, (unsigned long)args.size())) {
            stopped = true;
            return;
        }
        result = etest::text(stackptr);
        freevalue(stackptr--);
    };
    if (out != nullptr)
        *out = etest::stdoutof([&] { msg = etest::fatal(body); });
    else
        msg = etest::fatal(body);
    resetvaluestack();
    // keeprunning is set back to 1 so that a stop in this run does not carry into the next one.
    keeprunning = 1;
    free(fp);
    if (msg != "<returned>")
        return "fatal: " + msg;
    return stopped ? "<stopped>" : result;
}

std::string run(const std::vector<int64_t> &code, uint32_t nlocals, std::vector<VALUE> args) {
    return runwith("f", code, nlocals, std::move(args), nullptr);
}

std::string runas(const char *name, const std::vector<int64_t> &code, uint32_t nlocals) {
    return runwith(name, code, nlocals, {}, nullptr);
}

std::string runout(const std::vector<int64_t> &code, uint32_t nlocals) {
    std::string out;
    std::string r = runwith("f", code, nlocals, {}, &out);
    // For example, code that printed "hi" and returned 3 gives "hi=3".
    return out + "=" + r;
}

// Returns the constant's index for use as an operand.
int64_t num(const char *text) {
    initconstants();
    return addnumber(text);
}

int64_t str(const char *text) {
    return strn(text, (long)strlen(text));
}

int64_t strn(const char *text, long len) {
    initstrconsts();
    // len + 1 includes the terminating NUL, so str("ab") stores 3 octets.
    return addstring(text, len + 1);
}

// initglobals runs only on the first call, so globals made here persist across tests. Names are
// always added at level 0.
GLOBALSYM *sym(const char *name) {
    static bool started;
    if (!started) {
        initglobals();
        started = true;
    }
    return addglobal(name, 0);
}

int64_t glob(const char *name) {
    GLOBALSYM *sp = sym(name);
    freevalue(&sp->value);
    // The operand is the record's own address, cast to an integer.
    return (int64_t)(intptr_t)sp;
}

std::string globtext(const char *name) {
    return etest::text(&sym(name)->value);
}

void setglob(const char *name, VALUE v, uint16_t bits) {
    GLOBALSYM *sp = sym(name);
    freevalue(&sp->value);
    sp->value = v;
    // The protection bits go in after the assignment, because assigning v would otherwise replace
    // them with v's own subtype.
    sp->value.subtype = bits;
}

VALUE mkmat(std::vector<std::pair<long, long>> bounds, std::vector<VALUE> elems) {
    long size = 1;
    // The size is the product of the extents. For example, bounds (0,1) and (1,3) give 2 × 3 = 6
    // elements.
    for (auto &b : bounds)
        size *= b.second - b.first + 1;
    MATRIX *m = matalloc(size);
    m->dim = (long)bounds.size();
    for (size_t i = 0; i < bounds.size(); i++) {
        m->min[i] = bounds[i].first;
        m->max[i] = bounds[i].second;
    }
    for (size_t i = 0; i < elems.size(); i++)
        m->table[i] = elems[i];
    VALUE v{};
    v.type = V_MATRIX;
    v.v_mat = m;
    return v;
}

VALUE mklist(std::vector<VALUE> elems) {
    LIST *l = listalloc();
    for (VALUE &e : elems)
        listappend(l, &e);
    VALUE v{};
    v.type = V_LIST;
    v.v_list = l;
    return v;
}

std::string elemtext(const char *name, long i) {
    VALUE *v = &sym(name)->value;
    if (v->type == V_MATRIX)
        return etest::text(&v->v_mat->table[i]);
    // Any value that is not a matrix is treated as a list.
    return etest::text(listfindex(v->v_list, i));
}

// This queue is shared with pushnext through seam_nop. A new Pushes replaces any earlier queue and
// starts again from its first value.
static std::vector<std::function<VALUE()>> queue;
static size_t next;

static void pushnext(FUNCDEF *, long, VALUE *) {
    // Once the queue is used up, each NOP pushes an empty VALUE{}. Each call of a queued function
    // makes its value anew.
    VALUE v = next < queue.size() ? queue[next++]() : VALUE{};
    *pushentry() = v;
}

Pushes::Pushes(std::vector<std::function<VALUE()>> values) {
    queue = std::move(values);
    next = 0;
    seam_nop = pushnext;
}

Pushes::~Pushes() {
    // The hook is removed before the queue is cleared, so no NOP reads a queue that is being
    // emptied.
    seam_nop = nullptr;
    queue.clear();
}

VALUE freshstr(const char *s) {
    VALUE v{};
    v.type = V_STRING;
    v.v_str = makenewstring(s);
    return v;
}

VALUE freshnum(const char *q) {
    VALUE v{};
    v.type = V_RATIONAL;
    v.v_num = velktest::toq(q);
    return v;
}

} // namespace vartest
