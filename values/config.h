// The configuration record, its two built-in sets and the current record, and the
// configuration parameters by name: their ids, words, checks and the operations on
// whole records.
#pragma once

#include <cstddef>

namespace velk {

struct NUMBER;
struct VALUE;

struct CONFIG {
    int mode;             // output mode of numbers, 1..9
    int mode2;            // secondary output mode, 1..9 or 10 for off
    int display;          // digits printed
    NUMBER *epsilon;      // one owned reference
    long epsilonprec;     // bits of epsilon, kept by setepsilon
    int trace;
    int maxprint;
    int mul2;             // operand length from which multiplication splits (64-bit limbs)
    int sq2;              // operand length from which squaring splits (64-bit limbs)
    int pow2;             // modulus length from which modular powers cache a reciprocal
    int redc2;            // modulus length threshold of the Montgomery algorithms
    int tilde;
    int tab;
    int quomod;
    int quo;
    int mod;
    int sqrt;
    int appr;
    int cfappr;
    int cfsim;
    int outround;
    int round;
    int leadzero;
    int fullzero;
    long maxscan;
    char *prompt;         // owned
    char *more;           // owned
    int blkmaxprint;
    int blkverbose;
    int blkbase;
    int blkfmt;
    long velk_debug;
    long resource_debug;
    long user_debug;
    int verbose_quit;
    int ctrl_d;
    char *program;        // owned
    char *basename;       // owned
    int windows;
    int cygwin;
    int compile_custom;
    int *allow_custom;    // the process-wide flag; never freed
    char *version;        // owned
    int baseb;
    int redecl_warn;
    int dupvar_warn;
};

constexpr int MUL_ALG2 = 28;
constexpr int SQ_ALG2 = 28;
constexpr int POW_ALG2 = 20;
constexpr int REDC_ALG2 = 25;
constexpr int DISPLAY_DEFAULT = 20;
constexpr long EPSILONPREC_DEFAULT = 67;
constexpr int MAXPRINT_DEFAULT = 16;
constexpr long MAXSCANCOUNT = 20;
constexpr int BLK_DEF_MAXPRINT = 256;

// velk_debug bits
constexpr long VELKDBG_MATHERR = 32;

extern CONFIG oldstd;
extern CONFIG newstd;
extern CONFIG *conf;   // null before start-up and after shutdown

// The configuration to read: conf, or the default set while none is current.
inline const CONFIG *curconf() { return conf ? conf : &newstd; }

// ---- configuration parameters (values/configparam.cpp)
// A row of a name table: {name, id} or {word, value}; each table ends with a row
// whose name is null.
struct NAMETYPE {
    const char *name;
    long type;
};

enum : int {
    CONFIG_ALL = 0, CONFIG_MODE = 1, CONFIG_DISPLAY = 2, CONFIG_EPSILON = 3,
    CONFIG_TRACE = 4, CONFIG_MAXPRINT = 5, CONFIG_MUL2 = 6, CONFIG_SQ2 = 7,
    CONFIG_POW2 = 8, CONFIG_REDC2 = 9, CONFIG_TILDE = 10, CONFIG_TAB = 11,
    CONFIG_QUOMOD = 12, CONFIG_QUO = 13, CONFIG_MOD = 14, CONFIG_SQRT = 15,
    CONFIG_APPR = 16, CONFIG_CFAPPR = 17, CONFIG_CFSIM = 18, CONFIG_OUTROUND = 19,
    CONFIG_ROUND = 20, CONFIG_LEADZERO = 21, CONFIG_FULLZERO = 22, CONFIG_MAXSCAN = 23,
    CONFIG_PROMPT = 24, CONFIG_MORE = 25, CONFIG_BLKMAXPRINT = 26, CONFIG_BLKVERBOSE = 27,
    CONFIG_BLKBASE = 28, CONFIG_BLKFMT = 29, CONFIG_RESOURCE_DEBUG = 30,
    CONFIG_VELK_DEBUG = 31, CONFIG_USER_DEBUG = 32, CONFIG_VERBOSE_QUIT = 33,
    CONFIG_CTRL_D = 34, CONFIG_PROGRAM = 35, CONFIG_BASENAME = 36, CONFIG_VERSION = 37,
    CONFIG_WINDOWS = 38, CONFIG_MODE2 = 39, CONFIG_CYGWIN = 40, CONFIG_COMPILE_CUSTOM = 41,
    CONFIG_ALLOW_CUSTOM = 42, CONFIG_BASEB = 43, CONFIG_REDECL_WARN = 44,
    CONFIG_DUPVAR_WARN = 45, CONFIG_HZ = 46,
};

extern const NAMETYPE confignames[51];
extern const NAMETYPE modenames[21];
extern const NAMETYPE truthnames[15];
extern const NAMETYPE blkbasenames[12];
extern const NAMETYPE blkfmtnames[13];
extern const NAMETYPE ctrldnames[11];
// Words are compared by length and octets, so a word with a NUL inside matches none.
long lookup_long(const NAMETYPE *set, const char *word, size_t len);  // -1: none
const char *lookup_name(const NAMETYPE *set, long val);               // null: none

int configtype(const char *name, size_t len);   // -1 for an unknown name
int configtype(const char *name);
void setconfig(int type, VALUE *vp);
void config_value(CONFIG *cp, int type, VALUE *vp);
CONFIG *config_copy(const CONFIG *cp);
void config_free(CONFIG *cp);
int config_cmp(const CONFIG *cp1, const CONFIG *cp2);
void config_print(CONFIG *cp);

} // namespace velk
