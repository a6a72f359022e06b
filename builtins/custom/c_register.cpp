// The custom registers: 32 values that scripts read and set through register.
#include "builtins/custom/custom.h"

namespace velk {

VALUE custom_reg[CUSTOM_REG_MAX + 1];

// Registers start null; a second call releases what the first stored.
void init_custreg(void) {
    for (VALUE &r : custom_reg) {
        freevalue(&r);
        r.type = V_RATIONAL;
        r.subtype = 0;
        r.v_num = qretain(&_qzero_);
    }
}

// The register's value before the call; a second argument becomes its value.
// Pointer values are kept as pointers and never followed here, so a register
// may outlive what one points to.
VALUE c_register(const char *, int count, VALUE **vals) {
    VALUE *nv = vals[0];
    if (nv->type != V_RATIONAL)
        math_error("Non-numeric register number");
    NUMBER *q = nv->v_num;
    if (!qisint(q))
        math_error("Non-integer register number");
    if (qisneg(q))
        math_error("register number < 0");
    if (zge32b(q->num))
        math_error("register is huge");
    HALF reg = q->num.digits[0];
    if (reg > HALF(CUSTOM_REG_MAX))
        math_error("register is larger than CUSTOM_REG_MAX");
    VALUE res;
    copyvalue(&custom_reg[reg], &res);
    if (count > 1) {
        // Copied before the old value goes, in case the argument is that value.
        VALUE now;
        copyvalue(vals[1], &now);
        freevalue(&custom_reg[reg]);
        custom_reg[reg] = now;
    }
    return res;
}

} // namespace velk
