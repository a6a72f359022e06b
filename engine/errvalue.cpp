// Error values: recording the last error number and counting errors against errmax,
// and the builtins' view of that state and of the nesting of running functions.
#include "engine/engine.h"
#include "integer/zmath.h"

namespace velk {

int velk_errno = 0;
int32_t errcount = 0;
int64_t errmax = 20;

int16_t error_value(int e) {
    velk_errno = e < 0 ? 0 : e;
    if (e <= 0)
        return 0;
    // Saturates: with no limit the count must not wrap to a negative one, which
    // a later errmax would then never see exceeded.
    if (errcount < INT32_MAX)
        errcount++;
    if (errmax >= 0 && errcount > errmax)
        math_error("Error %d caused errcount to exceed errmax", velk_errno);
    return (int16_t)(e > E__MAXNUM ? -E__MAXNUM : -e);
}

int exchange_errno(int n) {
    int old = velk_errno;
    if (n >= 0)
        velk_errno = n;
    return old;
}

int32_t exchange_errcount(int32_t n) {
    int32_t old = errcount;
    if (n >= 0)
        errcount = n;
    return old;
}

int64_t execnestlevel(void) {
    return execdepth - 1;
}

} // namespace velk
