// Shared by the aggregate and block builtins' files only: integer arguments read at
// full width, result values, and values pinned on the value stack across script
// code. Other files include builtins/builtins.h.
#pragma once

#include "builtins/biresult.h"

namespace velk {

// Positions and sizes in memory stay far below this; any integer beyond it in
// magnitude compares with them as it would at full width.
constexpr long SATPOS = 1L << 62;

// New values holding a record the caller hands over.
inline VALUE valueof(LIST *p) { VALUE r{}; r.type = V_LIST; r.v_list = p; return r; }
inline VALUE valueof(MATRIX *p) { VALUE r{}; r.type = V_MATRIX; r.v_mat = p; return r; }
inline VALUE valueof(ASSOC *p) { VALUE r{}; r.type = V_ASSOC; r.v_assoc = p; return r; }
inline VALUE valueof(STRING *p) { VALUE r{}; r.type = V_STRING; r.v_str = p; return r; }
inline VALUE valueof(BLOCK *p) { VALUE r{}; r.type = V_OCTET_BLOCK; r.v_block = p; return r; }
inline VALUE valueof(NBLOCK *p) { VALUE r{}; r.type = V_NBLK; r.v_nblock = p; return r; }
inline VALUE valueof(NUMBER *p) { VALUE r{}; r.type = V_RATIONAL; r.v_num = p; return r; }
inline VALUE numvalue(long n) { return valueof(itoq(n)); }

// The integer z saturated to -SATPOS..SATPOS.
inline long satz(ZVALUE z) {
    FULL mag = z.len > 2 ? ~(FULL)0 : z.digits[0] | (z.len == 2 ? (FULL)z.digits[1] << 32 : 0);
    long n = mag >= (FULL)SATPOS ? SATPOS : (long)mag;
    return z.sign ? -n : n;
}

// Whether v is an integer from lo to hi (each within +-SATPOS), its value in *n.
inline bool intin(const VALUE *v, long lo, long hi, long *n) {
    if (!isinteger(v))
        return false;
    long x = satz(v->v_num->num);
    if (x < lo || x > hi)
        return false;
    *n = x;
    return true;
}

// A copy of v on the value stack, where the reset after a fatal error frees it
// with the rest; the entry stays valid until it is popped (unpin).
inline VALUE *pincopy(VALUE *v) {
    VALUE *e = pushentry();
    copyvalue(v, e);
    return e;
}

// An empty entry on the value stack, to receive a value that must not leak.
inline VALUE *pinslot(void) {
    return pushentry();
}

// Frees and pops the topmost entry.
inline void unpin(void) {
    freevalue(stackptr--);
}

// Pops the topmost entry and hands its value to the caller.
inline VALUE unpinmove(void) {
    return *stackptr--;
}

} // namespace velk
