// Sorting lists and matrices: a stable merge sort with the specified run
// discipline, run on a side array of value pointers in scratch memory. The
// aggregate is relinked or rewritten only after the last "precedes" call, so a
// fatal error inside one (a script error, errmax, an interrupt) leaves it as it was.
#include "values/matrix.h"

#include <climits>
#include <cstddef>
#include <cstring>

namespace velk {

constexpr int MAXRUNS = 64;

struct SORTER {
    VALUE **a;      // the values, being put in order
    VALUE **tmp;    // room for the earlier run of a merge
    // -1 before the first comparison; 0 while no "precedes" is defined and no
    // script code has run since that was seen, so the order needs no call of its
    // own; 1 when every comparison goes through precvalue.
    int user;
    LIST *lp;       // the list whose chain must stay as it is, or null
    long version;
};

// precvalue(b, a), the order of two rationals read directly while it cannot be
// a script's.
static bool before(SORTER *s, VALUE *b, VALUE *a) {
    if (s->user == 0) {
        if (b->type == V_RATIONAL && a->type == V_RATIONAL)
            return qrel(b->v_num, a->v_num) < 0;
        if (b->type != V_OBJECT && a->type != V_OBJECT)
            return precorder(b, a) != 0;
        s->user = 1;   // an object's "rel" is script code
    }
    bool r;
    if (s->user < 0) {
        VALUE *args[2] = {b, a};
        VALUE res;
        if (seam_usercall("precedes", 2, args, &res)) {
            s->user = 1;
            r = testvalue(&res) != 0;
            freevalue(&res);
        } else {
            s->user = b->type == V_OBJECT || a->type == V_OBJECT;
            r = precorder(b, a) != 0;
        }
    } else {
        r = precvalue(b, a) != 0;
    }
    if (s->lp != nullptr && s->lp->version != s->version)
        math_error("List changed during sort");
    return r;
}

// Merges the run of la values at lo with the next run of lb: the later run's head
// goes first only when it precedes, taking along the following values that also
// precede; then the earlier run is walked to the next value that the head precedes.
static void merge(SORTER *s, long lo, long la, long lb) {
    VALUE **a = s->a, **t = s->tmp;
    memcpy(t, a + lo, (size_t)la * sizeof(VALUE *));
    long i = 0, j = lo + la, end = lo + la + lb, out = lo;
    for (;;) {
        while (!before(s, a[j], t[i])) {
            a[out++] = t[i++];
            if (i == la)
                return;   // the rest of the later run is in place
        }
        long k = j + 1;
        while (k < end && before(s, a[k], t[i]))
            k++;
        memmove(a + out, a + j, (size_t)(k - j) * sizeof(VALUE *));
        out += k - j;
        j = k;
        if (j == end) {
            memcpy(a + out, t + i, (size_t)(la - i) * sizeof(VALUE *));
            return;
        }
        a[out++] = t[i++];
        if (i == la)
            return;
    }
}

// Each value becomes a run of one; the two top runs merge while no value is left
// or the newer is at least as long as the one below.
static void sortruns(SORTER *s, long n, const char *overflow) {
    long start[MAXRUNS], len[MAXRUNS];
    int k = 0;
    long pos = 0;
    while (pos < n) {
        start[k] = pos++;
        len[k++] = 1;
        while (k >= 2 && (pos == n || len[k - 1] >= len[k - 2])) {
            merge(s, start[k - 2], len[k - 2], len[k - 1]);
            len[k - 2] += len[k - 1];
            k--;
        }
        if (k == MAXRUNS && pos < n)
            math_error("%s", overflow);
    }
}

static VALUE **sortscratch(long n, const char *nomem) {
    void **p = n <= LONG_MAX / 2 ? keep_scratch(2 * n) : nullptr;
    if (p == nullptr)
        math_error("%s", nomem);
    return (VALUE **)p;
}

void listsort(LIST *lp) {
    long n = lp->count;
    if (n < 2)
        return;
    lp->cache = nullptr;
    VALUE **a = sortscratch(n, "Cannot allocate list element");
    keep_hold(V_LIST, lp);
    long i = 0;
    for (LISTELEM *ep = lp->first; ep; ep = ep->next)
        a[i++] = &ep->value;
    SORTER s{a, a + n, -1, lp, lp->version};
    sortruns(&s, n, "impossible k overflow in listsort!");
    LISTELEM *prev = nullptr;
    for (i = 0; i < n; i++) {
        LISTELEM *ep = (LISTELEM *)((char *)a[i] - offsetof(LISTELEM, value));
        ep->prev = prev;
        if (prev)
            prev->next = ep;
        else
            lp->first = ep;
        prev = ep;
    }
    prev->next = nullptr;
    lp->last = prev;
    lp->version++;
    keep_end();
    keep_end();
}

void matsort(MATRIX *m) {
    long n = m->size;
    if (n < 2)
        return;
    VALUE **a = sortscratch(n, "Not enough memory for matsort");
    keep_hold(V_MATRIX, m);
    VALUE *table = m->table;
    for (long i = 0; i < n; i++)
        a[i] = &table[i];
    SORTER s{a, a + n, -1, nullptr, 0};
    sortruns(&s, n, "impossible k overflow in matsort!");
    // Position j takes the value that a[j] names, cycle by cycle.
    for (long i = 0; i < n; i++) {
        if (a[i] == nullptr || a[i] == &table[i])
            continue;
        VALUE first = table[i];
        long j = i;
        for (;;) {
            long src = a[j] - table;
            a[j] = nullptr;
            if (src == i) {
                table[j] = first;
                break;
            }
            table[j] = table[src];
            j = src;
        }
    }
    keep_end();
    keep_end();
}

} // namespace velk
