// The seams' defaults: each routine of a later step stops with a fatal error that
// names it, until that step points the seam at the routine itself.
#include "values/value.h"

namespace velk {

[[noreturn]] static void missing(const char *routine) {
    math_error("%s is not available", routine);
}

void (*seam_assocview)(ASSOC *, ASSOCVIEW *) =
    [](ASSOC *, ASSOCVIEW *) -> void { missing("assocview"); };
VALUE *(*seam_assocnext)(ASSOC *, void **, VALUE **, long *) =
    [](ASSOC *, void **, VALUE **, long *) -> VALUE * { missing("assocnext"); };
void (*seam_assocfree)(ASSOC *) = [](ASSOC *) -> void { missing("assocfree"); };
ASSOC *(*seam_assoccopy)(ASSOC *) = [](ASSOC *) -> ASSOC * { missing("assoccopy"); };
int (*seam_assoccmp)(ASSOC *, ASSOC *) = [](ASSOC *, ASSOC *) -> int { missing("assoccmp"); };
void (*seam_assocprint)(ASSOC *, long) = [](ASSOC *, long) -> void { missing("assocprint"); };
void (*seam_objview)(OBJECT *, OBJVIEW *) = [](OBJECT *, OBJVIEW *) -> void { missing("objview"); };
void (*seam_objfree)(OBJECT *) = [](OBJECT *) -> void { missing("objfree"); };
OBJECT *(*seam_objcopy)(OBJECT *) = [](OBJECT *) -> OBJECT * { missing("objcopy"); };
VALUE (*seam_objcall)(int, VALUE *, VALUE *, VALUE *) =
    [](int, VALUE *, VALUE *, VALUE *) -> VALUE { missing("objcall"); };
void (*seam_hashsizes)(HASH *, long *, long *) =
    [](HASH *, long *, long *) -> void { missing("hashsizes"); };
void (*seam_hash_free)(HASH *) = [](HASH *) -> void { missing("hash_free"); };
HASH *(*seam_hash_copy)(HASH *) = [](HASH *) -> HASH * { missing("hash_copy"); };
int (*seam_hash_cmp)(HASH *, HASH *) = [](HASH *, HASH *) -> int { missing("hash_cmp"); };
void (*seam_hash_print)(HASH *) = [](HASH *) -> void { missing("hash_print"); };
void (*seam_blkview)(BLOCK *, BLKVIEW *) = [](BLOCK *, BLKVIEW *) -> void { missing("blkview"); };
void (*seam_nblkview)(NBLOCK *, NBLKVIEW *) =
    [](NBLOCK *, NBLKVIEW *) -> void { missing("nblkview"); };
void (*seam_blk_free)(BLOCK *) = [](BLOCK *) -> void { missing("blk_free"); };
BLOCK *(*seam_blk_copy)(BLOCK *) = [](BLOCK *) -> BLOCK * { missing("blk_copy"); };
int (*seam_blk_cmp)(BLOCK *, BLOCK *) = [](BLOCK *, BLOCK *) -> int { missing("blk_cmp"); };
void (*seam_blkprint)(BLOCK *) = [](BLOCK *) -> void { missing("blkprint"); };
void (*seam_nblkprint)(NBLOCK *) = [](NBLOCK *) -> void { missing("nblkprint"); };

} // namespace velk
