// Builtins that talk to the process and its host: the script's arguments and
// command text, the search path and version, clocks, environment variables,
// shell commands, pauses and the terminal.
#include "builtins/bienv.h"
#include "host/host.h"
#include "values/config.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/resource.h>
#include <unistd.h>

namespace velk {

VALUE textvalue(const char *text, const char *nomem) {
    if (text == nullptr)
        return nullresult();
    VALUE r{};
    r.type = V_STRING;
    if (text[0] == '\0') {
        r.v_str = makenewstring("");
        return r;
    }
    char *copy = strdup(text);
    if (copy == nullptr)
        math_error("%s", nomem);
    r.v_str = makestring(copy);
    return r;
}

static const char NOSTRING[] = "Cannot allocate string";

VALUE bi_argv(int count, VALUE **vals) {
    if (count == 0)
        return numberresult(itoq(script_argc));
    const VALUE *v = vals[0];
    if (!isinteger(v) || qisneg(v->v_num) || zge31b(v->v_num->num))
        math_error("argv argument must be a integer [0,2^31)");
    long n = qtoi(v->v_num);
    if (n == 0)
        return textvalue(argv0_name, NOSTRING);
    if (n < script_argc && script_argv != nullptr)
        return textvalue(script_argv[n - 1], NOSTRING);
    return nullresult();
}

VALUE bi_cmdbuf(int, VALUE **) {
    return textvalue(cmdbuf, "Cannot allocate string in cmdbuf");
}

VALUE bi_velkpath(int, VALUE **) {
    return textvalue(velkpath, NOSTRING);
}

VALUE bi_version(int, VALUE **) {
    return textvalue(version(), NOSTRING);
}

VALUE bi_ctime(int, VALUE **) {
    time_t now = time(nullptr);
    char buf[64];
    // The reentrant form: the platform's shared buffer may be another caller's.
    if (ctime_r(&now, buf) == nullptr)
        return errorresult(errno);
    return textvalue(buf, NOSTRING);
}

NUMBER *bi_time() {
    return stoq((SFULL)time(nullptr));
}

// who's user (0), system (1) or both (2) processor time, as exact seconds.
static NUMBER *cputime(int which) {
    struct rusage ru;
    if (getrusage(RUSAGE_SELF, &ru) != 0)
        return qretain(&_qzero_);
    long sec = 0, usec = 0;
    if (which != 1) {
        sec += ru.ru_utime.tv_sec;
        usec += ru.ru_utime.tv_usec;
    }
    if (which != 0) {
        sec += ru.ru_stime.tv_sec;
        usec += ru.ru_stime.tv_usec;
    }
    NUMBER *s = itoq(sec), *f = iitoq(usec, 1000000);
    NUMBER *r = qqadd(s, f);
    qrelease(s);
    qrelease(f);
    return r;
}

NUMBER *bi_usertime() { return cputime(0); }
NUMBER *bi_systime() { return cputime(1); }
NUMBER *bi_runtime() { return cputime(2); }

VALUE bi_getenv(VALUE *v) {
    if (v->type != V_STRING)
        math_error("Non-string argument for getenv");
    return textvalue(getenv(v->v_str->text), NOSTRING);
}

// The command starts after everything written so far has reached its descriptor:
// the output channel's stream and the standard streams are flushed, so that the
// command's output follows the script's.
VALUE bi_system(VALUE *v) {
    if (v->type != V_STRING)
        math_error("Non-string argument for system");
    if (!perm_exec)
        math_error("execution disallowed by -m");
    const char *cmd = v->v_str->text;
    if (conf != nullptr && (conf->velk_debug & VELKDBG_SHELL))
        printf("%s\n", cmd);
    if (outfile != nullptr)
        fflush(outfile);
    fflush(stdout);
    fflush(stderr);
    return numberresult(itoq(shell_system(cmd)));
}

VALUE bi_sleep(int count, VALUE **vals) {
    long secs = 1;
    if (count > 0) {
        const VALUE *v = vals[0];
        if (v->type != V_RATIONAL || qisneg(v->v_num))
            return errorresult(E_SLEEP);
        NUMBER *q = v->v_num;
        if (qisfrac(q)) {
            // A fraction of a second is slept in steps of 2^-20 seconds.
            NUMBER *scaled = qscale(q, 20);
            NUMBER *whole = qint(scaled);
            qrelease(scaled);
            bool toolong = zge31b(whole->num);
            long us = toolong ? 0 : qtoi(whole);
            qrelease(whole);
            if (toolong)
                return errorresult(E_SLEEP);
            // nanosleep takes any length, where usleep may refuse a second or more.
            struct timespec ts = {us / 1000000, (us % 1000000) * 1000};
            nanosleep(&ts, nullptr);
            return nullresult();
        }
        if (zge31b(q->num))
            return errorresult(E_SLEEP);
        secs = qtoi(q);
    }
    unsigned left = sleep((unsigned)secs);
    if (left != 0)
        return numberresult(itoq((long)left));
    return nullresult();
}

VALUE bi_velk_tty(int, VALUE **) {
    if (!velk_tty(0))
        return errorresult(E_TTY);
    return nullresult();
}

} // namespace velk
