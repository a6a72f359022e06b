// Error-value builtins: reading and setting the error number, count and limit,
// making error values and their texts.
// Not built yet: every handler refuses its call.
#include "builtins/builtins.h"

namespace velk {

VALUE bi_errcount(int, VALUE **) { bi_unbuilt("errcount"); }
VALUE bi_errmax(int, VALUE **) { bi_unbuilt("errmax"); }
VALUE bi_errno(int, VALUE **) { bi_unbuilt("errno"); }
VALUE bi_error(int, VALUE **) { bi_unbuilt("error"); }
VALUE bi_iserror(VALUE *) { bi_unbuilt("iserror"); }
VALUE bi_newerror(int, VALUE **) { bi_unbuilt("newerror"); }
VALUE bi_stoponerror(int, VALUE **) { bi_unbuilt("stoponerror"); }
VALUE bi_strerror(int, VALUE **) { bi_unbuilt("strerror"); }

} // namespace velk
