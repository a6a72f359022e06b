// A pseudo-terminal for the terminal tests: fd is its terminal side, set up in
// line mode with echo.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace velktest {

struct Pty {
    int master = -1;
    int fd = -1;
    termios initial{};

    // Any failed step leaves fd at -1, which NEED_PTY turns into a skipped test; canonical mode
    // with echo is set, ISTRIP is cleared so input keeps its eighth bit, and initial is read back
    // so it holds what the terminal accepted.
    Pty() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
            return;
        const char *name = ptsname(master);
        if (name == nullptr)
            return;
        fd = open(name, O_RDWR | O_NOCTTY);
        if (fd < 0 || tcgetattr(fd, &initial) != 0) {
            fd = -1;
            return;
        }
        initial.c_lflag |= ECHO | ECHOE | ECHOK | ICANON;
        initial.c_iflag &= ~tcflag_t(ISTRIP);
        initial.c_cc[VMIN] = 4;
        initial.c_cc[VTIME] = 3;
        if (tcsetattr(fd, TCSANOW, &initial) != 0 || tcgetattr(fd, &initial) != 0)
            fd = -1;
    }
    ~Pty() {
        if (fd >= 0)
            close(fd);
        if (master >= 0)
            close(master);
    }
    Pty(const Pty &) = delete;
    Pty &operator=(const Pty &) = delete;
    // A failed read records a test failure and returns zeroed attributes.
    termios now() const {
        termios t{};
        EXPECT_EQ(tcgetattr(fd, &t), 0);
        return t;
    }
};

} // namespace velktest

// Expands to an if statement that skips the current test when the constructor gave no terminal
// side.
#define NEED_PTY(p)                                                   \
    if ((p).fd < 0)                                                   \
    GTEST_SKIP() << "no pseudo-terminal available"
