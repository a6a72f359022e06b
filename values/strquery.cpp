// String queries: bit counts and bit access, truth, equality and order.
#include "values/strindex.h"

#include <cstring>

namespace velk {

typedef unsigned char OCTET;

static inline const OCTET *oct(const STRING *s) { return (const OCTET *)s->text; }

// Eight octets at a time are copied into a 64-bit word with memcpy, which needs no alignment; the
// order of octets in the word does not change the count. The remaining 0 to 7 octets are counted
// one by one. Empty gives 0.
long stringcontent(const STRING *s) {
    long count = 0, i = 0;
    for (; i + 8 <= s->len; i += 8) {
        uint64_t w;
        memcpy(&w, s->text + i, 8);
        count += __builtin_popcountll(w);
    }
    for (; i < s->len; i++)
        count += __builtin_popcount(oct(s)[i]);
    return count;
}

// Bit k of octet i is bit 8*i + k. The scan runs from the last octet, and 31 minus the leading
// zeros of the promoted octet is its top bit. Example: octet 0x05 at i = 2 gives 31 - 29 = 2, so
// 18. It gives -1 for an empty or all-zero string.
long stringhighbit(const STRING *s) {
    for (long i = s->len - 1; i >= 0; i--)
        if (oct(s)[i])
            return 8 * i + 31 - __builtin_clz(oct(s)[i]);
    return -1;
}

// This is the mirror of stringhighbit: the first nonzero octet and its trailing zero count.
// Example: octet 0x08 at i = 1 gives 8 + 3 = 11.
long stringlowbit(const STRING *s) {
    for (long i = 0; i < s->len; i++)
        if (oct(s)[i])
            return 8 * i + __builtin_ctz(oct(s)[i]);
    return -1;
}

int stringbit(const STRING *s, long index) {
    if (index < 0 || index / 8 >= s->len)
        return -1;
    return (oct(s)[index / 8] >> (index % 8)) & 1;
}

// It returns 1 for a negative index, 2 for one past the end, and 0 after the change. Any nonzero
// val sets the bit.
int stringsetbit(STRING *s, long index, int val) {
    if (index < 0)
        return 1;
    if (index / 8 >= s->len)
        return 2;
    OCTET bit = (OCTET)(1u << (index % 8));
    OCTET *p = (OCTET *)s->text + index / 8;
    *p = val ? (OCTET)(*p | bit) : (OCTET)(*p & ~bit);
    return 0;
}

int stringtest(const STRING *s) {
    for (long i = 0; i < s->len; i++)
        if (oct(s)[i])
            return 1;
    return 0;
}

// The result is an equality test, 0 when equal and 1 when not, and not an order. Unequal lengths
// decide at once; the same record or two empty strings skip memcmp.
int stringcmp(const STRING *s1, const STRING *s2) {
    if (s1->len != s2->len)
        return 1;
    if (s1 == s2 || s1->len == 0)
        return 0;
    return memcmp(s1->text, s2->text, (size_t)s1->len) != 0;
}

// memcmp orders octets as unsigned; a proper prefix orders first.
int stringrel(const STRING *s1, const STRING *s2) {
    if (s1 == s2)
        return 0;
    long n = s1->len < s2->len ? s1->len : s2->len;
    int c = n ? memcmp(s1->text, s2->text, (size_t)n) : 0;
    if (c)
        return c < 0 ? -1 : 1;
    return s1->len < s2->len ? -1 : s1->len > s2->len ? 1 : 0;
}

// Octets are compared after strlower, so case is ignored. When one string is a prefix of the
// other, the shorter orders first.
int stringcaserel(const STRING *s1, const STRING *s2) {
    if (s1 == s2)
        return 0;
    long n = s1->len < s2->len ? s1->len : s2->len;
    for (long i = 0; i < n; i++) {
        OCTET a = strlower(oct(s1)[i]), b = strlower(oct(s2)[i]);
        if (a != b)
            return a < b ? -1 : 1;
    }
    return s1->len < s2->len ? -1 : s1->len > s2->len ? 1 : 0;
}

} // namespace velk
