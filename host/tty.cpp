// Terminal modes: switching a descriptor to character-at-a-time input and putting
// back the attributes it had before the library first changed it.
#include "host/host.h"
#include "values/config.h"

#include <cstdio>
#include <cstdlib>
#include <termios.h>

namespace velk {

int tty_slots = 0;
int *tty_fd = nullptr;
struct termios *tty_orig = nullptr;
struct termios *tty_cur = nullptr;
int input_waiting = 0;

static bool tracetty() { return (curconf()->velk_debug & VELKDBG_TTY) != 0; }

// Starts the table over with one free slot; false when memory is short.
static bool newttytable() {
    free(tty_fd);
    free(tty_orig);
    free(tty_cur);
    tty_slots = 0;
    tty_fd = static_cast<int *>(malloc(sizeof(int)));
    tty_orig = static_cast<struct termios *>(malloc(sizeof(struct termios)));
    tty_cur = static_cast<struct termios *>(malloc(sizeof(struct termios)));
    if (tty_fd == nullptr || tty_orig == nullptr || tty_cur == nullptr) {
        free(tty_fd);
        free(tty_orig);
        free(tty_cur);
        tty_fd = nullptr;
        tty_orig = nullptr;
        tty_cur = nullptr;
        return false;
    }
    tty_fd[0] = -1;
    tty_slots = 1;
    return true;
}

// The slot of fd, else the first free slot (left at -1 for the caller to fill),
// else a new slot; -1 for a negative fd or when memory is short.
int find_tty_slot(int fd) {
    if (fd < 0)
        return -1;
    if (tty_slots <= 0 || tty_fd == nullptr || tty_orig == nullptr || tty_cur == nullptr) {
        if (!newttytable())
            return -1;
    }
    for (int i = 0; i < tty_slots; i++) {
        if (tty_fd[i] == fd)
            return i;
    }
    for (int i = 0; i < tty_slots; i++) {
        if (tty_fd[i] == -1)
            return i;
    }
    // Each array keeps the longer storage it got even when a later one fails;
    // tty_slots grows only once all three have room.
    size_t n = size_t(tty_slots) + 1;
    int *fds = static_cast<int *>(realloc(tty_fd, n * sizeof(int)));
    if (fds == nullptr)
        return -1;
    tty_fd = fds;
    auto *orig = static_cast<struct termios *>(realloc(tty_orig, n * sizeof(struct termios)));
    if (orig == nullptr)
        return -1;
    tty_orig = orig;
    auto *cur = static_cast<struct termios *>(realloc(tty_cur, n * sizeof(struct termios)));
    if (cur == nullptr)
        return -1;
    tty_cur = cur;
    tty_fd[tty_slots] = -1;
    return tty_slots++;
}

// 1 when fd is now in character mode (no echo, no line editing, one octet at a
// time, high bit stripped), else 0. The first change saves the original attributes.
int velk_tty(int fd) {
    int slot = find_tty_slot(fd);
    if (slot < 0) {
        if (tracetty())
            puts("velk_tty: Cannot get saved descriptor slot");
        return 0;
    }
    if (tty_fd[slot] == -1 && tcgetattr(fd, &tty_orig[slot]) < 0) {
        if (tracetty())
            printf("velk_tty: Cannot tcgetattr fd %d\n", fd);
        return 0;
    }
    tty_cur[slot] = tty_orig[slot];
    tty_cur[slot].c_iflag |= ISTRIP;
    tty_cur[slot].c_lflag &= ~tcflag_t(ECHO | ECHOE | ECHOK | ICANON);
    tty_cur[slot].c_cc[VMIN] = 1;
    tty_cur[slot].c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &tty_cur[slot]) < 0) {
        if (tracetty())
            printf("velk_tty: Cannot tcsetattr fd %d\n", fd);
        return 0;
    }
    if (tracetty())
        printf("velk_tty: stty -ECHO -ECHOE -ECHOK -ICANON +ISTRIP VMIN=1 VTIME=0: fd %d\n", fd);
    tty_fd[slot] = fd;
    return 1;
}

// 1 when the attributes saved for fd were put back and its slot freed, else 0.
// A failed restore keeps the slot, so a later call (or shutdown) can try again.
int orig_tty(int fd) {
    int slot = find_tty_slot(fd);
    if (slot < 0) {
        if (tracetty())
            puts("orig_tty: Cannot get saved descriptor slot");
        return 0;
    }
    if (tty_fd[slot] == -1) {
        if (tracetty())
            printf("orig_tty: no state saved for fd %d\n", fd);
        return 0;
    }
    if (tcsetattr(fd, TCSANOW, &tty_orig[slot]) < 0) {
        if (tracetty())
            printf("orig_tty: Cannot tcsetattr fd %d\n", fd);
        return 0;
    }
    if (tracetty())
        printf("orig_tty: TCSANOW restored fd %d\n", fd);
    tty_cur[slot] = tty_orig[slot];
    tty_fd[slot] = -1;
    return 1;
}

} // namespace velk
