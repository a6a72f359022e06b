// File builtins: the file table from scripts (opening, closing, positioning,
// reading and writing), formatted output, and the two builtins that reach files
// by name (access, rm). Failures of the platform are the error value of errno; a
// failure that set no errno still gets a system number, never the null value.
#include "builtins/builtins.h"
#include "host/files.h"
#include "host/host.h"
#include "values/block.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace velk {

namespace {

// The platform's failure: errno, or fallback when the failing call set none.
VALUE syserror(int fallback) { return fileres::error(errno != 0 ? errno : fallback); }

VALUE filevalue(long id) {
    VALUE r{};
    r.type = V_FILE;
    r.v_file = id;
    return r;
}

// Takes over z as the numerator of a new rational.
VALUE zvalue(ZVALUE z) {
    VALUE r{};
    r.type = V_RATIONAL;
    r.v_num = qalloc();
    r.v_num->num = z;
    return r;
}

bool isfile(const VALUE *v) { return v->type == V_FILE; }
bool isstring(const VALUE *v) { return v->type == V_STRING; }

// An integer as a long, whatever its width: false when it is not an integer or
// lies outside the range of long.
bool longarg(const VALUE *v, long *n) {
    if (!isinteger(v))
        return false;
    ZVALUE z = v->v_num->num;
    if (zge64b(z))
        return false;
    uint64_t u = z.digits[0];
    if (z.len == 2)
        u |= uint64_t(z.digits[1]) << 32;
    if (u > uint64_t(INT64_MAX))
        return false;
    *n = z.sign ? -long(u) : long(u);
    return true;
}

// An octet from a character argument: an integer's low eight bits (of its
// magnitude, so -65 is A as 65 is), a string's first octet. False for other types.
bool octetarg(const VALUE *v, int *ch) {
    if (isinteger(v)) {
        *ch = int(v->v_num->num.digits[0] & 0xff);
        return true;
    }
    if (isstring(v)) {
        *ch = v->v_str->len > 0 ? (unsigned char)v->v_str->text[0] : 0;
        return true;
    }
    return false;
}

// The accepted modes: r, w or a, then at most one "+" and one "b" in either order.
// The whole string counts, so a NUL inside it is refused too.
bool modeok(const VALUE *v) {
    if (!isstring(v))
        return false;
    const char *m = v->v_str->text;
    long len = v->v_str->len;
    if (len < 1 || len > 3 || (m[0] != 'r' && m[0] != 'w' && m[0] != 'a'))
        return false;
    bool plus = false, bin = false;
    for (long i = 1; i < len; i++) {
        bool *seen = m[i] == '+' ? &plus : m[i] == 'b' ? &bin : nullptr;
        if (seen == nullptr || *seen)
            return false;
        *seen = true;
    }
    return true;
}

// What openid and openpathid gave: a new file, the full table, or errno.
VALUE openresult(long id) {
    if (id >= 0)
        return filevalue(id);
    if (id == -1)
        return syserror(EIO);
    return fileres::error(int(-id));
}

// Every argument from first on is a file.
bool allfiles(int count, VALUE **vals, int first) {
    for (int i = first; i < count; i++)
        if (!isfile(vals[i]))
            return false;
    return true;
}

} // namespace

// ---- opening and closing

VALUE bi_fopen(VALUE *name, VALUE *mode) {
    if (!isstring(name) || !isstring(mode))
        return fileres::error(10058);
    if (!modeok(mode))
        return fileres::error(10059);
    errno = 0;
    return openresult(openid(name->v_str->text, mode->v_str->text));
}

VALUE bi_fpathopen(int count, VALUE **vals) {
    for (int i = 0; i < count; i++)
        if (!isstring(vals[i]))
            return fileres::error(10410);
    if (!modeok(vals[1]))
        return fileres::error(10411);
    const char *path = count > 2 ? vals[2]->v_str->text : velkpath;
    errno = 0;
    return openresult(openpathid(vals[0]->v_str->text, vals[1]->v_str->text, path));
}

// A full table is the library's own refusal; reopenid tells it by EMFILE.
VALUE bi_freopen(int count, VALUE **vals) {
    if (!isfile(vals[0]))
        return fileres::error(10060);
    if (!modeok(vals[1]))
        return fileres::error(10061);
    if (count > 2 && !isstring(vals[2]))
        return fileres::error(10062);
    errno = 0;
    if (reopenid(vals[0]->v_file, vals[1]->v_str->text,
                 count > 2 ? vals[2]->v_str->text : nullptr) == -1)
        return errno == EMFILE ? fileres::error(10133) : syserror(EIO);
    return fileres::null();
}

// Every file is closed even when one fails; a failed close is the error of the
// platform's close (EIO for an error the stream had already met).
VALUE bi_fclose(int count, VALUE **vals) {
    errno = 0;
    if (count == 0)
        return closeallfiles() != 0 ? syserror(EIO) : fileres::null();
    if (!allfiles(count, vals, 0))
        return fileres::error(10063);
    int failed = 0;
    for (int i = 0; i < count; i++) {
        errno = 0;
        if (fcloseid(vals[i]->v_file) == -1 && failed == 0)
            failed = errno != 0 ? errno : EIO;
    }
    return failed != 0 ? fileres::error(failed) : fileres::null();
}

VALUE bi_files(int count, VALUE **vals) {
    if (count == 0)
        return fileres::number(MAXFILES);
    long n;
    if (!isinteger(vals[0]))
        return fileres::error(10080);
    if (!longarg(vals[0], &n) || indexid(n) < 0)
        return fileres::null();
    return filevalue(n);
}

VALUE bi_rewind(int count, VALUE **vals) {
    if (count == 0) {
        rewindall();
        return fileres::null();
    }
    if (!allfiles(count, vals, 0))
        return fileres::error(10079);
    bool closed = false;
    for (int i = 0; i < count; i++)
        closed |= rewindid(vals[i]->v_file) != 0;
    return closed ? fileres::error(10134) : fileres::null();
}

VALUE bi_fflush(int count, VALUE **vals) {
    errno = 0;
    int r = 0;
    if (count == 0) {
        r = fflushall();
    } else {
        if (!allfiles(count, vals, 0))
            return fileres::error(10064);
        for (int i = 0; i < count; i++)
            r |= fflushid(vals[i]->v_file);
    }
    return r != 0 ? syserror(EIO) : fileres::null();
}

// ---- state and position

VALUE bi_feof(VALUE *f) {
    if (!isfile(f))
        return fileres::error(10109);
    int r = feofid(f->v_file);
    return r < 0 ? fileres::error(10110) : fileres::number(r);
}

VALUE bi_ferror(VALUE *f) {
    if (!isfile(f))
        return fileres::error(10111);
    int r = ferrorid(f->v_file);
    return r < 0 ? fileres::error(10112) : fileres::number(r);
}

VALUE bi_isatty(VALUE *v) {
    int r = isfile(v) && isattyid(v->v_file) == 1;
    return fileres::number(r);
}

VALUE bi_ftell(VALUE *f) {
    if (!isfile(f))
        return fileres::error(10102);
    errno = 0;
    ZVALUE pos;
    if (ftellid(f->v_file, &pos) != 0)
        return fileres::error(10103);
    return zvalue(pos);
}

VALUE bi_fseek(int count, VALUE **vals) {
    if (!isfile(vals[0]))
        return fileres::error(10104);
    if (!isinteger(vals[1]))
        return fileres::error(10105);
    long whence = 0;
    if (count > 2 && (!longarg(vals[2], &whence) || whence < 0 || whence > 2))
        return fileres::error(10105);
    errno = 0;
    int r = fseekid(vals[0]->v_file, vals[1]->v_num->num, int(whence));
    if (r == -1)
        return syserror(EIO);
    return r < 0 ? fileres::error(10106) : fileres::null();
}

VALUE bi_fsize(VALUE *f) {
    if (!isfile(f))
        return fileres::error(10107);
    errno = 0;
    ZVALUE size;
    int r = getsize(f->v_file, &size);
    if (r == 0)
        return zvalue(size);
    return r == -1 ? syserror(EIO) : fileres::error(10108);
}

VALUE bi_name(VALUE *v) {
    if (isfile(v)) {
        const char *name = idname(v->v_file);
        return name != nullptr ? fileres::string(makenewstring(name)) : fileres::null();
    }
    if (v->type == V_NBLK)
        return fileres::string(makenewstring(v->v_nblock->name));
    return fileres::null();
}

// ---- reading

// One readid row: the text, null at end of file, or the row's refusals.
static VALUE readrow(VALUE *f, int flags, int notfile, int refused, int seekfail) {
    if (!isfile(f))
        return fileres::error(notfile);
    STRING *s = nullptr;
    int r = readid(f->v_file, flags, &s);
    if (r == -1)
        return fileres::null();
    if (r != 0)
        return fileres::error(r == 3 ? seekfail : refused);
    return fileres::string(s);
}

VALUE bi_fgetline(VALUE *f) { return readrow(f, 9, 10075, 10076, 10076); }
VALUE bi_fgets(VALUE *f) { return readrow(f, 1, 10068, 10069, 10069); }
VALUE bi_fgetstr(VALUE *f) { return readrow(f, 10, 10073, 10074, 10074); }
VALUE bi_fgetfield(VALUE *f) { return readrow(f, 14, 10077, 10078, 10078); }
VALUE bi_fgetfile(VALUE *f) { return readrow(f, 0, 10415, 10416, 10417); }

VALUE bi_fgetc(VALUE *f) {
    if (!isfile(f))
        return fileres::error(10056);
    int ch = fgetcid(f->v_file);
    if (ch == -1)
        return fileres::null();
    if (ch < 0)
        return fileres::error(10057);
    return fileres::string(charstring(ch));
}

// 10114 reads "File not open for reading" and 10115 "Bad second argument", so each
// failure gets the number whose text describes it.
VALUE bi_ungetc(VALUE *f, VALUE *c) {
    errno = 0;
    if (!isfile(f))
        return fileres::error(10113);
    int ch;
    if (!octetarg(c, &ch))
        return fileres::error(10115);
    int r = ungetcid(f->v_file, ch);
    if (r == -2)
        return fileres::error(10114);
    return r == -1 ? syserror(EIO) : fileres::null();
}

// ---- writing

VALUE bi_fputc(VALUE *f, VALUE *c) {
    if (!isfile(f))
        return fileres::error(10053);
    int ch = 0;
    if (c->type != V_NULL && !octetarg(c, &ch))
        return fileres::error(10054);
    return idfputc(f->v_file, ch) != 0 ? fileres::error(10055) : fileres::null();
}

// fputs writes every octet of each string, fputstr each text up to its NUL and a
// NUL; every argument is examined before anything is written.
static VALUE putstrings(int count, VALUE **vals, bool withnul, int notfile, int notstring,
                        int refused) {
    if (!isfile(vals[0]))
        return fileres::error(notfile);
    for (int i = 1; i < count; i++)
        if (!isstring(vals[i]))
            return fileres::error(notstring);
    for (int i = 1; i < count; i++) {
        long id = vals[0]->v_file;
        STRING *s = vals[i]->v_str;
        if ((withnul ? idfputstr(id, s->text) : idfputs(id, s)) != 0)
            return fileres::error(refused);
    }
    return fileres::null();
}

VALUE bi_fputs(int count, VALUE **vals) {
    return putstrings(count, vals, false, 10065, 10066, 10067);
}

VALUE bi_fputstr(int count, VALUE **vals) {
    return putstrings(count, vals, true, 10070, 10071, 10072);
}

VALUE bi_fprintf(int count, VALUE **vals) {
    if (!isfile(vals[0]))
        return fileres::error(10083);
    if (!isstring(vals[1]))
        return fileres::error(10084);
    if (idfprintfv(vals[0]->v_file, vals[1], count - 2, vals + 2) != 0)
        return fileres::error(10085);
    return fileres::null();
}

VALUE bi_printf(int count, VALUE **vals) {
    if (!isstring(vals[0]))
        return fileres::error(10081);
    if (idfprintfv(1, vals[0], count - 1, vals + 1) != 0)
        return fileres::error(10082);
    return fileres::null();
}

// ---- files by name

VALUE bi_access(int count, VALUE **vals) {
    errno = 0;
    if (!isstring(vals[0]))
        return fileres::error(10119);
    int mode = 0;
    if (count > 1 && vals[1]->type != V_NULL) {
        VALUE *m = vals[1];
        if (isstring(m)) {
            for (long i = 0; i < m->v_str->len; i++) {
                char c = m->v_str->text[i];
                int bit = c == 'r' ? R_OK : c == 'w' ? W_OK : c == 'x' ? X_OK : -1;
                if (bit < 0)
                    return fileres::error(10120);
                mode |= bit;
            }
        } else if (isinteger(m) && !m->v_num->num.sign) {
            mode = int(m->v_num->num.digits[0] & 7);
        } else {
            return fileres::error(10120);
        }
    }
    if (::access(vals[0]->v_str->text, mode) != 0)
        return syserror(EACCES);
    return fileres::null();
}

VALUE bi_rm(int count, VALUE **vals) {
    if (!perm_write)
        return fileres::error(10192);
    for (int i = 0; i < count; i++)
        if (!isstring(vals[i]) || vals[i]->v_str->len == 0)
            return fileres::error(10189);
    bool force = strcmp(vals[0]->v_str->text, "-f") == 0 && vals[0]->v_str->len == 2;
    for (int i = force ? 1 : 0; i < count; i++) {
        errno = 0;
        if (::remove(vals[i]->v_str->text) != 0 && !force)
            return syserror(EIO);
    }
    return fileres::null();
}

} // namespace velk
