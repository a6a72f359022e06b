// The fatal error routine and the jump buffers through which a host catches it.
#include "integer/zmath.h"
#include "values/config.h"
#include "host/host.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace velk {

char velk_err_msg[MAXERROR + 1];
jmp_buf velk_scanerr_jmpbuf;
jmp_buf velk_matherr_jmpbuf;
int velk_use_scanerr_jmpbuf = 0;
int velk_use_matherr_jmpbuf = 0;

static bool tracematherr() {
    return conf != nullptr && (conf->velk_debug & VELKDBG_MATHERR) != 0;
}

// Never returns: jumps to the host's math-error context silently, or prints the
// message and jumps to its scan-error context, or shuts the library down and exits 40.
void math_error(const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(velk_err_msg, MAXERROR, fmt, ap);
    va_end(ap);
    velk_err_msg[MAXERROR] = '\0';

    if (velk_use_matherr_jmpbuf != 0) {
        if (tracematherr())
            puts("math_error: longjmp velk_matherr_jmpbuf");
        longjmp(velk_matherr_jmpbuf, velk_use_matherr_jmpbuf);
    }
    fflush(stdout);
    fflush(stderr);
    fprintf(stderr, "%s\n\n", velk_err_msg);
    if (velk_use_scanerr_jmpbuf != 0) {
        if (tracematherr())
            puts("math_error: longjmp velk_scanerr_jmpbuf");
        longjmp(velk_scanerr_jmpbuf, velk_use_scanerr_jmpbuf);
    }
    if (tracematherr())
        puts("math_error: about to exit");
    libvelk_call_me_last();
    exit(40);
}

} // namespace velk
