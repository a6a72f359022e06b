// The opcode table: one row per opcode in number order (ORDER OP), with the name
// listings print, the operand kind that tells the loop how to call the handler, and
// the handler. Each row's comment gives its effect on the value stack (operands
// before the arrow, the top on the right).
#include "engine/engine.h"

#include <cstddef>

namespace velk {

// X(opcode, operand kind, handler)
#define VELK_OPCODES(X) \
    X(NOP,         NONE,   o_nop)           /* - */ \
    X(LOCALADDR,   LOCAL,  o_localaddr)     /* -> &local n */ \
    X(GLOBALADDR,  GLOBAL, o_globaladdr)    /* -> &variable */ \
    X(PARAMADDR,   PARAM,  o_paramaddr)     /* -> &argument n */ \
    X(LOCALVALUE,  LOCAL,  o_localvalue)    /* -> local n */ \
    X(GLOBALVALUE, GLOBAL, o_globalvalue)   /* -> variable */ \
    X(PARAMVALUE,  PARAM,  o_paramvalue)    /* -> argument n */ \
    X(NUMBER,      ONE,    o_number)        /* -> constant n */ \
    X(INDEXADDR,   TWO,    o_indexaddr)     /* var i1..in -> &element (operand 2: written) */ \
    X(PRINTRESULT, NONE,   o_printresult)   /* v -> (printed at top level) */ \
    X(ASSIGN,      NONE,   o_assign)        /* var v -> var */ \
    X(ADD,         NONE,   o_add)           /* a b -> a + b */ \
    X(SUB,         NONE,   o_sub)           /* a b -> a - b */ \
    X(MUL,         NONE,   o_mul)           /* a b -> a * b */ \
    X(DIV,         NONE,   o_div)           /* a b -> a / b */ \
    X(MOD,         NONE,   o_mod)           /* a b -> a % b */ \
    X(SAVE,        NONE,   o_save)          /* v -> v (a copy saved in the function) */ \
    X(NEGATE,      NONE,   o_negate)        /* a -> -a */ \
    X(INVERT,      NONE,   o_invert)        /* a -> 1/a */ \
    X(INT,         NONE,   o_int)           /* a -> int(a) */ \
    X(FRAC,        NONE,   o_frac)          /* a -> frac(a) */ \
    X(NUMERATOR,   NONE,   o_numerator)     /* a -> num(a) */ \
    X(DENOMINATOR, NONE,   o_denominator)   /* a -> den(a) */ \
    X(DUPLICATE,   NONE,   o_duplicate)     /* a -> a a (the entry itself) */ \
    X(POP,         NONE,   o_pop)           /* a -> */ \
    X(RETURN,      RETURN, nullptr)         /* v -> (the loop returns v) */ \
    X(JUMPZ,       JUMP,   o_jumpz)         /* c -> ; jumps when c is false */ \
    X(JUMPNZ,      JUMP,   o_jumpnz)        /* c -> ; jumps when c is true */ \
    X(JUMP,        JUMP,   o_jump)          /* - ; jumps */ \
    X(USERCALL,    TWO,    o_usercall)      /* a1..an -> f(a1..an) */ \
    X(GETVALUE,    NONE,   o_getvalue)      /* &v -> v */ \
    X(EQ,          NONE,   o_eq)            /* a b -> a == b */ \
    X(NE,          NONE,   o_ne)            /* a b -> a != b */ \
    X(LE,          NONE,   o_le)            /* a b -> a <= b */ \
    X(GE,          NONE,   o_ge)            /* a b -> a >= b */ \
    X(LT,          NONE,   o_lt)            /* a b -> a < b */ \
    X(GT,          NONE,   o_gt)            /* a b -> a > b */ \
    X(PREINC,      NONE,   o_preinc)        /* &v -> &v (v + 1) */ \
    X(PREDEC,      NONE,   o_predec)        /* &v -> &v (v - 1) */ \
    X(POSTINC,     NONE,   o_postinc)       /* &v -> old &v (v + 1) */ \
    X(POSTDEC,     NONE,   o_postdec)       /* &v -> old &v (v - 1) */ \
    X(DEBUG,       ONE,    o_debug)         /* - (line n) */ \
    X(PRINT,       ONE,    o_print)         /* v -> (printed with flags n) */ \
    X(ASSIGNPOP,   NONE,   o_assignpop)     /* var v -> */ \
    X(ZERO,        NONE,   o_zero)          /* -> 0 */ \
    X(ONE,         NONE,   o_one)           /* -> 1 */ \
    X(PRINTEOL,    NONE,   o_printeol)      /* - (newline) */ \
    X(PRINTSPACE,  NONE,   o_printspace)    /* - (space) */ \
    X(PRINTSTR,    ONE,    o_printstr)      /* - (string constant n printed) */ \
    X(DUPVALUE,    NONE,   o_dupvalue)      /* a -> a value(a) */ \
    X(OLDVALUE,    NONE,   o_oldvalue)      /* -> &oldvalue */ \
    X(QUO,         NONE,   o_quo)           /* a b -> a // b */ \
    X(POWER,       NONE,   o_power)         /* a b -> a ^ b */ \
    X(QUIT,        ONE,    o_quit)          /* - (stops every running function) */ \
    X(CALL,        TWO,    o_call)          /* a1..an -> builtin(a1..an) */ \
    X(GETEPSILON,  NONE,   o_getepsilon)    /* -> epsilon */ \
    X(AND,         NONE,   o_and)           /* a b -> a & b */ \
    X(OR,          NONE,   o_or)            /* a b -> a | b */ \
    X(NOT,         NONE,   o_not)           /* a -> !a */ \
    X(ABS,         NONE,   o_abs)           /* a e -> abs(a, e) */ \
    X(SGN,         NONE,   o_sgn)           /* a -> sgn(a) */ \
    X(ISINT,       NONE,   o_isint)         /* a -> isint(a) */ \
    X(CONDORJUMP,  JUMP,   o_condorjump)    /* c -> c and jumps when true; c -> when false */ \
    X(CONDANDJUMP, JUMP,   o_condandjump)   /* c -> c and jumps when false; c -> when true */ \
    X(SQUARE,      NONE,   o_square)        /* a -> a^2 */ \
    X(STRING,      ONE,    o_string)        /* -> string constant n */ \
    X(ISNUM,       NONE,   o_isnum)         /* a -> isnum(a) */ \
    X(UNDEF,       NONE,   o_undef)         /* -> null */ \
    X(ISNULL,      NONE,   o_isnull)        /* a -> isnull(a) */ \
    X(ARGVALUE,    ARGS,   o_argvalue)      /* n -> argument n, or the argument count for 0 */ \
    X(MATCREATE,   ONE,    o_matcreate)     /* lo1 hi1..lon hin -> matrix of n dimensions */ \
    X(ISMAT,       NONE,   o_ismat)         /* a -> ismat(a) */ \
    X(ISSTR,       NONE,   o_isstr)         /* a -> isstr(a) */ \
    X(GETCONFIG,   NONE,   o_getconfig)     /* name -> config(name) */ \
    X(LEFTSHIFT,   NONE,   o_leftshift)     /* a b -> a << b */ \
    X(RIGHTSHIFT,  NONE,   o_rightshift)    /* a b -> a >> b */ \
    X(CASEJUMP,    JUMP,   o_casejump)      /* s c -> s, jumps when they differ; s c -> when equal */ \
    X(ISODD,       NONE,   o_isodd)         /* a -> isodd(a) */ \
    X(ISEVEN,      NONE,   o_iseven)        /* a -> iseven(a) */ \
    X(FIADDR,      NONE,   o_fiaddr)        /* &a i -> &a[[i]] */ \
    X(FIVALUE,     NONE,   o_fivalue)       /* &a i -> a[[i]] */ \
    X(ISREAL,      NONE,   o_isreal)        /* a -> isreal(a) */ \
    X(IMAGINARY,   ONE,    o_imaginary)     /* -> constant n times i */ \
    X(RE,          NONE,   o_re)            /* a -> re(a) */ \
    X(IM,          NONE,   o_im)            /* a -> im(a) */ \
    X(CONJUGATE,   NONE,   o_conjugate)     /* a -> conj(a) */ \
    X(OBJCREATE,   ONE,    o_objcreate)     /* -> new object of type n */ \
    X(ISOBJ,       NONE,   o_isobj)         /* a -> isobj(a) */ \
    X(NORM,        NONE,   o_norm)          /* a -> norm(a) */ \
    X(ELEMADDR,    ONE,    o_elemaddr)      /* a -> &element n of a */ \
    X(ELEMVALUE,   ONE,    o_elemvalue)     /* a -> element n of a */ \
    X(ISTYPE,      NONE,   o_istype)        /* a b -> istype(a, b) */ \
    X(SCALE,       NONE,   o_scale)         /* a b -> scale(a, b) */ \
    X(ISLIST,      NONE,   o_islist)        /* a -> islist(a) */ \
    X(SWAP,        NONE,   o_swap)          /* &a &b -> null (values exchanged) */ \
    X(ISSIMPLE,    NONE,   o_issimple)      /* a -> issimple(a) */ \
    X(CMP,         NONE,   o_cmp)           /* a b -> cmp(a, b) */ \
    X(SETCONFIG,   NONE,   o_setconfig)     /* name v -> old value of config(name) */ \
    X(SETEPSILON,  NONE,   o_setepsilon)    /* e -> old epsilon */ \
    X(ISFILE,      NONE,   o_isfile)        /* a -> isfile(a) */ \
    X(ISASSOC,     NONE,   o_isassoc)       /* a -> isassoc(a) */ \
    X(INITSTATIC,  STATIC, o_nop)           /* - (runs once, then becomes JUMP n) */ \
    X(ELEMINIT,    ONE,    o_eleminit)      /* s v -> s (v stored at position n) */ \
    X(ISCONFIG,    NONE,   o_isconfig)      /* a -> isconfig(a) */ \
    X(ISHASH,      NONE,   o_ishash)        /* a -> ishash(a) */ \
    X(ISRAND,      NONE,   o_isrand)        /* a -> isrand(a) */ \
    X(ISRANDOM,    NONE,   o_israndom)      /* a -> israndom(a) */ \
    X(SHOW,        ONE,    o_show)          /* - (listing n) */ \
    X(INITFILL,    NONE,   o_initfill)      /* m v -> m (every element v) */ \
    X(ASSIGNBACK,  NONE,   o_assignback)    /* v var -> var */ \
    X(TEST,        NONE,   o_test)          /* a -> test(a) */ \
    X(ISDEFINED,   NONE,   o_isdefined)     /* name -> isdefined(name) */ \
    X(ISOBJTYPE,   NONE,   o_isobjtype)     /* name -> isobjtype(name) */ \
    X(ISBLK,       NONE,   o_isblk)         /* a -> isblk(a) */ \
    X(PTR,         NONE,   o_ptr)           /* &v -> pointer to v */ \
    X(DEREF,       NONE,   o_deref)         /* p -> *p */ \
    X(ISOCTET,     NONE,   o_isoctet)       /* a -> isoctet(a) */ \
    X(ISPTR,       NONE,   o_isptr)         /* a -> isptr(a) */ \
    X(SAVEVAL,     NONE,   o_saveval)       /* v -> null (savevalflag = test(v)) */ \
    X(LINKS,       NONE,   o_links)         /* a -> links(a) */ \
    X(BIT,         NONE,   o_bit)           /* a n -> bit(a, n) */ \
    X(COMP,        NONE,   o_comp)          /* a -> ~a */ \
    X(XOR,         NONE,   o_xor)           /* a b -> a ~ b */ \
    X(HIGHBIT,     NONE,   o_highbit)       /* a -> highbit(a) */ \
    X(LOWBIT,      NONE,   o_lowbit)        /* a -> lowbit(a) */ \
    X(CONTENT,     NONE,   o_content)       /* a -> #a */ \
    X(HASHOP,      NONE,   o_hashop)        /* a b -> a # b */ \
    X(BACKSLASH,   NONE,   o_backslash)     /* a -> backslash a */ \
    X(SETMINUS,    NONE,   o_setminus)      /* a b -> a backslash b */ \
    X(PLUS,        NONE,   o_plus)          /* a -> +a */ \
    X(JUMPNN,      JUMP,   o_jumpnn)        /* &p -> when p is null; &p -> and jumps otherwise */ \
    X(ABORT,       ONE,    o_abort)         /* - (stops every running function and the reader) */

// Handler declarations, each of the type its kind calls; a mismatch with the
// definition in engine/op*.cpp fails to link.
#define DECL_NONE(h) OPNONE h;
#define DECL_ONE(h) OPONE h;
#define DECL_TWO(h) OPTWO h;
#define DECL_JUMP(h) OPJUMP h;
#define DECL_GLOBAL(h) OPGLOBAL h;
#define DECL_PARAM(h) OPPARAM h;
#define DECL_LOCAL(h) OPLOCAL h;
#define DECL_ARGS(h) OPARGS h;
#define DECL_RETURN(h)
#define DECL_STATIC(h)
#define OPDECL(op, kind, h) DECL_##kind(h)
VELK_OPCODES(OPDECL)

namespace {

template <int K> struct KINDHANDLER;
template <> struct KINDHANDLER<OPK_NONE> { typedef OPNONE *type; };
template <> struct KINDHANDLER<OPK_ONE> { typedef OPONE *type; };
template <> struct KINDHANDLER<OPK_TWO> { typedef OPTWO *type; };
template <> struct KINDHANDLER<OPK_JUMP> { typedef OPJUMP *type; };
template <> struct KINDHANDLER<OPK_RETURN> { typedef std::nullptr_t type; };
template <> struct KINDHANDLER<OPK_GLOBAL> { typedef OPGLOBAL *type; };
template <> struct KINDHANDLER<OPK_PARAM> { typedef OPPARAM *type; };
template <> struct KINDHANDLER<OPK_LOCAL> { typedef OPLOCAL *type; };
template <> struct KINDHANDLER<OPK_ARGS> { typedef OPARGS *type; };
template <> struct KINDHANDLER<OPK_STATIC> { typedef OPNONE *type; };

// A row whose handler has the type its kind calls, or a compile error.
template <int K>
constexpr OPCODEDEF oprow(const char *name, typename KINDHANDLER<K>::type h) {
    OPHANDLER u{};
    if constexpr (K == OPK_NONE || K == OPK_STATIC)
        u.none = h;
    else if constexpr (K == OPK_ONE)
        u.one = h;
    else if constexpr (K == OPK_TWO)
        u.two = h;
    else if constexpr (K == OPK_JUMP)
        u.jump = h;
    else if constexpr (K == OPK_GLOBAL)
        u.global = h;
    else if constexpr (K == OPK_PARAM)
        u.param = h;
    else if constexpr (K == OPK_LOCAL)
        u.local = h;
    else if constexpr (K == OPK_ARGS)
        u.args = h;
    return OPCODEDEF{u, K, name};
}

#define OPNUM(op, kind, h) OP_##op,
constexpr int roworder[] = {VELK_OPCODES(OPNUM)};

consteval bool inorder() {
    for (int i = 0; i < OPCODE_COUNT; i++)
        if (roworder[i] != i)
            return false;
    return true;
}

} // namespace

#define OPROW(op, kind, h) oprow<OPK_##kind>(#op, h),
constexpr OPCODEDEF opcodetable[OPCODE_COUNT] = {VELK_OPCODES(OPROW)};

static_assert(sizeof(roworder) / sizeof(roworder[0]) == OPCODE_COUNT, "one row per opcode");
static_assert(inorder(), "rows in opcode-number order");
static_assert(opcodetable[OP_INITSTATIC].handler.none == opcodetable[OP_NOP].handler.none);
static_assert(opcodetable[OP_RETURN].handler.none == nullptr);

int opcodewidth(int32_t kind) {
    switch (kind) {
    case OPK_NONE:
    case OPK_RETURN:
    case OPK_ARGS:
        return 1;
    case OPK_ONE:
    case OPK_JUMP:
    case OPK_GLOBAL:
    case OPK_PARAM:
    case OPK_LOCAL:
    case OPK_STATIC:
        return 2;
    case OPK_TWO:
        return 3;
    }
    return 0;
}

} // namespace velk
