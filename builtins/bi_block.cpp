// Block builtins: making, resizing, freeing and listing blocks and named blocks,
// and copying between blocks and other values.
#include "builtins/biagg.h"
#include "values/block.h"

#include <climits>

namespace velk {

enum : int {
    E_BLK1 = 10202, E_BLK2 = 10203, E_BLK3 = 10204, E_BLK4 = 10205,
    E_BLKFREE1 = 10206, E_BLKFREE2 = 10207, E_BLKFREE3 = 10208, E_BLKFREE4 = 10209,
    E_BLOCKS1 = 10211, E_BLOCKS2 = 10212,
    E_COPY1 = 10213, E_COPY2 = 10214, E_COPY4 = 10216, E_COPY5 = 10217,
    E_COPY6 = 10218, E_COPY7 = 10219,
};

// An optional size argument: absent or null leaves *n at -1; otherwise an integer
// from 0 to 2^31 - 1. Refused, with the error number in *err: a non-integer with
// eint, a negative integer with eneg, a larger one with ebig.
static bool sizearg(VALUE *v, long *n, int eint, int eneg, int ebig, int *err) {
    *n = -1;
    if (v == nullptr || v->type == V_NULL)
        return true;
    if (!isinteger(v))
        *err = eint;
    else if (qisneg(v->v_num))
        *err = eneg;
    else if (!intin(v, 0, INT_MAX, n))
        *err = ebig;
    else
        return true;
    return false;
}

VALUE bi_blk(int count, VALUE **vals) {
    if (count == 0)
        return valueof(blkalloc(-1, -1));
    VALUE *x = vals[0];
    int k = x->type == V_STRING || x->type == V_OCTET_BLOCK || x->type == V_NBLK;
    long len, chunk;
    int err = 0;
    if (!sizearg(k < count ? vals[k] : nullptr, &len, E_BLK1, E_BLK2, E_BLK2, &err) ||
        !sizearg(k + 1 < count ? vals[k + 1] : nullptr, &chunk, E_BLK3, E_BLK4, E_BLK4, &err))
        return errorresult(err);
    switch (x->type) {
    case V_NBLK:
        return valueof(reallocnblock(x->v_nblock->id, len, chunk));
    case V_STRING: {
        int id = findnblockid(x->v_str->text);
        return valueof(id >= 0 ? reallocnblock(id, len, chunk)
                                 : createnblock(x->v_str->text, len, chunk));
    }
    case V_OCTET_BLOCK:
        return valueof(blk_copy_resize(x->v_block, len, chunk));
    default:
        return valueof(blkalloc(len, chunk));
    }
}

VALUE bi_blkfree(VALUE *x) {
    long id;
    int err = 0;
    switch (x->type) {
    case V_RATIONAL:
        if (!sizearg(x, &id, E_BLKFREE2, E_BLKFREE2, E_BLKFREE3, &err))
            return errorresult(err);
        break;
    case V_STRING:
        id = findnblockid(x->v_str->text);
        if (id < 0)
            return errorresult(E_BLKFREE1);
        break;
    case V_NBLK:
        id = x->v_nblock->id;
        break;
    default:
        return errorresult(E_BLKFREE4);
    }
    int rc = removenblock((int)id);
    return rc ? errorresult(rc) : nullresult();
}

VALUE bi_blocks(int count, VALUE **vals) {
    if (count == 0)
        return numvalue(countnblocks());
    if (!isinteger(vals[0]))
        return errorresult(E_BLOCKS1);
    long id;
    NBLOCK *nb = intin(vals[0], 0, INT_MAX, &id) ? findnblock((int)id) : nullptr;
    return nb ? valueof(nb) : errorresult(E_BLOCKS2);
}

// Absent and null indices and counts take their defaults: source index 0, all
// items, and for a block destination the end of its data.
static VALUE copyof(VALUE *s, VALUE *d, VALUE *si, VALUE *n, VALUE *di) {
    long ssi, num, dsi;
    int err = 0;
    if (!sizearg(si, &ssi, E_COPY1, E_COPY1, E_COPY2, &err) ||
        !sizearg(n, &num, E_COPY4, E_COPY4, E_COPY5, &err) ||
        !sizearg(di, &dsi, E_COPY6, E_COPY6, E_COPY7, &err))
        return errorresult(err);
    if (ssi < 0)
        ssi = 0;
    int rc = copystod(s, ssi, num, d, dsi);
    return rc ? errorresult(rc) : nullresult();
}

VALUE bi_copy(int count, VALUE **vals) {
    return copyof(vals[0], vals[1], count > 2 ? vals[2] : nullptr, count > 3 ? vals[3] : nullptr,
                  count > 4 ? vals[4] : nullptr);
}

VALUE bi_blkcpy(int count, VALUE **vals) {
    return copyof(vals[1], vals[0], count > 4 ? vals[4] : nullptr, count > 2 ? vals[2] : nullptr,
                  count > 3 ? vals[3] : nullptr);
}

} // namespace velk
