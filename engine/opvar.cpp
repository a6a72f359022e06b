// Opcode handlers for variables, constants, stack moves, assignment, increments,
// indexing, elements, pointers and creation, and SAVEVAL.
#include "engine/engine.h"

namespace velk {

// Not built yet: each stops through seam_opcode until the opcode step fills it in.
void o_nop(FUNCDEF *fp) { opcodelater(OP_NOP, fp); }
void o_localaddr(FUNCDEF *fp, VALUE *locals, int64_t n) {
    opcodelater(OP_LOCALADDR, fp, locals, n);
}
void o_globaladdr(FUNCDEF *fp, GLOBALSYM *sym) { opcodelater(OP_GLOBALADDR, fp, sym); }
void o_paramaddr(FUNCDEF *fp, long argcount, VALUE *args, int64_t n) {
    opcodelater(OP_PARAMADDR, fp, argcount, args, n);
}
void o_localvalue(FUNCDEF *fp, VALUE *locals, int64_t n) {
    opcodelater(OP_LOCALVALUE, fp, locals, n);
}
void o_globalvalue(FUNCDEF *fp, GLOBALSYM *sym) { opcodelater(OP_GLOBALVALUE, fp, sym); }
void o_paramvalue(FUNCDEF *fp, long argcount, VALUE *args, int64_t n) {
    opcodelater(OP_PARAMVALUE, fp, argcount, args, n);
}
void o_number(FUNCDEF *fp, int64_t n) { opcodelater(OP_NUMBER, fp, n); }
void o_indexaddr(FUNCDEF *fp, int64_t n1, int64_t n2) { opcodelater(OP_INDEXADDR, fp, n1, n2); }
void o_assign(FUNCDEF *fp) { opcodelater(OP_ASSIGN, fp); }
void o_save(FUNCDEF *fp) { opcodelater(OP_SAVE, fp); }
void o_duplicate(FUNCDEF *fp) { opcodelater(OP_DUPLICATE, fp); }
void o_pop(FUNCDEF *fp) { opcodelater(OP_POP, fp); }
void o_getvalue(FUNCDEF *fp) { opcodelater(OP_GETVALUE, fp); }
void o_preinc(FUNCDEF *fp) { opcodelater(OP_PREINC, fp); }
void o_predec(FUNCDEF *fp) { opcodelater(OP_PREDEC, fp); }
void o_postinc(FUNCDEF *fp) { opcodelater(OP_POSTINC, fp); }
void o_postdec(FUNCDEF *fp) { opcodelater(OP_POSTDEC, fp); }
void o_assignpop(FUNCDEF *fp) { opcodelater(OP_ASSIGNPOP, fp); }
void o_zero(FUNCDEF *fp) { opcodelater(OP_ZERO, fp); }
void o_one(FUNCDEF *fp) { opcodelater(OP_ONE, fp); }
void o_dupvalue(FUNCDEF *fp) { opcodelater(OP_DUPVALUE, fp); }
void o_oldvalue(FUNCDEF *fp) { opcodelater(OP_OLDVALUE, fp); }
void o_string(FUNCDEF *fp, int64_t n) { opcodelater(OP_STRING, fp, n); }
void o_undef(FUNCDEF *fp) { opcodelater(OP_UNDEF, fp); }
void o_argvalue(FUNCDEF *fp, long argcount, VALUE *args) {
    opcodelater(OP_ARGVALUE, fp, argcount, args);
}
void o_matcreate(FUNCDEF *fp, int64_t n) { opcodelater(OP_MATCREATE, fp, n); }
void o_fiaddr(FUNCDEF *fp) { opcodelater(OP_FIADDR, fp); }
void o_fivalue(FUNCDEF *fp) { opcodelater(OP_FIVALUE, fp); }
void o_imaginary(FUNCDEF *fp, int64_t n) { opcodelater(OP_IMAGINARY, fp, n); }
void o_objcreate(FUNCDEF *fp, int64_t n) { opcodelater(OP_OBJCREATE, fp, n); }
void o_elemaddr(FUNCDEF *fp, int64_t n) { opcodelater(OP_ELEMADDR, fp, n); }
void o_elemvalue(FUNCDEF *fp, int64_t n) { opcodelater(OP_ELEMVALUE, fp, n); }
void o_swap(FUNCDEF *fp) { opcodelater(OP_SWAP, fp); }
void o_eleminit(FUNCDEF *fp, int64_t n) { opcodelater(OP_ELEMINIT, fp, n); }
void o_initfill(FUNCDEF *fp) { opcodelater(OP_INITFILL, fp); }
void o_assignback(FUNCDEF *fp) { opcodelater(OP_ASSIGNBACK, fp); }
void o_ptr(FUNCDEF *fp) { opcodelater(OP_PTR, fp); }
void o_deref(FUNCDEF *fp) { opcodelater(OP_DEREF, fp); }

// The top (through one level of address) sets savevalflag; the entry stays as
// the null result.
void o_saveval(FUNCDEF *) {
    VALUE *vp = stackptr->type == V_ADDRESS ? stackptr->v_addr : stackptr;
    savevalflag = testvalue(vp);
    freevalue(stackptr);
}

} // namespace velk
