// Interned texts for the compiler: the character table for texts of one character and
// the literal table for longer ones, carved from chunks and indexed on the side by
// text. Nothing here is ever freed or written after it is made.
#include "values/strindex.h"

#include <cstdlib>
#include <cstring>

namespace velk {

static char *chartable = nullptr;   // entry c at 2c: the octet c and a NUL

const char *charstr(int ch) {
    if (chartable == nullptr) {
        char *t = (char *)malloc(2 * 256);
        if (t == nullptr)
            math_error("Cannot allocate character table");
        for (int c = 0; c < 256; c++) {
            t[2 * c] = (char)c;
            t[2 * c + 1] = '\0';
        }
        chartable = t;
    }
    return chartable + 2 * (ch & 0xff);
}

char **literaltable = nullptr;
long literalcount = 0;
long literalmax = 0;
char *literalchunk = nullptr;
long literalchunkavail = 0;
static STRINDEX literalindex;

constexpr long LITERAL_CHUNK = 2048;
constexpr long LITERAL_OWNBLOCK = 128;  // rounded sizes from here get their own block

const char *addliteral(const char *str) {
    size_t len = strlen(str);
    if (len <= 1)
        return charstr((unsigned char)str[0]);
    uint64_t h = strhash(str, len);
    long found = strindex_find(&literalindex, h, [&](long num) {
        return strcmp(literaltable[num], str) == 0;
    });
    if (found >= 0)
        return literaltable[found];
    if (literalcount == literalmax) {
        long nmax = literalmax < 100 ? literalmax + 100 : 2 * literalmax;
        char **nt = (char **)realloc(literaltable, sizeof(char *) * (size_t)nmax);
        if (nt == nullptr)
            math_error("Cannot allocate string literal table");
        literaltable = nt;
        literalmax = nmax;
    }
    if (!strindex_reserve(&literalindex, literalcount + 1))
        math_error("Cannot allocate string literal table");
    size_t need = (len + 1 + 7) & ~(size_t)7;
    char *copy;
    if (need >= (size_t)LITERAL_OWNBLOCK) {
        copy = (char *)malloc(need);
        if (copy == nullptr)
            math_error("Cannot allocate large literal string");
    } else {
        if (literalchunkavail < (long)need) {
            char *chunk = (char *)malloc(LITERAL_CHUNK);
            if (chunk == nullptr)
                math_error("Cannot allocate new literal string");
            literalchunk = chunk;
            literalchunkavail = LITERAL_CHUNK;
        }
        copy = literalchunk;
        literalchunk += need;
        literalchunkavail -= (long)need;
    }
    memcpy(copy, str, len + 1);
    strindex_insert(&literalindex, h, literalcount);
    literaltable[literalcount++] = copy;
    return copy;
}

} // namespace velk
