// Compile errors and warnings: their counting, their text with the input's name and
// line, their printing, and what an error does next: abandon the compilation
// (a jump to the host's scan-error context, or the exit statuses 60 and 61) or
// recover by skipping tokens.
#include "engine/engine.h"
#include "host/host.h"
#include "values/config.h"

#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace velk {

long scanerrorcount = 0;
long scanwarningcount = 0;
char velk_warn_msg[MAXERROR + 1];

// The message into buf (MAXERROR characters and a NUL), after the input level's
// name and line when it has a name.
__attribute__((format(printf, 2, 0))) static void compose(char *buf, const char *fmt,
                                                           va_list ap) {
    size_t n = 0;
    const char *name = inputfilename();
    if (name != nullptr) {
        int k = snprintf(buf, MAXERROR + 1, "\"%s\", line %ld: ", name, inputlinenumber());
        n = k < 0 ? 0 : (size_t)k > MAXERROR ? MAXERROR : (size_t)k;
    }
    vsnprintf(buf + n, MAXERROR + 1 - n, fmt, ap);
    buf[MAXERROR] = '\0';
}

[[noreturn]] static void abandon(int status, const char *unarmed) {
    if (velk_use_scanerr_jmpbuf)
        longjmp(velk_scanerr_jmpbuf, status);
    fputs(unarmed, stderr);
    fflush(stderr);
    libvelk_call_me_last();
    exit(status);
}

void scanerror(int skip, const char *fmt, ...) {
    scanerrorcount++;
    va_list ap;
    va_start(ap, fmt);
    compose(velk_err_msg, fmt, ap);
    va_end(ap);
    fflush(stdout);
    if (printscanerrors)
        fprintf(stderr, "%s\n\n", velk_err_msg);
    if (stoponerror > 0 || (stoponerror == 0 && !keepgoing_flag))
        abandon(60, "velk_scanerr_jmpbuf not setup, exiting code 60\n");
    long maxscan = curconf()->maxscan;
    if (maxscan >= 1 && scanerrorcount > maxscan) {
        fputs("Too many scan errors, compilation aborted.\n", stderr);
        abandon(61, "velk_scanerr_jmpbuf not ready: exit 61\n");
    }
    if (skip == 0)
        return;
    if (skip != TOK_SEMI && skip != TOK_COMMA) {
        snprintf(velk_err_msg, sizeof velk_err_msg, "Unknown skip token for scanerror\n");
        if (printscanerrors)
            fprintf(stderr, "%s\n\n", velk_err_msg);
        skip = TOK_SEMI;
    }
    scanskip(skip);
}

void scanwarning(const char *fmt, ...) {
    scanwarningcount++;
    va_list ap;
    va_start(ap, fmt);
    compose(velk_warn_msg, fmt, ap);
    va_end(ap);
    if (printscanwarnings) {
        fflush(stdout);
        fprintf(stderr, "Warning: %s\n", velk_warn_msg);
    }
}

} // namespace velk
