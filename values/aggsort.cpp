// Sorting lists and matrices: a stable merge sort whose runs and merges follow a
// fixed discipline (below), run on a side array of value pointers in scratch
// memory. The aggregate is relinked or rewritten only after the last "precedes"
// call, so a fatal error inside one (a script error, errmax, an interrupt) leaves
// it as it was.
#include "values/matrix.h"
#include "engine/engine.h"

#include <climits>
#include <cstddef>
#include <cstring>

namespace velk {

constexpr int MAXRUNS = 64;

struct SORTER {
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
        if (b->type == V_RATIONAL && a->type == V_RATIONAL) {
            NUMBER *x = b->v_num, *y = a->v_num;
            if (qisint(x) && qisint(y))
                return zrel(x->num, y->num) < 0;   // qrel's order, without cross products
            return qrel(x, y) < 0;
        }
        if (b->type != V_OBJECT && a->type != V_OBJECT)
            return precorder(b, a) != 0;
        s->user = 1;   // an object's "rel" is script code
    }
    bool r;
    if (s->user < 0) {
        VALUE *args[2] = {b, a};
        switch (callusertest("precedes", 2, args, &r)) {
        case USERFUNC_DONE:
            s->user = 1;
            break;
        case USERFUNC_STOPPED:
            s->user = 1;   // a quit: the rest of the sort runs no script
            r = false;
            break;
        default:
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

// Merges the run of la items at lo with the next run of lb: the later run's head
// goes first only when it precedes, taking along the following items that also
// precede; then the earlier run is walked to the next item that the head precedes.
template <typename T, typename BEFORE>
static void merge(T *a, T *t, long lo, long la, long lb, BEFORE &before) {
    memcpy((void *)t, (void *)(a + lo), (size_t)la * sizeof(T));
    long i = 0, j = lo + la, end = lo + la + lb, out = lo;
    for (;;) {
        while (!before(a[j], t[i])) {
            a[out++] = t[i++];
            if (i == la)
                return;   // the rest of the later run is in place
        }
        long k = j + 1;
        while (k < end && before(a[k], t[i]))
            k++;
        memmove((void *)(a + out), (void *)(a + j), (size_t)(k - j) * sizeof(T));
        out += k - j;
        j = k;
        if (j == end) {
            memcpy((void *)(a + out), (void *)(t + i), (size_t)(la - i) * sizeof(T));
            return;
        }
        a[out++] = t[i++];
        if (i == la)
            return;
    }
}

// Each item becomes a run of one; the two top runs merge while no item is left or
// the newer is at least as long as the one below.
template <typename T, typename BEFORE>
static void sortruns(T *a, T *t, long n, BEFORE &before, const char *overflow) {
    long start[MAXRUNS], len[MAXRUNS];
    int k = 0;
    long pos = 0;
    while (pos < n) {
        start[k] = pos++;
        len[k++] = 1;
        while (k >= 2 && (pos == n || len[k - 1] >= len[k - 2])) {
            merge(a, t, start[k - 2], len[k - 2], len[k - 1], before);
            len[k - 2] += len[k - 1];
            k--;
        }
        if (k == MAXRUNS && pos < n)
            math_error("%s", overflow);
    }
}

// A value with its order key: used while no script can order the values and all
// of them are integers of one digit, whose order the key gives without reading
// the numbers again.
struct KEYED {
    long key;
    VALUE *v;
};

// Sorts the n value pointers in a (n >= 2) into the order of "precedes" or the
// built-in one. The first comparison of the discipline is always of the second
// value against the first; it tells whether a script orders them, and when none
// does and every value is a one-digit integer, the rest runs on keys.
static void sortvalues(VALUE **a, long n, LIST *lp, const char *nomem, const char *overflow) {
    SORTER s{-1, lp, lp ? lp->version : 0};
    bool first = before(&s, a[1], a[0]);
    bool keyed = s.user == 0;
    for (long i = 0; keyed && i < n; i++) {
        VALUE *v = a[i];
        keyed = v->type == V_RATIONAL && qisint(v->v_num) && v->v_num->num.len == 1;
    }
    if (keyed) {
        KEYED *items = (KEYED *)(n <= LONG_MAX / 4 ? keep_scratch(4 * n) : nullptr);
        if (items != nullptr) {
            for (long i = 0; i < n; i++) {
                ZVALUE z = a[i]->v_num->num;
                items[i] = KEYED{z.sign ? -(long)z.digits[0] : (long)z.digits[0], a[i]};
            }
            // the first comparison's answer is known; later ones read the keys
            bool known = true;
            auto bykey = [&](const KEYED &b, const KEYED &x) {
                if (known) {
                    known = false;
                    return first;
                }
                return b.key < x.key;
            };
            sortruns(items, items + n, n, bykey, overflow);
            for (long i = 0; i < n; i++)
                a[i] = items[i].v;
            keep_end();
            return;
        }
    }
    VALUE **t = (VALUE **)(n <= LONG_MAX / 2 ? keep_scratch(n) : nullptr);
    if (t == nullptr)
        math_error("%s", nomem);
    bool known = true;
    auto values = [&](VALUE *b, VALUE *x) {
        if (known) {
            known = false;
            return first;
        }
        return before(&s, b, x);
    };
    sortruns(a, t, n, values, overflow);
    keep_end();
}

static VALUE **sortscratch(long n, const char *nomem) {
    void **p = keep_scratch(n);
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
    sortvalues(a, n, lp, "Cannot allocate list element", "impossible k overflow in listsort!");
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
    sortvalues(a, n, nullptr, "Not enough memory for matsort", "impossible k overflow in matsort!");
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
