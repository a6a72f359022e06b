// Custom functions: the table the custom builtin dispatches on, its listing and
// help, the seven functions, the build constants that sysinfo shows, and the
// custom registers. Arguments are borrowed; results belong to the caller.
#pragma once

#include "values/value.h"

#include <cstdint>

namespace velk {

constexpr int MAXCUSTOMARGS = 100;    // the maximum count of rows that take any number
constexpr int CUSTOM_REG_MAX = 31;    // registers are 0 to CUSTOM_REG_MAX
constexpr int E_UNK_CUSTOM = 10201;   // "Custom function unknown, try: show custom"

typedef VALUE (*CUSTOMFUNC)(const char *name, int count, VALUE **vals);

struct CUSTOMENTRY {
    const char *name;      // null ends the table
    const char *desc;
    int16_t minargs;
    int16_t maxargs;
    CUSTOMFUNC func;
};
extern const CUSTOMENTRY cust[];

// A build constant: its text, or when that is null its number.
struct SYSINFOENTRY {
    const char *name;      // null ends the table
    const char *meaning;
    const char *str;
    uint64_t nmbr;
};
extern const SYSINFOENTRY sys_info[];

// Error value 10201 for an unknown name; fatal for a count outside the row's.
VALUE callcustom(const char *name, int count, VALUE **vals);
void listcustom(void);
void customhelp(const char *name);   // null: the general custom topic

VALUE c_argv(const char *name, int count, VALUE **vals);
VALUE c_devnull(const char *name, int count, VALUE **vals);
VALUE c_help(const char *name, int count, VALUE **vals);
VALUE c_sysinfo(const char *name, int count, VALUE **vals);
VALUE c_pzasusb8(const char *name, int count, VALUE **vals);
VALUE c_pmodm127(const char *name, int count, VALUE **vals);
VALUE c_register(const char *name, int count, VALUE **vals);

// pmodm127's own reciprocal cache, apart from the modular-arithmetic one: the
// last modulus and floor(2^(64 L) / it), L its length in digits.
extern ZVALUE pmodm127_lastmod;
extern ZVALUE pmodm127_lastmodinv;
extern int pmodm127_havelastmod;
// Reduces a non-negative integer modulo pmodm127_lastmod in place.
void zmod5_or_zmod(ZVALUE *zp);

extern VALUE custom_reg[CUSTOM_REG_MAX + 1];
void init_custreg(void);   // every register the rational 0

} // namespace velk
