// Builtin functions: the builtin table (one row per builtin, in the order whose row
// numbers compiled code stores), the dispatcher that the CALL opcode hands a call
// to, the compiler's look-ups and argument-count check, the listing, and the
// handlers of every family, one file per family.
#pragma once

#include "engine/engine.h"
#include "values/str.h"
#include "values/value.h"

#include <cstdint>

namespace velk {

constexpr int MAXBUILTINARGS = 1024;   // most arguments of any call; rows that take any number
constexpr long NBUILTINS = 304;        // rows before the null row

// Row flags.
enum : int16_t {
    BF_EPSILON = 1,   // a call short of the maximum count gets conf's epsilon appended
    BF_ADDRESS = 2,   // address arguments reach the handler as they are
};

// How a handler takes its arguments: exactly 0 to 4 pointers, or the count and an
// array of them (HF_ARRAY). The row's counts and flags decide which, and the table
// checks each row's handler against them when it is compiled. Handlers borrow
// their arguments (never free or keep them); a numeric handler returns one new
// reference, never null; a value handler returns a value its caller owns.
enum : int8_t { HF_NONE = -1, HF_ARRAY = 5 };

struct NUMHANDLER {
    int8_t form;
    union {
        NUMBER *(*f0)(void);
        NUMBER *(*f1)(NUMBER *);
        NUMBER *(*f2)(NUMBER *, NUMBER *);
        NUMBER *(*f3)(NUMBER *, NUMBER *, NUMBER *);
        NUMBER *(*f4)(NUMBER *, NUMBER *, NUMBER *, NUMBER *);
        NUMBER *(*fa)(int, NUMBER **);
    };
    constexpr NUMHANDLER() : form(HF_NONE), f0(nullptr) {}
    constexpr NUMHANDLER(NUMBER *(*f)(void)) : form(0), f0(f) {}
    constexpr NUMHANDLER(NUMBER *(*f)(NUMBER *)) : form(1), f1(f) {}
    constexpr NUMHANDLER(NUMBER *(*f)(NUMBER *, NUMBER *)) : form(2), f2(f) {}
    constexpr NUMHANDLER(NUMBER *(*f)(NUMBER *, NUMBER *, NUMBER *)) : form(3), f3(f) {}
    constexpr NUMHANDLER(NUMBER *(*f)(NUMBER *, NUMBER *, NUMBER *, NUMBER *))
        : form(4), f4(f) {}
    constexpr NUMHANDLER(NUMBER *(*f)(int, NUMBER **)) : form(HF_ARRAY), fa(f) {}
};

struct VALHANDLER {
    int8_t form;
    union {
        VALUE (*f1)(VALUE *);
        VALUE (*f2)(VALUE *, VALUE *);
        VALUE (*f3)(VALUE *, VALUE *, VALUE *);
        VALUE (*f4)(VALUE *, VALUE *, VALUE *, VALUE *);
        VALUE (*fa)(int, VALUE **);
    };
    constexpr VALHANDLER() : form(HF_NONE), f1(nullptr) {}
    constexpr VALHANDLER(VALUE (*f)(VALUE *)) : form(1), f1(f) {}
    constexpr VALHANDLER(VALUE (*f)(VALUE *, VALUE *)) : form(2), f2(f) {}
    constexpr VALHANDLER(VALUE (*f)(VALUE *, VALUE *, VALUE *)) : form(3), f3(f) {}
    constexpr VALHANDLER(VALUE (*f)(VALUE *, VALUE *, VALUE *, VALUE *)) : form(4), f4(f) {}
    constexpr VALHANDLER(VALUE (*f)(int, VALUE **)) : form(HF_ARRAY), fa(f) {}
};

// One row of builtintable. A row has at most one handler; a row without either is
// compiled to its opcode and never called.
struct BUILTINENTRY {
    const char *b_name;      // the name in scripts; null in the row after the last
    int16_t b_minargs;
    int16_t b_maxargs;       // MAXBUILTINARGS for rows that take any number
    int16_t b_flags;         // BF_*
    int16_t b_opcode;        // opcode the compiler emits instead of a call; 0 for none
    NUMHANDLER b_numfunc;    // takes rationals only
    VALHANDLER b_valfunc;    // takes any values
    const char *b_desc;      // the listing's line; "\n\t\t\t" continues it on a second
};

// Rows 0 to NBUILTINS - 1, then the null row. ORDER BUILTIN: a row's number is
// stored in compiled code, so rows are never moved or removed.
extern const BUILTINENTRY builtintable[NBUILTINS + 1];

// ---- dispatcher (builtins/bicall.cpp)
// Calls builtin index with the argcount values ending at stck (the first argument
// deepest) and returns its result, which the caller owns; the arguments stay the
// caller's. A bad index or count, and a non-rational argument of a numeric row,
// are fatal.
VALUE callbuiltin(long index, int argcount, VALUE *stck);
// The same for a row that the caller gives instead of a row number.
VALUE callbuiltinentry(const BUILTINENTRY &b, int argcount, VALUE *stck);
// Argument i of the running handler, whose argument pointers are vals, checked
// live first: for handlers that read an argument after script code ran (object
// routines, accept), which may have released the storage it lies in (a released
// one is the fatal error). vals[i] is brought up to date. An array the dispatcher
// did not make is taken as it is.
VALUE *livearg(VALUE **vals, int i);

// ---- look-ups and the compile-time check (builtins/bitable.cpp)
long findbuiltin(const char *name);       // row number, or -1
const char *nameofbuiltin(long index);    // "" past the table
int opcodeofbuiltin(long index);          // 0 for none and past the table
// Reports a count outside the row's range as a compile error (skip token 0); an
// unknown index is fatal.
void checkbuiltincall(long index, int argcount);

// ---- listing (builtins/bilist.cpp)
// Writes every row's name, counts and description to standard output; on a
// terminal it waits for a key every 32 rows (ESC ends the listing).
void listbuiltins(void);

// ---- handlers, one block per family file
// The 25 rows whose handler is a rational function call it directly (rational/).
// A family not built yet defines its handlers as calls of bi_unbuilt, the fatal
// error "Builtin function <name> is not available".
[[noreturn]] void bi_unbuilt(const char *name);

// ---- transcendental functions (builtins/bi_trans.cpp)
VALUE bi_acos(int, VALUE **);
VALUE bi_acosh(int, VALUE **);
VALUE bi_acot(int, VALUE **);
VALUE bi_acoth(int, VALUE **);
VALUE bi_acsc(int, VALUE **);
VALUE bi_acsch(int, VALUE **);
VALUE bi_agd(int, VALUE **);
VALUE bi_arg(int, VALUE **);
VALUE bi_asec(int, VALUE **);
VALUE bi_asech(int, VALUE **);
VALUE bi_asin(int, VALUE **);
VALUE bi_asinh(int, VALUE **);
VALUE bi_atan(int, VALUE **);
VALUE bi_atanh(int, VALUE **);
VALUE bi_cos(int, VALUE **);
VALUE bi_cosh(int, VALUE **);
VALUE bi_cot(int, VALUE **);
VALUE bi_coth(int, VALUE **);
VALUE bi_csc(int, VALUE **);
VALUE bi_csch(int, VALUE **);
VALUE bi_exp(int, VALUE **);
VALUE bi_gd(int, VALUE **);
VALUE bi_ln(int, VALUE **);
VALUE bi_log(int, VALUE **);
NUMBER *bi_ltol(NUMBER *, NUMBER *);
VALUE bi_polar(int, VALUE **);
VALUE bi_sec(int, VALUE **);
VALUE bi_sech(int, VALUE **);
VALUE bi_sin(int, VALUE **);
VALUE bi_sinh(int, VALUE **);
VALUE bi_tan(int, VALUE **);
VALUE bi_tanh(int, VALUE **);

// ---- numbers: extremes, sums, rounding, roots, digits (builtins/bi_numeric.cpp)
VALUE bi_appr(int, VALUE **);
VALUE bi_avg(int, VALUE **);
VALUE bi_bround(int, VALUE **);
NUMBER *bi_btrunc(int, NUMBER **);
VALUE bi_ceil(VALUE *);
NUMBER *bi_cfappr(int, NUMBER **);
NUMBER *bi_cfsim(int, NUMBER **);
VALUE bi_digit(int, VALUE **);
VALUE bi_digits(int, VALUE **);
VALUE bi_floor(VALUE *);
VALUE bi_hmean(int, VALUE **);
VALUE bi_ilog(VALUE *, VALUE *);
VALUE bi_ilog10(VALUE *);
VALUE bi_ilog2(VALUE *);
VALUE bi_max(int, VALUE **);
VALUE bi_min(int, VALUE **);
VALUE bi_mmin(VALUE *, VALUE *);
VALUE bi_mod(int, VALUE **);
VALUE bi_places(int, VALUE **);
VALUE bi_poly(int, VALUE **);
VALUE bi_power(int, VALUE **);
VALUE bi_quo(int, VALUE **);
VALUE bi_quomod(int, VALUE **);
VALUE bi_root(int, VALUE **);
VALUE bi_round(int, VALUE **);
VALUE bi_sqrt(int, VALUE **);
VALUE bi_ssq(int, VALUE **);
VALUE bi_sum(int, VALUE **);
NUMBER *bi_trunc(int, NUMBER **);
VALUE bi_xor(int, VALUE **);

// ---- number theory and the random generators (builtins/bi_ntheory.cpp, bi_random.cpp)
VALUE bi_bernoulli(VALUE *);
VALUE bi_catalan(VALUE *);
VALUE bi_comb(VALUE *, VALUE *);
VALUE bi_euler(VALUE *);
VALUE bi_fact(VALUE *);
NUMBER *bi_factor(int, NUMBER **);
NUMBER *bi_fcnt(NUMBER *, NUMBER *);
NUMBER *bi_gcd(int, NUMBER **);
NUMBER *bi_hnrmod(NUMBER *, NUMBER *, NUMBER *, NUMBER *);
NUMBER *bi_ismult(NUMBER *, NUMBER *);
NUMBER *bi_isprime(int, NUMBER **);
NUMBER *bi_isrel(NUMBER *, NUMBER *);
NUMBER *bi_issq(NUMBER *);
NUMBER *bi_lcm(int, NUMBER **);
NUMBER *bi_meq(NUMBER *, NUMBER *, NUMBER *);
NUMBER *bi_mne(NUMBER *, NUMBER *, NUMBER *);
NUMBER *bi_near(int, NUMBER **);
NUMBER *bi_nextcand(int, NUMBER **);
NUMBER *bi_nextprime(int, NUMBER **);
NUMBER *bi_pix(int, NUMBER **);
NUMBER *bi_popcnt(int, NUMBER **);
NUMBER *bi_prevcand(int, NUMBER **);
NUMBER *bi_prevprime(int, NUMBER **);
NUMBER *bi_ptest(int, NUMBER **);
NUMBER *bi_rand(int, NUMBER **);
NUMBER *bi_randbit(int, NUMBER **);
NUMBER *bi_random(int, NUMBER **);
NUMBER *bi_randombit(int, NUMBER **);
VALUE bi_randperm(VALUE *);
NUMBER *bi_seed(void);
VALUE bi_srand(int, VALUE **);
VALUE bi_srandom(int, VALUE **);

// ---- strings and characters (builtins/bi_string.cpp, bi_strchange.cpp)
VALUE bi_char(VALUE *);
VALUE bi_estr(VALUE *);
VALUE bi_isalnum(VALUE *);
VALUE bi_isalpha(VALUE *);
VALUE bi_iscntrl(VALUE *);
VALUE bi_isdigit(VALUE *);
VALUE bi_isgraph(VALUE *);
VALUE bi_islower(VALUE *);
VALUE bi_isprint(VALUE *);
VALUE bi_ispunct(VALUE *);
VALUE bi_isspace(VALUE *);
VALUE bi_isupper(VALUE *);
VALUE bi_isxdigit(VALUE *);
VALUE bi_ord(VALUE *);
VALUE bi_setbit(int, VALUE **);
VALUE bi_str(VALUE *);
VALUE bi_strcasecmp(VALUE *, VALUE *);
VALUE bi_strcat(int, VALUE **);
VALUE bi_strcmp(VALUE *, VALUE *);
VALUE bi_strcpy(VALUE *, VALUE *);
VALUE bi_strlen(VALUE *);
VALUE bi_strncasecmp(VALUE *, VALUE *, VALUE *);
VALUE bi_strncmp(VALUE *, VALUE *, VALUE *);
VALUE bi_strncpy(VALUE *, VALUE *, VALUE *);
VALUE bi_strpos(VALUE *, VALUE *);
VALUE bi_strprintf(int, VALUE **);
VALUE bi_strtolower(VALUE *);
VALUE bi_strtoupper(VALUE *);
VALUE bi_substr(VALUE *, VALUE *, VALUE *);

// ---- lists, matrices, associations, sizes, protection (builtins/bi_aggregate.cpp,
// bi_apply.cpp, bi_search.cpp, bi_matrix.cpp)
VALUE bi_append(int, VALUE **);
VALUE bi_assoc(int, VALUE **);
VALUE bi_count(VALUE *, VALUE *);
VALUE bi_cp(VALUE *, VALUE *);
VALUE bi_delete(VALUE *, VALUE *);
VALUE bi_det(VALUE *);
VALUE bi_dp(VALUE *, VALUE *);
VALUE bi_forall(VALUE *, VALUE *);
VALUE bi_head(VALUE *, VALUE *);
VALUE bi_indices(VALUE *, VALUE *);
VALUE bi_insert(int, VALUE **);
VALUE bi_isident(VALUE *);
VALUE bi_join(int, VALUE **);
VALUE bi_list(int, VALUE **);
VALUE bi_makelist(VALUE *);
VALUE bi_matdim(VALUE *);
VALUE bi_matfill(int, VALUE **);
VALUE bi_matmax(VALUE *, VALUE *);
VALUE bi_matmin(VALUE *, VALUE *);
VALUE bi_matsum(VALUE *);
VALUE bi_mattrace(VALUE *);
VALUE bi_mattrans(VALUE *);
VALUE bi_memsize(VALUE *);
VALUE bi_modify(VALUE *, VALUE *);
VALUE bi_pop(VALUE *);
VALUE bi_protect(int, VALUE **);
VALUE bi_push(int, VALUE **);
VALUE bi_remove(VALUE *);
VALUE bi_reverse(VALUE *);
VALUE bi_rsearch(int, VALUE **);
VALUE bi_search(int, VALUE **);
VALUE bi_segment(int, VALUE **);
VALUE bi_select(VALUE *, VALUE *);
VALUE bi_size(VALUE *);
VALUE bi_sizeof(VALUE *);
VALUE bi_sort(VALUE *);
VALUE bi_tail(VALUE *, VALUE *);

// ---- files, formatted output and scanning (builtins/bi_file.cpp)
VALUE bi_access(int, VALUE **);
VALUE bi_fclose(int, VALUE **);
VALUE bi_feof(VALUE *);
VALUE bi_ferror(VALUE *);
VALUE bi_fflush(int, VALUE **);
VALUE bi_fgetc(VALUE *);
VALUE bi_fgetfield(VALUE *);
VALUE bi_fgetfile(VALUE *);
VALUE bi_fgetline(VALUE *);
VALUE bi_fgets(VALUE *);
VALUE bi_fgetstr(VALUE *);
VALUE bi_files(int, VALUE **);
VALUE bi_fopen(VALUE *, VALUE *);
VALUE bi_fpathopen(int, VALUE **);
VALUE bi_fprintf(int, VALUE **);
VALUE bi_fputc(VALUE *, VALUE *);
VALUE bi_fputs(int, VALUE **);
VALUE bi_fputstr(int, VALUE **);
VALUE bi_freopen(int, VALUE **);
VALUE bi_fscan(int, VALUE **);
VALUE bi_fscanf(int, VALUE **);
VALUE bi_fseek(int, VALUE **);
VALUE bi_fsize(VALUE *);
VALUE bi_ftell(VALUE *);
VALUE bi_isatty(VALUE *);
VALUE bi_name(VALUE *);
VALUE bi_printf(int, VALUE **);
VALUE bi_prompt(VALUE *);
VALUE bi_rewind(int, VALUE **);
VALUE bi_rm(int, VALUE **);
VALUE bi_scan(int, VALUE **);
VALUE bi_scanf(int, VALUE **);
VALUE bi_strscan(int, VALUE **);
VALUE bi_strscanf(int, VALUE **);
VALUE bi_ungetc(VALUE *, VALUE *);
// Results the file family's two files (bi_file.cpp, bi_scan.cpp) build.
namespace fileres {
inline VALUE null(void) { return VALUE{}; }
inline VALUE error(int n) {   // the error value of n, recorded and counted
    VALUE r{};
    r.type = error_value(n);
    return r;
}
inline VALUE number(long n) {
    VALUE r{};
    r.type = V_RATIONAL;
    r.v_num = itoq(n);
    return r;
}
inline VALUE string(STRING *s) {   // takes over s's reference
    VALUE r{};
    r.type = V_STRING;
    r.v_str = s;
    return r;
}
} // namespace fileres

// ---- environment, interpreter state, eval, hashing (builtins/bi_env.cpp)
VALUE bi_argv(int, VALUE **);
NUMBER *bi_base(int, NUMBER **);
NUMBER *bi_base2(int, NUMBER **);
VALUE bi_cmdbuf(int, VALUE **);
VALUE bi_ctime(int, VALUE **);
VALUE bi_custom(int, VALUE **);
VALUE bi_display(int, VALUE **);
VALUE bi_eval(VALUE *);
VALUE bi_free(int, VALUE **);
VALUE bi_freebernoulli(int, VALUE **);
VALUE bi_freeeuler(int, VALUE **);
VALUE bi_freeglobals(int, VALUE **);
VALUE bi_freeredc(int, VALUE **);
VALUE bi_freestatics(int, VALUE **);
VALUE bi_getenv(VALUE *);
VALUE bi_hash(int, VALUE **);
VALUE bi_inputlevel(int, VALUE **);
VALUE bi_null(int, VALUE **);
VALUE bi_putenv(int, VALUE **);
NUMBER *bi_runtime(void);
VALUE bi_sha1(int, VALUE **);
VALUE bi_sleep(int, VALUE **);
VALUE bi_system(VALUE *);
NUMBER *bi_systime(void);
NUMBER *bi_time(void);
NUMBER *bi_usertime(void);
VALUE bi_velk_tty(int, VALUE **);
VALUE bi_velklevel(int, VALUE **);
VALUE bi_velkpath(int, VALUE **);
VALUE bi_version(int, VALUE **);

// ---- error values (builtins/bi_error.cpp) and the message table (builtins/errtable.cpp)
constexpr int E__COUNT = E__HIGHEST - E__BASE;   // rows of errortable after "No error"
// The text of error number E__BASE + i is row i. ORDER ERROR: rows never move.
extern const char *const errortable[E__COUNT + 1];
// Error numbers the error-value builtins give.
enum : int {
    E_STRERROR1 = 10135,   // strerror: not an error value or a number
    E_STRERROR2 = 10136,   // strerror: a number outside 0 to 32767
    E_ERROR1 = 10185,      // error: not an error value, null or an integer
    E_ERROR2 = 10186,      // error: a number outside 0 to 32767
};
// User-defined errors: numbers E_USERDEF up to nextusererror - 1, the text of
// E_USERDEF + n being entry n of usererrortexts. nextusererror never passes E__MAXNUM.
extern int16_t nextusererror;
extern STRLIST usererrortexts;
// The show statement's listing of user-defined errors, to standard output.
void listerrorvalues(void);
VALUE bi_errcount(int, VALUE **);
VALUE bi_errmax(int, VALUE **);
VALUE bi_errno(int, VALUE **);
VALUE bi_error(int, VALUE **);
VALUE bi_iserror(VALUE *);
VALUE bi_newerror(int, VALUE **);
VALUE bi_stoponerror(int, VALUE **);
VALUE bi_strerror(int, VALUE **);

// ---- blocks and named blocks (builtins/bi_block.cpp)
VALUE bi_blk(int, VALUE **);
VALUE bi_blkcpy(int, VALUE **);
VALUE bi_blkfree(VALUE *);
VALUE bi_blocks(int, VALUE **);
VALUE bi_copy(int, VALUE **);

} // namespace velk
