// Hashing builtins: the 32-bit value hash of any values, and SHA-1 states that
// values are fed into and that give their digest as a number.
#include "builtins/bienv.h"
#include "values/assoc.h"
#include "values/hash.h"

namespace velk {

constexpr uint32_t FNV_OFFSET_BASIS = 0x811c9dc5;

VALUE bi_hash(int count, VALUE **vals) {
    uint32_t h = FNV_OFFSET_BASIS;
    for (int i = 0; i < count; i++)
        h = hashvalue(vals[i], h);
    return numberresult(utoq(h));
}

static bool issha1(const VALUE *v) {
    return v->type == V_HASH_STATE && v->v_hash->hashtype == SHA1_HASH_TYPE;
}

VALUE bi_sha1(int count, VALUE **vals) {
    if (count == 1 && issha1(vals[0])) {
        // The digest leaves the caller's state as it was: a copy is finished.
        HASH *state = hash_copy(vals[0]->v_hash);
        NUMBER *q = qalloc();
        q->num = hash_final(state);
        hash_free(state);
        return numberresult(q);
    }
    // The state being fed waits on the value stack: a value that cannot be hashed
    // is a fatal error, and the reset after it frees the state with the stack.
    VALUE *r = pushentry();
    int first = count > 0 && issha1(vals[0]);
    HASH *state = first ? hash_copy(vals[0]->v_hash) : hash_init(SHA1_HASH_TYPE, nullptr);
    r->v_hash = state;
    r->type = V_HASH_STATE;
    for (int i = first; i < count; i++)
        hash_anyvalue(SHA1_HASH_TYPE, vals[i], state);
    return *stackptr--;
}

} // namespace velk
