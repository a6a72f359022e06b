// The input stack: script files, strings and the terminal that the scanner reads
// character by character, with one character of push-back per level, line
// counting, terminal lines with their "!" shell escape, and whole-line reads.
#include "host/host.h"
#include "integer/zmath.h"
#include "values/config.h"

#include <cstdlib>
#include <cstring>

namespace velk {

// One level. A string level has string set, a file level fp, a terminal level
// neither.
struct INPUTREC {
    int state;          // INP_NORMAL, or INP_UNREAD while lastchar is pushed back
    int lastchar;       // -1 until a character is read
    int64_t line;
    const char *cursor; // next character of a string level
    char *string;       // the string level's private copy
    int64_t left;       // characters left at cursor
    char *ttypos;       // next character of the terminal line, null: read a new one
    FILE *fp;
    char *name;         // the name the file level was opened under
};

enum { INP_NORMAL = 1, INP_UNREAD = 2 };

static INPUTREC inputs[MAXDEPTH];
static int depth = 0;
static INPUTREC *cip = nullptr;   // the top level, null while empty

static char *prompt = nullptr;    // our copy of the terminal prompt
static int noprompt = 0;          // nextinputline reads without the prompt

// One terminal line, shared by every terminal level; ttyend is past its last
// character.
static char ttybuf[TTYSIZE];
static char *ttyend = ttybuf;

static char *linebuf = nullptr;   // nextinputline's result, kept between calls
static size_t linesize = 0;

int (*hist_readline_hook)(const char *prompt, char *buf, int size) = hist_readline;
void (*hist_addline_hook)(const char *line, int len) = hist_addline;

// A terminal line read without line editing; octets are counted, so a line may
// begin with a NUL and a long line comes in pieces of size - 1.
int plain_readline(const char *prompt, char *buf, int size) {
    fputs(prompt, stdout);
    fflush(stdout);
    if (buf == nullptr || size <= 0)
        return 0;
    int n = 0;
    while (n < size - 1) {
        int c = getchar();
        if (c == EOF)
            break;
        buf[n++] = char(c);
        if (c == '\n')
            break;
    }
    buf[n] = '\0';
    return n;
}

static INPUTREC *pushlevel() {
    INPUTREC *ip = &inputs[depth++];
    *ip = INPUTREC{INP_NORMAL, -1, 1, nullptr, nullptr, 0, nullptr, nullptr, nullptr};
    cip = ip;
    return ip;
}

// 0 pushed; -1 the open failed or was refused; -2 the stack is full (checked
// before anything is opened).
int openinputfile(const char *name) {
    if (depth >= MAXDEPTH)
        return -2;
    FILE *fp = f_permopen(name, "r");
    if (fp == nullptr)
        return -1;
    INPUTREC *ip = pushlevel();
    ip->fp = fp;
    ip->name = strdup(name);
    if (ip->name == nullptr) {
        closeinput();
        return -1;
    }
    return 0;
}

// Reads from a private copy of length octets of text, NULs and all.
int openinputstring(const char *text, long length) {
    if (text == nullptr || depth >= MAXDEPTH)
        return -2;
    if (length < 0)
        return -1;
    char *copy = static_cast<char *>(malloc(size_t(length) + 1));
    if (copy == nullptr)
        return -1;
    memcpy(copy, text, size_t(length));
    copy[length] = '\0';
    INPUTREC *ip = pushlevel();
    ip->string = copy;
    ip->cursor = copy;
    ip->left = length;
    return 0;
}

int openinputtty(void) {
    if (depth >= MAXDEPTH)
        return -2;
    pushlevel();
    return 0;
}

static bool traceinput() { return (curconf()->velk_debug & VELKDBG_TTY) != 0; }

void closeinput(void) {
    if (depth <= 0)
        return;
    INPUTREC *ip = cip;
    free(ip->string);
    if (ip->fp != nullptr) {
        if (ip->fp == stdin && traceinput())
            printf("closeinput: closing stdin at depth: %d\n", depth);
        fclose(ip->fp);
    }
    free(ip->name);
    *ip = INPUTREC{};
    depth--;
    cip = depth > 0 ? &inputs[depth - 1] : nullptr;
}

void closeallinput(void) {
    while (depth > 0)
        closeinput();
    noprompt = 0;
}

// Keeps a copy: the caller's text is typically the configuration's prompt, which
// a later config() call frees.
void setinputprompt(const char *text) {
    noprompt = 0;
    if (text == nullptr)
        text = "";
    if (prompt != nullptr && strcmp(prompt, text) == 0)
        return;
    char *copy = strdup(text);
    if (copy == nullptr)
        math_error("Cannot allocate input prompt");
    free(prompt);
    prompt = copy;
}

// Runs the shell command of a terminal line that began with "!".
static void shellescape(char *cmd) {
    if (*cmd == '\0')
        cmd = const_cast<char *>(shell);
    if (!perm_exec) {
        fputs("execution disallowed by -m flag\n", stderr);
        return;
    }
    if (curconf()->velk_debug & VELKDBG_SHELL)
        printf("%s\n", cmd);
    if (shell_system(cmd) < 0)
        fprintf(stderr, "error in cmd: %s\n", cmd);
}

// The next character of a terminal level that reads line by line.
static int ttychar(INPUTREC *ip) {
    if (ip->ttypos == nullptr) {
        interruptlevel = 0;
        input_waiting = 1;
        const char *p = noprompt || prompt == nullptr ? "" : prompt;
        int len = hist_readline_hook(p, ttybuf, TTYSIZE);
        input_waiting = 0;
        if (len <= 0)
            return -1;
        if (len > TTYSIZE - 1)
            len = TTYSIZE - 1;
        ttyend = ttybuf + len;
        *ttyend = '\0';
        if (ttybuf[0] == '!') {
            if (ttyend[-1] == '\n')
                ttyend[-1] = '\0';
            shellescape(ttybuf + 1);
            return '\n';
        }
        if (hist_addline_hook != nullptr)
            hist_addline_hook(ttybuf, len);
        ip->ttypos = ttybuf;
    }
    int c = static_cast<unsigned char>(*ip->ttypos++);
    if (c == '\n' || ip->ttypos >= ttyend)
        ip->ttypos = nullptr;
    return c;
}

// 0..255, or -1 at the end of the top level's input or with an empty stack.
int nextinputchar(void) {
    if (depth <= 0)
        return -1;
    INPUTREC *ip = cip;
    int c;
    if (ip->state == INP_UNREAD) {
        ip->state = INP_NORMAL;
        c = ip->lastchar;
        if (c == '\n')
            ip->line++;
        return c;
    }
    if (ip->string != nullptr) {
        if (ip->left > 0) {
            ip->left--;
            c = static_cast<unsigned char>(*ip->cursor++);
        } else {
            c = -1;
        }
    } else if (ip->fp != nullptr) {
        c = getc(ip->fp);
    } else if (!tty_input) {
        c = getchar();
    } else {
        c = ttychar(ip);
    }
    ip->lastchar = c;
    if (c == '\n')
        ip->line++;
    return c;
}

void unreadinputchar(void) {
    if (depth <= 0 || cip->state == INP_UNREAD)
        return;
    cip->state = INP_UNREAD;
    if (cip->lastchar == '\n')
        cip->line--;
}

// The next line of the top level without its newline and with NULs dropped, in
// a buffer the next call reuses. The end of input ends a line as a newline does,
// so a last line without one is not lost; null only when the end comes before any
// character was kept. Terminal lines are read without the prompt.
char *nextinputline(void) {
    if (linebuf == nullptr) {
        linebuf = static_cast<char *>(malloc(8192));
        if (linebuf == nullptr)
            math_error("Cannot allocate line buffer");
        linesize = 8192;
    }
    size_t len = 0;
    noprompt = 1;
    for (;;) {
        int c = nextinputchar();
        if (c == -1) {
            if (len > 0)
                break;
            noprompt = 0;
            return nullptr;
        }
        if (c == '\n')
            break;
        if (c == '\0')
            continue;
        if (len + 1 >= linesize) {
            // Doubling keeps a long line linear in its length.
            char *p = static_cast<char *>(realloc(linebuf, linesize * 2));
            if (p == nullptr)
                math_error("Cannot realloc line buffer");
            linebuf = p;
            linesize *= 2;
        }
        linebuf[len++] = char(c);
    }
    noprompt = 0;
    linebuf[len] = '\0';
    return linebuf;
}

int inputfromterminal(void) {
    return depth <= 0 || (cip->string == nullptr && cip->fp == nullptr);
}

int inputdepth(void) { return depth - 1; }

const char *inputfilename(void) { return depth > 0 ? cip->name : nullptr; }

long inputlinenumber(void) { return depth > 0 ? long(cip->line) : 1; }

FILE *inputstream(void) { return depth > 0 ? cip->fp : nullptr; }

} // namespace velk
