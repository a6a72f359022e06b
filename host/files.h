// The file table: the streams behind script file values, their ids, what each
// file may be used for and which way it was last used, and the operations the
// file builtins, value printing, hashing and the show statement call. Failures
// are small codes that differ from operation to operation; fatal conditions go
// through math_error.
#pragma once

#include <cstdint>
#include <cstdio>

#include "integer/zmath.h"

namespace velk {

struct STRING;
struct VALUE;

constexpr int MAXFILES = 20;

// readid flag bits
constexpr int RD_NEWLINE = 1;    // stop at a newline
constexpr int RD_NUL = 2;        // stop at a NUL
constexpr int RD_FIELD = 4;      // skip leading white space, stop at white space
constexpr int RD_DROPTERM = 8;   // leave the terminator out of the result

struct FILEIO {
    int64_t id;          // the id script values hold
    FILE *fp;
    uint64_t dev;        // device and inode when opened
    uint64_t inode;
    char *name;          // owned; the slot is free while null
    int reading;
    int writing;
    int appending;
    int binary;          // always 0: a "b" lives only in mode
    char action;         // last direction: 'r', 'w', or 0 (none yet, or rewound)
    char mode[4];        // "r", "w" or "a", then "b", then "+" as given
};

extern FILEIO filetable[MAXFILES];
extern int fileorder[MAXFILES];   // slots of the open files in opening order
extern int numopen;
extern long lastid;

void init_file(void);
long openid(const char *name, const char *mode);
long openpathid(const char *name, const char *mode, const char *path);
long reopenid(long id, const char *mode, const char *name);
FILEIO *findid(long id, int want);
int isopenid(long id);
long indexid(long n);
const char *idname(long id);
int fcloseid(long id);
int closeallfiles(void);
int ferrorid(long id);
int feofid(long id);
int fflushid(long id);
int fflushall(void);
int readid(long id, int flags, STRING **retstr);
int fgetcid(long id);
int ungetcid(long id, int ch);
int idfputc(long id, int ch);
int idfputs(long id, const STRING *str);
int idfputstr(long id, const char *text);
int rewindid(long id);
void rewindall(void);
int getposid(long id, ZVALUE *pos);
int ftellid(long id, ZVALUE *res);
int fseekid(long id, ZVALUE offset, int whence);
int setposid(long id, ZVALUE pos);
int get_open_siz(FILE *fp, ZVALUE *res);
int getsize(long id, ZVALUE *res);
ZVALUE zfilesize(long id);
int getdevice(long id, ZVALUE *dev);
int getinode(long id, ZVALUE *inode);
int isattyid(long id);
int searchid(long id, const STRING *str, ZVALUE start, ZVALUE last, ZVALUE *res);
int rsearchid(long id, const STRING *str, ZVALUE start, ZVALUE first, ZVALUE *res);
void showfiles(void);

// The output channel pointed at a file's stream for one write, and back at whatever
// it pointed to before (a file, standard output or a diversion). A file of the
// table is found again by its id: script code run meanwhile may have closed it
// (its output then goes to standard output) or reopened it.
struct CHANNEL {
    FILE *file;
    int tostring;
    long id;   // the table's file whose stream file was, or -1
};
CHANNEL tofile(FILE *fp);
void restorechannel(CHANNEL saved);

// ---- printing file values, formatted output (host/fileprint.cpp, host/fileformat.cpp)
// printfileid: 0 the id is open, 1 not. flags as value printing's (2 the long form).
int printfileid(long id, int flags);
// Writes the values as the format asks, through the output channel pointed at the
// file; the channel points where it did before afterwards. 0 done; 1 not open for
// writing (also when a value's print routine closed the file: the call stops
// there); 3 the switch to writing failed. Widths and precisions saturate at
// INT32_MAX.
int idfprintf(long id, const char *fmt, int count, VALUE **vals);
// idfprintf with the format a string value, as the printf builtins call it. A
// conversion may run script code (print routines and hooks) that releases what the
// format or a later argument lies in: the format and the arguments are formatted
// from copies on the value stack, which the reset after a fatal error releases;
// vals[i] is pointed at the copy of argument i. An octet's copy points at its text
// up to the next NUL as it was at the call, kept (keep_alloc) until the end.
int idfprintfv(long id, VALUE *fmt, int count, VALUE **vals);

// ---- scanning (host/filescan.cpp). The values are addresses (V_ADDRESS) of the
// variables that receive the fields; the results count the assignments made.
constexpr int E_SCANEXP = 10116;   // an exponent beyond MAXSCANEXP in magnitude
constexpr long MAXSCANEXP = 1000000;
// -1 the stream's end-of-file indicator is already set; -2 not open for reading;
// -4 the switch to reading failed.
int fscanfid(long id, const char *fmt, int count, VALUE **vals);
// Scans len octets of text through a temporary file that no name reaches; -1 also
// when no temporary file can be made.
int scanfstring(const char *text, long len, const char *fmt, int count, VALUE **vals);
// -1 when the stream's end-of-file indicator is set at the start.
int fscanfile(FILE *fp, const char *fmt, int count, VALUE **vals);
// Reads a character field: up to width characters (0: no limit) in the set of
// setlen octets (negated for a negative setlen; without a set every character
// counts). A NUL or the end of the file ends the field, and so does, pushed back, a
// character outside the set. *out receives the field as a NUL-terminated heap text
// (the caller frees it), or null when suppressed.
void scanchars(FILE *fp, int suppress, long width, long setlen, const char *set, char **out);
// A term: numbers joined by "*" and "/"; a number: sign, digits and points,
// exponent, "i". *out receives a rational, a complex value or error value E_SCANEXP.
void scanterm(FILE *fp, VALUE *out);
void scannumber(FILE *fp, VALUE *out);

// z as a stream position: true when 0 <= z <= 2^63 - 1.
bool zfilepos(ZVALUE z, int64_t *pos);

// Direction switching for the formatted output and scanning of the table's files:
// 0, or -1 when the positioning call between the two directions failed.
int fileread(FILEIO *fiop);
int filewrite(FILEIO *fiop);
void flushwrites(FILEIO *fiop);   // flushes when the last action was a write

} // namespace velk
