// Lists: doubly linked chains of values with a one-entry position cache, and every
// list operation (insertion, removal, indexing, search, segments, copy, compare,
// reversal, sort, random permutation, element-wise rounding and division, printing).
// The list owns its elements and each element owns its value. All failures are
// fatal errors through math_error.
#pragma once

#include "values/value.h"

namespace velk {

struct LISTELEM {
    LISTELEM *next;   // null at the end
    LISTELEM *prev;   // null at the start
    VALUE value;
};

struct LIST {
    LISTELEM *first;  // null when empty
    LISTELEM *last;   // null when empty
    LISTELEM *cache;  // element most recently found by index, or null
    long cacheindex;  // index of cache while cache is set
    long count;
    // Bookkeeping of this implementation, after the record's own fields.
    long version;     // grows with every change of the chain
    LISTELEM **index; // element of each position, valid while indexversion == version
    long indexversion;
    LISTELEM *morgue; // elements removed while held, freed when the last hold ends
    int holds;        // walks in progress that run script code (keep_hold)
    bool doomed;      // listfree came while held; the last hold frees the list
};

LIST *listalloc(void);
void insertlistfirst(LIST *lp, VALUE *vp);
void insertlistlast(LIST *lp, VALUE *vp);
void insertlistmiddle(LIST *lp, long index, VALUE *vp);
void removelistfirst(LIST *lp, VALUE *vp);
void removelistlast(LIST *lp, VALUE *vp);
void removelistmiddle(LIST *lp, long index, VALUE *vp);
LISTELEM *listelement(LIST *lp, long index);
VALUE *listfindex(LIST *lp, long index);
int listsearch(LIST *lp, VALUE *vp, long start, long end, ZVALUE *index);
int listrsearch(LIST *lp, VALUE *vp, long start, long end, ZVALUE *index);
LIST *listsegment(LIST *lp, long n1, long n2);
LIST *listcopy(LIST *lp);
int listcmp(LIST *lp1, LIST *lp2);
void listreverse(LIST *lp);
void listsort(LIST *lp);
void listrandperm(LIST *lp);
LIST *listround(LIST *lp, VALUE *v2, VALUE *v3);
LIST *listbround(LIST *lp, VALUE *v2, VALUE *v3);
LIST *listappr(LIST *lp, VALUE *v2, VALUE *v3);
LIST *listquo(LIST *lp, VALUE *v2, VALUE *v3);
LIST *listmod(LIST *lp, VALUE *v2, VALUE *v3);
void listfree(LIST *lp);
void listprint(LIST *lp, long max);
// Frees the elements removed while the list was held, with whatever routines
// stored into them meanwhile; for the end of the last hold.
void listburymorgue(LIST *lp);

// Appends *vp itself, taken over rather than copied (released when there is no
// memory for the element).
void listappend(LIST *lp, VALUE *vp);
// Makes the position index current; false when there is no memory for it.
bool listindex(LIST *lp);
// Whether some element tests true, the elements tested from the first on.
int listtest(LIST *lp);
// Octets of a list record and of an element record besides its value (memsize).
constexpr long LISTRECSIZE = (long)sizeof(LIST);
constexpr long LISTELEMSIZE = (long)(sizeof(LISTELEM) - sizeof(VALUE));

} // namespace velk
