// Hash states as values (making, copying, comparing, printing, finishing) and the
// feeders that put numbers, texts, octets and whole values into a state.
#include "values/hash.h"
#include "values/assoc.h"
#include "values/block.h"
#include "values/matrix.h"
#include "values/object.h"
#include "values/str.h"
#include "host/files.h"

#include <cstdlib>
#include <cstring>

namespace velk {

// Keeps hash states whose behaviour comes from function pointers that a type's init routine
// installs, and feeds values of every kind into them. hash_init finds the type in htbl, zeroes the
// state, sets byte mode and lets the type fill in its callbacks, base and chunk size; copying,
// comparing, printing and finishing all work on that one structure. The feeders move the state
// between byte mode for octet streams and word mode for numbers, calling chkpt at each switch.
// They mark numbers with notes made of a marker added to the state's base. hash_anyvalue
// dispatches on a value's type, adds a type tag through startkind, and recurses into aggregates
// between nest_enter and nest_leave; any feeder given a null state makes a new one.
struct HASHTYPE {
    int type;
    void (*init)(HASH *state);
};
// A type must have a row here for hash_init to accept it.
static const HASHTYPE htbl[] = {
    {SHA1_HASH_TYPE, sha1Init},
};

// The type is found before anything is allocated, so a refusal leaks nothing.
HASH *hash_init(int type, HASH *state) {
    const HASHTYPE *t = nullptr;
    for (const HASHTYPE &row : htbl)
        if (row.type == type)
            t = &row;
    if (t == nullptr)
        math_error("internal error: hash type not found in htbl[]");
    // A null state means a fresh allocation; a state passed in is reused and reset just the same.
    if (state == nullptr) {
        state = (HASH *)malloc(sizeof(HASH));
        if (state == nullptr)
            math_error("hash_init: cannot malloc HASH");
    }
    // Zeroing clears the whole union, so octets past datalen start at zero, as the area's layout
    // requires.
    memset(state, 0, sizeof *state);
    // New states start in byte mode, so a first byte feed adds no checkpoint, while a first word
    // feed always does.
    state->bytes = 1;
    t->init(state);
    // This is checked only after init, because init is what sets chunksize.
    if (state->chunksize > MAX_CHUNKSIZE)
        math_error("internal error: MAX_CHUNKSIZE is too small");
    return state;
}

void hash_free(HASH *state) {
    free(state);
}

HASH *hash_copy(HASH *state) {
    HASH *h = (HASH *)malloc(sizeof(HASH));
    if (h == nullptr)
        math_error("hash_init: cannot malloc HASH");
    // A flat copy is enough: the state owns no memory, its callbacks are shared function pointers,
    // and the type's area sits inline in the union.
    memcpy(h, state, sizeof *h);
    return h;
}

int hash_cmp(HASH *a, HASH *b) {
    // The same pointer, including two nulls, compares equal (0).
    if (a == b)
        return 0;
    // A result of 1 means they differ; a null on one side or a different hash type differs without
    // calling cmp.
    if (a == nullptr || b == nullptr || a->hashtype != b->hashtype)
        return 1;
    // Whatever the type's cmp returns is reduced to 0 or 1.
    return a->cmp(a, b) != 0;
}

void hash_print(HASH *state) {
    state->print(state);
}

ZVALUE hash_final(HASH *state) {
    return state->final(state);
}

// ---- feeders

static HASH *ready(int type, HASH *state) {
    return state ? state : hash_init(type, nullptr);
}

// The entry of every word feeder, and the return to word mode between the parts
// of an aggregate: a partial block is completed before words follow.
static void wordmode(HASH *state) {
    // Unlike bytemode, this checkpoints even when the state is already in word mode.
    state->chkpt(state);
    state->bytes = 0;
}

static void bytemode(HASH *state) {
    // Only a change out of word mode checkpoints, so feeding the text "ab" and then "c" continues
    // one octet stream, the same as feeding "abc".
    if (!state->bytes)
        state->chkpt(state);
    state->bytes = 1;
}

static void note(HASH *state, uint32_t marker) {
    // The sum is taken as unsigned, so it wraps, and is then passed on as an int.
    state->note((int)((uint32_t)state->base + marker), state);
}

HASH *hash_long(int type, long v, HASH *state) {
    state = ready(type, state);
    wordmode(state);
    // Zero is fed as its marker alone, with no octets.
    if (v == 0) {
        note(state, HASH_ZERO);
        return state;
    }
    note(state, 0);
    // The long goes in as its raw octets, so the digest follows the host's long width and byte
    // order.
    state->update(state, (const OCTET *)&v, sizeof v);
    return state;
}

HASH *hash_zvalue(int type, ZVALUE z, HASH *state) {
    state = ready(type, state);
    wordmode(state);
    if (ziszero(z)) {
        note(state, HASH_ZERO);
        return state;
    }
    note(state, HASH_ZVALUE);
    // The sign is carried only by this extra note; 5 and -5 feed the same digits.
    if (zisneg(z))
        note(state, HASH_NEG);
    // The digits are fed as len HALF words, read as octets.
    state->update(state, (const OCTET *)z.digits, (long)z.len * (long)sizeof(HALF));
    return state;
}

HASH *hash_number(int type, NUMBER *q, HASH *state) {
    state = ready(type, state);
    wordmode(state);
    hash_zvalue(type, q->num, state);
    // For 3/4 the feed is ZVALUE, 3, DIV, ZVALUE, 4; an integer's denominator of 1 is never fed.
    if (qisfrac(q)) {
        note(state, HASH_DIV);
        hash_zvalue(type, q->den, state);
    }
    return state;
}

HASH *hash_complex(int type, COMPLEX *c, HASH *state) {
    state = ready(type, state);
    wordmode(state);
    if (ciszero(c)) {
        note(state, HASH_ZERO);
        return state;
    }
    // A zero real part is left out, and HASH_COMPLEX comes before the imaginary part, so 2 and 2i
    // feed different data.
    if (!qiszero(c->real))
        hash_number(type, c->real, state);
    if (!qiszero(c->imag)) {
        note(state, HASH_COMPLEX);
        hash_number(type, c->imag, state);
    }
    return state;
}

HASH *hash_bytes(int type, const OCTET *octets, long count, HASH *state) {
    state = ready(type, state);
    bytemode(state);
    state->update(state, octets, count);
    return state;
}

HASH *hash_cstr(int type, const char *text, HASH *state) {
    // A null text feeds no octets but still switches to byte mode.
    return hash_bytes(type, (const OCTET *)text, text ? (long)strlen(text) : 0, state);
}

HASH *hash_string(int type, STRING *s, HASH *state) {
    return hash_bytes(type, (const OCTET *)s->text, s->len, state);
}

// ---- any value

static void startkind(HASH *state, int type) {
    state->chkpt(state);
    state->type(type, state);
}

static void filepart(int type, HASH *state, int rc, ZVALUE z) {
    // A failed query feeds -1 in place of its part, so the four parts keep their places.
    if (rc != 0) {
        hash_long(type, -1, state);
        return;
    }
    hash_zvalue(type, z, state);
    // z is released only when the query succeeded.
    zrelease(z);
}

static void hashfile(int type, FILEID id, HASH *state) {
    ZVALUE z;
    int rc = getsize(id, &z);
    filepart(type, state, rc, z);
    rc = getposid(id, &z);
    filepart(type, state, rc, z);
    rc = getdevice(id, &z);
    filepart(type, state, rc, z);
    rc = getinode(id, &z);
    filepart(type, state, rc, z);
}

static void hashconfig(int type, CONFIG *c, HASH *state) {
    auto l = [&](long v) { hash_long(type, v, state); };
    auto text = [&](const char *s) { hash_cstr(type, s, state); };
    l(c->mode);
    l(c->mode2);
    l(c->display);
    // A null epsilon contributes nothing at all.
    if (c->epsilon)
        hash_number(type, c->epsilon, state);
    l(c->epsilonprec);
    l(c->trace);
    l(c->maxprint);
    l(c->mul2);
    l(c->sq2);
    l(c->pow2);
    l(c->redc2);
    l(c->tilde);
    l(c->tab);
    l(c->quomod);
    l(c->quo);
    l(c->mod);
    l(c->sqrt);
    l(c->appr);
    l(c->cfappr);
    l(c->cfsim);
    l(c->outround);
    l(c->round);
    l(c->leadzero);
    l(c->fullzero);
    l(c->maxscan);
    text(c->prompt);
    // Two texts fed back to back would run together in byte mode; this checkpoint keeps prompt and
    // more apart.
    wordmode(state);
    text(c->more);
    wordmode(state);
    l(c->blkmaxprint);
    l(c->blkverbose);
    l(c->blkbase);
    l(c->blkfmt);
    l(c->resource_debug);
    l(c->velk_debug);
    l(c->user_debug);
    l(c->verbose_quit);
    l(c->ctrl_d);
    text(c->program);
    text(c->basename);
    l(c->windows);
    l(c->cygwin);
    l(c->compile_custom);
    // allow_custom counts only as set (1) or unset (0).
    l(c->allow_custom != nullptr && *c->allow_custom != 0);
    text(c->version);
    l(c->baseb);
    l(c->redecl_warn);
    l(c->dupvar_warn);
}

// Each element value, then a return to word mode.
static void hashelems(int type, VALUE *table, long n, HASH *state) {
    // Elements go in table order, with a return to word mode after each, so adjacent strings stay
    // separate.
    for (long i = 0; i < n; i++) {
        hash_anyvalue(type, &table[i], state);
        wordmode(state);
    }
}

HASH *hash_anyvalue(int type, VALUE *v, HASH *state) {
    state = ready(type, state);
    // Only one level of address indirection is followed.
    if (v->type == V_ADDRESS)
        v = v->v_addr;
    switch (v->type) {
    case V_NULL:
        // A null value feeds no data: there is only a checkpoint and a switch to byte mode.
        state->chkpt(state);
        state->bytes = 1;
        break;
    case V_INT:
        // Integers get a type tag, but rationals and strings are fed without one.
        startkind(state, V_INT);
        hash_long(type, v->v_int, state);
        break;
    case V_RATIONAL:
        hash_number(type, v->v_num, state);
        break;
    case V_COMPLEX:
        startkind(state, V_COMPLEX);
        hash_complex(type, v->v_com, state);
        break;
    case V_STRING:
        hash_string(type, v->v_str, state);
        break;
    case V_MATRIX:
        startkind(state, V_MATRIX);
        nest_enter();
        hashelems(type, v->v_mat->table, v->v_mat->size, state);
        nest_leave();
        break;
    case V_LIST:
        startkind(state, V_LIST);
        nest_enter();
        for (LISTELEM *e = v->v_list->first; e; e = e->next) {
            hash_anyvalue(type, &e->value, state);
            wordmode(state);
        }
        nest_leave();
        break;
    case V_ASSOC: {
        startkind(state, V_ASSOC);
        nest_enter();
        ASSOC *ap = v->v_assoc;
        // Only element values go in, in the association's internal order; keys are not fed.
        for (long i = 0; i < ap->count; i++) {
            hash_anyvalue(type, &assocelem(ap, i)->value, state);
            wordmode(state);
        }
        nest_leave();
        break;
    }
    case V_OBJECT: {
        startkind(state, V_OBJECT);
        nest_enter();
        OBJECT *o = v->v_obj;
        hash_cstr(type, objtypename(o->actions->index), state);
        // The checkpoint separates the type name's octets from the first element.
        state->chkpt(state);
        hashelems(type, o->table, o->actions->count, state);
        nest_leave();
        break;
    }
    case V_FILE:
        startkind(state, V_FILE);
        hashfile(type, v->v_file, state);
        break;
    case V_RAND_STATE: {
        RAND *r = v->v_rand;
        startkind(state, V_RAND_STATE);
        hash_long(type, r->seeded, state);
        hash_long(type, r->nbits, state);
        // These raw updates run in word mode, which the previous hash_long left in place.
        state->update(state, (const OCTET *)&r->bitbuf, sizeof r->bitbuf);
        hash_long(type, r->j, state);
        hash_long(type, r->k, state);
        hash_long(type, r->skipcount, state);
        state->update(state, (const OCTET *)r->table, sizeof r->table);
        state->update(state, (const OCTET *)r->shuffle, sizeof r->shuffle);
        break;
    }
    case V_RANDOM_STATE: {
        RANDOM *r = v->v_random;
        startkind(state, V_RANDOM_STATE);
        hash_long(type, r->seeded, state);
        hash_long(type, r->nbits, state);
        state->update(state, (const OCTET *)&r->bitbuf, sizeof r->bitbuf);
        hash_zvalue(type, r->residue, state);
        hash_zvalue(type, r->modulus, state);
        break;
    }
    case V_CONFIG_STATE:
        startkind(state, V_CONFIG_STATE);
        hashconfig(type, v->v_config, state);
        break;
    case V_HASH_STATE: {
        HASH *h = v->v_hash;
        // The area is read before anything is fed: the state may be the one fed.
        OCTET area[HASH_UNIONSIZE];
        memcpy(area, h->h_union.raw, sizeof area);
        // The header fields are snapshotted before feeding for the same reason as the area.
        long fields[5] = {h->hashtype, h->bytes, h->base, h->chunksize, h->unionsize};
        long size = h->unionsize;
        state->chkpt(state);
        state->type(V_HASH_STATE, state);
        for (long f : fields)
            hash_long(type, f, state);
        state->update(state, area, size);
        wordmode(state);
        break;
    }
    case V_OCTET_BLOCK:
    case V_NBLK: {
        BLOCK *b = v->type == V_NBLK ? v->v_nblock->blk : v->v_block;
        // A missing or empty block feeds nothing and does not even switch modes.
        if (b != nullptr && b->data != nullptr && b->datalen > 0)
            hash_bytes(type, b->data, b->datalen, state);
        break;
    }
    case V_OCTET:
        hash_bytes(type, v->v_octet, 1, state);
        break;
    default:
        math_error("hashing an unknown value");
    }
    return state;
}

} // namespace velk
