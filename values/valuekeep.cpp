// Keeping aggregates across script code and fatal errors: results under
// construction, holds of walks that run script code, copies of the operands such
// walks read again, the scratch arrays of sorts, the integer arrays of exact
// eliminations and plain memory of other walks, on one stack whose entries a fatal
// error may leave open until the reset after the jump. (An entry cannot be judged
// stale by its frame: a helper such as matshaped opens one that outlives it.)
#include "values/matrix.h"

#include <cstdlib>

namespace velk {

enum : int { KEEP_RESULT, KEEP_HOLD, KEEP_SCRATCH, KEEP_COPY, KEEP_SLOT, KEEP_INTS, KEEP_ALLOC };

struct KEEP {
    int kind;
    int16_t type;       // V_LIST, V_MATRIX or V_OBJECT; unused for the other kinds
    bool doomed;        // an object's hold: its release came meanwhile
    void *agg;          // the aggregate, the scratch array, the copy, the slot,
                        // the integers or the memory
    long count;         // the integers in the array
};

static KEEP *keeps;
static long keepcount;
static long keepmax;
// Objects carry no hold count of their own: their holds are found on the stack,
// which only releases made while one is open need to search.
static long objectholds;

// One scratch array serves every sort in turn; a sort that starts while it is in
// use (script code sorting inside "precedes") gets an array of its own.
static void **scratch;
static long scratchsize;
static bool scratchbusy;

static int *holdsof(int16_t type, void *agg) {
    return type == V_LIST ? &((LIST *)agg)->holds : &((MATRIX *)agg)->holds;
}

static bool doomedof(int16_t type, void *agg) {
    return type == V_LIST ? ((LIST *)agg)->doomed : ((MATRIX *)agg)->doomed;
}

// The hold of agg nearest the top of the stack, or null.
static KEEP *objecthold(void *agg) {
    for (long i = keepcount - 1; i >= 0; i--)
        if (keeps[i].kind == KEEP_HOLD && keeps[i].agg == agg)
            return &keeps[i];
    return nullptr;
}

// The last hold of an object whose release came meanwhile releases it; an earlier
// hold still open takes the release over.
static void endobjecthold(const KEEP &k) {
    objectholds--;
    if (!k.doomed)
        return;
    if (KEEP *other = objecthold(k.agg))
        other->doomed = true;
    else
        nest_free(V_OBJECT, k.agg);
}

static void endentry(const KEEP &k) {
    switch (k.kind) {
    case KEEP_RESULT:
        nest_free(k.type, k.agg);
        return;
    case KEEP_HOLD:
        if (k.type == V_OBJECT) {
            endobjecthold(k);
            return;
        }
        // The last hold frees a record whose release came meanwhile, and a list's
        // elements removed meanwhile.
        if (--*holdsof(k.type, k.agg) == 0) {
            if (doomedof(k.type, k.agg))
                nest_free(k.type, k.agg);
            else if (k.type == V_LIST)
                listburymorgue((LIST *)k.agg);
        }
        return;
    case KEEP_SCRATCH:
        if (k.agg == (void *)scratch)
            scratchbusy = false;
        else
            free(k.agg);
        return;
    case KEEP_COPY:
        if (k.agg != nullptr)
            freevalue((VALUE *)k.agg);
        free(k.agg);
        return;
    case KEEP_SLOT:
        freevalue((VALUE *)k.agg);
        return;
    case KEEP_INTS:
        for (long i = 0; i < k.count; i++)
            zrelease(((ZVALUE *)k.agg)[i]);
        free(k.agg);
        return;
    case KEEP_ALLOC:
        free(k.agg);
        return;
    }
}

static void push(int kind, int16_t type, void *agg) {
    if (keepcount == keepmax) {
        long n = keepmax ? 2 * keepmax : 64;
        KEEP *p = (KEEP *)realloc(keeps, (size_t)n * sizeof(KEEP));
        if (p == nullptr) {
            if (kind == KEEP_RESULT)
                nest_free(type, agg);
            math_error("Values nested too deeply");
        }
        keeps = p;
        keepmax = n;
    }
    keeps[keepcount++] = KEEP{kind, type, false, agg, 0};
}

void keep_result(int16_t type, void *agg) {
    push(KEEP_RESULT, type, agg);
}

void keep_hold(int16_t type, void *agg) {
    push(KEEP_HOLD, type, agg);
    if (type == V_OBJECT)
        objectholds++;
    else
        ++*holdsof(type, agg);
}

bool keep_deferfree(int16_t type, void *agg) {
    if (type != V_OBJECT || objectholds == 0)
        return false;
    KEEP *k = objecthold(agg);
    if (k == nullptr)
        return false;
    k->doomed = true;
    return true;
}

// A completed result is handed to the caller: its entry goes without a release.
void keep_end(void) {
    KEEP k = keeps[--keepcount];
    if (k.kind != KEEP_RESULT)
        endentry(k);
}

bool keep_released(void) {
    const KEEP &k = keeps[keepcount - 1];
    return k.type == V_OBJECT ? k.doomed : doomedof(k.type, k.agg);
}

void **keep_scratch(long n) {
    size_t want = (size_t)(n > 0 ? n : 1);
    if (want > SIZE_MAX / sizeof(void *))
        return nullptr;
    void **p;
    if (!scratchbusy) {
        if ((long)want > scratchsize) {
            p = (void **)realloc(scratch, want * sizeof(void *));
            if (p == nullptr)
                return nullptr;
            scratch = p;
            scratchsize = (long)want;
        }
        p = scratch;
    } else {
        p = (void **)malloc(want * sizeof(void *));
        if (p == nullptr)
            return nullptr;
    }
    push(KEEP_SCRATCH, V_NULL, (void *)p);
    if (p == scratch)
        scratchbusy = true;
    return p;
}

ZVALUE *keep_ints(long n) {
    if (n < 1 || (size_t)n > SIZE_MAX / sizeof(ZVALUE))
        math_error("Not enough memory");
    // The entry comes first, so that no array exists without it; a failed
    // allocation leaves it empty for the reset.
    push(KEEP_INTS, V_NULL, nullptr);
    ZVALUE *a = (ZVALUE *)malloc((size_t)n * sizeof(ZVALUE));
    if (a == nullptr)
        math_error("Not enough memory");
    for (long i = 0; i < n; i++)
        a[i] = _zero_;
    keeps[keepcount - 1].agg = a;
    keeps[keepcount - 1].count = n;
    return a;
}

VALUE *keep_copy(VALUE *v) {
    push(KEEP_COPY, V_NULL, nullptr);
    if (v == nullptr)
        return nullptr;
    VALUE *c = (VALUE *)malloc(sizeof(VALUE));
    if (c == nullptr)
        math_error("Not enough memory");
    c->type = V_NULL;
    c->subtype = 0;
    keeps[keepcount - 1].agg = c;
    VALUE t;   // a copy that fails midway leaves c null for the reset
    copyvalue(v, &t);
    *c = t;
    return c;
}

void *keep_alloc(size_t n) {
    push(KEEP_ALLOC, V_NULL, nullptr);
    void *p = malloc(n > 0 ? n : 1);
    if (p == nullptr)
        math_error("Not enough memory");
    keeps[keepcount - 1].agg = p;
    return p;
}

VALUE *keep_value(void) {
    VALUE none{};
    return keep_copy(&none);
}

VALUE *keep_slot(VALUE *slot) {
    slot->type = V_NULL;
    slot->subtype = 0;
    push(KEEP_SLOT, V_NULL, slot);
    return slot;
}

VALUE keep_take(VALUE *v) {
    VALUE r = *v;
    v->type = V_NULL;
    keep_end();
    return r;
}

void keep_visit(void (*fn)(VALUE *v, void *arg), void *arg) {
    for (long i = 0; i < keepcount; i++) {
        const KEEP &k = keeps[i];
        VALUE v{};
        switch (k.kind) {
        case KEEP_COPY:
        case KEEP_SLOT:
            if (k.agg != nullptr)
                fn((VALUE *)k.agg, arg);
            break;
        case KEEP_RESULT:
        case KEEP_HOLD:
            v.type = k.type;
            if (k.type == V_LIST)
                v.v_list = (LIST *)k.agg;
            else if (k.type == V_MATRIX)
                v.v_mat = (MATRIX *)k.agg;
            else
                v.v_obj = (OBJECT *)k.agg;
            fn(&v, arg);
            break;
        }
    }
}

// After a jump back every entry is stale.
void keep_reset(void) {
    while (keepcount > 0) {
        KEEP k = keeps[--keepcount];
        endentry(k);
    }
}

} // namespace velk
