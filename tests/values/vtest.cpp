// The value tests' helpers and stand-ins.
#include "values/vtest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <malloc.h>
#ifdef __SANITIZE_ADDRESS__
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
#endif

#include "support/catch.h"
#include "support/qgmp.h"

using namespace velk;

namespace velktest {

// The subtype and the payload are set too, so a copied null carries no stale bits.
VALUE vnull() {
    VALUE v;
    v.type = V_NULL;
    v.subtype = 0;
    v.v_int = 0;
    return v;
}

VALUE vnum(const char *q) {
    VALUE v = vnull();
    v.type = V_RATIONAL;
    v.v_num = toq(q);
    return v;
}

// The parts that comalloc supplies are released before the parsed parts are retained into the
// complex.
VALUE vcom(const char *re, const char *im) {
    VALUE v = vnull();
    Q r(toq(re)), i(toq(im));
    v.type = V_COMPLEX;
    v.v_com = comalloc();
    qrelease(v.v_com->real);
    qrelease(v.v_com->imag);
    v.v_com->real = qretain(r);
    v.v_com->imag = qretain(i);
    return v;
}

VALUE vstr(const char *s) {
    return vstrn(s, (long)strlen(s));
}

// len, not strlen, sets the length, so embedded NULs are kept; a NUL is still appended after them.
VALUE vstrn(const char *s, long len) {
    VALUE v = vnull();
    STRING *str = stralloc();
    str->text = (char *)malloc((size_t)len + 1);
    memcpy(str->text, s, (size_t)len);
    str->text[len] = '\0';
    str->len = len;
    v.type = V_STRING;
    v.v_str = str;
    return v;
}

VALUE verr(int e) {
    VALUE v = vnull();
    // Error e is stored as type -e; verr(10002) shows as "type -10002".
    v.type = (int16_t)-e;
    return v;
}

VALUE vtyped(int16_t type, void *payload) {
    VALUE v = vnull();
    v.type = type;
    // The pointer goes through v_vptr whatever the type, so this works only for types whose
    // payload is a pointer.
    v.v_vptr = (VALUE *)payload;
    return v;
}

VALUE voct(OCTET *o) {
    VALUE v = vnull();
    v.type = V_OCTET;
    // The value points at the caller's octet, which must outlive it.
    v.v_octet = o;
    return v;
}

// Output through a memory stream rather than a diversion, so that NULs survive.
// A fatal error inside leaves the stream open for fatal() to close.
static FILE *capture;
// open_memstream writes the buffer and its size back here when the stream is closed.
static char *capbuf;
static size_t capsize;
static FILE *capsaved;

// The saved output file is restored before the stream closes, so output never goes to a closed
// stream.
static void endcapture() {
    math_setoutfile(capsaved);
    fclose(capture);
    capture = nullptr;
}

static std::string diverted(const std::function<void()> &fn) {
    capbuf = nullptr;
    capsize = 0;
    // capture is left set until endcapture, which lets fatal() tell that a diversion was cut
    // short.
    capture = open_memstream(&capbuf, &capsize);
    capsaved = outfile;
    math_setoutfile(capture);
    fn();
    endcapture();
    // Built with the size, so NULs in the output survive.
    std::string s(capbuf, capsize);
    free(capbuf);
    return s;
}

std::string printed(VALUE *v, int flags) {
    return diverted([&] { printvalue(v, flags); });
}

std::string estr(VALUE *v) {
    return diverted([&] { printestr(v); });
}

// Only rationals, complexes and strings get a body; other types show only their number.
std::string show(VALUE *v) {
    std::string s("type ");
    s.append(std::to_string(v->type));
    if (v->type == V_RATIONAL) {
        s.append(" ");
        s.append(qstr(v->v_num));
    } else if (v->type == V_COMPLEX) {
        s.append(" ");
        s.append(qstr(v->v_com->real));
        s.append(" ");
        s.append(qstr(v->v_com->imag));
        s.append("i");
    } else if (v->type == V_STRING) {
        s.append(" \"");
        s.append(v->v_str->text, (size_t)v->v_str->len);
        s.append("\"");
    }
    return s;
}

std::string fatal(const std::function<void()> &fn) {
    std::string msg;
    // A fatal error inside a diversion leaves it open; the test closes it.
    bool ok = run_catching([](void *p) { (*static_cast<const std::function<void()> *>(p))(); },
                           const_cast<std::function<void()> *>(&fn), &msg);
    // A diversion still open means fn was stopped inside printed or estr; closing it here restores
    // the output file.
    if (capture) {
        endcapture();
        free(capbuf);
    }
    return ok ? std::string("<returned>") : msg;
}

// Counts records in use, meaning those with links above zero, across the NUMBER and STRING blocks;
// comparing two counts shows whether a step leaked or released records.
Live live() {
    Live l{0, 0};
    for (long i = 0; i < numblockcount; i++)
        for (long j = 0; j < NNALLOC; j++)
            l.numbers += numblocks[i][j].links > 0;
    for (long i = 0; i < strblockcount; i++)
        for (long j = 0; j < STRALLOC_BLOCK; j++)
            l.strings += strblocks[i][j].links > 0;
    return l;
}

// ---- lists and matrices

LIST *tlist(std::vector<VALUE> elems) {
    LIST *l = listalloc();
    // Each value is handed to listappend, so the caller must not free it afterwards.
    for (VALUE &v : elems)
        listappend(l, &v);
    return l;
}

VALUE vlist(std::vector<VALUE> elems) {
    VALUE v = vnull();
    v.type = V_LIST;
    v.v_list = tlist(std::move(elems));
    return v;
}

long tlistcount(LIST *l) {
    return l->count;
}

VALUE *tlistelem(LIST *l, long i) {
    return listfindex(l, i);
}

MATRIX *tmat(std::initializer_list<std::pair<long, long>> bounds, std::vector<VALUE> elems) {
    long size = 1;
    // For example, bounds {1,2},{0,2} give 2*3 = 6 elements.
    for (auto [lo, hi] : bounds)
        size *= hi - lo + 1;
    MATRIX *m = matalloc(size);
    for (auto [lo, hi] : bounds) {
        m->min[m->dim] = lo;
        m->max[m->dim++] = hi;
    }
    // Elements past the size are ignored, and missing ones stay as matalloc left them.
    for (size_t i = 0; i < elems.size() && (long)i < size; i++)
        m->table[i] = elems[i];
    return m;
}

VALUE vmat(std::initializer_list<std::pair<long, long>> bounds, std::vector<VALUE> elems) {
    VALUE v = vnull();
    v.type = V_MATRIX;
    v.v_mat = tmat(bounds, std::move(elems));
    return v;
}

long tobjtype(const char *name, std::vector<const char *> elements) {
    std::vector<long> indices;
    for (const char *e : elements)
        indices.push_back(addelement(e));
    EXPECT_EQ(defineobject(name, indices.data(), (long)indices.size()), 0);
    return findobjtype(name);
}

VALUE vobj(long t, std::vector<VALUE> elems) {
    VALUE v = vnull();
    v.v_obj = objalloc(t);
    v.type = V_OBJECT;
    for (size_t i = 0; i < elems.size(); i++) {
        // The element objalloc placed there is freed before the given value replaces it.
        freevalue(&v.v_obj->table[i]);
        v.v_obj->table[i] = elems[i];
    }
    return v;
}

long heapbytes() {
#ifdef __SANITIZE_ADDRESS__
    return (long)__sanitizer_get_current_allocated_bytes();
#else
    // uordblks is the number of bytes malloc has in use.
    return (long)mallinfo2().uordblks;
#endif
}

// ---- the stand-in user functions: each is a function whose code is NOP and
// RETURN, and the engine's NOP hook calls the test's function with the values its
// arguments designate.

static StandIns *current;

static void tuserop(FUNCDEF *fp, long argcount, VALUE *argv) {
    // No object with a destructor here: the test's function may stop with a fatal error.
    VALUE *args[8];
    // At most 8 arguments are passed; any further ones are dropped.
    long n = argcount < 8 ? argcount : 8;
    for (long i = 0; i < n; i++)
        args[i] = argv[i].type == V_ADDRESS ? argv[i].v_addr : &argv[i];
    // at() finds the test's function by the engine function's name; its result is pushed as the
    // function's return value.
    VALUE r = current->functions.fns.at(fp->name)(args, (int)n);
    *pushentry() = r;
}

StandIns::Function &StandIns::Functions::operator[](const std::string &name) {
    // A function of only NOP and RETURN is defined only when the name is new; reassigning just
    // replaces the test's function.
    if (definedfuncindex(name.c_str()) < 0) {
        startfunction(name.c_str(), 0);
        emitop(OP_NOP);
        emitop(OP_RETURN);
        finishfunction();
    }
    return fns[name];
}

void StandIns::Functions::clear() {
    for (auto &f : fns)
        if (definedfuncindex(f.first.c_str()) >= 0)
            undefinefunc(f.first.c_str());
    fns.clear();
}

std::vector<std::string> StandIns::registered() const {
    std::vector<std::string> names;
    // Starts after the scope's own marker name, so only the names learned in this scope are
    // listed.
    for (long i = firstname + 1; *funcnameat(i) != '\0'; i++)
        names.push_back(funcnameat(i));
    return names;
}

std::vector<std::string> StandIns::newamong(const std::vector<std::string> &names) const {
    std::vector<std::string> fresh;
    for (const std::string &n : names) {
        bool known = false;
        for (long i = 0; i < firstname && !known; i++)
            known = n == funcnameat(i);
        if (!known)
            fresh.push_back(n);
    }
    return fresh;
}

struct SAVED {
    void (*nop)(FUNCDEF *, long, VALUE *);
};
static SAVED saved;

StandIns::StandIns() {
    // The previous NOP hook is kept so the destructor can put it back.
    saved = SAVED{seam_nop};
    seam_nop = tuserop;
    current = this;
    // A name of its own marks where the names learned in this scope begin.
    static long scopes;
    // The counter makes each marker name new, so the marker's index lies past every name learned
    // earlier.
    firstname = funcindex(("<stand-ins " + std::to_string(++scopes) + ">").c_str());
}

StandIns::~StandIns() {
    // Left defined, a stand-in would run as an empty function in later tests.
    functions.clear();
    seam_nop = saved.nop;
    current = nullptr;
}

} // namespace velktest
