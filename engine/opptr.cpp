// Pointers: PTR makes them, DEREF follows them. A value or octet pointer is a bare
// address that may outlive its storage, so the trail it was made with is kept on
// the side and checked when it is followed; one that no trail or walk vouches for
// is a fatal error. A number or string pointer holds no reference of its own, so
// the records pointed at are held by a registry and never recycled under a
// pointer; once nothing else holds one, the pointer reads null.
#include "engine/opstack.h"
#include "values/str.h"

#include <cstdlib>

namespace velk {

// ---- value and octet pointers: the trails they were made with, by address

constexpr long PTRCACHE = 1024;   // a power of two; a collision only costs a walk
static TRAIL ptrcache[PTRCACHE];

static TRAIL *ptrslot(const void *addr) {
    uintptr_t a = (uintptr_t)addr;
    return &ptrcache[(a >> 4 ^ a >> 14) & (PTRCACHE - 1)];
}

void ptrremember(VALUE *entry) {
    void *a = entry->type == V_ADDRESS ? (void *)entry->v_addr : (void *)entry->v_octet;
    TRAIL *t = trailof(entry);
    if (t->addr == a)
        *ptrslot(a) = *t;
}

bool ptrrecall(void *addr, bool octet, TRAIL *out) {
    TRAIL *t = ptrslot(addr);
    if (t->addr == addr && t->octet == octet && (trailcurrent(t) || trailholds(t))) {
        *out = *t;
        return true;
    }
    // Made from an address without a trail, or by pointer arithmetic: only a walk
    // of the live storage can vouch for it.
    out->addr = addr;
    out->octet = octet;
    out->root = ROOT_FIXED;
    out->deep = 1;
    out->depth = 0;
    if (!trailholds(out))
        return false;
    *t = *out;
    return true;
}

// ---- number and string pointers: the records held, open addressing on the
// record's address with its type in the low bit (1 for a string)

static uintptr_t *held;     // 0 empty, 1 deleted
static long heldsize;       // a power of two, or 0
static long heldcount;
static long heldused;       // live and deleted entries
static long sweepat = 1024; // held records that start a sweep at the next chance

static uintptr_t heldkey(void *rec, int16_t type) {
    return (uintptr_t)rec | (type == V_STRING ? 1u : 0u);
}

static long heldfind(uintptr_t key) {
    if (heldsize == 0)
        return -1;
    size_t mask = (size_t)heldsize - 1;
    for (size_t i = (key >> 4 ^ key >> 16) & mask;; i = (i + 1) & mask) {
        if (held[i] == key)
            return (long)i;
        if (held[i] == 0)
            return -1;
    }
}

static void heldput(uintptr_t *table, long size, uintptr_t key) {
    size_t mask = (size_t)size - 1;
    size_t i = (key >> 4 ^ key >> 16) & mask;
    while (table[i] > 1)
        i = (i + 1) & mask;
    table[i] = key;
}

static void heldrelease(uintptr_t key) {
    if (key & 1)
        sfree((STRING *)(key & ~(uintptr_t)1));
    else
        qrelease((NUMBER *)key);
}

static void heldgrow() {
    long n = heldsize ? heldsize : 64;
    while (heldcount + 1 > n / 2)
        n *= 2;
    uintptr_t *t = (uintptr_t *)calloc((size_t)n, sizeof(uintptr_t));
    if (t == nullptr)
        math_error("No memory for pointers");
    for (long i = 0; i < heldsize; i++)
        if (held[i] > 1)
            heldput(t, n, held[i]);
    free(held);
    held = t;
    heldsize = n;
    heldused = heldcount;
}

bool ptrheld(void *rec) {
    uintptr_t a = (uintptr_t)rec;
    return heldfind(a) >= 0 || heldfind(a | 1) >= 0;
}

// The sweep: records that no pointer value anywhere refers to are let go.
static uintptr_t *marks;
static long marksize;

static bool markvisit(VALUE *v, void *) {
    if (v->type != V_NPTR && v->type != V_SPTR)
        return false;
    uintptr_t key = v->type == V_SPTR ? heldkey(v->v_sptr, V_STRING) : heldkey(v->v_nptr, 0);
    if (heldfind(key) < 0)
        return false;
    size_t mask = (size_t)marksize - 1;
    for (size_t i = (key >> 4 ^ key >> 16) & mask;; i = (i + 1) & mask) {
        if (marks[i] == key)
            return false;
        if (marks[i] == 0) {
            marks[i] = key;
            return false;
        }
    }
}

static void sweep() {
    marksize = heldsize;
    marks = (uintptr_t *)calloc((size_t)marksize, sizeof(uintptr_t));
    if (marks == nullptr)
        return;   // nothing let go this time
    walkallvalues(markvisit, nullptr);
    uintptr_t *old = held;
    long oldsize = heldsize;
    held = marks;
    marks = nullptr;
    heldcount = 0;
    for (long i = 0; i < heldsize; i++)
        heldcount += held[i] > 1;
    heldused = heldcount;
    for (long i = 0; i < oldsize; i++)
        if (old[i] > 1 && heldfind(old[i]) < 0)
            heldrelease(old[i]);
    free(old);
    sweepat = heldcount * 2 > 1024 ? heldcount * 2 : 1024;
}

void ptrhold(void *rec, int16_t type) {
    uintptr_t key = heldkey(rec, type);
    if (heldfind(key) >= 0) {
        heldrelease(key);   // already held once; the stack's reference goes
        return;
    }
    // Only between the statements' own opcodes at the top level can every value be
    // walked: deeper, C code may hold values the walk cannot see.
    if (heldcount >= sweepat && execdepth == 1 && curfuncname[0] == '*' && curfuncname[1] == '\0')
        sweep();
    if (heldused + 1 > heldsize / 2)
        heldgrow();
    heldput(held, heldsize, key);
    heldcount++;
    heldused++;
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
        liveaddress(e);
        ptrremember(e);
        e->type = V_VPTR;
        e->v_vptr = e->v_addr;
        break;
    case V_OCTET:
        liveoctet(e);
        ptrremember(e);
        e->type = V_OPTR;
        e->v_optr = e->v_octet;
        break;
    default:
        math_error("Addressing non-addressable type");
    }
    e->subtype = 0;
}

// A held record with another holder, with one more reference; else null.
static void heldvalue(VALUE *e, void *rec, int16_t type) {
    bool live = heldfind(heldkey(rec, type)) >= 0 &&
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
        VALUE *v = liveaddress(e);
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
        OCTET *o = liveoctet(e);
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
