// Associations: a chained hash table from tuples of index values to values, whose
// bucket order numbers the elements, and hashvalue, the 32-bit hash of any value
// that keys the table and that scripts read through hash().
//
// Lookups go through an index on the side; the bucket chains, and the positions
// they imply, are derived from the table's growth history only when positions are
// observed, so building a large association never rehashes it element by element.
#pragma once

#include "values/value.h"

#include <cstdint>

namespace velk {

constexpr uint32_t FNV_BASIS = 0x811c9dc5;   // the hash of an empty index tuple
constexpr uint32_t FNV_PRIME = 16777619;
constexpr long ASSOC_MINSIZE = 31;           // fewest buckets

struct ASSOCELEM {
    ASSOCELEM *next;     // same chain; current only while the table is
    long dim;            // index values
    uint32_t hash;       // of the index tuple
    VALUE value;         // null when created
    VALUE indices[];     // dim copies; the table's own bookkeeping follows them
};

// Index slot: an element and its hash, so most probes never touch the element.
struct ASSOCSLOT {
    ASSOCELEM *elem;     // null: empty
    uint32_t hash;
};

// Table size of one epoch of the growth history.
struct ASSOCEPOCH {
    long size;
};

struct ASSOC {
    long count;          // elements
    long size;           // buckets, at least ASSOC_MINSIZE
    ASSOCELEM **table;   // chain heads; current only while synced
    // ---- the table's own state; only the association files touch it
    ASSOCSLOT *slots;    // lookup index, open addressing; slotmask + 1 entries
    long slotmask;
    int synced;          // table and chains are as the history implies
    int dead;            // freed during a walk: released when the last walk ends
    long walkers;        // walks in progress (searches, printing, comparison)
    uint64_t stamp;      // changes whenever an element is added
    uint32_t epochno;    // growths so far
    uint32_t baseepoch;  // epochno when the chains were last current
    ASSOCEPOCH *epochs;  // sizes since then: [0] the base, one per growth after it
    long nepochs;
    long epochmax;
    ASSOCELEM **order;   // elements by position, while ordervalid
    int ordervalid;
    void *chunks;        // element storage: elements are never freed one by one
    char *arena;         // free room in the newest chunk
    size_t arenaleft;
    ASSOCELEM *cursor;   // the element last walked to, while cursorstamp is stamp
    long cursorpos;
    long cursorbucket;
    uint64_t cursorstamp;
};

// ---- the table (values/assoc.cpp)
ASSOC *assocalloc(long initsize);
void assocfree(ASSOC *ap);
ASSOC *assoccopy(ASSOC *ap);
VALUE *associndex(ASSOC *ap, int create, long dim, VALUE *indices);
VALUE *assocfindex(ASSOC *ap, long index);
LIST *associndices(ASSOC *ap, long index);
int assocsearch(ASSOC *ap, VALUE *vp, long start, long end, ZVALUE *index);
int assocrsearch(ASSOC *ap, VALUE *vp, long start, long end, ZVALUE *index);
int assoccmp(ASSOC *a1, ASSOC *a2);
void assocprint(ASSOC *ap, long max);
// The element at a position (0 to count - 1) in bucket order; null outside.
ASSOCELEM *assocelem(ASSOC *ap, long index);
// Makes table and chains current (the first observation of positions does it).
void assocsync(ASSOC *ap);
// Ends the walks that a fatal error left in the middle of association code. The
// host's re-initialisation after a jump back calls it.
void assoc_reset(void);

// ---- hashing (values/hashvalue.cpp)
uint32_t hashvalue(VALUE *v, uint32_t h);

} // namespace velk
