// Shell commands: the blocking and piped forms, the signals a child starts with,
// the terminal put back around a child, and terminal lines that begin with "!".
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "host/host.h"
#include "hostfiles.h"
#include "values/config.h"

using namespace velk;
using velktest::TempDir;
using velktest::read_file;

namespace {

// The signal mask a command started through the shell reports as ignored.
unsigned long ignored_in_child(const TempDir &d) {
    std::string cmd = "grep SigIgn /proc/self/status > " + (d / "sig");
    EXPECT_EQ(shell_system(cmd.c_str()), 0);
    std::string s = read_file(d / "sig");
    size_t colon = s.find(':');
    return colon == std::string::npos ? ~0UL : strtoul(s.c_str() + colon + 1, nullptr, 16);
}

unsigned long bit(int sig) { return 1UL << (sig - 1); }

TEST(ShellSystem, StatusAndSignals) {
    EXPECT_EQ(shell_system("exit 3"), 3 << 8);
    EXPECT_EQ(shell_system("kill -TERM $$"), SIGTERM);
    EXPECT_EQ(shell_system(nullptr), -1);

    TempDir d;
    // The library ignores SIGPIPE for itself; a child starts with it at the default.
    signal(SIGPIPE, SIG_IGN);
    // Interrupts reach the child as they would have reached us: at the default
    // when we handle them, still ignored when we ignore them.
    struct sigaction handler {};
    handler.sa_handler = [](int) {};
    sigaction(SIGINT, &handler, nullptr);
    signal(SIGQUIT, SIG_IGN);
    unsigned long ign = ignored_in_child(d);
    EXPECT_EQ(ign & bit(SIGPIPE), 0u);
    EXPECT_EQ(ign & bit(SIGINT), 0u);
    EXPECT_NE(ign & bit(SIGQUIT), 0u);

    // Our own dispositions and mask are back afterwards.
    struct sigaction now {};
    sigaction(SIGINT, nullptr, &now);
    EXPECT_EQ(now.sa_handler, handler.sa_handler);
    sigaction(SIGQUIT, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
    sigaction(SIGPIPE, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
    sigset_t mask;
    sigprocmask(SIG_BLOCK, nullptr, &mask);
    EXPECT_FALSE(sigismember(&mask, SIGCHLD));
}

TEST(ShellPipe, BothDirections) {
    TempDir d;
    signal(SIGPIPE, SIG_IGN);
    SHELLPROC sp;
    ASSERT_EQ(shell_start("printf 'from child'", "r", &sp), 0);
    char buf[64] = {};
    size_t n = fread(buf, 1, sizeof(buf) - 1, sp.pipe);
    EXPECT_EQ(std::string(buf, n), "from child");
    EXPECT_EQ(shell_finish(&sp), 0);
    EXPECT_EQ(sp.pipe, nullptr);

    std::string cmd = "cat > " + (d / "out");
    ASSERT_EQ(shell_start(cmd.c_str(), "w", &sp), 0);
    fputs("to child", sp.pipe);
    EXPECT_EQ(shell_finish(&sp), 0);
    EXPECT_EQ(read_file(d / "out"), "to child");

    // A reader that stops early ends the writer quietly, as a pager does.
    ASSERT_EQ(shell_start("exec head -c 1 > /dev/null", "w", &sp), 0);
    for (int i = 0; i < 1000; i++)
        fputs("xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\n", sp.pipe);
    EXPECT_TRUE(WIFEXITED(shell_finish(&sp)));

    EXPECT_EQ(shell_start("true", "x", &sp), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(sp.pid, -1);
}

// A pseudo-terminal whose terminal side becomes descriptor 0 of a child.
bool stdin_on_pty() {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        return false;
    int fd = open(ptsname(master), O_RDWR | O_NOCTTY);
    return fd >= 0 && dup2(fd, 0) == 0;
}

bool charmode0() {
    termios t{};
    return tcgetattr(0, &t) == 0 && !(t.c_lflag & ICANON) && !(t.c_lflag & ECHO);
}

TEST(ShellSystem, TerminalIsLineModeWhileTheChildRuns) {
    TempDir d;
    std::string out = d / "stty";
    velktest::ChildResult r = velktest::run_child([&] {
        if (!stdin_on_pty())
            return 77;
        if (velk_tty(0) != 1 || !charmode0())
            return 2;
        std::string cmd = "stty -a > " + out;
        if (shell_system(cmd.c_str()) != 0)
            return 3;
        return charmode0() ? 0 : 4;   // character mode again afterwards
    });
    if (r.status == 77)
        GTEST_SKIP() << "no pseudo-terminal available";
    ASSERT_EQ(r.status, 0) << r.err;
    std::string s = read_file(out);
    EXPECT_NE(s.find(" icanon"), std::string::npos) << s;
    EXPECT_EQ(s.find("-icanon"), std::string::npos) << s;
    EXPECT_EQ(s.find("-echo "), std::string::npos) << s;
}

// ---- "!" lines of a terminal level

std::vector<std::string> lines;

int feed(const char *, char *buf, int) {
    if (lines.empty())
        return 0;
    std::string l = lines.front();
    lines.erase(lines.begin());
    memcpy(buf, l.c_str(), l.size() + 1);
    return int(l.size());
}

std::vector<std::string> added;
void record(const char *line, int len) { added.emplace_back(line, size_t(len)); }

TEST(ShellEscape, TerminalLines) {
    TempDir d;
    const std::string m = d / "m";
    const struct {
        const char *name;
        std::string line;
        int exec;
        long debug;
        const char *shellcmd;
        std::string out, err, marker;
    } cases[] = {
        {"runs", "!echo a > " + m + "\n", 1, 0, "sh", "", "", "a\n"},
        {"no newline", "!echo b > " + m, 1, 0, "sh", "", "", "b\n"},
        {"echoed", "!echo c > " + m + "\n", 1, VELKDBG_SHELL, "sh", "echo c > " + m + "\n", "", "c\n"},
        {"refused", "!echo d > " + m + "\n", 0, VELKDBG_SHELL, "sh", "", "execution disallowed by -m flag\n",
         "<missing>"},
        {"alone runs the shell", "!\n", 1, 0, "echo shell > \"$M\"", "", "", "shell\n"},
    };
    setenv("M", m.c_str(), 1);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        remove(m.c_str());
        velktest::ChildResult r = velktest::run_child([&] {
            signal(SIGPIPE, SIG_IGN);
            hist_readline_hook = feed;
            hist_addline_hook = record;
            tty_input = 1;
            perm_exec = c.exec;
            newstd.velk_debug = c.debug;
            shell = c.shellcmd;
            lines = {c.line, "x\n"};
            openinputtty();
            int c1 = nextinputchar();
            long l1 = inputlinenumber();
            int c2 = nextinputchar();
            fflush(stdout);
            // The escape line is consumed whole, counted, and kept out of the history.
            return c1 == '\n' && l1 == 2 && c2 == 'x' && added == std::vector<std::string>{"x\n"} ? 0 : 1;
        });
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(read_file(m), c.marker);
    }
    unsetenv("M");
}

} // namespace
