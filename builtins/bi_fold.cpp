// Folding builtins: extremes, sums and means over arguments, lists and objects,
// and polynomials; with listmin, listmax, listsum and listssq, the folds over a
// list's elements.
//
// A list fold keeps its place in each nested list on a stack of its own instead of
// recursing, so lists nested to any depth fold like flat ones. Script code can run
// inside a fold (object routines for min, max and sum, and the operators on object
// elements), and it may change or release the lists being walked: the fold holds
// every list it is in and steps through it by position, re-finding each element
// and stopping at the count the list has then, so no element it reaches has been
// freed. A routine that leaves the lists alone sees the same results as a walk in
// place. A nested list's fold is the value its parent folds in, as if each level
// were folded by a call of its own.
#include "builtins/bimath.h"
#include "values/list.h"
#include "values/object.h"

#include <cstdlib>

namespace velk {

enum : int {
    E_MIN = 10194, E_MAX = 10195, E_LISTMIN = 10196, E_LISTMAX = 10197,
};

enum : int { FOLD_MIN, FOLD_MAX, FOLD_SUM, FOLD_SSQ };

// ---- ordering

// The order of two values as relvalue gives it: true with *sign set when it is a
// rational, false when the pair has no order. Two rationals are ordered here
// directly, two integers by their numerators, with the same sign relvalue gives.
static bool order(VALUE *a, VALUE *b, int *sign) {
    if (a->type == V_RATIONAL && b->type == V_RATIONAL) {
        NUMBER *x = a->v_num, *y = b->v_num;
        *sign = qisint(x) && qisint(y) ? zrel(x->num, y->num) : qrel(x, y);
        return true;
    }
    VALUE r;
    relvalue(a, b, &r);
    bool ok = r.type == V_RATIONAL;
    if (ok)
        *sign = qisneg(r.v_num) ? -1 : !qiszero(r.v_num);
    freevalue(&r);
    return ok;
}

// The value *v held, which is left null.
static VALUE moveout(VALUE *v) {
    VALUE r = *v;
    v->type = V_NULL;
    v->subtype = 0;
    return r;
}

// Folds candidate *c (taken over, *c left null) into the running extreme *ext: the
// earlier of two equal values stays. False when the pair has no order; both are
// then released.
static bool extreme(VALUE *ext, VALUE *c, bool max) {
    int sign;
    if (!(max ? order(ext, c, &sign) : order(c, ext, &sign))) {
        freevalue(ext);
        freevalue(c);
        return false;
    }
    if (sign < 0) {
        freevalue(ext);
        *ext = moveout(c);
    } else {
        freevalue(c);
    }
    return true;
}

// *acc becomes *acc + *term; the old accumulator is released.
static void accumulate(VALUE *acc, VALUE *term) {
    VALUE s;
    addvalue(acc, term, &s);
    freevalue(acc);
    *acc = s;
}

// ---- the fold stack
//
// Candidates and terms are made in a kept value of the fold: the operator that
// takes them in may run a routine that ends the fold with a fatal error.

struct FOLDLEVEL {
    LIST *list;
    long pos;     // the next position
    VALUE acc;    // this level's fold so far, kept (keep_slot): routines that get
                  // its address may store pointers into it
    bool done;    // an error value ended this level
};

// One record per fold in progress: where its levels start and the frame of the
// routine that runs it. A fold that a fatal error unwound leaves its record; the
// next fold begun in that frame or above it drops the record (the reset after the
// jump let go of the holds and freed the accumulators). A fold in progress always
// lies in a caller's frame, above the new one.
struct FOLDWALK {
    const char *frame;
    long base;
};

// Levels live in chunks that never move, so that a level stays where it is while
// script code inside an operator starts folds of its own.
constexpr long LEVELCHUNK = 256;
static FOLDLEVEL **chunks;
static long nchunks, maxchunks;
static long nlevels;
static FOLDWALK *walks;
static long nwalks, maxwalks;

static FOLDLEVEL *level(long i) {
    return &chunks[i / LEVELCHUNK][i % LEVELCHUNK];
}

static void dropto(long base) {
    if (nlevels > base)
        nlevels = base;
}

static void walkbegin(const char *frame) {
    while (nwalks > 0 && walks[nwalks - 1].frame <= frame)
        dropto(walks[--nwalks].base);
    if (nwalks == maxwalks)
        walks = (FOLDWALK *)nestgrow(walks, &maxwalks, sizeof(FOLDWALK));
    walks[nwalks++] = FOLDWALK{frame, nlevels};
}

static FOLDLEVEL *enter(LIST *l) {
    if (nlevels == nchunks * LEVELCHUNK) {
        if (nchunks == maxchunks)
            chunks = (FOLDLEVEL **)nestgrow(chunks, &maxchunks, sizeof(FOLDLEVEL *));
        FOLDLEVEL *c = (FOLDLEVEL *)malloc(sizeof(FOLDLEVEL) * LEVELCHUNK);
        if (c == nullptr)
            math_error("Values nested too deeply");
        chunks[nchunks++] = c;
    }
    keep_hold(V_LIST, l);
    FOLDLEVEL *f = level(nlevels);
    f->list = l;
    f->pos = 0;
    keep_slot(&f->acc);
    f->done = false;
    nlevels++;
    return f;
}

// Leaves the innermost level; its accumulator goes to the caller.
static VALUE leave(void) {
    FOLDLEVEL *f = level(--nlevels);
    VALUE v = keep_take(&f->acc);
    keep_end();
    return v;
}

// The fold of the elements of l, a new value: each element that is a list is
// folded on its own and its result folded in as the element's candidate or term.
//  min, max: candidates are copies, object elements give their min or max routine's
//    value; the first candidate starts the extreme, a null one is skipped, any
//    other is ordered with the extreme, and an unordered pair gives 10196 or 10197.
//  sum: terms are the elements, object elements give their sum routine's value;
//    the first error value ends the level.
//  ssq: terms are the elements squared; the first error value ends the level.
static VALUE listfold(LIST *l, int kind) {
    walkbegin((const char *)__builtin_frame_address(0));
    long base = nlevels;
    VALUE *c = keep_value();
    FOLDLEVEL *f = enter(l);
    VALUE result{};
    for (;;) {
        if (execstopping()) {
            // a quit or abort in an object routine: nothing more runs
            while (nlevels > base) {
                VALUE v = leave();
                freevalue(&v);
            }
            break;
        }
        if (f->done || f->pos >= f->list->count) {
            // this level's value goes to its parent, as the value of an element
            *c = leave();
            if (nlevels == base) {
                result = moveout(c);
                break;
            }
            f = level(nlevels - 1);
        } else {
            VALUE *e = &listelement(f->list, f->pos++)->value;
            if (e->type == V_LIST) {
                f = enter(e->v_list);
                continue;
            }
            switch (kind) {
            case FOLD_MIN:
            case FOLD_MAX:
                if (e->type == V_RATIONAL && f->acc.type == V_RATIONAL) {
                    // two rationals: the element is copied only when it wins
                    int sign;
                    order(e, &f->acc, &sign);
                    if (kind == FOLD_MAX ? sign > 0 : sign < 0) {
                        qrelease(f->acc.v_num);
                        f->acc.v_num = qretain(e->v_num);
                        f->acc.subtype = e->subtype;
                    }
                    continue;
                }
                if (e->type == V_OBJECT)
                    *c = objcall(kind == FOLD_MIN ? OBJ_MIN : OBJ_MAX, e, nullptr, nullptr);
                else
                    copyvalue(e, c);
                break;
            case FOLD_SUM:
                if (e->type != V_OBJECT) {
                    accumulate(&f->acc, e);
                    f->done = f->acc.type < 0;
                    continue;
                }
                *c = objcall(OBJ_SUM, e, nullptr, nullptr);
                break;
            case FOLD_SSQ:
                squarevalue(e, c);
                break;
            }
        }
        if (kind == FOLD_SUM || kind == FOLD_SSQ) {
            accumulate(&f->acc, c);
            freevalue(c);
            f->done = f->acc.type < 0;
        } else if (f->acc.type == V_NULL) {
            f->acc = moveout(c);
        } else if (c->type == V_NULL) {
            continue;
        } else if (!extreme(&f->acc, c, kind == FOLD_MAX)) {
            f->acc.type = error_value(kind == FOLD_MAX ? E_LISTMAX : E_LISTMIN);
            f->acc.subtype = 0;
            f->done = true;
        }
    }
    keep_end();
    nwalks--;
    return result;
}

// ---- extremes

// The extreme so far and each candidate are kept: ordering them may run a routine
// that ends the call with a fatal error.
static VALUE extremes(int count, VALUE **vals, bool max) {
    VALUE *ext = keep_value(), *c = keep_value();
    for (int i = 0; i < count; i++) {
        VALUE *v = livearg(vals, i);
        if (v->type == V_OBJECT)
            *c = objcall(max ? OBJ_MAX : OBJ_MIN, v, nullptr, nullptr);
        else if (v->type == V_LIST)
            *c = listfold(v->v_list, max ? FOLD_MAX : FOLD_MIN);
        else
            copyvalue(v, c);
        if (execstopping()) {
            keep_end();
            keep_end();
            return nullresult();
        }
        if (ext->type == V_NULL) {
            *ext = moveout(c);
            continue;
        }
        if (c->type == V_NULL)
            continue;
        if (c->type < 0) {
            VALUE r = keep_take(c);
            keep_end();
            return r;
        }
        if (!extreme(ext, c, max)) {
            keep_end();
            keep_end();
            return errorresult(max ? E_MAX : E_MIN);
        }
    }
    keep_end();
    return keep_take(ext);
}

VALUE bi_min(int count, VALUE **vals) { return extremes(count, vals, false); }
VALUE bi_max(int count, VALUE **vals) { return extremes(count, vals, true); }

// ---- sums
// The sum so far and each term are kept: script code in a later term, or in the
// addition, may end the call with a fatal error.

VALUE bi_sum(int count, VALUE **vals) {
    VALUE *sum = keep_value(), *t = keep_value();
    for (int i = 0; i < count && sum->type >= 0; i++) {
        VALUE *v = livearg(vals, i);
        if (v->type != V_OBJECT && v->type != V_LIST) {
            accumulate(sum, v);
            continue;
        }
        *t = v->type == V_OBJECT ? objcall(OBJ_SUM, v, nullptr, nullptr)
                                 : listfold(v->v_list, FOLD_SUM);
        accumulate(sum, t);
        freevalue(t);
    }
    keep_end();
    return keep_take(sum);
}

VALUE bi_ssq(int count, VALUE **vals) {
    VALUE *sum = keep_value(), *t = keep_value();
    for (int i = 0; i < count && sum->type >= 0; i++) {
        VALUE *v = livearg(vals, i);
        if (v->type == V_LIST)
            *t = listfold(v->v_list, FOLD_SSQ);
        else
            squarevalue(v, t);
        accumulate(sum, t);
        freevalue(t);
    }
    keep_end();
    return keep_take(sum);
}

// ---- means

// Adds to *sum the arguments (hmean: their reciprocals), a list's elements through
// nested lists, and returns their count. avg's sum stops at the first error value.
// The sum is the caller's kept value; a reciprocal is kept too.
static long meansum(int count, VALUE **vals, bool reciprocals, VALUE *sum) {
    VALUE *inv = keep_value();
    long n = 0;
    for (int i = 0; i < count; i++) {
        VALUE *v = livearg(vals, i);
        if (v->type == V_LIST) {
            // counted first: script code in the sum may release the list
            n += nestedlistcount(v->v_list);
            (reciprocals ? nestedlistinvsum : nestedlistsum)(v->v_list, sum);
        } else if (reciprocals) {
            invertvalue(v, inv);
            accumulate(sum, inv);
            freevalue(inv);
            n++;
        } else {
            accumulate(sum, v);
            n++;
        }
        if (!reciprocals && sum->type < 0)
            break;
    }
    keep_end();
    return n;
}

// sum / n, or n / sum for the harmonic mean, as a new value. sum is the caller's
// kept value, whose entry ends here; the count is kept as well, as the division
// may run a routine that assigns to its operands or fails.
static VALUE meanof(VALUE *sum, long n, bool harmonic) {
    VALUE *count = keep_value();
    *count = numberresult(itoq(n));
    VALUE r;
    if (harmonic)
        divvalue(count, sum, &r);
    else
        divvalue(sum, count, &r);
    keep_end();
    keep_end();
    return r;
}

VALUE bi_avg(int count, VALUE **vals) {
    VALUE *sum = keep_value();
    long n = meansum(count, vals, false, sum);
    if (sum->type < 0 || n < 2)
        return keep_take(sum);
    return meanof(sum, n, false);
}

VALUE bi_hmean(int count, VALUE **vals) {
    VALUE *sum = keep_value();
    long n = meansum(count, vals, true, sum);
    if (n < 1) {
        keep_end();
        return nullresult();
    }
    return meanof(sum, n, true);
}

// ---- polynomials

// A coefficient list, constant term first, at the further arguments (list
// arguments flattened into the variables); or the coefficients themselves,
// leading one first, at the last argument.
VALUE bi_poly(int count, VALUE **vals) {
    VALUE r{};
    if (vals[0]->type == V_LIST) {
        LIST *xs = listalloc();
        keep_result(V_LIST, xs);
        for (int i = 1; i < count; i++) {
            if (vals[i]->type == V_LIST)
                nestedlistflatten(vals[i]->v_list, xs);
            else
                insertlistlast(xs, vals[i]);
        }
        if (!polyevaluate(vals[0]->v_list, xs->first, &r))
            r = numberresult(qretain(&_qzero_));
        keep_end();
        listfree(xs);
        return r;
    }
    // The value so far is kept: a routine may end the call with a fatal error.
    VALUE *acc = keep_value();
    copyvalue(vals[0], acc);
    for (int i = 1; i < count - 1; i++) {
        mulvalue(acc, livearg(vals, count - 1), &r);
        freevalue(acc);
        *acc = r;
        addvalue(acc, livearg(vals, i), &r);
        freevalue(acc);
        *acc = r;
    }
    return keep_take(acc);
}

} // namespace velk
