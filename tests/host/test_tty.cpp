// Terminal modes on pseudo-terminals and on descriptors that are no terminal:
// the attributes after each change, the slot table and the traces.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <termios.h>
#include <unistd.h>

#include "host/host.h"
#include "pty.h"
#include "values/config.h"

using namespace velk;
using velktest::Pty;

namespace {

void expect_char_mode(const termios &t, const termios &from) {
    EXPECT_TRUE(t.c_iflag & ISTRIP);
    EXPECT_FALSE(t.c_lflag & (ECHO | ECHOE | ECHOK | ICANON));
    EXPECT_EQ(t.c_cc[VMIN], 1);
    EXPECT_EQ(t.c_cc[VTIME], 0);
    // Nothing else changes.
    EXPECT_EQ(t.c_iflag & ~tcflag_t(ISTRIP), from.c_iflag & ~tcflag_t(ISTRIP));
    EXPECT_EQ(t.c_oflag, from.c_oflag);
    EXPECT_EQ(t.c_cflag, from.c_cflag);
    EXPECT_EQ(t.c_lflag | ECHO | ECHOE | ECHOK | ICANON, from.c_lflag);
}

void expect_same(const termios &a, const termios &b) {
    EXPECT_EQ(a.c_iflag, b.c_iflag);
    EXPECT_EQ(a.c_oflag, b.c_oflag);
    EXPECT_EQ(a.c_cflag, b.c_cflag);
    EXPECT_EQ(a.c_lflag, b.c_lflag);
    EXPECT_EQ(a.c_cc[VMIN], b.c_cc[VMIN]);
    EXPECT_EQ(a.c_cc[VTIME], b.c_cc[VTIME]);
}

int slot_holding(int fd) {
    for (int i = 0; i < tty_slots; i++) {
        if (tty_fd[i] == fd)
            return i;
    }
    return -1;
}

// Every test starts and ends without a slot table, as a new process does, so
// none sees the slots another left behind.
class TtyModes : public ::testing::Test {
protected:
    void SetUp() override { droptable(); }
    void TearDown() override { droptable(); }
    static void droptable() {
        free(tty_fd);
        free(tty_orig);
        free(tty_cur);
        tty_fd = nullptr;
        tty_orig = nullptr;
        tty_cur = nullptr;
        tty_slots = 0;
    }
};

TEST_F(TtyModes, CharacterModeAndBack) {
    Pty p;
    NEED_PTY(p);
    ASSERT_EQ(velk_tty(p.fd), 1);
    expect_char_mode(p.now(), p.initial);
    int slot = slot_holding(p.fd);
    ASSERT_GE(slot, 0);
    expect_same(tty_orig[slot], p.initial);
    expect_same(tty_cur[slot], p.now());

    // Again while in character mode: set from the attributes first saved, which
    // stay the ones to put back.
    ASSERT_EQ(velk_tty(p.fd), 1);
    expect_char_mode(p.now(), p.initial);
    EXPECT_EQ(slot_holding(p.fd), slot);
    expect_same(tty_orig[slot], p.initial);

    ASSERT_EQ(orig_tty(p.fd), 1);
    expect_same(p.now(), p.initial);
    EXPECT_EQ(tty_fd[slot], -1);
    expect_same(tty_cur[slot], p.initial);

    // Nothing is saved any more.
    EXPECT_EQ(orig_tty(p.fd), 0);
    expect_same(p.now(), p.initial);
}

TEST_F(TtyModes, NotATerminal) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    int flags = fcntl(fds[0], F_GETFL);
    const struct {
        const char *name;
        int fd;
    } cases[] = {{"pipe", fds[0]}, {"/dev/null", open("/dev/null", O_RDWR)}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GE(c.fd, 0);
        EXPECT_EQ(velk_tty(c.fd), 0);
        EXPECT_EQ(slot_holding(c.fd), -1);
        EXPECT_EQ(orig_tty(c.fd), 0);
    }
    EXPECT_EQ(fcntl(fds[0], F_GETFL), flags);
    for (int i = 0; i < tty_slots; i++)
        EXPECT_EQ(tty_fd[i], -1);
    close(fds[0]);
    close(fds[1]);
    close(cases[1].fd);
}

TEST_F(TtyModes, BadDescriptors) {
    for (int fd : {-1, -100}) {
        EXPECT_EQ(find_tty_slot(fd), -1);
        EXPECT_EQ(velk_tty(fd), 0);
        EXPECT_EQ(orig_tty(fd), 0);
    }
    EXPECT_EQ(velk_tty(1000), 0);   // not open
    EXPECT_EQ(orig_tty(1000), 0);
}

TEST_F(TtyModes, SlotTableGrowsAndReusesFreeSlots) {
    Pty a, b, c;
    NEED_PTY(a);
    NEED_PTY(b);
    NEED_PTY(c);
    EXPECT_EQ(find_tty_slot(a.fd), 0);   // a new table has one free slot
    EXPECT_EQ(tty_slots, 1);
    ASSERT_EQ(velk_tty(a.fd), 1);
    ASSERT_EQ(velk_tty(b.fd), 1);
    ASSERT_EQ(velk_tty(c.fd), 1);
    EXPECT_EQ(tty_slots, 3);
    EXPECT_EQ(slot_holding(a.fd), 0);
    EXPECT_EQ(slot_holding(b.fd), 1);
    EXPECT_EQ(slot_holding(c.fd), 2);
    for (const Pty *p : {&a, &b, &c})
        expect_char_mode(p->now(), p->initial);

    // The middle one goes back; its slot is the first free one for the next
    // descriptor, and the table does not grow.
    ASSERT_EQ(orig_tty(b.fd), 1);
    expect_same(b.now(), b.initial);
    EXPECT_EQ(find_tty_slot(b.fd), 1);
    ASSERT_EQ(velk_tty(b.fd), 1);
    EXPECT_EQ(slot_holding(b.fd), 1);
    EXPECT_EQ(tty_slots, 3);

    // Each keeps its own saved attributes.
    for (const Pty *p : {&c, &a, &b}) {
        ASSERT_EQ(orig_tty(p->fd), 1);
        expect_same(p->now(), p->initial);
    }
    for (int i = 0; i < tty_slots; i++)
        EXPECT_EQ(tty_fd[i], -1);
}

TEST_F(TtyModes, FailedRestoreIsReported) {
    Pty p;
    NEED_PTY(p);
    int fd = p.fd;
    ASSERT_EQ(velk_tty(fd), 1);
    int slot = slot_holding(fd);
    // The descriptor goes away while in character mode: putting the mode back
    // cannot work, and must not claim it did.
    close(fd);
    p.fd = -1;
    EXPECT_EQ(orig_tty(fd), 0);
    EXPECT_EQ(tty_fd[slot], fd);   // still owed a restore
}

std::string traced(void (*fn)(int), int fd) {
    ::testing::internal::CaptureStdout();
    fn(fd);
    fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
}

TEST_F(TtyModes, Traces) {
    Pty p;
    NEED_PTY(p);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    auto on = [](int fd) { velk_tty(fd); };
    auto off = [](int fd) { orig_tty(fd); };

    // Silent unless velk_debug bit 16 is set (read from the default set while no
    // configuration is current).
    ASSERT_EQ(conf, nullptr);
    EXPECT_EQ(traced(on, p.fd), "");
    EXPECT_EQ(traced(off, p.fd), "");

    long saved = newstd.velk_debug;
    newstd.velk_debug = VELKDBG_TTY;
    const std::string pfd = std::to_string(p.fd);
    const std::string qfd = std::to_string(fds[0]);
    EXPECT_EQ(traced(on, p.fd),
              "velk_tty: stty -ECHO -ECHOE -ECHOK -ICANON +ISTRIP VMIN=1 VTIME=0: fd " + pfd + "\n");
    EXPECT_EQ(traced(off, p.fd), "orig_tty: TCSANOW restored fd " + pfd + "\n");
    EXPECT_EQ(traced(off, p.fd), "orig_tty: no state saved for fd " + pfd + "\n");
    EXPECT_EQ(traced(on, fds[0]), "velk_tty: Cannot tcgetattr fd " + qfd + "\n");
    EXPECT_EQ(traced(on, -1), "velk_tty: Cannot get saved descriptor slot\n");
    EXPECT_EQ(traced(off, -1), "orig_tty: Cannot get saved descriptor slot\n");

    ASSERT_EQ(velk_tty(p.fd), 1);
    int fd = p.fd;
    close(fd);
    p.fd = -1;
    EXPECT_EQ(traced(off, fd), "orig_tty: Cannot tcsetattr fd " + std::to_string(fd) + "\n");
    newstd.velk_debug = saved;
    close(fds[0]);
    close(fds[1]);
}

} // namespace
