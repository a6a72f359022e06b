// The defaults of the opcode handlers' seams to layers that have not landed: each
// stops with a fatal error that names the routine, until the layer lands and the
// handlers call it directly.
#include "engine/opstack.h"

namespace velk {

[[noreturn]] static void notyet(const char *routine) {
    math_error("%s is not available", routine);
}

OBJECT *(*seam_objalloc)(long) = [](long) -> OBJECT * { notyet("objalloc"); };
long (*seam_objoffset)(OBJECT *, long) = [](OBJECT *, long) -> long { notyet("objoffset"); };
void (*seam_showobjfuncs)(void) = [] { notyet("showobjfuncs"); };
void (*seam_showobjtypes)(void) = [] { notyet("showobjtypes"); };
long (*seam_recordsize)(const char *) = [](const char *name) -> long { notyet(name); };

} // namespace velk
