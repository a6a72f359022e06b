// Strings: the counted, shared STRING record with its allocator and every string
// primitive; the string lists, the literal and string-constant tables and the
// escaped printers. A function returning a STRING * hands over one reference unless
// it says otherwise; STRING arguments are borrowed. Octets are data: NUL, 0x80 and
// 0xff are ordinary and compare as unsigned.
#pragma once

#include "integer/zmath.h"

#include <cstddef>
#include <cstdint>

namespace velk {

struct NUMBER;

struct STRING {
    char *text;     // len octets and a NUL after them; may hold NULs inside len
    long len;       // octets, without the closing NUL
    long links;     // holders; at least 1 while live, 0 while free
    STRING *next;   // free-list link while free; null (or the constant mark) while live
};

// The static empty string: entry 0 of the constant table and the usual empty result.
// Its text is a writable one-octet array (the case changes write a NUL after len).
// It is recognised by address and never released.
extern STRING _nullstring_;

// ---- records and references (values/str.cpp)
constexpr long STRALLOC_BLOCK = 100;    // records per block
extern STRING *freestr;                 // free records, most recently freed first
extern STRING **strblocks;              // every block, in the order made
extern long strblockcount;
STRING *stralloc(void);                 // links 1, text null: the caller fills text and len
STRING *slink(STRING *s);               // one more link; returns s
void sfree(STRING *s);                  // drops a link; the last one frees text and record

// ---- constructors; allocation failures are fatal
STRING *makestring(char *s);            // takes over the heap text s; len up to its NUL
STRING *makenewstring(const char *s);   // copies s up to its NUL; "" links _nullstring_
STRING *charstring(int ch);             // one octet
STRING *stringcopy(STRING *s);          // fresh copy; an empty s links _nullstring_

// ---- operations making a new string (values/strops.cpp); null when the text
// cannot be allocated. A result may be one of the operands or _nullstring_ with one
// more link.
STRING *stringadd(STRING *s1, STRING *s2);
STRING *stringneg(STRING *s);
STRING *stringsub(STRING *s1, STRING *s2);
STRING *stringmul(NUMBER *q, STRING *s);
STRING *stringand(STRING *s1, STRING *s2);
STRING *stringor(STRING *s1, STRING *s2);
STRING *stringxor(STRING *s1, STRING *s2);
STRING *stringdiff(STRING *s1, STRING *s2);   // its copy's allocation failure is fatal
STRING *stringcomp(STRING *s);
STRING *stringsegment(STRING *s, long n1, long n2);
STRING *stringshift(STRING *s, long n);

// s followed by t's octets (reversed when rev), as stringadd and stringsub give it,
// in a new record that takes over s's text grown in place: the text keeps room to
// spare, so a string built piece by piece this way copies each octet a bounded
// number of times. s keeps its links but is left empty (null text, length 0) for
// its holders to drop at once: only a caller that knows every holder of s, and that
// no octet address points into its text, may use it. t may be s. Null when the
// text cannot grow, with s untouched.
STRING *stringextend(STRING *s, const STRING *t, bool rev);

// ---- changes in place: they write into s whoever else holds it, and return s with
// one more link. A caller that must not touch other holders passes a record it alone
// holds (string constants are never written in place: copy them first).
STRING *stringtoupper(STRING *s);
STRING *stringtolower(STRING *s);
STRING *stringcpy(STRING *s1, STRING *s2);
STRING *stringncpy(STRING *s1, STRING *s2, size_t num);

// ---- queries (values/strquery.cpp)
long stringcontent(const STRING *s);              // 1 bits
long stringhighbit(const STRING *s);              // bit 0: low bit of octet 0; -1 if none
long stringlowbit(const STRING *s);
int stringbit(const STRING *s, long index);       // 0, 1, or -1 outside the string
int stringsetbit(STRING *s, long index, int val); // 0, or 1 (negative) / 2 (past end)
int stringtest(const STRING *s);                  // 1 when any octet is nonzero
int stringcmp(const STRING *s1, const STRING *s2);     // 0 equal, 1 different
int stringrel(const STRING *s1, const STRING *s2);     // -1, 0, 1
int stringcaserel(const STRING *s1, const STRING *s2); // the same on lower-case octets

// ---- searches (values/strsearch.cpp): an occurrence at position p lies in the window
// when start <= p and p + len(pattern) <= end (a negative start counts as 0, end is
// clamped to len(s)). Found: 0, the position stored through itoz; otherwise -1 and
// index untouched. The forward search gives the first occurrence, the reverse the last.
int stringsearch(const STRING *s, const STRING *pattern, long start, long end, ZVALUE *index);
int stringrsearch(const STRING *s, const STRING *pattern, long start, long end, ZVALUE *index);

// ---- string lists (values/strlist.cpp)
// Side index from a text to a table number, open-addressed on the text's hash; the
// texts themselves stay in the table that owns the index. All zero is empty.
struct STRINDEX {
    struct ENTRY { uint32_t hash; uint32_t num; };  // num STRINDEX_EMPTY: empty
    ENTRY *entries;
    long size;       // a power of two, or 0 before the first entry
    long used;
};
constexpr uint32_t STRINDEX_EMPTY = UINT32_MAX;  // also bounds the numbers indexed

// Names numbered from 0 in the order added. The fields past count are the list's own
// side tables (an offset per number, the text index); all zero is an unused list.
struct STRLIST {
    char *buffer;    // each string and its NUL, then one more NUL
    long used;       // octets of the strings and their NULs
    long avail;      // octets still free
    long count;      // strings stored
    long *offsets;   // offset in buffer of each number
    long offsetmax;
    STRINDEX index;  // text -> lowest number holding it
};
void initstr(STRLIST *sp);
const char *addstr(STRLIST *sp, const char *str);  // null for a null or empty text
long findstr(const STRLIST *sp, const char *str);  // -1 when absent
const char *namestr(const STRLIST *sp, long n);    // "" outside 0..count-1
long stringindex(const char *list, const char *str);  // from 1; 0 when absent

// ---- interned texts (values/strliteral.cpp); never freed, never to be written
const char *charstr(int ch);            // the text of the low 8 bits of ch
extern char **literaltable;
extern long literalcount;
extern long literalmax;
extern char *literalchunk;
extern long literalchunkavail;
const char *addliteral(const char *str);

// ---- string constants (values/strconst.cpp). A null slot is free; entry 0 is
// always _nullstring_. A slot is emptied as soon as its record's last link goes,
// through freestringconstant or through any sfree.
extern STRING **strconsttable;
extern long strconstcount;
extern long strconstavail;
void initstrconsts(void);
long addstring(const char *str, long len);  // len counts the trailing NUL; one link
STRING *findstring(long index);             // no new link
void freestringconstant(long index);

// ---- escaped printing (values/strprint.cpp), through the output channel
int printechar(const char *c);    // looks at c[1] too; returns characters printed
void printescstring(const STRING *s);
void printabbrevstr(const char *s, long len, long width);
// The show listings, written straight to standard output.
void showstrings(void);
void showliterals(void);

} // namespace velk
