// The side index of the string tables: open addressing with linear probing over
// (hash, number) pairs, kept at most half full, deletion by shifting back.
#include "values/strindex.h"

#include <cstdlib>
#include <cstring>

namespace velk {

// Eight octets at a time, mixed by multiplication; the final mix spreads the high
// bits down for the mask of the probe.
uint64_t strhash(const char *s, size_t len) {
    const uint64_t K = 0x9e3779b97f4a7c15ULL;
    uint64_t h = len * K;
    size_t i = 0;
    for (; i + 8 <= len; i += 8) {
        uint64_t w;
        memcpy(&w, s + i, 8);
        h = (h ^ w) * K;
        h ^= h >> 29;
    }
    if (i < len) {
        uint64_t w = 0;
        memcpy(&w, s + i, len - i);
        h = (h ^ w) * K;
    }
    h ^= h >> 32;
    h *= 0xd6e8feb86659fd93ULL;
    h ^= h >> 32;
    return h;
}

static void emptyall(STRINDEX::ENTRY *e, long size) {
    for (long i = 0; i < size; i++)
        e[i].num = -1;
}

static void place(STRINDEX *ix, uint64_t h, long num) {
    size_t mask = (size_t)ix->size - 1;
    size_t i = (size_t)h & mask;
    while (ix->entries[i].num >= 0)
        i = (i + 1) & mask;
    ix->entries[i].hash = h;
    ix->entries[i].num = num;
}

bool strindex_reserve(STRINDEX *ix, long n) {
    if (2 * n <= ix->size)
        return true;
    long nsize = ix->size ? ix->size : 16;
    while (2 * n > nsize)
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
        if (old[i].num >= 0)
            place(ix, old[i].hash, old[i].num);
    free(old);
    return true;
}

void strindex_insert(STRINDEX *ix, uint64_t h, long num) {
    place(ix, h, num);
    ix->used++;
}

void strindex_remove(STRINDEX *ix, uint64_t h, long num) {
    if (ix->size == 0)
        return;
    size_t mask = (size_t)ix->size - 1;
    size_t i = (size_t)h & mask;
    for (;; i = (i + 1) & mask) {
        if (ix->entries[i].num < 0)
            return;
        if (ix->entries[i].hash == h && ix->entries[i].num == num)
            break;
    }
    // Shift later members of the probe run back over the hole, so lookups that
    // stop at the first empty entry still find them.
    size_t hole = i;
    for (size_t j = (i + 1) & mask; ix->entries[j].num >= 0; j = (j + 1) & mask) {
        size_t home = (size_t)ix->entries[j].hash & mask;
        if (((j - home) & mask) >= ((j - hole) & mask)) {
            ix->entries[hole] = ix->entries[j];
            hole = j;
        }
    }
    ix->entries[hole].num = -1;
    ix->used--;
}

void strindex_clear(STRINDEX *ix) {
    if (ix->size > 1024) {
        free(ix->entries);
        ix->entries = nullptr;
        ix->size = 0;
    } else if (ix->size) {
        emptyall(ix->entries, ix->size);
    }
    ix->used = 0;
}

} // namespace velk
