// Shared by the opcode files (the value operators' through engine/opvalue.h), the
// interpreter loop's RETURN and the call protocol: the trails that keep addresses
// and pointers honest, the pointer registries, and small helpers for stack
// entries. Other files include engine/engine.h.
#pragma once

#include "engine/engine.h"

#include <cstddef>
#include <cstring>

namespace velk {

// ---- trails (engine/opaddr.cpp)
//
// A trail says where an address's storage hangs from: a root that is a variable
// record or oldvalue (never freed), or a local or argument of one activation; then
// the containers between the root and the address, each as the value that held it
// and the record it held. An address whose epoch is addrepoch, and whose activation
// (if any) still runs, is live without a look. Otherwise the chain is checked link
// by link; when a link is broken (or steps were dropped), all live storage is walked
// for the address, which either rebuilds the trail or proves the address stale.
constexpr int TRAILSTEPS = 4;   // containers kept; deeper chains keep the innermost

enum : uint8_t {
    ROOT_FIXED = 1,   // a variable record, oldvalue or a named block
    ROOT_FRAME = 2,   // a local or argument of activation (frame, serial)
};

struct TRAILSTEP {
    VALUE *holder;    // the value that held rec; null for a named block itself
    void *rec;        // MATRIX, LIST, ASSOC, OBJECT, STRING, BLOCK or NBLOCK
    long pos;         // lists: the element's position
    int16_t type;     // the V_ type rec is held as
};

struct TRAIL {
    void *addr;       // the VALUE or octet described; null: the entry has no trail
    uint64_t epoch;   // addrepoch when addr was last known live
    uint64_t serial;  // ROOT_FRAME: the activation
    long frame;       // ROOT_FRAME: its record's index
    uint8_t root;
    uint8_t octet;    // addr is an octet of a string or block
    uint8_t deep;     // outer steps were dropped: only a walk can check the chain
    uint8_t depth;    // steps kept, outermost first
    TRAILSTEP step[TRAILSTEPS];
};

extern TRAIL stacktrail[STACKSIZE];
inline TRAIL *trailof(VALUE *e) {
    return &stacktrail[e - valuestack];
}

// The entry e (already holding addr) is rooted in a variable record or oldvalue,
// or in the running activation.
inline TRAIL *trailroot(VALUE *e, void *addr, uint8_t root) {
    TRAIL *t = trailof(e);
    t->addr = addr;
    t->epoch = addrepoch;
    t->root = root;
    t->octet = 0;
    t->deep = 0;
    t->depth = 0;
    return t;
}
inline void trailfixed(VALUE *e, void *addr) {
    // A fixed root needs no serial; the running one lets the check stop at it, as
    // a local's does.
    trailroot(e, addr, ROOT_FIXED)->serial = activeserial;
}
inline void trailframe(VALUE *e, void *addr) {
    TRAIL *t = trailroot(e, addr, ROOT_FRAME);
    t->serial = activeserial;
    t->frame = activeframe;
}
// The entry e, whose trail described from (the value holder, just checked), is to
// hold addr inside rec. An entry without a trail stays without one.
void trailstep(VALUE *e, const void *from, VALUE *holder, void *rec, int16_t type, long pos,
               void *addr, bool octet);
inline void movetrail(VALUE *to, VALUE *from) {
    // Only the steps in use: most entries (variables, locals) have none.
    TRAIL *d = trailof(to);
    const TRAIL *s = trailof(from);
    memcpy((void *)d, (const void *)s, offsetof(TRAIL, step));
    if (s->depth > 0)
        memcpy((void *)d->step, (const void *)s->step, s->depth * sizeof(TRAILSTEP));
}

// Whether t's address is live without a look: its epoch is current and its
// activation, if any, still runs.
inline bool trailcurrent(const TRAIL *t) {
    return t->epoch == addrepoch &&
           (t->root != ROOT_FRAME || t->serial == activeserial || framelive(t->frame, t->serial));
}
// Checks t link by link, else walks all live storage for its address (rebuilding
// t), and brings its epoch up to date; false when the storage is gone. A trail
// with deep set and no steps is settled by the walk alone.
bool trailholds(TRAIL *t);
// Octets of named blocks are searched by the walk once one has been indexed.
void notenblocks(void);
// The fatal error of a stale address.
[[noreturn]] void staleaddress(void);
// The octet of an octet entry, made safe to write: a string that others share, or
// a string constant, is first copied for the value that holds it (ownstring).
OCTET *writableoctet(VALUE *e);

// Storage that addresses can designate: released or moved, it moves the epoch.
inline bool holdsstorage(int16_t type) {
    switch (type) {
    case V_STRING:
    case V_MATRIX:
    case V_LIST:
    case V_ASSOC:
    case V_OBJECT:
    case V_OCTET_BLOCK:
        return true;
    }
    return false;
}
inline void releasing(int16_t type) {
    if (holdsstorage(type))
        addrepoch++;
}

// Walks every value the library holds and calls visit on each: variables, oldvalue,
// locals, every entry of the value stack, saved values of functions (running ones
// included) and the custom registers, with the elements (and association index
// values) inside them. A visit returning true ends the walk, which then returns true.
typedef bool WALKVISIT(VALUE *v, void *arg);
bool walkallvalues(WALKVISIT *visit, void *arg);
// The same over one value and what it holds (not reentrant: one walk at a time).
bool walkvalue(VALUE *v, WALKVISIT *visit, void *arg);

// ---- pointer registries (engine/opptr.cpp)
// Value and octet pointers keep the trail of the address they were made from.
void ptrremember(VALUE *entry);                 // entry: an address or octet entry
bool ptrrecall(void *addr, bool octet, TRAIL *t);
// Whether an octet pointer remembered may lie in [lo, hi): true also when there are
// more than budget entries to look at.
bool ptroctetsin(const void *lo, const void *hi, long budget);
// The octet entries and pointers made through holder into old's text now designate
// the same octets of mine, the holder's copy of it (stringcopied).
void ptrmovetext(VALUE *holder, STRING *old, STRING *mine);
// Number and string pointers: the records pointed at are held by a registry so that
// they are never recycled under a pointer; a record held by nothing else reads null.
void ptrhold(void *rec, int16_t type);           // takes over one reference
bool ptrheld(void *rec);
long ptrheldcount(void);                         // records held
long ptrtrailcount(void);                        // trails of value and octet pointers

// ---- helpers for stack entries
// liveaddress and liveoctet with their common case inline: an entry without a
// trail, or one whose trail is current.
inline bool trailfresh(VALUE *e, const void *p) {
    const TRAIL *t = trailof(e);
    // The serial first: a local's, and a variable's pushed in the same activation,
    // match it and need no look at the root.
    return t->addr != p ||
           (t->epoch == addrepoch && (t->serial == activeserial || t->root != ROOT_FRAME));
}
inline VALUE *checkaddr(VALUE *e) {
    return trailfresh(e, e->v_addr) ? e->v_addr : liveaddress(e);
}
inline OCTET *checkoctet(VALUE *e) {
    return trailfresh(e, e->v_octet) ? e->v_octet : liveoctet(e);
}
// The value an entry means: the checked target of an address, else the entry.
inline VALUE *operand(VALUE *e) {
    return e->type == V_ADDRESS ? checkaddr(e) : e;
}
// The same, also checking the octet of an octet entry, for handlers that read it.
inline VALUE *readentry(VALUE *e) {
    if (e->type == V_ADDRESS)
        return checkaddr(e);
    if (e->type == V_OCTET)
        checkoctet(e);
    return e;
}
// The steps of error_value with err, stored in the entry (nothing released).
inline void seterrorentry(VALUE *e, int err) {
    e->type = error_value(err);
    e->subtype = 0;
}
inline void setnumentry(VALUE *e, NUMBER *q) {
    e->type = V_RATIONAL;
    e->subtype = 0;
    e->v_num = q;
}
inline void setaddrentry(VALUE *e, VALUE *target) {
    e->type = V_ADDRESS;
    e->subtype = 0;
    e->v_addr = target;
}
// The one push of the handlers: the stack room is the loop's check.
inline VALUE *pushslot(void) {
    return ++stackptr;
}

// The value an association lookup that may not create gives for a missing element:
// one static record, not an element (engine/opindex.cpp).
bool isassocmiss(const VALUE *v);

} // namespace velk
