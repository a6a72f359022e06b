// The file table: adopting the standard streams and inherited descriptors,
// opening, reopening and closing by id, lookup, direction switching, character
// and text I/O, positions and sizes.
#include "host/files.h"
#include "host/host.h"
#include "values/str.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace velk {

FILEIO filetable[MAXFILES] = {
    {0, stdin, 0, 0, const_cast<char *>("(stdin)"), 1, 0, 0, 0, 'r', "r"},
    {1, stdout, 0, 0, const_cast<char *>("(stdout)"), 0, 1, 0, 0, 'w', "w"},
    {2, stderr, 0, 0, const_cast<char *>("(stderr)"), 0, 1, 0, 0, 'w', "w"},
};
int fileorder[MAXFILES] = {0, 1, 2};
int numopen = 3;
long lastid = 2;

// Slots holding a descriptor adopted at start-up, whose name is no file name.
static bool adopted[MAXFILES];

static constexpr long TOOMANYOPEN = -10133;   // "Too many open files"

// ---- adoption

void init_file(void) {
    static bool done = false;
    if (done)
        return;
    done = true;
    FILE *std[3] = {stdin, stdout, stderr};
    struct stat st;
    for (int i = 0; i < 3; i++) {
        filetable[i].fp = std[i];
        if (fstat(i, &st) == 0) {
            filetable[i].dev = st.st_dev;
            filetable[i].inode = st.st_ino;
        }
    }
    for (int fd = 3; fd < MAXFILES; fd++) {
        filetable[fd].name = nullptr;
        FILEIO *f = &filetable[numopen];
        f->reading = 1;
        f->writing = 1;
        f->appending = 0;
        f->binary = 0;
        f->action = 0;
        f->mode[0] = '\0';
        if (fstat(fd, &st) != 0)
            continue;
        const char *mode = "r+";
        FILE *fp = fdopen(fd, mode);
        if (fp == nullptr) {
            mode = "r";
            fp = fdopen(fd, mode);
            f->writing = 0;
        }
        if (fp == nullptr) {
            mode = "w";
            fp = fdopen(fd, mode);
            f->writing = 1;
            f->reading = 0;
        }
        if (fp == nullptr)
            continue;
        strcpy(f->mode, mode);
        char *name = static_cast<char *>(malloc(35));
        if (name == nullptr)
            math_error("Out of memory for init_file");
        snprintf(name, 35, "descriptor[%d]", fd);
        f->name = name;
        f->id = numopen;
        f->fp = fp;
        f->dev = st.st_dev;
        f->inode = st.st_ino;
        adopted[numopen] = true;
        fileorder[numopen] = numopen;
        numopen++;
        lastid++;
    }
}

// ---- opening

// Sets the flags and the mode text from an fopen mode; any first character
// but r, w and a leaves everything clear.
static void setmode(FILEIO *f, const char *mode) {
    f->reading = f->writing = f->appending = f->binary = 0;
    f->action = 0;
    f->mode[0] = '\0';
    bool plus = strchr(mode, '+') != nullptr;
    switch (mode[0]) {
    case 'r':
        f->reading = 1;
        f->writing = plus;
        break;
    case 'w':
        f->writing = 1;
        f->reading = plus;
        break;
    case 'a':
        f->writing = 1;
        f->appending = 1;
        f->reading = plus;
        break;
    default:
        return;
    }
    char *p = f->mode;
    *p++ = mode[0];
    if (strchr(mode, 'b') != nullptr)
        *p++ = 'b';
    if (plus)
        *p++ = '+';
    *p = '\0';
}

// Fills slot f; name (owned) replaces the old one when given.
static void fill_fileio(FILEIO *f, char *name, const char *mode, const struct stat *st, long id,
                        FILE *fp) {
    if (name != nullptr)
        f->name = name;
    f->id = id;
    f->fp = fp;
    f->dev = st->st_dev;
    f->inode = st->st_ino;
    setmode(f, mode);
    adopted[f - filetable] = false;
}

// The first free slot above the standard three, or -1.
static int freeslot() {
    for (int i = 3; i < MAXFILES; i++) {
        if (filetable[i].name == nullptr)
            return i;
    }
    return -1;
}

static char *copyname(const char *name) {
    char *copy = strdup(name);
    if (copy == nullptr)
        math_error("No memory for filename");
    return copy;
}

static void statopen(FILE *fp, struct stat *st) {
    if (fstat(fileno(fp), st) != 0) {
        fclose(fp);
        math_error("bad fstat");
    }
}

// A new id; -1 the open failed or was refused (errno says why); -10133 too many
// files are open (nothing is tried).
long openid(const char *name, const char *mode) {
    if (numopen >= MAXFILES)
        return TOOMANYOPEN;
    int slot = freeslot();
    if (slot < 0)
        math_error("This should not happen in openid()!!!");
    FILE *fp = f_permopen(name, mode);
    if (fp == nullptr)
        return -1;
    struct stat st;
    statopen(fp, &st);
    char *copy = copyname(name);
    fileorder[numopen++] = slot;
    fill_fileio(&filetable[slot], copy, mode, &st, ++lastid, fp);
    return lastid;
}

// As openid, searching path; the record is named after the candidate that opened.
long openpathid(const char *name, const char *mode, const char *path) {
    if (numopen >= MAXFILES)
        return TOOMANYOPEN;
    int slot = freeslot();
    if (slot < 0)
        math_error("This should not happen in openpathid()!!!");
    char *openpath = nullptr;
    FILE *fp = f_pathopen(name, mode, path, &openpath);
    if (fp == nullptr) {
        free(openpath);
        return -1;
    }
    if (openpath == nullptr) {
        fclose(fp);
        math_error("bad openpath");
    }
    struct stat st;
    if (fstat(fileno(fp), &st) != 0) {
        free(openpath);
        fclose(fp);
        math_error("bad fstat");
    }
    fileorder[numopen++] = slot;
    fill_fileio(&filetable[slot], openpath, mode, &st, ++lastid, fp);
    return lastid;
}

// Output may be going to the stream (script code printing to the file closes it):
// the channel lets go of it first.
static int closestream(FILE *fp) {
    math_forgetfile(fp);
    return fclose(fp);
}

// The fileorder index of an open id above the standard three, or -1.
static int orderof(long id) {
    for (int i = 3; i < numopen; i++) {
        if (filetable[fileorder[i]].id == id)
            return i;
    }
    return -1;
}

static void dropentry(int i) {
    memmove(&fileorder[i], &fileorder[i + 1], sizeof(int) * size_t(numopen - i - 1));
    numopen--;
}

// Reopens an open id on name (or its own name) in mode, or gives a closed id a
// new file under the same number. The id, or -1 with errno set; a failure of the
// reopen itself closes the file, every other failure leaves it as it was.
long reopenid(long id, const char *mode, const char *name) {
    if (id >= 0 && id <= 2)
        math_error("Cannot freopen stdin, stdout, or stderr");
    if (id < 0 || id > lastid) {
        errno = EBADF;
        return -1;
    }
    int i = orderof(id);
    if (i >= 0) {
        FILEIO *f = &filetable[fileorder[i]];
        if (name == nullptr && adopted[fileorder[i]]) {
            errno = EINVAL;   // "descriptor[n]" names no file
            return -1;
        }
        const char *given = name != nullptr ? name : f->name;
        if (given == nullptr)
            math_error("old and new reopen filenames are NULL");
        const char *why = permrefusal(mode);
        if (why != nullptr) {
            permrefused(given, mode, why);
            return -1;
        }
        char *expanded = nullptr;
        if (given[0] == '~' && (expanded = expandhome(given)) == nullptr)
            return -1;
        char *copy = name != nullptr ? copyname(name) : nullptr;
        // Closing first and opening anew is what freopen does, without leaving the
        // old stream's record behind when the open fails.
        closestream(f->fp);
        FILE *fp = fopen(expanded ? expanded : given, mode);
        int e = errno;
        free(expanded);
        if (fp == nullptr) {
            free(copy);
            free(f->name);
            f->name = nullptr;
            f->fp = nullptr;
            dropentry(i);
            errno = e;
            return -1;
        }
        struct stat st;
        statopen(fp, &st);
        if (copy != nullptr)
            free(f->name);
        fill_fileio(f, copy, mode, &st, id, fp);
        return id;
    }
    if (name == nullptr) {
        fputs("File not open, need file name\n", stderr);
        errno = EBADF;
        return -1;
    }
    if (numopen >= MAXFILES) {
        fputs("Too many open files\n", stderr);
        errno = EMFILE;
        return -1;
    }
    int slot = freeslot();
    if (slot < 0)
        math_error("This should not happen in reopenid");
    FILE *fp = f_permopen(name, mode);
    if (fp == nullptr) {
        int e = errno;
        fputs("Cannot open file\n", stderr);
        errno = e;
        return -1;
    }
    struct stat st;
    statopen(fp, &st);
    char *copy = copyname(name);
    fileorder[numopen++] = slot;
    fill_fileio(&filetable[slot], copy, mode, &st, id, fp);
    return id;
}

// ---- lookup

// The record of an open id, or null; want < 0 any, 0 readable, 1 writable.
FILEIO *findid(long id, int want) {
    if (id < 0 || id > lastid)
        return nullptr;
    for (int i = 0; i < numopen; i++) {
        FILEIO *f = &filetable[fileorder[i]];
        if (f->id != id)
            continue;
        if ((want == 0 && !f->reading) || (want == 1 && !f->writing))
            return nullptr;
        return f;
    }
    return nullptr;
}

int isopenid(long id) { return findid(id, -1) != nullptr; }

long indexid(long n) { return n >= 0 && n <= lastid ? n : -1; }

const char *idname(long id) {
    FILEIO *f = findid(id, -1);
    return f ? f->name : nullptr;
}

// ---- closing

// 0 closed; -1 the stream had an error or the close failed; 1 not open.
int fcloseid(long id) {
    if (id >= 0 && id <= 2)
        math_error("Cannot close stdin, stdout, or stderr");
    int i = orderof(id);
    if (i < 0)
        return 1;
    int slot = fileorder[i];
    FILEIO *f = &filetable[slot];
    dropentry(i);
    free(f->name);
    f->name = nullptr;
    adopted[slot] = false;
    int err = ferror(f->fp);
    int rc = closestream(f->fp);
    f->fp = nullptr;
    return err || rc ? -1 : 0;
}

int closeallfiles(void) {
    int rc = 0;
    for (int i = 3; i < numopen; i++) {
        FILEIO *f = &filetable[fileorder[i]];
        free(f->name);
        f->name = nullptr;
        adopted[fileorder[i]] = false;
        rc |= closestream(f->fp);
        f->fp = nullptr;
    }
    numopen = 3;
    return rc;
}

// ---- stream state

int ferrorid(long id) {
    FILEIO *f = findid(id, -1);
    return f ? ferror(f->fp) != 0 : -1;
}

int feofid(long id) {
    FILEIO *f = findid(id, -1);
    return f ? feof(f->fp) != 0 : -1;
}

int fflushid(long id) {
    FILEIO *f = findid(id, 1);
    if (f == nullptr || f->action == 'r')
        return 0;
    return fflush(f->fp);
}

int fflushall(void) {
    int rc = 0;
    for (int i = 3; i < numopen; i++)
        rc |= fflushid(filetable[fileorder[i]].id);
    return rc;
}

int isattyid(long id) {
    FILEIO *f = findid(id, -1);
    return f ? isatty(fileno(f->fp)) : -2;
}

// ---- direction switching: a stream used both ways needs a positioning call
// between a write and a read, and between a read and a write.

int fileread(FILEIO *f) {
    if (f->action == 'w') {
        off_t pos = ftello(f->fp);
        fflush(f->fp);
        if (pos < 0 || fseeko(f->fp, pos, SEEK_SET) != 0)
            return -1;
    }
    f->action = 'r';
    return 0;
}

int filewrite(FILEIO *f) {
    if (f->action == 'r') {
        off_t pos = ftello(f->fp);
        if (pos < 0 || fseeko(f->fp, pos, SEEK_SET) != 0)
            return -1;
    }
    f->action = 'w';
    return 0;
}

// Written data must reach the file before its size is read from its status.
void flushwrites(FILEIO *f) {
    if (f->action == 'w')
        fflush(f->fp);
}

// ---- characters and texts

int fgetcid(long id) {
    FILEIO *f = findid(id, 0);
    if (f == nullptr)
        return -2;
    if (fileread(f) != 0)
        return -3;
    return getc(f->fp);
}

int ungetcid(long id, int ch) {
    FILEIO *f = findid(id, 0);
    if (f == nullptr || f->action != 'r')
        return -2;
    return ungetc(ch, f->fp);
}

// The id of the open file whose stream fp is, or -1.
static long streamid(FILE *fp) {
    for (int i = 0; i < numopen; i++) {
        const FILEIO *f = &filetable[fileorder[i]];
        if (f->fp == fp)
            return f->id;
    }
    return -1;
}

CHANNEL tofile(FILE *fp) {
    CHANNEL saved{outfile, outtostring, streamid(outfile)};
    math_setoutfile(fp);
    return saved;
}

void restorechannel(CHANNEL saved) {
    if (saved.id >= 0) {
        const FILEIO *f = findid(saved.id, -1);
        if (f == nullptr) {
            math_setoutfile(stdout);   // closed meanwhile: as math_forgetfile does
            return;
        }
        saved.file = f->fp;
    }
    outfile = saved.file;
    outtostring = saved.tostring;
}

// 0 with *fp the record of a file ready for writing; 1 not open for writing; 2
// the switch to writing failed.
static int startwrite(long id, FILEIO **fp) {
    *fp = findid(id, 1);
    if (*fp == nullptr)
        return 1;
    return filewrite(*fp) != 0 ? 2 : 0;
}

int idfputc(long id, int ch) {
    FILEIO *f;
    int rc = startwrite(id, &f);
    if (rc == 0) {
        CHANNEL saved = tofile(f->fp);
        math_chr(ch);
        restorechannel(saved);
    }
    return rc;
}

// Every octet of str, NULs too, straight to the stream.
int idfputs(long id, const STRING *str) {
    FILEIO *f;
    int rc = startwrite(id, &f);
    if (rc == 0)
        fwrite(str->text, 1, size_t(str->len), f->fp);
    return rc;
}

// The text and one NUL.
int idfputstr(long id, const char *text) {
    FILEIO *f;
    int rc = startwrite(id, &f);
    if (rc == 0) {
        CHANNEL saved = tofile(f->fp);
        math_str(text);
        math_chr('\0');
        restorechannel(saved);
    }
    return rc;
}

// ---- positions and sizes

int rewindid(long id) {
    FILEIO *f = findid(id, -1);
    if (f == nullptr)
        return 1;
    rewind(f->fp);
    f->action = 0;
    return 0;
}

void rewindall(void) {
    for (int i = 3; i < numopen; i++) {
        FILEIO *f = &filetable[fileorder[i]];
        rewind(f->fp);
        f->action = 0;
    }
}

bool zfilepos(ZVALUE z, int64_t *pos) {
    if (z.sign || z.len > 2)
        return false;
    FULL v = z.digits[0];
    if (z.len == 2)
        v |= FULL(z.digits[1]) << 32;
    if (v > MAXFULL)
        return false;
    *pos = int64_t(v);
    return true;
}

int getposid(long id, ZVALUE *pos) {
    FILEIO *f = findid(id, -1);
    if (f == nullptr)
        return -1;
    if (f->fp == nullptr)
        math_error("Bogus internal file pointer!");
    off_t p = ftello(f->fp);
    if (p < 0)
        return -1;
    utoz(FULL(p), pos);
    return 0;
}

int ftellid(long id, ZVALUE *res) {
    FILEIO *f = findid(id, -1);
    if (f == nullptr)
        return -2;
    off_t p = ftello(f->fp);
    if (p < 0)
        return -3;
    utoz(FULL(p), res);
    return 0;
}

// The seek result (0, or -1 with errno); -2 not open; -3 the position would
// fall outside 0..2^63-1; -4 no status for whence 2; -5 a bad whence.
int fseekid(long id, ZVALUE offset, int whence) {
    FILEIO *f = findid(id, -1);
    if (f == nullptr)
        return -2;
    if (whence < 0 || whence > 2)
        return -5;
    int64_t pos;
    if (whence == 0) {
        if (!zfilepos(offset, &pos))
            return -3;
    } else {
        // Beyond 64 bits of magnitude no base in 0..2^63-1 brings it back in range.
        if (offset.len > 2)
            return -3;
        __int128 off = offset.digits[0];
        if (offset.len == 2)
            off |= __int128(offset.digits[1]) << 32;
        if (offset.sign)
            off = -off;
        off_t base;
        if (whence == 1) {
            base = ftello(f->fp);
            if (base < 0)
                return -1;
        } else {
            flushwrites(f);
            struct stat st;
            if (fstat(fileno(f->fp), &st) != 0)
                return -4;
            base = st.st_size;
        }
        __int128 target = base + off;
        if (target < 0 || target > __int128(MAXFULL))
            return -3;
        pos = off_t(target);
    }
    return fseeko(f->fp, pos, SEEK_SET);
}

// 0 or -1 from the seek; -1 not open; -3 a position outside 0..2^63-1.
int setposid(long id, ZVALUE pos) {
    if (id >= 0 && id <= 2)
        math_error("Cannot fseek stdin, stdout, or stderr");
    FILEIO *f = findid(id, -1);
    if (f == nullptr)
        return -1;
    if (f->fp == nullptr)
        math_error("Bogus internal file pointer!");
    f->action = 0;
    int64_t p;
    if (!zfilepos(pos, &p))
        return -3;
    return fseeko(f->fp, p, SEEK_SET);
}

int get_open_siz(FILE *fp, ZVALUE *res) {
    struct stat st;
    if (fstat(fileno(fp), &st) != 0)
        return -1;
    utoz(FULL(st.st_size), res);
    return 0;
}

int getsize(long id, ZVALUE *res) {
    FILEIO *f = findid(id, -1);
    if (f == nullptr)
        return 1;
    if (f->fp == nullptr)
        return 2;
    flushwrites(f);
    return get_open_siz(f->fp, res);
}

// The size, or -1 when the id is not open or its status cannot be read.
ZVALUE zfilesize(long id) {
    ZVALUE z;
    if (getsize(id, &z) != 0)
        itoz(-1, &z);
    return z;
}

int getdevice(long id, ZVALUE *dev) {
    FILEIO *f = findid(id, -1);
    if (f == nullptr)
        return -1;
    utoz(f->dev, dev);
    return 0;
}

int getinode(long id, ZVALUE *inode) {
    FILEIO *f = findid(id, -1);
    if (f == nullptr)
        return -1;
    utoz(f->inode, inode);
    return 0;
}

} // namespace velk
