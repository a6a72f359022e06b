// sysinfo: the table of build constants, listed or looked up by name.
#include "builtins/custom/custom.h"
#include "engine/engine.h"
#include "host/files.h"
#include "host/host.h"
#include "values/matrix.h"
#include "values/str.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <sys/types.h>

namespace velk {

// Octets times CHAR_BIT, so with 8-bit chars sizeof(long) == 8 gives 64; being constexpr, it lets
// the table rows below be filled in at compile time.
static constexpr uint64_t bits(size_t octets) { return uint64_t(octets) * CHAR_BIT; }

// Each row holds either text in str or, when str is null, a number in nmbr, and the row of nulls
// at the end is what stops the scans in findsysinfo and listsysinfo. Listing follows this order.
const SYSINFOENTRY sys_info[] = {
    {"S100", "slots in an subtractive 100 table", nullptr, S100},
    {"BASE", "base for calculations", nullptr, BASE},
    {"BASE1", "one less than base", nullptr, BASE},
    {"BASEB", "number of bits in base", nullptr, BASEB},
    {"BASEDIG", "decimal digits that fit in a digit of base", nullptr, 10},
    {"BIG_ENDIAN", "byte order with the most significant octet first", nullptr, 4321},
    {"BLK_CHUNKSIZE", "default allocation chunk size for blocks", nullptr, 256},
    {"BLK_DEF_MAXPRINT", "default octets of a block to print", nullptr, BLK_DEF_MAXPRINT},
    {"BLUM_PREGEN", "non-default predefined Blum-Blum-Shub generators", nullptr, BLUM_PREGEN},
    {"VELKEXT", "extension for files read in", ".vlk", 0},
    {"VELK_BYTE_ORDER", "byte order of this build", nullptr, 1234},
    {"CUSTOMHELPDIR", "location of the custom help directory", CUSTOMHELPDIR, 0},
    {"DEFAULTVELKBINDINGS", "default key binding file", DEFAULTVELKBINDINGS, 0},
    {"DEFAULTVELKHELP", "default help topic", DEFAULTVELKHELP, 0},
    {"DEFAULTVELKPAGER", "default pager for help", DEFAULTVELKPAGER, 0},
    {"DEFAULTVELKPATH", "default :-separated search path", DEFAULTVELKPATH, 0},
    {"DEFAULTVELKRC", "default :-separated startup file list", DEFAULTVELKRC, 0},
    {"DEFAULTSHELL", "default shell for ! lines", DEFAULTSHELL, 0},
    {"DEV_BITS", "bits in a device number", nullptr, bits(sizeof(dev_t))},
    {"DISPLAY_DEFAULT", "default digits for float display", nullptr, DISPLAY_DEFAULT},
    {"EPSILONPREC_DEFAULT", "2^-EPSILON_DEFAULT <= EPSILON_DEFAULT", nullptr, EPSILONPREC_DEFAULT},
    {"EPSILON_DEFAULT", "allowed error for float calculations", "1e-20", 0},
    {"ERRMAX", "default errmax value", nullptr, 20},
    {"E_USERDEF", "base of user defined errors", nullptr, E_USERDEF},
    {"E__BASE", "velk errors start above here", nullptr, E__BASE},
    {"E__COUNT", "number of velk errors", nullptr, E__HIGHEST - E__BASE},
    {"E__HIGHEST", "highest velk error", nullptr, E__HIGHEST},
    {"FALSE", "boolean false", nullptr, FALSE},
    {"FILEPOS_BITS", "bits in a file position", nullptr, bits(sizeof(int64_t))},
    {"FULL_BITS", "bits in a FULL", nullptr, FULL_BITS},
    {"HELPDIR", "location of the help directory", HELPDIR, 0},
    {"HIST_BINDING_FILE", "binding file when none is named", HIST_BINDING_FILE, 0},
    {"HIST_SIZE", "lines kept in the history", nullptr, HIST_SIZE},
    {"INIT_J", "initial 1st walking a55 table index", nullptr, INIT_J},
    {"INIT_K", "initial 2nd walking a55 table index", nullptr, INIT_K},
    {"INODE_BITS", "bits in an inode number", nullptr, bits(sizeof(ino_t))},
    {"LITTLE_ENDIAN", "byte order with the least significant octet first", nullptr, 1234},
    {"LONG_BITS", "bits in a long", nullptr, bits(sizeof(long))},
    {"MAP_POPCNT", "odd primes in the prime map", nullptr, MAP_POPCNT},
    {"MAX_VELKRC", "maximum allowed length of $VELKRC", nullptr, MAX_VELKRC},
    {"MAXCMD", "longest command text of the host", nullptr, MAXCMD},
    {"MAXDIM", "most dimensions of a matrix", nullptr, MAXDIM},
    {"MAXERROR", "longest error message", nullptr, MAXERROR},
    {"MAXFILES", "most files open at once", nullptr, MAXFILES},
    {"MAXFULL", "largest signed FULL", nullptr, MAXFULL},
    {"MAXHALF", "largest signed HALF", nullptr, MAXHALF},
    {"MAXLABELS", "most labels in a function", nullptr, 100},
    {"MAXLEN", "most digits of an integer", nullptr, uint64_t(MAXLEN)},
    {"MAXLONG", "largest long", nullptr, uint64_t(MAXLONG)},
    {"MAXPRINT_DEFAULT", "default elements printed of an aggregate", nullptr, MAXPRINT_DEFAULT},
    {"MAXREDC", "moduli kept in the Montgomery cache", nullptr, MAXREDC},
    {"MAXSCANCOUNT", "default maximum compile errors", nullptr, MAXSCANCOUNT},
    {"MAXSTACK", "values on the value stack", nullptr, 2048},
    {"MAXUFULL", "largest unsigned FULL", nullptr, MAXUFULL},
    {"MAXULONG", "largest unsigned long", nullptr, ULONG_MAX},
    {"MAX_MAP_PRIME", "largest prime in the prime map", nullptr, MAX_MAP_PRIME},
    {"MAX_MAP_VAL", "largest odd number in the prime map", nullptr, MAX_MAP_VAL},
    {"MAX_PFACT_VAL", "largest argument of the prime factorial table", nullptr, MAX_PFACT_VAL},
    {"MAX_SM_PRIME", "largest prime below 2^32", nullptr, MAX_SM_PRIME},
    {"MAX_SM_VAL", "largest 32-bit value", nullptr, MAX_SM_VAL},
    {"MUL_ALG2", "default mul2 value", nullptr, MUL_ALG2},
    {"NXT_MAP_PRIME", "smallest prime past the prime map", nullptr, NXT_MAP_PRIME},
    {"NXT_PFACT_VAL", "index of the smallest prime past the prime factorial table", nullptr,
     NXT_PFACT_VAL},
    {"OFF_T_BITS", "bits in a file offset", nullptr, bits(sizeof(off_t))},
    {"PIX_32B", "primes below 2^32", nullptr, PIX_32B},
    {"POW_ALG2", "default pow2 value", nullptr, POW_ALG2},
    {"REDC_ALG2", "default redc2 value", nullptr, REDC_ALG2},
    {"SBITS", "bits in a subtractive 100 word", nullptr, SBITS},
    {"SBYTES", "octets in a subtractive 100 word", nullptr, SBITS / 8},
    {"SCNT", "length of additive 55 table in FULLs", nullptr, SCNT},
    {"SEEDXORBITS", "low bits of a seed word folded in", nullptr, SEEDXORBITS},
    {"SHALFS", "HALFs in a subtractive 100 word", nullptr, SBITS / BASEB},
    {"SHUFCNT", "words in the shuffle table", nullptr, SHUFCNT},
    {"SHUFLEN", "FULLs in the shuffle table", nullptr, SHUFCNT * (SBITS / FULL_BITS)},
    {"SHUFMASK", "mask of a shuffle table index", nullptr, SHUFMASK},
    {"SHUFPOW", "bits of a shuffle table index", nullptr, SHUFPOW},
    {"SLEN", "FULLs in a subtractive 100 word", nullptr, SBITS / FULL_BITS},
    {"SQ_ALG2", "default sq2 value", nullptr, SQ_ALG2},
    {"SYMBOLSIZE", "longest name of a symbol", nullptr, 256},
    {"TEN_MAX", "powers of ten cached up to 10^(2^TEN_MAX)", nullptr, TEN_MAX},
    {"TOPFULL", "highest bit of a FULL", nullptr, TOPFULL},
    {"TOPHALF", "highest bit of a HALF", nullptr, TOPHALF},
    {"TOPLONG", "highest bit of a long", nullptr, uint64_t(1) << (bits(sizeof(long)) - 1)},
    {"TRUE", "boolean true", nullptr, TRUE},
    {"USUAL_ELEMENTS", "usual elements of an association bucket", nullptr, 4},
    {"REGNUM_MAX", "highest custom register number", nullptr, CUSTOM_REG_MAX},
    {nullptr, nullptr, nullptr, 0},
};
// The build fails unless the table holds exactly 86 constants plus the terminating row, so adding
// or removing a row means changing this count too.
static_assert(sizeof(sys_info) / sizeof(sys_info[0]) == 86 + 1);

// The row named by s, its lower-case ASCII letters taken as upper case; s itself
// is borrowed and left as it is.
static const SYSINFOENTRY *findsysinfo(const STRING *s) {
    // 32 bytes leaves room for every name in the table. No terminating zero is stored, because the
    // comparison below works from len alone.
    char upper[32];
    // A negative length, or one of 32 or more, cannot name any row, so it gives null before
    // anything is copied.
    if (s->len < 0 || size_t(s->len) >= sizeof(upper))
        return nullptr;
    size_t len = size_t(s->len);
    // Only a to z are folded, and other bytes pass through unchanged, so "Max_Dim" becomes
    // "MAX_DIM" and then matches the MAXDIM row only if the underscore were absent; it does not.
    for (size_t i = 0; i < len; i++) {
        char c = s->text[i];
        upper[i] = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
    }
    for (const SYSINFOENTRY *p = sys_info; p->name != nullptr; p++) {
        // The length test comes first so that a prefix cannot match: "MAX" has length 3 and is
        // never compared against "MAXDIM". The scan is linear and returns the first row that
        // matches.
        if (strlen(p->name) == len && memcmp(p->name, upper, len) == 0)
            return p;
    }
    return nullptr;
}

// how picks the columns: 0 gives name and meaning, 1 gives name and value, 2 gives meaning and
// value. A value is quoted text for a string row, or decimal followed by hex for a number row.
static void listsysinfo(int how) {
    // When the tab setting is on, every listed line starts with a tab, as argv's output does.
    const char *prefix = curconf()->tab ? "\t" : "";
    for (const SYSINFOENTRY *p = sys_info; p->name != nullptr; p++) {
        // Order matters here: how 0 takes every row first. After that the string rows are split
        // between 1 and 2 before the number rows are, and a meaning is cut to 36 characters in the
        // how-2 formats.
        if (how == 0)
            printf("%s%-23s\t%s\n", prefix, p->name, p->meaning);
        else if (p->str != nullptr && how == 1)
            printf("%s%-23s\t\"%s\"\n", prefix, p->name, p->str);
        else if (p->str != nullptr)
            printf("%s%-36.36s\t\"%s\"\n", prefix, p->meaning, p->str);
        else if (how == 1)
            printf("%s%-23s\t%-8lu\t(0x%lx)\n", prefix, p->name, (unsigned long)p->nmbr,
                   (unsigned long)p->nmbr);
        else
            printf("%s%-36.36s\t%-8lu\t(0x%lx)\n", prefix, p->meaning, (unsigned long)p->nmbr,
                   (unsigned long)p->nmbr);
    }
}

// A name gives the constant (a new string, or a number), or null when no row has
// it; 0, 1 or 2 (or nothing) lists the rows and gives null.
VALUE c_sysinfo(const char *, int count, VALUE **vals) {
    // This value-initialized result is also what is returned for an unknown name and after a
    // listing.
    VALUE res{};
    int how = 0;
    if (count > 0) {
        VALUE *v = vals[0];
        // A string argument is always a lookup and never a listing, whatever its text.
        if (v->type == V_STRING) {
            const SYSINFOENTRY *p = findsysinfo(v->v_str);
            if (p == nullptr)
                return res;
            // A text row gives a newly made string on every call, which the caller owns. A number
            // row goes through utoq, so nmbr is read as unsigned: MAXULONG gives ULONG_MAX, not
            // -1.
            if (p->str != nullptr) {
                res.type = V_STRING;
                res.v_str = makenewstring(p->str);
            } else {
                res.type = V_RATIONAL;
                res.v_num = utoq(p->nmbr);
            }
            return res;
        }
        // The tests run in order, refusing a non-number, a fraction such as 2.5, and a negative
        // such as -1. zistiny must pass before digits[0] is read, and a digit above 2 is refused,
        // so 3 fails.
        if (v->type != V_RATIONAL || !qisint(v->v_num) || qisneg(v->v_num) || !zistiny(v->v_num->num) ||
            v->v_num->num.digits[0] > 2)
            math_error("sysinfo: arg must be string, 0, 1 or 2");
        // Only 0, 1 or 2 can reach this point, so the cast to int is exact.
        how = int(v->v_num->num.digits[0]);
    }
    // With no argument, how stays 0, which lists names and meanings.
    listsysinfo(how);
    return res;
}

} // namespace velk
