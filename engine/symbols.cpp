// Global and static variables: the 37-bucket table whose order the listings follow,
// the file and function scope levels, and the statics retired when their scope
// ends. Records are never moved or freed, since compiled code points at them.
// Lookups go through an index of the names instead of the buckets: each name's
// records are chained newest first, as a bucket holds them.
#include "engine/engine.h"
#include "values/str.h"

#include <cstdlib>
#include <cstring>

namespace velk {

int32_t filescope = 1;
int32_t funcscope = 0;

static GLOBALSYM *globalhash[GLOBALHASHSIZE];

// The names, numbered in the order first seen: the newest visible record of the
// name and its text, which every record of the name shares and which never moves.
struct NAMEREC {
    GLOBALSYM *head;
    const char *text;
};
static NAMEREC *names;
static long namecount;
static long namesmax;
// Index from a name to its number, open addressing; id 0 marks an empty entry.
struct NAMESLOT {
    uint32_t hash;
    uint32_t id;   // number + 1
};
static NAMESLOT *nameindex;
static long nameindexsize;   // a power of two
static char *textchunk;
static long textavail;
constexpr long TEXTCHUNK = 16384;

// Visible statics in creation order (null where one was retired by name). Each is
// made at the levels then current, and leaving a level retires every static above
// it, so their levels never decrease along the array: those above the current
// levels are always a tail.
static GLOBALSYM **livestatics;
static long livecount;
static long livemax;

static GLOBALSYM **retired;
static long retiredcount;
static long retiredmax;

static unsigned bucketof(const char *name, size_t len) {
    uint32_t h = (uint32_t)len * 157u + (uint32_t)(unsigned char)name[0] * 123u +
                 (uint32_t)(unsigned char)name[len - 1] * 135u;
    return h % GLOBALHASHSIZE;
}

void initglobals(void) {
    for (GLOBALSYM *&b : globalhash)
        b = nullptr;
    namecount = 0;
    for (long i = 0; i < nameindexsize; i++)
        nameindex[i].id = 0;
    livecount = 0;
    filescope = 1;
    funcscope = 0;
}

template <typename T>
static bool grow(T **arr, long *max, long need) {
    if (need <= *max)
        return true;
    long n = *max ? 2 * *max : 64;
    while (n < need)
        n *= 2;
    T *p = (T *)realloc(*arr, sizeof(T) * (size_t)n);
    if (p == nullptr)
        return false;
    *arr = p;
    *max = n;
    return true;
}

// A copy of the name that stays put; null when it cannot be made.
static const char *keeptext(const char *name, size_t len) {
    if ((long)len >= TEXTCHUNK / 4)
        return strdup(name);
    if (textavail <= (long)len) {
        char *c = (char *)malloc(TEXTCHUNK);
        if (c == nullptr)
            return nullptr;
        textchunk = c;
        textavail = TEXTCHUNK;
    }
    char *t = textchunk;
    memcpy(t, name, len + 1);
    textchunk += len + 1;
    textavail -= (long)len + 1;
    return t;
}

static uint32_t namehash(const char *name, size_t len) {
    uint64_t h = 0xcbf29ce484222325ULL;
    for (size_t i = 0; i < len; i++)
        h = (h ^ (unsigned char)name[i]) * 0x100000001b3ULL;
    return (uint32_t)(h ^ (h >> 32));
}

// The name's number, or -1.
static long findname(const char *name, uint32_t h) {
    if (nameindexsize == 0)
        return -1;
    size_t mask = (size_t)nameindexsize - 1;
    for (size_t i = h & mask; nameindex[i].id != 0; i = (i + 1) & mask)
        if (nameindex[i].hash == h && strcmp(names[nameindex[i].id - 1].text, name) == 0)
            return (long)nameindex[i].id - 1;
    return -1;
}

static void indexname(uint32_t h, long id) {
    size_t mask = (size_t)nameindexsize - 1;
    size_t i = h & mask;
    while (nameindex[i].id != 0)
        i = (i + 1) & mask;
    nameindex[i] = NAMESLOT{h, (uint32_t)id + 1};
}

// A new name's number, or -1 when there is no room for it. The index is at most
// four fifths full.
static long addname(const char *name, size_t len, uint32_t h) {
    if (5 * (namecount + 1) > 4 * nameindexsize) {
        long size = nameindexsize ? 2 * nameindexsize : 1024;
        NAMESLOT *t = (NAMESLOT *)calloc((size_t)size, sizeof(NAMESLOT));
        if (t == nullptr)
            return -1;
        free(nameindex);
        nameindex = t;
        nameindexsize = size;
        for (long i = 0; i < namecount; i++)
            indexname(namehash(names[i].text, strlen(names[i].text)), i);
    }
    const char *text;
    if (!grow(&names, &namesmax, namecount + 1) || (text = keeptext(name, len)) == nullptr)
        return -1;
    names[namecount] = NAMEREC{nullptr, text};
    indexname(h, namecount);
    return namecount++;
}

static long nameid(const char *name) {
    return findname(name, namehash(name, strlen(name)));
}

GLOBALSYM *addglobal(const char *name, int isstatic) {
    if (name == nullptr || *name == '\0')
        return nullptr;
    int16_t fs = isstatic ? (int16_t)filescope : 0;
    int16_t fn = isstatic ? (int16_t)funcscope : 0;
    size_t len = strlen(name);
    uint32_t h = namehash(name, len);
    long id = findname(name, h);
    if (id >= 0) {
        for (GLOBALSYM *sp = names[id].head; sp != nullptr; sp = sp->samename)
            if (sp->filescope == fs && sp->funcscope == fn)
                return sp;
    } else if ((id = addname(name, len, h)) < 0) {
        return nullptr;
    }
    if (isstatic && !grow(&livestatics, &livemax, livecount + 1))
        return nullptr;
    GLOBALSYM *sp = (GLOBALSYM *)malloc(sizeof(GLOBALSYM));
    if (sp == nullptr)
        return nullptr;
    sp->len = len;
    sp->filescope = fs;
    sp->funcscope = fn;
    sp->name = names[id].text;
    sp->value.type = V_RATIONAL;
    sp->value.subtype = 0;
    sp->value.v_num = qretain(&_qzero_);
    GLOBALSYM **bucket = &globalhash[bucketof(name, len)];
    sp->next = *bucket;
    *bucket = sp;
    sp->samename = names[id].head;
    names[id].head = sp;
    sp->livepos = -1;
    if (isstatic) {
        sp->livepos = livecount;
        livestatics[livecount++] = sp;
    }
    return sp;
}

// The innermost of the name's records: a later one replaces the candidate when
// the candidate's file or function level is lower.
GLOBALSYM *findglobal(const char *name) {
    long id = nameid(name);
    if (id < 0)
        return nullptr;
    GLOBALSYM *best = nullptr;
    for (GLOBALSYM *sp = names[id].head; sp != nullptr; sp = sp->samename)
        if (best == nullptr || best->filescope < sp->filescope || best->funcscope < sp->funcscope)
            best = sp;
    return best;
}

const char *globalname(const GLOBALSYM *sp) {
    return sp != nullptr ? sp->name : "";
}

// ---- retiring statics

static void ensureretired(long n) {
    if (!grow(&retired, &retiredmax, retiredcount + n))
        math_error("Cannot allocate static-variable table");
}

// Takes sp out of its bucket and its name's chain into the retired table, which
// has room for it.
static void retire(GLOBALSYM *sp) {
    GLOBALSYM **pp = &globalhash[bucketof(sp->name, sp->len)];
    while (*pp != sp)
        pp = &(*pp)->next;
    *pp = sp->next;
    sp->next = nullptr;
    pp = &names[nameid(sp->name)].head;
    while (*pp != sp)
        pp = &(*pp)->samename;
    *pp = sp->samename;
    sp->samename = nullptr;
    if (sp->livepos >= 0)
        livestatics[sp->livepos] = nullptr;
    sp->livepos = -1;
    retired[retiredcount++] = sp;
}

static bool abovescope(const GLOBALSYM *sp) {
    return sp->filescope > filescope || (sp->filescope == filescope && sp->funcscope > funcscope);
}

void retirestatics(void) {
    long end = livecount, start = end;
    while (start > 0 && (livestatics[start - 1] == nullptr || abovescope(livestatics[start - 1])))
        start--;
    ensureretired(end - start);
    // In the order a walk of the buckets from the last would meet them: by bucket
    // from 36 down, and newest first within one.
    for (int b = GLOBALHASHSIZE - 1; b >= 0; b--) {
        for (long i = end - 1; i >= start; i--) {
            GLOBALSYM *sp = livestatics[i];
            if (sp != nullptr && bucketof(sp->name, sp->len) == (unsigned)b)
                retire(sp);
        }
    }
    livecount = start;
}

void retirestaticname(const char *name, int all) {
    long id = nameid(name);
    if (id < 0)
        return;
    for (;;) {
        GLOBALSYM *sp = names[id].head;
        while (sp != nullptr &&
               (sp->filescope == 0 ||
                (!all && (sp->filescope != filescope || sp->funcscope != funcscope))))
            sp = sp->samename;
        if (sp == nullptr)
            return;
        ensureretired(1);
        retire(sp);
    }
}

void resetscopelevels(void) {
    filescope = 1;
    funcscope = 0;
    retirestatics();
}

void pushfilescope(void) {
    filescope++;
    funcscope = 0;
}

void popfilescope(void) {
    if (filescope > 1)
        filescope--;
    funcscope = 0;
    retirestatics();
}

void pushfuncscope(void) {
    funcscope++;
}

void popfuncscope(void) {
    if (funcscope > 0)
        funcscope--;
    retirestatics();
}

// ---- whole-table walks

void freeallglobals(void) {
    for (GLOBALSYM *b : globalhash)
        for (GLOBALSYM *sp = b; sp != nullptr; sp = sp->next)
            freevalue(&sp->value);
}

void freeallstatics(void) {
    for (long i = 0; i < retiredcount; i++)
        freevalue(&retired[i]->value);
}

int classifysymbol(const char *name) {
    if (lookupparam(name) >= 0)
        return SYMKIND_PARAM;
    if (lookuplocal(name) >= 0)
        return SYMKIND_LOCAL;
    GLOBALSYM *sp = findglobal(name);
    if (sp == nullptr)
        return SYMKIND_NONE;
    return sp->filescope != 0 ? SYMKIND_STATIC : SYMKIND_GLOBAL;
}

// For the listings: every record in listing order, and the retired statics.
GLOBALSYM *const *globalbuckets(void) {
    return globalhash;
}

long retiredstatics(GLOBALSYM *const **list) {
    *list = retired;
    return retiredcount;
}

} // namespace velk
