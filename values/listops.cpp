// List walks that may run script code ("accept", an object's routines, print
// hooks): searches, comparison, truth, element-wise operators and printing; and
// the random permutation. Such a walk holds the list, so that a release asked for
// meanwhile waits, and goes by position, re-finding each element after a call and
// stopping at the count the list has then.
#include "values/list.h"
#include "engine/engine.h"

namespace velk {

// Positions start to end - 1, upwards or (back) downwards; positions the list no
// longer has are passed over.
static int search(LIST *lp, VALUE *vp, long start, long end, ZVALUE *index, bool back) {
    if (start < 0 || end > lp->count)
        math_error(back ? "This should not happen in call to listrsearch"
                        : "This should not happen in call to listsearch");
    keep_hold(V_LIST, lp);
    for (long pos = back ? end - 1 : start; back ? pos >= start : pos < end; pos += back ? -1 : 1) {
        if (pos >= lp->count) {
            if (back)
                continue;
            break;
        }
        LISTELEM *ep = listelement(lp, pos);
        if (ep == nullptr)
            math_error("This should not happen in listsearch");
        if (acceptvalue(&ep->value, vp)) {
            if (pos < lp->count) {
                lp->cache = listelement(lp, pos);
                lp->cacheindex = pos;
            }
            keep_end();
            itoz(pos, index);
            return 0;
        }
    }
    keep_end();
    return 1;
}

int listsearch(LIST *lp, VALUE *vp, long start, long end, ZVALUE *index) {
    return search(lp, vp, start, end, index, false);
}

int listrsearch(LIST *lp, VALUE *vp, long start, long end, ZVALUE *index) {
    return search(lp, vp, start, end, index, true);
}

int listcmp(LIST *lp1, LIST *lp2) {
    if (lp1 == lp2)
        return 0;
    if (lp1->count != lp2->count)
        return 1;
    keep_hold(V_LIST, lp1);
    keep_hold(V_LIST, lp2);
    int r = 0;
    for (long pos = 0; r == 0 && pos < lp1->count && pos < lp2->count; pos++)
        r = comparevalue(&listelement(lp1, pos)->value, &listelement(lp2, pos)->value);
    if (lp1->count != lp2->count)
        r = 1;
    keep_end();
    keep_end();
    return r != 0;
}

int listtest(LIST *lp) {
    keep_hold(V_LIST, lp);
    int r = 0;
    for (long pos = 0; r == 0 && pos < lp->count; pos++)
        r = testvalue(&listelement(lp, pos)->value);
    keep_end();
    return r;
}

// A new list of op applied to each element with x and y. The result is kept while
// it is made: an element error past errmax leaves it for the next release. x and y
// are read again after each element's routine: copies of them serve.
static LIST *listeach(LIST *lp, VALUE *x, VALUE *y, void (*op)(VALUE *, VALUE *, VALUE *, VALUE *)) {
    LIST *res = listalloc();
    keep_result(V_LIST, res);
    keep_hold(V_LIST, lp);
    x = keep_copy(x);
    y = keep_copy(y);
    for (long pos = 0; pos < lp->count; pos++) {
        VALUE r;
        op(&listelement(lp, pos)->value, x, y, &r);
        listappend(res, &r);
    }
    keep_end();
    keep_end();
    keep_end();
    keep_end();
    return res;
}

LIST *listround(LIST *lp, VALUE *v2, VALUE *v3) {
    return listeach(lp, v2, v3, roundvalue);
}

LIST *listbround(LIST *lp, VALUE *v2, VALUE *v3) {
    return listeach(lp, v2, v3, broundvalue);
}

LIST *listappr(LIST *lp, VALUE *v2, VALUE *v3) {
    return listeach(lp, v2, v3, apprvalue);
}

LIST *listquo(LIST *lp, VALUE *v2, VALUE *v3) {
    return listeach(lp, v2, v3, quovalue);
}

LIST *listmod(LIST *lp, VALUE *v2, VALUE *v3) {
    return listeach(lp, v2, v3, modvalue);
}

// Every element counts as nonzero except a rational 0.
static bool iszerovalue(const VALUE *v) {
    return v->type == V_RATIONAL && qiszero(v->v_num);
}

void listprint(LIST *lp, long max) {
    long count = lp->count;
    long nonzero = 0;
    for (LISTELEM *ep = lp->first; ep; ep = ep->next)
        nonzero += !iszerovalue(&ep->value);
    long m = count < max ? count : max;
    if (m >= 1)
        math_chr('\n');
    math_fmt("list (%ld element%s, %ld nonzero)", count, count == 1 ? "" : "s", nonzero);
    if (m < 1)
        return;
    math_str(":\n");
    keep_hold(V_LIST, lp);
    for (long pos = 0; pos < m && pos < lp->count; pos++) {
        math_fmt("\t[[%ld]] = ", pos);
        printvalue(&listelement(lp, pos)->value, PRINT_BRIEF | PRINT_QUOTED);
        math_chr('\n');
    }
    keep_end();
    if (m < count)
        math_str("  ...\n");
}

// The draws and exchanges walk from the last element back; each partner is found
// in the position index instead of by a walk from the cache.
void listrandperm(LIST *lp) {
    long count = lp->count;
    if (count < 2)
        return;
    LISTELEM **elems = nullptr;
    if (listindex(lp))
        elems = lp->index;
    LISTELEM *ep = lp->last;
    for (long i = count; i > 1; i--) {
        long j = irand(i);
        if (j < i - 1) {
            LISTELEM *partner = elems ? elems[j] : listelement(lp, j);
            VALUE t = ep->value;
            ep->value = partner->value;
            partner->value = t;
        }
        ep = ep->prev;
    }
}

} // namespace velk
