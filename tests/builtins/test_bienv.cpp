// The environment, interpreter-state and hashing builtins through callbuiltin:
// their fatal argument errors, putenv's buffers, sleep's timing and interruption,
// the terminal refusal, the host's arguments, and sha1 of blocks against hashlib.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <sys/time.h>
#include <unistd.h>

#include "bitest.h"
#include "host/pty.h"
#include "host/host.h"
#include "values/block.h"
#include "values/config.h"

using namespace velk;
using namespace velktest;

namespace {

std::string text(const VALUE &v) {
    return v.type == V_STRING ? std::string(v.v_str->text, (size_t)v.v_str->len) : "<not a string>";
}

long number(const VALUE &v) {
    return v.type == V_RATIONAL && qisint(v.v_num) ? qtoi(v.v_num) : -999;
}

// Sets the permission and custom flags for one test and puts them back.
struct Flags {
    int r = perm_read, w = perm_write, x = perm_exec, c = allow_custom;
    ~Flags() {
        perm_read = r;
        perm_write = w;
        perm_exec = x;
        allow_custom = c;
    }
};

TEST(EnvBuiltins, ArgumentErrorsAreFatal) {
    Flags keep;
    perm_exec = 0;
    allow_custom = 1;
    struct {
        const char *name;
        std::function<void(Args &)> make;
        const char *message;
    } cases[] = {
        {"base", [](Args &a) { a.v = {vnum("3")}; }, "Unsupported base"},
        {"base", [](Args &a) { a.v = {vnum("0")}; }, "Unsupported base"},
        {"base", [](Args &a) { a.v = {vnum("-18446744073709551616")}; }, "Unsupported base"},
        {"base", [](Args &a) { a.v = {vnum("4294967312")}; }, "Unsupported base"},   // 2^32 + 16
        {"base2", [](Args &a) { a.v = {vnum("-16")}; }, "Unsupported base"},
        {"argv", [](Args &a) { a.v = {vnum("-1")}; }, "argv argument must be a integer [0,2^31)"},
        {"argv", [](Args &a) { a.v = {vnum("2147483648")}; }, "argv argument must be a integer [0,2^31)"},
        {"argv", [](Args &a) { a.v = {vnum("1/2")}; }, "argv argument must be a integer [0,2^31)"},
        {"argv", [](Args &a) { a.v = {vstr("1")}; }, "argv argument must be a integer [0,2^31)"},
        {"getenv", [](Args &a) { a.v = {vnum("1")}; }, "Non-string argument for getenv"},
        {"putenv", [](Args &a) { a.v = {vnum("1")}; }, "Non-string argument for putenv"},
        {"putenv", [](Args &a) { a.v = {vstr("A"), vnull()}; }, "Non-string argument for putenv"},
        {"putenv", [](Args &a) { a.v = {vstr("NOEQUALS")}; }, "putenv single arg string missing ="},
        {"putenv", [](Args &a) { a.v = {vstr("=x")}; }, "malloced_putenv = is first character in string!!"},
        {"putenv", [](Args &a) { a.v = {vstr(""), vstr("x")}; }, "malloced_putenv = is first character in string!!"},
        {"system", [](Args &a) { a.v = {vnum("1")}; }, "Non-string argument for system"},
        {"system", [](Args &a) { a.v = {vstr("true")}; }, "execution disallowed by -m"},
        {"custom", [](Args &a) { a.v = {vnum("1")}; }, "custom: 1st arg not a string name"},
    };
    for (auto &c : cases) {
        Args a;
        c.make(a);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fatalof([&] { call(c.name, a); }), c.message);
    }
}

// glibc keeps the heap's in-use total; it must not grow with the calls.
size_t heapinuse() {
    return mallinfo2().uordblks;
}

TEST(EnvBuiltins, PutenvOnOneNameKeepsMemoryFlat) {
    Args a{vstr("VELK_TEST_FLAT"), vstr(std::string(200, 'v').c_str())};
    for (int i = 0; i < 100; i++) {
        VALUE r = call("putenv", a);
        freevalue(&r);
    }
    size_t before = heapinuse();
    for (int i = 0; i < 100000; i++) {
        VALUE r = call("putenv", a);
        ASSERT_EQ(number(r), 0);
    }
    EXPECT_LT(heapinuse(), before + 4096);
    EXPECT_EQ(std::string(getenv("VELK_TEST_FLAT")), std::string(200, 'v'));
}

// Names set through the table's growth stay readable, each with its last value, and
// the buffers a redefinition replaced are gone without the environment noticing.
TEST(EnvBuiltins, PutenvAcrossTheTablesGrowth) {
    for (int round = 0; round < 3; round++) {
        for (int i = 0; i < 35; i++) {
            std::string name = "VELK_TEST_N" + std::to_string(i);
            std::string value = std::to_string(round * 100 + i);
            Args a = round == 1 ? Args{vstr((name + "=" + value).c_str())}
                                : Args{vstr(name.c_str()), vstr(value.c_str())};
            VALUE r = call("putenv", a);
            EXPECT_EQ(number(r), 0);
        }
    }
    for (int i = 0; i < 35; i++) {
        std::string name = "VELK_TEST_N" + std::to_string(i);
        Args g{vstr(name.c_str())};
        VALUE r = call("getenv", g);
        EXPECT_EQ(text(r), std::to_string(200 + i));
        freevalue(&r);
    }
    // A host's own setenv takes the name over; the buffer it replaced is ours to free.
    setenv("VELK_TEST_N3", "host", 1);
    Args again{vstr("VELK_TEST_N3"), vstr("script")};
    VALUE r = call("putenv", again);
    EXPECT_EQ(number(r), 0);
    EXPECT_STREQ(getenv("VELK_TEST_N3"), "script");
}

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// A fraction is slept in steps of 2^-20 seconds: one half is 524288 microseconds.
TEST(EnvBuiltins, SleepOfAFraction) {
    Args a{vnum("1/2")};
    auto t0 = std::chrono::steady_clock::now();
    VALUE r = call("sleep", a);
    double took = seconds(t0);
    EXPECT_EQ(r.type, V_NULL);
    EXPECT_GE(took, 0.524288);
    EXPECT_LT(took, 1.5);
}

void noop(int) {}

// An interrupted sleep of whole seconds gives the seconds left.
TEST(EnvBuiltins, SleepCutShortGivesTheSecondsLeft) {
    struct sigaction sa {}, old {};
    sa.sa_handler = noop;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGALRM, &sa, &old);
    struct itimerval it {};
    it.it_value.tv_usec = 100000;
    setitimer(ITIMER_REAL, &it, nullptr);
    Args a{vnum("3")};
    auto t0 = std::chrono::steady_clock::now();
    VALUE r = call("sleep", a);
    EXPECT_LT(seconds(t0), 1.0);
    long left = number(r);
    EXPECT_TRUE(left == 2 || left == 3) << left;
    sigaction(SIGALRM, &old, nullptr);
}

// On a terminal the builtin gives null and leaves descriptor 0 in character mode;
// off one, error value 10361.
TEST(EnvBuiltins, VelkTty) {
    Pty p;
    NEED_PTY(p);
    int saved = dup(0);
    Args none;
    dup2(p.fd, 0);
    VALUE on = call("velk_tty", none);
    termios t = p.now();
    orig_tty(0);
    int fd = open("/dev/null", O_RDONLY);
    dup2(fd, 0);
    close(fd);
    VALUE off = call("velk_tty", none);
    dup2(saved, 0);
    close(saved);
    EXPECT_EQ(on.type, V_NULL);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);
    EXPECT_EQ(t.c_cc[VMIN], 1);
    EXPECT_EQ(off.type, -10361);
}

// argv under the host's convention: the count takes the program name in.
TEST(EnvBuiltins, ArgvReachesEveryArgument) {
    char one[] = "one", two[] = "", three[] = "three";
    char *args[] = {one, two, three};
    int oldc = script_argc;
    char **oldv = script_argv;
    char *old0 = argv0_name;
    script_argc = 4;
    script_argv = args;
    argv0_name = nullptr;
    struct {
        const char *n;
        int type;
        const char *text;
    } cases[] = {
        {"0", V_NULL, nullptr}, {"1", V_STRING, "one"}, {"2", V_STRING, ""},
        {"3", V_STRING, "three"}, {"4", V_NULL, nullptr}, {"2147483647", V_NULL, nullptr},
    };
    for (auto &c : cases) {
        Args a{vnum(c.n)};
        VALUE r = call("argv", a);
        EXPECT_EQ(r.type, c.type) << c.n;
        if (c.text != nullptr) {
            EXPECT_EQ(text(r), c.text) << c.n;
        }
        freevalue(&r);
    }
    Args none;
    VALUE r = call("argv", none);
    EXPECT_EQ(number(r), 4);
    char prog[] = "prog";
    argv0_name = prog;
    Args zero{vnum("0")};
    r = call("argv", zero);
    EXPECT_EQ(text(r), "prog");
    freevalue(&r);
    script_argc = oldc;
    script_argv = oldv;
    argv0_name = old0;
}

// Strings of the host are copies: the script's value does not change with them.
TEST(EnvBuiltins, HostTextsAreCopies) {
    Args none;
    strcpy(cmdbuf, "velk -q script");
    VALUE c = call("cmdbuf", none);
    strcpy(cmdbuf, "changed");
    EXPECT_EQ(text(c), "velk -q script");
    freevalue(&c);
    cmdbuf[0] = '\0';
    VALUE v = call("version", none);
    EXPECT_EQ(text(v), version());
    EXPECT_NE(v.v_str->text, version());
    freevalue(&v);
    VALUE p = call("velkpath", none);
    EXPECT_EQ(text(p), velkpath);
    freevalue(&p);
}

TEST(EnvBuiltins, Clocks) {
    Args none;
    time_t before = time(nullptr);
    VALUE t = call("time", none);
    EXPECT_GE(number(t), (long)before);
    EXPECT_LE(number(t), (long)before + 2);
    freevalue(&t);
    VALUE c = call("ctime", none);
    ASSERT_EQ(c.type, V_STRING);
    EXPECT_EQ(c.v_str->len, 25);
    EXPECT_EQ(c.v_str->text[24], '\n');
    freevalue(&c);
    // Processor times are exact microseconds, and the total is the sum of its parts
    // within the time between the three readings.
    volatile double spin = 0;
    for (int i = 0; i < 3000000; i++)
        spin = spin + i;
    VALUE u = call("usertime", none), s = call("systime", none), r = call("runtime", none);
    for (VALUE *v : {&u, &s, &r}) {
        ASSERT_EQ(v->type, V_RATIONAL);
        EXPECT_FALSE(qisneg(v->v_num));
        NUMBER *den = qden(v->v_num);
        EXPECT_EQ(1000000 % qtoi(den), 0);
        qrelease(den);
    }
    NUMBER *sum = qqadd(u.v_num, s.v_num);
    NUMBER *gap = qsub(r.v_num, sum);
    EXPECT_FALSE(qisneg(gap));
    EXPECT_TRUE(qrel(gap, &_qone_) < 0);
    qrelease(sum);
    qrelease(gap);
    EXPECT_TRUE(qispos(u.v_num));
    for (VALUE *v : {&u, &s, &r})
        freevalue(v);
}

// sha1 of octet blocks is the digest of their octets, hashlib's for these lengths
// (the blocks hold i * 7 + 3 for each position i).
TEST(EnvBuiltins, Sha1OfBlocksAgainstHashlib) {
    struct {
        long len;
        const char *digest;   // decimal
    } cases[] = {
#include "sha1_blocks.inc"
    };
    for (auto &c : cases) {
        BLOCK *b = blkalloc(c.len, 0);
        for (long i = 0; i < c.len; i++)
            b->data[i] = (OCTET)(i * 7 + 3);
        VALUE bv{};
        bv.type = V_OCTET_BLOCK;
        bv.v_block = b;
        Args a{bv};
        VALUE st = call("sha1", a);
        ASSERT_EQ(st.type, V_HASH_STATE);
        Args s{st};
        VALUE d1 = call("sha1", s);
        VALUE d2 = call("sha1", s);   // the state is left as it was
        ZVALUE want;
        atoz(c.digest, &want);
        EXPECT_EQ(zcmp(d1.v_num->num, want), 0) << c.len;
        EXPECT_EQ(qcmp(d1.v_num, d2.v_num), 0) << c.len;
        zrelease(want);
        freevalue(&d1);
        freevalue(&d2);
    }
}

} // namespace
