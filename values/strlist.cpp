// String lists: names packed in one buffer and numbered in the order added, with an
// offset per number and a text index on the side so neither lookup walks the buffer.
#include "values/strindex.h"

#include <cstdlib>
#include <cstring>

namespace velk {

constexpr long STRLIST_FIRST = 2000;  // octets of a new list's buffer

// A list whose buffer is null has never been used: its side fields are taken as
// unset, whatever they hold, since only addstr fills them and it needs a buffer.
void initstr(STRLIST *sp) {
    if (sp->buffer == nullptr) {
        sp->buffer = (char *)malloc(STRLIST_FIRST);
        if (sp->buffer == nullptr)
            math_error("Cannot allocate string header");
        sp->avail = STRLIST_FIRST;
        sp->offsets = nullptr;
        sp->offsetmax = 0;
        sp->index = STRINDEX{};
    } else {
        sp->avail += sp->used;
        strindex_clear(&sp->index);
    }
    sp->used = 0;
    sp->count = 0;
    sp->buffer[0] = '\0';
    sp->buffer[1] = '\0';
}

static long lookup(const STRLIST *sp, const char *str, size_t len, uint64_t h) {
    return strindex_find(&sp->index, h, [&](long num) {
        return memcmp(sp->buffer + sp->offsets[num], str, len + 1) == 0;
    });
}

// Every table grows before anything is written, so a failed growth leaves the list
// as it was. The buffer keeps room for the final NUL beyond the new text's own.
const char *addstr(STRLIST *sp, const char *str) {
    if (str == nullptr || *str == '\0')
        return nullptr;
    size_t len = strlen(str);
    long n = (long)len + 1;
    if (sp->count == sp->offsetmax) {
        long nmax = sp->offsetmax ? 2 * sp->offsetmax : 32;
        long *no = (long *)realloc(sp->offsets, sizeof(long) * (size_t)nmax);
        if (no == nullptr)
            return nullptr;
        sp->offsets = no;
        sp->offsetmax = nmax;
    }
    if (!strindex_reserve(&sp->index, sp->index.used + 1))
        return nullptr;
    if (sp->avail <= n) {
        long size = sp->used + sp->avail;
        long nsize = size + n + 2001;
        if (nsize < 2 * size)
            nsize = 2 * size;
        char *nb = (char *)realloc(sp->buffer, (size_t)nsize);
        if (nb == nullptr)
            return nullptr;
        sp->buffer = nb;
        sp->avail = nsize - sp->used;
    }
    char *dst = sp->buffer + sp->used;
    memcpy(dst, str, (size_t)n);
    dst[n] = '\0';
    uint64_t h = strhash(str, len);
    if (lookup(sp, str, len, h) < 0)
        strindex_insert(&sp->index, h, sp->count);
    sp->offsets[sp->count++] = sp->used;
    sp->used += n;
    sp->avail -= n;
    return dst;
}

long findstr(const STRLIST *sp, const char *str) {
    if (str == nullptr || sp->count == 0)
        return -1;
    size_t len = strlen(str);
    return lookup(sp, str, len, strhash(str, len));
}

const char *namestr(const STRLIST *sp, long n) {
    if (n < 0 || n >= sp->count)
        return "";
    return sp->buffer + sp->offsets[n];
}

long stringindex(const char *list, const char *str) {
    size_t len = strlen(str);
    for (long pos = 1; *list; pos++) {
        size_t l = strlen(list);
        if (l == len && *list == *str && memcmp(list, str, len) == 0)
            return pos;
        list += l + 1;
    }
    return 0;
}

} // namespace velk
