// The configuration record, its two built-in sets and the current record.
#pragma once

namespace velk {

struct NUMBER;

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

} // namespace velk
