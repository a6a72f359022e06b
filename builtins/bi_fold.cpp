// Folding builtins: extremes, sums and means over arguments, lists and objects,
// and polynomials.
#include "builtins/bimath.h"

namespace velk {

VALUE bi_avg(int, VALUE **) { bi_unbuilt("avg"); }
VALUE bi_hmean(int, VALUE **) { bi_unbuilt("hmean"); }
VALUE bi_max(int, VALUE **) { bi_unbuilt("max"); }
VALUE bi_min(int, VALUE **) { bi_unbuilt("min"); }
VALUE bi_poly(int, VALUE **) { bi_unbuilt("poly"); }
VALUE bi_ssq(int, VALUE **) { bi_unbuilt("ssq"); }
VALUE bi_sum(int, VALUE **) { bi_unbuilt("sum"); }

} // namespace velk
