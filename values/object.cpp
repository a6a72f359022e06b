// Object records: allocation, release, copy, and element positions by name.
#include "values/object.h"

#include <cstdlib>

namespace velk {

// A record with room for the type's elements, at least USUAL_ELEMENTS of them,
// every slot null; the caller fills the count elements.
static OBJECT *newobject(OBJECTACTIONS *oap) {
    size_t slots = (size_t)(oap->count > USUAL_ELEMENTS ? oap->count : USUAL_ELEMENTS);
    OBJECT *op = (OBJECT *)malloc(sizeof(OBJECT) + sizeof(VALUE) * slots);
    if (op == nullptr)
        math_error("Cannot allocate object");
    op->actions = oap;
    for (size_t i = 0; i < slots; i++) {
        op->table[i].type = V_NULL;
        op->table[i].subtype = 0;
    }
    return op;
}

long objoffset(OBJECT *op, long index) {
    const OBJECTACTIONS *oap = op->actions;
    for (long i = oap->count - 1; i >= 0; i--)
        if (oap->elements[i] == index)
            return i;
    return -1;
}

// The table's extent as it would be when grown 16 entries at a time: its actual
// growth is geometric, but which index is "bad" and which merely undefined stays.
static long typetableextent(void) {
    long n = objectnames.count;
    return n <= 16 ? 16 : (n + 15) / 16 * 16;
}

OBJECT *objalloc(long index) {
    if (index < 0 || index >= typetableextent())
        math_error("Allocating bad object index");
    if (index >= objectnames.count)
        math_error("Object type not defined");
    OBJECTACTIONS *oap = objtypes[index];
    OBJECT *op = newobject(oap);
    for (long i = 0; i < oap->count; i++) {
        op->table[i].type = V_RATIONAL;
        op->table[i].v_num = &_qzero_;
    }
    _qzero_.links += oap->count;
    return op;
}

// An object that a walk running script code holds is released when the walk ends.
void objfree(OBJECT *op) {
    if (keep_deferfree(V_OBJECT, op))
        return;
    for (long i = 0; i < op->actions->count; i++)
        freevalue(&op->table[i]);
    free(op);
}

// The copy under construction is kept, so that a fatal error while copying an
// element (a nest too deep, no memory) leaves it to be released, not leaked.
OBJECT *objcopy(OBJECT *op) {
    OBJECT *np = newobject(op->actions);
    keep_result(V_OBJECT, np);
    for (long i = 0; i < op->actions->count; i++)
        copyvalue(&op->table[i], &np->table[i]);
    keep_end();
    return np;
}

} // namespace velk
