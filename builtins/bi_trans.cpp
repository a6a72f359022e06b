// Transcendental builtins: the circular, hyperbolic, exponential and logarithmic
// functions and their inverses, for rational and complex arguments.
// Not built yet: every handler refuses its call.
#include "builtins/builtins.h"

namespace velk {

VALUE bi_acos(int, VALUE **) { bi_unbuilt("acos"); }
VALUE bi_acosh(int, VALUE **) { bi_unbuilt("acosh"); }
VALUE bi_acot(int, VALUE **) { bi_unbuilt("acot"); }
VALUE bi_acoth(int, VALUE **) { bi_unbuilt("acoth"); }
VALUE bi_acsc(int, VALUE **) { bi_unbuilt("acsc"); }
VALUE bi_acsch(int, VALUE **) { bi_unbuilt("acsch"); }
VALUE bi_agd(int, VALUE **) { bi_unbuilt("agd"); }
VALUE bi_arg(int, VALUE **) { bi_unbuilt("arg"); }
VALUE bi_asec(int, VALUE **) { bi_unbuilt("asec"); }
VALUE bi_asech(int, VALUE **) { bi_unbuilt("asech"); }
VALUE bi_asin(int, VALUE **) { bi_unbuilt("asin"); }
VALUE bi_asinh(int, VALUE **) { bi_unbuilt("asinh"); }
VALUE bi_atan(int, VALUE **) { bi_unbuilt("atan"); }
VALUE bi_atanh(int, VALUE **) { bi_unbuilt("atanh"); }
VALUE bi_cos(int, VALUE **) { bi_unbuilt("cos"); }
VALUE bi_cosh(int, VALUE **) { bi_unbuilt("cosh"); }
VALUE bi_cot(int, VALUE **) { bi_unbuilt("cot"); }
VALUE bi_coth(int, VALUE **) { bi_unbuilt("coth"); }
VALUE bi_csc(int, VALUE **) { bi_unbuilt("csc"); }
VALUE bi_csch(int, VALUE **) { bi_unbuilt("csch"); }
VALUE bi_exp(int, VALUE **) { bi_unbuilt("exp"); }
VALUE bi_gd(int, VALUE **) { bi_unbuilt("gd"); }
VALUE bi_ln(int, VALUE **) { bi_unbuilt("ln"); }
VALUE bi_log(int, VALUE **) { bi_unbuilt("log"); }
NUMBER *bi_ltol(NUMBER *, NUMBER *) { bi_unbuilt("ltol"); }
VALUE bi_polar(int, VALUE **) { bi_unbuilt("polar"); }
VALUE bi_sec(int, VALUE **) { bi_unbuilt("sec"); }
VALUE bi_sech(int, VALUE **) { bi_unbuilt("sech"); }
VALUE bi_sin(int, VALUE **) { bi_unbuilt("sin"); }
VALUE bi_sinh(int, VALUE **) { bi_unbuilt("sinh"); }
VALUE bi_tan(int, VALUE **) { bi_unbuilt("tan"); }
VALUE bi_tanh(int, VALUE **) { bi_unbuilt("tanh"); }

} // namespace velk
