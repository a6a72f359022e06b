// Opcode handlers for the value operators, comparisons, unary operators, bit
// opcodes and predicates.
#include "engine/engine.h"

namespace velk {

// Not built yet: each stops through seam_opcode until the opcode step fills it in.
void o_add(FUNCDEF *fp) { opcodelater(OP_ADD, fp); }
void o_sub(FUNCDEF *fp) { opcodelater(OP_SUB, fp); }
void o_mul(FUNCDEF *fp) { opcodelater(OP_MUL, fp); }
void o_div(FUNCDEF *fp) { opcodelater(OP_DIV, fp); }
void o_mod(FUNCDEF *fp) { opcodelater(OP_MOD, fp); }
void o_negate(FUNCDEF *fp) { opcodelater(OP_NEGATE, fp); }
void o_invert(FUNCDEF *fp) { opcodelater(OP_INVERT, fp); }
void o_int(FUNCDEF *fp) { opcodelater(OP_INT, fp); }
void o_frac(FUNCDEF *fp) { opcodelater(OP_FRAC, fp); }
void o_numerator(FUNCDEF *fp) { opcodelater(OP_NUMERATOR, fp); }
void o_denominator(FUNCDEF *fp) { opcodelater(OP_DENOMINATOR, fp); }
void o_eq(FUNCDEF *fp) { opcodelater(OP_EQ, fp); }
void o_ne(FUNCDEF *fp) { opcodelater(OP_NE, fp); }
void o_le(FUNCDEF *fp) { opcodelater(OP_LE, fp); }
void o_ge(FUNCDEF *fp) { opcodelater(OP_GE, fp); }
void o_lt(FUNCDEF *fp) { opcodelater(OP_LT, fp); }
void o_gt(FUNCDEF *fp) { opcodelater(OP_GT, fp); }
void o_quo(FUNCDEF *fp) { opcodelater(OP_QUO, fp); }
void o_power(FUNCDEF *fp) { opcodelater(OP_POWER, fp); }
void o_and(FUNCDEF *fp) { opcodelater(OP_AND, fp); }
void o_or(FUNCDEF *fp) { opcodelater(OP_OR, fp); }
void o_not(FUNCDEF *fp) { opcodelater(OP_NOT, fp); }
void o_abs(FUNCDEF *fp) { opcodelater(OP_ABS, fp); }
void o_sgn(FUNCDEF *fp) { opcodelater(OP_SGN, fp); }
void o_isint(FUNCDEF *fp) { opcodelater(OP_ISINT, fp); }
void o_square(FUNCDEF *fp) { opcodelater(OP_SQUARE, fp); }
void o_isnum(FUNCDEF *fp) { opcodelater(OP_ISNUM, fp); }
void o_isnull(FUNCDEF *fp) { opcodelater(OP_ISNULL, fp); }
void o_ismat(FUNCDEF *fp) { opcodelater(OP_ISMAT, fp); }
void o_isstr(FUNCDEF *fp) { opcodelater(OP_ISSTR, fp); }
void o_leftshift(FUNCDEF *fp) { opcodelater(OP_LEFTSHIFT, fp); }
void o_rightshift(FUNCDEF *fp) { opcodelater(OP_RIGHTSHIFT, fp); }
void o_isodd(FUNCDEF *fp) { opcodelater(OP_ISODD, fp); }
void o_iseven(FUNCDEF *fp) { opcodelater(OP_ISEVEN, fp); }
void o_isreal(FUNCDEF *fp) { opcodelater(OP_ISREAL, fp); }
void o_re(FUNCDEF *fp) { opcodelater(OP_RE, fp); }
void o_im(FUNCDEF *fp) { opcodelater(OP_IM, fp); }
void o_conjugate(FUNCDEF *fp) { opcodelater(OP_CONJUGATE, fp); }
void o_isobj(FUNCDEF *fp) { opcodelater(OP_ISOBJ, fp); }
void o_norm(FUNCDEF *fp) { opcodelater(OP_NORM, fp); }
void o_istype(FUNCDEF *fp) { opcodelater(OP_ISTYPE, fp); }
void o_scale(FUNCDEF *fp) { opcodelater(OP_SCALE, fp); }
void o_islist(FUNCDEF *fp) { opcodelater(OP_ISLIST, fp); }
void o_issimple(FUNCDEF *fp) { opcodelater(OP_ISSIMPLE, fp); }
void o_cmp(FUNCDEF *fp) { opcodelater(OP_CMP, fp); }
void o_isfile(FUNCDEF *fp) { opcodelater(OP_ISFILE, fp); }
void o_isassoc(FUNCDEF *fp) { opcodelater(OP_ISASSOC, fp); }
void o_isconfig(FUNCDEF *fp) { opcodelater(OP_ISCONFIG, fp); }
void o_ishash(FUNCDEF *fp) { opcodelater(OP_ISHASH, fp); }
void o_isrand(FUNCDEF *fp) { opcodelater(OP_ISRAND, fp); }
void o_israndom(FUNCDEF *fp) { opcodelater(OP_ISRANDOM, fp); }
void o_test(FUNCDEF *fp) { opcodelater(OP_TEST, fp); }
void o_isdefined(FUNCDEF *fp) { opcodelater(OP_ISDEFINED, fp); }
void o_isobjtype(FUNCDEF *fp) { opcodelater(OP_ISOBJTYPE, fp); }
void o_isblk(FUNCDEF *fp) { opcodelater(OP_ISBLK, fp); }
void o_isoctet(FUNCDEF *fp) { opcodelater(OP_ISOCTET, fp); }
void o_isptr(FUNCDEF *fp) { opcodelater(OP_ISPTR, fp); }
void o_links(FUNCDEF *fp) { opcodelater(OP_LINKS, fp); }
void o_bit(FUNCDEF *fp) { opcodelater(OP_BIT, fp); }
void o_comp(FUNCDEF *fp) { opcodelater(OP_COMP, fp); }
void o_xor(FUNCDEF *fp) { opcodelater(OP_XOR, fp); }
void o_highbit(FUNCDEF *fp) { opcodelater(OP_HIGHBIT, fp); }
void o_lowbit(FUNCDEF *fp) { opcodelater(OP_LOWBIT, fp); }
void o_content(FUNCDEF *fp) { opcodelater(OP_CONTENT, fp); }
void o_hashop(FUNCDEF *fp) { opcodelater(OP_HASHOP, fp); }
void o_backslash(FUNCDEF *fp) { opcodelater(OP_BACKSLASH, fp); }
void o_setminus(FUNCDEF *fp) { opcodelater(OP_SETMINUS, fp); }
void o_plus(FUNCDEF *fp) { opcodelater(OP_PLUS, fp); }

} // namespace velk
