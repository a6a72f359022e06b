// Addresses on the value stack: the trail each address or octet entry carries, the
// storage epoch, the checks that keep a handler from writing or reading storage
// that has been released or never belonged to a value, and the walk of every live
// value that settles what a trail cannot.
#include "engine/opstack.h"
#include "builtins/custom/custom.h"
#include "values/assoc.h"
#include "values/block.h"
#include "values/list.h"
#include "values/matrix.h"
#include "values/object.h"
#include "values/str.h"
#include "values/strindex.h"   // strconstmark: constants are never written in place

#include <cstdlib>

namespace velk {

TRAIL stacktrail[STACKSIZE];
uint64_t addrepoch = 1;

void untrail(VALUE *entry) {
    trailof(entry)->addr = nullptr;
}

[[noreturn]] void staleaddress(void) {
    math_error("Address of released or foreign storage");
}

// Called right after the entry's old address was checked, so the epoch is current.
void trailstep(VALUE *e, const void *from, VALUE *holder, void *rec, int16_t type, long pos,
               void *addr, bool octet) {
    TRAIL *t = trailof(e);
    if (t->addr != from || from == nullptr) {
        t->addr = nullptr;   // derived from an address its pusher keeps live: so is this
        return;
    }
    if (t->depth == TRAILSTEPS) {
        for (int i = 1; i < TRAILSTEPS; i++)
            t->step[i - 1] = t->step[i];
        t->depth--;
        t->deep = 1;
    }
    t->step[t->depth++] = TRAILSTEP{holder, rec, pos, type};
    t->addr = addr;
    t->octet = octet;
    t->epoch = addrepoch;
}

// ---- one link of a chain

// The octets of a block: its data and maxsize (null data for freed storage). The
// guard octet after them is no block's octet.
static OCTET *blockspan(BLOCK *b, long *size) {
    *size = b->maxsize;
    return b->data;
}

static OCTET *nblockspan(NBLOCK *nb, long *size) {
    if (nb->blk == nullptr) {
        *size = 0;
        return nullptr;
    }
    return blockspan(nb->blk, size);
}

static bool inspan(const void *p, const void *base, long count, size_t unit) {
    uintptr_t a = (uintptr_t)p, b = (uintptr_t)base;
    if (base == nullptr || a < b)
        return false;
    uintptr_t off = a - b;
    return off % unit == 0 && off / unit < (uintptr_t)count;
}

static bool inassoc(ASSOC *a, const void *p) {
    for (long i = 0; i < a->count; i++)
        if (&assocelem(a, i)->value == p)
            return true;
    return false;
}

// Whether rec, held as s says, still holds next.
static bool linkholds(const TRAILSTEP &s, const void *next) {
    if (s.holder == nullptr) {   // a named block, found by its registry
        long n;
        OCTET *d = nblockspan((NBLOCK *)s.rec, &n);
        return inspan(next, d, n, 1);
    }
    VALUE *h = s.holder;
    if (h->type != s.type)
        return false;
    switch (s.type) {
    case V_MATRIX: {
        MATRIX *m = h->v_mat;
        return m == s.rec && inspan(next, m->table, m->size, sizeof(VALUE));
    }
    case V_LIST: {
        if (h->v_list != s.rec)
            return false;
        LISTELEM *ep = listelement(h->v_list, s.pos);
        return ep != nullptr && &ep->value == next;
    }
    case V_ASSOC:
        return h->v_assoc == s.rec && inassoc(h->v_assoc, next);
    case V_OBJECT:
        return h->v_obj == s.rec &&
               inspan(next, h->v_obj->table, h->v_obj->actions->count, sizeof(VALUE));
    case V_STRING:
        return h->v_str == s.rec && inspan(next, h->v_str->text, h->v_str->len, 1);
    case V_OCTET_BLOCK: {
        if (h->v_block != s.rec)
            return false;
        long n;
        OCTET *d = blockspan(h->v_block, &n);
        return inspan(next, d, n, 1);
    }
    case V_NBLK: {
        if (h->v_nblock != s.rec)
            return false;
        long n;
        OCTET *d = nblockspan(h->v_nblock, &n);
        return inspan(next, d, n, 1);
    }
    }
    return false;
}

static bool chainholds(const TRAIL *t) {
    if (t->deep)
        return false;
    if (t->root == ROOT_FRAME && !framelive(t->frame, t->serial))
        return false;
    for (int i = 0; i < t->depth; i++) {
        const void *next = i + 1 < t->depth ? (const void *)t->step[i + 1].holder : t->addr;
        if (!linkholds(t->step[i], next))
            return false;
    }
    return true;
}

// ---- the walk of every live value

namespace {

struct WALKENT {
    VALUE *holder;     // the aggregate value being walked
    void *rec;
    int16_t type;
    long i;            // matrix, object: next element; list: position of the last one
    long n;            // matrix, object: elements
    VALUE *table;
    LISTELEM *ep;      // list: the next element
    VALUE *keys;       // association: index values of the last element still to visit
    long nkeys;
};

struct ROOTINFO {
    uint8_t root;
    long frame;
    uint64_t serial;
};

// What a visit sees: the value, the containers above it (wstack[0..depth)) and
// where their chain is rooted.
typedef bool ROOTVISIT(VALUE *v, long depth, const ROOTINFO *ri, void *arg);

} // namespace

static WALKENT *wstack;
static long wmax;

static WALKENT *wslot(long d) {
    if (d >= wmax) {
        long n = wmax ? 2 * wmax : 64;
        while (n <= d)
            n *= 2;
        WALKENT *p = (WALKENT *)realloc(wstack, sizeof(WALKENT) * (size_t)n);
        if (p == nullptr)
            math_error("No memory to walk the live values");
        wstack = p;
        wmax = n;
    }
    return &wstack[d];
}

static bool isaggregate(int16_t type) {
    return type == V_MATRIX || type == V_LIST || type == V_ASSOC || type == V_OBJECT;
}

static void wopen(WALKENT *w, VALUE *v) {
    w->holder = v;
    w->type = v->type;
    w->i = 0;
    w->n = 0;
    w->table = nullptr;
    w->ep = nullptr;
    w->keys = nullptr;
    w->nkeys = 0;
    switch (v->type) {
    case V_MATRIX:
        w->rec = v->v_mat;
        w->table = v->v_mat->table;
        w->n = v->v_mat->size;
        break;
    case V_LIST:
        w->rec = v->v_list;
        w->ep = v->v_list->first;
        w->i = -1;
        break;
    case V_ASSOC:
        w->rec = v->v_assoc;
        w->n = v->v_assoc->count;
        break;
    case V_OBJECT:
        w->rec = v->v_obj;
        w->table = v->v_obj->table;
        w->n = v->v_obj->actions->count;
        break;
    }
}

static VALUE *wnext(WALKENT *w, bool keys) {
    switch (w->type) {
    case V_MATRIX:
    case V_OBJECT:
        return w->i < w->n ? &w->table[w->i++] : nullptr;
    case V_LIST: {
        LISTELEM *ep = w->ep;
        if (ep == nullptr)
            return nullptr;
        w->ep = ep->next;
        w->i++;
        return &ep->value;
    }
    case V_ASSOC: {
        if (w->nkeys > 0) {
            w->nkeys--;
            return w->keys++;
        }
        if (w->i >= w->n)
            return nullptr;
        ASSOCELEM *e = assocelem((ASSOC *)w->rec, w->i++);
        if (keys) {
            w->keys = e->indices;
            w->nkeys = e->dim;
        }
        return &e->value;
    }
    }
    return nullptr;
}

// Depth first, without recursion, so that nesting of any depth is walked.
static bool walkfrom(VALUE *r, const ROOTINFO *ri, bool keys, ROOTVISIT *visit, void *arg) {
    if (visit(r, 0, ri, arg))
        return true;
    if (!isaggregate(r->type))
        return false;
    long d = 0;
    wopen(wslot(d++), r);
    while (d > 0) {
        VALUE *c = wnext(&wstack[d - 1], keys);
        if (c == nullptr) {
            d--;
            continue;
        }
        if (visit(c, d, ri, arg))
            return true;
        if (isaggregate(c->type))
            wopen(wslot(d++), c);
    }
    return false;
}

// The roots: variable records (retired statics too), oldvalue, and the locals and
// arguments of every activation. With everything set, also every entry of the
// value stack, the saved values of functions (those running included) and the
// custom registers.
static bool walkroots(bool everything, ROOTVISIT *visit, void *arg) {
    ROOTINFO fixed{ROOT_FIXED, -1, 0};
    GLOBALSYM *const *buckets = globalbuckets();
    for (int b = 0; b < GLOBALHASHSIZE; b++)
        for (GLOBALSYM *sp = buckets[b]; sp != nullptr; sp = sp->next)
            if (walkfrom(&sp->value, &fixed, everything, visit, arg))
                return true;
    GLOBALSYM *const *retired;
    long nretired = retiredstatics(&retired);
    for (long i = 0; i < nretired; i++)
        if (walkfrom(&retired[i]->value, &fixed, everything, visit, arg))
            return true;
    if (walkfrom(&oldvalue, &fixed, everything, visit, arg))
        return true;
    long nframes = framedepth();
    for (long f = 0; f < nframes; f++) {
        VALUE *locals, *args;
        uint32_t nlocals;
        long nargs;
        if (framestack(f, &locals, &nlocals, &args, &nargs) < 0)
            continue;
        ROOTINFO ri{ROOT_FRAME, f, frameserial(f)};
        for (uint32_t i = 0; i < nlocals; i++)
            if (walkfrom(&locals[i], &ri, everything, visit, arg))
                return true;
        for (long i = 0; i < nargs; i++)
            if (walkfrom(&args[i], &ri, everything, visit, arg))
                return true;
    }
    if (!everything)
        return false;
    if (stackptr != nullptr)
        for (VALUE *vp = valuestack + 1; vp <= stackptr; vp++)
            if (walkfrom(vp, &fixed, true, visit, arg))
                return true;
    for (long i = 0; funcnameat(i)[0] != '\0'; i++) {
        FUNCDEF *fp = funcbyindex(i);
        if (fp != nullptr && walkfrom(&fp->saved, &fixed, true, visit, arg))
            return true;
    }
    if (curfunc != nullptr && walkfrom(&curfunc->saved, &fixed, true, visit, arg))
        return true;
    // Running functions outside the table: statement and eval functions, whose
    // saved value becomes a result when they end, and functions replaced meanwhile.
    for (long f = 0; f < nframes; f++) {
        FUNCDEF *fp = framefunc(f);
        if (fp != nullptr && walkfrom(&fp->saved, &fixed, true, visit, arg))
            return true;
    }
    for (int i = 0; i <= CUSTOM_REG_MAX; i++)
        if (walkfrom(&custom_reg[i], &fixed, true, visit, arg))
            return true;
    return false;
}

namespace {
struct GENERIC {
    WALKVISIT *visit;
    void *arg;
};
} // namespace

static bool genericvisit(VALUE *v, long, const ROOTINFO *, void *arg) {
    GENERIC *g = (GENERIC *)arg;
    return g->visit(v, g->arg);
}

bool walkallvalues(WALKVISIT *visit, void *arg) {
    GENERIC g{visit, arg};
    return walkroots(true, genericvisit, &g);
}

bool walkvalue(VALUE *v, WALKVISIT *visit, void *arg) {
    ROOTINFO fixed{ROOT_FIXED, -1, 0};
    GENERIC g{visit, arg};
    return walkfrom(v, &fixed, true, genericvisit, &g);
}

// ---- finding an address

namespace {
struct FIND {
    void *addr;
    bool octet;
    TRAIL *out;
};
} // namespace

// Fills the trail from the walk's path; extra is the container of an octet.
static void settrail(TRAIL *t, long depth, const ROOTINFO *ri, const TRAILSTEP *extra) {
    long total = depth + (extra != nullptr);
    long skip = total > TRAILSTEPS ? total - TRAILSTEPS : 0;
    t->root = ri->root;
    t->frame = ri->frame;
    t->serial = ri->serial;
    t->deep = skip > 0;
    t->depth = 0;
    for (long k = skip; k < depth; k++) {
        WALKENT *w = &wstack[k];
        t->step[t->depth++] = TRAILSTEP{w->holder, w->rec, w->i, w->type};
    }
    if (extra != nullptr)
        t->step[t->depth++] = *extra;
    t->epoch = addrepoch;
}

static bool findvisit(VALUE *v, long depth, const ROOTINFO *ri, void *arg) {
    FIND *f = (FIND *)arg;
    if (!f->octet) {
        if (v != f->addr)
            return false;
        settrail(f->out, depth, ri, nullptr);
        return true;
    }
    long n;
    OCTET *d;
    switch (v->type) {
    case V_STRING:
        if (!inspan(f->addr, v->v_str->text, v->v_str->len, 1))
            return false;
        break;
    case V_OCTET_BLOCK:
        d = blockspan(v->v_block, &n);
        if (!inspan(f->addr, d, n, 1))
            return false;
        break;
    case V_NBLK:
        d = nblockspan(v->v_nblock, &n);
        if (!inspan(f->addr, d, n, 1))
            return false;
        break;
    default:
        return false;
    }
    TRAILSTEP s{v, v->type == V_STRING ? (void *)v->v_str
                   : v->type == V_NBLK ? (void *)v->v_nblock
                                       : (void *)v->v_block,
                0, v->type};
    settrail(f->out, depth, ri, &s);
    return true;
}

// Octets of named blocks are live through the registry as well.
static bool findnblock(void *addr, TRAIL *t) {
    for (int id = 0;; id++) {
        NBLOCK *nb = findnblock(id);
        if (nb == nullptr)
            return false;
        long n;
        OCTET *d = nblockspan(nb, &n);
        if (inspan(addr, d, n, 1)) {
            ROOTINFO ri{ROOT_FIXED, -1, 0};
            TRAILSTEP s{nullptr, nb, 0, V_NBLK};
            settrail(t, 0, &ri, &s);
            return true;
        }
    }
}

static bool nblocksexist;   // set once a named block has been indexed

static bool refind(TRAIL *t) {
    FIND f{t->addr, t->octet != 0, t};
    if (walkroots(false, findvisit, &f))
        return true;
    return t->octet && nblocksexist && findnblock(t->addr, t);
}

void notenblocks(void) {
    nblocksexist = true;
}

bool trailholds(TRAIL *t) {
    // A local or argument of an activation that has ended is gone, whatever a later
    // activation keeps in its place.
    if (t->root == ROOT_FRAME && t->depth == 0 && !t->deep && !framelive(t->frame, t->serial))
        return false;
    if (chainholds(t) || refind(t)) {
        t->epoch = addrepoch;
        return true;
    }
    return false;
}

// ---- checks

// Whether the entry holding p designates released storage: it passes when it has
// no trail or a current one (or is no entry of the stack: C code's own, which its
// maker keeps live); otherwise its trail is checked.
static bool isstale(VALUE *e, const void *p) {
    if (e <= valuestack || e >= valuestack + STACKSIZE)
        return false;
    TRAIL *t = trailof(e);
    if (t->addr != p || trailcurrent(t))
        return false;
    return !trailholds(t);
}

static void recheck(VALUE *e, const void *p) {
    if (isstale(e, p))
        staleaddress();
}

VALUE *liveaddress(VALUE *e) {
    recheck(e, e->v_addr);
    return e->v_addr;
}

OCTET *liveoctet(VALUE *e) {
    recheck(e, e->v_octet);
    return e->v_octet;
}

void storethrough(VALUE *entry, VALUE *val) {
    if (isstale(entry, entry->v_addr)) {
        freevalue(val);
        staleaddress();
    }
    VALUE *var = entry->v_addr;
    uint16_t keep = var->subtype;
    int16_t old = var->type;
    freevalue(var);
    *var = *val;
    var->subtype = keep;
    releasing(old);
}

void stringcopied(VALUE *h, STRING *old, STRING *mine) {
    addrepoch++;   // other addresses into the holder's old text now lead elsewhere
    ptrmovetext(h, old, mine);
}

STRING *ownstring(VALUE *h) {
    STRING *old = h->v_str;
    if (old->links <= 1 && old->next != strconstmark)
        return old;
    STRING *mine = stringcopy(old);
    h->v_str = mine;
    stringcopied(h, old, mine);
    sfree(old);
    return mine;
}

OCTET *writableoctet(VALUE *e) {
    OCTET *o = liveoctet(e);
    TRAIL *t = trailof(e);
    if (t->addr != o || t->depth == 0)
        return o;
    TRAILSTEP *s = &t->step[t->depth - 1];
    if (s->type != V_STRING || s->holder == nullptr)
        return o;
    // Others see this text, or compiled code does: the holder gets a copy of its
    // own, and this entry moves with it.
    ownstring(s->holder);
    return e->v_octet;
}

} // namespace velk
