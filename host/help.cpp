// The help viewer: a topic name goes through the alias table and a check of its
// characters, then the topic's file from the help directory, or else the custom
// help directory, is copied to the pager without its comment lines.
#include "host/host.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace velk {

struct HELPALIAS {
    const char *alias;
    const char *topic;
};

// Searched from the top, so the second "=" never applies.
static constexpr HELPALIAS helpaliases[] = {
    {"=", "address"},
    {"->", "arrow"},
    {"=", "assign"},
    {"*", "dereference"},
    {".", "oldvalue"},
    {"%", "mod"},
    {"//", "quo"},
    {"#", "pound"},
    {"velk", "help"},
    {"copy", "blkcpy"},
    {"copying", "COPYING"},
    {"copying-lgpl", "COPYING-LGPL"},
    {"copying_lgpl", "COPYING-LGPL"},
    {"COPYING_LGPL", "COPYING-LGPL"},
    {"Copyright", "copyright"},
    {"COPYRIGHT", "copyright"},
    {"Copyleft", "copyright"},
    {"COPYLEFT", "copyright"},
    {"define", "command"},
    {"read", "command"},
    {"write", "command"},
    {"quit", "command"},
    {"exit", "command"},
    {"abort", "command"},
    {"cd", "command"},
    {"show", "command"},
    {"stdlib", "resource"},
    {"question", "questions"},
};
static_assert(sizeof(helpaliases) / sizeof(helpaliases[0]) == 28);

static const char copyright_notice[] =
    "velk: exact arbitrary-precision arithmetic with a scripting language of its own.\n"
    "Copyright (C) the velk developers.\n"
    "\n"
    "The terms under which velk may be used, copied and changed are in the help\n"
    "topics \"copying\" and \"copying-lgpl\".\n";

static const char *unalias(const char *name) {
    for (const HELPALIAS &a : helpaliases) {
        if (strcmp(a.alias, name) == 0)
            return a.topic;
    }
    return name;
}

static bool helpnamechar(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '+' || c == ',' || c == '-' || c == '.' || c == '/' || c == '_';
}

// Pages dir/name when it opens: 1 shown, 0 not there, -1 no memory for the path.
static int showtopic(const char *dir, const char *name) {
    if (dir == nullptr)
        dir = "";
    size_t size = strlen(dir) + strlen(name) + 2;
    char *path = static_cast<char *>(malloc(size));
    if (path == nullptr)
        return -1;
    snprintf(path, size, "%s/%s", dir, name);
    FILE *fp = fopen(path, "r");
    free(path);
    if (fp == nullptr)
        return 0;
    page_helpfile(fp);
    fclose(fp);
    return 1;
}

// A null name asks for the general topic. A topic found in neither directory
// shows nothing and says nothing.
void givehelp(const char *name) {
    if (!perm_exec || !perm_read) {
        fputs("sorry, help is only allowed with -m mode 5 or 7\n", stderr);
        return;
    }
    if (name == nullptr)
        name = DEFAULTVELKHELP;
    name = unalias(name);
    // Names stay below the help directories: no "..", and no hidden files.
    if (name[0] == '.' || strstr(name, "/.") != nullptr) {
        fputs("bad help name\n", stderr);
        return;
    }
    for (const char *p = name; *p != '\0'; p++) {
        if (!helpnamechar(static_cast<unsigned char>(*p))) {
            fputs("bogus char in help name\n", stderr);
            return;
        }
    }
    if (strcmp(name, "copyright") == 0) {
        fputs(copyright_notice, stdout);
        fflush(stdout);
        return;
    }
    int rc = showtopic(velkhelpdir, name);
    if (rc < 0) {
        fputs("malloc failure in givehelp #0\n", stderr);
        return;
    }
    if (rc == 0 && showtopic(velkcustomhelpdir, name) < 0)
        fputs("malloc failure for givehelp #1\n", stderr);
}

// The next piece of fp: up to size octets, ending after a newline when one
// comes first. Its length, 0 at the end of the file.
static size_t nextpiece(FILE *fp, char *piece, size_t size) {
    size_t n = 0;
    int c;
    while (n < size && (c = getc(fp)) != EOF) {
        piece[n++] = char(c);
        if (c == '\n')
            break;
    }
    return n;
}

// Copies the file to the pager, or to standard output when there is no pager,
// in pieces of at most 1023 octets. A line that begins with "#" is left out
// whole, however long; no other piece is. Stops at the first failed write, as
// when the pager has quit (SIGPIPE is ignored, so the write just fails).
// Standard input is not flushed: that would drop script text buffered for the
// reader.
void page_helpfile(FILE *fp) {
    fflush(stderr);
    fflush(stdout);
    SHELLPROC sp;
    FILE *out = stdout;
    bool piped = pager != nullptr && pager[0] != '\0';
    if (piped) {
        if (shell_start(pager, "w", &sp) != 0) {
            fprintf(stderr, "unable form pipe to pager: %s", pager);
            return;
        }
        out = sp.pipe;
    }
    char piece[1023];
    bool linestart = true, comment = false;
    for (size_t n; (n = nextpiece(fp, piece, sizeof(piece))) > 0;) {
        if (linestart)
            comment = piece[0] == '#';
        linestart = piece[n - 1] == '\n';
        if (!comment && fwrite(piece, 1, n, out) != n)
            break;
    }
    fflush(out);
    if (piped)
        shell_finish(&sp);
    fflush(stderr);
    fflush(stdout);
}

} // namespace velk
