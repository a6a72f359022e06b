// The eval builtin: compiles a string as statements and runs them.
// Not built yet: it refuses its call until the command reader's compile path lands.
#include "builtins/builtins.h"

namespace velk {

VALUE bi_eval(VALUE *) { bi_unbuilt("eval"); }

} // namespace velk
