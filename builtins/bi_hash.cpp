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
    HASH *state;
    int first = 0;
    if (count > 0 && issha1(vals[0])) {
        state = hash_copy(vals[0]->v_hash);
        first = 1;
        if (count == 1) {
            // The digest leaves the caller's state as it was: a copy is finished.
            NUMBER *q = qalloc();
            q->num = hash_final(state);
            hash_free(state);
            return numberresult(q);
        }
    } else {
        state = hash_init(SHA1_HASH_TYPE, nullptr);
    }
    for (int i = first; i < count; i++)
        hash_anyvalue(SHA1_HASH_TYPE, vals[i], state);
    VALUE r{};
    r.type = V_HASH_STATE;
    r.v_hash = state;
    return r;
}

} // namespace velk
