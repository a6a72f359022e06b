// Escaped printing of texts in the notation of string literals, through the output
// channel, and the show listings of live strings and string constants, which go
// straight to standard output, texts included.
#include "values/strindex.h"

#include <cstdio>

namespace velk {

typedef unsigned char OCTET;

// Where escaped text goes: a stream, or the output channel when null.
static void put(FILE *f, const char *s) {
    if (f)
        fputs(s, f);
    else
        math_str(s);
}

// The escaped form of c, followed by next, into buf; returns its length.
static int escape(OCTET c, OCTET next, char *buf) {
    static const char hex[] = "0123456789abcdef";
    int n = 0;
    switch (c) {
    case '"': case '\'': case '\\':
        buf[n++] = '\\';
        buf[n++] = (char)c;
        break;
    case 7: buf[n++] = '\\'; buf[n++] = 'a'; break;
    case 8: buf[n++] = '\\'; buf[n++] = 'b'; break;
    case 9: buf[n++] = '\\'; buf[n++] = 't'; break;
    case 10: buf[n++] = '\\'; buf[n++] = 'n'; break;
    case 11: buf[n++] = '\\'; buf[n++] = 'v'; break;
    case 12: buf[n++] = '\\'; buf[n++] = 'f'; break;
    case 13: buf[n++] = '\\'; buf[n++] = 'r'; break;
    case 27: buf[n++] = '\\'; buf[n++] = 'e'; break;
    case 0:
        // a following octal digit would otherwise extend the escape
        buf[n++] = '\\';
        buf[n++] = '0';
        if (next >= '0' && next <= '7') {
            buf[n++] = '0';
            buf[n++] = '0';
        }
        break;
    default:
        if (c >= 32 && c <= 126) {
            buf[n++] = (char)c;
        } else {
            buf[n++] = '\\';
            buf[n++] = 'x';
            buf[n++] = hex[c >> 4];
            buf[n++] = hex[c & 15];
        }
    }
    buf[n] = '\0';
    return n;
}

static int putesc(FILE *f, OCTET c, OCTET next) {
    char buf[5];
    int n = escape(c, next, buf);
    put(f, buf);
    return n;
}

int printechar(const char *c) {
    return putesc(nullptr, (OCTET)c[0], (OCTET)c[1]);
}

// The octet after the last is taken as the NUL that ends every string's text.
static inline OCTET nextof(const OCTET *s, long i, long len) {
    return i + 1 < len ? s[i + 1] : 0;
}

void printescstring(const STRING *s) {
    const OCTET *t = (const OCTET *)s->text;
    for (long i = 0; i < s->len; i++)
        putesc(nullptr, t[i], nextof(t, i, s->len));
}

static void abbrev(FILE *f, const char *text, long len, long width) {
    const OCTET *s = (const OCTET *)text;
    char buf[5];
    if (len <= 0)
        return;
    if (width < 5) {
        put(f, "...");
        return;
    }
    long half = (width - 3) / 2;
    long head = 0, printed = 0;
    while (printed < half && head < len) {
        printed += putesc(f, s[head], nextof(s, head, len));
        head++;
    }
    long tail = len, sum = 0;
    while (tail > head && sum < half) {
        tail--;
        sum += escape(s[tail], nextof(s, tail, len), buf);
    }
    if (tail > head)
        put(f, "...");
    for (long i = tail; i < len; i++)
        putesc(f, s[i], nextof(s, i, len));
}

void printabbrevstr(const char *s, long len, long width) {
    abbrev(nullptr, s, len, width);
}

static const char showhead[] =
    "Index  Links  Length  String\n"
    "-----  -----  ------  ------\n";

static void showline(long index, const STRING *s) {
    printf("%5ld  %5ld  %6ld  \"", index, s->links, s->len);
    abbrev(stdout, s->text, s->len, 50);
    fputs("\"\n", stdout);
}

void showstrings(void) {
    fputs(showhead, stdout);
    printf("    0  %5ld\t   0  \"\"\n", _nullstring_.links);
    long listed = 1;
    for (long b = 0; b < strblockcount; b++) {
        for (long i = 0; i < STRALLOC_BLOCK; i++) {
            const STRING *s = &strblocks[b][i];
            if (s->links > 0) {
                showline(1 + STRALLOC_BLOCK * b + i, s);
                listed++;
            }
        }
    }
    printf("\nNumber: %ld\n", listed);
}

void showliterals(void) {
    fputs(showhead, stdout);
    long listed = 0;
    for (long i = 0; i < strconstcount; i++) {
        const STRING *s = strconsttable[i];
        if (s && s->links > 0) {
            showline(i, s);
            listed++;
        }
    }
    printf("\nNumber: %ld\n", listed);
}

} // namespace velk
