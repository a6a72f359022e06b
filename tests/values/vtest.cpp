// The value tests' helpers and stand-ins.
#include "values/vtest.h"

#include <cstdlib>
#include <cstring>
#include <set>

#include "support/catch.h"
#include "support/qgmp.h"

using namespace velk;

namespace velktest {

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
    v.type = (int16_t)-e;
    return v;
}

VALUE vtyped(int16_t type, void *payload) {
    VALUE v = vnull();
    v.type = type;
    v.v_vptr = (VALUE *)payload;
    return v;
}

VALUE voct(OCTET *o) {
    VALUE v = vnull();
    v.type = V_OCTET;
    v.v_octet = o;
    return v;
}

// Output through a memory stream rather than a diversion, so that NULs survive.
// A fatal error inside leaves the stream open for fatal() to close.
static FILE *capture;
static char *capbuf;
static size_t capsize;
static FILE *capsaved;

static void endcapture() {
    math_setoutfile(capsaved);
    fclose(capture);
    capture = nullptr;
}

static std::string diverted(const std::function<void()> &fn) {
    capbuf = nullptr;
    capsize = 0;
    capture = open_memstream(&capbuf, &capsize);
    capsaved = outfile;
    math_setoutfile(capture);
    fn();
    endcapture();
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
    if (capture) {
        endcapture();
        free(capbuf);
    }
    return ok ? std::string("<returned>") : msg;
}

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

// ---- the stand-in list

struct TLIST {
    long count;
    VALUE *elems;
};

long tlistfrees = 0;
static std::set<TLIST *> tlists;   // every stand-in list not yet freed

static TLIST *tlistalloc(long n) {
    TLIST *t = (TLIST *)malloc(sizeof(TLIST));
    t->count = 0;
    t->elems = (VALUE *)malloc(sizeof(VALUE) * (size_t)(n + 1));
    tlists.insert(t);
    return t;
}

void tlistsweep() {
    for (TLIST *t : tlists) {
        for (long i = 0; i < t->count; i++)
            if (t->elems[i].type != V_LIST)
                freevalue(&t->elems[i]);
        free(t->elems);
        free(t);
    }
    tlists.clear();
}

LIST *tlist(std::vector<VALUE> elems) {
    TLIST *t = tlistalloc((long)elems.size());
    t->count = (long)elems.size();
    for (size_t i = 0; i < elems.size(); i++)
        t->elems[i] = elems[i];
    return (LIST *)t;
}

VALUE vlist(std::vector<VALUE> elems) {
    VALUE v = vnull();
    v.type = V_LIST;
    v.v_list = tlist(std::move(elems));
    return v;
}

long tlistcount(LIST *l) {
    return ((TLIST *)l)->count;
}

VALUE *tlistelem(LIST *l, long i) {
    return &((TLIST *)l)->elems[i];
}

static void tlistview(LIST *l, LISTVIEW *view) {
    view->count = tlistcount(l);
    view->recsize = sizeof(TLIST);
    view->elemsize = 16;
}

static VALUE *tlistnext(LIST *l, void **cursor) {
    uintptr_t i = (uintptr_t)*cursor;
    if ((long)i >= tlistcount(l))
        return nullptr;
    *cursor = (void *)(i + 1);
    return tlistelem(l, (long)i);
}

static void tlistfree(LIST *l) {
    TLIST *t = (TLIST *)l;
    for (long i = 0; i < t->count; i++)
        freevalue(&t->elems[i]);
    free(t->elems);
    tlists.erase(t);
    free(t);
    tlistfrees++;
}

static LIST *tlistcopy(LIST *l) {
    TLIST *s = (TLIST *)l;
    TLIST *t = tlistalloc(s->count);
    for (long i = 0; i < s->count; i++) {
        copyvalue(&s->elems[i], &t->elems[i]);
        t->count = i + 1;
    }
    return (LIST *)t;
}

static int tlistcmp(LIST *l1, LIST *l2) {
    TLIST *a = (TLIST *)l1, *b = (TLIST *)l2;
    if (a->count != b->count)
        return 1;
    for (long i = 0; i < a->count; i++)
        if (comparevalue(&a->elems[i], &b->elems[i]))
            return 1;
    return 0;
}

static void tlistprint(LIST *l, long max) {
    math_fmt("list (%ld, max %ld)", tlistcount(l), max);
}

static void tnestedlistsum(LIST *l, VALUE *acc) {
    TLIST *t = (TLIST *)l;
    for (long i = 0; i < t->count; i++) {
        VALUE sum;
        addvalue(acc, &t->elems[i], &sum);
        freevalue(acc);
        *acc = sum;
        if (acc->type < 0)
            return;
    }
}

// ---- the stand-in user functions

static StandIns *current;

static int tusercall(const char *name, int argc, VALUE **args, VALUE *result) {
    current->calls.push_back(name);
    auto it = current->functions.find(name);
    if (it == current->functions.end())
        return 0;
    VALUE r = it->second(args, argc);
    if (result)
        *result = r;
    else
        freevalue(&r);
    return 1;
}

struct SAVED {
    void (*listview)(LIST *, LISTVIEW *);
    VALUE *(*listnext)(LIST *, void **);
    void (*listfree)(LIST *);
    LIST *(*listcopy)(LIST *);
    int (*listcmp)(LIST *, LIST *);
    void (*listprint)(LIST *, long);
    void (*nestedlistsum)(LIST *, VALUE *);
    int (*usercall)(const char *, int, VALUE **, VALUE *);
};
static SAVED saved;

StandIns::StandIns() {
    saved = SAVED{seam_listview, seam_listnext, seam_listfree, seam_listcopy,
                  seam_listcmp, seam_listprint, seam_nestedlistsum, seam_usercall};
    seam_listview = tlistview;
    seam_listnext = tlistnext;
    seam_listfree = tlistfree;
    seam_listcopy = tlistcopy;
    seam_listcmp = tlistcmp;
    seam_listprint = tlistprint;
    seam_nestedlistsum = tnestedlistsum;
    seam_usercall = tusercall;
    current = this;
}

StandIns::~StandIns() {
    seam_listview = saved.listview;
    seam_listnext = saved.listnext;
    seam_listfree = saved.listfree;
    seam_listcopy = saved.listcopy;
    seam_listcmp = saved.listcmp;
    seam_listprint = saved.listprint;
    seam_nestedlistsum = saved.nestedlistsum;
    seam_usercall = saved.usercall;
    current = nullptr;
}

} // namespace velktest
