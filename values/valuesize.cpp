// Sizes of values: element counts, the octets of a value's data (sizeof) and the
// octets it occupies with its records (memsize).
#include "values/matrix.h"
#include "values/assoc.h"
#include "values/block.h"
#include "values/hash.h"
#include "values/object.h"
#include "values/str.h"

#include <cstring>

namespace velk {

// Counts elements for each type. Blocks count their used data (datalen), not their allocated size.
// The states, the pointer kinds and plain numbers count as one. Null, integers, octets and any
// type not listed count as zero.
long elm_count(VALUE *v) {
    switch (v->type) {
    case V_STRING:
        return v->v_str->len;
    case V_MATRIX:
        return v->v_mat->size;
    case V_LIST:
        return v->v_list->count;
    case V_ASSOC:
        return v->v_assoc->count;
    case V_OBJECT:
        return v->v_obj->actions->count;
    case V_OCTET_BLOCK:
        return v->v_block->datalen;
    case V_NBLK:
        return v->v_nblock->blk->datalen;
    case V_RATIONAL:
    case V_COMPLEX:
    case V_FILE:
    case V_RAND_STATE:
    case V_RANDOM_STATE:
    case V_CONFIG_STATE:
    case V_HASH_STATE:
    case V_VPTR:
    case V_OPTR:
    case V_SPTR:
    case V_NPTR:
        return 1;
    default:
        return 0;
    }
}

// Data octets of an integer, by value: 0 and 1 take none wherever their digit lives.
static long zsizeof(ZVALUE z) {
    // Only the length and the first digit are checked. A one-digit 0 or 1 gives 0 octets, while a
    // three-digit integer gives 3 * sizeof(HALF).
    if (z.len == 1 && z.digits[0] <= 1)
        return 0;
    return (long)z.len * (long)sizeof(HALF);
}

// Numerator and denominator digits are summed. For 1/7 the numerator adds nothing and the
// one-digit denominator adds sizeof(HALF).
static long qsizeof(const NUMBER *q) {
    return zsizeof(q->num) + zsizeof(q->den);
}

static long configsize(const CONFIG *c) {
    // Both sizeof and memsize use this. The +2 counts the terminating NULs of the two strings,
    // prompt and more.
    return (long)sizeof(CONFIG) + (long)strlen(c->prompt) + (long)strlen(c->more) + 2;
}

// Sizes over element values, by lsizeof or memsize.
static long sumof(VALUE *table, long n, long (*size)(VALUE *)) {
    // Takes the first n entries of a contiguous table, such as a matrix's values, an object's
    // values or an association element's indices.
    long sum = 0;
    for (long i = 0; i < n; i++)
        sum += size(&table[i]);
    return sum;
}

// An aggregate's size from its element values' sizes; with records (memsize) the
// records around the values count too: the aggregate's own, each element's, an
// association's buckets and index values, an object's element indices.
static long aggregatesize(VALUE *v, long (*size)(VALUE *), bool records) {
    // The enter/leave pair brackets a walk that recurses through size into nested aggregates, so
    // every path out of the switch reaches nest_leave.
    nest_enter();
    long sum = 0;
    switch (v->type) {
    case V_MATRIX:
        sum = sumof(v->v_mat->table, v->v_mat->size, size) + (records ? MATRECSIZE : 0);
        break;
    case V_LIST:
        for (LISTELEM *ep = v->v_list->first; ep; ep = ep->next)
            sum += size(&ep->value) + (records ? LISTELEMSIZE : 0);
        sum += records ? LISTRECSIZE : 0;
        break;
    case V_ASSOC: {
        // every element, in any order: no positions are needed for a sum
        ASSOC *ap = v->v_assoc;
        // Only the element record outside its VALUE is counted here, because that value is already
        // counted by size(&e->value).
        const long elemsize = (long)(sizeof(ASSOCELEM) - sizeof(VALUE));
        // Slots run from 0 through slotmask inclusive. Empty slots are skipped.
        for (long i = 0; i <= ap->slotmask; i++)
            if (ASSOCELEM *e = ap->slots[i].elem)
                sum += size(&e->value) +
                       (records ? elemsize + sumof(e->indices, e->dim, size) : 0);
        // Adds the association record plus one pointer per bucket, ap->size of them.
        sum += records ? (long)sizeof(ASSOC) + ap->size * (long)sizeof(void *) : 0;
        break;
    }
    case V_OBJECT: {
        long count = v->v_obj->actions->count;
        sum = sumof(v->v_obj->table, count, size);
        // Adds the object record plus one int32_t element index per element.
        sum += records ? (long)sizeof(OBJECT) + count * (long)sizeof(int32_t) : 0;
        break;
    }
    }
    nest_leave();
    return sum;
}

long lsizeof(VALUE *v) {
    // Values of negative type have no data and give 0 here. memsize instead charges them a whole
    // VALUE.
    if (v->type < 0)
        return 0;
    switch (v->type) {
    case V_NULL:
    case V_INT:
    case V_ADDRESS:
    case V_OCTET:
        return 0;
    case V_RATIONAL:
        return qsizeof(v->v_num);
    case V_COMPLEX:
        return qsizeof(v->v_com->real) + qsizeof(v->v_com->imag);
    case V_STRING:
        // The +1 counts the string's terminating NUL.
        return v->v_str->len + 1;
    case V_MATRIX:
    case V_LIST:
    case V_ASSOC:
    case V_OBJECT:
        return aggregatesize(v, lsizeof, false);
    case V_FILE:
        return (long)sizeof(FILEID);
    case V_RAND_STATE:
        return (long)sizeof(RAND);
    case V_RANDOM_STATE:
        return (long)sizeof(RANDOM) + zsizeof(v->v_random->modulus) +
               zsizeof(v->v_random->residue);
    case V_CONFIG_STATE:
        return configsize(v->v_config);
    case V_HASH_STATE:
        // The hash record is counted without its reserved union space, and the union's used size
        // is added back. memsize counts the full record instead.
        return (long)(sizeof(HASH) - HASH_UNIONSIZE) + v->v_hash->unionsize;
    case V_OCTET_BLOCK:
        // Blocks count their allocated maxsize here, while elm_count reports datalen.
        return v->v_block->maxsize;
    case V_NBLK:
        return v->v_nblock->blk->maxsize;
    default:
        math_error("sizeof not defined for value type");
    }
}

// An integer inside a record: its ZVALUE and its digits, 0 and 1 included.
static long zmemsize(ZVALUE z) {
    // Unlike zsizeof, 0 and 1 still count their digit, because the record holds it regardless.
    return (long)sizeof(ZVALUE) + (long)z.len * (long)sizeof(HALF);
}

static long qmemsize(const NUMBER *q) {
    return (long)sizeof(NUMBER) + zmemsize(q->num) + zmemsize(q->den);
}

static long blkmemsize(BLOCK *b) {
    return (long)sizeof(BLOCK) + b->maxsize;
}

long memsize(VALUE *v) {
    if (v->type < 0)
        return (long)sizeof(VALUE);
    switch (v->type) {
    case V_NULL:
    case V_INT:
    case V_ADDRESS:
    case V_OCTET:
        return (long)sizeof(VALUE);
    case V_RATIONAL:
        return qmemsize(v->v_num);
    case V_COMPLEX:
        return (long)sizeof(COMPLEX) + qmemsize(v->v_com->real) + qmemsize(v->v_com->imag);
    case V_STRING:
        return (long)sizeof(STRING) + v->v_str->len + 1;
    case V_MATRIX:
    case V_LIST:
    case V_ASSOC:
    case V_OBJECT:
        return aggregatesize(v, memsize, true);
    case V_FILE:
        return (long)sizeof(FILEID);
    case V_RAND_STATE:
        return (long)sizeof(RAND);
    case V_RANDOM_STATE:
        return (long)sizeof(RANDOM) + zmemsize(v->v_random->modulus) +
               zmemsize(v->v_random->residue);
    case V_CONFIG_STATE:
        return configsize(v->v_config);
    case V_HASH_STATE:
        return (long)sizeof(HASH);
    case V_OCTET_BLOCK:
        return blkmemsize(v->v_block);
    case V_NBLK:
        // A named block adds its NBLOCK record, its name with NUL, and its block record and data.
        return (long)sizeof(NBLOCK) + (long)strlen(v->v_nblock->name) + 1 +
               blkmemsize(v->v_nblock->blk);
    default:
        math_error("memsize not defined for value type");
    }
}

} // namespace velk
