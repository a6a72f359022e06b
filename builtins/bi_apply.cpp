// Builtins that apply a user function, named by a string, to every element of a
// list or matrix. Each walk holds its aggregate, so that script code that frees it
// meanwhile only marks it, and finds every element anew by its position, so that
// removed elements are never read: forall, count and select pass each element's
// copy; modify moves each element out of its slot while the function runs and
// writes the result back only while the aggregate is still there.
#include "builtins/biagg.h"
#include "values/matrix.h"
#include "values/object.h"

namespace velk {

enum : int {
    E_MODIFY1 = 10405, E_MODIFY2 = 10406, E_MODIFY3 = 10407, E_MODIFY4 = 10408,
    E_MODIFY5 = 10409,
};

static bool defined(const char *name) {
    return funcbyindex(funcindex(name)) != nullptr;
}

// The text of the name argument, kept alive by a copy pinned on the value stack
// (script code may release the argument). Null when it is not a string.
static const char *pinnedname(VALUE *v) {
    if (v->type != V_STRING)
        return nullptr;
    return pincopy(v)->v_str->text;
}

// The pinned name of a defined function, else the fatal refusals given.
static const char *pinnedfunction(VALUE *f, const char *nonstring, const char *undefined) {
    const char *name = pinnedname(f);
    if (name == nullptr)
        math_error("%s", nonstring);
    if (!defined(name))
        math_error("%s", undefined);
    return name;
}

// The walk over a held list or matrix: the element at each position in turn, at
// most as many as it had when the walk began (a function that adds elements
// cannot make it endless).
struct WALK {
    int16_t type;
    void *agg;
    long n;
};

static WALK startwalk(VALUE *x) {
    WALK w{x->type, nullptr, 0};
    if (x->type == V_LIST) {
        w.agg = x->v_list;
        w.n = x->v_list->count;
    } else {
        w.agg = x->v_mat;
        w.n = x->v_mat->size;
    }
    keep_hold(w.type, w.agg);
    return w;
}

// The element at position i, with what tells later whether it is still there.
struct SPOT {
    VALUE *value;      // null past the end
    LISTELEM *ep;      // a list's element
    long version;      // and the chain's version then
};

static SPOT spotat(const WALK &w, long i) {
    if (w.type == V_MATRIX)
        return SPOT{&((MATRIX *)w.agg)->table[i], nullptr, 0};
    LIST *lp = (LIST *)w.agg;
    LISTELEM *ep = listelement(lp, i);
    return SPOT{ep ? &ep->value : nullptr, ep, lp->version};
}

// The position of element ep, which was at pos before the chain changed; -1 when
// it has left the list. The neighbouring positions are looked at first.
static long relocate(LIST *lp, LISTELEM *ep, long pos) {
    for (long p = pos - 1; p <= pos + 1; p++)
        if (p >= 0 && listelement(lp, p) == ep)
            return p;
    long p = 0;
    for (LISTELEM *e = lp->first; e; e = e->next, p++)
        if (e == ep)
            return p;
    return -1;
}

// Where the spot's element is after script code ran: its position, or -1 when it
// has left the list (its record stays allocated while the walk holds the list).
static long whereis(const WALK &w, const SPOT &s, long i) {
    if (w.type == V_MATRIX)
        return i;
    LIST *lp = (LIST *)w.agg;
    return lp->version == s.version ? i : relocate(lp, s.ep, i);
}

// The walk goes on after the element just visited, wherever it went; after one
// that left, at the position it had.
static long nextpos(long where, long i) {
    return where >= 0 ? where + 1 : i;
}

// Runs the function on the pinned entry arg, its result landing in the pinned
// entry res: false when a quit or abort stopped the run. A function undefined
// while the walk went on is refused as a missing one is.
static bool runon(const char *name, VALUE *arg, VALUE *res, const char *undefined) {
    switch (calluserfunc(name, 1, &arg, res)) {
    case USERFUNC_NONE:
        math_error("%s", undefined);
    case USERFUNC_STOPPED:
        return false;
    }
    return true;
}

// forall and count: each element's copy is the function's argument; count adds
// the results that test true.
static long walkall(VALUE *x, const char *name, const char *undefined, bool counting) {
    WALK w = startwalk(x);
    VALUE *res = pinslot();
    long n = 0;
    for (long i = 0, calls = 0; calls < w.n; calls++) {
        SPOT at = spotat(w, i);
        if (at.value == nullptr)
            break;
        VALUE *arg = pincopy(at.value);
        bool ran = runon(name, arg, res, undefined);
        unpin();
        if (!ran)
            break;
        if (counting && testvalue(res))
            n++;
        freevalue(res);
        i = nextpos(whereis(w, at, i), i);
    }
    unpin();   // res
    keep_end();
    return n;
}

VALUE bi_forall(VALUE *x, VALUE *f) {
    const char *name = pinnedfunction(f, "Non-string second argument for forall",
                                      "Undefined function for forall");
    if (x->type != V_LIST && x->type != V_MATRIX)
        math_error("Non list or matrix first argument for forall");
    walkall(x, name, "Undefined function for forall", false);
    unpin();
    return nullresult();
}

VALUE bi_count(VALUE *x, VALUE *f) {
    const char *name = pinnedfunction(f, "Non-string second argument for select",
                                      "Undefined function for select");
    if (x->type != V_LIST && x->type != V_MATRIX)
        math_error("Bad argument type for count");
    long n = walkall(x, name, "Undefined function for select", true);
    unpin();
    return numvalue(n);
}

// An element the function accepts is copied into the result as it is after the
// call; one that has left the list meanwhile as the function was given it.
VALUE bi_select(VALUE *x, VALUE *f) {
    if (x->type != V_LIST)
        math_error("Non-list first argument for select");
    const char *name = pinnedfunction(f, "Non-string second argument for select",
                                      "Undefined function for select");
    VALUE *out = pinslot();
    *out = valueof(listalloc());
    WALK w = startwalk(x);
    VALUE *res = pinslot();
    for (long i = 0, calls = 0; calls < w.n; calls++) {
        SPOT at = spotat(w, i);
        if (at.value == nullptr)
            break;
        VALUE *arg = pincopy(at.value);
        bool ran = runon(name, arg, res, "Undefined function for select");
        long where = whereis(w, at, i);
        if (ran && testvalue(res)) {
            VALUE c;
            if (where >= 0) {
                copyvalue(at.value, &c);
            } else {
                c = *arg;
                arg->type = V_NULL;
            }
            listappend(out->v_list, &c);
        }
        unpin();   // arg
        if (!ran)
            break;
        freevalue(res);
        i = nextpos(where, i);
    }
    unpin();   // res
    keep_end();
    VALUE r = unpinmove();
    unpin();   // the name
    return r;
}

// ---- modify

enum : int { MOD_ON, MOD_STOP, MOD_UNDEFINED };

// What became of one call on an element moved out of its slot: the result to
// store, or the element to put back when the function did not return.
static int modifyone(const char *name, VALUE *slotvalue, VALUE **arg, VALUE **res) {
    *res = pinslot();
    *arg = pinslot();
    **arg = *slotvalue;
    slotvalue->type = V_NULL;
    slotvalue->subtype = 0;
    switch (calluserfunc(name, 1, arg, *res)) {
    case USERFUNC_NONE:
        return MOD_UNDEFINED;
    case USERFUNC_STOPPED:
        return MOD_STOP;
    }
    return MOD_ON;
}

// Stores into the slot (whatever the function left there is freed) the result
// with the element's old protection bits, or the element itself after a call
// that did not return; pops both entries.
static void storeback(VALUE *slot, int rc, VALUE *arg, VALUE *res, uint16_t bits) {
    VALUE *from = rc == MOD_ON ? res : arg;
    freevalue(slot);
    *slot = *from;
    if (rc == MOD_ON)
        slot->subtype |= bits;
    from->type = V_NULL;
    unpin();
    unpin();
}

// A matrix's or an object's table, whose slots stay put while the record lives.
static int modifytable(const char *name, VALUE *table, long n) {
    for (long i = 0; i < n; i++) {
        uint16_t bits = table[i].subtype;
        VALUE *arg, *res;
        int rc = modifyone(name, &table[i], &arg, &res);
        if (keep_released()) {
            unpin();
            unpin();
            return MOD_STOP;
        }
        storeback(&table[i], rc, arg, res, bits);
        if (rc != MOD_ON)
            return rc;
    }
    return MOD_ON;
}

// A list is walked as forall walks it; an element that left the list meanwhile
// gets nothing back.
static int modifylist(const char *name, LIST *lp) {
    WALK w{V_LIST, lp, lp->count};
    for (long i = 0, calls = 0; calls < w.n; calls++) {
        SPOT at = spotat(w, i);
        if (at.value == nullptr)
            break;
        uint16_t bits = at.value->subtype;
        VALUE *arg, *res;
        int rc = modifyone(name, at.value, &arg, &res);
        if (keep_released()) {
            unpin();
            unpin();
            return MOD_STOP;
        }
        long where = whereis(w, at, i);
        if (where >= 0) {
            storeback(at.value, rc, arg, res, bits);
        } else {
            unpin();
            unpin();
        }
        if (rc != MOD_ON)
            return rc;
        i = nextpos(where, i);
    }
    return MOD_ON;
}

VALUE bi_modify(VALUE *v, VALUE *f) {
    if (v->type != V_ADDRESS)
        return errorresult(E_MODIFY1);
    VALUE *fv = f->type == V_ADDRESS ? f->v_addr : f;
    if (fv->type != V_STRING)
        return errorresult(E_MODIFY2);
    VALUE *var = v->v_addr;
    if (var->subtype & V_NOCHANGE)
        return errorresult(E_MODIFY3);
    if (!defined(fv->v_str->text))
        return errorresult(E_MODIFY4);
    int16_t type = var->type;
    if (type != V_MATRIX && type != V_OBJECT && type != V_LIST)
        return errorresult(E_MODIFY5);
    const char *name = pinnedname(fv);
    // Only the record is used from here on: the variable may go with script code.
    void *agg = type == V_LIST ? (void *)var->v_list
              : type == V_MATRIX ? (void *)var->v_mat : (void *)var->v_obj;
    keep_hold(type, agg);
    int rc;
    if (type == V_LIST)
        rc = modifylist(name, (LIST *)agg);
    else if (type == V_MATRIX)
        rc = modifytable(name, ((MATRIX *)agg)->table, ((MATRIX *)agg)->size);
    else
        rc = modifytable(name, ((OBJECT *)agg)->table, ((OBJECT *)agg)->actions->count);
    keep_end();
    unpin();
    return rc == MOD_UNDEFINED ? errorresult(E_MODIFY4) : nullresult();
}

} // namespace velk
