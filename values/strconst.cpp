// The string constant table: the string literals of compiled code, numbered by slot.
// A slot is emptied the moment its record loses its last link, by whichever holder,
// so a recycled record is never taken for a constant. A text index finds the live
// slot of a text and a heap of empty slots gives the lowest one, so adding costs no
// scan of the table and hands out the same numbers as one would.
//
// Entries of emptied slots stay in the text index until stale ones make up half of it
// and an eighth of its size, when it is rebuilt from the live slots: a lookup checks
// the slot's record anyway, and releasing a constant then touches no index.
#include "values/strindex.h"

#include <cstdlib>
#include <cstring>

namespace velk {

STRING **strconsttable = nullptr;
long strconstcount = 0;
long strconstavail = 0;

static STRING constmark;
STRING *const strconstmark = &constmark;

static STRINDEX constindex;
static long conststale = 0;      // index entries whose slot was emptied since
static long releasing = -1;      // the slot freestringconstant is releasing

// Min-heap of empty slots. Entries at or past strconstcount are stale (their slots
// were trimmed away) and are dropped when they surface; since new slots are appended
// only when the heap holds nothing valid, no slot is ever in it twice, and it never
// needs more room than the table has slots.
static long *freeslots = nullptr;
static long freecount = 0;
static long nullslots = 0;  // empty slots below strconstcount: the valid heap entries

constexpr long STRCONST_STEP = 100;

static void heappush(long v) {
    long i = freecount++;
    while (i > 0 && freeslots[(i - 1) / 2] > v) {
        freeslots[i] = freeslots[(i - 1) / 2];
        i = (i - 1) / 2;
    }
    freeslots[i] = v;
}

static long heappop(void) {
    long top = freeslots[0], v = freeslots[--freecount], i = 0;
    for (;;) {
        long c = 2 * i + 1;
        if (c >= freecount)
            break;
        if (c + 1 < freecount && freeslots[c + 1] < freeslots[c])
            c++;
        if (freeslots[c] >= v)
            break;
        freeslots[i] = freeslots[c];
        i = c;
    }
    freeslots[i] = v;
    return top;
}

// The lowest empty slot, or -1.
static long lowestfree(void) {
    while (nullslots > 0) {
        long slot = heappop();
        if (slot < strconstcount) {
            nullslots--;
            return slot;
        }
    }
    freecount = 0;
    return -1;
}

// Once stale entries outnumber the valid ones, keeps only the valid and heapifies
// again: each entry is dropped at a constant cost.
static void dropstale(void) {
    if (freecount <= 2 * nullslots + 16)
        return;
    long n = 0;
    for (long i = 0; i < freecount; i++)
        if (freeslots[i] < strconstcount)
            freeslots[n++] = freeslots[i];
    freecount = 0;
    for (long i = 0; i < n; i++)
        heappush(freeslots[i]);
}

// Slots of the table and of the heap grow together; the heap never needs more.
static bool growslots(long nmax) {
    STRING **nt = (STRING **)realloc(strconsttable, sizeof(STRING *) * (size_t)nmax);
    if (nt == nullptr)
        return false;
    strconsttable = nt;
    long *nh = (long *)realloc(freeslots, sizeof(long) * (size_t)nmax);
    if (nh == nullptr)
        return false;
    freeslots = nh;
    strconstavail = nmax - strconstcount;
    return true;
}

// Made once; later calls leave the table as it is.
void initstrconsts(void) {
    if (strconsttable != nullptr)
        return;
    if (!growslots(STRCONST_STEP) || !strindex_reserve(&constindex, 1))
        math_error("Unable to allocate constant table");
    strconsttable[0] = &_nullstring_;
    strconstcount = 1;
    strconstavail = STRCONST_STEP - 1;
    strindex_insert(&constindex, strhash("", 0), 0);
}

long addstring(const char *str, long len) {
    if (len < 1)
        math_error("addstring length including trailing NUL < 1");
    initstrconsts();
    if (strconstavail == 0) {
        long step = strconstcount > STRCONST_STEP ? strconstcount : STRCONST_STEP;
        if (!growslots(strconstcount + step))
            math_error("Unable to reallocate string const table");
    }
    long tl = len - 1;
    uint64_t h = strhash(str, (size_t)tl);
    long found = strindex_find(&constindex, h, [&](long num) {
        const STRING *s = strconsttable[num];
        return s && s->links > 0 && s->len == tl && memcmp(s->text, str, (size_t)tl) == 0;
    });
    if (found >= 0) {
        strconsttable[found]->links++;
        return found;
    }
    if (!strindex_reserve(&constindex, constindex.used + 1))
        math_error("Unable to reallocate string const table");
    STRING *s = strnewtext(tl);
    if (s == nullptr)
        math_error("Unable to allocate string constant memory");
    memcpy(s->text, str, (size_t)tl);
    s->next = strconstmark;
    long slot = lowestfree();
    if (slot < 0) {
        slot = strconstcount++;
        strconstavail--;
    }
    strconsttable[slot] = s;
    strindex_insert(&constindex, h, slot);
    return slot;
}

STRING *findstring(long index) {
    if (index < 0 || index >= strconstcount || strconsttable[index] == nullptr)
        math_error("Bad index for findstring");
    return strconsttable[index];
}

void freestringconstant(long index) {
    if (index < 0)
        return;
    if (index >= strconstcount)
        math_error("Bad index for findstring");
    if (strconsttable[index] == nullptr)
        math_error("Argument for sfree has non-positive links!!!");
    releasing = index;
    sfree(strconsttable[index]);
    releasing = -1;
}

// The record's slot: the one being released, or found by its text, or by a walk
// should the text have been written in place after all.
static long slotof(const STRING *s) {
    if (releasing >= 0 && strconsttable[releasing] == s)
        return releasing;
    long slot = strindex_find(&constindex, strhash(s->text, (size_t)s->len),
                              [&](long num) { return strconsttable[num] == s; });
    if (slot >= 0)
        return slot;
    for (long i = 1; i < strconstcount; i++)
        if (strconsttable[i] == s)
            return i;
    return -1;
}

static void rebuildindex(void) {
    strindex_clear(&constindex);
    for (long i = 0; i < strconstcount; i++) {
        const STRING *s = strconsttable[i];
        if (s)
            strindex_insert(&constindex, strhash(s->text, (size_t)s->len), i);
    }
    conststale = 0;
}

// Empties the slot of a constant record whose last link went; empty slots at the end
// leave the table, so its last slot always holds a record.
void strconst_released(STRING *s) {
    long slot = slotof(s);
    if (slot < 0)
        return;
    strconsttable[slot] = nullptr;
    if (slot == strconstcount - 1) {
        strconstcount--;
        strconstavail++;
        while (strconstcount > 1 && strconsttable[strconstcount - 1] == nullptr) {
            strconstcount--;
            strconstavail++;
            nullslots--;
        }
        dropstale();
    } else {
        heappush(slot);
        nullslots++;
    }
    // a rebuild costs the index's size as well as the live entries: both are paid for
    // by the releases since the last one
    if (++conststale > constindex.used / 2 && conststale > constindex.size / 8)
        rebuildindex();
}

} // namespace velk
