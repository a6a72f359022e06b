// The builtin listing: its columns byte for byte against the fixture, and its
// pauses, which read standard input only when it is a terminal.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdio_ext.h>
#include <string>
#include <termios.h>
#include <unistd.h>

#include "bitest.h"

using namespace velk;
using velktest::ROW;
using velktest::rows;

namespace {

// The listing's text for the first n rows, formatted here without printf.
std::string expected(long n) {
    std::string s = "\nName\tArgs\tDescription\n\n";
    for (long i = 0; i < n; i++) {
        const ROW &r = rows[i];
        std::string name = r.name, counts;
        name.resize(std::max<size_t>(name.size(), 14), ' ');
        if (r.max == 1024)
            counts = std::to_string(r.min) + "+";
        else if (r.min == r.max)
            counts = std::to_string(r.min);
        else
            counts = std::to_string(r.min) + "-" + std::to_string(r.max);
        counts.resize(6, ' ');
        s += name + " " + counts + r.desc + "\n";
    }
    return s + "\n";
}

// Runs listbuiltins with standard input on fd in and returns what it wrote to
// standard output. *next gets the next character standard input gives afterwards.
std::string listing(int in, int *next) {
    fflush(stdout);
    int savedout = dup(1), savedin = dup(0);
    FILE *out = tmpfile();
    dup2(fileno(out), 1);
    dup2(in, 0);
    __fpurge(stdin);   // nothing buffered from an earlier standard input
    clearerr(stdin);
    listbuiltins();
    fflush(stdout);
    *next = getchar();
    dup2(savedout, 1);
    dup2(savedin, 0);
    close(savedout);
    close(savedin);
    clearerr(stdin);
    std::string text;
    rewind(out);
    for (int c; (c = fgetc(out)) != EOF;)
        text += (char)c;
    fclose(out);
    return text;
}

TEST(ListBuiltins, ColumnsFromAPipeWithoutReadingIt) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    ASSERT_EQ(write(p[1], "next line of a script\n", 22), 22);
    close(p[1]);
    int next;
    std::string text = listing(p[0], &next);
    close(p[0]);
    EXPECT_EQ(text, expected(NBUILTINS));
    EXPECT_EQ(next, 'n');   // nothing of standard input was eaten
    // The counts column is six wide in each of its three forms.
    EXPECT_NE(text.find("\nabs            1-2   absolute value within accuracy b\n"),
              std::string::npos);
    EXPECT_NE(text.find("\nappend         1+    append values to end of list\n"),
              std::string::npos);
    EXPECT_NE(text.find("\nbernoulli      1     Bernoulli number for index a\n"),
              std::string::npos);
    EXPECT_NE(text.find("\nparam          1     value of parameter n (or parameter count if n"
                        "\n\t\t\tis zero)\n"),
              std::string::npos);
}

// A terminal's slave side, with echo off, as standard input; typed() feeds it.
struct Terminal {
    int master = -1, slave = -1;
    Terminal() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
            return;
        slave = open(ptsname(master), O_RDWR | O_NOCTTY);
        termios t;
        if (slave >= 0 && tcgetattr(slave, &t) == 0) {
            t.c_lflag &= ~(tcflag_t)ECHO;
            tcsetattr(slave, TCSANOW, &t);
        }
    }
    ~Terminal() {
        if (slave >= 0)
            close(slave);
        if (master >= 0)
            close(master);
    }
    void typed(const char *s) { ASSERT_EQ(write(master, s, strlen(s)), (ssize_t)strlen(s)); }
};

TEST(ListBuiltins, PausesEvery32RowsOnATerminal) {
    Terminal t;
    if (t.slave < 0)
        GTEST_SKIP() << "no pseudo-terminal";
    // One key for each pause: after rows 33, 65, ..., 289.
    t.typed("abcdefgh\nz\n");
    int next;
    EXPECT_EQ(listing(t.slave, &next), expected(NBUILTINS));
    EXPECT_EQ(next, 'z');   // exactly nine keys were read
}

TEST(ListBuiltins, EscapeEndsTheListing) {
    Terminal t;
    if (t.slave < 0)
        GTEST_SKIP() << "no pseudo-terminal";
    t.typed("a\x1b\nz\n");
    int next;
    EXPECT_EQ(listing(t.slave, &next), expected(65));
    EXPECT_EQ(next, '\n');
}

} // namespace
