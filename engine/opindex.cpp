// Opcode handlers that select elements and make structures: indexing by any number
// of index values, fast indexing, elements by position, and the creation of
// matrices and objects. Script numbers are checked whole before they are narrowed.
#include "engine/opstack.h"
#include "values/assoc.h"
#include "values/block.h"
#include "values/list.h"
#include "values/matrix.h"
#include "values/object.h"
#include "values/str.h"

namespace velk {

// Whether q is an integer whose magnitude fits one digit (below 2^32).
static inline bool onedigit(const NUMBER *q) {
    return q->num.len == 1;
}

// The integer index v for a container of that name: rational, integral, one digit;
// the messages name the container ("Non-numeric index for list", ...).
static long smallindex(VALUE *v, const char *what) {
    if (v->type != V_RATIONAL)
        math_error("Non-numeric index for %s", what);
    if (!qisint(v->v_num))
        math_error("Non-integral index for %s", what);
    if (!onedigit(v->v_num))
        math_error("Index out of bounds for %s", what);
    return qtoi(v->v_num);
}

// ---- INDEXADDR

bool isassocmiss(const VALUE *v) {
    static const VALUE *miss;
    if (miss == nullptr) {
        ASSOC *a = assocalloc(0);
        miss = associndex(a, 0, 0, nullptr);
        assocfree(a);
    }
    return v == miss;
}

// Descends through matrices: m[i, j][k] and m[i, j, k] reach the same element of a
// matrix of matrices. Each level is a step of the entry's trail.
static VALUE *matrixelement(VALUE *var, VALUE *holder, long n, VALUE *ix) {
    for (;;) {
        MATRIX *mp = holder->v_mat;
        if (n < mp->dim)
            matindex(mp, n, ix);   // its message names both dimension counts
        VALUE *el = matindex(mp, mp->dim, ix);
        trailstep(var, holder, holder, mp, V_MATRIX, 0, el, false);
        n -= mp->dim;
        ix += mp->dim;
        if (n == 0)
            return el;
        if (el->type != V_MATRIX)
            math_error("Non-matrix argument for matindex");
        holder = el;
    }
}

void o_indexaddr(FUNCDEF *, int64_t n, int64_t w) {
    if (n < 0)
        math_error("Negative dimension for indexing");
    if (n >= stackptr - valuestack)
        math_error("Bad index count for indexing");
    VALUE *var = stackptr - n;
    VALUE *ix = var + 1;
    // The index values are taken through their addresses; a copy in place keeps
    // them contiguous for the container's routine.
    for (long i = 0; i < n; i++)
        if (ix[i].type == V_ADDRESS)
            copyvalue(checkaddr(&ix[i]), &ix[i]);
    VALUE *target;
    const void *from;
    if (var->type == V_ADDRESS) {
        target = checkaddr(var);
        from = target;
    } else if (var->type == V_NBLK) {
        target = var;
        from = nullptr;
    } else {
        math_error("Non-pointer for indexaddr");
    }
    VALUE result;
    switch (target->type) {
    case V_MATRIX:
        setaddrentry(&result, matrixelement(var, target, n, ix));
        break;
    case V_ASSOC: {
        ASSOC *a = target->v_assoc;
        VALUE *el = associndex(a, w != 0, n, ix);
        if (isassocmiss(el))
            trailfixed(var, el);   // a static record, read as null
        else
            trailstep(var, from, target, a, V_ASSOC, 0, el, false);
        setaddrentry(&result, el);
        break;
    }
    case V_LIST: {
        if (n != 1)
            math_error("list has only one dimension");
        LIST *lp = target->v_list;
        long i = smallindex(ix, "list");
        VALUE *el = listfindex(lp, i);
        if (el == nullptr)
            math_error("Index out of bounds for list");
        trailstep(var, from, target, lp, V_LIST, i < 0 ? i + lp->count : i, el, false);
        setaddrentry(&result, el);
        break;
    }
    case V_STRING: {
        if (n != 1)
            math_error("string has only one dimension");
        long i = smallindex(ix, "string");
        if (i < 0 || i >= target->v_str->len)
            math_error("Index out of bounds for string");
        // Written: others that share the text, and compiled code, keep theirs.
        STRING *str = w ? ownstring(target) : target->v_str;
        OCTET *o = (OCTET *)str->text + i;
        trailstep(var, from, target, str, V_STRING, 0, o, true);
        result.type = V_OCTET;
        result.subtype = target->subtype;
        result.v_octet = o;
        break;
    }
    case V_OCTET_BLOCK:
    case V_NBLK: {
        BLOCK *b = target->v_block;
        uint16_t sub = target->subtype;
        if (target->type == V_NBLK) {
            b = target->v_nblock->blk;
            sub = (uint16_t)target->v_nblock->subtype;   // a named block keeps its own bits
            notenblocks();
        }
        if (b == nullptr || b->data == nullptr)
            math_error("Freed block");
        if (n != 1)
            math_error("block has only one dimension");
        long i = smallindex(ix, "block");
        if (i < 0 || i >= b->maxsize)
            math_error("Index out of bounds for block");
        if (b->datalen <= i)
            b->datalen = (int)i + 1;   // also when read
        OCTET *o = b->data + i;
        if (from == nullptr) {
            // The named block value itself: its registry keeps the record.
            trailfixed(var, var);
            trailstep(var, var, nullptr, target->v_nblock, V_NBLK, 0, o, true);
        } else {
            trailstep(var, from, target, target->type == V_NBLK ? (void *)target->v_nblock : b,
                      target->type, 0, o, true);
        }
        result.type = V_OCTET;
        result.subtype = sub;
        result.v_octet = o;
        break;
    }
    default:
        math_error("Illegal value for indexing");
    }
    while (stackptr > var)
        freevalue(stackptr--);
    *var = result;
}

// ---- fast indexing

void o_fiaddr(FUNCDEF *) {
    VALUE *ix = readentry(stackptr);
    if (ix->type != V_RATIONAL || !qisint(ix->v_num))
        math_error("Fast indexing by non-integer");
    if (qisneg(ix->v_num) || !onedigit(ix->v_num))
        math_error("Index out of range for fast indexing");
    long i = qtoi(ix->v_num);
    freevalue(stackptr--);
    VALUE *e = stackptr;
    if (e->type != V_ADDRESS)
        math_error("Non-pointer for fast indexing");
    VALUE *s = checkaddr(e);
    VALUE *el = nullptr;
    void *rec = nullptr;
    long pos = 0;
    switch (s->type) {
    case V_MATRIX:
        if (i >= s->v_mat->size)
            math_error("Index out of bounds for matrix");
        el = &s->v_mat->table[i];
        rec = s->v_mat;
        break;
    case V_LIST:
        el = listfindex(s->v_list, i);
        if (el == nullptr)
            math_error("Index out of bounds for list");
        rec = s->v_list;
        pos = i;
        break;
    case V_ASSOC:
        el = assocfindex(s->v_assoc, i);
        if (el == nullptr)
            math_error("Index out of bounds for association");
        rec = s->v_assoc;
        break;
    case V_OBJECT:
        if (i >= s->v_obj->actions->count)
            math_error("Index out of bounds for object");
        el = &s->v_obj->table[i];
        rec = s->v_obj;
        break;
    default:
        math_error("Bad variable type for fast indexing");
    }
    trailstep(e, s, s, rec, s->type, pos, el, false);
    e->v_addr = el;
}

void o_fivalue(FUNCDEF *fp) {
    o_fiaddr(fp);
    copyvalue(stackptr->v_addr, stackptr);
}

// ---- elements by position

void o_elemaddr(FUNCDEF *, int64_t k) {
    VALUE *e = stackptr;
    VALUE *s = readentry(e);
    VALUE *el = nullptr;
    long pos = 0;
    switch (s->type) {
    case V_OBJECT: {
        long off = objoffset(s->v_obj, (long)k);
        if (off < 0)
            math_error("Non-existent element for object");
        el = &s->v_obj->table[off];
        break;
    }
    case V_LIST:
        el = k >= 0 ? listfindex(s->v_list, (long)k) : nullptr;
        if (el == nullptr)
            math_error("Index out of bounds for list");
        pos = (long)k;
        break;
    case V_MATRIX:
        if (k < 0 || k >= s->v_mat->size)
            math_error("Non-existent element for matrix");
        el = &s->v_mat->table[k];
        break;
    default:
        math_error("Not initializing matrix, object or list");
    }
    if (e->type != V_ADDRESS) {
        // A structure held by the entry itself: its element's value stands in for
        // it, rather than an address into storage that nothing would own.
        VALUE c;
        copyvalue(el, &c);
        freevalue(e);
        *e = c;
        return;
    }
    void *rec = s->type == V_OBJECT ? (void *)s->v_obj
                : s->type == V_LIST ? (void *)s->v_list
                                    : (void *)s->v_mat;
    trailstep(e, s, s, rec, s->type, pos, el, false);
    e->v_addr = el;
}

void o_elemvalue(FUNCDEF *fp, int64_t k) {
    o_elemaddr(fp, k);
    if (stackptr->type == V_ADDRESS)
        copyvalue(stackptr->v_addr, stackptr);
}

// ---- creation

constexpr long MAXMATSIZE = 10000000;

// A bound of MATCREATE: a rational integer of magnitude below 2^31.
static long matbound(VALUE *v) {
    if (v->type != V_RATIONAL)
        math_error("Non-numeric bounds for matrix");
    if (!qisint(v->v_num))
        math_error("Non-integral bounds for matrix");
    if (!onedigit(v->v_num) || v->v_num->num.digits[0] >= ((HALF)1 << 31))
        math_error("Very large bounds for matrix");
    return qtoi(v->v_num);
}

void o_matcreate(FUNCDEF *, int64_t d) {
    if ((uint64_t)d > (uint64_t)MAXDIM)
        math_error("Bad dimension %ld for matrix", (long)d);
    long min[MAXDIM], max[MAXDIM];
    long size = 1;
    for (long i = d - 1; i >= 0; i--) {
        long lo = matbound(readentry(stackptr - 1));
        long hi = matbound(readentry(stackptr));
        if (hi < lo) {
            long t = hi;
            hi = lo;
            lo = t;
        }
        size *= hi - lo + 1;
        if (size > MAXMATSIZE)
            math_error("Very large size for matrix");
        min[i] = lo;
        max[i] = hi;
        freevalue(stackptr--);
        freevalue(stackptr--);
    }
    MATRIX *m = matalloc(size);
    m->dim = (long)d;
    for (long i = 0; i < d; i++) {
        m->min[i] = min[i];
        m->max[i] = max[i];
    }
    VALUE *e = pushslot();
    e->v_mat = m;
    e->type = V_MATRIX;
    e->subtype = 0;
}

void o_objcreate(FUNCDEF *, int64_t t) {
    OBJECT *o = objalloc((long)t);
    VALUE *e = pushslot();
    e->v_obj = o;
    e->type = V_OBJECT;
    e->subtype = 0;
}

} // namespace velk
