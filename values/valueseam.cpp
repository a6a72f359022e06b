// The seams' defaults: each routine of a later step stops with a fatal error that
// names it, until that step points the seam at the routine itself.
#include "values/value.h"

namespace velk {

[[noreturn]] static void missing(const char *routine) {
    math_error("%s is not available", routine);
}

void (*seam_nestedlistsum)(LIST *, VALUE *) =
    [](LIST *, VALUE *) -> void { missing("nestedlistsum"); };

} // namespace velk
