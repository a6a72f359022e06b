// The registry of object types and element names: declaring a type, looking up
// types and element names (through the string lists' own text indexes, so neither
// lookup walks the names), and the type listing.
#include "values/object.h"

#include <cstdio>
#include <cstdlib>

namespace velk {

STRLIST objectnames;
STRLIST elementnames;
OBJECTACTIONS **objtypes;
long maxobjtypes;

constexpr long OBJTYPES_FIRST = 16;

static void ensurenames(STRLIST *sp) {
    if (sp->buffer == nullptr)
        initstr(sp);
}

static bool sameelements(const OBJECTACTIONS *oap, const long *indices, long count) {
    if (oap->count != count)
        return false;
    for (long i = 0; i < count; i++)
        if (oap->elements[i] != indices[i])
            return false;
    return true;
}

// The type table doubles rather than growing by a fixed step, so that declaring
// many types costs no more than linear copying; the entries past the last type
// stay null either way.
static void growtypes(void) {
    long n = maxobjtypes ? 2 * maxobjtypes : OBJTYPES_FIRST;
    OBJECTACTIONS **t = (OBJECTACTIONS **)realloc(objtypes, sizeof(*t) * (size_t)n);
    if (t == nullptr)
        math_error("Allocation failure for new object type");
    for (long i = maxobjtypes; i < n; i++)
        t[i] = nullptr;
    objtypes = t;
    maxobjtypes = n;
}

int defineobject(const char *name, const long *indices, long count) {
    long t = findobjtype(name);
    if (t >= 0)
        return sameelements(objtypes[t], indices, count) ? 0 : 1;
    ensurenames(&objectnames);
    t = objectnames.count;
    if (t >= maxobjtypes)
        growtypes();
    if (count < 0 || count > INT32_MAX || t >= INT32_MAX)
        math_error("Cannot allocate object type #0");
    OBJECTACTIONS *oap = (OBJECTACTIONS *)malloc(sizeof(OBJECTACTIONS) +
                                                 sizeof(int32_t) * (size_t)count);
    if (oap == nullptr)
        math_error("Cannot allocate object type #0");
    if (addstr(&objectnames, name) == nullptr) {
        free(oap);
        math_error("Cannot allocate object type #1");
    }
    oap->index = (int32_t)t;
    oap->count = (int32_t)count;
    for (long i = 0; i < OBJ_ROUTINES; i++)
        oap->indices[i] = -1;
    for (long i = 0; i < count; i++)
        oap->elements[i] = (int32_t)indices[i];
    objtypes[t] = oap;
    return 0;
}

long findobjtype(const char *name) {
    return findstr(&objectnames, name);
}

long addelement(const char *name) {
    ensurenames(&elementnames);
    long i = findstr(&elementnames, name);
    if (i >= 0)
        return i;
    if (addstr(&elementnames, name) == nullptr)
        math_error("Cannot allocate element name");
    return elementnames.count - 1;
}

long findelement(const char *name) {
    return findstr(&elementnames, name);
}

const char *objtypename(long index) {
    return namestr(&objectnames, index);
}

void showobjtypes(void) {
    if (objectnames.count == 0) {
        printf("No object types defined\n");
        return;
    }
    for (long t = 0; t < objectnames.count; t++) {
        const OBJECTACTIONS *oap = objtypes[t];
        printf("\t%s\t{", objtypename(t));
        for (long i = 0; i < oap->count; i++) {
            if (i > 0)
                putchar(',');
            fputs(namestr(&elementnames, oap->elements[i]), stdout);
        }
        printf("}\n");
    }
}

} // namespace velk
