// Numeric builtins: extremes, sums and means, rounding and approximation,
// quotients and remainders, roots and powers, digits, polynomials, exclusive or.
// Not built yet: every handler refuses its call.
#include "builtins/builtins.h"

namespace velk {

VALUE bi_appr(int, VALUE **) { bi_unbuilt("appr"); }
VALUE bi_avg(int, VALUE **) { bi_unbuilt("avg"); }
VALUE bi_bround(int, VALUE **) { bi_unbuilt("bround"); }
NUMBER *bi_btrunc(int, NUMBER **) { bi_unbuilt("btrunc"); }
VALUE bi_ceil(VALUE *) { bi_unbuilt("ceil"); }
NUMBER *bi_cfappr(int, NUMBER **) { bi_unbuilt("cfappr"); }
NUMBER *bi_cfsim(int, NUMBER **) { bi_unbuilt("cfsim"); }
VALUE bi_digit(int, VALUE **) { bi_unbuilt("digit"); }
VALUE bi_digits(int, VALUE **) { bi_unbuilt("digits"); }
VALUE bi_floor(VALUE *) { bi_unbuilt("floor"); }
VALUE bi_hmean(int, VALUE **) { bi_unbuilt("hmean"); }
VALUE bi_ilog(VALUE *, VALUE *) { bi_unbuilt("ilog"); }
VALUE bi_ilog10(VALUE *) { bi_unbuilt("ilog10"); }
VALUE bi_ilog2(VALUE *) { bi_unbuilt("ilog2"); }
VALUE bi_max(int, VALUE **) { bi_unbuilt("max"); }
VALUE bi_min(int, VALUE **) { bi_unbuilt("min"); }
VALUE bi_mmin(VALUE *, VALUE *) { bi_unbuilt("mmin"); }
VALUE bi_mod(int, VALUE **) { bi_unbuilt("mod"); }
VALUE bi_places(int, VALUE **) { bi_unbuilt("places"); }
VALUE bi_poly(int, VALUE **) { bi_unbuilt("poly"); }
VALUE bi_power(int, VALUE **) { bi_unbuilt("power"); }
VALUE bi_quo(int, VALUE **) { bi_unbuilt("quo"); }
VALUE bi_quomod(int, VALUE **) { bi_unbuilt("quomod"); }
VALUE bi_root(int, VALUE **) { bi_unbuilt("root"); }
VALUE bi_round(int, VALUE **) { bi_unbuilt("round"); }
VALUE bi_sqrt(int, VALUE **) { bi_unbuilt("sqrt"); }
VALUE bi_ssq(int, VALUE **) { bi_unbuilt("ssq"); }
VALUE bi_sum(int, VALUE **) { bi_unbuilt("sum"); }
NUMBER *bi_trunc(int, NUMBER **) { bi_unbuilt("trunc"); }
VALUE bi_xor(int, VALUE **) { bi_unbuilt("xor"); }

} // namespace velk
