// Pointers: PTR makes them, DEREF follows them. A value or octet pointer is a bare
// address that may outlive its storage, so the trail it was made with is kept on
// the side and checked when it is followed; one that no trail or walk vouches for
// is a fatal error. A number or string pointer holds no reference of its own, so
// the records pointed at are held by a registry and never recycled under a
// pointer; once nothing else holds one, the pointer reads null. Sweeps, paced by
// the registries' growth, let go of what no pointer refers to any more, and of
// what script code that C code ran made and handed back nothing of.
#include "engine/opstack.h"
#include "values/str.h"

#include <cstdlib>
#include <cstring>

namespace velk {

// ---- sets of keys: open addressing, 0 empty; a key is never 0

namespace {
struct KEYSET {
    uintptr_t *slots;
    long size;    // a power of two, or 0
    long count;
};
} // namespace

static size_t keyhash(uintptr_t k) {
    return (size_t)(k >> 4 ^ k >> 17 ^ k << 3);
}

static long keyfind(const KEYSET *s, uintptr_t k) {
    if (s->size == 0)
        return -1;
    size_t mask = (size_t)s->size - 1;
    for (size_t i = keyhash(k) & mask;; i = (i + 1) & mask) {
        if (s->slots[i] == k)
            return (long)i;
        if (s->slots[i] == 0)
            return -1;
    }
}

// Room for one more key, at most half full; false when there is no memory.
static bool keyroom(KEYSET *s) {
    if (s->count + 1 <= s->size / 2)
        return true;
    long n = s->size ? 2 * s->size : 64;
    uintptr_t *t = (uintptr_t *)calloc((size_t)n, sizeof(uintptr_t));
    if (t == nullptr)
        return false;
    for (long i = 0; i < s->size; i++) {
        uintptr_t k = s->slots[i];
        if (k == 0)
            continue;
        size_t j = keyhash(k) & (size_t)(n - 1);
        while (t[j] != 0)
            j = (j + 1) & (size_t)(n - 1);
        t[j] = k;
    }
    free(s->slots);
    s->slots = t;
    s->size = n;
    return true;
}

// Adds k; its slot, or -1 when there is no memory.
static long keyadd(KEYSET *s, uintptr_t k) {
    long i = keyfind(s, k);
    if (i >= 0)
        return i;
    if (!keyroom(s))
        return -1;
    size_t mask = (size_t)s->size - 1;
    size_t j = keyhash(k) & mask;
    while (s->slots[j] != 0)
        j = (j + 1) & mask;
    s->slots[j] = k;
    s->count++;
    return (long)j;
}

static void keyfree(KEYSET *s) {
    free(s->slots);
    *s = KEYSET{};
}

// Each entry of the two registries below has the generation it was made in.
uint64_t ptrgen = 1;
uint64_t ptrfloor;

// ---- value and octet pointers: the trail of each address a pointer was made to,
// by address (an octet's key has bit 0 set); open addressing, key 0 empty

namespace {
struct PTRSLOT {
    uintptr_t key;
    uint64_t gen;
    TRAIL t;
};
} // namespace

static PTRSLOT *ptrtable;
static long ptrsize;    // a power of two, or 0
static long ptrcount;
static long ptroctets;  // the keys of octets among them

static uintptr_t ptrkey(const void *addr, bool octet) {
    return ((uintptr_t)addr << 1) | (octet ? 1u : 0u);
}

static PTRSLOT *ptrslot(PTRSLOT *table, long size, uintptr_t k) {
    size_t mask = (size_t)size - 1;
    size_t i = keyhash(k) & mask;
    while (table[i].key != 0 && table[i].key != k)
        i = (i + 1) & mask;
    return &table[i];
}

static TRAIL *ptrfind(const void *addr, bool octet) {
    if (ptrsize == 0)
        return nullptr;
    PTRSLOT *s = ptrslot(ptrtable, ptrsize, ptrkey(addr, octet));
    return s->key != 0 ? &s->t : nullptr;
}

static void ptrstore(const void *addr, bool octet, const TRAIL *t) {
    if (ptrcount + 1 > ptrsize / 2) {
        long n = ptrsize ? 2 * ptrsize : 64;
        PTRSLOT *nt = (PTRSLOT *)calloc((size_t)n, sizeof(PTRSLOT));
        if (nt == nullptr)
            return;   // not remembered: the pointer is checked by a walk
        for (long i = 0; i < ptrsize; i++)
            if (ptrtable[i].key != 0)
                *ptrslot(nt, n, ptrtable[i].key) = ptrtable[i];
        free(ptrtable);
        ptrtable = nt;
        ptrsize = n;
    }
    uintptr_t k = ptrkey(addr, octet);
    PTRSLOT *s = ptrslot(ptrtable, ptrsize, k);
    if (s->key == 0) {
        ptrcount++;
        ptroctets += octet;
        s->key = k;
        s->gen = ptrgen++;
    }
    s->t = *t;
}

void ptrremember(VALUE *entry) {
    bool octet = entry->type == V_OCTET;
    void *a = octet ? (void *)entry->v_octet : (void *)entry->v_addr;
    TRAIL *t = trailof(entry);
    if (t->addr == a) {
        ptrstore(a, octet, t);
        return;
    }
    // An address its pusher vouched for: only a walk can, later.
    TRAIL w{};
    w.addr = a;
    w.octet = octet;
    w.root = ROOT_FIXED;
    w.deep = 1;
    ptrstore(a, octet, &w);
}

bool ptroctetsin(const void *lo, const void *hi, long budget) {
    if (ptroctets == 0)
        return false;
    if (ptrsize > budget)
        return true;
    for (long i = 0; i < ptrsize; i++) {
        uintptr_t k = ptrtable[i].key;
        if ((k & 1) && (k >> 1) >= (uintptr_t)lo && (k >> 1) < (uintptr_t)hi)
            return true;
    }
    return false;
}

// ---- a string's text copied for one holder: octets made through that holder
// follow it

// Whether trail t designates an octet of old's text as held by holder.
static bool viaholder(const TRAIL *t, const VALUE *holder, const STRING *old) {
    if (t->depth == 0)
        return false;
    const TRAILSTEP &s = t->step[t->depth - 1];
    return s.type == V_STRING && s.holder == holder && s.rec == old;
}

namespace {
struct TEXTMOVE {
    VALUE *holder;
    STRING *old, *mine;
};
} // namespace

static bool intext(const void *p, const STRING *s) {
    uintptr_t a = (uintptr_t)p, b = (uintptr_t)s->text;
    return a >= b && a - b < (uintptr_t)s->len;
}

// Trail t, of octet p of old's text, made to describe the same octet of mine; the
// octet is returned.
static OCTET *retrail(TRAIL *t, const void *p, const TEXTMOVE *m) {
    OCTET *o = (OCTET *)m->mine->text + ((const char *)p - m->old->text);
    t->addr = o;
    t->step[t->depth - 1].rec = m->mine;
    t->epoch = addrepoch;
    return o;
}

// A pointer value into the old text, remembered as made through the holder, is
// moved to the same octet of the copy, which is remembered with the same trail.
static bool movevisit(VALUE *v, void *arg) {
    const TEXTMOVE *m = (const TEXTMOVE *)arg;
    if (v->type != V_OPTR || !intext(v->v_optr, m->old))
        return false;
    TRAIL *t = ptrfind(v->v_optr, true);
    if (t == nullptr || !viaholder(t, m->holder, m->old))
        return false;
    TRAIL n = *t;   // ptrstore may move the table
    OCTET *o = retrail(&n, v->v_optr, m);
    ptrstore(o, true, &n);
    v->v_optr = o;
    return false;
}

static void movekept(VALUE *v, void *arg) {
    walkvalue(v, movevisit, arg);
}

void ptrmovetext(VALUE *holder, STRING *old, STRING *mine) {
    TEXTMOVE m{holder, old, mine};
    // Octet entries of the stack carry their trails.
    for (VALUE *e = valuestack + 1; e <= stackptr; e++) {
        TRAIL *t = trailof(e);
        if (e->type != V_OCTET || !intext(e->v_octet, old) || t->addr != e->v_octet ||
            !viaholder(t, holder, old))
            continue;
        e->v_octet = retrail(t, e->v_octet, &m);
    }
    // Pointer values lie anywhere: all of them are walked, but only when the
    // registry has one made through the holder.
    bool any = false;
    for (long i = 0; i < ptrsize && !any && ptroctets > 0; i++) {
        uintptr_t k = ptrtable[i].key;
        any = (k & 1) && intext((const void *)(k >> 1), old) &&
              viaholder(&ptrtable[i].t, holder, old);
    }
    if (!any)
        return;
    walkallvalues(movevisit, &m);
    keep_visit(movekept, &m);
}

void ptrderived(const void *from, const void *to) {
    TRAIL *t = ptrfind(from, true);
    if (t == nullptr || t->depth == 0)
        return;
    const TRAILSTEP &s = t->step[t->depth - 1];
    if (s.type != V_STRING || !intext(to, (const STRING *)s.rec) || ptrfind(to, true) != nullptr)
        return;
    TRAIL n = *t;   // ptrstore may move the table
    n.addr = (void *)to;
    ptrstore(to, true, &n);
}

bool ptrrecall(void *addr, bool octet, TRAIL *out) {
    TRAIL *t = ptrfind(addr, octet);
    if (t != nullptr) {
        if (!trailcurrent(t) && !trailholds(t))
            return false;
        *out = *t;
        return true;
    }
    // Made by pointer arithmetic: only a walk of the live storage can vouch for it.
    out->addr = addr;
    out->octet = octet;
    out->root = ROOT_FIXED;
    out->deep = 1;
    out->depth = 0;
    if (!trailholds(out))
        return false;
    ptrstore(addr, octet, out);
    return true;
}

// ---- number and string pointers: the records held, each with one reference, by
// the record's address with bit 0 set for a string, with the generation in which
// each was first held; open addressing, key 0 empty

namespace {
struct HELD {
    uintptr_t key;
    uint64_t gen;
};
} // namespace

static HELD *heldtable;
static long heldsize;    // a power of two, or 0
static long heldcount;

static uintptr_t heldkey(void *rec, int16_t type) {
    return (uintptr_t)rec | (type == V_STRING ? 1u : 0u);
}

static HELD *heldslot(HELD *table, long size, uintptr_t k) {
    size_t mask = (size_t)size - 1;
    size_t i = keyhash(k) & mask;
    while (table[i].key != 0 && table[i].key != k)
        i = (i + 1) & mask;
    return &table[i];
}

static HELD *heldfind(uintptr_t k) {
    if (heldsize == 0)
        return nullptr;
    HELD *h = heldslot(heldtable, heldsize, k);
    return h->key != 0 ? h : nullptr;
}

static void heldrelease(uintptr_t key) {
    if (key & 1)
        sfree((STRING *)(key & ~(uintptr_t)1));
    else
        qrelease((NUMBER *)key);
}

// The table in n slots: false, with nothing changed, when there is no memory.
static bool heldresize(long n) {
    HELD *t = (HELD *)calloc((size_t)n, sizeof(HELD));
    if (t == nullptr)
        return false;
    for (long i = 0; i < heldsize; i++)
        if (heldtable[i].key != 0)
            *heldslot(t, n, heldtable[i].key) = heldtable[i];
    free(heldtable);
    heldtable = t;
    heldsize = n;
    return true;
}

bool ptrheld(void *rec) {
    uintptr_t a = (uintptr_t)rec;
    return heldfind(a) != nullptr || heldfind(a | 1) != nullptr;
}

long ptrheldcount(void) {
    return heldcount;
}

long ptrtrailcount(void) {
    return ptrcount;
}

// ---- C code that runs script code
//
// C code that calls script code (operator routines, hooks, sorts, folds, comb)
// may hold, where no walk sees it, anything made before its call and what its
// earlier calls returned: each such call raises the floor to the generation it
// starts at. What its earlier calls made and handed back nothing of is held by
// nobody, though. The calls made from one activation form a span of generations
// (kept by the activation's record, engine/execfunc.cpp) that the floor does not
// protect; what the calls returned refers to is held by key here until that
// activation takes a jump, by which time its C callers have ended.

namespace {
struct RESULTKEY {
    long frame;        // the activation whose C caller holds the result
    uint64_t serial;
    uintptr_t key;
    bool held;         // a key of the held records, else of the address trails
};
} // namespace

static RESULTKEY *resultkeys;
static long resultcount, resultmax;
bool ptrpending;
// One more than the newest generation a sweep kept only for its floor; 0 for none.
// The next jump of an activation whose floor lies at or below it sweeps again.
static uint64_t ptrowed;

template <typename T> static bool growarray(T **a, long *max, long count) {
    if (count < *max)
        return true;
    long n = *max ? 2 * *max : 16;
    T *p = (T *)realloc(*a, sizeof(T) * (size_t)n);
    if (p == nullptr)
        return false;
    *a = p;
    *max = n;
    return true;
}

static void setpending() {
    ptrpending = resultcount > 0 || ptrowed != 0;
}

// The generation of a registry entry; 0 when there is none.
static uint64_t genof(uintptr_t key, bool held) {
    if (held) {
        HELD *h = heldfind(key);
        return h != nullptr ? h->gen : 0;
    }
    if (ptrsize == 0)
        return 0;
    PTRSLOT *p = ptrslot(ptrtable, ptrsize, key);
    return p->key != 0 ? p->gen : 0;
}

static bool resultvisit(VALUE *v, void *arg) {
    uintptr_t key;
    bool held = true;
    switch (v->type) {
    case V_NPTR:
        key = heldkey(v->v_nptr, V_RATIONAL);
        break;
    case V_SPTR:
        key = heldkey(v->v_sptr, V_STRING);
        break;
    case V_VPTR:
        key = ptrkey(v->v_vptr, false);
        held = false;
        break;
    case V_OPTR:
        key = ptrkey(v->v_optr, true);
        held = false;
        break;
    default:
        return false;
    }
    uint64_t g = genof(key, held);
    if (g != 0 && g >= *(uint64_t *)arg && growarray(&resultkeys, &resultmax, resultcount))
        resultkeys[resultcount++] = RESULTKEY{activeframe, activeserial, key, held};
    return false;
}

void ptrresult(VALUE *result, uint64_t spanlo) {
    if (heldcount + ptrcount == 0)
        return;
    while (resultcount > 0 && resultkeys[resultcount - 1].frame > activeframe)
        resultcount--;
    walkvalue(result, resultvisit, &spanlo);
    setpending();
}

// ---- the sweep: entries of both registries that no pointer value anywhere refers
// to are let go. It may run in any function: what C code that called script code
// holds, the walk cannot see, but a pointer there was made before that call (the
// entries from before ptrfloor are kept, but for the spans above), or was returned
// to it (the result keys), or was stored there by the script through an address
// the C code pushed (while such an address designates storage the walk does not
// reach, nothing is let go).

constexpr long SWEEPMIN = 1024;
static long sweepat = SWEEPMIN;   // entries that start a sweep at the next chance
static KEYSET heldmarks, ptrmarks;
static KEYSET targets, reached;   // what addresses without a trail designate; those walked
static bool markfailed;
static long walked;

static bool markvisit(VALUE *v, void *) {
    bool ok = true;
    walked++;
    if (targets.count > 0 && keyfind(&targets, (uintptr_t)v) >= 0)
        ok = keyadd(&reached, (uintptr_t)v) >= 0;
    switch (v->type) {
    case V_NPTR:
        ok = ok && keyadd(&heldmarks, heldkey(v->v_nptr, V_RATIONAL)) >= 0;
        break;
    case V_SPTR:
        ok = ok && keyadd(&heldmarks, heldkey(v->v_sptr, V_STRING)) >= 0;
        break;
    case V_VPTR:
        ok = ok && keyadd(&ptrmarks, ptrkey(v->v_vptr, false)) >= 0;
        break;
    case V_OPTR:
        ok = ok && keyadd(&ptrmarks, ptrkey(v->v_optr, true)) >= 0;
        break;
    }
    if (!ok)
        markfailed = true;
    return markfailed;
}

// Entries pushed by C code carry no trail: they may designate C storage.
static bool findtargets() {
    for (VALUE *vp = valuestack + 1; vp <= stackptr; vp++)
        if (vp->type == V_ADDRESS && trailof(vp)->addr != vp->v_addr &&
            keyadd(&targets, (uintptr_t)vp->v_addr) < 0)
            return false;
    return true;
}

// The spans of running activations, in generation order, while a sweep runs.
namespace {
struct SPAN {
    uint64_t lo, hi;
};
} // namespace
static SPAN *livespans;
static long livecount, livemax;
static uint64_t floorkept;   // the newest generation kept only for the floor, plus one

static bool inspan(uint64_t gen) {
    long lo = 0, hi = livecount;
    while (lo < hi) {
        long mid = (lo + hi) / 2;
        if (gen < livespans[mid].lo)
            hi = mid;
        else if (gen >= livespans[mid].hi)
            lo = mid + 1;
        else
            return true;
    }
    return false;
}

// What the sweep keeps: entries a pointer or a result key marked, and those made
// before the floor outside the spans.
static bool keptgen(uint64_t gen, bool marked) {
    if (marked)
        return true;
    if (gen >= ptrfloor || inspan(gen))
        return false;
    if (gen + 1 > floorkept)
        floorkept = gen + 1;
    return true;
}

static bool kept(const HELD *h) {
    return keptgen(h->gen, keyfind(&heldmarks, h->key) >= 0);
}

static bool keptslot(const PTRSLOT *s) {
    return keptgen(s->gen, keyfind(&ptrmarks, s->key) >= 0);
}

static void markkept(VALUE *v, void *) {
    if (!markfailed)
        walkvalue(v, markvisit, nullptr);
}

// The result keys and spans of running activations; false when there is no memory.
static bool markcalls() {
    livecount = 0;
    long n = framedepth();
    for (long i = 0; i < n; i++) {
        uint64_t lo, hi;
        if (!framespan(i, &lo, &hi) || lo == hi)
            continue;
        if (!growarray(&livespans, &livemax, livecount))
            return false;
        livespans[livecount++] = SPAN{lo, hi};
    }
    for (long i = 0; i < resultcount; i++) {
        const RESULTKEY &r = resultkeys[i];
        if (framelive(r.frame, r.serial) &&
            keyadd(r.held ? &heldmarks : &ptrmarks, r.key) < 0)
            return false;
    }
    return true;
}

// The next sweep comes when the registries have grown by what they hold, and by a
// share of what the walk visits, so that sweeps cost a bounded amount per pointer
// made.
static void pace() {
    long n = heldcount + ptrcount;
    long grow = n > SWEEPMIN ? n : SWEEPMIN;
    if (walked / 8 > grow)
        grow = walked / 8;
    sweepat = n + grow;
}

// Slots for count entries at most half full.
static long slotsfor(long count) {
    long n = 64;
    while (n / 2 < count + 1)
        n *= 2;
    return n;
}

static void ptrletgo() {
    long keep = 0, octets = 0;
    for (long i = 0; i < ptrsize; i++)
        if (ptrtable[i].key != 0 && keptslot(&ptrtable[i])) {
            keep++;
            octets += ptrtable[i].key & 1;
        }
    if (keep == ptrcount)
        return;
    long n = slotsfor(keep);
    PTRSLOT *t = (PTRSLOT *)calloc((size_t)n, sizeof(PTRSLOT));
    if (t == nullptr)
        return;
    for (long i = 0; i < ptrsize; i++)
        if (ptrtable[i].key != 0 && keptslot(&ptrtable[i]))
            *ptrslot(t, n, ptrtable[i].key) = ptrtable[i];
    free(ptrtable);
    ptrtable = t;
    ptrsize = n;
    ptrcount = keep;
    ptroctets = octets;
}

static HELD *survivors;   // what the sweep keeps, while the table is rebuilt
static long survivormax;

// Lets go of the held records the sweep does not keep; the others go back into a
// table sized for as many entries as the next sweep will find.
static void heldletgo() {
    if (heldcount > survivormax) {
        long m = heldcount > 2 * survivormax ? heldcount : 2 * survivormax;
        HELD *p = (HELD *)realloc(survivors, sizeof(HELD) * (size_t)m);
        if (p == nullptr) {
            pace();   // nothing let go this time
            return;
        }
        survivors = p;
        survivormax = m;
    }
    long n = 0;
    for (long i = 0; i < heldsize; i++) {
        HELD *h = &heldtable[i];
        if (h->key == 0)
            continue;
        if (kept(h))
            survivors[n++] = *h;
        else
            heldrelease(h->key);
    }
    heldcount = n;
    pace();
    long size = slotsfor(sweepat);
    HELD *t = size != heldsize ? (HELD *)calloc((size_t)size, sizeof(HELD)) : nullptr;
    if (t != nullptr) {
        free(heldtable);
        heldtable = t;
        heldsize = size;
    } else if (heldsize > 0) {
        memset(heldtable, 0, sizeof(HELD) * (size_t)heldsize);   // large enough: it held them
    }
    for (long i = 0; i < n; i++)
        *heldslot(heldtable, heldsize, survivors[i].key) = survivors[i];
}

static void sweep() {
    walked = 0;
    floorkept = 0;
    markfailed = !findtargets() || !markcalls();
    if (!markfailed)
        walkallvalues(markvisit, nullptr);
    if (!markfailed)
        keep_visit(markkept, nullptr);
    if (!markfailed && reached.count == targets.count) {
        ptrletgo();
        heldletgo();
        ptrowed = floorkept;
    } else {
        // Refused while C code holds storage out of the walk's reach: an activation
        // outside that code's calls, with a floor below this one, sweeps again
        // (once: a refusal there moves the debt below its own floor).
        pace();
        ptrowed = ptrfloor;
    }
    setpending();
    keyfree(&heldmarks);
    keyfree(&ptrmarks);
    keyfree(&targets);
    keyfree(&reached);
}

void ptrsafepoint(void) {
    while (resultcount > 0 && resultkeys[resultcount - 1].frame >= activeframe)
        resultcount--;
    if (ptrowed > ptrfloor)
        sweep();
    setpending();
}

static void maybesweep() {
    if (heldcount + ptrcount >= sweepat)
        sweep();
}

void ptrhold(void *rec, int16_t type) {
    uintptr_t key = heldkey(rec, type);
    if (heldfind(key) != nullptr) {
        heldrelease(key);   // already held once; the stack's reference goes
        return;
    }
    maybesweep();
    if (heldcount + 1 > heldsize / 2 && !heldresize(heldsize ? 2 * heldsize : 64))
        math_error("No memory for pointers");
    *heldslot(heldtable, heldsize, key) = HELD{key, ptrgen++};
    heldcount++;
}

// ---- PTR and DEREF

void o_ptr(FUNCDEF *) {
    VALUE *e = stackptr;
    switch (e->type) {
    case V_RATIONAL:
        ptrhold(e->v_num, V_RATIONAL);
        e->type = V_NPTR;
        e->v_nptr = e->v_num;
        break;
    case V_STRING:
        ptrhold(e->v_str, V_STRING);
        e->type = V_SPTR;
        e->v_sptr = e->v_str;
        break;
    case V_ADDRESS:
        checkaddr(e);
        maybesweep();
        // A missing association element has no storage of its own to point at:
        // only a walk could vouch for the pointer, and none will.
        if (isassocmiss(e->v_addr))
            untrail(e);
        ptrremember(e);
        e->type = V_VPTR;
        e->v_vptr = e->v_addr;
        break;
    case V_OCTET: {
        // A pointer into a text that several strings share could not tell whose
        // octet it designates, nor follow its string when a write copies it: the
        // string it is made through gets a text of its own first, as for a write.
        writableoctet(e);
        maybesweep();
        ptrremember(e);
        e->type = V_OPTR;
        e->v_optr = e->v_octet;
        break;
    }
    default:
        math_error("Addressing non-addressable type");
    }
    e->subtype = 0;
}

// A held record with another holder, with one more reference; else null.
static void heldvalue(VALUE *e, void *rec, int16_t type) {
    bool live = heldfind(heldkey(rec, type)) != nullptr &&
                (type == V_STRING ? ((STRING *)rec)->links : ((NUMBER *)rec)->links) > 1;
    e->subtype = 0;
    if (!live) {
        e->type = V_NULL;
        return;
    }
    if (type == V_STRING) {
        e->v_str = slink((STRING *)rec);
        e->type = V_STRING;
    } else {
        e->v_num = qretain((NUMBER *)rec);
        e->type = V_RATIONAL;
    }
}

// The entry e becomes the address or octet p points at, with the trail it was made
// with, or a fatal error when no live storage holds it.
static void follow(VALUE *e, void *p, bool octet) {
    TRAIL t;
    if (!ptrrecall(p, octet, &t))
        staleaddress();
    *trailof(e) = t;
    e->subtype = 0;
    if (octet) {
        e->type = V_OCTET;
        e->v_octet = (OCTET *)p;
    } else {
        e->type = V_ADDRESS;
        e->v_addr = (VALUE *)p;
    }
}

// Follows the pointer value pv into the entry e (which may be pv itself).
static bool followpointer(VALUE *e, VALUE *pv) {
    switch (pv->type) {
    case V_VPTR:
        follow(e, pv->v_vptr, false);
        return true;
    case V_OPTR:
        follow(e, pv->v_optr, true);
        return true;
    case V_SPTR:
        heldvalue(e, pv->v_sptr, V_STRING);
        return true;
    case V_NPTR:
        heldvalue(e, pv->v_nptr, V_RATIONAL);
        return true;
    }
    return false;
}

void o_deref(FUNCDEF *) {
    VALUE *e = stackptr;
    switch (e->type) {
    case V_ADDRESS: {
        VALUE *v = checkaddr(e);
        switch (v->type) {
        case V_ADDRESS:
        case V_OCTET: {
            // A variable that holds an address or an octet: nothing vouches for it
            // but a walk.
            VALUE copy = *v;
            *e = copy;
            TRAIL *t = trailof(e);
            t->addr = copy.type == V_ADDRESS ? (void *)copy.v_addr : (void *)copy.v_octet;
            t->octet = copy.type == V_OCTET;
            t->root = ROOT_FIXED;
            t->deep = 1;
            t->depth = 0;
            t->epoch = 0;
            return;
        }
        default: {
            VALUE pv = *v;
            if (followpointer(e, &pv))
                return;
            copyvalue(v, e);
            return;
        }
        }
    }
    case V_OCTET: {
        OCTET *o = checkoctet(e);
        setnumentry(e, itoq(*o));
        return;
    }
    default: {
        VALUE pv = *e;
        if (!followpointer(e, &pv))
            math_error("Dereferencing a non-variable");
        return;
    }
    }
}

} // namespace velk
