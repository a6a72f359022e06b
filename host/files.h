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
int printfileid(long id, int flags);
void showfiles(void);

// z as a stream position: true when 0 <= z <= 2^63 - 1.
bool zfilepos(ZVALUE z, int64_t *pos);

// Direction switching for the formatted output and scanning of the table's files:
// 0, or -1 when the positioning call between the two directions failed.
int fileread(FILEIO *fiop);
int filewrite(FILEIO *fiop);
void flushwrites(FILEIO *fiop);   // flushes when the last action was a write

} // namespace velk
