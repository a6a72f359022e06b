// The numeric constant table: the rationals that NUMBER and IMAGINARY operands
// name by slot. Equal constants share a slot, which holds one reference per use.
// A slot is emptied the moment its rational is released, whoever drops the last
// reference, so a free slot is never read. Live values are indexed on the side by
// their hash and free slots kept in a heap, so a new constant finds its slot
// without a scan: the one the scan from slot 0 would give.
#include "engine/engine.h"
#include "values/str.h"

#include <cstdio>
#include <cstdlib>

namespace velk {

static NUMBER **consttable;   // slot -> rational, null when free
long constcount;              // slots in use or free below the last live one
static long constmax;         // room in consttable

constexpr long CONST_FIRST = 400;

// ---- the side index: value -> slot, open addressing with linear probing

struct CONSTENTRY {
    uint32_t hash;   // low bits of the value's hash
    int32_t slot;    // -1: empty
};
static CONSTENTRY *cindex;
static long cindexsize;   // a power of two
static long cindexused;

static uint64_t mixdigits(uint64_t h, ZVALUE z) {
    h = (h ^ (uint64_t)z.len ^ ((uint64_t)z.sign << 40)) * 0x9e3779b97f4a7c15ULL;
    for (LEN i = 0; i < z.len; i++) {
        h = (h ^ z.digits[i]) * 0xff51afd7ed558ccdULL;
        h ^= h >> 32;
    }
    return h;
}

static uint32_t qhash(const NUMBER *q) {
    uint64_t h = mixdigits(mixdigits(0x243f6a8885a308d3ULL, q->num), q->den);
    return (uint32_t)(h ^ (h >> 29));
}

static void indexinsert(uint32_t h, long slot) {
    size_t mask = (size_t)cindexsize - 1;
    size_t i = h & mask;
    while (cindex[i].slot >= 0)
        i = (i + 1) & mask;
    cindex[i] = CONSTENTRY{h, (int32_t)slot};
    cindexused++;
}

// At most four fifths full: runs stay short enough, and a large table stays small
// enough for the cache.
static void indexreserve(long n) {
    if (5 * n <= 4 * cindexsize)
        return;
    long size = cindexsize ? cindexsize : 1024;
    while (5 * n > 4 * size)
        size *= 2;
    CONSTENTRY *t = (CONSTENTRY *)malloc(sizeof(CONSTENTRY) * (size_t)size);
    if (t == nullptr)
        math_error("Unable to reallocate const table");
    CONSTENTRY *old = cindex;
    long oldsize = cindexsize;
    for (long i = 0; i < size; i++)
        t[i].slot = -1;
    cindex = t;
    cindexsize = size;
    cindexused = 0;
    for (long i = 0; i < oldsize; i++)
        if (old[i].slot >= 0)
            indexinsert(old[i].hash, old[i].slot);
    free(old);
}

// The index entry of the live slot holding a value equal to q, or -1.
static long indexfind(const NUMBER *q, uint32_t h) {
    size_t mask = (size_t)cindexsize - 1;
    for (size_t i = h & mask; cindex[i].slot >= 0; i = (i + 1) & mask) {
        if (cindex[i].hash != h)
            continue;
        NUMBER *c = consttable[cindex[i].slot];
        if (c == q || qcmp(c, (NUMBER *)q) == 0)
            return (long)i;
    }
    return -1;
}

// Empties entry i, moving later entries of its run back so no probe stops short.
static void indexremove(long i) {
    size_t mask = (size_t)cindexsize - 1;
    size_t hole = (size_t)i;
    cindex[hole].slot = -1;
    cindexused--;
    for (size_t j = (hole + 1) & mask; cindex[j].slot >= 0; j = (j + 1) & mask) {
        size_t home = cindex[j].hash & mask;
        // j's entry may fill the hole when its home is not in (hole, j].
        bool between = hole <= j ? (home > hole && home <= j) : (home > hole || home <= j);
        if (!between) {
            cindex[hole] = cindex[j];
            cindex[j].slot = -1;
            hole = j;
        }
    }
}

// ---- free slots: a min-heap, entries checked when taken (a slot may have been
// trimmed off the end or filled by an append since)

static long *freeheap;
static long freecount;
static long freemax;
static long freebelow;   // free slots below constcount; none: every heap entry is stale

static void pushfree(long slot) {
    if (freecount == freemax) {
        long n = freemax ? 2 * freemax : 64;
        long *h = (long *)realloc(freeheap, sizeof(long) * (size_t)n);
        if (h == nullptr)
            return;   // the slot stays free, only unseen until trimmed away
        freeheap = h;
        freemax = n;
    }
    long i = freecount++;
    while (i > 0 && freeheap[(i - 1) / 2] > slot) {
        freeheap[i] = freeheap[(i - 1) / 2];
        i = (i - 1) / 2;
    }
    freeheap[i] = slot;
}

static long popfree() {
    long top = freeheap[0];
    long last = freeheap[--freecount];
    long i = 0;
    for (;;) {
        long c = 2 * i + 1;
        if (c >= freecount)
            break;
        if (c + 1 < freecount && freeheap[c + 1] < freeheap[c])
            c++;
        if (freeheap[c] >= last)
            break;
        freeheap[i] = freeheap[c];
        i = c;
    }
    freeheap[i] = last;
    return top;
}

// The lowest free slot below constcount, or -1.
static long lowestfree() {
    if (freebelow == 0)
        freecount = 0;
    while (freecount > 0) {
        long s = freeheap[0];
        if (s < constcount && consttable[s] == nullptr)
            return s;
        popfree();
    }
    return -1;
}

// ---- the table

// qfreenum calls this for a rational of the table whose last reference went.
static void constreleased(NUMBER *q) {
    long i = indexfind(q, qhash(q));
    if (i < 0)
        return;
    long slot = cindex[i].slot;
    indexremove(i);
    consttable[slot] = nullptr;
    freebelow++;
    pushfree(slot);
}

void initconstants(void) {
    if (consttable != nullptr)
        return;
    consttable = (NUMBER **)calloc(CONST_FIRST, sizeof(NUMBER *));
    if (consttable == nullptr)
        math_error("Unable to allocate constant table");
    constmax = CONST_FIRST;
    indexreserve(CONST_FIRST);
    qconst_released = constreleased;
    for (int i = 0; i < QCONSTCOUNT; i++) {
        consttable[i] = qconstants[i];
        indexinsert(qhash(qconstants[i]), i);
    }
    constcount = QCONSTCOUNT;
}

long addqconstant(NUMBER *q) {
    initconstants();
    uint32_t h = qhash(q);
    long e = indexfind(q, h);
    if (e >= 0) {
        NUMBER *c = consttable[cindex[e].slot];
        if (c != q) {
            qretain(c);
            qrelease(q);
        }
        return cindex[e].slot;
    }
    long slot = lowestfree();
    if (slot < 0) {
        if (constcount == constmax) {
            long n = 2 * constmax;
            NUMBER **t = (NUMBER **)realloc(consttable, sizeof(NUMBER *) * (size_t)n);
            if (t == nullptr)
                math_error("Unable to reallocate const table");
            consttable = t;
            constmax = n;
        }
        slot = constcount;
    }
    indexreserve(cindexused + 1);
    if (slot == constcount) {
        constcount++;
    } else {
        popfree();
        freebelow--;
    }
    consttable[slot] = q;
    // Rationals that are never freed need no word when released.
    if (!qisstatic(q))
        q->next = qconstmark;
    indexinsert(h, slot);
    return slot;
}

long addnumber(const char *text) {
    return addqconstant(str2q(text));
}

NUMBER *constvalue(long index) {
    if ((unsigned long)index >= (unsigned long)constcount)
        math_error("Bad index value for constvalue");
    NUMBER *q = consttable[index];
    if (q == nullptr)
        math_error("Constvalue has been freed!!!");
    return q;
}

void freeconst(long index) {
    if ((unsigned long)index >= (unsigned long)constcount)
        math_error("Bad index value for freeconst");
    NUMBER *q = consttable[index];
    if (q == nullptr)
        math_error("Attempting to free freed const location");
    qrelease(q);
    if (index == constcount - 1)
        trimconstants();
}

void trimconstants(void) {
    while (constcount > 0 && consttable[constcount - 1] == nullptr) {
        constcount--;
        freebelow--;
    }
}

void showconstants(void) {
    long live = 0;
    for (long i = 0; i < constcount; i++) {
        NUMBER *q = consttable[i];
        if (q == nullptr)
            continue;
        if (live++ == 0)
            puts("\n   Index   Links   Value");
        printf("\n%8ld%8ld    ", i, q->links);
        fitprint(q, 40);
    }
    printf("\n\nNumber = %ld\n", live);
}

} // namespace velk
