// Environment, interpreter-state and hashing builtins: the host and process,
// output bases, eval, freeing state, the custom gate, hashes.
// Not built yet: every handler refuses its call.
#include "builtins/builtins.h"

namespace velk {

VALUE bi_argv(int, VALUE **) { bi_unbuilt("argv"); }
NUMBER *bi_base(int, NUMBER **) { bi_unbuilt("base"); }
NUMBER *bi_base2(int, NUMBER **) { bi_unbuilt("base2"); }
VALUE bi_cmdbuf(int, VALUE **) { bi_unbuilt("cmdbuf"); }
VALUE bi_ctime(int, VALUE **) { bi_unbuilt("ctime"); }
VALUE bi_custom(int, VALUE **) { bi_unbuilt("custom"); }
VALUE bi_display(int, VALUE **) { bi_unbuilt("display"); }
VALUE bi_eval(VALUE *) { bi_unbuilt("eval"); }
VALUE bi_free(int, VALUE **) { bi_unbuilt("free"); }
VALUE bi_freebernoulli(int, VALUE **) { bi_unbuilt("freebernoulli"); }
VALUE bi_freeeuler(int, VALUE **) { bi_unbuilt("freeeuler"); }
VALUE bi_freeglobals(int, VALUE **) { bi_unbuilt("freeglobals"); }
VALUE bi_freeredc(int, VALUE **) { bi_unbuilt("freeredc"); }
VALUE bi_freestatics(int, VALUE **) { bi_unbuilt("freestatics"); }
VALUE bi_getenv(VALUE *) { bi_unbuilt("getenv"); }
VALUE bi_hash(int, VALUE **) { bi_unbuilt("hash"); }
VALUE bi_inputlevel(int, VALUE **) { bi_unbuilt("inputlevel"); }
VALUE bi_null(int, VALUE **) { bi_unbuilt("null"); }
VALUE bi_putenv(int, VALUE **) { bi_unbuilt("putenv"); }
NUMBER *bi_runtime() { bi_unbuilt("runtime"); }
VALUE bi_sha1(int, VALUE **) { bi_unbuilt("sha1"); }
VALUE bi_sleep(int, VALUE **) { bi_unbuilt("sleep"); }
VALUE bi_system(VALUE *) { bi_unbuilt("system"); }
NUMBER *bi_systime() { bi_unbuilt("systime"); }
NUMBER *bi_time() { bi_unbuilt("time"); }
NUMBER *bi_usertime() { bi_unbuilt("usertime"); }
VALUE bi_velk_tty(int, VALUE **) { bi_unbuilt("velk_tty"); }
VALUE bi_velklevel(int, VALUE **) { bi_unbuilt("velklevel"); }
VALUE bi_velkpath(int, VALUE **) { bi_unbuilt("velkpath"); }
VALUE bi_version(int, VALUE **) { bi_unbuilt("version"); }

} // namespace velk
