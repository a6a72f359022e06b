// Block builtins: making, resizing, freeing and listing blocks and named
// blocks, and copying between blocks and other values.
// Not built yet: every handler refuses its call.
#include "builtins/builtins.h"

namespace velk {

VALUE bi_blk(int, VALUE **) { bi_unbuilt("blk"); }
VALUE bi_blkcpy(int, VALUE **) { bi_unbuilt("blkcpy"); }
VALUE bi_blkfree(VALUE *) { bi_unbuilt("blkfree"); }
VALUE bi_blocks(int, VALUE **) { bi_unbuilt("blocks"); }
VALUE bi_copy(int, VALUE **) { bi_unbuilt("copy"); }

} // namespace velk
