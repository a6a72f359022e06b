// Formatted scanning from a file id or a string into script variables: the
// conversions of the format, character fields, and numbers with their terms.
#include "engine/engine.h"
#include "host/files.h"
#include "rational/qmath.h"
#include "values/str.h"
#include "values/value.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace velk {

// One thread reads a stream at a time: the stream's lock is not taken per character.
static inline int nextchar(FILE *fp) {
    return getc_unlocked(fp);
}

static bool isspacechar(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

static bool isdigitchar(int c) {
    return c >= '0' && c <= '9';
}

static const char SPACES[] = " \t\n\v\f\r";

static void unread(int c, FILE *fp) {
    if (c != EOF)
        ungetc(c, fp);
}

// White space is read and dropped up to the end of the file or a NUL (consumed);
// the first other character is pushed back.
static void skipspace(FILE *fp) {
    int c;
    do
        c = nextchar(fp);
    while (isspacechar(c));
    if (c != 0)
        unread(c, fp);
}

static bool atend(FILE *fp) {
    int c = nextchar(fp);
    unread(c, fp);
    return c == EOF;
}

[[noreturn]] static void nomemory(void) {
    math_error("Out of memory for scanning");
}

// ---- character fields

void scanchars(FILE *fp, int suppress, long width, long setlen, const char *set, char **out) {
    bool inset[256] = {};
    for (long i = 0; i < labs(setlen); i++)
        inset[(unsigned char)set[i]] = true;
    bool want = setlen > 0;
    size_t cap = 0, n = 0;
    char *buf = nullptr;
    for (long count = 0; width <= 0 || count < width; count++) {
        int c = nextchar(fp);
        if (c == EOF || c == 0)
            break;
        if (setlen != 0 && inset[c] != want) {
            ungetc(c, fp);
            break;
        }
        if (suppress)
            continue;
        if (n + 1 >= cap) {
            size_t ncap = cap ? 2 * cap : 64;
            char *nb = (char *)realloc(buf, ncap);
            if (nb == nullptr) {
                free(buf);
                nomemory();
            }
            buf = nb;
            cap = ncap;
        }
        buf[n++] = (char)c;
    }
    if (!suppress && buf == nullptr && (buf = (char *)malloc(1)) == nullptr)
        nomemory();
    if (buf != nullptr)
        buf[n] = '\0';
    *out = buf;
}

// ---- numbers

// The mantissa's digits, leading zeros dropped, collected for one conversion of the
// whole numeral. Kept between calls (a fatal error inside the conversion leaves it
// to the next scan), and given back when a long numeral made it large.
static char *digitbuf;
static size_t digitcap;
constexpr size_t DIGITKEEP = 1 << 16;

static void adddigit(size_t n, int c) {
    if (n + 1 >= digitcap) {
        size_t ncap = digitcap ? 2 * digitcap : 256;
        char *nb = (char *)realloc(digitbuf, ncap);
        if (nb == nullptr)
            nomemory();
        digitbuf = nb;
        digitcap = ncap;
    }
    digitbuf[n] = (char)c;
}

static void releasedigits(void) {
    if (digitcap > DIGITKEEP) {
        free(digitbuf);
        digitbuf = nullptr;
        digitcap = 0;
    }
}

// mantissa * 10^e in lowest terms.
static NUMBER *decimalvalue(ZVALUE m, long e) {
    ZVALUE p;
    ztenpow(e < 0 ? -e : e, &p);
    if (e >= 0) {
        ZVALUE num;
        zmul(m, p, &num);
        zrelease(p);
        return qfromz(num);
    }
    ZVALUE num, den;
    zreduce(m, p, &num, &den);
    zrelease(p);
    return qfromparts(num, den);
}

void scannumber(FILE *fp, VALUE *out) {
    out->type = V_RATIONAL;
    out->subtype = 0;
    int c = nextchar(fp);
    bool neg = c == '-';
    if (c == '+' || c == '-')
        c = nextchar(fp);
    size_t n = 0;
    long places = 0;
    bool point = false;
    for (;; c = nextchar(fp)) {
        if (isdigitchar(c)) {
            places += point;
            if (n > 0 || c != '0')
                adddigit(n++, c);
        } else if (c == '.') {
            point = true;
        } else {
            break;
        }
    }
    // Digits past the limit stop counting, so no exponent text can overflow; the
    // limit bounds the power of ten whichever its sign.
    long exponent = 0;
    if (c == 'e' || c == 'E') {
        c = nextchar(fp);
        bool eneg = c == '-';
        if (c == '+' || c == '-')
            c = nextchar(fp);
        for (; isdigitchar(c); c = nextchar(fp))
            if (exponent <= MAXSCANEXP)
                exponent = exponent * 10 + (c - '0');
        if (eneg)
            exponent = -exponent;
    }
    bool imag = c == 'i' || c == 'I';
    if (!imag)
        unread(c, fp);
    if (n == 0) {
        out->v_num = qretain(&_qzero_);
        return;
    }
    if (exponent > MAXSCANEXP || exponent < -MAXSCANEXP) {
        out->type = error_value(E_SCANEXP);
        return;
    }
    // Zeros ending the digits only move the point, and spare the reduction.
    long e = exponent - places;
    while (e < 0 && digitbuf[n - 1] == '0') {
        n--;
        e++;
    }
    digitbuf[n] = '\0';
    ZVALUE m;
    atoz(digitbuf, &m);
    releasedigits();
    if (neg)
        m.sign = 1;
    NUMBER *q = decimalvalue(m, e);
    zrelease(m);
    if (!imag) {
        out->v_num = q;
        return;
    }
    out->type = V_COMPLEX;
    out->v_com = qqtoc(&_qzero_, q);
    qrelease(q);
}

typedef void BINOP(VALUE *, VALUE *, VALUE *);

// Operands read by item, joined while the next character is op1 or op2 (f1 and
// f2 combine them); the character after the last operand is pushed back. Each
// operand is a kept value, as *out should be: counting a division's error may be
// fatal.
static void scanchain(FILE *fp, VALUE *out, void (*item)(FILE *, VALUE *), int op1, BINOP *f1,
                      int op2, BINOP *f2) {
    item(fp, out);
    for (;;) {
        int c = nextchar(fp);
        if (c != op1 && c != op2) {
            unread(c, fp);
            return;
        }
        VALUE *next = keep_value();
        item(fp, next);
        VALUE r;
        (c == op1 ? f1 : f2)(out, next, &r);
        keep_end();
        freevalue(out);
        *out = r;
    }
}

void scanterm(FILE *fp, VALUE *out) {
    scanchain(fp, out, scannumber, '*', mulvalue, '/', divvalue);
}

// A sum of terms.
static void scanexpr(FILE *fp, VALUE *out) {
    scanchain(fp, out, scanterm, '+', addvalue, '-', subvalue);
}

// What scanexpr would read, dropped.
static void skipexpr(FILE *fp) {
    for (;;) {
        int c = nextchar(fp);
        if (c == '+' || c == '-')
            c = nextchar(fp);
        while (isdigitchar(c) || c == '.')
            c = nextchar(fp);
        if (c == 'e' || c == 'E') {
            c = nextchar(fp);
            if (c == '+' || c == '-')
                c = nextchar(fp);
            while (isdigitchar(c))
                c = nextchar(fp);
        }
        if (c == 'i' || c == 'I')
            c = nextchar(fp);
        if (c != '+' && c != '-' && c != '*' && c != '/') {
            unread(c, fp);
            return;
        }
    }
}

// ---- the scanning engine

// Moves val into the variable addr designates, keeping the variable's protection.
// An earlier store may have released what addr designates (a variable and an
// element of the aggregate it held, both given): the store checks it first.
static void assign(VALUE *addr, VALUE *val, const char *refusal) {
    if (addr->type != V_ADDRESS) {
        freevalue(val);
        math_error("%s", refusal);
    }
    storethrough(addr, val);
}

static void assigntext(VALUE *addr, char *text) {
    VALUE v{};
    v.type = V_STRING;
    if (text[0] == '\0') {
        free(text);
        v.v_str = slink(&_nullstring_);
    } else {
        v.v_str = makestring(text);
    }
    assign(addr, &v, "Assigning to nonvariable");
}

// Decimal digits at *fmt, saturating at INT32_MAX.
static long scanwidth(const char **fmt) {
    long n = 0;
    for (; isdigitchar(**fmt); (*fmt)++) {
        n = n * 10 + (**fmt - '0');
        if (n > INT32_MAX)
            n = INT32_MAX;
    }
    return n;
}

int fscanfile(FILE *fp, const char *fmt, int count, VALUE **vals) {
    if (feof(fp))
        return -1;
    int assigned = 0;
    for (;;) {
        if (isspacechar(*fmt)) {
            skipspace(fp);
            while (isspacechar(*fmt))
                fmt++;
            continue;
        }
        int c = nextchar(fp);
        if (c == EOF)
            break;
        if (*fmt != '%' || fmt[1] == '%') {
            if (*fmt == '\0' || c != *fmt) {
                ungetc(c, fp);
                break;
            }
            fmt += *fmt == '%' ? 2 : 1;
            continue;
        }
        ungetc(c, fp);
        fmt++;
        if (*fmt == '\0')
            break;
        bool suppress = *fmt == '*';
        if (suppress)
            fmt++;
        if (!suppress && assigned >= count)
            break;
        long width = scanwidth(&fmt);
        char conv = *fmt;
        if (conv == '\0')
            break;
        fmt++;
        char *text = nullptr;
        switch (conv) {
        case '[': {
            bool negated = *fmt == '^';
            if (negated)
                fmt++;
            const char *set = fmt;
            if (*fmt == ']')
                fmt++;
            while (*fmt != '\0' && *fmt != ']')
                fmt++;
            if (*fmt == '\0')
                return assigned;
            long setlen = long(fmt - set);
            fmt++;
            scanchars(fp, suppress, width, negated ? -setlen : setlen, set, &text);
            break;
        }
        case 'c':
            scanchars(fp, suppress, width > 0 ? width : 1, 0, nullptr, &text);
            break;
        case 's':
            skipspace(fp);
            if (atend(fp))
                return assigned;
            scanchars(fp, suppress, width, -long(sizeof SPACES - 1), SPACES, &text);
            break;
        case 'e':
        case 'f':
        case 'i':
        case 'r': {
            skipspace(fp);
            if (atend(fp))
                return assigned;
            if (suppress) {
                skipexpr(fp);
                continue;
            }
            VALUE *kept = keep_value();
            scanexpr(fp, kept);
            VALUE v = keep_take(kept);
            assign(vals[assigned++], &v, "This should not happen!!");
            continue;
        }
        case 'n': {
            if (suppress)
                continue;
            VALUE v{};
            v.type = V_RATIONAL;
            v.v_num = stoq(SFULL(ftello(fp)));
            assign(vals[assigned++], &v, "This should not happen!!");
            continue;
        }
        default:
            fputs("Unsupported scan specifier", stderr);
            return assigned;
        }
        if (!suppress)
            assigntext(vals[assigned++], text);
    }
    return assigned;
}

int fscanfid(long id, const char *fmt, int count, VALUE **vals) {
    FILEIO *f = findid(id, 0);
    if (f == nullptr)
        return -2;
    if (fileread(f) != 0)
        return -4;
    return fscanfile(f->fp, fmt, count, vals);
}

// The temporary of a string scan that a fatal error unwound; the next scan closes
// it. Its file has no name from the moment it is made.
static FILE *scantemp;

static FILE *maketemp(void) {
    const char *dir = getenv("TMPDIR");
    if (dir == nullptr || *dir == '\0')
        dir = "/tmp";
    static const char NAME[] = "/velkscanXXXXXX";
    size_t dlen = strlen(dir);
    char *path = (char *)malloc(dlen + sizeof NAME);
    if (path == nullptr)
        return nullptr;
    memcpy(path, dir, dlen);
    memcpy(path + dlen, NAME, sizeof NAME);
    int fd = mkostemp(path, O_CLOEXEC);
    if (fd >= 0)
        unlink(path);
    free(path);
    if (fd < 0)
        return nullptr;
    FILE *fp = fdopen(fd, "w+");
    if (fp == nullptr)
        close(fd);
    return fp;
}

int scanfstring(const char *text, long len, const char *fmt, int count, VALUE **vals) {
    if (scantemp != nullptr) {
        fclose(scantemp);
        scantemp = nullptr;
    }
    FILE *fp = maketemp();
    if (fp == nullptr)
        return -1;
    scantemp = fp;
    int r = -1;
    if (len <= 0 || fwrite(text, 1, size_t(len), fp) == size_t(len)) {
        rewind(fp);
        r = fscanfile(fp, fmt, count, vals);
    }
    scantemp = nullptr;
    fclose(fp);
    return r;
}

} // namespace velk
