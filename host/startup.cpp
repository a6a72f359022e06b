// Library start-up and shutdown: the built-in configuration sets and the current
// configuration, the once-per-process set-up of every subsystem that keeps state,
// the reset a host calls after each jump back, and the teardown that puts the
// terminal back.
#include "host/host.h"
#include "host/files.h"
#include "builtins/custom/custom.h"
#include "engine/engine.h"
#include "integer/zmath.h"
#include "rational/qmath.h"
#include "values/assoc.h"
#include "values/config.h"
#include "values/value.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace velk {

int lib_started = 0;
int lib_inited = 0;

static void noreset(void) {}
void (*resetscanner_hook)(void) = resetscanner;
void (*evalreset_hook)(void) = noreset;

int evalnest = 0;
long evalstopsaved = 0;

long evalstop_enter(void) {
    long old = stoponerror;
    if (evalnest++ == 0)
        evalstopsaved = old;
    stoponerror = -1;
    return old;
}

void evalstop_leave(long old) {
    stoponerror = old;
    if (evalnest > 0)
        evalnest--;
}

constexpr long VELKDBG_RUNSTATE = 32;   // velk_debug bit that traces the start-up's run state

[[noreturn]] static void startfatal(const char *what, int status) {
    fprintf(stderr, "libvelk_call_me_first: FATAL: %s\n", what);
    exit(status);
}

// A copy the set owns, replacing (and releasing) the one a previous start-up made.
static void setnamecopy(char **field, const char *text, const char *what, int status) {
    free(*field);
    *field = nullptr;
    char *copy = strdup(text);
    if (copy == nullptr)
        startfatal(what, status);
    *field = copy;
}

// The sets start on the static 1/2^32, which holds no counted reference of theirs;
// a bound a previous start-up installed is theirs to release.
static void setepsilonof(CONFIG *set, NUMBER *eps) {
    NUMBER *old = set->epsilon;
    set->epsilon = qretain(eps);
    if (old != nullptr && old != &_qinitepsilon_)
        qrelease(old);
}

static void setdebug(long *field, const char *text) {
    if (text != nullptr)
        *field = strtol(text, nullptr, 0);
}

void libvelk_call_me_first(void) {
    if (lib_started)
        return;
    signal(SIGPIPE, SIG_IGN);
    if (program == nullptr)
        startfatal("program is NULL", 80);
    const char *slash = strrchr(program, '/');
    base_name = slash != nullptr ? slash + 1 : program;

    setnamecopy(&newstd.program, program, "cannot strdup program string", 81);
    setnamecopy(&newstd.basename, base_name, "cannot strdup base_name string", 83);
    const char *ver = version();
    if (ver == nullptr)
        startfatal("version() returned NULL", 84);
    setnamecopy(&newstd.version, ver, "cannot strdup return from version()", 85);

    // Parsing a number reads the configuration, so a temporary one is current
    // while the bound is parsed.
    conf = config_copy(&newstd);
    conf->tab = 0;
    NUMBER *eps = str2q("1e-20");
    setepsilonof(&newstd, eps);
    setepsilonof(&oldstd, eps);
    qrelease(eps);
    config_free(conf);
    conf = nullptr;

    conf = config_copy(start_oldstd ? &oldstd : &newstd);
    if (quiet_flag) {
        conf->resource_debug = 0;
        conf->tilde = 0;
    }
    if (notab_flag)
        conf->tab = 0;
    setdebug(&conf->velk_debug, velk_debug_arg);
    setdebug(&conf->resource_debug, resource_debug_arg);
    setdebug(&conf->user_debug, user_debug_arg);

    init_library();

    if (conf->velk_debug & VELKDBG_RUNSTATE)
        printf("libvelk_call_me_first: run_state from %s to %s\n", runstate_text(run_state),
               runstate_text(RUN_BEGIN));
    run_state = RUN_BEGIN;
    lib_started = 1;
}

void init_library(void) {
    if (lib_inited)
        return;
    math_outinit();
    read_envsettings();

    init_file();
    closeallinput();
    resetscanner_hook();
    initglobals();
    initfunctable();
    initconstants();
    resetvaluestack();

    math_dropdiverts();
    math_setoutfile(stdout);
    math_setmode(3);
    math_setdigits(20);
    conf->maxprint = MAXPRINT_DEFAULT;

    if (allow_custom)
        init_custreg();
    lib_inited = 1;
}

void reinit_library(void) {
    interruptlevel = 0;
    math_abort_request = 0;
    input_waiting = 0;
    // An eval that a fatal error cut short left its own stop-on-error setting in
    // place; it must not outlive the jump.
    if (evalnest > 0) {
        stoponerror = evalstopsaved;
        evalnest = 0;
    }
    evalreset_hook();
    // Walks over values that the jump cut short, and what they kept or held; then
    // the output channel: dropping the diversions and holds puts back the modes
    // and digits from before the outermost of them.
    nest_reset();
    assoc_reset();
    math_dropdiverts();
    math_setoutfile(stdout);
    resetscopelevels();
    closeallinput();
    resetscanner_hook();
    openinputtty();
}

void libvelk_call_me_last(void) {
    if (!lib_started)
        return;
    // The editor thinks it still owns descriptor 0 unless told: after a restart it
    // would read in line mode with keys echoed twice.
    hist_term();
    const bool trace = conf != nullptr && (conf->velk_debug & VELKDBG_TTY) != 0;
    for (int i = 0; i < tty_slots; i++) {
        if (tty_fd == nullptr || tty_fd[i] == -1)
            continue;
        if (trace)
            printf("libvelk_call_me_last: fd %d not in original state, restoring it", tty_fd[i]);
        orig_tty(tty_fd[i]);
    }
    config_free(conf);
    conf = nullptr;
    random_libvelk_cleanup();
    free(argv0_name);
    argv0_name = nullptr;
    lib_started = 0;
}

void cvmalloc_error(const char *msg) {
    if (msg == nullptr)
        fputs("cvmalloc_error message is NULL\n", stderr);
    else
        fprintf(stderr, "cvmalloc_error: %s\n", msg);
}

} // namespace velk
