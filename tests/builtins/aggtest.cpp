// Helpers of the aggregate and block builtins' tests.
#include "aggtest.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "support/catch.h"
#include "support/errstate.h"
#include "support/qgmp.h"
#include "values/assoc.h"
#include "values/block.h"
#include "values/matrix.h"
#include "values/object.h"

namespace velktest {

using namespace velk;

// Builds list and matrix values from C++ vectors, renders any value as compact text so tests can
// compare results as strings, and calls builtins by name while catching fatal errors. txt recurses
// through lists, matrices and objects; take renders and then frees a value, and calltxt combines
// callkeep with take. UserFns swaps in its own NOP hook for its lifetime, so functions defined
// through it run a test callback. Its constructor saves the previous hook and makes it the current
// instance, and its destructor undefines its still-defined functions and restores that hook.
VALUE vlist(std::vector<VALUE> elems) {
    VALUE v = vnull();
    v.v_list = listalloc();
    v.type = V_LIST;
    for (VALUE &e : elems)
        listappend(v.v_list, &e);
    return v;
}

VALUE vints(std::vector<long> elems) {
    std::vector<VALUE> vs;
    for (long n : elems)
        vs.push_back(vint(n));
    return vlist(vs);
}

VALUE vmat(std::vector<std::pair<long, long>> bounds, std::vector<VALUE> elems) {
    // The table size is the product of the extents, e.g. bounds {(0,1),(1,3)} give 2 * 3 = 6
    // elements.
    long size = 1;
    for (auto &b : bounds)
        size *= b.second - b.first + 1;
    MATRIX *m = matalloc(size);
    m->dim = (long)bounds.size();
    for (size_t i = 0; i < bounds.size(); i++) {
        m->min[i] = bounds[i].first;
        m->max[i] = bounds[i].second;
    }
    // Elements beyond the table size are dropped.
    for (size_t i = 0; i < elems.size() && (long)i < size; i++)
        m->table[i] = elems[i];
    VALUE v = vnull();
    v.v_mat = m;
    v.type = V_MATRIX;
    return v;
}

static std::string elemstxt(const VALUE *table, long n) {
    std::string s;
    for (long i = 0; i < n; i++) {
        if (i)
            s += ",";
        s += txt(&table[i]);
    }
    return s;
}

static std::string blocktxt(const BLOCK *b) {
    // A block whose data pointer is null prints as "freed"; otherwise the length is followed by
    // hex bytes, e.g. bytes 0x0a, 0xff give "2:0aff".
    if (b->data == nullptr)
        return "freed";
    char buf[8];
    std::string s = std::to_string(b->datalen) + ":";
    for (int i = 0; i < b->datalen; i++) {
        snprintf(buf, sizeof buf, "%02x", b->data[i]);
        s += buf;
    }
    return s;
}

std::string txt(const VALUE *v) {
    // Negative type codes are error values, printed with their magnitude, e.g. type -3 gives "err
    // 3".
    if (v->type < 0)
        return std::string("err ").append(std::to_string(-v->type));
    switch (v->type) {
    case V_NULL:
        return "null";
    case V_RATIONAL:
        return qstr(v->v_num);
    case V_COMPLEX:
        return qstr(v->v_com->real).append("+").append(qstr(v->v_com->imag)).append("i");
    case V_STRING:
        return std::string("\"").append(v->v_str->text, (size_t)v->v_str->len).append("\"");
    case V_LIST: {
        std::string s = "list(";
        bool first = true;
        for (LISTELEM *ep = v->v_list->first; ep; ep = ep->next) {
            if (!first)
                s += ",";
            first = false;
            s += txt(&ep->value);
        }
        return s + ")";
    }
    case V_MATRIX: {
        MATRIX *m = v->v_mat;
        std::string s = "mat[";
        for (long d = 0; d < m->dim; d++)
            s.append(d ? "," : "").append(std::to_string(m->min[d])).append(":").append(
                std::to_string(m->max[d]));
        // Bounds come first, then the flattened elements, e.g. "mat[0:1](1,2)".
        return s.append("](").append(elemstxt(m->table, m->size)).append(")");
    }
    case V_ASSOC:
        return std::string("assoc(").append(std::to_string(v->v_assoc->count)).append(")");
    case V_OBJECT:
        return std::string("obj ").append(objtypename(v->v_obj->actions->index)).append("(").append(
            elemstxt(v->v_obj->table, v->v_obj->actions->count)).append(")");
    case V_FILE:
        return std::string("file ").append(std::to_string(v->v_file));
    case V_OCTET_BLOCK:
        return std::string("blk(").append(blocktxt(v->v_block)).append(")");
    case V_NBLK:
        return std::string("nblk ").append(std::to_string(v->v_nblock->id)).append("(").append(
            blocktxt(v->v_nblock->blk)).append(")");
    default:
        return std::string("type ").append(std::to_string(v->type));
    }
}

std::string take(VALUE v) {
    std::string s = txt(&v);
    // Consumes v: the caller must not free it again.
    freevalue(&v);
    return s;
}

void afterjump() {
    // Clears the value stack, association state and diverts that a builtin stopped by a fatal
    // error leaves behind.
    resetvaluestack();
    assoc_reset();
    math_dropdiverts();
}

VALUE callkeep(const char *name, Args &args, std::string *fatalmsg) {
    VALUE r = vnull();
    long i = findbuiltin(name);
    EXPECT_GE(i, 0) << name;
    std::string msg;
    // Error values are results here, neither counted against a limit nor left
    // counted for the tests after.
    bool returned;
    {
        ErrState kept;
        errmax = -1;
        auto run = [&]() { r = callbuiltin(i, args.count(), args.top()); };
        // catching returns false when run stopped with a fatal error and puts its message in msg;
        // r then stays null.
        returned = catching(run, &msg);
    }
    if (!returned) {
        afterjump();
        // With fatalmsg the message goes to the caller; without it the current test fails.
        if (fatalmsg)
            *fatalmsg = msg;
        else
            ADD_FAILURE() << name << ": fatal: " << msg;
        return vnull();
    }
    return r;
}

std::string calltxt(const char *name, Args &args) {
    std::string msg;
    VALUE r = callkeep(name, args, &msg);
    // A fatal error yields "fatal: " and its message instead of a rendered value.
    if (!msg.empty())
        return std::string("fatal: ").append(msg);
    return take(r);
}

// ---- user functions: a function whose code is NOP and RETURN, with the engine's
// NOP hook calling the test's function on the values its arguments designate.

static UserFns *current;
static void (*savednop)(FUNCDEF *, long, VALUE *);

static void userop(FUNCDEF *fp, long argcount, VALUE *argv) {
    // No object with a destructor here: the function may stop with a fatal error.
    VALUE *args[8];
    // At most 8 arguments reach the callback; the rest are ignored.
    long n = argcount < 8 ? argcount : 8;
    for (long i = 0; i < n; i++)
        args[i] = argv[i].type == V_ADDRESS ? argv[i].v_addr : &argv[i];
    // fns.at throws std::out_of_range for a name not defined through this UserFns. The result is
    // pushed so the RETURN that follows the NOP returns it.
    VALUE r = current->fns.at(fp->name)(args, (int)n);
    *pushentry() = r;
}

UserFns::UserFns() {
    savednop = seam_nop;
    seam_nop = userop;
    current = this;
}

UserFns::~UserFns() {
    for (auto &f : fns)
        if (definedfuncindex(f.first.c_str()) >= 0)
            undefinefunc(f.first.c_str());
    seam_nop = savednop;
    current = nullptr;
}

void UserFns::define(const std::string &name, Fn fn) {
    // Defining an existing name again only replaces its callback; the NOP and RETURN body is built
    // once.
    if (definedfuncindex(name.c_str()) < 0) {
        startfunction(name.c_str(), 0);
        emitop(OP_NOP);
        emitop(OP_RETURN);
        finishfunction();
    }
    fns[name] = std::move(fn);
}

void UserFns::undefine(const std::string &name) {
    undefinefunc(name.c_str());
}

} // namespace velktest
