// Rationals: the NUMBER record, its shared constants and every rational operation
// other subsystems may call. Every function returning a NUMBER * hands over one
// reference; arguments are borrowed.
#pragma once

#include "integer/zmath.h"

#include <climits>
#include <algorithm>

namespace velk {

struct NUMBER {
    ZVALUE num;       // sign of the number lives here
    ZVALUE den;       // always positive; the shared 1 for an integer
    long links;       // reference count; 0 while on the free list
    NUMBER *next;     // free-list link
};

// ---- shared rationals: static, never freed; qfreenum refuses their addresses
extern NUMBER _qzero_, _qone_, _qtwo_, _qthree_, _qfour_, _qten_;
extern NUMBER _qnegone_, _qonehalf_, _qneghalf_;
extern NUMBER _qinitepsilon_;  // 1/2^32
extern NUMBER _qlge_;          // 36744/25469, about log2(e)
constexpr int QCONSTCOUNT = 9;
extern NUMBER *const qconstants[QCONSTCOUNT];  // _qzero_ ... _qneghalf_, in that order
bool qisstatic(const NUMBER *q);

// ---- field tests (never arithmetic)
inline bool qiszero(const NUMBER *q) { return ziszero(q->num); }
inline bool qisint(const NUMBER *q) { return zisunit(q->den); }
inline bool qisfrac(const NUMBER *q) { return !zisunit(q->den); }
inline bool qisneg(const NUMBER *q) { return q->num.sign != 0; }
inline bool qispos(const NUMBER *q) { return !q->num.sign && !ziszero(q->num); }
inline bool qisnumone(const NUMBER *q) { return zisunit(q->num); }
inline bool qisunit(const NUMBER *q) { return zisunit(q->num) && qisint(q); }
inline bool qisone(const NUMBER *q) { return qisunit(q) && !q->num.sign; }
inline bool qisnegone(const NUMBER *q) { return qisunit(q) && q->num.sign; }
inline bool qisodd(const NUMBER *q) { return qisint(q) && zisodd(q->num); }
inline bool qiseven(const NUMBER *q) { return qisint(q) && ziseven(q->num); }

// ---- allocation and references (rational/qcore.cpp)
NUMBER *qalloc(void);
void qfreenum(NUMBER *q);
void qrelease(NUMBER *q);          // drops one reference; the last one frees the record
inline NUMBER *qretain(NUMBER *q) { q->links++; return q; }
NUMBER *qcopy(NUMBER *q);
// Records taking over num (and den, in lowest terms with num and positive): the
// shared 0, 1 or -1 for those integers; a den of 1 is released.
NUMBER *qfromz(ZVALUE num);
NUMBER *qfromparts(ZVALUE num, ZVALUE den);
extern NUMBER *freenumlist;
// A live record whose next is qconstmark is held by the engine's constant table;
// when its last reference goes, qfreenum calls qconst_released with it (digits
// still intact) before recycling it, so the table empties the slot. A live
// record's next is otherwise null.
extern NUMBER *const qconstmark;
extern void (*qconst_released)(NUMBER *q);
extern NUMBER **numblocks;
extern long numblockcount;
constexpr long NNALLOC = 1000;  // records per block

// ---- conversions
NUMBER *itoq(long i);
NUMBER *utoq(FULL u);
NUMBER *stoq(SFULL s);
NUMBER *iitoq(long n, long d);
NUMBER *uutoq(FULL n, FULL d);
long qtoi(NUMBER *q);
FULL qtou(NUMBER *q);
SFULL qtos(NUMBER *q);
NUMBER *qbitvalue(long n);
NUMBER *qtenpow(long n);

// ---- arithmetic
NUMBER *qqadd(NUMBER *a, NUMBER *b);
NUMBER *qsub(NUMBER *a, NUMBER *b);
NUMBER *qneg(NUMBER *a);
NUMBER *qinc(NUMBER *a);
NUMBER *qdec(NUMBER *a);
NUMBER *qaddi(NUMBER *a, long n);
NUMBER *qmul(NUMBER *a, NUMBER *b);
NUMBER *qmuli(NUMBER *a, long n);
NUMBER *qsquare(NUMBER *a);
NUMBER *qqdiv(NUMBER *a, NUMBER *b);
NUMBER *qinv(NUMBER *a);
NUMBER *qdivi(NUMBER *a, long n);
NUMBER *qscale(NUMBER *a, long n);
NUMBER *qshift(NUMBER *a, long n);
NUMBER *qqabs(NUMBER *a);
NUMBER *qsign(NUMBER *a);
NUMBER *qnum(NUMBER *a);
NUMBER *qden(NUMBER *a);
NUMBER *qint(NUMBER *a);
NUMBER *qfrac(NUMBER *a);
NUMBER *qquo(NUMBER *a, NUMBER *b, long rnd);
NUMBER *qmod(NUMBER *a, NUMBER *b, long rnd);
int qquomod(NUMBER *a, NUMBER *b, NUMBER **quo, NUMBER **mod, long rnd);

// ---- tests
int qcmp(NUMBER *a, NUMBER *b);
int qcmpi(NUMBER *a, long n);
int qrel(NUMBER *a, NUMBER *b);
int qreli(NUMBER *a, long n);
NUMBER *qmin(NUMBER *a, NUMBER *b);
NUMBER *qmax(NUMBER *a, NUMBER *b);
int qdivides(NUMBER *a, NUMBER *b);

// ---- bitwise operations on integers (two's complement for negatives)
NUMBER *qor(NUMBER *a, NUMBER *b);
NUMBER *qand(NUMBER *a, NUMBER *b);
NUMBER *qandnot(NUMBER *a, NUMBER *b);
NUMBER *qxor(NUMBER *a, NUMBER *b);
NUMBER *qcomp(NUMBER *a);

long qprecision(NUMBER *e);
void shownumbers(void);
// Refuses ("Not enough memory") a power 10^k too large for any integer, before a
// count from outside can wrap on its way to the digit allocator.
void qchecktenpow(FULL k);

// ---- printing and parsing (rational/qio.cpp)
// Prints q through the output channel (integer/zmath.h). outmode is one of the
// modes below, or 0 for the configured mode followed by the configured secondary
// mode (mode2, off by default) as " /* ... */". digits counts the decimal places
// of MODE_REAL and of the mantissas of MODE_EXP and MODE_ENG: a value that needs
// more is rounded to digits places (by the configuration's outround) and marked
// "~" while its tilde is set; one that needs fewer prints as it is. MODE_REAL_AUTO
// takes display significant digits instead, MODE_INT prints the rounded integer
// part, and the fraction and radix modes are exact. Any other mode is the fatal
// error "Bad mode for print".
void qprintnum(NUMBER *q, int outmode, long digits);
void qprintfd(NUMBER *q, long width);
void qprintff(NUMBER *q, long width, long places);
void qprintfe(NUMBER *q, long width, long places);
void qprintfr(NUMBER *q, long width, int force);
void qprintfo(NUMBER *q, long width);
void qprintfx(NUMBER *q, long width);
void qprintfb(NUMBER *q, long width);
void qprintf(const char *fmt, ...);
void fitprint(NUMBER *q, long width);
// The rational a numeral denotes ("1/3", "-0.50", "1e-20", "0x1F"), reduced; one
// reference for the caller. It never refuses text; an exponent past 2^63/10 is
// the fatal error "Exponent too large".
NUMBER *str2q(const char *s);
long qparse(const char *s, int flags);
constexpr int QPARSE_SLASH = 1;  // "/" and a denominator continue a decimal literal
constexpr int QPARSE_IMAG = 2;   // a trailing "i" or "I" belongs to the literal
// Output modes: fraction, integer part, fixed point, scientific, hexadecimal,
// octal, binary (numerator and denominator), fixed or scientific by size with
// display significant digits, engineering; MODE2_OFF only as a secondary mode.
constexpr int MODE_FRAC = 1, MODE_INT = 2, MODE_REAL = 3, MODE_EXP = 4, MODE_HEX = 5,
              MODE_OCTAL = 6, MODE_BINARY = 7, MODE_REAL_AUTO = 8, MODE_ENG = 9,
              MODE2_OFF = 10;

// ---- rounding, approximation, continued fractions (rational/qround.cpp)
NUMBER *qmappr(NUMBER *q, NUMBER *e, long rnd);
NUMBER *qround(NUMBER *q, long places, long rnd);
NUMBER *qbround(NUMBER *q, long places, long rnd);
NUMBER *qtrunc(NUMBER *q, NUMBER *places);
NUMBER *qbtrunc(NUMBER *q, NUMBER *places);
NUMBER *qcfappr(NUMBER *q, NUMBER *e, long rnd);
NUMBER *qcfsim(NUMBER *q, long rnd);
int qnear(NUMBER *a, NUMBER *b, NUMBER *e);
NUMBER *qgcd(NUMBER *a, NUMBER *b);
NUMBER *qlcm(NUMBER *a, NUMBER *b);
long qdecplaces(NUMBER *q);
long qplaces(NUMBER *q, ZVALUE base);
int qprimetest(NUMBER *q, NUMBER *count, NUMBER *skip);
NUMBER *bi_frem(NUMBER *a, NUMBER *b);
NUMBER *bi_gcdrem(NUMBER *a, NUMBER *b);
NUMBER *bi_lfactor(NUMBER *a, NUMBER *n);

// ---- number theory and numeric builtin handlers (rational/qfunc.cpp)
void setepsilon(NUMBER *q);
NUMBER *qsqrt(NUMBER *q, NUMBER *eps, long rnd);
NUMBER *qhypot(NUMBER *a, NUMBER *b, NUMBER *eps);
NUMBER *qlegtoleg(NUMBER *a, NUMBER *eps, int wantneg);
NUMBER *qpowi(NUMBER *q, NUMBER *e);
NUMBER *bi_minv(NUMBER *a, NUMBER *b);
NUMBER *bi_pmod(NUMBER *a, NUMBER *b, NUMBER *c);
NUMBER *bi_isqrt(NUMBER *q);
NUMBER *bi_iroot(NUMBER *q, NUMBER *n);
int qissquare(NUMBER *q);
long qilog2(NUMBER *q);
long qilog10(NUMBER *q);
NUMBER *qilog(NUMBER *q, ZVALUE base);          // null: no result
long qdigits(NUMBER *q, ZVALUE base);
NUMBER *qdigit(NUMBER *q, ZVALUE n, ZVALUE base);  // null: no result
int qisset(NUMBER *q, long n);
NUMBER *qfact(NUMBER *q);
NUMBER *bi_pfact(NUMBER *q);
NUMBER *bi_lcmfact(NUMBER *q);
NUMBER *bi_perm(NUMBER *a, NUMBER *b);
NUMBER *qcomb(NUMBER *q, NUMBER *k);             // null: no result
NUMBER *bi_jacobi(NUMBER *a, NUMBER *b);
NUMBER *bi_fib(NUMBER *n);

// ---- Montgomery modulus cache (rational/qredc.cpp)
constexpr int MAXREDC = 256;
struct REDCENTRY {
    NUMBER *num;   // the modulus; one link held
    REDC *redc;    // built from num's numerator
    long age;      // 0: empty; else redc_age at last use
};
extern REDCENTRY redc_cache[MAXREDC];
extern long redc_age;
REDC *qfindredc(NUMBER *q);
NUMBER *qredcin(NUMBER *a, NUMBER *b);
NUMBER *bi_rcout(NUMBER *a, NUMBER *b);
NUMBER *bi_rcmul(NUMBER *a, NUMBER *b, NUMBER *c);
NUMBER *bi_rcsq(NUMBER *a, NUMBER *b);
NUMBER *bi_rcpow(NUMBER *a, NUMBER *b, NUMBER *c);
void showredcdata(void);
void freeredcdata(void);
int qcmpmod(NUMBER *a, NUMBER *b, NUMBER *c);

// ---- Bernoulli, Euler and Catalan numbers (rational/qbern.cpp); null: no result
extern NUMBER **bern_table;   // entry i holds B(2i + 2), one link each
extern long bern_count;
extern long bern_alloc;       // a multiple of 64
extern NUMBER **euler_table;  // entry i holds E(2i + 2), one link each
extern long euler_count;
NUMBER *qbern(ZVALUE n);
void qfreebern(void);
NUMBER *qeuler(ZVALUE n);
void qfreeeuler(void);
NUMBER *qcatalan(NUMBER *n);

} // namespace velk
