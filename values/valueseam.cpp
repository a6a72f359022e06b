// The seams' defaults: each routine of a later step stops with a fatal error that
// names it, until that step points the seam at the routine itself.
#include "values/value.h"

namespace velk {

[[noreturn]] static void missing(const char *routine) {
    math_error("%s is not available", routine);
}

void (*seam_objview)(OBJECT *, OBJVIEW *) = [](OBJECT *, OBJVIEW *) -> void { missing("objview"); };
void (*seam_objfree)(OBJECT *) = [](OBJECT *) -> void { missing("objfree"); };
OBJECT *(*seam_objcopy)(OBJECT *) = [](OBJECT *) -> OBJECT * { missing("objcopy"); };
VALUE (*seam_objcall)(int, VALUE *, VALUE *, VALUE *) =
    [](int, VALUE *, VALUE *, VALUE *) -> VALUE { missing("objcall"); };

} // namespace velk
