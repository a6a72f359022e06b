// Number-theory and random builtins: divisibility, primes, factoring,
// combinatorial numbers, and both random generators.
// Not built yet: every handler refuses its call.
#include "builtins/builtins.h"

namespace velk {

VALUE bi_bernoulli(VALUE *) { bi_unbuilt("bernoulli"); }
VALUE bi_catalan(VALUE *) { bi_unbuilt("catalan"); }
VALUE bi_comb(VALUE *, VALUE *) { bi_unbuilt("comb"); }
VALUE bi_euler(VALUE *) { bi_unbuilt("euler"); }
VALUE bi_fact(VALUE *) { bi_unbuilt("fact"); }
NUMBER *bi_factor(int, NUMBER **) { bi_unbuilt("factor"); }
NUMBER *bi_fcnt(NUMBER *, NUMBER *) { bi_unbuilt("fcnt"); }
NUMBER *bi_gcd(int, NUMBER **) { bi_unbuilt("gcd"); }
NUMBER *bi_hnrmod(NUMBER *, NUMBER *, NUMBER *, NUMBER *) { bi_unbuilt("hnrmod"); }
NUMBER *bi_ismult(NUMBER *, NUMBER *) { bi_unbuilt("ismult"); }
NUMBER *bi_isprime(int, NUMBER **) { bi_unbuilt("isprime"); }
NUMBER *bi_isrel(NUMBER *, NUMBER *) { bi_unbuilt("isrel"); }
NUMBER *bi_issq(NUMBER *) { bi_unbuilt("issq"); }
NUMBER *bi_lcm(int, NUMBER **) { bi_unbuilt("lcm"); }
NUMBER *bi_meq(NUMBER *, NUMBER *, NUMBER *) { bi_unbuilt("meq"); }
NUMBER *bi_mne(NUMBER *, NUMBER *, NUMBER *) { bi_unbuilt("mne"); }
NUMBER *bi_near(int, NUMBER **) { bi_unbuilt("near"); }
NUMBER *bi_nextcand(int, NUMBER **) { bi_unbuilt("nextcand"); }
NUMBER *bi_nextprime(int, NUMBER **) { bi_unbuilt("nextprime"); }
NUMBER *bi_pix(int, NUMBER **) { bi_unbuilt("pix"); }
NUMBER *bi_popcnt(int, NUMBER **) { bi_unbuilt("popcnt"); }
NUMBER *bi_prevcand(int, NUMBER **) { bi_unbuilt("prevcand"); }
NUMBER *bi_prevprime(int, NUMBER **) { bi_unbuilt("prevprime"); }
NUMBER *bi_ptest(int, NUMBER **) { bi_unbuilt("ptest"); }
NUMBER *bi_rand(int, NUMBER **) { bi_unbuilt("rand"); }
NUMBER *bi_randbit(int, NUMBER **) { bi_unbuilt("randbit"); }
NUMBER *bi_random(int, NUMBER **) { bi_unbuilt("random"); }
NUMBER *bi_randombit(int, NUMBER **) { bi_unbuilt("randombit"); }
VALUE bi_randperm(VALUE *) { bi_unbuilt("randperm"); }
NUMBER *bi_seed() { bi_unbuilt("seed"); }
VALUE bi_srand(int, VALUE **) { bi_unbuilt("srand"); }
VALUE bi_srandom(int, VALUE **) { bi_unbuilt("srandom"); }

} // namespace velk
