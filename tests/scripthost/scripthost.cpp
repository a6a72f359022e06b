// The script test host: runs one script case through the library as a host does,
// with the settings of the case's header lines (tests/scripts/README.md).
//
//   scripthost CASE.vlk      the case as its header says: a script file, or the
//                            script on standard input (mode: stdin)
//   scripthost -t [CASE.vlk] commands from the terminal on standard input, read
//                            through the line editor; only the case's headers count
//
// File mode ends at the first jump back (fatal error 40, abort 30, abandoned
// compilation 60 or 61). Standard input reads on after 40, 60 and 61 and ends at
// 30 and 50 (quit). The exit status is the last jump's value, or 0.
#include "caseheaders.h"

#include "engine/engine.h"
#include "host/host.h"
#include "values/config.h"

#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using namespace velk;

namespace {

constexpr int EXIT_USAGE = 2;   // the host could not run the case at all

enum class Mode { File, Stdin, Terminal };

// Plain globals: main arms the jump buffers, and nothing a jump skips may own.
Mode mode = Mode::File;
const char *casepath = nullptr;
int laststatus = 0;
long perm = 4;   // the case's permission digit, in force once the case is open

[[noreturn]] void usage(const char *why) {
    fprintf(stderr, "scripthost: %s\nusage: scripthost [-t] CASE.vlk\n", why);
    exit(EXIT_USAGE);
}

void onalarm(int) {
    interruptlevel = 2;
}

// The case's headers become host settings; the ones start-up reads come first.
void applyheaders(const velktest::CaseHeaders &h) {
    perm = h.number("perm", 4);
    allow_custom = (int)h.number("allow_custom", 0);
    keepgoing_flag = (int)h.number("keepgoing", 0);
    stoponerror = h.number("stoponerror", 0);
    if (mode != Mode::Terminal && h.text("mode") == "stdin")
        mode = Mode::Stdin;
    tty_input = mode == Mode::Terminal;
}

// What start-up made can take the rest: the scan limit and the script arguments,
// counted with argv(0) as C counts them.
void applyafterstart(const velktest::CaseHeaders &h) {
    if (h.keys.count("maxscan"))
        conf->maxscan = h.number("maxscan", 0);
    std::vector<std::string> args = velktest::splitwords(h.text("args"));
    script_argc = 1 + (int)args.size();
    script_argv = (char **)calloc(args.size() + 1, sizeof(char *));
    for (size_t i = 0; i < args.size(); i++)
        script_argv[i] = strdup(args[i].c_str());
    argv0_name = strdup(casepath != nullptr ? casepath : program);
    long seconds = h.number("alarm", 0);
    if (seconds > 0) {
        signal(SIGALRM, onalarm);
        alarm((unsigned)seconds);
    }
}

// The input the case is read from, as the only level.
void openinput(void) {
    if (mode == Mode::File) {
        if (openinputfile(casepath) != 0)
            usage("cannot open the case");
        return;
    }
    if (mode == Mode::Stdin) {
        int fd = open(casepath, O_RDONLY);
        if (fd < 0 || dup2(fd, 0) < 0)
            usage("cannot open the case");
        close(fd);
    }
    openinputtty();
}

} // namespace

int main(int argc, char **argv) {
    int first = 1;
    if (argc > 1 && strcmp(argv[1], "-t") == 0) {
        mode = Mode::Terminal;
        first = 2;
    }
    if (argc - first > 1 || (argc - first == 0 && mode != Mode::Terminal))
        usage("one case file expected");
    casepath = argc > first ? argv[first] : nullptr;
    {
        velktest::CaseHeaders h;
        std::string why;
        if (casepath != nullptr && !velktest::readcaseheaders(casepath, &h, &why))
            usage(why.c_str());
        program = "velk";
        applyheaders(h);
        libvelk_call_me_first();
        applyafterstart(h);
    }
    // No start-up script runs: the case alone decides what happens.
    run_state = RUN_RCFILES;

    velk_use_matherr_jmpbuf = 40;
    velk_use_scanerr_jmpbuf = 1;
    int status = setjmp(velk_matherr_jmpbuf);
    if (status != 0) {
        // What the library would have printed with no buffer armed.
        fflush(stdout);
        fprintf(stderr, "%s\n\n", velk_err_msg);
        fflush(stderr);
    } else {
        status = setjmp(velk_scanerr_jmpbuf);
    }
    if (status != 0) {
        laststatus = status;
        reinit_library();
        if (mode == Mode::File || status == 30 || status == 50) {
            run_state = RUN_EXIT;
            fflush(stdout);
            libvelk_call_me_last();
            return laststatus;
        }
    } else {
        // The case is the host's to open; its permissions hold for what it opens.
        openinput();
        perm_read = (perm & 4) != 0;
        perm_write = (perm & 2) != 0;
        perm_exec = (perm & 1) != 0;
    }
    run_state = RUN_TOP_LEVEL;
    readcommands(mode != Mode::File);
    run_state = RUN_EXIT;
    fflush(stdout);
    libvelk_call_me_last();
    return laststatus;
}
