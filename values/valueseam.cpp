// The seams' defaults: each routine of a later step stops with a fatal error that
// names it, until that step points the seam at the routine itself.
#include "values/value.h"

namespace velk {

[[noreturn]] static void missing(const char *routine) {
    math_error("%s is not available", routine);
}

void (*seam_matview)(MATRIX *, MATVIEW *) = [](MATRIX *, MATVIEW *) -> void { missing("matview"); };
void (*seam_matfree)(MATRIX *) = [](MATRIX *) -> void { missing("matfree"); };
MATRIX *(*seam_matcopy)(MATRIX *) = [](MATRIX *) -> MATRIX * { missing("matcopy"); };
int (*seam_matcmp)(MATRIX *, MATRIX *) = [](MATRIX *, MATRIX *) -> int { missing("matcmp"); };
int (*seam_mattest)(MATRIX *) = [](MATRIX *) -> int { missing("mattest"); };
void (*seam_matprint)(MATRIX *, long) = [](MATRIX *, long) -> void { missing("matprint"); };
MATRIX *(*seam_matneg)(MATRIX *) = [](MATRIX *) -> MATRIX * { missing("matneg"); };
MATRIX *(*seam_matconj)(MATRIX *) = [](MATRIX *) -> MATRIX * { missing("matconj"); };
MATRIX *(*seam_matint)(MATRIX *) = [](MATRIX *) -> MATRIX * { missing("matint"); };
MATRIX *(*seam_matfrac)(MATRIX *) = [](MATRIX *) -> MATRIX * { missing("matfrac"); };
MATRIX *(*seam_matsquare)(MATRIX *) = [](MATRIX *) -> MATRIX * { missing("matsquare"); };
MATRIX *(*seam_matinv)(MATRIX *) = [](MATRIX *) -> MATRIX * { missing("matinv"); };
MATRIX *(*seam_matadd)(MATRIX *, MATRIX *) =
    [](MATRIX *, MATRIX *) -> MATRIX * { missing("matadd"); };
MATRIX *(*seam_matsub)(MATRIX *, MATRIX *) =
    [](MATRIX *, MATRIX *) -> MATRIX * { missing("matsub"); };
MATRIX *(*seam_matmul)(MATRIX *, MATRIX *) =
    [](MATRIX *, MATRIX *) -> MATRIX * { missing("matmul"); };
MATRIX *(*seam_matmulval)(MATRIX *, VALUE *) =
    [](MATRIX *, VALUE *) -> MATRIX * { missing("matmulval"); };
MATRIX *(*seam_matpowi)(MATRIX *, NUMBER *) =
    [](MATRIX *, NUMBER *) -> MATRIX * { missing("matpowi"); };
MATRIX *(*seam_matquoval)(MATRIX *, VALUE *, VALUE *) =
    [](MATRIX *, VALUE *, VALUE *) -> MATRIX * { missing("matquoval"); };
MATRIX *(*seam_matmodval)(MATRIX *, VALUE *, VALUE *) =
    [](MATRIX *, VALUE *, VALUE *) -> MATRIX * { missing("matmodval"); };
MATRIX *(*seam_matappr)(MATRIX *, VALUE *, VALUE *) =
    [](MATRIX *, VALUE *, VALUE *) -> MATRIX * { missing("matappr"); };
MATRIX *(*seam_matround)(MATRIX *, VALUE *, VALUE *) =
    [](MATRIX *, VALUE *, VALUE *) -> MATRIX * { missing("matround"); };
MATRIX *(*seam_matbround)(MATRIX *, VALUE *, VALUE *) =
    [](MATRIX *, VALUE *, VALUE *) -> MATRIX * { missing("matbround"); };
MATRIX *(*seam_matshift)(MATRIX *, long) = [](MATRIX *, long) -> MATRIX * { missing("matshift"); };
MATRIX *(*seam_matscale)(MATRIX *, long) = [](MATRIX *, long) -> MATRIX * { missing("matscale"); };
void (*seam_listview)(LIST *, LISTVIEW *) = [](LIST *, LISTVIEW *) -> void { missing("listview"); };
VALUE *(*seam_listnext)(LIST *, void **) = [](LIST *, void **) -> VALUE * { missing("listnext"); };
void (*seam_listfree)(LIST *) = [](LIST *) -> void { missing("listfree"); };
LIST *(*seam_listcopy)(LIST *) = [](LIST *) -> LIST * { missing("listcopy"); };
int (*seam_listcmp)(LIST *, LIST *) = [](LIST *, LIST *) -> int { missing("listcmp"); };
void (*seam_listprint)(LIST *, long) = [](LIST *, long) -> void { missing("listprint"); };
LIST *(*seam_listquo)(LIST *, VALUE *, VALUE *) =
    [](LIST *, VALUE *, VALUE *) -> LIST * { missing("listquo"); };
LIST *(*seam_listmod)(LIST *, VALUE *, VALUE *) =
    [](LIST *, VALUE *, VALUE *) -> LIST * { missing("listmod"); };
LIST *(*seam_listappr)(LIST *, VALUE *, VALUE *) =
    [](LIST *, VALUE *, VALUE *) -> LIST * { missing("listappr"); };
LIST *(*seam_listround)(LIST *, VALUE *, VALUE *) =
    [](LIST *, VALUE *, VALUE *) -> LIST * { missing("listround"); };
LIST *(*seam_listbround)(LIST *, VALUE *, VALUE *) =
    [](LIST *, VALUE *, VALUE *) -> LIST * { missing("listbround"); };
void (*seam_nestedlistsum)(LIST *, VALUE *) =
    [](LIST *, VALUE *) -> void { missing("nestedlistsum"); };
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
int (*seam_usercall)(const char *, int, VALUE **, VALUE *) =
    [](const char *, int, VALUE **, VALUE *) -> int { missing("usercall"); };

} // namespace velk
