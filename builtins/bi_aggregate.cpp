// Aggregate builtins: list constructors and mutators, sublists, sorting and
// searching, matrix functions, sizes and protection.
// Not built yet: every handler refuses its call.
#include "builtins/builtins.h"

namespace velk {

VALUE bi_append(int, VALUE **) { bi_unbuilt("append"); }
VALUE bi_assoc(int, VALUE **) { bi_unbuilt("assoc"); }
VALUE bi_count(VALUE *, VALUE *) { bi_unbuilt("count"); }
VALUE bi_cp(VALUE *, VALUE *) { bi_unbuilt("cp"); }
VALUE bi_delete(VALUE *, VALUE *) { bi_unbuilt("delete"); }
VALUE bi_det(VALUE *) { bi_unbuilt("det"); }
VALUE bi_dp(VALUE *, VALUE *) { bi_unbuilt("dp"); }
VALUE bi_forall(VALUE *, VALUE *) { bi_unbuilt("forall"); }
VALUE bi_head(VALUE *, VALUE *) { bi_unbuilt("head"); }
VALUE bi_indices(VALUE *, VALUE *) { bi_unbuilt("indices"); }
VALUE bi_insert(int, VALUE **) { bi_unbuilt("insert"); }
VALUE bi_isident(VALUE *) { bi_unbuilt("isident"); }
VALUE bi_join(int, VALUE **) { bi_unbuilt("join"); }
VALUE bi_list(int, VALUE **) { bi_unbuilt("list"); }
VALUE bi_makelist(VALUE *) { bi_unbuilt("makelist"); }
VALUE bi_matdim(VALUE *) { bi_unbuilt("matdim"); }
VALUE bi_matfill(int, VALUE **) { bi_unbuilt("matfill"); }
VALUE bi_matmax(VALUE *, VALUE *) { bi_unbuilt("matmax"); }
VALUE bi_matmin(VALUE *, VALUE *) { bi_unbuilt("matmin"); }
VALUE bi_matsum(VALUE *) { bi_unbuilt("matsum"); }
VALUE bi_mattrace(VALUE *) { bi_unbuilt("mattrace"); }
VALUE bi_mattrans(VALUE *) { bi_unbuilt("mattrans"); }
VALUE bi_memsize(VALUE *) { bi_unbuilt("memsize"); }
VALUE bi_modify(VALUE *, VALUE *) { bi_unbuilt("modify"); }
VALUE bi_pop(VALUE *) { bi_unbuilt("pop"); }
VALUE bi_protect(int, VALUE **) { bi_unbuilt("protect"); }
VALUE bi_push(int, VALUE **) { bi_unbuilt("push"); }
VALUE bi_remove(VALUE *) { bi_unbuilt("remove"); }
VALUE bi_reverse(VALUE *) { bi_unbuilt("reverse"); }
VALUE bi_rsearch(int, VALUE **) { bi_unbuilt("rsearch"); }
VALUE bi_search(int, VALUE **) { bi_unbuilt("search"); }
VALUE bi_segment(int, VALUE **) { bi_unbuilt("segment"); }
VALUE bi_select(VALUE *, VALUE *) { bi_unbuilt("select"); }
VALUE bi_size(VALUE *) { bi_unbuilt("size"); }
VALUE bi_sizeof(VALUE *) { bi_unbuilt("sizeof"); }
VALUE bi_sort(VALUE *) { bi_unbuilt("sort"); }
VALUE bi_tail(VALUE *, VALUE *) { bi_unbuilt("tail"); }

} // namespace velk
