// Values: the tagged VALUE with its type codes, protection bits and error values,
// and every routine that frees, copies, protects, prints, measures, tests, compares
// and operates on values. Operands are borrowed; results are overwritten without
// being freed, and the caller owns them afterwards.
#pragma once

#include "rational/cmath.h"
#include "values/config.h"

#include <cstddef>
#include <cstdint>

namespace velk {

struct STRING;
// Records of the aggregates and states, each defined in its own header (values/
// list.h, values/matrix.h, values/assoc.h, values/block.h, values/hash.h,
// values/object.h).
struct MATRIX;
struct LIST;
struct ASSOC;
struct OBJECT;
struct HASH;
struct BLOCK;
struct NBLOCK;

typedef unsigned char OCTET;
typedef long FILEID;   // the file table's ids (host/files.h)

// Type codes. ORDER V: typenames follows them.
enum : int16_t {
    V_NULL = 0,          // nothing
    V_INT = 1,           // integer result of an object routine; never stored
    V_RATIONAL = 2,      // NUMBER, shared
    V_COMPLEX = 3,       // COMPLEX, shared
    V_ADDRESS = 4,       // address of another VALUE
    V_STRING = 5,        // STRING, shared
    V_MATRIX = 6,        // owned
    V_LIST = 7,          // owned
    V_ASSOC = 8,         // owned
    V_OBJECT = 9,        // owned
    V_FILE = 10,         // file id
    V_RAND_STATE = 11,   // subtractive-100 state, owned
    V_RANDOM_STATE = 12, // Blum state, owned
    V_CONFIG_STATE = 13, // configuration, owned
    V_HASH_STATE = 14,   // owned
    V_OCTET_BLOCK = 15,  // owned
    V_OCTET = 16,        // one octet inside a block or string
    V_NBLK = 17,         // named-block handle
    V_VPTR = 18,         // pointer to a VALUE
    V_OPTR = 19,         // pointer to an octet
    V_SPTR = 20,         // pointer to a STRING
    V_NPTR = 21,         // pointer to a NUMBER
    V_MAX = V_NPTR,
};

// Protection bits of subtype.
enum : uint16_t {
    V_NOASSIGNTO = 0x01,
    V_NOCHANGE = 0x02,
    V_NOTYPECHANGE = 0x04,
    V_NOERRORVALUE = 0x08,
    V_NOCOPYTO = 0x10,
    V_NORELOCATE = 0x20,
    V_NOASSIGNFROM = 0x40,
    V_NOCOPYFROM = 0x80,
};

// Flags of printvalue.
enum : int {
    PRINT_BRIEF = 1,    // aggregates as their header line only
    PRINT_QUOTED = 2,   // strings in double quotes, null as NULL
};

// A negative type is an error value whose number is -type; its payload is unused.
struct VALUE {
    int16_t type;
    uint16_t subtype;
    union {
        NUMBER *v_num;
        COMPLEX *v_com;
        VALUE *v_addr;
        STRING *v_str;
        MATRIX *v_mat;
        LIST *v_list;
        ASSOC *v_assoc;
        OBJECT *v_obj;
        FILEID v_file;
        RAND *v_rand;
        RANDOM *v_random;
        CONFIG *v_config;
        HASH *v_hash;
        BLOCK *v_block;
        OCTET *v_octet;
        NBLOCK *v_nblock;
        VALUE *v_vptr;
        OCTET *v_optr;
        STRING *v_sptr;
        NUMBER *v_nptr;
        long v_int;
    };
};

inline bool iserrorvalue(const VALUE *v) { return v->type < 0; }
// Null or an error value: what most operators pass through unchanged.
inline bool isnullorerror(const VALUE *v) { return v->type <= 0; }
inline bool isinteger(const VALUE *v) { return v->type == V_RATIONAL && qisint(v->v_num); }

// Error numbers the value operators raise (texts in the message table).
enum : int {
    E_DIVBYZERO = 10001, E_ZERODIVZERO = 10002, E_ADD = 10003, E_SUB = 10004,
    E_MUL = 10005, E_DIV = 10006, E_NEG = 10007, E_SQUARE = 10008, E_INV = 10009,
    E_INCV = 10010, E_DECV = 10011, E_INT = 10012, E_FRAC = 10013, E_CONJ = 10014,
    E_APPR1 = 10015, E_APPR2 = 10016, E_APPR3 = 10017,
    E_ROUND1 = 10018, E_ROUND2 = 10019, E_ROUND3 = 10020,
    E_BROUND1 = 10021, E_BROUND2 = 10022, E_BROUND3 = 10023,
    E_SQRT1 = 10024, E_SQRT2 = 10025, E_SQRT3 = 10026,
    E_ROOT1 = 10027, E_ROOT2 = 10028, E_ROOT3 = 10029,
    E_NORM = 10030, E_SHIFT1 = 10031, E_SHIFT2 = 10032, E_SCALE1 = 10033, E_SCALE2 = 10034,
    E_POWI1 = 10035, E_POWI2 = 10036, E_POWER1 = 10037, E_POWER2 = 10038, E_POWER3 = 10039,
    E_QUO1 = 10040, E_QUO2 = 10041, E_QUO3 = 10042, E_MOD1 = 10043, E_MOD2 = 10044,
    E_MOD3 = 10045, E_SGN = 10046, E_ABS1 = 10047, E_ABS2 = 10048,
    E_STRADD = 10291, E_STRMUL = 10292, E_STRNEG = 10293, E_STRSUB = 10294,
    E_OR = 10300, E_AND = 10301, E_STROR = 10302, E_STRAND = 10303, E_XOR = 10304,
    E_COMP = 10305, E_STRDIFF = 10306, E_STRCOMP = 10307,
    E_CONTENT = 10316, E_HASHOP = 10317, E_STRSHIFT = 10324,
    E_BACKSLASH = 10331, E_SETMINUS = 10332, E_POWER_BIG = 10342, E_ROOT_BIG = 10343,
};

// Object routine numbers. ORDER OBJ: objfuncs (values/object.h) follows them.
enum : int {
    OBJ_PRINT = 0, OBJ_ONE, OBJ_TEST, OBJ_ADD, OBJ_SUB, OBJ_NEG, OBJ_MUL, OBJ_DIV,
    OBJ_INV, OBJ_ABS, OBJ_NORM, OBJ_CONJ, OBJ_POW, OBJ_SGN, OBJ_CMP, OBJ_REL, OBJ_QUO,
    OBJ_MOD, OBJ_INT, OBJ_FRAC, OBJ_INC, OBJ_DEC, OBJ_SQUARE, OBJ_SCALE, OBJ_SHIFT,
    OBJ_ROUND, OBJ_BROUND, OBJ_ROOT, OBJ_SQRT, OBJ_OR, OBJ_AND, OBJ_NOT, OBJ_FACT,
    OBJ_MIN, OBJ_MAX, OBJ_SUM, OBJ_ASSIGN, OBJ_XOR, OBJ_COMP, OBJ_CONTENT, OBJ_HASHOP,
    OBJ_BACKSLASH, OBJ_SETMINUS, OBJ_PLUS, OBJ_MAXFUNC = OBJ_PLUS,
};

// ---- lifecycle (values/value.cpp)
extern const char *const typenames[17];   // codes 0 to 16
const char *typenamestr(int type);         // "unknown" past the table
void freevalue(VALUE *v);
void copyvalue(VALUE *src, VALUE *dst);
void protectvalue(VALUE *v, int sts, int depth);
void copy2octet(VALUE *v, OCTET *op);

// ---- printing (values/valueprint.cpp), through the output channel
void printvalue(VALUE *v, int flags);
void printestr(VALUE *v);

// ---- sizes (values/valuesize.cpp)
long elm_count(VALUE *v);
long lsizeof(VALUE *v);
long memsize(VALUE *v);

// ---- tests, comparison and ordering (values/valuetest.cpp)
int testvalue(VALUE *v);
// Two rationals are compared inline, as often as the interpreter compares numbers;
// every other pair goes to comparevalue_any.
int comparevalue_any(VALUE *v1, VALUE *v2);
inline int comparevalue(VALUE *v1, VALUE *v2) {
    if (v1->type == V_RATIONAL && v2->type == V_RATIONAL)
        return qcmp(v1->v_num, v2->v_num) != 0;
    return comparevalue_any(v1, v2);
}
void relvalue(VALUE *v1, VALUE *v2, VALUE *vres);
int acceptvalue(VALUE *v1, VALUE *v2);
int precvalue(VALUE *v1, VALUE *v2);
// precvalue's order when no "precedes" is defined.
int precorder(VALUE *v1, VALUE *v2);
void sgnvalue(VALUE *v, VALUE *vres);
VALUE signtovalue(int n);
int calluserprint(const char *name, VALUE *v);

// ---- arithmetic operators (values/valueops.cpp)
void negvalue(VALUE *v, VALUE *vres);
void addvalue(VALUE *v1, VALUE *v2, VALUE *vres);
void subvalue(VALUE *v1, VALUE *v2, VALUE *vres);
void mulvalue(VALUE *v1, VALUE *v2, VALUE *vres);
void divvalue(VALUE *v1, VALUE *v2, VALUE *vres);
void squarevalue(VALUE *v, VALUE *vres);
void invertvalue(VALUE *v, VALUE *vres);
void powvalue(VALUE *v1, VALUE *v2, VALUE *vres);
void powervalue(VALUE *v1, VALUE *v2, VALUE *v3, VALUE *vres);
void quovalue(VALUE *v1, VALUE *v2, VALUE *v3, VALUE *vres);
void modvalue(VALUE *v1, VALUE *v2, VALUE *v3, VALUE *vres);
void intvalue(VALUE *v, VALUE *vres);
void fracvalue(VALUE *v, VALUE *vres);
void incvalue(VALUE *v, VALUE *vres);
void decvalue(VALUE *v, VALUE *vres);
void conjvalue(VALUE *v, VALUE *vres);
void absvalue(VALUE *v1, VALUE *v2, VALUE *vres);
void normvalue(VALUE *v, VALUE *vres);
void sqrtvalue(VALUE *v1, VALUE *v2, VALUE *v3, VALUE *vres);
void rootvalue(VALUE *v1, VALUE *v2, VALUE *v3, VALUE *vres);
void apprvalue(VALUE *v1, VALUE *v2, VALUE *v3, VALUE *vres);
void roundvalue(VALUE *v1, VALUE *v2, VALUE *v3, VALUE *vres);
void broundvalue(VALUE *v1, VALUE *v2, VALUE *v3, VALUE *vres);
void shiftvalue(VALUE *v1, VALUE *v2, int rightshift, VALUE *vres);
void scalevalue(VALUE *v1, VALUE *v2, VALUE *vres);

// ---- bitwise operators (values/valuebits.cpp)
void andvalue(VALUE *v1, VALUE *v2, VALUE *vres);
void orvalue(VALUE *v1, VALUE *v2, VALUE *vres);
void xorvalue(VALUE *v1, VALUE *v2, VALUE *vres);
void setminusvalue(VALUE *v1, VALUE *v2, VALUE *vres);
void hashopvalue(VALUE *v1, VALUE *v2, VALUE *vres);
void compvalue(VALUE *v, VALUE *vres);
void contentvalue(VALUE *v, VALUE *vres);
void backslashvalue(VALUE *v, VALUE *vres);

// ---- depth guard (values/valuenest.cpp)
// Every walk that recurses once per nesting level of aggregates (copy, compare,
// test, print, sizes, protect, and the aggregate steps' own walks) enters one level
// per aggregate and leaves it on return. Too many levels, or too little C stack
// left for another one, is the fatal error "Values nested too deeply". Freeing
// never recurses (it keeps a work list) and never meets the guard.
constexpr long MAXNEST = 10000;
extern long nestdepth;
void nest_enter(void);
inline void nest_leave(void) { nestdepth--; }
// freevalue's release of an aggregate payload: a release inside another one is
// queued on a work list instead of recursing.
void nest_free(int16_t type, void *agg);
// Forgets levels left open by a fatal error that unwound a walk, and any release
// it interrupted; the host's re-initialisation after a jump back calls it.
void nest_reset(void);

// ---- keeping aggregates across script code and fatal errors (values/valuekeep.cpp)
// An aggregate under construction is kept (keep_result) until it is complete, so
// that a fatal error striking midway (an element error past errmax, an interrupt,
// script code that fails) leaves it to be released later instead of leaked. A walk
// that runs script code (searches, sorts, printing, comparison, element-wise
// operators that may reach object routines) holds its aggregate (keep_hold), so
// that a release asked for meanwhile waits for the walk to end; the other operands
// it reads again are copied (keep_copy). Entries form one stack, ended in reverse
// order by keep_end; entries that a fatal error left open are ended by nest_reset,
// which the host calls after every jump back (kept results are released, holds let
// go, copies and memory freed). type is V_LIST, V_MATRIX or V_OBJECT.
void keep_result(int16_t type, void *agg);
void keep_hold(int16_t type, void *agg);
// An object's release asks this first: true when a walk holds the object, whose
// last hold then releases it; false when the release goes ahead.
bool keep_deferfree(int16_t type, void *agg);
void keep_end(void);
// Whether the release of the aggregate that the topmost entry holds came while it
// was held (the entry's end then releases it).
bool keep_released(void);
// A copy of an operand that a walk reads again after script code has run (the
// number an element-wise operator applies to every element): script code may
// release the caller's value meanwhile, never the copy. Ended with keep_end (also
// for null, which gives null).
VALUE *keep_copy(VALUE *v);
// A null value that a fold builds across script code (its sum or extreme so far),
// freed by the reset if a fatal error ends the fold; keep_take moves it out and
// ends the entry.
VALUE *keep_value(void);
// The same in storage of the caller's, made null: no allocation, for walks that
// open one at every level. The storage must outlive the entry, also when a fatal
// error leaves the entry to the reset.
VALUE *keep_slot(VALUE *slot);
VALUE keep_take(VALUE *v);
// A scratch array of at least n pointers for one walk, ended with keep_end; null,
// with no entry opened, when there is no memory for it.
void **keep_scratch(long n);
// n octets (at least one) of plain memory for a walk across script code, ended with
// keep_end, which frees it. No memory is the fatal error "Not enough memory".
void *keep_alloc(size_t n);
// n integers (n >= 1), each 0, for exact arithmetic that an interrupt or a failed
// allocation may cut short: keep_end or the reset releases each with its digits,
// so a slot must hold 0 or an integer of its own. No memory is the fatal error
// "Not enough memory".
ZVALUE *keep_ints(long n);
void keep_reset(void);
// Calls fn on every value the stack keeps where no walk of the live values looks:
// copies, fold values, results under construction and held aggregates (as values
// of their type).
void keep_visit(void (*fn)(VALUE *v, void *arg), void *arg);

} // namespace velk
