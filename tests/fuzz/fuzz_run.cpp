// Fuzz target: script text compiled and run by the command reader, as standard
// input is read: no file reads or writes, no commands, no custom functions, and
// reading goes on after a fatal error or an abandoned compilation. One input's
// work is bounded by an opcode budget (the interpreter raises the interrupt when
// it is spent), by a processor-time limit that also asks the arithmetic to stop,
// and by a cap on the size of one allocation, which the library sees as a failed
// allocation. What one input defined is released before the next, object types
// excepted.
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/mman.h>
#include <sys/time.h>
#include <unistd.h>

#include "builtins/builtins.h"
#include "engine/engine.h"
#include "host/host.h"
#include "integer/zmath.h"
#include "values/block.h"
#include "values/config.h"
#include "values/value.h"

using namespace velk;

// One allocation above this fails as memory running out would; the process as a
// whole stays under libFuzzer's own limit. A fatal error leaves what the frames
// it unwound had allocated: no leak checks here (the memory limit still holds).
extern "C" const char *__asan_default_options() {
    return "allocator_may_return_null=1:max_allocation_size_mb=48:detect_leaks=0";
}

namespace {

constexpr int64_t OPCODES = 50000;    // opcodes one input may run
constexpr long CPUMS = 400;           // processor time one input may use, in ms
constexpr int MAXJUMPS = 200;         // jumps back before the input is given up

const CONFIG *base;         // the configuration every input starts with
char homedir[4096];         // the folder every input starts in ("cd" is allowed)
volatile sig_atomic_t expired = 0;

void onprof(int) {
    expired = 1;
    interruptlevel = 2;
    math_abort_request = 1;
}

void settimer(long ms) {
    itimerval t{};
    t.it_value.tv_sec = ms / 1000;
    t.it_value.tv_usec = (ms % 1000) * 1000;
    setitimer(ITIMER_PROF, &t, nullptr);
}

void freestrlist(STRLIST *sp) {
    free(sp->buffer);
    free(sp->offsets);
    free(sp->index.entries);
    *sp = STRLIST{};
}

// Everything an input can leave behind that would change how the next one runs.
void resetstate(void) {
    resetvaluestack();
    undefineallfuncs();
    freeallglobals();
    freeallstatics();
    freevalue(&oldvalue);
    for (int id = 0; findnblock(id) != nullptr; id++)
        removenblock(id);
    // Object types stay, as they do for a session: a fold a fatal error cut short
    // releases its accumulators (objects among them) at the next fold, which may
    // come in a later input.
    freestrlist(&usererrortexts);
    nextusererror = E_USERDEF;
    errcount = 0;
    errmax = 20;
    velk_errno = 0;
    config_free(conf);
    conf = config_copy(base);
    stoponerror = 0;
    if (chdir(homedir) != 0)
        abort();
}

// Standard input holds the input, read from its start.
void setinput(const uint8_t *data, size_t size) {
    if (ftruncate(0, 0) != 0 || pwrite(0, data, size, 0) != (ssize_t)size)
        abort();
    // What stdio holds of the previous input goes; a seek alone may keep it.
    __fpurge(stdin);
    clearerr(stdin);
    if (fseek(stdin, 0, SEEK_SET) != 0)
        abort();
}

// Nothing with a destructor lives in this frame.
void run(void) {
    volatile int jumps = 0;
    velk_use_matherr_jmpbuf = 40;
    velk_use_scanerr_jmpbuf = 1;
    int status = setjmp(velk_matherr_jmpbuf);
    if (status == 0)
        status = setjmp(velk_scanerr_jmpbuf);
    if (status != 0) {
        reinit_library();
        jumps = jumps + 1;
        if (status == 30 || status == 50 || expired || jumps > MAXJUMPS)
            goto done;
    } else {
        closeallinput();
        openinputtty();
    }
    run_state = RUN_TOP_LEVEL;
    readcommands(1);
done:
    velk_use_matherr_jmpbuf = 0;
    velk_use_scanerr_jmpbuf = 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    program = "velk";
    allow_custom = 0;
    keepgoing_flag = 0;
    stoponerror = 0;
    tty_input = 0;
    // Standard input is a file in memory the target rewrites; output goes nowhere
    // unless FUZZ_RUN_OUTPUT is set (to see what a replayed input does).
    int in = memfd_create("fuzz_run", 0);
    if (in < 0 || dup2(in, 0) < 0)
        abort();
    close(in);
    if (getenv("FUZZ_RUN_OUTPUT") == nullptr) {
        int out = open("/dev/null", O_WRONLY);
        if (out < 0 || dup2(out, 1) < 0)
            abort();
        close(out);
    }
    // A name, not a descriptor: start-up takes descriptors above 2 as files of
    // the script's, which it may close.
    if (getcwd(homedir, sizeof homedir) == nullptr)
        abort();
    libvelk_call_me_first();
    run_state = RUN_RCFILES;
    perm_read = 0;
    perm_write = 0;
    perm_exec = 0;
    maxliteraldigits = 2000;
    conf->resource_debug = 0;
    base = conf;
    conf = config_copy(base);
    signal(SIGPROF, onprof);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    setinput(data, size);
    expired = 0;
    opbudget = OPCODES;
    settimer(CPUMS);
    run();
    settimer(0);
    interruptlevel = 0;
    math_abort_request = 0;
    resetstate();
    return 0;
}
