// hashvalue: the 32-bit FNV-style hash of a value of any type, which places index
// tuples in associations and which scripts read through hash(). Its results are
// observable, so every fold below is fixed: unsigned 32-bit, wrapping.
#include "values/assoc.h"
#include "values/block.h"
#include "values/hash.h"
#include "values/matrix.h"
#include "values/object.h"
#include "values/str.h"

namespace velk {

// Computes hashvalue by threading a running 32-bit h through helpers for each type: fold
// multiplies by FNV_PRIME and XORs in a word, and kind first adds a type number. Numbers go
// through zhash and qhash, texts and blocks octet by octet, and aggregates recurse into hashvalue
// between nest_enter and nest_leave. Several types are only sampled: a matrix by at most 27
// elements, a list by its ends, an association by its count alone. Values that differ elsewhere
// therefore collide.
static inline uint32_t fold(uint32_t h, uint32_t x) { return (h * FNV_PRIME) ^ x; }

// A type term: h = ((h + t) x P) XOR x.
static inline uint32_t kind(uint32_t h, uint32_t t, uint32_t x) { return fold(h + t, x); }

static uint32_t zhash(ZVALUE z, uint32_t h) {
    // Each integer opens with a V_RATIONAL term on its sign, then folds its HALF digits from index
    // 0 up.
    h = kind(h, V_RATIONAL, (uint32_t)z.sign);
    for (LEN i = 0; i < z.len; i++)
        h = fold(h, z.digits[i]);
    return h;
}

static uint32_t qhash(const NUMBER *q, uint32_t h) {
    // The denominator is folded first, and only when it is not 1, so an integer-valued rational
    // hashes its numerator alone.
    if (!zisone(q->den))
        h = zhash(q->den, h);
    return zhash(q->num, h);
}

static uint32_t octets(const OCTET *p, long n, uint32_t h) {
    for (long i = 0; i < n; i++)
        h = fold(h, p[i]);
    return h;
}

static uint32_t text(const char *s, uint32_t h) {
    // This stops at the first NUL and is used only for config texts; strings go through octets
    // with their stored length.
    for (; *s; s++)
        h = fold(h, (OCTET)*s);
    return h;
}

static uint32_t blockhash(const BLOCK *b, uint32_t h) {
    // A null block or null data leaves h unchanged.
    if (b == nullptr || b->data == nullptr)
        return h;
    return octets(b->data, b->datalen, h);
}

// Rotates right by 5 bits.
static uint32_t rot5(uint32_t e) { return (e >> 5) | (e << 27); }

static uint32_t confighash(const CONFIG *c, uint32_t h) {
    const long fields[] = {
        c->mode, c->mode2, c->display, c->epsilonprec, c->trace, c->maxprint, c->mul2,
        c->sq2, c->pow2, c->redc2, c->tilde, c->tab, c->quomod, c->quo, c->mod, c->sqrt,
        c->appr, c->cfappr, c->cfsim, c->outround, c->round, c->leadzero, c->fullzero,
        c->maxscan, c->blkmaxprint, c->blkverbose, c->blkbase, c->blkfmt, c->velk_debug,
        c->resource_debug, c->user_debug, c->verbose_quit, c->ctrl_d, c->windows,
        c->cygwin, c->compile_custom,
    };
    uint32_t e = (uint32_t)c->mode;
    // e chains the fields, each XORed into the previous e rotated; all of them end up in one type
    // term.
    for (long f : fields)
        e = (uint32_t)f ^ rot5(e);
    uint32_t x = rot5(e);
    if (c->allow_custom != nullptr && *c->allow_custom)
        x ^= 1;
    h = kind(h, V_CONFIG_STATE, x);
    // Null texts are skipped, and the rest are folded in this fixed order.
    for (const char *s : {c->prompt, c->more, c->program, c->basename, c->version})
        if (s != nullptr)
            h = text(s, h);
    if (c->epsilon != nullptr)
        h = qhash(c->epsilon, h);
    return h;
}

static uint32_t randhash(const RAND *r, uint32_t h) {
    // An unseeded state just adds its type number, with no fold.
    if (!r->seeded)
        return h + V_RAND_STATE;
    h = kind(h, V_RAND_STATE, (uint32_t)r->j);
    h = fold(h, (uint32_t)r->k);
    h = fold(h, (uint32_t)r->nbits);
    h = fold(h, (uint32_t)r->skipcount);
    h = fold(h, (uint32_t)r->bitbuf);
    h = fold(h, (uint32_t)r->j);
    h = fold(h, (uint32_t)r->skipcount);
    for (int i = 0; i < SCNT; i++)
        h = fold(h, (uint32_t)r->table[i]);
    for (int i = 0; i < SHUFCNT - 2; i++)
        h = fold(h, (uint32_t)r->shuffle[i]);
    return h;
}

static uint32_t randomhash(const RANDOM *r, uint32_t h) {
    if (!r->seeded)
        return h + V_RANDOM_STATE;
    // nbits and bitbuf are summed into a single word.
    h = kind(h, V_RANDOM_STATE, (uint32_t)r->nbits + r->bitbuf);
    if (r->residue.digits != nullptr)
        h = zhash(r->residue, h);
    if (r->modulus.digits != nullptr)
        h = zhash(r->modulus, h);
    return h;
}

// At most 27 elements: the first 16, then samples spread over the rest.
static uint32_t matrixhash(MATRIX *m, uint32_t h) {
    h = kind(h, V_MATRIX, (uint32_t)m->dim);
    h = fold(h, (uint32_t)m->size);
    // Bounds are folded from the last dimension down to the first.
    for (long i = m->dim - 1; i >= 0; i--) {
        h = fold(h, (uint32_t)m->min[i]);
        h = fold(h, (uint32_t)m->max[i]);
    }
    nest_enter();
    for (long i = 0; i < m->size && i < 16; i++)
        h = hashvalue(&m->table[i], h);
    if (m->size >= 17) {
        // For size 100, step is 100/11+1 = 10, sampling 16, 26, …, 96: nine more after the first
        // 16, which makes 25.
        long step = m->size / 11 + 1;
        for (long i = 16; i < m->size; i += step)
            h = hashvalue(&m->table[i], h);
    }
    nest_leave();
    return h;
}

// Only the last and the first element count.
static uint32_t listhash(LIST *l, uint32_t h) {
    // An empty list hashes as h plus V_LIST and nothing more.
    h += V_LIST;
    if (l->count == 0)
        return h;
    nest_enter();
    // The last element comes before the first; a one-element list folds its element once.
    h = hashvalue(&l->last->value, h);
    if (l->count > 1)
        h = hashvalue(&l->first->value, h);
    nest_leave();
    return h;
}

static uint32_t objecthash(OBJECT *o, uint32_t h) {
    // The object's type index is folded without a type term, and the elements are then taken from
    // last to first.
    h = fold(h, (uint32_t)o->actions->index);
    nest_enter();
    for (long i = o->actions->count - 1; i >= 0; i--)
        h = hashvalue(&o->table[i], h);
    nest_leave();
    return h;
}

uint32_t hashvalue(VALUE *v, uint32_t h) {
    switch (v->type) {
    case V_NULL:
        return h;
    case V_INT:
        return kind(h, V_RATIONAL, (uint32_t)v->v_int);
    case V_RATIONAL:
        return qhash(v->v_num, h);
    case V_COMPLEX:
        if (!qiszero(v->v_com->imag))
            h = qhash(v->v_com->imag, h);
        return qhash(v->v_com->real, h);
    case V_STRING:
        return octets((const OCTET *)v->v_str->text, v->v_str->len, h);
    case V_MATRIX:
        return matrixhash(v->v_mat, h);
    case V_LIST:
        return listhash(v->v_list, h);
    case V_ASSOC:
        // Only the element count counts, so associations of the same size collide.
        return kind(h, V_ASSOC, (uint32_t)v->v_assoc->count);
    case V_OBJECT:
        return objecthash(v->v_obj, h);
    case V_FILE:
        return kind(h, V_FILE, (uint32_t)v->v_file);
    case V_RAND_STATE:
        return randhash(v->v_rand, h);
    case V_RANDOM_STATE:
        return randomhash(v->v_random, h);
    case V_CONFIG_STATE:
        return confighash(v->v_config, h);
    case V_HASH_STATE:
        // Only the raw state area, unionsize octets, is folded, with no type term.
        return octets(v->v_hash->h_union.raw, v->v_hash->unionsize, h);
    case V_OCTET_BLOCK:
        return blockhash(v->v_block, h);
    case V_OCTET:
        return kind(h, V_OCTET, *v->v_octet);
    case V_NBLK:
        return blockhash(v->v_nblock->blk, h);
    default:
        math_error("Hashing unknown value");
    }
}

} // namespace velk
