// Associations: lookup with optional creation, positions in bucket order, searches,
// comparison, copy, release and printing.
//
// The chains and positions are those of the plain chained table: a new element goes
// to the head of its chain, and a growth moves the elements bucket by bucket from
// bucket 0, each from the head of its old chain to the head of its new one. Lookups
// use an index on the side instead of the chains. While nobody looks at positions
// the chains are left alone at growths; the first look derives them (assocsync)
// from what each growth implies:
//   - elements added in an epoch (between two growths) precede, newest first, the
//     elements the growth that opened the epoch moved there;
//   - those follow the old global order backwards: a higher old bucket first, and
//     within one old bucket the old chain reversed.
// Two elements share a bucket at every older epoch only while their hashes agree
// modulo every older size; distinct 32-bit hashes are separated within a few
// epochs, equal hashes simply swap at each growth. So the order is derived per
// bucket with a comparison of a few steps, never by replaying the growths.
#include "values/assoc.h"
#include "values/list.h"
#include "engine/engine.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>

namespace velk {

// What the table keeps for each element, after its index values.
struct ELEMSIDE {
    uint64_t seq;        // additions before it
    uint32_t rank;       // place in its chain when the chains were last current
    uint32_t epoch;      // ASSOC.epochno when it was added
};

static inline ELEMSIDE *side(ASSOCELEM *e) { return (ELEMSIDE *)&e->indices[e->dim]; }
// The value and the index values lie end to end: one memset clears them.
static_assert(offsetof(ASSOCELEM, indices) == offsetof(ASSOCELEM, value) + sizeof(VALUE));

static VALUE nullvalue;   // what a lookup that may not create finds when it misses

static inline long bucketof(uint32_t h, long size) { return (long)(h % (uint64_t)size); }

// ---- walks that may run script code

// A walk that calls user-defined functions (accept, print hooks, an object's cmp)
// keeps its association alive: freeing it meanwhile only marks it dead, and the
// last walk to end releases it. A walk a fatal error unwound is ended by the next
// walk started above its frame (two walks begun from one frame are both live), or
// by assoc_reset.
struct WALK {
    ASSOC *ap;
    const char *frame;
};
static WALK *walks;
static long nwalks;
static long maxwalks;

static void release(ASSOC *ap);

static void leave(ASSOC *ap) {
    if (--ap->walkers == 0 && ap->dead)
        release(ap);
}

static void walkbegin(ASSOC *ap) {
    const char *frame = (const char *)__builtin_frame_address(0);
    while (nwalks > 0 && walks[nwalks - 1].frame < frame)
        leave(walks[--nwalks].ap);
    if (nwalks == maxwalks) {
        long n = maxwalks ? 2 * maxwalks : 16;
        WALK *w = (WALK *)realloc(walks, (size_t)n * sizeof(WALK));
        if (w == nullptr)
            math_error("No memory for association");
        walks = w;
        maxwalks = n;
    }
    walks[nwalks++] = WALK{ap, frame};
    ap->walkers++;
}

static void walkend(ASSOC *ap) {
    while (nwalks > 0) {
        ASSOC *top = walks[--nwalks].ap;
        leave(top);
        if (top == ap)
            return;
    }
}

void assoc_reset(void) {
    while (nwalks > 0)
        leave(walks[--nwalks].ap);
}

// ---- records

ASSOC *assocalloc(long initsize) {
    ASSOC *ap = (ASSOC *)calloc(1, sizeof(ASSOC));
    if (ap == nullptr)
        math_error("No memory for association");
    ap->size = initsize > ASSOC_MINSIZE ? initsize : ASSOC_MINSIZE;
    ap->table = (ASSOCELEM **)calloc((size_t)ap->size, sizeof(ASSOCELEM *));
    if (ap->table == nullptr) {
        free(ap);
        math_error("No memory for association");
    }
    ap->slotmask = -1;
    ap->synced = 1;
    return ap;
}

// ---- storage

constexpr size_t HUGEPAGE = (size_t)2 << 20;

// Storage of the index and of the elements: a large block asks for huge pages, as
// lookups land anywhere in it and small pages would cost a translation miss for
// nearly every one.
static void *bigalloc(size_t bytes, bool zero) {
    if (bytes < HUGEPAGE)
        return zero ? calloc(bytes, 1) : malloc(bytes);
    void *p = aligned_alloc(HUGEPAGE, (bytes + HUGEPAGE - 1) / HUGEPAGE * HUGEPAGE);
    if (p == nullptr)
        return nullptr;
    madvise(p, bytes, MADV_HUGEPAGE);
    if (zero)
        memset(p, 0, bytes);
    return p;
}

// Elements live in chunks of growing size, each bumped off the newest; an
// association releases its elements all at once.

struct CHUNK {
    CHUNK *prev;
    size_t size;   // octets after the header
    size_t used;   // octets handed out, as far as the next chunk began
};

constexpr size_t CHUNK_FIRST = 512;         // octets with the header
constexpr size_t CHUNK_MOST = 2 * HUGEPAGE;

static size_t elembytes(long dim) {
    size_t n = sizeof(ASSOCELEM) + (size_t)dim * sizeof(VALUE) + sizeof(ELEMSIDE);
    return (n + 7) & ~(size_t)7;
}

static ASSOCELEM *elemalloc(ASSOC *ap, long dim) {
    const char *msg = "Cannot allocate association element";
    if ((size_t)dim > (SIZE_MAX / 2 - HUGEPAGE) / sizeof(VALUE))
        math_error("%s", msg);
    size_t bytes = elembytes(dim);
    if (bytes > ap->arenaleft) {
        CHUNK *last = (CHUNK *)ap->chunks;
        size_t total = last ? std::min(2 * (last->size + sizeof(CHUNK)), CHUNK_MOST) : CHUNK_FIRST;
        if (total < bytes + sizeof(CHUNK))   // an element of its own
            total = bytes + sizeof(CHUNK);
        CHUNK *c = (CHUNK *)bigalloc(total, false);
        if (c == nullptr)
            math_error("%s", msg);
        if (last)
            last->used = last->size - ap->arenaleft;
        size_t size = total - sizeof(CHUNK);
        *c = CHUNK{last, size, 0};
        ap->chunks = c;
        ap->arena = (char *)(c + 1);
        ap->arenaleft = size;
    }
    ASSOCELEM *e = (ASSOCELEM *)ap->arena;
    ap->arena += bytes;
    ap->arenaleft -= bytes;
    // every value null, so an element left half made by a fatal copy releases
    e->next = nullptr;
    e->dim = dim;
    e->hash = 0;
    memset((void *)&e->value, 0, sizeof(VALUE) * (size_t)(dim + 1));
    *side(e) = ELEMSIDE{(uint64_t)ap->count, 0, ap->epochno};
    return e;
}

// Calls fn on every slot of the index holding an element, in no particular order.
template <class F>
static void eachslot(ASSOC *ap, F fn) {
    for (long i = 0; i <= ap->slotmask; i++)
        if (ap->slots[i].elem)
            fn(ap->slots[i]);
}

// Calls fn on every element in the storage, made or half made.
template <class F>
static void eachelem(ASSOC *ap, F fn) {
    CHUNK *newest = (CHUNK *)ap->chunks;
    if (newest)
        newest->used = newest->size - ap->arenaleft;
    // the chain runs newest first; the order does not matter to the callers
    for (CHUNK *c = newest; c; c = c->prev) {
        char *p = (char *)(c + 1), *end = p + c->used;
        while (p < end) {
            ASSOCELEM *e = (ASSOCELEM *)p;
            p += elembytes(e->dim);
            fn(e);
        }
    }
}

static void release(ASSOC *ap) {
    eachelem(ap, [](ASSOCELEM *e) {
        for (long i = 0; i < e->dim; i++)
            freevalue(&e->indices[i]);
        freevalue(&e->value);
    });
    for (CHUNK *c = (CHUNK *)ap->chunks; c;) {
        CHUNK *prev = c->prev;
        free(c);
        c = prev;
    }
    free(ap->slots);
    free(ap->table);
    free(ap->epochs);
    free(ap->order);
    free(ap);
}

void assocfree(ASSOC *ap) {
    if (ap->walkers > 0) {
        ap->dead = 1;
        return;
    }
    release(ap);
}

// ---- the index

static inline long slotof(uint32_t h, long mask) {
    return (long)(((uint64_t)h * 0x9e3779b97f4a7c15ULL) >> 32) & mask;
}

static void slotput(ASSOCSLOT *slots, long mask, ASSOCSLOT slot) {
    long i = slotof(slot.hash, mask);
    while (slots[i].elem)
        i = (i + 1) & mask;
    slots[i] = slot;
}

static ASSOCSLOT *slotalloc(long n) {
    return (ASSOCSLOT *)bigalloc((size_t)n * sizeof(ASSOCSLOT), true);
}

// Room for one more element, the index at most half full.
static void slotreserve(ASSOC *ap, const char *msg) {
    long cap = ap->slotmask + 1;
    if (2 * (ap->count + 1) <= cap)
        return;
    long n = cap ? 2 * cap : 16;
    ASSOCSLOT *s = slotalloc(n);
    if (s == nullptr)
        math_error("%s", msg);
    for (long i = 0; i < cap; i++)
        if (ap->slots[i].elem)
            slotput(s, n - 1, ap->slots[i]);
    free(ap->slots);
    ap->slots = s;
    ap->slotmask = n - 1;
}

// ---- chain order

static inline long epochof(const ASSOC *ap, ASSOCELEM *e) {
    uint32_t ep = side(e)->epoch;
    return ep > ap->baseepoch ? (long)(ep - ap->baseepoch) : 0;
}

// Whether x precedes y in the chain of the bucket both occupy now.
static bool before(const ASSOC *ap, ASSOCELEM *x, ASSOCELEM *y) {
    long ex = epochof(ap, x), ey = epochof(ap, y);
    long e = ap->nepochs - 1;
    bool flip = false;
    if (x->hash == y->hash) {
        // Together in every epoch since the later one came: swapped at each growth.
        long e0 = std::max(ex, ey);
        flip = ((e - e0) & 1) != 0;
        e = e0;
    }
    for (;;) {
        if (e == 0)
            return flip ^ (side(x)->rank < side(y)->rank);
        if (ex == e || ey == e) {
            bool r = ex == e && ey == e ? side(x)->seq > side(y)->seq : ex == e;
            return flip ^ r;
        }
        long s = ap->epochs[e - 1].size;
        long bx = bucketof(x->hash, s), by = bucketof(y->hash, s);
        if (bx != by)
            return flip ^ (bx > by);
        flip = !flip;
        e--;
    }
}

static void epochreserve(ASSOC *ap, long n) {
    if (n <= ap->epochmax)
        return;
    long m = ap->epochmax ? 2 * ap->epochmax : 8;
    if (m < n)
        m = n;
    ASSOCEPOCH *p = (ASSOCEPOCH *)realloc(ap->epochs, (size_t)m * sizeof(ASSOCEPOCH));
    if (p == nullptr)
        math_error("No memory to grow association");
    ap->epochs = p;
    ap->epochmax = m;
}

// The current chains become the base of the history: each element's rank in them.
static void unsync(ASSOC *ap) {
    epochreserve(ap, 2);
    for (long b = 0; b < ap->size; b++) {
        uint32_t r = 0;
        for (ASSOCELEM *e = ap->table[b]; e; e = e->next)
            side(e)->rank = r++;
    }
    ap->epochs[0].size = ap->size;
    ap->nepochs = 1;
    ap->baseepoch = ap->epochno;
    free(ap->table);
    ap->table = nullptr;
    ap->synced = 0;
}

void assocsync(ASSOC *ap) {
    if (ap->synced)
        return;
    long n = ap->count, size = ap->size;
    ASSOCELEM **table = (ASSOCELEM **)calloc((size_t)size, sizeof(ASSOCELEM *));
    long *start = (long *)calloc((size_t)size + 1, sizeof(long));
    ASSOCELEM **byb = (ASSOCELEM **)malloc((size_t)(n ? n : 1) * sizeof(ASSOCELEM *));
    if (table == nullptr || start == nullptr || byb == nullptr) {
        free(table);
        free(start);
        free(byb);
        math_error("No memory to grow association");
    }
    // the slots' own hashes place the elements without reaching them
    eachslot(ap, [&](const ASSOCSLOT &sl) { start[bucketof(sl.hash, size) + 1]++; });
    for (long b = 0; b < size; b++)
        start[b + 1] += start[b];
    eachslot(ap, [&](const ASSOCSLOT &sl) { byb[start[bucketof(sl.hash, size)]++] = sl.elem; });
    // start[b] is now the end of bucket b
    long lo = 0;
    for (long b = 0; b < size; b++) {
        long hi = start[b];
        if (hi - lo > 1)
            std::sort(byb + lo, byb + hi,
                      [ap](ASSOCELEM *x, ASSOCELEM *y) { return before(ap, x, y); });
        for (long i = hi - 1; i >= lo; i--) {
            byb[i]->next = table[b];
            table[b] = byb[i];
        }
        lo = hi;
    }
    free(start);
    // the elements by bucket are the positions: the order array comes free
    free(ap->order);
    ap->order = byb;
    ap->ordervalid = 1;
    ap->table = table;
    ap->synced = 1;
    ap->nepochs = 1;
    ap->epochs[0].size = size;
    ap->baseepoch = ap->epochno;
}

// ---- positions

static void buildorder(ASSOC *ap) {
    ASSOCELEM **o = (ASSOCELEM **)realloc(ap->order, (size_t)(ap->count ? ap->count : 1) *
                                                         sizeof(ASSOCELEM *));
    if (o == nullptr)
        return;   // positions are walked for instead
    ap->order = o;
    long i = 0;
    for (long b = 0; b < ap->size; b++)
        for (ASSOCELEM *e = ap->table[b]; e; e = e->next)
            o[i++] = e;
    ap->ordervalid = 1;
}

// Walks the chains forward from the cursor, or from bucket 0, to a position.
static ASSOCELEM *walkto(ASSOC *ap, long index) {
    long pos = 0, b = 0;
    ASSOCELEM *e = nullptr;
    if (ap->cursor && ap->cursorstamp == ap->stamp && ap->cursorpos <= index) {
        pos = ap->cursorpos;
        b = ap->cursorbucket;
        e = ap->cursor;
    } else {
        while (b < ap->size && ap->table[b] == nullptr)
            b++;
        e = ap->table[b];
    }
    while (pos < index) {
        e = e->next;
        while (e == nullptr)
            e = ap->table[++b];
        pos++;
    }
    ap->cursor = e;
    ap->cursorpos = pos;
    ap->cursorbucket = b;
    ap->cursorstamp = ap->stamp;
    return e;
}

ASSOCELEM *assocelem(ASSOC *ap, long index) {
    if (index < 0 || index >= ap->count)
        return nullptr;
    if (ap->ordervalid)
        return ap->order[index];
    assocsync(ap);
    if (ap->ordervalid)
        return ap->order[index];
    // The first quarter by walking the chains; past it the whole order, once: a
    // walk through every position chases the chains once, and walks after it
    // read the order.
    if (index > ap->count / 4) {
        buildorder(ap);
        if (ap->ordervalid)
            return ap->order[index];
    }
    return walkto(ap, index);
}

VALUE *assocfindex(ASSOC *ap, long index) {
    ASSOCELEM *e = assocelem(ap, index);
    return e ? &e->value : nullptr;
}

LIST *associndices(ASSOC *ap, long index) {
    ASSOCELEM *e = assocelem(ap, index);
    if (e == nullptr)
        return nullptr;
    LIST *lp = listalloc();
    keep_result(V_LIST, lp);
    for (long i = 0; i < e->dim; i++)
        insertlistlast(lp, &e->indices[i]);
    keep_end();
    return lp;
}

// ---- lookup

// Whether comparing v may run script code (an object's cmp, also inside aggregates).
static bool mayrunscript(const VALUE *v) {
    return v->type == V_OBJECT || v->type == V_LIST || v->type == V_MATRIX || v->type == V_ASSOC;
}

static bool sametypes(const ASSOCELEM *e, long dim, const VALUE *indices) {
    if (e->dim != dim)
        return false;
    for (long i = 0; i < dim; i++)
        if (e->indices[i].type != indices[i].type)
            return false;
    return true;
}

static bool sameindices(ASSOCELEM *e, VALUE *indices) {
    for (long i = 0; i < e->dim; i++)
        if (comparevalue(&e->indices[i], &indices[i]))
            return false;
    return true;
}

// The first element of the tuple's chain that matches it, or null. Comparisons may
// run script code that adds elements: the search then starts again.
static ASSOCELEM *findelem(ASSOC *ap, uint32_t h, long dim, VALUE *indices) {
    for (;;) {
        if (ap->slotmask < 0)
            return nullptr;
        uint64_t stamp = ap->stamp;
        // Elements of the same hash, index count and index types: usually one at most.
        ASSOCELEM *first = nullptr;
        long candidates = 0;
        for (long i = slotof(h, ap->slotmask); ap->slots[i].elem; i = (i + 1) & ap->slotmask) {
            if (ap->slots[i].hash == h && sametypes(ap->slots[i].elem, dim, indices)) {
                if (candidates++ == 0)
                    first = ap->slots[i].elem;
            }
        }
        if (candidates == 0)
            return nullptr;
        if (candidates == 1) {
            bool same = sameindices(first, indices);
            if (ap->stamp == stamp || ap->dead)
                return same ? first : nullptr;
            continue;
        }
        // Several: in chain order, as the plain table would meet them.
        assocsync(ap);
        bool changed = false;
        for (ASSOCELEM *e = ap->table[bucketof(h, ap->size)]; e; e = e->next) {
            if (e->hash != h || !sametypes(e, dim, indices))
                continue;
            bool same = sameindices(e, indices);
            if (ap->dead)
                return same ? e : nullptr;
            if (ap->stamp != stamp) {
                changed = true;
                break;
            }
            if (same)
                return e;
        }
        if (!changed)
            return nullptr;
    }
}

// A new element for the tuple at the head of its chain, then growth when due.
static ASSOCELEM *addelem(ASSOC *ap, uint32_t h, long dim, VALUE *indices) {
    slotreserve(ap, "Cannot allocate association element");
    ASSOCELEM *e = elemalloc(ap, dim);
    e->hash = h;
    for (long i = 0; i < dim; i++)
        copyvalue(&indices[i], &e->indices[i]);
    slotput(ap->slots, ap->slotmask, ASSOCSLOT{e, h});
    if (ap->synced) {
        long b = bucketof(h, ap->size);
        e->next = ap->table[b];
        ap->table[b] = e;
    }
    ap->count++;
    ap->stamp++;
    ap->ordervalid = 0;

    long c10 = ap->count / 10;
    if (c10 >= ap->size + 50) {
        FULL next = next_prime((FULL)c10);
        if (next != 0) {
            epochreserve(ap, ap->nepochs + 2);
            if (ap->synced)
                unsync(ap);
            ap->epochs[ap->nepochs++].size = (long)next;
            ap->epochno++;
            ap->size = (long)next;
        }
    }
    return e;
}

VALUE *associndex(ASSOC *ap, int create, long dim, VALUE *indices) {
    if (dim < 0)
        math_error("Negative dimension for indexing association");
    uint32_t h = FNV_BASIS;
    bool script = false;
    for (long i = 0; i < dim; i++) {
        h = hashvalue(&indices[i], h);
        script = script || mayrunscript(&indices[i]);
    }
    if (script)
        walkbegin(ap);
    ASSOCELEM *e = findelem(ap, h, dim, indices);
    bool dead = ap->dead;
    if (e == nullptr && create && !dead)
        e = addelem(ap, h, dim, indices);
    if (script)
        walkend(ap);
    if (e != nullptr && !dead)
        return &e->value;
    nullvalue.type = V_NULL;
    nullvalue.subtype = 0;
    return &nullvalue;
}

// ---- searches

static int search(ASSOC *ap, VALUE *vp, long start, long end, ZVALUE *index, bool backward) {
    if (start < 0 || end > ap->count)
        math_error("This should not happen in assocsearch");
    walkbegin(ap);
    int r = 1;
    for (long k = 0; k < end - start && !ap->dead; k++) {
        long i = backward ? end - 1 - k : start + k;
        ASSOCELEM *e = assocelem(ap, i);
        if (e == nullptr)
            math_error("This should not happen in assocsearch");
        if (acceptvalue(&e->value, vp)) {
            itoz(i, index);
            r = 0;
            break;
        }
        if (execstopping())   // a quit in "accept" ends the search
            break;
    }
    walkend(ap);
    return r;
}

int assocsearch(ASSOC *ap, VALUE *vp, long start, long end, ZVALUE *index) {
    return search(ap, vp, start, end, index, false);
}

int assocrsearch(ASSOC *ap, VALUE *vp, long start, long end, ZVALUE *index) {
    return search(ap, vp, start, end, index, true);
}

// ---- comparison, copy, printing

int assoccmp(ASSOC *a1, ASSOC *a2) {
    if (a1 == a2)
        return 0;
    if (a1->count != a2->count)
        return 1;
    walkbegin(a1);
    walkbegin(a2);
    int r = 0;
    for (long i = 0; i < a1->count && r == 0; i++) {
        ASSOCELEM *e = assocelem(a1, i);
        ASSOCELEM *f = findelem(a2, e->hash, e->dim, e->indices);
        if (a1->dead || a2->dead || f == nullptr || comparevalue(&e->value, &f->value))
            r = 1;
    }
    walkend(a2);
    walkend(a1);
    return r;
}

ASSOC *assoccopy(ASSOC *ap) {
    assocsync(ap);
    ASSOC *np = assocalloc(ap->count / 10);
    for (long b = 0; b < ap->size; b++) {
        for (ASSOCELEM *e = ap->table[b]; e; e = e->next) {
            slotreserve(np, "Cannot allocate association element");
            ASSOCELEM *c = elemalloc(np, e->dim);
            c->hash = e->hash;
            for (long i = 0; i < e->dim; i++)
                copyvalue(&e->indices[i], &c->indices[i]);
            copyvalue(&e->value, &c->value);
            long nb = bucketof(c->hash, np->size);
            c->next = np->table[nb];
            np->table[nb] = c;
            slotput(np->slots, np->slotmask, ASSOCSLOT{c, c->hash});
            np->count++;
        }
    }
    return np;
}

// Index values print in fraction mode whatever the output mode; the hold has the
// restart put the mode back after a fatal error.
static void printindex(VALUE *v) {
    math_hold();
    int old = math_setmode(MODE_FRAC);
    printvalue(v, PRINT_BRIEF | PRINT_QUOTED);
    math_setmode(old);
    math_unhold();
}

void assocprint(ASSOC *ap, long max) {
    if (max < 1) {
        math_fmt("assoc (%ld element%s)", ap->count, ap->count == 1 ? "" : "s");
        return;
    }
    math_fmt("\n  assoc (%ld element%s):\n", ap->count, ap->count == 1 ? "" : "s");
    walkbegin(ap);
    for (long i = 0; i < max && i < ap->count && !ap->dead && !execstopping(); i++) {
        ASSOCELEM *e = assocelem(ap, i);
        math_str("  [");
        for (long j = 0; j < e->dim; j++) {
            if (j)
                math_chr(',');
            printindex(&e->indices[j]);
        }
        math_str("] = ");
        printvalue(&e->value, PRINT_BRIEF | PRINT_QUOTED);
        math_chr('\n');
    }
    if (!ap->dead && ap->count > max)
        math_str("  ...\n");
    walkend(ap);
}

} // namespace velk
