// The side index of the string tables: open addressing with linear probing over
// (hash, number) pairs of eight octets, kept at most two thirds full. Entries are
// only added; emptying keeps the entries for the table's next use.
#include "values/strindex.h"

#include <cstdlib>
#include <cstring>

namespace velk {

static inline uint64_t load8(const char *p) {
    uint64_t w;
    memcpy(&w, p, 8);
    return w;
}

static inline uint64_t load4(const char *p) {
    uint32_t w;
    memcpy(&w, p, 4);
    return w;
}

// Eight octets at a time, mixed by multiplication, the last eight overlapping the
// ones before; shorter texts are read whole in one or two loads. The final mix
// spreads the high bits down into the low ones that place an entry.
uint64_t strhash(const char *s, size_t len) {
    const uint64_t K = 0x9e3779b97f4a7c15ULL;
    uint64_t h = (len + 1) * K;
    if (len >= 8) {
        size_t i = 0;
        for (; i + 8 < len; i += 8) {
            h = (h ^ load8(s + i)) * K;
            h ^= h >> 29;
        }
        h = (h ^ load8(s + len - 8)) * K;
    } else if (len >= 4) {
        h = (h ^ (load4(s) | load4(s + len - 4) << 32)) * K;
    } else if (len > 0) {
        uint64_t w = (unsigned char)s[0] | (uint64_t)(unsigned char)s[len / 2] << 8 |
                     (uint64_t)(unsigned char)s[len - 1] << 16;
        h = (h ^ w) * K;
    }
    h ^= h >> 32;
    h *= 0xd6e8feb86659fd93ULL;
    h ^= h >> 32;
    return h;
}

static void emptyall(STRINDEX::ENTRY *e, long size) {
    memset(e, 0xff, sizeof(STRINDEX::ENTRY) * (size_t)size);  // num STRINDEX_EMPTY
}

static void place(STRINDEX *ix, uint32_t key, uint32_t num) {
    size_t mask = (size_t)ix->size - 1;
    size_t i = key & mask;
    while (ix->entries[i].num != STRINDEX_EMPTY)
        i = (i + 1) & mask;
    ix->entries[i].hash = key;
    ix->entries[i].num = num;
}

bool strindex_reserve(STRINDEX *ix, long n) {
    if (3 * n <= 2 * ix->size)
        return true;
    if (n >= (long)STRINDEX_EMPTY)
        return false;
    long nsize = ix->size ? ix->size : 16;
    while (3 * n > 2 * nsize)
        nsize *= 2;
    STRINDEX::ENTRY *ne = (STRINDEX::ENTRY *)malloc(sizeof(STRINDEX::ENTRY) * (size_t)nsize);
    if (ne == nullptr)
        return false;
    emptyall(ne, nsize);
    STRINDEX::ENTRY *old = ix->entries;
    long osize = ix->size;
    ix->entries = ne;
    ix->size = nsize;
    for (long i = 0; i < osize; i++)
        if (old[i].num != STRINDEX_EMPTY)
            place(ix, old[i].hash, old[i].num);
    free(old);
    return true;
}

void strindex_insert(STRINDEX *ix, uint64_t h, long num) {
    place(ix, (uint32_t)h, (uint32_t)num);
    ix->used++;
}

void strindex_clear(STRINDEX *ix) {
    if (ix->size)
        emptyall(ix->entries, ix->size);
    ix->used = 0;
}

} // namespace velk
