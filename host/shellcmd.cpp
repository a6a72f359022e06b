// Shell commands: "sh -c" children for terminal "!" lines, with a pipe for the
// help pager, and the blocking form that the system builtin needs.
#include "host/host.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace velk {

static bool tty0_charmode() {
    for (int i = 0; i < tty_slots; i++) {
        if (tty_fd[i] == 0)
            return true;
    }
    return false;
}

// Starts "sh -c cmd". The library ignores SIGPIPE, and an ignored signal stays
// ignored across exec, so the child gets it (and the signals in dflt) back at the
// default; mask, when given, becomes the child's signal mask. pipemode "w" feeds
// the child's standard input from sp->pipe, "r" reads its standard output; null
// leaves both to the child.
static int spawn(const char *cmd, const char *pipemode, SHELLPROC *sp, sigset_t *dflt,
                 const sigset_t *mask) {
    sp->pid = -1;
    sp->pipe = nullptr;
    sp->ttyback = 0;
    if (cmd == nullptr || (pipemode != nullptr && pipemode[0] != 'r' && pipemode[0] != 'w')) {
        errno = EINVAL;
        return -1;
    }
    int fds[2] = {-1, -1};
    int ours = -1, theirs = -1, target = -1;
    if (pipemode != nullptr) {
        if (pipe2(fds, O_CLOEXEC) != 0)
            return -1;
        bool towrite = pipemode[0] == 'w';
        ours = towrite ? fds[1] : fds[0];
        theirs = towrite ? fds[0] : fds[1];
        target = towrite ? 0 : 1;
        // dup2 onto itself would keep close-on-exec set.
        if (theirs == target)
            fcntl(theirs, F_SETFD, 0);
        sp->pipe = fdopen(ours, towrite ? "w" : "r");
        if (sp->pipe == nullptr) {
            int e = errno;
            close(fds[0]);
            close(fds[1]);
            errno = e;
            return -1;
        }
    }

    posix_spawn_file_actions_t fa;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&fa);
    posix_spawnattr_init(&attr);
    if (theirs >= 0 && theirs != target)
        posix_spawn_file_actions_adddup2(&fa, theirs, target);
    sigaddset(dflt, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, dflt);
    short flags = POSIX_SPAWN_SETSIGDEF;
    if (mask != nullptr) {
        posix_spawnattr_setsigmask(&attr, mask);
        flags |= POSIX_SPAWN_SETSIGMASK;
    }
    posix_spawnattr_setflags(&attr, flags);

    fflush(stdout);
    fflush(stderr);
    if (tty0_charmode() && orig_tty(0))
        sp->ttyback = 1;
    char sh[] = "sh", dashc[] = "-c";
    char *argv[] = {sh, dashc, const_cast<char *>(cmd), nullptr};
    pid_t pid;
    int rc = posix_spawn(&pid, "/bin/sh", &fa, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    if (theirs >= 0)
        close(theirs);
    if (rc != 0) {
        if (sp->pipe != nullptr)
            fclose(sp->pipe);
        sp->pipe = nullptr;
        if (sp->ttyback)
            velk_tty(0);
        sp->ttyback = 0;
        errno = rc;
        return -1;
    }
    sp->pid = pid;
    return 0;
}

// 0 when the child runs, -1 (errno set) when it could not be started. The caller
// ends it with shell_finish.
int shell_start(const char *cmd, const char *pipemode, SHELLPROC *sp) {
    sigset_t dflt;
    sigemptyset(&dflt);
    return spawn(cmd, pipemode, sp, &dflt, nullptr);
}

static int waitchild(pid_t pid) {
    int status;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return status;
}

// Closes our end of the pipe, waits for the child and puts descriptor 0 back in
// character mode when shell_start took it out. The child's wait status, or -1.
int shell_finish(SHELLPROC *sp) {
    if (sp->pipe != nullptr)
        fclose(sp->pipe);
    sp->pipe = nullptr;
    int status = sp->pid > 0 ? waitchild(sp->pid) : -1;
    sp->pid = -1;
    if (sp->ttyback)
        velk_tty(0);
    sp->ttyback = 0;
    return status;
}

// Runs cmd and waits for it, as the platform's system does: while the child runs
// an interrupt or quit from the terminal reaches only the child, which starts
// with the dispositions and mask we had. The wait status, or -1 when the shell
// could not be started.
int shell_system(const char *cmd) {
    struct sigaction ign {}, oldint {}, oldquit {};
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    sigaction(SIGINT, &ign, &oldint);
    sigaction(SIGQUIT, &ign, &oldquit);
    sigset_t chld, oldmask;
    sigemptyset(&chld);
    sigaddset(&chld, SIGCHLD);
    sigprocmask(SIG_BLOCK, &chld, &oldmask);

    sigset_t dflt;
    sigemptyset(&dflt);
    if (oldint.sa_handler != SIG_IGN)
        sigaddset(&dflt, SIGINT);
    if (oldquit.sa_handler != SIG_IGN)
        sigaddset(&dflt, SIGQUIT);
    SHELLPROC sp;
    int status = -1;
    if (spawn(cmd, nullptr, &sp, &dflt, &oldmask) == 0)
        status = shell_finish(&sp);

    int e = errno;
    sigaction(SIGINT, &oldint, nullptr);
    sigaction(SIGQUIT, &oldquit, nullptr);
    sigprocmask(SIG_SETMASK, &oldmask, nullptr);
    errno = e;
    return status;
}

} // namespace velk
