// Aggregate builtins: list and association constructors, the list mutators, heads,
// tails and segments of lists and strings, reversed and sorted copies, sizes and
// protection. Searching, applying user functions and the matrix functions have
// files of their own beside this one.
#include "builtins/biagg.h"
#include "host/files.h"
#include "values/assoc.h"
#include "values/block.h"
#include "values/matrix.h"

#include <cerrno>
#include <cstdio>

namespace velk {

// Error numbers of these builtins (texts in the message table).
enum : int {
    E_INSERT1 = 10175, E_INSERT2 = 10176, E_PUSH = 10177, E_APPEND = 10178,
    E_DELETE1 = 10179, E_DELETE2 = 10180, E_POP = 10181, E_REMOVE = 10182,
    E_FSIZE2 = 10108,
    E_PROTECT1 = 10234, E_PROTECT2 = 10235, E_PROTECT3 = 10236,
    E_SEG1 = 10308, E_SEG2 = 10309, E_SEG3 = 10310, E_SEG4 = 10311,
    E_HEAD1 = 10318, E_HEAD2 = 10319, E_HEAD3 = 10320,
    E_TAIL1 = 10321, E_TAIL2 = 10322, E_TAIL3 = 10323,
    E_LIST_INSERT = 10399, E_LIST_DELETE = 10400, E_LIST_PUSH = 10401,
    E_LIST_APPEND = 10402, E_LIST_POP = 10403, E_LIST_REMOVE = 10404,
};

constexpr long MAXLEN31 = (1L << 31) - 1;   // largest count or position a script gives

// The value an argument of a BF_ADDRESS row means, addresses followed one level.
static VALUE *deref(VALUE *v) {
    return v->type == V_ADDRESS ? v->v_addr : v;
}

// ---- constructors

// A new empty list on the value stack, so that a fatal error while it fills
// releases it; unpinmove hands it over.
static LIST *pinnedlist(void) {
    VALUE *e = pinslot();
    *e = valueof(listalloc());
    return e->v_list;
}

VALUE bi_list(int count, VALUE **vals) {
    LIST *lp = pinnedlist();
    for (int i = 0; i < count; i++)
        insertlistlast(lp, vals[i]);
    return unpinmove();
}

VALUE bi_assoc(int, VALUE **) {
    return valueof(assocalloc(0));
}

VALUE bi_makelist(VALUE *v) {
    if (!isinteger(v) || qisneg(v->v_num))
        math_error("Bad argument for makelist");
    long n;
    if (!intin(v, 0, MAXLEN31, &n))
        math_error("makelist count >= 2^31");
    LIST *lp = pinnedlist();
    for (long i = 0; i < n; i++) {
        VALUE e = nullresult();
        listappend(lp, &e);
    }
    return unpinmove();
}

VALUE bi_join(int count, VALUE **vals) {
    for (int i = 0; i < count; i++) {
        if (vals[i]->type != V_LIST) {
            fputs("Non-list argument for join\n", stdout);
            return nullresult();
        }
    }
    LIST *lp = pinnedlist();
    for (int i = 0; i < count; i++) {
        for (LISTELEM *ep = vals[i]->v_list->first; ep; ep = ep->next) {
            VALUE c;
            copyvalue(&ep->value, &c);
            listappend(lp, &c);
        }
    }
    return unpinmove();
}

// ---- the list mutators

// The list a mutator's first argument designates: the address of a variable that
// holds a list whose value may relocate. Null with the error value in *err.
static LIST *mutable_list(VALUE *v, int enotlist, int enoreloc, VALUE *err) {
    if (v->type != V_ADDRESS || v->v_addr->type != V_LIST) {
        *err = errorresult(enotlist);
        return nullptr;
    }
    if (v->v_addr->subtype & V_NORELOCATE) {
        *err = errorresult(enoreloc);
        return nullptr;
    }
    return v->v_addr->v_list;
}

VALUE bi_append(int count, VALUE **vals) {
    VALUE r = nullresult();
    LIST *lp = mutable_list(vals[0], E_APPEND, E_LIST_APPEND, &r);
    for (int i = 1; lp != nullptr && i < count; i++)
        insertlistlast(lp, deref(vals[i]));
    return r;
}

VALUE bi_push(int count, VALUE **vals) {
    VALUE r = nullresult();
    LIST *lp = mutable_list(vals[0], E_PUSH, E_LIST_PUSH, &r);
    for (int i = 1; lp != nullptr && i < count; i++)
        insertlistfirst(lp, deref(vals[i]));
    return r;
}

VALUE bi_insert(int count, VALUE **vals) {
    VALUE r = nullresult();
    LIST *lp = mutable_list(vals[0], E_INSERT1, E_LIST_INSERT, &r);
    if (lp == nullptr)
        return r;
    VALUE *iv = deref(vals[1]);
    if (!isinteger(iv))
        return errorresult(E_INSERT2);
    // A saturated position is refused by the insertion as the full one would be.
    long pos = satz(iv->v_num->num);
    for (int i = 2; i < count; i++)
        insertlistmiddle(lp, pos + (i - 2), deref(vals[i]));
    return r;
}

VALUE bi_delete(VALUE *l, VALUE *i) {
    VALUE r = nullresult();
    LIST *lp = mutable_list(l, E_DELETE1, E_LIST_DELETE, &r);
    if (lp == nullptr)
        return r;
    VALUE *iv = deref(i);
    if (!isinteger(iv))
        return errorresult(E_DELETE2);
    removelistmiddle(lp, satz(iv->v_num->num), &r);
    return r;
}

VALUE bi_pop(VALUE *l) {
    VALUE r = nullresult();
    LIST *lp = mutable_list(l, E_POP, E_LIST_POP, &r);
    if (lp != nullptr)
        removelistfirst(lp, &r);
    return r;
}

VALUE bi_remove(VALUE *l) {
    VALUE r = nullresult();
    LIST *lp = mutable_list(l, E_REMOVE, E_LIST_REMOVE, &r);
    if (lp != nullptr)
        removelistlast(lp, &r);
    return r;
}

// ---- heads, tails and segments

// Positions i to j of a list or string, in reverse order when i > j, clipped to
// it; empty when none is wanted. A string that cannot be made gives estr.
static VALUE segmentof(VALUE *x, bool none, long i, long j, int estr) {
    if (x->type == V_LIST)
        return valueof(none ? listalloc() : listsegment(x->v_list, i, j));
    STRING *s = none ? slink(&_nullstring_) : stringsegment(x->v_str, i, j);
    return s ? valueof(s) : errorresult(estr);
}

static bool listorstring(const VALUE *x) {
    return x->type == V_LIST || x->type == V_STRING;
}

VALUE bi_head(VALUE *x, VALUE *nv) {
    long n;
    if (!listorstring(x))
        return errorresult(E_HEAD1);
    if (!intin(nv, -MAXLEN31, MAXLEN31, &n))
        return errorresult(E_HEAD2);
    return n > 0 ? segmentof(x, false, 0, n - 1, E_HEAD3)
                 : segmentof(x, n == 0, -n - 1, 0, E_HEAD3);
}

VALUE bi_tail(VALUE *x, VALUE *nv) {
    long n;
    if (!listorstring(x))
        return errorresult(E_TAIL1);
    if (!intin(nv, -MAXLEN31, MAXLEN31, &n))
        return errorresult(E_TAIL2);
    long c = elm_count(x);
    return n > 0 ? segmentof(x, false, c - n, c - 1, E_TAIL3)
                 : segmentof(x, n == 0, c - 1, c + n, E_TAIL3);
}

VALUE bi_segment(int count, VALUE **vals) {
    long i, j;
    if (!listorstring(vals[0]))
        return errorresult(E_SEG1);
    if (!intin(vals[1], -MAXLEN31, MAXLEN31, &i))
        return errorresult(E_SEG2);
    j = i;
    if (count > 2 && !intin(vals[2], -MAXLEN31, MAXLEN31, &j))
        return errorresult(E_SEG3);
    return segmentof(vals[0], false, i, j, E_SEG4);
}

// ---- reversed and sorted copies, carrying the argument's protection bits

VALUE bi_reverse(VALUE *x) {
    VALUE r;
    switch (x->type) {
    case V_STRING: {
        STRING *s = stringneg(x->v_str);
        if (s == nullptr)
            return errorresult(E_STRNEG);
        r = valueof(s);
        break;
    }
    case V_LIST:
        r = valueof(listcopy(x->v_list));
        listreverse(r.v_list);
        break;
    case V_MATRIX:
        r = valueof(matcopy(x->v_mat));
        matreverse(r.v_mat);
        break;
    default:
        math_error("Bad argument type for reverse");
    }
    r.subtype = x->subtype;
    return r;
}

// The copy waits on the value stack while "precedes" runs, which may fail.
VALUE bi_sort(VALUE *x) {
    uint16_t subtype = x->subtype;
    VALUE *e;
    switch (x->type) {
    case V_LIST:
        e = pinslot();
        *e = valueof(listcopy(x->v_list));
        listsort(e->v_list);
        break;
    case V_MATRIX:
        e = pinslot();
        *e = valueof(matcopy(x->v_mat));
        matsort(e->v_mat);
        break;
    default:
        math_error("Bad argument type for sort");
    }
    VALUE r = unpinmove();
    r.subtype = subtype;
    return r;
}

// ---- sizes

VALUE bi_size(VALUE *x) {
    if (x->type != V_FILE)
        return numvalue(elm_count(x));
    ZVALUE z;
    errno = 0;
    int rc = getsize(x->v_file, &z);
    if (rc == -1)
        return errorresult(errno);
    if (rc != 0)
        return errorresult(E_FSIZE2);
    return valueof(qfromz(z));
}

VALUE bi_sizeof(VALUE *x) {
    return numvalue(lsizeof(x));
}

VALUE bi_memsize(VALUE *x) {
    return numvalue(memsize(x));
}

// ---- protection

VALUE bi_protect(int count, VALUE **vals) {
    VALUE *target = vals[0];
    if (target->type == V_ADDRESS)
        target = target->v_addr;
    else if (target->type != V_NBLK)
        return errorresult(E_PROTECT1);
    if (count == 1)
        return numvalue(target->type == V_NBLK ? target->v_nblock->subtype : target->subtype);
    long level, depth = 0;
    if (!intin(deref(vals[1]), -65535, 65535, &level))
        return errorresult(E_PROTECT2);
    if (count > 2 && !intin(deref(vals[2]), 0, MAXLEN31, &depth))
        return errorresult(E_PROTECT3);
    protectvalue(target, (int)level, (int)depth);
    return nullresult();
}

} // namespace velk
