// Multi-precision integers: the digit types, ZVALUE, shared constants and every
// integer operation other subsystems may call. grep "SUBSYSTEM 1" when adding a family.
#pragma once

#include <cstdint>
#include <cstddef>
#include <csetjmp>
#include <cstdio>
#include <array>

namespace velk {

typedef uint32_t HALF;
typedef uint64_t FULL;
typedef int32_t SHALF;
typedef int64_t SFULL;
typedef int32_t LEN;   // digit counts; sizes are computed wider and checked against MAXLEN

constexpr int BASEB = 32;
constexpr FULL BASE = FULL(1) << 32;
constexpr int FULL_BITS = 64;
constexpr HALF MAXHALF = 0x7fffffffU;
constexpr FULL MAXFULL = 0x7fffffffffffffffULL;
constexpr FULL MAXUFULL = 0xffffffffffffffffULL;
constexpr long MAXLONG = 0x7fffffffffffffffL;
constexpr HALF TOPHALF = 0x80000000U;
constexpr FULL TOPFULL = 0x8000000000000000ULL;
constexpr LEN MAXLEN = 268435455;  // largest digit count of any integer
constexpr int TRUE = 1;
constexpr int FALSE = 0;
constexpr int MAXERROR = 512;

// Passed by value and borrowed. Operations return their integer results through
// a res the caller supplies: fresh digits, or a shared constant, which the caller
// releases with zrelease (which skips the shared ones). A res may be one of the
// operands (zmul(a, b, &a), zdiv(a, b, &a, &b, rnd)): the value is right, and the
// operand's old digits are neither freed nor reused but lost unless the caller
// keeps a copy and releases it after the call (ZVALUE t = a; zmul(t, b, &a);
// zrelease(t)); released before the call, they would be read after their release.
// A status that says no result was made (zcomb other than ZCOMB_RES, zmodinv 1,
// zgcdrem 0, zfactor other than 1, znextcand and zprevcand FALSE) leaves *res
// untouched: the operand still owns its digits.
struct ZVALUE {
    HALF *digits;   // least significant first; may be _zeroval_ or _oneval_ (shared)
    LEN len;        // at least 1; top digit nonzero unless len == 1
    int32_t sign;   // 1 when negative; zero is never negative
};

// Shared constants: never written, never freed (zrelease recognises them by address).
extern HALF _zeroval_[1];
extern HALF _oneval_[20];     // 1..20; _oneval_ itself is the shared array of 1
extern HALF *const _tenval_;  // element of _oneval_ holding 10
extern const ZVALUE _zero_, _one_, _two_, _ten_;
extern const ZVALUE zconst[21];

extern const std::array<HALF, 32> bitvalues;         // 1 << i
extern const std::array<HALF, 33> lowhalf;           // 2^i - 1
extern const std::array<HALF, 33> topbitsmask;       // top i bits set
extern const std::array<unsigned char, 256> popcnt_table;

// Raised by a host (from a signal handler, say) to stop a computation inside its
// arithmetic: the next digit allocation is the fatal error "Calculation aborted".
// reinit_library clears it. Such a stop comes in the middle of a step, whose own
// temporaries (digit arrays of the order of its operands) stay allocated, lost to
// each stop; interruptlevel (host/host.h), which stops between statements or
// opcodes and loses nothing, is the stop for time limits on scripts, this the last
// resort for one operation that runs too long.
extern volatile int math_abort_request;

// ---- inline predicates on a ZVALUE
inline bool ziszero(ZVALUE z) { return z.len == 1 && z.digits[0] == 0; }
inline bool zisunit(ZVALUE z) { return z.len == 1 && z.digits[0] == 1; }
inline bool zisone(ZVALUE z) { return zisunit(z) && !z.sign; }
inline bool zisneg(ZVALUE z) { return z.sign != 0; }
inline bool zispos(ZVALUE z) { return !z.sign && !ziszero(z); }
inline bool zisodd(ZVALUE z) { return (z.digits[0] & 1) != 0; }
inline bool ziseven(ZVALUE z) { return (z.digits[0] & 1) == 0; }
inline bool zistiny(ZVALUE z) { return z.len == 1; }
inline bool zge31b(ZVALUE z) { return z.len > 1 || (z.digits[0] & TOPHALF); }
inline bool zge32b(ZVALUE z) { return z.len > 1; }
inline bool zge64b(ZVALUE z) { return z.len > 2; }
// Any element of the shared arrays counts, so releasing _two_, _ten_ or a zconst
// entry by mistake is harmless too.
inline bool zisshared(const HALF *d) {
    return d == _zeroval_ || (uintptr_t)d - (uintptr_t)_oneval_ < sizeof(_oneval_);
}
inline long zhalfs(ZVALUE z) { return z.len; }

// ---- core (allocation, conversions, add/sub, compare, word gcds)
HALF *alloc(LEN n);               // room for n + 1 digits; checks abort request and MAXLEN
LEN zchecklen(int64_t n);         // n as a digit count, or "Not enough memory" past MAXLEN
void zrelease(ZVALUE z);
void itoz(long i, ZVALUE *res);
void utoz(FULL u, ZVALUE *res);
void stoz(SFULL s, ZVALUE *res);
long ztoi(ZVALUE z);
FULL ztou(ZVALUE z);
SFULL ztos(ZVALUE z);
void zcopy(ZVALUE z, ZVALUE *res);
void zadd(ZVALUE a, ZVALUE b, ZVALUE *res);
void zsub(ZVALUE a, ZVALUE b, ZVALUE *res);
void ztrim(ZVALUE *z);
void zmuli(ZVALUE z, long n, ZVALUE *res);
int zdivides(ZVALUE a, ZVALUE b);
void zreduce(ZVALUE a, ZVALUE b, ZVALUE *ra, ZVALUE *rb);  // a/g and b/g, g = gcd(a, b)
int ztest(ZVALUE z);
int zrel(ZVALUE a, ZVALUE b);
int zabsrel(ZVALUE a, ZVALUE b);
int zcmp(ZVALUE a, ZVALUE b);
FULL fullgcd(FULL a, FULL b);
long longgcd(long a, long b);

// ---- bits (bitwise on magnitudes, shifts, bit queries, popcount)
void zor(ZVALUE a, ZVALUE b, ZVALUE *res);
void zand(ZVALUE a, ZVALUE b, ZVALUE *res);
void zxor(ZVALUE a, ZVALUE b, ZVALUE *res);
void zandnot(ZVALUE a, ZVALUE b, ZVALUE *res);
void zshift(ZVALUE z, long n, ZVALUE *res);
void zshiftr(HALF *a, LEN len, long n);
void zshiftl(HALF *a, LEN len, long n);
void zbitvalue(long n, ZVALUE *res);
long zhighbit(ZVALUE z);
long zlowbit(ZVALUE z);
int zisset(ZVALUE z, long n);
int zisonebit(ZVALUE z);
int zisallbits(ZVALUE z);
long zpopcnt(ZVALUE z, int bitval);

// ---- caller conversions and the fatal error routine
// The conversions work before start-up and never refuse their text; the caller
// releases a ZVALUE result with zrelease. An allocation failure is a fatal error.
// convstr2z packs the octets of s, the first least significant ("AB" is 65 +
// 66*256); it does not parse numerals, atoz does. Null or "" gives 0.
ZVALUE convstr2z(const char *s);
// Hexadecimal digits, an optional leading "0x" or "0X", no sign; other characters
// count their low four bits. Null, "" and "0x" give 0.
ZVALUE convhex2z(const char *s);
// Lower-case hexadecimal of |z|: no sign, no prefix, no leading zeros ("0" for 0).
// The caller frees the text with free().
char *convz2hex(ZVALUE z);

// The fatal error routine. math_error formats its message into velk_err_msg (at
// most 511 characters), then, in this order:
// - velk_use_matherr_jmpbuf nonzero: longjmp(velk_matherr_jmpbuf, that value),
//   printing nothing: the host prints velk_err_msg itself;
// - else it writes the message and an empty line to standard error, and with
//   velk_use_scanerr_jmpbuf nonzero: longjmp(velk_scanerr_jmpbuf, that value);
// - else it shuts the library down and exits with status 40.
// The library jumps through velk_scanerr_jmpbuf also with values of its own, each
// after printing what it has to say: 30 an abort, 50 a quit at the terminal, 60
// an abandoned compilation, 61 too many compile errors (engine/engine.h,
// readcommands). Nothing in the library arms a buffer. A host arms one by setting
// its use flag to a nonzero value, which its setjmp then returns after a jump,
// and calling setjmp in the frame that calls the library; it sets the flag back
// to 0 before that frame returns, since a jump into a frame that has returned
// never comes back. The jump skips every frame in between, destructors and all.
// After each jump the host calls reinit_library (host/host.h).
extern char velk_err_msg[MAXERROR + 1];
extern jmp_buf velk_scanerr_jmpbuf;
extern jmp_buf velk_matherr_jmpbuf;
extern int velk_use_scanerr_jmpbuf;
extern int velk_use_matherr_jmpbuf;

[[noreturn]] void math_error(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// ---- multiplication and squaring
// Shared scratch of the product recursions; grown on demand, never given back.
extern HALF *multempbuf;
extern long multemplen;           // usable digits in multempbuf
extern HALF *multempptr;          // next free digit during a recursion
void zmul(ZVALUE a, ZVALUE b, ZVALUE *res);
void zsquare(ZVALUE a, ZVALUE *res);
// Recursive cores: out receives na + nb (2n) digits and must not overlap the operands;
// scratch is taken from multempptr on and given back. Return the product's length.
LEN zmulrec(const HALF *a, LEN na, const HALF *b, LEN nb, HALF *out);
LEN zsquarerec(const HALF *a, LEN n, HALF *out);
HALF *ztempbuf(long n);           // the shared buffer, grown to at least n digits


// ---- division
// Rounding bits rnd: 0 floor, 1 ceiling, 2 toward zero, 3 away from zero, 4 remainder
// >= 0, 5 remainder <= 0, 6/7 by the divisor's sign; +8 decides by the parity of the
// truncated quotient, +16 rounds to the nearest with the lower bits deciding halves.
// Quotient and remainder are fresh (or shared constants); a = q*b + r exactly.
int zdiv(ZVALUE a, ZVALUE b, ZVALUE *quo, ZVALUE *rem, long rnd);  // sign of rem
int zquo(ZVALUE a, ZVALUE b, ZVALUE *quo, long rnd);  // zdiv's result, negated for b < 0
int zmod(ZVALUE a, ZVALUE b, ZVALUE *rem, long rnd);  // zdiv's result
void zequo(ZVALUE a, ZVALUE b, ZVALUE *res);          // a/b when b is known to divide a
long zdivi(ZVALUE z, long n, ZVALUE *res);            // returns a non-negative remainder
long zmodi(ZVALUE z, long n);                         // z mod n in [0, n) for n > 0


// ---- Blum-Blum-Shub generator
// A state owns its modulus and residue arrays unless they are one of the generator's
// static arrays (default and pregenerated sets) or the shared 0/1 arrays.
struct RANDOM {
    int seeded;         // 0: replaced by the default state before any use
    int nbits;          // bits of bitbuf not yet handed out (< bitsperstep)
    int bitsperstep;    // k, bits taken from each squaring (1..31)
    HALF bitbuf;        // the pending bits, in the low nbits bits
    HALF bitmask;       // 2^k - 1
    ZVALUE modulus;     // n
    ZVALUE residue;     // r, the current quadratic residue
};

constexpr int BLUM_PREGEN = 20;

extern RANDOM blum;                          // the current state; initially unseeded
extern RANDOM init_blum;                     // the default state (static arrays, read-only)
extern RANDOM random_pregen[BLUM_PREGEN];    // set i is entry i - 1 (static arrays, read-only)

// The seeding operations return a new copy of the previous state (free it with randomfree).
RANDOM *zsrandom1(ZVALUE seed, int want_old);   // null unless want_old
RANDOM *zsrandom2(ZVALUE seed, ZVALUE newn);
RANDOM *zsrandom4(ZVALUE seed, ZVALUE ip, ZVALUE iq, long trials);
RANDOM *zsetrandom(const RANDOM *state);        // state may be null: just the copy
void zrandomskip(long count);
void zrandom(long count, ZVALUE *res);
void zrandomrange(ZVALUE low, ZVALUE beyond, ZVALUE *res);
long irandom(long s);
RANDOM *randomcopy(const RANDOM *state);
void randomfree(RANDOM *state);
void zfree_random(ZVALUE z);
int randomcmp(const RANDOM *s1, const RANDOM *s2);
void randomprint(const RANDOM *state, int flags);
void random_libvelk_cleanup();


// ---- output channel, integer printing and parsing
// One saved output state per pending diversion, innermost first.
struct OUTSTATE {
    OUTSTATE *saved_next;
    long saved_digits;     // the configuration's display
    int saved_modes[2];    // the configuration's mode and mode2
    FILE *saved_file;
    char *saved_buf;
    size_t saved_size;
    size_t saved_used;
    int saved_tostring;
};

extern int outinitdone;
extern FILE *outfile;       // receives output while it is not diverted
extern int outtostring;     // nonzero: output goes to outstrbuf
extern char *outstrbuf;     // text of the innermost diversion; allocated outstrsize + 1
extern size_t outstrsize;
extern size_t outstrused;
extern OUTSTATE *outdiverts;

// The output channel: numbers and values are printed through these, to outfile
// (standard output) or, while output is diverted, into a text in memory.
void math_outinit(void);
void math_chr(int c);
void math_str(const char *s);
void math_spaces(long n);   // n spaces; none when n <= 0
void math_pad(const char *s, long width);
void math_fmt(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void math_flush(void);            // fflush(outfile) unless diverted
// Diversions nest. math_divert starts one and saves the configuration's mode,
// mode2 and display; math_undivert ends the innermost, puts those back and hands
// over its text, which the caller frees with free() ("No diverted state to
// restore" is a fatal error when none is pending). So printing into a string is
// math_divert, the printing, math_undivert. reinit_library drops them all.
void math_divert(void);
char *math_undivert(void);
void math_dropdiverts(void);
// A change of the mode, secondary mode or digits that its maker puts back itself
// (a conversion of formatted output, a printed index), made without a diversion,
// is bracketed by math_hold and math_unhold. A fatal error can cut it short; then
// math_dropdiverts, which the restart calls, puts back the modes and digits that
// were in force before the outermost pending hold or diversion began.
void math_hold(void);
void math_unhold(void);
void math_setoutfile(FILE *f);
// A stream about to be closed: the channel, and every diversion that would go back
// to it, write to standard output instead (script code printing to a file may
// close it: a print routine, a hook).
void math_forgetfile(FILE *f);
int math_setmode(int mode);
int math_setmode2(int mode);
long math_setdigits(long digits);

// Printers through the output channel. zprintval prints z / 10^decimals in
// decimal with decimals digits after the point, right-aligned in width columns
// (0 for none); the radix printers print "0x", "0" or "0b" forms and justify to
// the left for a negative width.
void zprintval(ZVALUE z, long decimals, long width);
void zprintx(ZVALUE z, long width);
void zprinto(ZVALUE z, long width);
void zprintb(ZVALUE z, long width);
void zprintlimit(ZVALUE z, long digits, long limit);
// Parses an integer numeral into *res (fresh; the caller releases it): an optional
// sign, then "0x" hexadecimal, "0b" binary, "0" and a digit octal, else decimal.
// It stops at the first character that is not a digit and skips "."; it never
// refuses text ("12ab" is 12, "" is 0).
void atoz(const char *s, ZVALUE *res);


// ---- seed material
struct NUMBER;
// A 64-bit FNV-1 hash of a snapshot of process and system state, as a new
// non-negative integer rational (rational/qmath.h); the caller releases it.
NUMBER *entropy_seed(void);


// ---- modular arithmetic and Montgomery reduction
// A modulus prepared for Montgomery (REDC) arithmetic: x is held as x*R mod m, with
// R = 2^(32*len). Made only by zredcalloc, released only by zredcfree.
struct REDC {
    int len;          // digits of the modulus
    ZVALUE modulus;   // private copy of the odd positive modulus m
    ZVALUE inverse;   // -m^(-1) mod R, trimmed
    ZVALUE redcone;   // R mod m, the REDC form of 1
};

// Process-wide caches of the last modulus; they live until the process ends.
extern int havelastmod;     // lastmod and lastmodinv are valid
extern ZVALUE lastmod;      // the last modulus given a reciprocal (a private copy)
extern ZVALUE lastmodinv;   // floor(2^(64*len(lastmod)) / lastmod)
extern REDC *powermodredc;  // record of the last odd modulus zpowermod powered by REDC

void zsquaremod(ZVALUE z, ZVALUE m, ZVALUE *res);
void zminmod(ZVALUE z, ZVALUE m, ZVALUE *res);
int zcmpmod(ZVALUE a, ZVALUE b, ZVALUE m);
void zpowermod(ZVALUE z, ZVALUE e, ZVALUE m, ZVALUE *res);
void zmod5(ZVALUE *z);
void zhnrmod(ZVALUE v, ZVALUE h, ZVALUE n, ZVALUE r, ZVALUE *res);
REDC *zredcalloc(ZVALUE m);
void zredcfree(REDC *rp);
void zredcencode(REDC *rp, ZVALUE z, ZVALUE *res);
void zredcdecode(REDC *rp, ZVALUE z, ZVALUE *res);
void zredcmul(REDC *rp, ZVALUE a, ZVALUE b, ZVALUE *res);
void zredcsquare(REDC *rp, ZVALUE z, ZVALUE *res);
void zredcpower(REDC *rp, ZVALUE z, ZVALUE e, ZVALUE *res);


// ---- integer number theory
void zfact(ZVALUE n, ZVALUE *res);
void zperm(ZVALUE n, ZVALUE k, ZVALUE *res);
// zcomb status: where the answer C(n, k) is.
enum {
    ZCOMB_TOOBIG = -2,  // too large to compute
    ZCOMB_NEGONE = -1,  // -1
    ZCOMB_ZERO = 0,     // 0
    ZCOMB_ONE = 1,      // 1
    ZCOMB_N = 2,        // n itself
    ZCOMB_RES = 3,      // in *res
};
int zcomb(ZVALUE n, ZVALUE k, ZVALUE *res);
int zcombloop(ZVALUE n, ZVALUE k, ZVALUE *res);
int zjacobi(ZVALUE a, ZVALUE b);
void zfib(ZVALUE n, ZVALUE *res);
int zmodinv(ZVALUE u, ZVALUE v, ZVALUE *res);  // 0 with *res set, 1 when no inverse
void zgcd(ZVALUE a, ZVALUE b, ZVALUE *res);
void zlcm(ZVALUE a, ZVALUE b, ZVALUE *res);
int zrelprime(ZVALUE a, ZVALUE b);
long zdivcount(ZVALUE z, ZVALUE d);
long zfacrem(ZVALUE z, ZVALUE d, ZVALUE *res);
long zgcdrem(ZVALUE z1, ZVALUE z2, ZVALUE *res);  // count 0 leaves *res unwritten

// ---- primes
constexpr FULL MAX_MAP_VAL = 65535;         // pr_map covers the odd numbers up to here
constexpr FULL MAX_MAP_PRIME = 65521;
constexpr int MAP_POPCNT = 6541;            // odd primes in pr_map
constexpr FULL NXT_MAP_PRIME = 65537;
constexpr FULL MAX_SM_PRIME = 4294967291ULL; // largest prime below 2^32
constexpr FULL MAX_SM_VAL = 4294967295ULL;
constexpr int MAX_PFACT_VAL = 52;
constexpr int NXT_PFACT_VAL = 14;           // index in smallprimes of 53
constexpr long PIX_32B = 203280221;         // primes below 2^32

// Static tables, each fully determined by its rule (see zprime.cpp).
extern const std::array<unsigned char, 4096> pr_map;          // odd-prime bitmap to 65535
extern const std::array<unsigned short, MAP_POPCNT + 1> smallprimes;  // 3..65521, then 1
extern const std::array<short, 1155> jmpindex;                // 2310-wheel index by (n/2) mod 1155
extern const std::array<unsigned char, 480> jmptable;         // gaps between coprime residues
extern const unsigned char *const lastjmp;                    // last entry of jmptable
extern const std::array<unsigned short, 257> pixcount_low;    // primes below 1024*k
extern const std::array<unsigned short, 16384> pixcount_block; // primes in [2^18 k, 2^18 (k+1))
extern const std::array<unsigned char, 256> highbit_byte;
extern const std::array<FULL, 64> sqrt_pow2;                  // floor(2^(k/2))
extern const std::array<FULL, MAX_PFACT_VAL + 1> pfact_table; // product of primes <= n

int zisprime(ZVALUE z);            // 1, 0, or -1 past one digit
FULL znextprime(ZVALUE z);
FULL next_prime(FULL v);           // smallest odd prime above v < 2^32
FULL zprevprime(ZVALUE z);
long zpix(ZVALUE z);
int zfactor(ZVALUE n, ZVALUE limit, ZVALUE *res);
FULL smallfactor(ZVALUE z, FULL limit);
void zpfact(ZVALUE n, ZVALUE *res);
int zptest(ZVALUE z, long count, ZVALUE skip);
int zredcptest(ZVALUE z, long count, ZVALUE skip);
int znextcand(ZVALUE z, long count, ZVALUE skip, ZVALUE res, ZVALUE mod, ZVALUE *cand);
int zprevcand(ZVALUE z, long count, ZVALUE skip, ZVALUE res, ZVALUE mod, ZVALUE *cand);
FULL zlfactor(ZVALUE z, long count);
void zlcmfact(ZVALUE n, ZVALUE *res);


// ---- subtractive-100 generator
constexpr int SCNT = 100;            // table words (S100)
constexpr int S100 = SCNT;
constexpr int SHUFCNT = 256;         // shuffle words
constexpr int SHUFPOW = 8;           // shuffle index: the top SHUFPOW bits of a new word
constexpr FULL SHUFMASK = 255;
constexpr int INIT_J = 36;
constexpr int INIT_K = 99;
constexpr int SBITS = 64;
constexpr int RAND_SKIP = 909;       // states discarded silently after each run
constexpr int RAND_CONSEQ_USE = 100; // outputs between two skips
constexpr int SEEDXORBITS = 64;

// A generator state; plain data, copied by assignment.
struct RAND {
    int seeded;           // 0: stands for the initial state
    int nbits;            // bits still held in bitbuf, 0..63
    FULL bitbuf;          // those bits, left-aligned; the bits below them are 0
    int j, k;             // walking indices into table
    int skipcount;        // outputs left before the next skip
    FULL table[SCNT];
    FULL shuffle[SHUFCNT];
};

extern RAND randstate;                           // current state; never released
extern const RAND init_randstate;
extern const std::array<FULL, SCNT> init_randslots;
extern const std::array<FULL, 2> randseedconst;  // multiplier, addend of seed chunks

// A matrix seed as the generator sees it: count elements, of which element(ctx, i,
// &num) gives element i (storage order) as a borrowed integer, returning FALSE when
// that element is not an integer. The matrix code builds this view of a matrix.
struct RANDMATSEED {
    long count;
    int (*element)(const void *ctx, long i, ZVALUE *num);
    const void *ctx;
};

// Bit cursor of zrand: bits go into *digit from bit position bitpos (31 = top)
// downward; want is the number of bits still to be written.
struct RANDBITCURSOR {
    HALF *digit;
    int bitpos;
    long want;
};

// The seeding and installing calls return a copy of the previous state, which the
// caller releases with randfree.
RAND *zsrand(const ZVALUE *seed, const RANDMATSEED *mat);
RAND *zsetrand(const RAND *state);
RAND *randcopy(const RAND *state);
void randfree(RAND *state);
int randcmp(const RAND *a, const RAND *b);    // TRUE when they differ
void randprint(const RAND *state, int flags); // through the output channel
void zrand(long count, ZVALUE *res);
void zrandskip(long count);
void zrandrange(ZVALUE low, ZVALUE beyond, ZVALUE *res);
long irand(long s);
int randbitcopy(RANDBITCURSOR *cur, FULL word, int count);


// ---- integer powers, roots and logarithms
constexpr int TEN_MAX = 31;
// Entry i is 10^(2^i); entry 0 is _ten_, an entry with len 0 is not made yet and is
// made as the square of the one before. Entries are never released.
extern ZVALUE tenpowtable[TEN_MAX + 1];
extern SFULL power10cache[19];  // 10^0 .. 10^18 once power10count is 19
extern int power10count;
void zpowi(ZVALUE z, ZVALUE e, ZVALUE *res);
void ztenpow(long n, ZVALUE *res);
long zlog(ZVALUE z, ZVALUE b);
long zlog10(ZVALUE z, int *exact);  // exact may be null
long zdigits(ZVALUE z);
long zdigit(ZVALUE z, long n);
int zsqrt(ZVALUE z, ZVALUE *res, long rnd);  // 0 exact, 1 below the root, -1 above
void zroot(ZVALUE z, ZVALUE n, ZVALUE *res);
int zissquare(ZVALUE z);

} // namespace velk
