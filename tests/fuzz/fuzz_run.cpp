// Fuzz target: script text compiled and run by the command reader, as standard
// input is read: no file reads or writes, no commands, no custom functions, and
// reading goes on after a fatal error or an abandoned compilation. One input's
// work is bounded by an opcode budget (the interpreter raises the interrupt when
// it is spent), by a processor-time limit that also asks the arithmetic to stop,
// and by caps on the size of one allocation and of one integer, which the
// library sees as memory running out. What one input defined is released before
// the next, object types excepted. The common path makes no system call: the
// standard streams are in memory and the time limit counts ticks of one timer.
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdio_ext.h>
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
constexpr long TICKMS = 10;           // period of the processor-time timer, in ms
constexpr int TICKS = 5;              // ticks one input may use (40 to 50 ms)
constexpr int MAXJUMPS = 200;         // jumps back before the input is given up

const CONFIG *base;         // the configuration every input starts with
char homedir[4096];         // the folder every input starts in ("cd" is allowed)
volatile sig_atomic_t ticks = 0;
volatile sig_atomic_t expired = 0;
volatile sig_atomic_t inside = 0;    // an input is running (any thread may take the signal)
bool moved = false;         // the input changed folder
thread_local bool running = false;   // this thread is inside an input

// The timer runs for the whole process: arming it for each input would be two
// system calls an input, more than most inputs cost. Between inputs it must not
// ask for an abort: the reset after an input runs with no jump buffer armed.
void onprof(int) {
    if (!inside)
        return;
    ticks = ticks + 1;
    if (ticks < TICKS)
        return;
    expired = 1;
    interruptlevel = 2;
    math_abort_request = 1;
}

// Standard input: the input, read from memory.
struct {
    const uint8_t *data;
    size_t size, at;
} in;

ssize_t readinput(void *, char *buf, size_t n) {
    size_t left = in.size - in.at;
    if (n > left)
        n = left;
    memcpy(buf, in.data + in.at, n);
    in.at += n;
    return (ssize_t)n;
}

// Standard output and error, when nobody reads them.
ssize_t discard(void *, const char *, size_t n) {
    return (ssize_t)n;
}

void setinput(const uint8_t *data, size_t size) {
    in = {data, size, 0};
    // What stdio holds of the previous input goes.
    __fpurge(stdin);
    clearerr(stdin);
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
    fflush(stdout);
    fflush(stderr);
    if (moved && chdir(homedir) != 0)
        abort();
    moved = false;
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

// The link routes these through the wrappers below (see CMakeLists.txt).
extern "C" {
int __real_chdir(const char *path);
unsigned __real_sleep(unsigned secs);
int __real_nanosleep(const struct timespec *req, struct timespec *rem);
int __real_sigaltstack(const stack_t *ss, stack_t *old);

// "cd" is rare: the folder is put back only after one.
int __wrap_chdir(const char *path) {
    moved = true;
    return __real_chdir(path);
}

// A script's sleep is only time: it ends at once (libFuzzer's own threads sleep).
unsigned __wrap_sleep(unsigned secs) {
    return running ? 0 : __real_sleep(secs);
}

int __wrap_nanosleep(const struct timespec *req, struct timespec *rem) {
    return running ? 0 : __real_nanosleep(req, rem);
}

// AddressSanitizer asks for the alternate signal stack at every jump and every
// call that does not return, a system call each time; scripts jump at every
// compile error. It changes only when a thread sets it, so the answer is kept,
// with "on it" worked out from the stack pointer as the kernel would.
int __wrap_sigaltstack(const stack_t *ss, stack_t *old) {
    static thread_local stack_t kept;
    static thread_local bool known = false;
    if (ss != nullptr || old == nullptr || !known) {
        int r = __real_sigaltstack(ss, old);
        known = r == 0 && ss == nullptr && old != nullptr;
        if (known) {
            kept = *old;
            kept.ss_flags &= ~SS_ONSTACK;
        }
        return r;
    }
    *old = kept;
    char here;
    uintptr_t sp = (uintptr_t)&here, lo = (uintptr_t)kept.ss_sp;
    if (!(kept.ss_flags & SS_DISABLE) && sp - lo < kept.ss_size)
        old->ss_flags |= SS_ONSTACK;
    return 0;
}
}

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    program = "velk";
    allow_custom = 0;
    keepgoing_flag = 0;
    stoponerror = 0;
    tty_input = 0;
    // The standard streams are memory before the library takes them into its file
    // table; output is shown only when FUZZ_RUN_OUTPUT is set (to see what a
    // replayed input does). Descriptor 0 is nothing a script could wait on.
    int null = open("/dev/null", O_RDWR);
    if (null < 0 || dup2(null, 0) < 0)
        abort();
    close(null);
    stdin = fopencookie(nullptr, "r", {readinput, nullptr, nullptr, nullptr});
    if (stdin == nullptr)
        abort();
    if (getenv("FUZZ_RUN_OUTPUT") == nullptr) {
        stdout = fopencookie(nullptr, "w", {nullptr, discard, nullptr, nullptr});
        stderr = fopencookie(nullptr, "w", {nullptr, discard, nullptr, nullptr});
        if (stdout == nullptr || stderr == nullptr)
            abort();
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
    itimerval t{};
    t.it_interval.tv_usec = TICKMS * 1000;
    t.it_value = t.it_interval;
    setitimer(ITIMER_PROF, &t, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    ticks = 0;
    expired = 0;
    interruptlevel = 0;
    math_abort_request = 0;
    setinput(data, size);
    opbudget = OPCODES;
    running = true;
    inside = 1;
    run();
    inside = 0;
    running = false;
    interruptlevel = 0;
    math_abort_request = 0;
    resetstate();
    return 0;
}
