// A small host of the velk library: it evaluates a line of the language, catches
// the fatal error of another, runs a script file and computes with the numbers
// directly. It follows the host protocol of velk's README, step by step.
#include "engine/engine.h"     // readcommands
#include "host/host.h"         // start-up, host settings, the input stack
#include "integer/zmath.h"     // ZVALUE, the jump buffers, the output channel
#include "rational/qmath.h"    // NUMBER

#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace velk;

// The values the use flags hold while their buffers are armed, which their
// setjmp returns after a jump. The library also jumps through the scan-error
// buffer with 30, 50, 60 or 61 of its own, so every kind stays apart.
constexpr int FATAL = 1;     // velk_matherr_jmpbuf: a fatal error
constexpr int SCANERR = 2;   // velk_scanerr_jmpbuf: a fatal error, were the other unarmed

// Ctrl-C: the first stops a computation at its next statement, the second at its
// next opcode, the third inside long arithmetic. Each stop is a fatal error.
static void oninterrupt(int) {
    int level = interruptlevel + 1;
    interruptlevel = level;
    if (level >= 3)
        math_abort_request = 1;
}

// Reads one input level to its end: text, or with text null the script file
// searched along velkpath. 0 when it ran to its end, -1 when it could not be
// opened, else what setjmp returned: FATAL, 30 (abort), 60 or 61 (a compilation
// abandoned after its errors). Nothing between here and the library may own an
// object with a destructor: a jump back skips it.
static int run(const char *text, const char *file) {
    int depth = inputdepth();
    // Armed here, in the frame that calls the library, and disarmed before this
    // frame returns: a jump into a frame that has returned never comes back.
    velk_use_matherr_jmpbuf = FATAL;
    velk_use_scanerr_jmpbuf = SCANERR;
    int jumped = setjmp(velk_matherr_jmpbuf);
    if (jumped == 0)
        jumped = setjmp(velk_scanerr_jmpbuf);
    if (jumped == 0) {
        int opened = file != nullptr ? opensearchfile(file, velkpath, ".vlk", 0)
                                     : openinputstring(text, (long)strlen(text));
        if (opened == 0) {
            readcommands(0);
            if (inputdepth() > depth)   // unless a quit has closed the level
                closeinput();
        }
        velk_use_matherr_jmpbuf = 0;
        velk_use_scanerr_jmpbuf = 0;
        return opened == 0 ? 0 : -1;
    }
    velk_use_matherr_jmpbuf = 0;
    velk_use_scanerr_jmpbuf = 0;
    if (jumped == FATAL) {
        // Through velk_matherr_jmpbuf the library has printed nothing.
        fflush(stdout);
        fprintf(stderr, "%s\n\n", velk_err_msg);
    }
    reinit_library();   // the levels, diversions and scopes the jump cut short
    return jumped;
}

// The numbers without the language. No buffer is armed here, so a fatal error
// prints its message and ends the process with status 40.
static void arithmetic(void) {
    ZVALUE a, square;
    atoz("18446744073709551617", &a);   // parses; convstr2z would pack octets
    zmul(a, a, &square);
    math_divert();                      // print into a string
    zprintval(square, 0, 0);
    char *decimal = math_undivert();
    char *hex = convz2hex(square);      // magnitude only: no sign, no prefix
    printf("(2^64+1)^2 = %s = 0x%s\n", decimal, hex);
    free(decimal);
    free(hex);
    zrelease(a);
    zrelease(square);

    NUMBER *third = str2q("1/3");
    NUMBER *sixth = str2q("1/6");
    NUMBER *sum = qqadd(third, sixth);
    qprintnum(sum, MODE_FRAC, 0);       // through the output channel
    math_str(" = ");
    qprintnum(sum, MODE_REAL, 20);
    math_chr('\n');
    math_flush();
    qrelease(third);
    qrelease(sixth);
    qrelease(sum);
}

int main(int argc, char **argv) {
    program = "host";     // host settings first: names, flags, permissions
    perm_exec = 0;        // scripts may not run shell commands
    libvelk_call_me_first();
    signal(SIGINT, oninterrupt);
    run_state = RUN_TOP_LEVEL;

    run("x = 2^64; print x, x/3", nullptr);
    int fatal = run("print fact(-1)", nullptr);
    printf("fatal error caught: %s\n", fatal == FATAL ? velk_err_msg : "none");
    int status = 0;
    if (argc > 1 && run(nullptr, argv[1]) != 0) {
        fprintf(stderr, "host: %s did not run to its end\n", argv[1]);
        status = 1;
    }
    arithmetic();

    run_state = RUN_EXIT;
    fflush(stdout);
    libvelk_call_me_last();
    return status;
}
