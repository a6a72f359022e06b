// The routines that sum, count and flatten nested lists, and the evaluation of
// polynomials whose coefficients may be polynomials in the next variable (unary
// plus, value addition, the avg, hmean and poly builtins).
//
// The nested-list walks keep their positions on a cursor stack of their own
// instead of recursing, so a list nested a million deep is walked like a flat
// one. Walks that may run script code (object routines inside an addition) hold
// every list they are in and step by position, so that the script may change or
// release them, and end when a quit or abort in that code stops the run. Their
// temporaries are kept values, which the pointer sweep sees and the reset after a
// fatal error frees.
#include "engine/engine.h"
#include "values/list.h"

#include <cstdlib>

namespace velk {

// ---- the cursor stack

struct CURSOR {
    LIST *list;
    long pos;          // next position, for walks by position
    LISTELEM *elem;    // next element, for walks that run no script code
    bool held;
};

// One record per walk in progress: where its cursors start and the frame of the
// routine that runs it. A walk unwound by a fatal error leaves its record behind;
// the next walk begun in that frame or above it drops it (a walk in progress is
// always in a caller's frame, which lies above).
struct WALK {
    const char *frame;
    long cursorbase;
};

static CURSOR *cursors;
static long ncursors, maxcursors;
static WALK *walks;
static long nwalks, maxwalks;

void *nestgrow(void *p, long *max, size_t size) {
    long n = *max ? 2 * *max : 64;
    void *q = realloc(p, (size_t)n * size);
    if (q == nullptr)
        math_error("Values nested too deeply");
    *max = n;
    return q;
}

static void walkbegin(const char *frame) {
    while (nwalks > 0 && walks[nwalks - 1].frame <= frame)
        ncursors = walks[--nwalks].cursorbase;
    if (nwalks == maxwalks)
        walks = (WALK *)nestgrow(walks, &maxwalks, sizeof(WALK));
    walks[nwalks++] = WALK{frame, ncursors};
}

static void walkend(void) {
    ncursors = walks[--nwalks].cursorbase;
}

static long walkbase(void) {
    return walks[nwalks - 1].cursorbase;
}

// Enters l, held when the walk may run script code.
static void descend(LIST *l, bool hold) {
    if (ncursors == maxcursors)
        cursors = (CURSOR *)nestgrow(cursors, &maxcursors, sizeof(CURSOR));
    if (hold)
        keep_hold(V_LIST, l);
    cursors[ncursors++] = CURSOR{l, 0, l->first, hold};
}

static void ascend(void) {
    if (cursors[--ncursors].held)
        keep_end();
}

static void leaveall(void) {
    while (ncursors > walkbase())
        ascend();
    walkend();
}

// The next element of the innermost list by position, or null at its end.
static VALUE *nextbyposition(void) {
    CURSOR *c = &cursors[ncursors - 1];
    if (c->pos >= c->list->count)
        return nullptr;
    return &listelement(c->list, c->pos++)->value;
}

static VALUE *nextbylink(void) {
    CURSOR *c = &cursors[ncursors - 1];
    LISTELEM *e = c->elem;
    if (e == nullptr)
        return nullptr;
    c->elem = e->next;
    return &e->value;
}

// ---- sums

// Adding a list element to an accumulator that is not a list goes on with a copy
// of the accumulator through the element's elements; so the walk descends into
// it with the accumulator as it is, and stops where that addition would have
// stopped: after an error value, inside or when the nested list is done.
void nestedlistsum(LIST *l, VALUE *acc) {
    walkbegin((const char *)__builtin_frame_address(0));
    descend(l, true);
    while (ncursors > walkbase()) {
        VALUE *e = nextbyposition();
        if (e == nullptr) {
            ascend();
            if (acc->type < 0)
                break;
            continue;
        }
        if (e->type == V_LIST && acc->type != V_LIST) {
            descend(e->v_list, true);
            continue;
        }
        VALUE sum;
        addvalue(acc, e, &sum);
        freevalue(acc);
        *acc = sum;
        if (acc->type < 0 || execstopping())
            break;
    }
    leaveall();
}

void nestedlistinvsum(LIST *l, VALUE *acc) {
    walkbegin((const char *)__builtin_frame_address(0));
    descend(l, true);
    while (ncursors > walkbase() && acc->type >= 0 && !execstopping()) {
        VALUE *e = nextbyposition();
        if (e == nullptr) {
            ascend();
            continue;
        }
        if (e->type == V_LIST) {
            descend(e->v_list, true);
            continue;
        }
        VALUE *inv = keep_value();
        invertvalue(e, inv);
        VALUE sum;
        addvalue(acc, inv, &sum);
        freevalue(acc);
        *acc = sum;
        keep_end();
    }
    leaveall();
}

// ---- counting and flattening: no script code runs, so the walk follows links.

long nestedlistcount(LIST *l) {
    walkbegin((const char *)__builtin_frame_address(0));
    descend(l, false);
    long n = 0;
    while (ncursors > walkbase()) {
        VALUE *e = nextbylink();
        if (e == nullptr)
            ascend();
        else if (e->type == V_LIST)
            descend(e->v_list, false);
        else
            n++;
    }
    walkend();
    return n;
}

void nestedlistflatten(LIST *l, LIST *target) {
    walkbegin((const char *)__builtin_frame_address(0));
    descend(l, false);
    while (ncursors > walkbase()) {
        VALUE *e = nextbylink();
        if (e == nullptr) {
            ascend();
        } else if (e->type == V_LIST) {
            descend(e->v_list, false);
        } else {
            VALUE c;
            copyvalue(e, &c);
            listappend(target, &c);
        }
    }
    walkend();
}

// ---- polynomials

// *to becomes the value at *from, which is left null.
static void movevalue(VALUE *from, VALUE *to) {
    *to = *from;
    from->type = V_NULL;
    from->subtype = 0;
}

// op(x, y) replaces *acc, which is one of its operands.
static void step(void (*op)(VALUE *, VALUE *, VALUE *), VALUE *x, VALUE *y, VALUE *acc) {
    VALUE r;
    op(x, y, &r);
    freevalue(acc);
    *acc = r;
}

static int polyhorner(LIST *clist, LISTELEM *x, VALUE *result);

// polyevaluate of a nested coefficient list, under the depth guard: each level
// takes one more variable, and the variables may be as many as the elements of a
// list argument.
static int polynested(LIST *clist, LISTELEM *x, VALUE *result) {
    nest_enter();
    int r = polyevaluate(clist, x, result);
    nest_leave();
    return r;
}

int polyevaluate(LIST *clist, LISTELEM *x, VALUE *result) {
    if (x != nullptr)
        return clist->count == 0 ? 0 : polyhorner(clist, x, result);
    // No variable left: the constant term, looked for down the first coefficients.
    for (;;) {
        if (clist->count == 0)
            return 0;
        VALUE *c = &clist->first->value;
        if (c->type != V_LIST) {
            copyvalue(c, result);
            return 1;
        }
        clist = c->v_list;
    }
}

// From the last coefficient to the first: the result so far times x, plus the
// coefficient (a list coefficient evaluated in the remaining variables; an empty
// one adds nothing). The running result and each nested value are kept values:
// routines run while they hold what earlier ones returned.
static int polyhorner(LIST *clist, LISTELEM *x, VALUE *result) {
    VALUE *acc = keep_value();
    VALUE *sub = keep_value();
    bool have = false;
    keep_hold(V_LIST, clist);
    for (long pos = clist->count - 1; pos >= 0 && !execstopping(); pos--) {
        if (pos >= clist->count)
            continue;
        VALUE *c = &listelement(clist, pos)->value;
        if (have)
            step(mulvalue, acc, &x->value, acc);
        if (c->type == V_LIST) {
            if (!polynested(c->v_list, x->next, sub))
                continue;
            if (have)
                step(addvalue, sub, acc, acc);
            else
                movevalue(sub, acc);
            freevalue(sub);
            sub->type = V_NULL;
        } else if (have) {
            step(addvalue, c, acc, acc);
        } else {
            copyvalue(c, acc);
        }
        have = true;
    }
    keep_end();
    keep_end();
    if (have)
        *result = keep_take(acc);
    else
        keep_end();
    return have;
}

} // namespace velk
