// Searching a file of the table for a text, forward and backward. The file is
// read in large blocks and each block searched in memory with the string layer's
// linear-time matcher; afterwards the stream is left exactly where a walk over
// the candidate positions, one character at a time, would leave it, with the
// same end-of-file indicator.
#include "host/files.h"
#include "values/str.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace velk {

static constexpr size_t SEARCHBLOCK = size_t(1) << 20;

// The first (or last) occurrence of pat lying wholly in buf[0..n), or -1.
static int64_t findinblock(char *buf, size_t n, const STRING *pat, bool last) {
    // A view of the block for the string matcher, which only reads it.
    STRING hay{buf, long(n), 1, nullptr};
    ZVALUE idx;
    int rc = last ? stringrsearch(&hay, pat, 0, long(n), &idx)
                  : stringsearch(&hay, pat, 0, long(n), &idx);
    if (rc != 0)
        return -1;
    int64_t j = ztos(idx);
    zrelease(idx);
    return j;
}

// Positions the stream at pos for reading; false (errno set) when pos lies
// outside 0..2^63-1 or the seek fails.
static bool seekto(FILEIO *f, ZVALUE pos, int64_t *p) {
    if (!zfilepos(pos, p)) {
        errno = EINVAL;
        return false;
    }
    if (fseeko(f->fp, *p, SEEK_SET) != 0)
        return false;
    f->action = 'r';
    return true;
}

// A buffer for blocks of up to SEARCHBLOCK octets plus the m - 1 a match may
// reach past a block; *cap its size. A search needs no more than its span of
// octets (those it may read; given fp, a regular file, also no more than lie
// from pos to its end): a short search of a short file allocates little.
static char *searchbuffer(FILE *fp, int64_t pos, size_t m, uint64_t span, size_t *cap) {
    struct stat st;
    if (fp != nullptr && fstat(fileno(fp), &st) == 0 && S_ISREG(st.st_mode)) {
        uint64_t rest = st.st_size > pos ? uint64_t(st.st_size - pos) : 0;
        if (rest < span)
            span = rest;
    }
    size_t block = span < SEARCHBLOCK ? size_t(span) : SEARCHBLOCK;
    if (block == 0)
        block = 1;
    if (m - 1 > SIZE_MAX - block)
        math_error("Out of memory for file search");
    *cap = block + m - 1;
    char *buf = static_cast<char *>(malloc(*cap));
    if (buf == nullptr)
        math_error("Out of memory for file search");
    return buf;
}

// Candidate positions run from start to last. 0 found (*res the position, the
// stream just after the match); 1 not found, or last < start; 2 an empty text
// (the stream at start); -1 a seek failure or stream error; -2 not open for
// reading. Without a match the stream ends at last + 1, or at the end of the
// file with its end-of-file indicator set when last is not before the end.
int searchid(long id, const STRING *str, ZVALUE start, ZVALUE last, ZVALUE *res) {
    FILEIO *f = findid(id, 0);
    if (f == nullptr)
        return -2;
    FILE *fp = f->fp;
    flushwrites(f);
    if (zrel(last, start) < 0)
        return 1;
    int64_t s, l;
    if (!seekto(f, start, &s))
        return -1;
    if (str->len == 0)
        return 2;
    if (!zfilepos(last, &l))
        l = int64_t(MAXFULL);
    clearerr(fp);

    size_t m = size_t(str->len);
    uint64_t needend = uint64_t(l) + m;   // past the last octet a match may use
    size_t cap, have = 0;
    char *buf = searchbuffer(fp, s, m, needend - uint64_t(s), &cap);
    uint64_t bufpos = uint64_t(s);        // file position of buf[0]
    bool eof = false;
    for (;;) {
        size_t want = cap - have;
        if (uint64_t(want) > needend - (bufpos + have))
            want = size_t(needend - (bufpos + have));
        size_t got = fread(buf + have, 1, want, fp);
        have += got;
        if (got < want) {
            if (ferror(fp)) {
                free(buf);
                return -1;
            }
            eof = true;
        }
        int64_t j = findinblock(buf, have, str, false);
        if (j >= 0) {
            free(buf);
            uint64_t p = bufpos + uint64_t(j);
            if (fseeko(fp, off_t(p + m), SEEK_SET) != 0)
                return -1;
            utoz(p, res);
            return 0;
        }
        if (eof || bufpos + have >= needend)
            break;
        size_t keep = have < m - 1 ? have : m - 1;
        memmove(buf, buf + have - keep, keep);
        bufpos += have - keep;
        have = keep;
    }
    free(buf);
    // Stopped by the count of candidates: the walk's last read was at last.
    if (!eof || uint64_t(l) < bufpos + have) {
        if (fseeko(fp, off_t(l + 1), SEEK_SET) != 0)
            return -1;
    }
    return ferror(fp) ? -1 : 1;
}

// Candidate positions run from start down to first. 0 found (*res the position;
// the stream after the match with its last character pushed back); 1 not found,
// or start < first (the stream at first); -1 a seek failure, a stream error, or
// start at or past the end of the file; -2 not open for reading. An empty text
// is found at start.
int rsearchid(long id, const STRING *str, ZVALUE start, ZVALUE first, ZVALUE *res) {
    FILEIO *f = findid(id, 0);
    if (f == nullptr)
        return -2;
    FILE *fp = f->fp;
    flushwrites(f);
    int64_t s, lo;
    if (str->len == 0) {
        if (!seekto(f, start, &s))
            return -1;
        zcopy(start, res);
        return 0;
    }
    clearerr(fp);
    if (zrel(start, first) < 0) {
        seekto(f, first, &lo);
        return ferror(fp) ? -1 : 1;
    }
    if (!seekto(f, start, &s))
        return -1;
    if (getc(fp) == EOF)
        return -1;
    // A negative first lets the walk go below 0, where its seek fails.
    bool belowzero = first.sign != 0;
    if (belowzero)
        lo = 0;
    else
        zfilepos(first, &lo);

    size_t m = size_t(str->len);
    uint64_t bhi = uint64_t(s) + m;   // past the octets the top block needs
    size_t cap;   // the top block may lie past the end: only the window bounds it
    char *buf = searchbuffer(nullptr, 0, m, bhi - uint64_t(lo), &cap);
    size_t carry = 0;                 // octets from bhi on, kept after the block
    bool top = true;
    for (;;) {
        uint64_t blo = bhi - uint64_t(lo) > cap - (m - 1) ? bhi - (cap - (m - 1)) : uint64_t(lo);
        size_t len = size_t(bhi - blo);
        memmove(buf + len, buf, carry);
        if (fseeko(fp, off_t(blo), SEEK_SET) != 0) {
            free(buf);
            return -1;
        }
        size_t got = fread(buf, 1, len, fp);
        if (got < len && (ferror(fp) || !top)) {
            free(buf);
            if (!ferror(fp))
                errno = EIO;   // the file shrank under the search
            return -1;
        }
        int64_t j = findinblock(buf, got + carry, str, true);
        if (j >= 0) {
            free(buf);
            uint64_t p = blo + uint64_t(j);
            if (fseeko(fp, off_t(p + m), SEEK_SET) != 0)
                return -1;
            ungetc(static_cast<unsigned char>(str->text[m - 1]), fp);
            utoz(p, res);
            return 0;
        }
        if (blo == uint64_t(lo))
            break;
        carry = got + carry < m - 1 ? got + carry : m - 1;
        bhi = blo;
        top = false;
    }
    free(buf);
    if (belowzero) {
        errno = EINVAL;
        return -1;
    }
    if (fseeko(fp, lo, SEEK_SET) != 0)
        return -1;
    return ferror(fp) ? -1 : 1;
}

} // namespace velk
