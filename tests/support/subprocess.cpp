// Child processes for tests of the programs: fork, redirect, exec, wait.
#include "support/subprocess.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velktest {

static std::string slurp(FILE *f) {
    std::string s;
    rewind(f);
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0)
        s.append(buf, n);
    return s;
}

ProcResult run_process(const std::string &path, const std::vector<std::string> &argv,
                       StdoutTo to) {
    ProcResult r;
    FILE *out = tmpfile();
    FILE *err = tmpfile();
    int pipefd[2] = {-1, -1};
    if (out == nullptr || err == nullptr || (to == StdoutTo::ClosedPipe && pipe(pipefd) != 0)) {
        r.err = "test harness: cannot set up the child's streams";
        return r;
    }
    if (pipefd[0] >= 0)
        close(pipefd[0]);   // no reader from the start

    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);

    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid == 0) {
        int in = open("/dev/null", O_RDONLY);
        int o = fileno(out);
        if (to == StdoutTo::DevFull)
            o = open("/dev/full", O_WRONLY);
        else if (to == StdoutTo::ClosedPipe) {
            o = pipefd[1];
            signal(SIGPIPE, SIG_IGN);   // kept across exec
        }
        if (in < 0 || o < 0 || dup2(in, 0) < 0 || dup2(o, 1) < 0 || dup2(fileno(err), 2) < 0)
            _exit(127);
        // The child starts with the standard three only: descriptors this process
        // has open (the other tests' files, the streams above) are not its own.
        long top = sysconf(_SC_OPEN_MAX);
        for (int fd = 3; fd < (top > 0 && top < 65536 ? top : 65536); fd++)
            close(fd);
        execv(path.c_str(), args.data());
        _exit(127);
    }
    if (pipefd[1] >= 0)
        close(pipefd[1]);
    int wstatus = 0;
    if (pid > 0 && waitpid(pid, &wstatus, 0) == pid) {
        if (WIFEXITED(wstatus))
            r.status = WEXITSTATUS(wstatus);
        else if (WIFSIGNALED(wstatus))
            r.status = 128 + WTERMSIG(wstatus);
    }
    r.out = slurp(out);
    r.err = slurp(err);
    fclose(out);
    fclose(err);
    return r;
}

} // namespace velktest
