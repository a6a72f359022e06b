// The scanner: turns the characters of the current input level into tokens for
// the compiler, with one token of push-back, the newline and all-symbols modes,
// string literals entered in the string-constant table and numeric literals in the
// numeric constant table, and the skipping by which a compile error recovers.
#include "engine/engine.h"
#include "host/host.h"
#include "rational/qmath.h"
#include "values/config.h"
#include "values/str.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace velk {

// The keyword() lookup walks this table in order. Several spellings share one token: "quit" and
// "exit" both give TOK_QUIT, and "help" and "man" both give TOK_HELP.
const KEYWORD keywordtable[KEYWORDCOUNT] = {
    {"if", TOK_IF},         {"else", TOK_ELSE},         {"for", TOK_FOR},
    {"while", TOK_WHILE},   {"do", TOK_DO},             {"continue", TOK_CONTINUE},
    {"break", TOK_BREAK},   {"goto", TOK_GOTO},         {"return", TOK_RETURN},
    {"local", TOK_LOCAL},   {"global", TOK_GLOBAL},     {"static", TOK_STATIC},
    {"switch", TOK_SWITCH}, {"case", TOK_CASE},         {"default", TOK_DEFAULT},
    {"quit", TOK_QUIT},     {"exit", TOK_QUIT},         {"define", TOK_DEFINE},
    {"read", TOK_READ},     {"show", TOK_SHOW},         {"help", TOK_HELP},
    {"man", TOK_HELP},      {"write", TOK_WRITE},       {"mat", TOK_MAT},
    {"obj", TOK_OBJ},       {"print", TOK_PRINT},       {"cd", TOK_CD},
    {"undefine", TOK_UNDEFINE}, {"abort", TOK_ABORT},
};

// 0 turns the size check in readnumber off. Above 0, a literal whose estimated decimal digits
// exceed it stops with a math error before its constant is made.
long maxliteraldigits = 0;

static uint8_t newlines;     // a newline is a token, and ends string literals
static uint8_t allsyms;      // words run to white space (file names)
// Set by pushbacktoken and scanskip. nexttoken clears it when it hands lasttoken back a second
// time.
static uint8_t pushedback;   // the next nexttoken gives lasttoken again
// The token from the last real scan, which is what a push-back repeats and what scanskip tests.
static int16_t lasttoken;
// Words are kept to MAXSYMBOL characters; all-symbols words (file names) to the
// reader's file-name limit.
static char symbuf[MAXCMD + 1];
// Null after every fresh token except a symbol. It points into symbuf, so the next word overwrites
// the text.
static char *sympointer;
// Both are reset to 0 by each fresh token, and set only when a string or numeric literal is read.
static long literalindex;
static long numberindex;
// The kind of constant (TOK_STRING or TOK_NUMBER) whose reference the last token
// holds until someone claims it; 0 for none.
static int unclaimed;
// Counts fresh scans only, so a pushed-back token keeps its serial. Two equal serials therefore
// mean the same token.
static long serial;

// Growing text buffers for literals, kept for the process unless one grew large.
struct TEXTBUF {
    char *text;
    long size;
};
static TEXTBUF strbuf;
static TEXTBUF numbuf;
// The first allocation of a text buffer; room() doubles it from here.
constexpr long TEXTBUF_FIRST = 1024;
// Buffers grown past this size are freed after their literal is stored, so one huge literal is not
// kept for the process.
constexpr long TEXTBUF_KEEP = 1L << 20;

// Room for n characters and a NUL; fail is the fatal error when there is none.
static char *room(TEXTBUF *b, long n, const char *fail) {
    // Example: with size 1024, a request for n = 1024 needs 1025 bytes, so the size doubles to
    // 2048.
    if (n + 1 <= b->size)
        return b->text;
    long size = b->size > 0 ? b->size : TEXTBUF_FIRST;
    while (size < n + 1)
        size *= 2;
    // Before first use text is null, so this realloc allocates.
    char *t = (char *)realloc(b->text, (size_t)size);
    if (t == nullptr)
        math_error("%s", fail);
    b->text = t;
    b->size = size;
    return t;
}

static void shrink(TEXTBUF *b) {
    // Once freed, the next room() starts again from TEXTBUF_FIRST.
    if (b->size > TEXTBUF_KEEP) {
        free(b->text);
        b->text = nullptr;
        b->size = 0;
    }
}

// ---- modes and the last token

void resetscanner(void) {
    newlines = 0;
    allsyms = 0;
    pushedback = 0;
    unclaimed = 0;   // the tables may have been set up again: release nothing
    setinputprompt(curconf()->prompt);
}

int settokenmode(int mode) {
    // The previous mode is packed as newlines in bit 0 and allsyms in bit 1, so a caller can hand
    // it back later.
    int old = newlines | (allsyms << 1);
    newlines = (mode & TM_NEWLINES) != 0;
    allsyms = (mode & TM_ALLSYMS) != 0;
    // Newline mode shows the main prompt; otherwise the continuation prompt is shown, since a
    // statement may go on across lines.
    setinputprompt(newlines ? curconf()->prompt : curconf()->more);
    return old;
}

void pushbacktoken(void) {
    pushedback = 1;
}

char *tokensymbol(void) {
    return sympointer;
}

long tokenliteral(void) {
    return literalindex;
}

long tokennumber(void) {
    return numberindex;
}

void claimtoken(void) {
    unclaimed = 0;
}

long tokenserial(void) {
    return serial;
}

void droppushback(void) {
    // A pushed-back end of input is kept, so every later read still sees the end.
    if (pushedback && lasttoken != TOK_EOF)
        pushedback = 0;
}

int nextcharis(int c) {
    // The character is consumed only when it matches; otherwise it is put back.
    if (nextinputchar() == c)
        return 1;
    unreadinputchar();
    return 0;
}

// Frees the constant that the previous token made, unless a caller took it with claimtoken.
// unclaimed is cleared before freeing, so the constant is released at most once.
static void releaseunclaimed(void) {
    int kind = unclaimed;
    unclaimed = 0;
    if (kind == TOK_STRING)
        freestringconstant(literalindex);
    else if (kind == TOK_NUMBER)
        freeconst(numberindex);
}

// ---- words

static bool isletter(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

static bool isdig(int c) {
    return c >= '0' && c <= '9';
}

// Every word of a script comes here: the first letter decides before a full compare.
static int keyword(const char *word) {
    // A linear walk of the table. The first-letter test skips strcmp for most entries.
    for (const KEYWORD &k : keywordtable)
        if (k.text[0] == word[0] && strcmp(k.text, word) == 0)
            return k.token;
    return 0;
}

static bool inname(int c) {
    return isletter(c) || isdig(c) || c == '_';
}

static bool infilename(int c) {
    // -1 is the end of input, which also ends a file name.
    return c != -1 && c != ' ' && c != '\n' && c != ';';
}

// The word starting with c into the symbol text, at most limit characters kept;
// false when it was longer (the rest is read and dropped).
static bool readtext(int c, bool (*inword)(int), long limit) {
    // Only limit characters are kept, and symbuf holds MAXCMD plus a NUL. The rest of a longer
    // word is still read, so the scan goes on after the whole word.
    long n = 0;
    bool whole = true;
    while (inword(c)) {
        if (n < limit)
            symbuf[n++] = (char)c;
        else
            whole = false;
        c = nextinputchar();
    }
    // The character that ended the word is put back for the next token.
    unreadinputchar();
    symbuf[n] = '\0';
    return whole;
}

static int readword(int c) {
    // The error does no skipping, so when the error does not end the compilation, the word is used
    // cut to MAXSYMBOL characters.
    if (!readtext(c, inname, MAXSYMBOL))
        scanerror(0, "Symbol too long");
    int kw = keyword(symbuf);
    if (kw != 0)
        return kw;
    sympointer = symbuf;
    return TOK_SYMBOL;
}

// A file name: up to a space, newline, ";" or the end of input. A word longer than
// the reader's file names is reported and not used: 0.
static int readallsyms(int c) {
    if (!readtext(c, infilename, MAXCMD)) {
        scanerror(0, "Symbol too long");
        // The caller, scan(), treats 0 as no token and reads on.
        return 0;
    }
    sympointer = symbuf;
    return TOK_SYMBOL;
}

// ---- string literals

static int hexdigit(int c) {
    if (isdig(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The character an escape stands for, or -1 when it stands for nothing.
static int escape(void) {
    // Examples: "\101" gives 65, "\x4g" gives 4 and reads the g again, and "\xg" gives 0.
    int c = nextinputchar();
    switch (c) {
    case 'n': return '\n';
    case 't': return '\t';
    case 'r': return '\r';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'v': return '\v';
    case 'a': return '\a';
    // The escape character.
    case 'e': return 27;
    case 'x': {
        int d = hexdigit(c = nextinputchar());
        if (d < 0) {
            unreadinputchar();
            return 0;
        }
        int d2 = hexdigit(c = nextinputchar());
        if (d2 < 0) {
            unreadinputchar();
            return d;
        }
        return d * 16 + d2;
    }
    // A backslash before a newline continues the literal on the next line and adds no character.
    case '\n':
        setinputprompt(curconf()->more);
        return -1;
    case -1:
        // Put back so that readstring reads the end of input next and reports the literal as
        // unterminated.
        unreadinputchar();
        return -1;
    }
    if (c >= '0' && c <= '7') {
        int v = c - '0';
        for (int i = 0; i < 2; i++) {
            c = nextinputchar();
            if (c < '0' || c > '7') {
                unreadinputchar();
                break;
            }
            v = v * 8 + (c - '0');
        }
        // At most three octal digits are read. "\777" is 511, masked to 255.
        return v & 0xff;
    }
    // Any other character stands for itself, as in \" or \\.
    return c;
}

static int readstring(int quote) {
    const char *nomem = "Out of memory for reading tokens";
    long n = 0;
    // The closing quote can change between adjacent literals: "ab" 'cd' becomes abcd, closed by
    // the single quote.
    int term = quote;
    for (;;) {
        int c = nextinputchar();
        // In newline mode a bare newline ends the literal with an error. The newline is put back,
        // so it still comes out as TOK_NEWLINE.
        if (c == -1 || (c == '\n' && newlines)) {
            unreadinputchar();
            scanerror(0, "Unterminated string constant");
            break;
        }
        if (c == term) {
            // Blanks between adjacent literals are skipped. Newlines count as blanks only outside
            // newline mode.
            do
                c = nextinputchar();
            while (c == ' ' || c == '\t' || (c == '\n' && !newlines));
            if (c == '"' || c == '\'') {
                term = c;   // adjacent literals are one
                continue;
            }
            unreadinputchar();
            break;
        }
        if (c == '\\') {
            c = escape();
            if (c < 0)
                continue;
        }
        char *buf = room(&strbuf, n + 1, nomem);
        buf[n++] = (char)c;
    }
    // addstring receives the length including the NUL.
    room(&strbuf, n, nomem)[n] = '\0';
    literalindex = addstring(strbuf.text, n + 1);
    // The new constant is freed by the next nexttoken unless the parser claims it.
    unclaimed = TOK_STRING;
    // The text was handed to addstring first, so freeing a large buffer here loses nothing.
    shrink(&strbuf);
    return TOK_STRING;
}

// ---- numeric literals

// Decimal digits the value of a finished literal needs at most, roughly.
static long literaldigits(const char *text, long len, int radix) {
    // Example: "1e100" has length 5 and exponent 100, giving 105. Without an exponent, or in
    // another radix, the text length is used.
    if (radix != 10)
        return len;
    const char *e = strpbrk(text, "eE");
    if (e == nullptr)
        return len;
    long x = 0;
    for (const char *p = e + 1; *p; p++)
        if (isdig(*p) && x < LONG_MAX / 10 - 10)
            x = x * 10 + (*p - '0');
    return len + x;
}

static int readnumber(int c) {
    const char *nomem = numbuf.text == nullptr ? "Cannot allocate number buffer"
                                               : "Cannot reallocate number buffer";
    NUMSCAN ns;
    numscan_start(&ns);
    long n = 0;
    for (;;) {
        char *buf = room(&numbuf, n + 1, nomem);
        buf[n++] = (char)c;
        buf[n] = '\0';
        // A '.' directly followed by a letter is the member operator. The letter is put back for
        // the next word.
        if (n == 2 && buf[0] == '.' && isletter(c)) {
            unreadinputchar();
            return TOK_PERIOD;
        }
        // A negative result marks a malformed literal. A result shorter than n means the character
        // just added is not part of the number.
        long len = numscan_step(&ns, c);
        if (len < 0) {
            unreadinputchar();
            scanerror(0, "Badly formatted number");
            // A bad literal still yields a number, 0, so that parsing can go on.
            numberindex = addnumber("0");
            unclaimed = TOK_NUMBER;
            return TOK_NUMBER;
        }
        // That last character is put back and dropped from the text.
        if (len < n) {
            unreadinputchar();
            buf[--n] = '\0';
            break;
        }
        c = nextinputchar();
        // The end of input is put back so that the next scan returns TOK_EOF.
        if (c == -1) {
            unreadinputchar();
            break;
        }
    }
    char *buf = numbuf.text;
    // A lone "." stands for the previous value.
    if (n == 1 && buf[0] == '.')
        return TOK_OLDVALUE;
    int tok = TOK_NUMBER;
    if (buf[n - 1] == 'i' || buf[n - 1] == 'I') {
        buf[--n] = '\0';
        tok = TOK_IMAGINARY;
    }
    if (maxliteraldigits > 0 && literaldigits(buf, n, ns.radix) > maxliteraldigits)
        math_error("Not enough memory");
    numberindex = addnumber(buf);
    unclaimed = TOK_NUMBER;
    shrink(&numbuf);
    return tok;
}

// ---- tokens

// One of two, three or four characters: after first, next decides.
static int pick(int next, int tok, int alt) {
    // Example: for '=', pick('=', TOK_ASSIGN, TOK_EQ) gives TOK_EQ on "==" and TOK_ASSIGN
    // otherwise.
    if (nextinputchar() == next)
        return alt;
    unreadinputchar();
    return tok;
}

// A comment to the end of the line; the character that ends it is read again.
static void linecomment(void) {
    int c;
    do
        c = nextinputchar();
    while (c != '\n' && c != -1 && c != '\0');
    // The ending newline is put back, so newline mode still sees it as a token.
    unreadinputchar();
}

static void blockcomment(void) {
    // The continuation prompt is shown while the comment spans lines.
    setinputprompt(curconf()->more);
    for (;;) {
        int c = nextinputchar();
        if (c == -1 || c == '\0') {
            // Only the end of input is put back; a NUL is consumed.
            if (c == -1)
                unreadinputchar();
            scanerror(0, "Unterminated comment");
            break;
        }
        if (c != '*')
            continue;
        if (nextinputchar() == '/')
            break;
        unreadinputchar();
    }
    setinputprompt(curconf()->prompt);
}

static int scan(void) {
    for (;;) {
        int c = nextinputchar();
        // In all-symbols mode anything else starts a file name. Quotes still begin literals, and a
        // newline or ';' is still its own token.
        if (allsyms && c != -1 && c != '\n' && c != ' ' && c != '"' && c != '\'' &&
            c != ';') {
            int tok = readallsyms(c);
            if (tok != 0)
                return tok;
            continue;
        }
        switch (c) {
        // NUL and these control characters count as white space.
        case '\0': case '\a': case '\b': case '\t': case '\v': case '\f': case '\r':
        case ' ':
            continue;
        case '\n':
            if (newlines)
                return TOK_NEWLINE;
            continue;
        case -1:
            return TOK_EOF;
        case '(': return TOK_LPAREN;
        case ')': return TOK_RPAREN;
        case '{': return TOK_LBRACE;
        case '}': return TOK_RBRACE;
        case '[': return TOK_LBRACKET;
        case ']': return TOK_RBRACKET;
        case ';': return TOK_SEMI;
        case ':': return TOK_COLON;
        case ',': return TOK_COMMA;
        case '?': return TOK_QUESTION;
        case '@': return TOK_AT;
        case '$': return TOK_DOLLAR;
        case '`': return TOK_BACKQUOTE;
        case '=': return pick('=', TOK_ASSIGN, TOK_EQ);
        case '%': return pick('=', TOK_PERCENT, TOK_PERCENTASSIGN);
        case '^': return pick('=', TOK_POWER, TOK_POWERASSIGN);
        case '!': return pick('=', TOK_BANG, TOK_NE);
        case '~': return pick('=', TOK_TILDE, TOK_TILDEASSIGN);
        case '+':
            switch (nextinputchar()) {
            case '+': return TOK_INC;
            case '=': return TOK_PLUSASSIGN;
            }
            unreadinputchar();
            return TOK_PLUS;
        case '-':
            switch (nextinputchar()) {
            case '-': return TOK_DEC;
            case '>': return TOK_ARROW;
            case '=': return TOK_MINUSASSIGN;
            }
            unreadinputchar();
            return TOK_MINUS;
        case '*':
            switch (nextinputchar()) {
            case '=': return TOK_STARASSIGN;
            // "**" is the same as "^", and "**=" the same as "^=".
            case '*': return pick('=', TOK_POWER, TOK_POWERASSIGN);
            }
            unreadinputchar();
            return TOK_STAR;
        case '/':
            switch (nextinputchar()) {
            case '=': return TOK_SLASHASSIGN;
            case '/': return pick('=', TOK_SLASHSLASH, TOK_SLASHSLASHASSIGN);
            case '*':
                // A comment produces no token, so scanning goes on after it.
                blockcomment();
                continue;
            }
            unreadinputchar();
            return TOK_SLASH;
        case '<':
            switch (nextinputchar()) {
            case '=': return TOK_LE;
            case '<': return pick('=', TOK_SHL, TOK_SHLASSIGN);
            }
            unreadinputchar();
            return TOK_LT;
        case '>':
            switch (nextinputchar()) {
            case '=': return TOK_GE;
            case '>': return pick('=', TOK_SHR, TOK_SHRASSIGN);
            }
            unreadinputchar();
            return TOK_GT;
        case '&':
            switch (nextinputchar()) {
            case '&': return TOK_ANDAND;
            case '=': return TOK_AMPASSIGN;
            }
            unreadinputchar();
            return TOK_AMP;
        case '|':
            switch (nextinputchar()) {
            case '|': return TOK_OROR;
            case '=': return TOK_BARASSIGN;
            }
            unreadinputchar();
            return TOK_BAR;
        case '#':
            switch (nextinputchar()) {
            case '=': return TOK_HASHASSIGN;
            // "#!" and "##" begin line comments.
            case '!':
            case '#':
                linecomment();
                continue;
            // A "#" before a newline is dropped, and the newline is read again.
            case '\n':
                unreadinputchar();
                continue;
            }
            unreadinputchar();
            return TOK_HASH;
        case '\\':
            switch (nextinputchar()) {
            // A backslash and newline join the lines, with the continuation prompt shown.
            case '\n':
                setinputprompt(curconf()->more);
                continue;
            case '=':
                return TOK_BACKSLASHASSIGN;
            }
            unreadinputchar();
            return TOK_BACKSLASH;
        case '"':
        case '\'':
            return readstring(c);
        }
        if (isletter(c) || c == '_')
            return readword(c);
        if (isdig(c) || c == '.')
            return readnumber(c);
        // The character is reported and skipped, and the loop reads on.
        scanerror(0, "Unknown token character '%c'", c);
    }
}

int nexttoken(void) {
    // A pushed-back token is returned without resetting the symbol and constant fields, so
    // tokensymbol and its peers still describe it.
    if (pushedback) {
        pushedback = 0;
        return lasttoken;
    }
    // Release and reset come before the scan, so each constant lives until the following token is
    // read.
    releaseunclaimed();
    sympointer = nullptr;
    literalindex = 0;
    numberindex = 0;
    serial++;
    int tok = scan();
    lasttoken = (int16_t)tok;
    return tok;
}

// Used by scanerror: skips tokens up to one that can end a statement, which is a brace, ';', a
// newline, the end of input, or ',' when skip is TOK_COMMA. That token is pushed back so the
// parser reads it next. Example: after an error in "a = 1 2; b", tokens are dropped up to the ';'.
void scanskip(int skip) {
    for (;;) {
        int t = lasttoken;
        if (t == TOK_LBRACE || t == TOK_RBRACE || t == TOK_SEMI || t == TOK_NEWLINE ||
            t == TOK_EOF || (skip == TOK_COMMA && t == TOK_COMMA)) {
            pushedback = 1;
            return;
        }
        // Clearing the push-back makes nexttoken scan a fresh token rather than repeat this one.
        pushedback = 0;
        nexttoken();
    }
}

} // namespace velk
