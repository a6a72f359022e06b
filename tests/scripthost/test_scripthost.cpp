// The script cases of tests/scripts, one test each: every case runs through the
// script host in a fresh process, in the cases' folder, with descriptors 0 to 2
// only and an environment of its own; its standard output, standard error (when
// the case has NAME.err) and exit status must be what the case's files say. Then
// the host on a terminal: quit and the shell escape.
#include <gtest/gtest.h>

#include "caseheaders.h"
#include "host/pty.h"

#include <algorithm>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int CASE_SECONDS = 60;    // a case still running then is killed and fails

std::string slurp(const std::string &path, bool *found = nullptr) {
    std::ifstream in(path, std::ios::binary);
    if (found)
        *found = (bool)in;
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string readall(int fd) {
    std::string t;
    lseek(fd, 0, SEEK_SET);
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        t.append(buf, (size_t)n);
    return t;
}

int tempfd() {
    char name[] = "/tmp/velkcaseXXXXXX";
    int fd = mkstemp(name);
    if (fd >= 0)
        unlink(name);
    return fd;
}

// A temporary directory for HOME, removed with what the case left in it.
struct TempHome {
    std::string path;
    TempHome() {
        char name[] = "/tmp/velkhomeXXXXXX";
        if (mkdtemp(name) != nullptr)
            path = name;
    }
    ~TempHome() {
        std::error_code ec;
        if (!path.empty())
            std::filesystem::remove_all(path, ec);
    }
};

// The case's environment: nothing of ours leaks in but the sanitizers' options.
std::vector<std::string> caseenv(const std::string &home,
                                 const std::string &bindings = VELK_BINDINGS_FILE) {
    std::string fixtures = VELK_SCRIPTHOST_FIXTURES;
    std::vector<std::string> env = {
        "PATH=/usr/bin:/bin",
        "VELKPATH=.",
        "VELKRC=",
        "HOME=" + home,
        "SHELL=/bin/sh",
        "PAGER=sh " + fixtures + "/pager",
        "VELKHELP=" + fixtures + "/help",
        "VELKCUSTOMHELP=" + fixtures + "/custhelp",
        "VELKBINDINGS=" + bindings,
    };
    for (const char *k : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char *v = getenv(k))
            env.push_back(std::string(k) + "=" + v);
    return env;
}

std::vector<char *> cstrings(std::vector<std::string> &v) {
    std::vector<char *> p;
    for (std::string &s : v)
        p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

// The host in a child, in dir, with descriptors 0 to 2 from in, out and err only
// and the case's environment (home its HOME); a terminal host leads a session of
// its own. The child's pid.
pid_t spawnhost(const std::string &dir, std::vector<std::string> argv, const std::string &home,
                int in, int out, int err, bool session,
                const std::string &bindings = VELK_BINDINGS_FILE) {
    argv.insert(argv.begin(), VELK_SCRIPTHOST_PATH);
    std::vector<std::string> env = caseenv(home, bindings);
    std::vector<char *> av = cstrings(argv), ev = cstrings(env);
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid == 0) {
        if (session)
            setsid();
        if (chdir(dir.c_str()) != 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
            _exit(125);
        for (int fd = 3; fd < 1024; fd++)
            close(fd);
        execve(av[0], av.data(), ev.data());
        _exit(127);
    }
    return pid;
}

// Waits for the child, killing it after CASE_SECONDS; the exit status, or 128 plus
// the signal that ended it.
int waitfor(pid_t pid, bool *killed) {
    *killed = false;
    int st = 0;
    for (int ms = 0;; ms += 10) {
        pid_t r = waitpid(pid, &st, WNOHANG);
        if (r == pid)
            break;
        if (r < 0)
            return -1;
        if (ms >= CASE_SECONDS * 1000 && !*killed) {
            kill(pid, SIGKILL);
            *killed = true;
        }
        usleep(10000);
    }
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

struct HostRun {
    int status = -1;
    bool killed = false;
    std::string out, err;
};

// The host on a case, as the driver runs every case.
HostRun runcase(const std::string &dir, const std::string &file) {
    HostRun r;
    TempHome home;
    int out = tempfd(), err = tempfd();
    int in = open("/dev/null", O_RDONLY);
    pid_t pid = spawnhost(dir, {file}, home.path, in, out, err, false);
    close(in);
    r.status = pid > 0 ? waitfor(pid, &r.killed) : -1;
    r.out = readall(out);
    r.err = readall(err);
    close(out);
    close(err);
    return r;
}

std::vector<std::string> casenames() {
    std::vector<std::string> names;
    DIR *d = opendir(VELK_SCRIPTS_DIR);
    if (d == nullptr)
        return names;
    while (struct dirent *e = readdir(d)) {
        std::string n = e->d_name;
        if (n.size() > 4 && n.compare(n.size() - 4, 4, ".vlk") == 0)
            names.push_back(n.substr(0, n.size() - 4));
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

class ScriptCase : public ::testing::TestWithParam<std::string> {};

TEST_P(ScriptCase, RunsAsItsFilesSay) {
    const std::string &name = GetParam();
    std::string base = std::string(VELK_SCRIPTS_DIR) + "/" + name;
    velktest::CaseHeaders h;
    std::string why;
    ASSERT_TRUE(velktest::readcaseheaders(base + ".vlk", &h, &why)) << why;
    HostRun r = runcase(VELK_SCRIPTS_DIR, name + ".vlk");
    ASSERT_FALSE(r.killed) << "still running after " << CASE_SECONDS << " s";
    EXPECT_EQ(r.status, h.number("status", 0)) << "standard error:\n" << r.err;
    EXPECT_EQ(r.out, slurp(base + ".out")) << "standard output";
    bool haserr = false;
    std::string wanterr = slurp(base + ".err", &haserr);
    if (haserr) {
        EXPECT_EQ(r.err, wanterr) << "standard error";
    }
}

// Test names may hold only letters, digits and underscores.
std::string testname(const ::testing::TestParamInfo<std::string> &info) {
    std::string n = info.param;
    for (char &c : n)
        if (!isalnum((unsigned char)c))
            c = '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptCase, ::testing::ValuesIn(casenames()), testname);

TEST(ScriptCases, ThereAreSome) {
    EXPECT_FALSE(casenames().empty()) << "no cases in " << VELK_SCRIPTS_DIR;
}

// ---- the host on a terminal

struct TtyRun {
    int status = -1;
    bool killed = false;
    std::string screen;        // all the terminal received
    bool charmode = false;     // the editor had the terminal out of line mode
    termios after{};           // the terminal once the host ended
};

// Reads the master until the screen ends with text or ten seconds pass.
bool waitscreen(int master, std::string *screen, const std::string &text) {
    for (int i = 0; i < 1000; i++) {
        if (screen->size() >= text.size() &&
            screen->compare(screen->size() - text.size(), text.size(), text) == 0)
            return true;
        struct pollfd pf = {master, POLLIN, 0};
        if (poll(&pf, 1, 10) > 0) {
            char buf[512];
            ssize_t n = read(master, buf, sizeof buf);
            if (n > 0)
                screen->append(buf, (size_t)n);
        }
    }
    return false;
}

// The host with -t on a pty, the headers from a case of one line, each line typed
// once the prompt shows; VELKBINDINGS is bindings.
TtyRun runtty(const std::string &dir, const std::string &headers,
              const std::vector<std::string> &lines,
              const std::string &bindings = VELK_BINDINGS_FILE) {
    TtyRun r;
    velktest::Pty p;
    if (p.fd < 0)
        return r;
    {
        std::ofstream f(dir + "/tty.vlk");
        f << headers;
    }
    TempHome home;
    pid_t pid = spawnhost(dir, {"-t", "tty.vlk"}, home.path, p.fd, p.fd, p.fd, true, bindings);
    for (const std::string &line : lines) {
        if (!waitscreen(p.master, &r.screen, "; "))
            break;
        r.charmode |= !(p.now().c_lflag & ICANON);
        std::string typed = line + "\r";
        EXPECT_EQ(write(p.master, typed.data(), typed.size()), (ssize_t)typed.size());
    }
    r.status = waitfor(pid, &r.killed);
    waitscreen(p.master, &r.screen, "\n");
    r.after = p.now();
    return r;
}

struct TempDir {
    TempHome d;
};

TEST(TerminalHost, QuitEndsTheRunAndPutsTheTerminalBack) {
    velktest::Pty probe;
    NEED_PTY(probe);
    TempDir d;
    TtyRun r = runtty(d.d.path, "", {"print 6 * 7", "quit"});
    ASSERT_FALSE(r.killed) << r.screen;
    EXPECT_EQ(r.status, 50) << r.screen;
    EXPECT_TRUE(r.charmode) << "the editor never took the terminal";
    EXPECT_NE(r.screen.find("42"), std::string::npos) << r.screen;
    EXPECT_TRUE(r.after.c_lflag & ICANON);
    EXPECT_TRUE(r.after.c_lflag & ECHO);
}

// A VELKBINDINGS that names a directory or an empty file is no binding file:
// lines are read plainly, so Enter still ends them.
TEST(TerminalHost, UnreadableBindingsReadLinesPlainly) {
    velktest::Pty probe;
    NEED_PTY(probe);
    TempDir d;
    {
        std::ofstream empty(d.d.path + "/empty");
    }
    std::string shipped = VELK_BINDINGS_FILE;
    for (const std::string &bindings : {shipped.substr(0, shipped.rfind('/')), d.d.path + "/empty"}) {
        SCOPED_TRACE(bindings);
        // One line: in line mode the terminal echoes a second line typed early
        // before the answer to the first.
        TtyRun r = runtty(d.d.path, "", {"print 6 * 7; quit"}, bindings);
        ASSERT_FALSE(r.killed) << r.screen;
        EXPECT_EQ(r.status, 50) << r.screen;
        EXPECT_FALSE(r.charmode);
        EXPECT_NE(r.screen.find("42"), std::string::npos) << r.screen;
    }
}

TEST(TerminalHost, ShellLinesNeedExec) {
    velktest::Pty probe;
    NEED_PTY(probe);
    const struct {
        const char *headers;
        bool runs;
    } cases[] = {
        {"", false},
        {"## perm: 5\n", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.headers);
        TempDir d;
        TtyRun r = runtty(d.d.path, c.headers, {"!touch marker", "quit"});
        ASSERT_FALSE(r.killed) << r.screen;
        EXPECT_EQ(r.status, 50) << r.screen;
        bool made = access((d.d.path + "/marker").c_str(), F_OK) == 0;
        EXPECT_EQ(made, c.runs);
        EXPECT_EQ(r.screen.find("execution disallowed by -m flag") != std::string::npos, !c.runs)
            << r.screen;
    }
}

} // namespace
