// Lists: allocation, insertion and removal, indexing through the position cache
// (and a position index for out-of-sequence access), segments, copy, release and
// reversal.
#include "values/list.h"

#include <cstdlib>

namespace velk {

// A walk longer than this builds the position index instead: later accesses in any
// order then cost one step until the chain changes.
constexpr long INDEXWALK = 32;

LIST *listalloc(void) {
    LIST *lp = (LIST *)calloc(1, sizeof(LIST));
    if (lp == nullptr)
        math_error("Cannot allocate list header");
    return lp;
}

// A new element holding *vp, which it takes over; *vp is released when there is no
// memory for the element.
static LISTELEM *elemalloc(VALUE *vp) {
    LISTELEM *ep = (LISTELEM *)malloc(sizeof(LISTELEM));
    if (ep == nullptr) {
        freevalue(vp);
        math_error("Cannot allocate list element");
    }
    ep->value = *vp;
    return ep;
}

// While a walk holds the list, its removed elements stay allocated (their values
// moved out), so that nothing the walk may still reach is freed under it. A
// routine the walk runs may still store into one through the address it was
// given: the value goes with the element (listburymorgue).
static void elemfree(LIST *lp, LISTELEM *ep) {
    if (lp->holds > 0) {
        ep->next = lp->morgue;
        lp->morgue = ep;
        return;
    }
    free(ep);
}

static void linkfirst(LIST *lp, LISTELEM *ep) {
    ep->prev = nullptr;
    ep->next = lp->first;
    if (lp->first)
        lp->first->prev = ep;
    else
        lp->last = ep;
    lp->first = ep;
    if (lp->count++ > 0)
        lp->cacheindex++;
    lp->version++;
}

static void linklast(LIST *lp, LISTELEM *ep) {
    ep->next = nullptr;
    ep->prev = lp->last;
    if (lp->last)
        lp->last->next = ep;
    else
        lp->first = ep;
    lp->last = ep;
    lp->count++;
    lp->version++;
}

// The copy is made before anything is linked, so a failing copy changes nothing.
void insertlistfirst(LIST *lp, VALUE *vp) {
    VALUE v;
    copyvalue(vp, &v);
    linkfirst(lp, elemalloc(&v));
}

void insertlistlast(LIST *lp, VALUE *vp) {
    VALUE v;
    copyvalue(vp, &v);
    linklast(lp, elemalloc(&v));
}

// Appends v itself (taken over): the element-wise results and the copies.
void listappend(LIST *lp, VALUE *vp) {
    linklast(lp, elemalloc(vp));
}

void insertlistmiddle(LIST *lp, long index, VALUE *vp) {
    if (index == 0) {
        insertlistfirst(lp, vp);
        return;
    }
    if (index == lp->count) {
        insertlistlast(lp, vp);
        return;
    }
    if (index < 0 || index > lp->count)
        math_error("Index out of bounds for list insertion");
    VALUE v;
    copyvalue(vp, &v);
    LISTELEM *ep = elemalloc(&v);
    LISTELEM *oldep = listelement(lp, index);
    ep->next = oldep;
    ep->prev = oldep->prev;
    oldep->prev->next = ep;
    oldep->prev = ep;
    lp->count++;
    lp->version++;
    lp->cache = ep;
    lp->cacheindex = index;
}

static void unlink(LIST *lp, LISTELEM *ep) {
    if (ep->prev)
        ep->prev->next = ep->next;
    else
        lp->first = ep->next;
    if (ep->next)
        ep->next->prev = ep->prev;
    else
        lp->last = ep->prev;
    lp->count--;
    lp->version++;
}

// Moves the element's value into *vp, leaving it null, and frees the element.
static void takeout(LIST *lp, LISTELEM *ep, VALUE *vp) {
    *vp = ep->value;
    ep->value.type = V_NULL;
    ep->value.subtype = 0;
    unlink(lp, ep);
    elemfree(lp, ep);
}

static void setnull(VALUE *vp) {
    vp->type = V_NULL;
    vp->subtype = 0;
}

void removelistfirst(LIST *lp, VALUE *vp) {
    if (lp->count == 0) {
        setnull(vp);
        return;
    }
    LISTELEM *ep = lp->first;
    if (lp->cache == ep)
        lp->cache = nullptr;
    lp->cacheindex--;
    takeout(lp, ep, vp);
}

void removelistlast(LIST *lp, VALUE *vp) {
    if (lp->count == 0) {
        setnull(vp);
        return;
    }
    LISTELEM *ep = lp->last;
    if (lp->cache == ep)
        lp->cache = nullptr;
    if (ep == lp->first)
        lp->cacheindex--;
    takeout(lp, ep, vp);
}

void removelistmiddle(LIST *lp, long index, VALUE *vp) {
    if (index < 0 || index >= lp->count)
        math_error("Index out of bounds for list deletion");
    LISTELEM *ep = listelement(lp, index);
    if ((ep == lp->first || ep == lp->last) && lp->cache != ep) {
        if (ep == lp->first)
            lp->cacheindex--;
    } else {
        lp->cache = nullptr;
    }
    takeout(lp, ep, vp);
}

// The position index, made anew for the current chain; false without memory for
// it (the caller walks instead).
bool listindex(LIST *lp) {
    if (lp->index != nullptr && lp->indexversion == lp->version)
        return true;
    free(lp->index);
    lp->index = (LISTELEM **)malloc((size_t)lp->count * sizeof(LISTELEM *));
    if (lp->index == nullptr)
        return false;
    long i = 0;
    for (LISTELEM *ep = lp->first; ep; ep = ep->next)
        lp->index[i++] = ep;
    lp->indexversion = lp->version;
    return true;
}

LISTELEM *listelement(LIST *lp, long index) {
    long count = lp->count;
    if (index < 0) {
        index += count;
        if (index < 0)
            return nullptr;
    }
    if (index >= count)
        return nullptr;
    if (index == 0)
        return lp->first;
    if (index == 1)
        return lp->first->next;
    if (index == count - 1)
        return lp->last;
    if (lp->cache && lp->cacheindex == index)
        return lp->cache;
    LISTELEM *ep;
    if (lp->index != nullptr && lp->indexversion == lp->version) {
        ep = lp->index[index];
    } else {
        // From the nearer end, or from the cache when strictly nearer still.
        bool forward = 2 * index <= count;
        ep = forward ? lp->first : lp->last;
        long steps = forward ? index : count - 1 - index;
        if (lp->cache) {
            long d = index - lp->cacheindex;
            if (d > 0 && d < steps) {
                ep = lp->cache;
                steps = d;
                forward = true;
            } else if (d < 0 && -d < steps) {
                ep = lp->cache;
                steps = -d;
                forward = false;
            }
        }
        if (steps > INDEXWALK && listindex(lp)) {
            ep = lp->index[index];
        } else if (forward) {
            while (steps-- > 0)
                ep = ep->next;
        } else {
            while (steps-- > 0)
                ep = ep->prev;
        }
    }
    lp->cache = ep;
    lp->cacheindex = index;
    return ep;
}

VALUE *listfindex(LIST *lp, long index) {
    LISTELEM *ep = listelement(lp, index);
    return ep ? &ep->value : nullptr;
}

LIST *listsegment(LIST *lp, long n1, long n2) {
    LIST *res = listalloc();
    long count = lp->count;
    // An empty list has no position to clip to, whatever the bounds straddle.
    if (count == 0 || (n1 < 0 && n2 < 0) || (n1 >= count && n2 >= count))
        return res;
    long i = n1 < 0 ? 0 : n1 >= count ? count - 1 : n1;
    long j = n2 < 0 ? 0 : n2 >= count ? count - 1 : n2;
    keep_result(V_LIST, res);
    LISTELEM *ep = listelement(lp, i);
    for (long k = i;; k += i <= j ? 1 : -1) {
        VALUE v;
        copyvalue(&ep->value, &v);
        listappend(res, &v);
        if (k == j)
            break;
        ep = i <= j ? ep->next : ep->prev;
    }
    keep_end();
    return res;
}

LIST *listcopy(LIST *lp) {
    LIST *res = listalloc();
    keep_result(V_LIST, res);
    for (LISTELEM *ep = lp->first; ep; ep = ep->next) {
        VALUE v;
        copyvalue(&ep->value, &v);
        listappend(res, &v);
    }
    keep_end();
    return res;
}

// Elements are released first to last; a nested aggregate waits on the value
// layer's work list, so a deep nest is freed without recursion.
void listfree(LIST *lp) {
    if (lp->holds > 0) {
        lp->doomed = true;
        return;
    }
    LISTELEM *ep = lp->first;
    while (ep) {
        LISTELEM *next = ep->next;
        if (ep->value.type != V_NULL)
            freevalue(&ep->value);
        free(ep);
        ep = next;
    }
    listburymorgue(lp);
    free(lp->index);
    free(lp);
}

void listburymorgue(LIST *lp) {
    while (LISTELEM *ep = lp->morgue) {
        lp->morgue = ep->next;
        if (ep->value.type != V_NULL)
            freevalue(&ep->value);
        free(ep);
    }
}

void listreverse(LIST *lp) {
    lp->cache = nullptr;
    LISTELEM *a = lp->first, *b = lp->last;
    for (long i = lp->count / 2; i > 0; i--) {
        VALUE t = a->value;
        a->value = b->value;
        b->value = t;
        a = a->next;
        b = b->prev;
    }
}

} // namespace velk
