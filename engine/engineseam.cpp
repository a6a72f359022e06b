// The defaults of the engine's seams: each routine of a later step stops with a
// fatal error that names it, until that step points the seam at the routine.
#include "engine/engine.h"

namespace velk {

void (*seam_opcode)(int, FUNCDEF *, OPCALL *) = [](int op, FUNCDEF *, OPCALL *) -> void {
    math_error("Opcode %s is not available", opcodetable[op].name);
};

void opcodelater(int op, FUNCDEF *fp) {
    OPCALL c{};
    seam_opcode(op, fp, &c);
}

void opcodelater(int op, FUNCDEF *fp, int64_t n) {
    OPCALL c{};
    c.operand1 = n;
    seam_opcode(op, fp, &c);
}

void opcodelater(int op, FUNCDEF *fp, int64_t n1, int64_t n2) {
    OPCALL c{};
    c.operand1 = n1;
    c.operand2 = n2;
    seam_opcode(op, fp, &c);
}

void opcodelater(int op, FUNCDEF *fp, bool *dojump) {
    OPCALL c{};
    c.dojump = dojump;
    seam_opcode(op, fp, &c);
}

void opcodelater(int op, FUNCDEF *fp, GLOBALSYM *sym) {
    OPCALL c{};
    c.sym = sym;
    seam_opcode(op, fp, &c);
}

void opcodelater(int op, FUNCDEF *fp, long argcount, VALUE *args, int64_t n) {
    OPCALL c{};
    c.argcount = argcount;
    c.args = args;
    c.operand1 = n;
    seam_opcode(op, fp, &c);
}

void opcodelater(int op, FUNCDEF *fp, VALUE *locals, int64_t n) {
    OPCALL c{};
    c.locals = locals;
    c.operand1 = n;
    seam_opcode(op, fp, &c);
}

void opcodelater(int op, FUNCDEF *fp, long argcount, VALUE *args) {
    OPCALL c{};
    c.argcount = argcount;
    c.args = args;
    seam_opcode(op, fp, &c);
}


} // namespace velk
