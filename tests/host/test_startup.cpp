// Library start-up, restart, the reset after a jump back and shutdown. The parent
// test process never starts the library: each case runs in a forked child that
// starts it for the first time (init_library runs once per process), so the cases
// hold in any order.
#include <gtest/gtest.h>

#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>

#include "builtins/custom/custom.h"
#include "engine/engine.h"
#include "host/host.h"
#include "hostfiles.h"
#include "integer/zmath.h"
#include "pty.h"
#include "rational/qmath.h"
#include "support/catch.h"
#include "support/qgmp.h"
#include "values/assoc.h"
#include "values/config.h"
#include "values/value.h"

#ifdef __SANITIZE_ADDRESS__
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
extern "C" int __lsan_do_recoverable_leak_check(void);
#endif

using namespace velk;
using velktest::ChildResult;
using velktest::Pty;
using velktest::TempDir;

// Start-up copies its texts with strdup; a case makes the n-th call from now fail.
static int strdup_fails_at = 0;

extern "C" char *strdup(const char *s) noexcept {
    if (strdup_fails_at > 0 && --strdup_fails_at == 0) {
        errno = ENOMEM;
        return nullptr;
    }
    size_t n = strlen(s) + 1;
    char *copy = static_cast<char *>(malloc(n));
    if (copy != nullptr)
        memcpy(copy, s, n);
    return copy;
}

namespace {

// Runs body in a child that exits 0 when no check in it failed; what the checks
// said is in the result's out.
template <typename F>
ChildResult fresh(F body) {
    return velktest::run_child([&] {
        body();
        return ::testing::Test::HasFailure() ? 1 : 0;
    });
}

#define EXPECT_CLEAN(r) EXPECT_EQ((r).status, 0) << (r).out << (r).err

long heapbytes() {
#ifdef __SANITIZE_ADDRESS__
    return (long)__sanitizer_get_current_allocated_bytes();
#else
    return (long)mallinfo2().uordblks;
#endif
}

// How far the heap figure may move without anything kept. glibc counts the chunks
// its per-thread cache holds as in use, so its figure moves by a few chunks as the
// cache fills, by what earlier tests left in it; one chunk kept per restart of a
// thousand would move it by 16 KB at least.
#ifdef __SANITIZE_ADDRESS__
constexpr long HEAPSLACK = 0;
#else
constexpr long HEAPSLACK = 1024;
#endif

bool linemode(int fd) {
    termios t{};
    return tcgetattr(fd, &t) == 0 && (t.c_lflag & (ICANON | ECHO)) == (ICANON | ECHO);
}

// ---- exit statuses of start-up

TEST(StartUpFailures, StatusesAndMessages) {
    const struct {
        const char *name;
        const char *prog;
        int fails_at;   // the strdup call that fails, 0 for none
        int status;
        const char *err;
    } cases[] = {
        {"no program name", nullptr, 0, 80, "libvelk_call_me_first: FATAL: program is NULL\n"},
        {"program copy", "/bin/velk", 1, 81,
         "libvelk_call_me_first: FATAL: cannot strdup program string\n"},
        {"base name copy", "/bin/velk", 2, 83,
         "libvelk_call_me_first: FATAL: cannot strdup base_name string\n"},
        {"version copy", "/bin/velk", 3, 85,
         "libvelk_call_me_first: FATAL: cannot strdup return from version()\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ChildResult r = velktest::run_child([&] {
            program = c.prog;
            strdup_fails_at = c.fails_at;
            libvelk_call_me_first();
            return 0;
        });
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
}

// VELKRC is checked once the setting is read; 1024 characters are the most.
TEST(StartUpFailures, VelkrcLength) {
    for (size_t len : {size_t(1024), size_t(1025)}) {
        SCOPED_TRACE(len);
        std::string rc(len, 'r');
        ChildResult r = velktest::run_child([&] {
            setenv("VELKRC", rc.c_str(), 1);
            libvelk_call_me_first();
            int ok = lib_started && velkrc == rc;
            libvelk_call_me_last();
            return ok ? 0 : 1;
        });
        if (len == 1024) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_EQ(r.status, 40);
            EXPECT_EQ(r.err, "The $VELKRC variable is longer than 1024 chars\n\n");
        }
        EXPECT_EQ(r.out, "");
    }
}

// ---- what start-up sets

TEST(StartUp, ConfigurationAndBounds) {
    ChildResult r = fresh([] {
        long initlinks = _qinitepsilon_.links;
        libvelk_call_me_first();
        ASSERT_NE(conf, nullptr);
        EXPECT_EQ(run_state, RUN_BEGIN);
        EXPECT_EQ(lib_started, 1);
        EXPECT_EQ(lib_inited, 1);
        // Both sets and the current record hold 1e-20; the static bound they
        // started on keeps its count.
        for (CONFIG *c : {&newstd, &oldstd, conf}) {
            EXPECT_TRUE(velktest::qeq(c->epsilon, "1/100000000000000000000"));
            EXPECT_EQ(c->epsilonprec, qprecision(c->epsilon));
        }
        EXPECT_EQ(_qinitepsilon_.links, initlinks);
        // The temporary record used while parsing left the set's tab alone.
        EXPECT_EQ(newstd.tab, 1);
        EXPECT_EQ(conf->tab, 1);
        EXPECT_STREQ(conf->program, "velk");
        EXPECT_STREQ(conf->basename, "velk");
        EXPECT_STREQ(conf->version, version());
        EXPECT_NE(conf->version, version());   // a copy of its own
        struct sigaction sa {};
        sigaction(SIGPIPE, nullptr, &sa);
        EXPECT_EQ(sa.sa_handler, SIG_IGN);
        libvelk_call_me_last();
    });
    EXPECT_CLEAN(r);
}

// The name after the last "/", kept in the sets and the current record; each
// restart takes the name the host has set by then.
TEST(StartUp, BaseName) {
    ChildResult r = fresh([] {
        const struct {
            const char *prog, *base;
        } cases[] = {
            {"/usr/local/bin/velk", "velk"}, {"velk", "velk"}, {"bin/", ""}, {"/", ""},
            {"", ""}, {"a//b", "b"},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.prog);
            program = c.prog;
            libvelk_call_me_first();
            EXPECT_STREQ(base_name, c.base);
            EXPECT_STREQ(newstd.program, c.prog);
            EXPECT_STREQ(newstd.basename, c.base);
            EXPECT_STREQ(conf->program, c.prog);
            EXPECT_STREQ(conf->basename, c.base);
            libvelk_call_me_last();
        }
    });
    EXPECT_CLEAN(r);
}

// Host flags and debug texts adjust the copy; the debug texts are read with base
// 0 and after the quiet flag.
TEST(StartUp, FlagsAndDebugTexts) {
    ChildResult r = fresh([] {
        const struct {
            const char *name;
            int oldstd, quiet, notab;
            const char *vdebug, *rdebug, *udebug;
            const char *prompt;
            int tab, tilde;
            long velk_debug, resource_debug, user_debug;
        } cases[] = {
            {"hexadecimal", 0, 0, 0, "0x20", "0x20", "0x20", "; ", 1, 1, 32, 32, 32},
            {"octal", 0, 0, 0, "040", "040", "040", "; ", 1, 1, 32, 32, 32},
            {"decimal", 0, 0, 0, "32", "32", "32", "; ", 1, 1, 32, 32, 32},
            {"defaults", 0, 0, 0, nullptr, nullptr, nullptr, "; ", 1, 1, 0, 3, 0},
            {"old set", 1, 0, 0, nullptr, nullptr, nullptr, "> ", 1, 1, 0, 3, 0},
            {"quiet", 0, 1, 0, nullptr, nullptr, nullptr, "; ", 1, 0, 0, 0, 0},
            {"no tab", 0, 0, 1, nullptr, nullptr, nullptr, "; ", 0, 1, 0, 3, 0},
            {"quiet, then a text", 0, 1, 0, nullptr, "5", "-1", "; ", 1, 0, 0, 5, -1},
            {"not numbers", 0, 0, 0, "x", "", "12abc", "; ", 1, 1, 0, 0, 12},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.name);
            start_oldstd = c.oldstd;
            quiet_flag = c.quiet;
            notab_flag = c.notab;
            velk_debug_arg = c.vdebug;
            resource_debug_arg = c.rdebug;
            user_debug_arg = c.udebug;
            libvelk_call_me_first();
            fflush(stdout);
            EXPECT_STREQ(conf->prompt, c.prompt);
            EXPECT_EQ(conf->tab, c.tab);
            EXPECT_EQ(conf->tilde, c.tilde);
            EXPECT_EQ(conf->velk_debug, c.velk_debug);
            EXPECT_EQ(conf->resource_debug, c.resource_debug);
            EXPECT_EQ(conf->user_debug, c.user_debug);
            EXPECT_TRUE(velktest::qeq(conf->epsilon, "1/100000000000000000000"));
            // The old set gets the program's texts from the current settings.
            EXPECT_STREQ(conf->program, "velk");
            libvelk_call_me_last();
        }
    });
    EXPECT_CLEAN(r);
    // Debug bit 32 traces the run state; a shutdown leaves it as it was.
    EXPECT_EQ(r.out, "libvelk_call_me_first: run_state from ZERO to BEGIN\n"
                     "libvelk_call_me_first: run_state from BEGIN to BEGIN\n"
                     "libvelk_call_me_first: run_state from BEGIN to BEGIN\n");
}

// The once-per-process part: the environment, the tables, the output settings
// and the custom registers, and none of it again after a restart.
TEST(StartUp, OncePerProcess) {
    for (int custom : {0, 1}) {
        SCOPED_TRACE(custom);
        ChildResult r = fresh([custom] {
            int scanner_resets = 0;
            static int *counter;
            counter = &scanner_resets;
            resetscanner_hook = [] { ++*counter; };
            allow_custom = custom;
            setenv("VELKPATH", "", 1);
            setenv("PAGER", "", 1);
            newstd.maxprint = 5;
            newstd.mode = 5;
            newstd.display = 7;
            openinputstring("1", 1);
            math_setoutfile(stderr);
            math_divert();

            libvelk_call_me_first();
            EXPECT_EQ(scanner_resets, 1);
            EXPECT_STREQ(velkpath, "");
            EXPECT_STREQ(pager, "less");
            EXPECT_EQ(inputdepth(), -1);   // no level at all
            EXPECT_EQ(stackptr, valuestack);
            EXPECT_EQ(outdiverts, nullptr);
            EXPECT_EQ(outfile, stdout);
            EXPECT_EQ(conf->mode, 3);
            EXPECT_EQ(conf->display, 20);
            EXPECT_EQ(conf->maxprint, 16);
            for (const VALUE &reg : custom_reg) {
                if (custom) {
                    ASSERT_EQ(reg.type, V_RATIONAL);
                    EXPECT_TRUE(qiszero(reg.v_num));
                } else {
                    EXPECT_EQ(reg.type, V_NULL);
                }
            }
            custom_reg[0].type = V_NULL;
            conf->mode = 7;
            libvelk_call_me_last();
            EXPECT_EQ(conf, nullptr);

            // The restart copies the set again; the environment, registers and
            // output settings of the first start stay as they are.
            setenv("VELKPATH", "/elsewhere", 1);
            libvelk_call_me_first();
            EXPECT_EQ(scanner_resets, 1);
            EXPECT_STREQ(velkpath, "");
            EXPECT_EQ(conf->mode, 5);
            EXPECT_EQ(conf->display, 7);
            EXPECT_EQ(conf->maxprint, 5);
            EXPECT_EQ(custom_reg[0].type, V_NULL);
            libvelk_call_me_last();
        });
        EXPECT_CLEAN(r);
    }
}

TEST(StartUp, NoenvIgnoresTheEnvironment) {
    ChildResult r = fresh([] {
        setenv("VELKPATH", "/somewhere", 1);
        setenv("PAGER", "more", 1);
        noenv_flag = 1;
        libvelk_call_me_first();
        EXPECT_STREQ(velkpath, DEFAULTVELKPATH);
        EXPECT_STREQ(pager, DEFAULTVELKPAGER);
        libvelk_call_me_last();
    });
    EXPECT_CLEAN(r);
}

// A start while started changes nothing; a stop while stopped does nothing.
TEST(StartUp, StartedTwiceStoppedTwice) {
    ChildResult r = fresh([] {
        libvelk_call_me_first();
        CONFIG *first = conf;
        conf->mode = 7;
        run_state = RUN_TOP_LEVEL;
        char *name = newstd.program;
        program = "other";
        libvelk_call_me_first();
        EXPECT_EQ(conf, first);
        EXPECT_EQ(conf->mode, 7);
        EXPECT_EQ(run_state, RUN_TOP_LEVEL);
        EXPECT_EQ(newstd.program, name);

        // Shutdown releases the record, the generator's state and argv(0)'s copy.
        ZVALUE z;
        zrandom(8, &z);
        zrelease(z);
        ASSERT_TRUE(blum.seeded);
        argv0_name = strdup("velk");
        libvelk_call_me_last();
        EXPECT_EQ(conf, nullptr);
        EXPECT_EQ(lib_started, 0);
        EXPECT_FALSE(blum.seeded);
        EXPECT_EQ(blum.modulus.digits, nullptr);
        EXPECT_EQ(argv0_name, nullptr);
        EXPECT_EQ(run_state, RUN_TOP_LEVEL);
        libvelk_call_me_last();
        EXPECT_EQ(conf, nullptr);
    });
    EXPECT_CLEAN(r);
}

// ---- terminals

// Shutdown puts back every descriptor the library switched, with its trace; a
// second shutdown has nothing to put back.
TEST(Shutdown, RestoresEveryTerminal) {
    Pty p[3];
    for (const Pty &t : p)
        NEED_PTY(t);
    ChildResult r = fresh([&p] {
        const int fds[3] = {0, 3, 4};
        int high[3];
        for (int i = 0; i < 3; i++)
            high[i] = fcntl(p[i].fd, F_DUPFD, 100);
        for (int i = 0; i < 3; i++)
            ASSERT_EQ(dup2(high[i], fds[i]), fds[i]);
        libvelk_call_me_first();
        for (int fd : fds) {
            ASSERT_EQ(velk_tty(fd), 1);
            EXPECT_FALSE(linemode(fd));
        }
        conf->velk_debug = VELKDBG_TTY;
        libvelk_call_me_last();
        for (int fd : fds)
            EXPECT_TRUE(linemode(fd)) << fd;
        for (int i = 0; i < tty_slots; i++)
            EXPECT_EQ(tty_fd[i], -1);
        libvelk_call_me_last();
    });
    EXPECT_CLEAN(r);
    EXPECT_EQ(r.out, "hist_term: inited already cleared\n"
                     "hist_term: canedit already cleared\n"
                     "hist_term: Cleared inited\n"
                     "libvelk_call_me_last: fd 0 not in original state, restoring it"
                     "orig_tty: TCSANOW restored fd 0\n"
                     "libvelk_call_me_last: fd 3 not in original state, restoring it"
                     "orig_tty: TCSANOW restored fd 3\n"
                     "libvelk_call_me_last: fd 4 not in original state, restoring it"
                     "orig_tty: TCSANOW restored fd 4\n");
}

// A fatal error with no buffer armed shuts the library down before the process
// ends, so the terminal it switched is back in line mode.
TEST(Shutdown, FatalErrorRestoresTheTerminal) {
    Pty p;
    NEED_PTY(p);
    ChildResult r = velktest::run_child([&p] {
        libvelk_call_me_first();
        if (velk_tty(p.fd) != 1 || linemode(p.fd))
            return 1;
        math_error("stopped %d", 1);
    });
    EXPECT_EQ(r.status, 40);
    EXPECT_EQ(r.err, "stopped 1\n\n");
    EXPECT_TRUE(linemode(p.fd));
}

// After a restart the line editor starts over: it switches the terminal to
// character mode again instead of reading, in line mode, keys the terminal
// already echoed.
TEST(Shutdown, StopsTheLineEditor) {
    Pty p;
    NEED_PTY(p);
    TempDir dir;
    velktest::write_file(dir / "bindings", "map base-map\ndefault insert-char\n^J new-line\n");
    ChildResult r = fresh([&p, &dir] {
        ASSERT_EQ(dup2(p.fd, 0), 0);
        setenv("VELKPATH", dir.path().c_str(), 1);
        for (int round = 0; round < 2; round++) {
            SCOPED_TRACE(round);
            libvelk_call_me_first();
            EXPECT_EQ(hist_init(velkbindings), 0);
            EXPECT_FALSE(linemode(0));
            ASSERT_EQ(write(p.master, "ab\n", 3), 3);
            char buf[16];
            int n = hist_readline("> ", buf, sizeof(buf));
            EXPECT_EQ(std::string(buf, size_t(n)), "ab\n");
            // Nothing came back from the terminal itself.
            struct pollfd pf = {p.master, POLLIN, 0};
            EXPECT_EQ(poll(&pf, 1, 100), 0);
            libvelk_call_me_last();
            EXPECT_TRUE(linemode(0));
        }
    });
    EXPECT_CLEAN(r);
    EXPECT_EQ(r.out, "> ab\n> ab\n");
}

// ---- the reset after a jump back

int scanner_resets, eval_resets;
ASSOC *printed;   // an association whose printing a fatal error cuts short

// What a fatal error in the middle of things leaves behind, and what
// reinit_library puts back: the stop requests, diversions and the output file,
// scope levels, input levels, value walks, and the seams' own state.
TEST(Reinit, PutsBackWhatAJumpLeft) {
    ChildResult r = fresh([] {
        resetscanner_hook = [] { scanner_resets++; };
        evalreset_hook = [] { eval_resets++; };
        libvelk_call_me_first();
        scanner_resets = 0;

        auto mess = [] {
            math_divert();
            math_str("lost");
            math_divert();
            math_setoutfile(stderr);
            pushfilescope();
            pushfilescope();
            pushfuncscope();
            openinputstring("a", 1);
            openinputstring("b", 1);
            nestdepth = 7;
            input_waiting = 1;
            interruptlevel = 2;
            math_abort_request = 1;
            ZVALUE z;
            zrandom(64, &z);   // "Calculation aborted"
        };
        std::string msg;
        EXPECT_FALSE(velktest::catching(mess, &msg));
        EXPECT_EQ(msg, "Calculation aborted");
        reinit_library();

        EXPECT_EQ(interruptlevel, 0);
        EXPECT_EQ(math_abort_request, 0);
        EXPECT_EQ(input_waiting, 0);
        EXPECT_EQ(outdiverts, nullptr);
        EXPECT_EQ(outtostring, 0);
        EXPECT_EQ(outfile, stdout);
        EXPECT_EQ(filescope, 1);
        EXPECT_EQ(funcscope, 0);
        EXPECT_EQ(nestdepth, 0);
        EXPECT_EQ(inputdepth(), 0);   // the terminal level alone
        EXPECT_TRUE(inputfromterminal());
        EXPECT_EQ(scanner_resets, 1);
        EXPECT_EQ(eval_resets, 1);
        EXPECT_EQ(lib_started, 1);

        // Once more from a clean state: still one terminal level.
        reinit_library();
        EXPECT_EQ(inputdepth(), 0);
        EXPECT_EQ(eval_resets, 2);
        libvelk_call_me_last();
    });
    EXPECT_CLEAN(r);
}

// An association's indices print in fraction mode; a fatal error while one
// prints leaves that mode and the walk to reinit_library to undo.
TEST(Reinit, PutsBackTheModeOfAnAssociationBeingPrinted) {
    ChildResult r = fresh([] {
        libvelk_call_me_first();
        printed = assocalloc(0);
        VALUE index;
        index.type = V_RATIONAL;
        index.subtype = 0;
        index.v_num = velktest::toq(("1" + std::string(400, '7')).c_str());
        associndex(printed, 1, 1, &index);
        freevalue(&index);

        auto mess = [] {
            math_setmode(MODE_HEX);
            math_abort_request = 1;   // the index's decimal digits need memory
            assocprint(printed, 10);
        };
        std::string msg;
        EXPECT_FALSE(velktest::catching(mess, &msg));
        EXPECT_EQ(msg, "Calculation aborted");
        EXPECT_EQ(conf->mode, MODE_FRAC);
        reinit_library();
        EXPECT_EQ(conf->mode, MODE_HEX);
        EXPECT_EQ(printed->walkers, 0);
        assocfree(printed);
        libvelk_call_me_last();
    });
    EXPECT_CLEAN(r);
}

// eval runs with stoponerror at -1 and puts back what it found when it returns;
// when a fatal error cuts evaluations short, reinit_library puts back what the
// outermost found, so compile errors abandon again as before the evaluation.
TEST(Reinit, PutsBackTheStopOnErrorOfAnInterruptedEval) {
    ChildResult r = fresh([] {
        libvelk_call_me_first();
        stoponerror = 0;
        long outer = evalstop_enter();
        long inner = evalstop_enter();
        EXPECT_EQ(stoponerror, -1);
        evalstop_leave(inner);
        EXPECT_EQ(stoponerror, -1);
        evalstop_leave(outer);
        EXPECT_EQ(stoponerror, 0);

        stoponerror = 2;
        evalstop_enter();
        evalstop_enter();
        auto cut = [] { math_error("cut short"); };
        EXPECT_FALSE(velktest::catching(cut));
        reinit_library();
        EXPECT_EQ(stoponerror, 2);
        EXPECT_EQ(evalnest, 0);
        reinit_library();   // nothing left to put back
        EXPECT_EQ(stoponerror, 2);
        libvelk_call_me_last();
    });
    EXPECT_CLEAN(r);
}

TEST(CvmallocError, Messages) {
    ChildResult r = velktest::run_child([] {
        cvmalloc_error("out of room");
        cvmalloc_error(nullptr);
        return 0;
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "cvmalloc_error: out of room\ncvmalloc_error message is NULL\n");
    EXPECT_EQ(r.out, "");
}

// ---- restarts

// Every restart replaces the three name copies of the set and both sets' bounds,
// releasing what the previous start made. The child ends without the exit-time
// leak check, so it asks LeakSanitizer itself.
TEST(Restarts, ThousandKeepTheHeap) {
    ChildResult r = fresh([] {
        // The set keeps the last start's name copies through the shutdown; the heap
        // is compared after starts with the same name.
        const char *names[2] = {"a/much/longer/program/name/for/velk", "/usr/bin/velk"};
        long after_first = 0;
        for (int i = 0; i <= 1000; i++) {
            program = names[i % 2];
            velk_debug_arg = i % 3 ? "0" : nullptr;
            start_oldstd = i % 2;
            libvelk_call_me_first();
            ZVALUE z;
            zrandom(100, &z);
            zrelease(z);
            argv0_name = strdup(program);
            libvelk_call_me_last();
            if (i == 2)
                after_first = heapbytes();
        }
        EXPECT_LE(std::labs(heapbytes() - after_first), HEAPSLACK) << heapbytes() - after_first;
        EXPECT_STREQ(newstd.program, names[0]);
        EXPECT_STREQ(newstd.basename, "velk");
        EXPECT_TRUE(velktest::qeq(newstd.epsilon, "1/100000000000000000000"));
        // One parsed bound, one reference for each set.
        EXPECT_EQ(newstd.epsilon, oldstd.epsilon);
        EXPECT_EQ(newstd.epsilon->links, 2);
#ifdef __SANITIZE_ADDRESS__
        EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
    });
    EXPECT_CLEAN(r);
}

} // namespace
