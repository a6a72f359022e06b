// What the string files share among themselves and no other subsystem calls: the
// text hash and the open-addressed side index that numbers texts of a table, the
// text allocation of new records, and the constant table's hook in sfree.
#pragma once

#include "values/str.h"

#include <cstring>

namespace velk {

uint64_t strhash(const char *s, size_t len);

// Case maps of the POSIX locale: plain ASCII, whatever the process locale.
inline unsigned char strupper(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }
inline unsigned char strlower(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

// Entries hold the low 32 bits of the hash, which also place them, and a table
// number; the caller's eq(num) says whether that number's text is the one sought.
// Lookups return -1 when absent.
template <class Eq>
long strindex_find(const STRINDEX *ix, uint64_t h, Eq eq) {
    if (ix->size == 0)
        return -1;
    uint32_t key = (uint32_t)h;
    size_t mask = (size_t)ix->size - 1;
    for (size_t i = key & mask;; i = (i + 1) & mask) {
        const STRINDEX::ENTRY &e = ix->entries[i];
        if (e.num == STRINDEX_EMPTY)
            return -1;
        if (e.hash == key && eq((long)e.num))
            return (long)e.num;
    }
}

// Room for n entries, at most two thirds full; false when the table cannot grow or
// n reaches the largest number an entry holds.
bool strindex_reserve(STRINDEX *ix, long n);
// Adds an entry; the caller has reserved room for it.
void strindex_insert(STRINDEX *ix, uint64_t h, long num);
// Empties the index; a large table is given back to the heap.
void strindex_clear(STRINDEX *ix);

// A record holding an uninitialised text of len octets and its NUL, or null with
// the record back on freestr when the text cannot be allocated.
STRING *strnewtext(long len);

// Live constant records carry this in next, so sfree can tell them apart cheaply.
extern STRING *const strconstmark;
// Called by sfree when a marked record loses its last link: empties its slot.
void strconst_released(STRING *s);

} // namespace velk
