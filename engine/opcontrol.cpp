// Opcode handlers for jumps, calls, configuration, printing, quit and abort, and
// the show listings.
#include "engine/engine.h"

namespace velk {

// Not built yet: each stops through seam_opcode until the opcode step fills it in.
void o_printresult(FUNCDEF *fp) { opcodelater(OP_PRINTRESULT, fp); }
void o_jumpz(FUNCDEF *fp, bool *dojump) { opcodelater(OP_JUMPZ, fp, dojump); }
void o_jumpnz(FUNCDEF *fp, bool *dojump) { opcodelater(OP_JUMPNZ, fp, dojump); }
void o_jump(FUNCDEF *fp, bool *dojump) { opcodelater(OP_JUMP, fp, dojump); }
void o_usercall(FUNCDEF *fp, int64_t n1, int64_t n2) { opcodelater(OP_USERCALL, fp, n1, n2); }
void o_debug(FUNCDEF *fp, int64_t n) { opcodelater(OP_DEBUG, fp, n); }
void o_print(FUNCDEF *fp, int64_t n) { opcodelater(OP_PRINT, fp, n); }
void o_printeol(FUNCDEF *fp) { opcodelater(OP_PRINTEOL, fp); }
void o_printspace(FUNCDEF *fp) { opcodelater(OP_PRINTSPACE, fp); }
void o_printstr(FUNCDEF *fp, int64_t n) { opcodelater(OP_PRINTSTR, fp, n); }
void o_quit(FUNCDEF *fp, int64_t n) { opcodelater(OP_QUIT, fp, n); }
void o_call(FUNCDEF *fp, int64_t n1, int64_t n2) { opcodelater(OP_CALL, fp, n1, n2); }
void o_getepsilon(FUNCDEF *fp) { opcodelater(OP_GETEPSILON, fp); }
void o_condorjump(FUNCDEF *fp, bool *dojump) { opcodelater(OP_CONDORJUMP, fp, dojump); }
void o_condandjump(FUNCDEF *fp, bool *dojump) { opcodelater(OP_CONDANDJUMP, fp, dojump); }
void o_getconfig(FUNCDEF *fp) { opcodelater(OP_GETCONFIG, fp); }
void o_casejump(FUNCDEF *fp, bool *dojump) { opcodelater(OP_CASEJUMP, fp, dojump); }
void o_setconfig(FUNCDEF *fp) { opcodelater(OP_SETCONFIG, fp); }
void o_setepsilon(FUNCDEF *fp) { opcodelater(OP_SETEPSILON, fp); }
void o_show(FUNCDEF *fp, int64_t n) { opcodelater(OP_SHOW, fp, n); }
void o_jumpnn(FUNCDEF *fp, bool *dojump) { opcodelater(OP_JUMPNN, fp, dojump); }
void o_abort(FUNCDEF *fp, int64_t n) { opcodelater(OP_ABORT, fp, n); }

} // namespace velk
