// The line editor: two key maps filled from a binding file, the edit functions
// the keys name, and the reading of one terminal line, edited key by key in
// character mode or read plainly. The screen is driven with plain characters,
// backspaces and the alert character only.
#include "host/host.h"
#include "values/config.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace velk {

KEYMAP base_map = {"base-map", nullptr, nullptr, {}};
KEYMAP esc_map = {"esc-map", nullptr, nullptr, {}};
static KEYMAP *const keymaps[] = {&base_map, &esc_map};

// The pool of bindings. A key keeps the entry it first got, also while unbound
// and across later readings of a binding file, so reading the same file again
// takes nothing new from the pool.
static KEYBIND keypool[MAXKEYBINDS];
static int keypoolused = 0;
static KEYBIND *keyowned[2][256];

static int inited = 0;                  // the binding file has been looked for
static int canedit = 0;                 // descriptor 0 is in character mode for us
static KEYMAP *curmap = &base_map;      // kept from line to line
static KEYMAP *fallbackmap = &base_map; // next map of a key line when its map has none

// Values of the configuration's ctrl_d.
enum { CTRL_D_VIRGIN_EOF = 0, CTRL_D_NEVER_EOF = 1, CTRL_D_EMPTY_EOF = 2 };

// The line being edited: buf..end is its text, pos the cursor. cap leaves room
// for the newline and the NUL that end a line.
static struct {
    char *buf;
    char *pos;
    char *end;
    long cap;
    const char *prompt;
    long mark;        // offset from buf, -1 while unset
    int result;       // -1 while editing
    int virgin;       // no key of this line handled yet
} ln;

constexpr int SAVE_SIZE = 256;
static char savebuf[SAVE_SIZE];
static long savelen = 0;

static bool trace() { return (curconf()->velk_debug & VELKDBG_TTY) != 0; }

static void tracemsg(const char *msg) {
    if (trace())
        printf("%s\n", msg);
}

// ---- screen

static bool printable(int c) { return c >= ' ' && c <= '~'; }
static int columns(int c) { return printable(c) ? 1 : 2; }
static int octet(char c) { return static_cast<unsigned char>(c); }
static bool inword(char ch) {
    int c = octet(ch);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

static void beep() { putchar('\007'); }

static void echo_char(char ch) {
    int c = octet(ch);
    if (printable(c)) {
        putchar(c);
    } else {
        putchar('^');
        putchar((c + 64) & 0x7f);
    }
}

static void echo_string(const char *p, long n) {
    for (long i = 0; i < n; i++)
        echo_char(p[i]);
}

static void back_columns(long cols) {
    for (long i = 0; i < cols; i++)
        putchar('\b');
}

static long string_columns(const char *p, long n) {
    long cols = 0;
    for (long i = 0; i < n; i++)
        cols += columns(octet(p[i]));
    return cols;
}

static void back_over_string(const char *p, long n) { back_columns(string_columns(p, n)); }

// Overwrites cols columns from the cursor with blanks and comes back.
static void blank_columns(long cols) {
    for (long i = 0; i < cols; i++)
        putchar(' ');
    back_columns(cols);
}

// Erases the n characters before the cursor, last first.
static void remove_string(const char *p, long n) {
    for (long i = n - 1; i >= 0; i--) {
        for (int k = columns(octet(p[i])); k > 0; k--)
            fputs("\b \b", stdout);
    }
}

// ---- line changes shared by the edit functions

static long linelen() { return ln.end - ln.buf; }

// Inserts n characters at the cursor and redraws the rest; the alert and no
// change when they do not fit.
static void insert_text(const char *p, long n) {
    if (linelen() + n > ln.cap) {
        beep();
        return;
    }
    memmove(ln.pos + n, ln.pos, size_t(ln.end - ln.pos));
    memcpy(ln.pos, p, size_t(n));
    ln.end += n;
    echo_string(ln.pos, ln.end - ln.pos);
    ln.pos += n;
    back_over_string(ln.pos, ln.end - ln.pos);
}

// Deletes n characters at the cursor and redraws the rest.
static void delete_text(long n) {
    if (n <= 0)
        return;
    long cols = string_columns(ln.pos, n);
    memmove(ln.pos, ln.pos + n, size_t(ln.end - ln.pos - n));
    ln.end -= n;
    echo_string(ln.pos, ln.end - ln.pos);
    blank_columns(cols);
    back_over_string(ln.pos, ln.end - ln.pos);
    if (ln.mark > linelen())
        ln.mark = -1;
}

static void save_text(const char *p, long n) {
    savelen = n < SAVE_SIZE ? n : SAVE_SIZE;
    memcpy(savebuf, p, size_t(savelen));
}

// Erases the whole line from the screen and empties it; the mark is left alone.
static void clear_line() {
    echo_string(ln.pos, ln.end - ln.pos);
    remove_string(ln.buf, linelen());
    ln.pos = ln.end = ln.buf;
}

// Shows history line index in place of the line, the cursor after its first
// cursor characters (all of them for a negative cursor); the alert and no change
// when it is longer than the line may be.
static void show_history_line(int index, long cursor) {
    const HISTLINE *hp = hist_at(index);
    if (hp == nullptr || hp->len > ln.cap) {
        beep();
        return;
    }
    clear_line();
    memcpy(ln.buf, hp->data, size_t(hp->len));
    ln.end = ln.buf + hp->len;
    echo_string(ln.buf, hp->len);
    ln.pos = ln.end;
    if (cursor >= 0 && cursor < hp->len) {
        back_over_string(ln.buf + cursor, hp->len - cursor);
        ln.pos = ln.buf + cursor;
    }
    if (ln.mark > linelen())
        ln.mark = -1;
    hist_position = index;
}

// ---- the edit functions, in the order of their table

static void ignore_char(int) {}

static void flush_input(int) {
    clear_line();
    ln.mark = -1;
}

static void start_of_line(int) {
    back_over_string(ln.buf, ln.pos - ln.buf);
    ln.pos = ln.buf;
}

static void end_of_line(int) {
    echo_string(ln.pos, ln.end - ln.pos);
    ln.pos = ln.end;
}

static void forward_char(int) {
    if (ln.pos < ln.end)
        echo_char(*ln.pos++);
}

static void backward_char(int) {
    if (ln.pos > ln.buf) {
        ln.pos--;
        back_columns(columns(octet(*ln.pos)));
    }
}

static void forward_word(int) {
    while (ln.pos < ln.end && !inword(*ln.pos))
        forward_char(0);
    while (ln.pos < ln.end && inword(*ln.pos))
        forward_char(0);
}

static void backward_word(int) {
    while (ln.pos > ln.buf && !inword(ln.pos[-1]))
        backward_char(0);
    while (ln.pos > ln.buf && inword(ln.pos[-1]))
        backward_char(0);
}

[[noreturn]] static void quit(int) {
    hist_term();
    putchar('\n');
    fflush(stdout);
    libvelk_call_me_last();
    exit(0);
}

static void forward_kill_char(int) {
    if (ln.pos < ln.end)
        delete_text(1);
}

static void delete_char(int key) {
    if (ln.end == ln.buf) {
        int mode = curconf()->ctrl_d;
        if (mode == CTRL_D_EMPTY_EOF || (mode == CTRL_D_VIRGIN_EOF && ln.virgin))
            quit(key);
        return;
    }
    forward_kill_char(key);
}

static void backward_kill_char(int) {
    if (ln.pos > ln.buf) {
        backward_char(0);
        delete_text(1);
    }
}

static void forward_kill_word(int) {
    char *p = ln.pos;
    while (p < ln.end && !inword(*p))
        p++;
    while (p < ln.end && inword(*p))
        p++;
    save_text(ln.pos, p - ln.pos);
    delete_text(p - ln.pos);
}

static void change_word(char from, char to) {
    while (ln.pos < ln.end && !inword(*ln.pos))
        forward_char(0);
    while (ln.pos < ln.end && inword(*ln.pos)) {
        if (*ln.pos >= from && *ln.pos <= from + 25)
            *ln.pos = char(*ln.pos - from + to);
        echo_char(*ln.pos++);
    }
}

static void uppercase_word(int) { change_word('a', 'A'); }
static void lowercase_word(int) { change_word('A', 'a'); }

static void kill_line(int) {
    save_text(ln.pos, ln.end - ln.pos);
    delete_text(ln.end - ln.pos);
}

// The text before the cursor, read as a decimal number n, names the n-th newest
// history line. Numbers past the history are refused as they are read, so no
// length of digits can overflow.
static void goto_line(int) {
    int count = hist_count();
    long n = 0;
    if (ln.pos == ln.buf) {
        beep();
        return;
    }
    for (const char *p = ln.buf; p < ln.pos; p++) {
        if (*p < '0' || *p > '9') {
            beep();
            return;
        }
        n = n * 10 + (*p - '0');
        if (n > count) {
            beep();
            return;
        }
    }
    if (n < 1) {
        beep();
        return;
    }
    show_history_line(count - int(n), -1);
}

static void new_line(int) {
    putchar('\n');
    ln.mark = -1;
    ln.end[0] = '\n';
    ln.end[1] = '\0';
    hist_position = hist_count();
    ln.result = int(linelen() + 1);
}

static void save_line(int) {
    if (ln.end > ln.buf)
        hist_addline(ln.buf, int(linelen()));
    flush_input(0);
    hist_position = hist_count();
}

static void forward_history(int) {
    int count = hist_count();
    if (count == 0) {
        beep();
        return;
    }
    show_history_line(hist_position >= count - 1 ? 0 : hist_position + 1, -1);
}

static void backward_history(int) {
    int count = hist_count();
    if (count == 0) {
        beep();
        return;
    }
    show_history_line(hist_position <= 0 || hist_position >= count ? count - 1 : hist_position - 1, -1);
}

static void insert_char(int key) {
    char c = char(key);
    insert_text(&c, 1);
}

static void refresh_line(int) {
    putchar('\n');
    fputs(ln.prompt, stdout);
    echo_string(ln.buf, linelen());
    back_over_string(ln.pos, ln.end - ln.pos);
}

static void list_history(int) {
    int num = hist_count();
    for (const HISTLINE *hp = hist_at(0); hp != nullptr; hp = hp->next) {
        printf("\n%3d: ", num--);
        fwrite(hp->data, 1, size_t(hp->len), stdout);
    }
    refresh_line(0);
}

static void swap_chars(int) {
    if (ln.pos <= ln.buf || ln.pos >= ln.end)
        return;
    char a = ln.pos[-1], b = ln.pos[0];
    back_columns(columns(octet(a)));
    ln.pos[-1] = b;
    ln.pos[0] = a;
    echo_char(b);
    echo_char(a);
    back_columns(columns(octet(a)));
}

static void set_mark(int) { ln.mark = ln.pos - ln.buf; }

static void yank(int) {
    if (savelen > 0)
        insert_text(savebuf, savelen);
}

// A region needs a mark: without one the alert, and nothing changes.
static void save_region(int) {
    if (ln.mark < 0) {
        beep();
        return;
    }
    char *m = ln.buf + ln.mark;
    if (m < ln.pos)
        save_text(m, ln.pos - m);
    else
        save_text(ln.pos, m - ln.pos);
}

static void kill_region(int) {
    if (ln.mark < 0) {
        beep();
        return;
    }
    char *m = ln.buf + ln.mark;
    long n;
    if (m < ln.pos) {
        n = ln.pos - m;
        back_over_string(m, n);
        ln.pos = m;
    } else {
        n = m - ln.pos;
    }
    save_text(ln.pos, n);
    delete_text(n);
    ln.mark = ln.pos - ln.buf;
}

// Older lines first from the current position, wrapping to the newest; the
// current line is tried last.
static void reverse_search(int) {
    int count = hist_count();
    long plen = ln.pos - ln.buf;
    if (plen == 0 || count == 0) {
        beep();
        return;
    }
    int idx = hist_position > count ? count : hist_position;
    idx = idx == 0 ? count - 1 : idx - 1;
    const HISTLINE *hp = hist_at(idx);
    for (int tried = 0; tried < count; tried++) {
        if (hp->len >= plen && memcmp(hp->data, ln.buf, size_t(plen)) == 0) {
            show_history_line(idx, plen);
            return;
        }
        if (idx == 0) {
            idx = count - 1;
            hp = hist_at(idx);
        } else {
            idx--;
            hp = hp->prev;
        }
    }
    beep();
}

static void quote_char(int) {
    int c = getchar();
    if (c != EOF)
        insert_char(c);
}

static void arrow_key(int) {
    switch (getchar()) {
    case 'A':
        backward_history(0);
        break;
    case 'B':
        forward_history(0);
        break;
    case 'C':
        forward_char(0);
        break;
    case 'D':
        backward_char(0);
        break;
    default:
        break;
    }
}

struct EDITFUNCENTRY {
    const char *name;
    EDITFUNC func;
};

// The names a binding file uses.
static constexpr EDITFUNCENTRY editfuncs[] = {
    {"ignore-char", ignore_char},
    {"flush-input", flush_input},
    {"start-of-line", start_of_line},
    {"end-of-line", end_of_line},
    {"forward-char", forward_char},
    {"backward-char", backward_char},
    {"forward-word", forward_word},
    {"backward-word", backward_word},
    {"delete-char", delete_char},
    {"forward-kill-char", forward_kill_char},
    {"backward-kill-char", backward_kill_char},
    {"forward-kill-word", forward_kill_word},
    {"uppercase-word", uppercase_word},
    {"lowercase-word", lowercase_word},
    {"kill-line", kill_line},
    {"goto-line", goto_line},
    {"new-line", new_line},
    {"save-line", save_line},
    {"forward-history", forward_history},
    {"backward-history", backward_history},
    {"insert-char", insert_char},
    {"list-history", list_history},
    {"refresh-line", refresh_line},
    {"swap-chars", swap_chars},
    {"set-mark", set_mark},
    {"yank", yank},
    {"save-region", save_region},
    {"kill-region", kill_region},
    {"reverse-search", reverse_search},
    {"quote-char", quote_char},
    {"arrow-key", arrow_key},
    {"quit", quit},
};
static_assert(sizeof(editfuncs) / sizeof(editfuncs[0]) == 32);

EDITFUNC lookup_edit_func(const char *name) {
    if (name == nullptr)
        return nullptr;
    for (const EDITFUNCENTRY &e : editfuncs) {
        if (strcmp(e.name, name) == 0)
            return e.func;
    }
    return nullptr;
}

// ---- the binding file

static KEYMAP *findmap(const char *name) {
    for (KEYMAP *m : keymaps) {
        if (strcmp(m->name, name) == 0)
            return m;
    }
    return nullptr;
}

static bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The next word at *cursor, NUL-terminated in place, or null at the end.
static char *nextword(char **cursor) {
    char *p = *cursor;
    while (blank(*p))
        p++;
    if (*p == '\0') {
        *cursor = p;
        return nullptr;
    }
    char *w = p;
    while (*p != '\0' && !blank(*p))
        p++;
    if (*p != '\0')
        *p++ = '\0';
    *cursor = p;
    return w;
}

// p begins with the word w, followed by a blank or the end.
static bool startsword(const char *p, const char *w) {
    size_t n = strlen(w);
    return strncmp(p, w, n) == 0 && (p[n] == '\0' || blank(p[n]));
}

// False when the pool is used up and the key has no entry of its own.
static bool bindkey(KEYMAP *map, int key, EDITFUNC func, KEYMAP *next) {
    KEYBIND *&kb = keyowned[map == &base_map ? 0 : 1][key];
    if (kb == nullptr) {
        if (keypoolused >= MAXKEYBINDS)
            return false;
        kb = &keypool[keypoolused++];
    }
    kb->func = func;
    kb->next = next;
    map->map[key] = kb;
    return true;
}

// One line of the binding file; *selected is the map its key lines change, null
// after a map line that named no map. True when the line bound a key or set a
// map's default.
static bool bindline(char *line, KEYMAP **selected) {
    char *p = line;
    while (blank(*p))
        p++;
    if (*p == '\0' || *p == '#')
        return false;
    if (startsword(p, "map")) {
        char *rest = p + 3;
        const char *name = nextword(&rest);
        *selected = name ? findmap(name) : nullptr;
        return false;
    }
    KEYMAP *sel = *selected;
    if (sel == nullptr)
        return false;
    if (startsword(p, "default")) {
        char *rest = p + 7;
        const char *fname = nextword(&rest);
        EDITFUNC func = lookup_edit_func(fname);
        if (func == nullptr)
            return false;
        const char *mname = nextword(&rest);
        KEYMAP *next = mname ? findmap(mname) : sel;
        if (next == nullptr)
            return false;
        sel->defaultfunc = func;
        sel->defaultmap = next;
        return true;
    }

    int key;
    if (*p == '\\' || *p == '^') {
        if (p[1] == '\0')
            return false;
        int c = octet(p[1]);
        key = *p == '\\' ? c : c == '?' ? 127 : c & 0x1f;
        p += 2;
    } else {
        key = octet(*p++);
    }
    const char *fname = nextword(&p);
    if (fname == nullptr) {
        sel->map[key] = nullptr;
        return false;
    }
    EDITFUNC func = lookup_edit_func(fname);
    if (func == nullptr) {
        fprintf(stderr, "Unknown function \"%s\"\n", fname);
        return false;
    }
    const char *mname = nextword(&p);
    KEYMAP *next = sel->defaultmap ? sel->defaultmap : fallbackmap;
    if (mname != nullptr && (next = findmap(mname)) == nullptr)
        return false;
    return bindkey(sel, key, func, next);
}

// One line of at most size - 1 octets without its newline; the rest of a longer
// line is dropped, so that only what starts a line is ever taken for one. False
// at the end of the file.
static bool readbindline(FILE *fp, char *line, size_t size) {
    size_t n = 0;
    int c;
    while ((c = getc(fp)) != EOF && c != '\n') {
        if (n + 1 < size)
            line[n++] = char(c);
    }
    line[n] = '\0';
    return c != EOF || n > 0;
}

// ---- start, lines, end

int hist_init(const char *filename) {
    if (inited) {
        tracemsg("hist_init: inited already set");
        return 1;
    }
    inited = 1;
    canedit = 0;
    tracemsg("hist_init: Set inited, cleared canedit");
    int rc = opensearchfile(filename ? filename : HIST_BINDING_FILE, velkpath, nullptr, 0);
    curmap = fallbackmap = &base_map;
    FILE *fp = rc == 0 ? inputstream() : nullptr;
    if (fp == nullptr) {
        if (rc == 0)
            closeinput();
        return 2;
    }
    char line[1024];
    KEYMAP *selected = &base_map;
    int bound = 0;
    while (readbindline(fp, line, sizeof(line)))
        bound += bindline(line, &selected);
    bool unreadable = ferror(fp) != 0;
    closeinput();
    // A directory, an empty file, or one that binds nothing would put the terminal
    // in character mode where no key ends a line: it counts as no binding file.
    if (unreadable || bound == 0)
        return 2;
    if (!velk_tty(0))
        return 3;
    canedit = 1;
    tracemsg("hist_init: Set canedit");
    return 0;
}

// The length of the line with its newline, 0 at the end of input. Lines that do
// not fit a buffer of size octets come plainly in pieces, or edited with the
// alert.
int hist_readline(const char *prompt, char *buf, int size) {
    if (!inited)
        hist_init(velkbindings);
    if (prompt == nullptr)
        prompt = "";
    ln.buf = ln.pos = ln.end = buf;
    ln.cap = size - 2;
    ln.prompt = prompt;
    ln.mark = -1;
    ln.result = -1;
    ln.virgin = 1;
    if (!canedit)
        return plain_readline(prompt, buf, size);
    fputs(prompt, stdout);
    if (buf == nullptr || size < 2) {
        fflush(stdout);
        return 0;
    }
    for (;;) {
        fflush(stdout);
        int c = getchar();
        if (c == EOF) {
            *buf = '\0';
            ln.virgin = 0;
            return 0;
        }
        const KEYBIND *kb = curmap->map[c];
        EDITFUNC func = kb ? kb->func : curmap->defaultfunc;
        KEYMAP *next = kb ? kb->next : curmap->defaultmap;
        if (next != nullptr)
            curmap = next;
        (func ? func : insert_char)(c);
        ln.virgin = 0;
        if (ln.result >= 0)
            return ln.result;
    }
}

void hist_term(void) {
    if (inited && canedit) {
        hist_free();
        orig_tty(0);
        inited = canedit = 0;
        return;
    }
    if (!inited)
        tracemsg("hist_term: inited already cleared");
    if (!canedit)
        tracemsg("hist_term: canedit already cleared");
    inited = 0;
    tracemsg("hist_term: Cleared inited");
}

} // namespace velk
