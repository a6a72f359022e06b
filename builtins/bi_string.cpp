// String builtins that make, inspect and compare strings and characters:
// conversions of values to text, the character classes, lengths, joins,
// substrings, searches and comparisons. None of them changes its arguments.
#include "builtins/biresult.h"
#include "host/files.h"

#include <cstdlib>
#include <cstring>

namespace velk {

// Error numbers of the string builtins.
enum : int {
    E_STR = 10050,
    E_STRPRINTF1 = 10086,
    E_STRPRINTF2 = 10087,
    E_STRLEN = 10169,
    E_STRCAT = 10170,
    E_SUBSTR1 = 10171,
    E_SUBSTR2 = 10172,
    E_CHAR = 10173,
    E_ORD = 10174,
    E_STRCMP = 10325,
    E_STRNCMP = 10326,
    E_STRCASECMP = 10419,
    E_STRNCASECMP = 10420,
};

static VALUE intresult(long n) { return numberresult(itoq(n)); }

// A new string of the len octets at p (NULs included); empty gives _nullstring_.
static STRING *octetstring(const char *p, long len, const char *nomem) {
    if (len == 0)
        return slink(&_nullstring_);
    char *t = (char *)malloc((size_t)len + 1);
    if (t == nullptr)
        math_error("%s", nomem);
    memcpy(t, p, (size_t)len);
    t[len] = '\0';
    STRING *s = stralloc();
    s->text = t;
    s->len = len;
    return s;
}

// The text of a finished diversion, len octets of a heap buffer, taken over as the
// new string's text. A diversion starts with room for 200 octets and grows by
// doubling, so the buffer is cut to the text: short strings kept by the million
// must not each hold the rest.
static STRING *takendivert(char *text, size_t len) {
    if (len == 0) {
        free(text);
        return slink(&_nullstring_);
    }
    if (char *fit = (char *)realloc(text, len + 1))
        text = fit;
    STRING *s = stralloc();
    s->text = text;
    s->len = (long)len;
    return s;
}

// Diverts output, prints v with print and hands back what was printed.
static STRING *printedtext(void (*print)(VALUE *), VALUE *v) {
    math_divert();
    print(v);
    size_t len = outstrused;
    return takendivert(math_undivert(), len);
}

// ---- conversions

// The character of a character argument: an octet's byte, or a string's first
// byte (0 for the empty string, whose text holds just the closing NUL).
static bool charof(const VALUE *v, unsigned char *c) {
    if (v->type == V_OCTET) {
        *c = *v->v_octet;
        return true;
    }
    if (v->type == V_STRING) {
        *c = (unsigned char)v->v_str->text[0];
        return true;
    }
    return false;
}

VALUE bi_char(VALUE *v) {
    unsigned char c;
    if (v->type == V_RATIONAL) {
        if (qisfrac(v->v_num))
            return errorresult(E_CHAR);
        // The magnitude's low eight bits: those of the value, or of its negation.
        c = (unsigned char)(v->v_num->num.digits[0] & 0xff);
    } else if (!charof(v, &c)) {
        return errorresult(E_CHAR);
    }
    return stringresult(charstring(c));
}

VALUE bi_ord(VALUE *v) {
    unsigned char c;
    if (!charof(v, &c))
        return errorresult(E_ORD);
    return intresult(c);
}

static void printsimple(VALUE *v) {
    if (v->type == V_RATIONAL)
        qprintnum(v->v_num, 0, curconf()->display);
    else
        comprint(v->v_com);
}

VALUE bi_str(VALUE *v) {
    switch (v->type) {
    case V_NULL:
        return stringresult(slink(&_nullstring_));
    case V_RATIONAL:
    case V_COMPLEX:
        return stringresult(printedtext(printsimple, v));
    case V_STRING:
        return stringresult(stringcopy(v->v_str));
    case V_OCTET:
        return stringresult(charstring(*v->v_octet));
    default:
        return errorresult(E_STR);
    }
}

VALUE bi_estr(VALUE *v) { return stringresult(printedtext(printestr, v)); }

// The whole diverted text becomes the string, NULs that %c or a string wrote
// included.
VALUE bi_strprintf(int count, VALUE **vals) {
    if (vals[0]->type != V_STRING)
        return errorresult(E_STRPRINTF1);
    math_divert();
    int r = idfprintfv(1, vals[0], count - 1, vals + 1);
    size_t len = outstrused;
    char *text = math_undivert();
    if (r != 0) {
        free(text);
        return errorresult(E_STRPRINTF2);
    }
    return stringresult(takendivert(text, len));
}

// ---- character classes of the POSIX locale, bytes 128 to 255 in none

enum : unsigned char {
    C_UPPER = 1, C_LOWER = 2, C_DIGIT = 4, C_SPACE = 8, C_PUNCT = 16, C_CNTRL = 32,
    C_XDIGIT = 64, C_BLANK = 128,
};

struct CLASSTABLE {
    unsigned char bits[256];
    constexpr CLASSTABLE() : bits() {
        for (int c = 0; c < 128; c++) {
            unsigned char b = 0;
            if (c >= 'A' && c <= 'Z')
                b |= C_UPPER;
            if (c >= 'a' && c <= 'z')
                b |= C_LOWER;
            if (c >= '0' && c <= '9')
                b |= C_DIGIT | C_XDIGIT;
            if ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))
                b |= C_XDIGIT;
            if (c == ' ' || (c >= '\t' && c <= '\r'))
                b |= C_SPACE;
            if (c < 32 || c == 127)
                b |= C_CNTRL;
            if (c > 32 && c < 127 && !(b & (C_UPPER | C_LOWER | C_DIGIT)))
                b |= C_PUNCT;
            bits[c] = b;
        }
    }
};
static constexpr CLASSTABLE classes;

static VALUE classtest(VALUE *v, unsigned char mask, int err) {
    unsigned char c;
    if (!charof(v, &c))
        return errorresult(err);
    return intresult((classes.bits[c] & mask) != 0);
}

constexpr unsigned char C_ALPHA = C_UPPER | C_LOWER;
constexpr unsigned char C_GRAPH = C_ALPHA | C_DIGIT | C_PUNCT;

VALUE bi_isupper(VALUE *v) { return classtest(v, C_UPPER, 10421); }
VALUE bi_islower(VALUE *v) { return classtest(v, C_LOWER, 10422); }
VALUE bi_isalnum(VALUE *v) { return classtest(v, C_ALPHA | C_DIGIT, 10423); }
VALUE bi_isalpha(VALUE *v) { return classtest(v, C_ALPHA, 10424); }
VALUE bi_iscntrl(VALUE *v) { return classtest(v, C_CNTRL, 10426); }
VALUE bi_isdigit(VALUE *v) { return classtest(v, C_DIGIT, 10427); }
VALUE bi_isgraph(VALUE *v) { return classtest(v, C_GRAPH, 10428); }
VALUE bi_ispunct(VALUE *v) { return classtest(v, C_PUNCT, 10430); }
VALUE bi_isspace(VALUE *v) { return classtest(v, C_SPACE, 10431); }
VALUE bi_isxdigit(VALUE *v) { return classtest(v, C_XDIGIT, 10432); }

VALUE bi_isprint(VALUE *v) {
    unsigned char c;
    if (!charof(v, &c))
        return errorresult(10429);
    return intresult(c == ' ' || (classes.bits[c] & C_GRAPH) != 0);
}

// ---- whole strings; lengths, joins and searches stop at the first NUL

static long textlen(const STRING *s) {
    const void *nul = memchr(s->text, 0, (size_t)s->len);
    return nul ? (long)((const char *)nul - s->text) : s->len;
}

VALUE bi_strlen(VALUE *v) {
    if (v->type != V_STRING)
        return errorresult(E_STRLEN);
    return intresult(textlen(v->v_str));
}

VALUE bi_strcat(int count, VALUE **vals) {
    // the lengths of the first few arguments are kept, not measured twice
    constexpr int KEPT = 16;
    long lens[KEPT];
    size_t total = 0;
    for (int i = 0; i < count; i++) {
        if (vals[i]->type != V_STRING)
            return errorresult(E_STRCAT);
        long n = textlen(vals[i]->v_str);
        if (i < KEPT)
            lens[i] = n;
        total += (size_t)n;
    }
    if (total == 0)
        return stringresult(slink(&_nullstring_));
    if (total >= (size_t)LONG_MAX)
        math_error("No memory for strcat");
    char *t = (char *)malloc(total + 1);
    if (t == nullptr)
        math_error("No memory for strcat");
    char *p = t;
    for (int i = 0; i < count; i++) {
        long n = i < KEPT ? lens[i] : textlen(vals[i]->v_str);
        memcpy(p, vals[i]->v_str->text, (size_t)n);
        p += n;
    }
    *p = '\0';
    STRING *s = stralloc();
    s->text = t;
    s->len = (long)total;
    return stringresult(s);
}

// A non-negative integer as a long, LONG_MAX standing for every larger one.
static long satlong(const NUMBER *q) {
    const ZVALUE &z = q->num;
    if (z.len > 2 || (z.len == 2 && (z.digits[1] & TOPHALF)))
        return LONG_MAX;
    return (long)ztou(z);
}

VALUE bi_substr(VALUE *v, VALUE *start, VALUE *count) {
    if (v->type != V_STRING)
        return errorresult(E_SUBSTR1);
    if (!isinteger(start) || qisneg(start->v_num) || !isinteger(count) ||
        qisneg(count->v_num))
        return errorresult(E_SUBSTR2);
    STRING *s = v->v_str;
    long first = satlong(start->v_num);
    long n = satlong(count->v_num);
    if (first > 0)
        first--;
    if (n == 0 || first >= s->len)
        return stringresult(slink(&_nullstring_));
    if (n > s->len - first)
        n = s->len - first;
    return stringresult(octetstring(s->text + first, n, "No memory for substr"));
}

VALUE bi_strpos(VALUE *a, VALUE *b) {
    if (a->type != V_STRING || b->type != V_STRING)
        math_error("Non-string argument for index");
    const STRING *hay = a->v_str, *needle = b->v_str;
    const char *p = (const char *)memmem(hay->text, (size_t)textlen(hay), needle->text,
                                         (size_t)textlen(needle));
    return intresult(p ? (long)(p - hay->text) + 1 : 0);
}

// ---- comparisons: -1, 0 or 1 over the whole length

VALUE bi_strcmp(VALUE *a, VALUE *b) {
    if (a->type != V_STRING || b->type != V_STRING)
        return errorresult(E_STRCMP);
    return intresult(stringrel(a->v_str, b->v_str));
}

VALUE bi_strcasecmp(VALUE *a, VALUE *b) {
    if (a->type != V_STRING || b->type != V_STRING)
        return errorresult(E_STRCASECMP);
    return intresult(stringcaserel(a->v_str, b->v_str));
}

// Compares views of at most n octets of each string. The records themselves are
// not cut short, so one record passed twice stays whole.
static VALUE boundedrel(VALUE *a, VALUE *b, VALUE *n, int err,
                        int (*rel)(const STRING *, const STRING *)) {
    if (a->type != V_STRING || b->type != V_STRING || !isinteger(n) || qisneg(n->v_num) ||
        zge31b(n->v_num->num))
        return errorresult(err);
    long bound = (long)n->v_num->num.digits[0];
    STRING va = *a->v_str, vb = *b->v_str;
    if (va.len > bound)
        va.len = bound;
    if (vb.len > bound)
        vb.len = bound;
    return intresult(rel(&va, &vb));
}

VALUE bi_strncmp(VALUE *a, VALUE *b, VALUE *n) {
    return boundedrel(a, b, n, E_STRNCMP, stringrel);
}

VALUE bi_strncasecmp(VALUE *a, VALUE *b, VALUE *n) {
    return boundedrel(a, b, n, E_STRNCASECMP, stringcaserel);
}

} // namespace velk
