// Value lifecycle: type names, freeing, copying, protection and the conversion of
// a value to one octet.
#include "values/matrix.h"
#include "values/assoc.h"
#include "values/block.h"
#include "values/hash.h"
#include "values/object.h"
#include "values/str.h"

namespace velk {

// The table is indexed by type code. The static_assert ties its length to V_OCTET, so codes 0 to
// 16 all have a name and typenamestr answers "unknown" for V_NBLK and above.
const char *const typenames[17] = {
    "null", "int", "rational_value", "complex_value", "address", "string", "matrix",
    "list", "assoc", "ocject", "file", "rand_state", "random_state", "config_state",
    "hash_state", "octet_block", "octet",
};
static_assert(sizeof(typenames) / sizeof(typenames[0]) == V_OCTET + 1);

const char *typenamestr(int type) {
    if (type < 0 || type > V_OCTET)
        return "unknown";
    return typenames[type];
}

// Null and error values hold nothing; the value is null before anything is
// released, so a fatal error below leaves no stale payload behind.
void freevalue(VALUE *v) {
    // The type is saved before the value is made null, because the switch must still release by
    // the old type.
    int16_t type = v->type;
    v->type = V_NULL;
    v->subtype = 0;
    switch (type) {
    case V_RATIONAL:
        if (v->v_num)
            qrelease(v->v_num);
        return;
    case V_COMPLEX:
        comfree(v->v_com);
        return;
    case V_STRING:
        sfree(v->v_str);
        return;
    // Aggregates go through nest_free, which queues a release met inside another one rather than
    // recursing.
    case V_MATRIX:
        nest_free(type, v->v_mat);
        return;
    case V_LIST:
        nest_free(type, v->v_list);
        return;
    case V_ASSOC:
        nest_free(type, v->v_assoc);
        return;
    case V_OBJECT:
        nest_free(type, v->v_obj);
        return;
    case V_RAND_STATE:
        randfree(v->v_rand);
        return;
    case V_RANDOM_STATE:
        randomfree(v->v_random);
        return;
    case V_CONFIG_STATE:
        config_free(v->v_config);
        return;
    case V_HASH_STATE:
        hash_free(v->v_hash);
        return;
    case V_OCTET_BLOCK:
        blk_free(v->v_block);
        return;
    // These types own no payload: addresses, file ids, octets inside other storage, handles and
    // pointers.
    case V_NULL:
    case V_ADDRESS:
    case V_FILE:
    case V_OCTET:
    case V_NBLK:
    case V_VPTR:
    case V_OPTR:
    case V_SPTR:
    case V_NPTR:
        return;
    default:
        // A negative type is an error value, which has nothing to free.
        if (type < 0)
            return;
        math_error("Freeing unknown value type");
    }
}

// The payload is made first and the destination written last, so a fatal error
// inside a deep copy leaves the destination as it was.
void copyvalue(VALUE *src, VALUE *dst) {
    if (src == nullptr)
        return;
    int16_t type = src->type;
    VALUE v;
    // The payload starts as the source's bits. Shared types below only take another reference,
    // while owned ones replace it with a deep copy.
    v.v_int = src->v_int;
    switch (type) {
    case V_RATIONAL:
        if (v.v_num)
            qretain(v.v_num);
        break;
    case V_COMPLEX:
        cretain(v.v_com);
        break;
    case V_STRING:
        slink(v.v_str);
        break;
    case V_MATRIX:
        // Each deep copy of an aggregate counts one nesting level. A fatal error inside it leaves
        // the level open until nest_reset.
        nest_enter();
        v.v_mat = matcopy(src->v_mat);
        nest_leave();
        break;
    case V_LIST:
        nest_enter();
        v.v_list = listcopy(src->v_list);
        nest_leave();
        break;
    case V_ASSOC:
        nest_enter();
        v.v_assoc = assoccopy(src->v_assoc);
        nest_leave();
        break;
    case V_OBJECT:
        nest_enter();
        v.v_obj = objcopy(src->v_obj);
        nest_leave();
        break;
    case V_RAND_STATE:
        v.v_rand = randcopy(src->v_rand);
        break;
    case V_RANDOM_STATE:
        v.v_random = randomcopy(src->v_random);
        break;
    case V_CONFIG_STATE:
        v.v_config = config_copy(src->v_config);
        break;
    case V_HASH_STATE:
        v.v_hash = hash_copy(src->v_hash);
        break;
    case V_OCTET_BLOCK:
        v.v_block = blk_copy(src->v_block);
        break;
    case V_OCTET:
        // An octet is copied as a new rational of its value, so the copy does not refer to the
        // block or string it lies in. The stored type changes to V_RATIONAL.
        v.v_num = itoq(*src->v_octet);
        type = V_RATIONAL;
        break;
    case V_NULL:
    case V_ADDRESS:
    case V_FILE:
    case V_NBLK:
    case V_VPTR:
    case V_OPTR:
    case V_SPTR:
    case V_NPTR:
        break;
    default:
        if (type >= 0)
            math_error("Copying unknown value type");
        dst->type = type;   // an error value carries no payload
        dst->subtype = src->subtype;
        return;
    }
    // The destination is written only here, after the payload exists.
    dst->v_int = v.v_int;
    dst->type = type;
    dst->subtype = src->subtype;
}

// A positive setting ORs its bits in, a negative one clears the bits of its
// magnitude, 0 clears all. Unsigned arithmetic: the setting may be INT_MIN.
static unsigned protectbits(unsigned bits, int sts) {
    // A negative setting s becomes the mask ~|s|, since (unsigned)s - 1 equals ~(-s). Example:
    // bits 0x13 with s = -2 gives 0x13 & ~0x02 = 0x11.
    if (sts > 0)
        return bits | (unsigned)sts;
    if (sts < 0)
        return bits & ((unsigned)sts - 1u);
    return 0;
}

void protectvalue(VALUE *v, int sts, int depth) {
    // For a named-block handle, the named block's own subtype is changed instead of the value's,
    // and nothing below it is visited.
    if (v->type == V_NBLK) {
        NBLOCK *nb = v->v_nblock;
        nb->subtype = (int)protectbits((unsigned)nb->subtype, sts);
        return;
    }
    v->subtype = (uint16_t)protectbits(v->subtype, sts);
    // depth counts levels below this value. Depth 0 changes only this value, depth 1 also its
    // direct elements, and so on.
    if (depth <= 0)
        return;
    switch (v->type) {
    case V_MATRIX: {
        nest_enter();
        MATRIX *m = v->v_mat;
        for (long i = 0; i < m->size; i++)
            protectvalue(&m->table[i], sts, depth - 1);
        nest_leave();
        return;
    }
    case V_LIST: {
        nest_enter();
        for (LISTELEM *ep = v->v_list->first; ep; ep = ep->next)
            protectvalue(&ep->value, sts, depth - 1);
        nest_leave();
        return;
    }
    case V_ASSOC: {
        nest_enter();
        ASSOC *ap = v->v_assoc;
        for (long i = 0; i < ap->count; i++)
            protectvalue(&assocelem(ap, i)->value, sts, depth - 1);
        nest_leave();
        return;
    }
    case V_OBJECT: {
        nest_enter();
        OBJECT *op = v->v_obj;
        // The number of an object's elements is taken from its actions' count.
        for (long i = 0; i < op->actions->count; i++)
            protectvalue(&op->table[i], sts, depth - 1);
        nest_leave();
        return;
    }
    default:
        return;
    }
}

// The integer part of q (truncated toward zero) modulo 256, two's complement for
// a negative q.
static OCTET octetofnum(NUMBER *q) {
    HALF low;
    // For an integer, the lowest digit of the magnitude is used. Otherwise the lowest digit of the
    // quotient computed by zquo is used. Only its low 8 bits survive the cast to OCTET.
    if (qisint(q)) {
        low = q->num.digits[0];
    } else {
        ZVALUE t;
        zquo(q->num, q->den, &t, 2);
        low = t.digits[0];
        zrelease(t);
    }
    OCTET o = (OCTET)low;
    // Negating the low octet gives the two's-complement octet. Example: -3 gives 256 - 3 = 253.
    return qisneg(q) ? (OCTET)-o : o;
}

void copy2octet(VALUE *v, OCTET *op) {
    // An address is followed once, so copy2octet reads the value it points to.
    if (v->type == V_ADDRESS)
        v = v->v_addr;
    switch (v->type) {
    case V_NULL:
        return;
    // The cast keeps only the low 8 bits of the integer.
    case V_INT:
        *op = (OCTET)v->v_int;
        return;
    case V_RATIONAL:
        *op = octetofnum(v->v_num);
        return;
    case V_COMPLEX:
        *op = octetofnum(v->v_com->real);
        return;
    case V_STRING:
        *op = (OCTET)v->v_str->text[0];
        return;
    case V_OCTET_BLOCK:
        *op = v->v_block->data[0];
        return;
    case V_OCTET:
        *op = *v->v_octet;
        return;
    // When the named block has no data, *op is left unchanged, as for null.
    case V_NBLK:
        if (v->v_nblock->blk->data != nullptr)
            *op = v->v_nblock->blk->data[0];
        return;
    default:
        math_error("invalid assignment into an OCTET");
    }
}

} // namespace velk
