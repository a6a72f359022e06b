// Reading text from a file of the table: a line, a NUL-terminated string, a
// white-space-delimited field, or the rest of the file, as a new STRING.
#include "host/files.h"
#include "values/str.h"

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace velk {

static bool iswhite(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A growing text; doubling keeps reading linear in its length.
struct TEXTBUF {
    char *buf;
    size_t len;
    size_t cap;   // octets of buf, one kept for the closing NUL
};

static void textroom(TEXTBUF *t, size_t more, FILE *locked) {
    if (t->len + more < t->cap)
        return;
    size_t cap = t->cap;
    while (t->len + more >= cap) {
        if (cap > SIZE_MAX / 2)
            cap = SIZE_MAX;
        else
            cap *= 2;
    }
    char *p = static_cast<char *>(realloc(t->buf, cap));
    if (p == nullptr || t->len + more >= cap) {
        free(p != nullptr ? p : t->buf);
        *t = TEXTBUF{nullptr, 0, 0};
        if (locked != nullptr)
            funlockfile(locked);
        math_error("Out of memory for readid");
    }
    t->buf = p;
    t->cap = cap;
}

// A first size for the buffer: room for the octets left in a regular file, its
// NUL and one more, so that the first read comes back short at the end of the
// file; 1024 when unknown.
static size_t sizehint(FILE *fp) {
    struct stat st;
    off_t pos = ftello(fp);
    if (pos < 0 || fstat(fileno(fp), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= pos)
        return 1024;
    return size_t(st.st_size - pos) + 2;
}

// Flag bits (RD_*): 1 stop at a newline, 2 at a NUL, 4 skip white space first and
// stop at white space, 8 leave the terminator out. The terminator is always
// consumed. 0 with the text in *retstr; 1 not open for reading; 3 the switch to
// reading failed; -1 end of file before any character (nothing stored).
int readid(long id, int flags, STRING **retstr) {
    FILEIO *f = findid(id, 0);
    if (f == nullptr)
        return 1;
    if (fileread(f) != 0)
        return 3;
    FILE *fp = f->fp;
    bool atnl = flags & RD_NEWLINE, atnul = flags & RD_NUL, field = flags & RD_FIELD;
    TEXTBUF t{nullptr, 0, 0};
    bool ended = false;   // a terminator ended the text
    int c = EOF;

    if (!atnl && !atnul && !field) {
        t.cap = sizehint(fp);
        t.buf = static_cast<char *>(malloc(t.cap));
        if (t.buf == nullptr)
            math_error("Out of memory for readid");
        for (;;) {
            textroom(&t, 1, nullptr);
            size_t want = t.cap - 1 - t.len;
            size_t got = fread(t.buf + t.len, 1, want, fp);
            t.len += got;
            if (got < want)
                break;
        }
    } else {
        // Lines and fields are collected in a buffer kept between calls and then
        // copied at their own size: a fresh buffer of a kilobyte per line made the
        // allocator sort its free lists on every call.
        static TEXTBUF scratch{nullptr, 0, 0};
        scratch.len = 0;
        if (scratch.buf == nullptr) {
            scratch.buf = static_cast<char *>(malloc(1024));
            if (scratch.buf == nullptr)
                math_error("Out of memory for readid");
            scratch.cap = 1024;
        }
        flockfile(fp);
        c = getc_unlocked(fp);
        if (field) {
            while (c != EOF && iswhite(c))
                c = getc_unlocked(fp);
        }
        for (; c != EOF; c = getc_unlocked(fp)) {
            if ((atnl && c == '\n') || (atnul && c == '\0') || (field && iswhite(c))) {
                ended = true;
                break;
            }
            if (scratch.len + 1 >= scratch.cap)
                textroom(&scratch, 1, fp);
            scratch.buf[scratch.len++] = char(c);
        }
        funlockfile(fp);
        if (ended && !(flags & RD_DROPTERM))
            scratch.buf[scratch.len++] = char(c);   // the room kept for the NUL
        if (scratch.len > 0) {
            t.buf = static_cast<char *>(malloc(scratch.len + 1));
            if (t.buf == nullptr)
                math_error("Out of memory for readid");
            memcpy(t.buf, scratch.buf, scratch.len);
            t.len = t.cap = scratch.len;
        }
        if (scratch.cap > (size_t(1) << 20)) {   // keep no huge line for the process
            free(scratch.buf);
            scratch = TEXTBUF{nullptr, 0, 0};
        }
    }

    if (t.len == 0) {
        free(t.buf);
        if (!ended)
            return -1;
        *retstr = makenewstring("");
        return 0;
    }
    char *text = t.buf;
    if (t.cap > t.len + 1) {
        text = static_cast<char *>(realloc(t.buf, t.len + 1));
        if (text == nullptr)
            text = t.buf;
    }
    text[t.len] = '\0';
    STRING *s = stralloc();
    s->text = text;
    s->len = long(t.len);
    *retstr = s;
    return 0;
}

} // namespace velk
