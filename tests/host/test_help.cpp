// The help viewer in forked children, with fixture help directories and a
// fixture pager that marks its output and says whether it started with SIGPIPE
// ignored: names and aliases, the checks on names, permissions, comment lines,
// and pagers that quit early, fail or cannot be started.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "builtins/custom/custom.h"
#include "host/host.h"
#include "hostfiles.h"
#include "values/str.h"

using namespace velk;
using velktest::ChildResult;
using velktest::TempDir;
using velktest::write_file;

namespace {

// The fixture pager reads SigIgn, the hexadecimal mask of ignored signals in its own /proc status,
// and prints a marker line that says whether the tested bit is set. It then execs cat, so the
// topic follows the marker unchanged. An expected "<pager>" therefore shows that the pager starts
// without the ignore that help() sets in the child.
const char *const kPagerScript =
    "ign=$(sed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status)\n"
    "if [ $(( 0x$ign & 4096 )) -ne 0 ]; then echo '<pager, SIGPIPE ignored>'; else echo '<pager>'; fi\n"
    "exec cat\n";

class Help : public ::testing::Test {
protected:
    TempDir d;
    // These initializers use d, which works only because d is declared first and members are
    // initialized in declaration order.
    std::string helpdir = d / "help", custdir = d / "custhelp", pagercmd;

    void SetUp() override {
        ASSERT_EQ(mkdir(helpdir.c_str(), 0700), 0);
        ASSERT_EQ(mkdir(custdir.c_str(), 0700), 0);
        // The etc subdirectory lets the test show that the name "/etc/passwd" resolves to
        // helpdir/etc/passwd, not to the system file.
        ASSERT_EQ(mkdir((helpdir + "/etc").c_str(), 0700), 0);
        write_file(d / "pager.sh", kPagerScript);
        // The script runs through sh, so it needs no execute bit.
        pagercmd = "sh " + (d / "pager.sh");
        // "both" exists in both directories to show which one wins. ".hidden" really exists, so
        // its refusal comes from the name check and not from its absence. "comments" and "mixed"
        // exercise the dropping of lines that start with '#'.
        const struct {
            std::string path, text;
        } files[] = {
            {helpdir + "/help", "general help\n"},
            {helpdir + "/address", "about addresses\n"},
            {helpdir + "/command", "commands\n"},
            {helpdir + "/copyright", "the file, not the notice\n"},
            {helpdir + "/both", "from the help directory\n"},
            {custdir + "/both", "from the custom directory\n"},
            {custdir + "/custonly", "custom topic\n"},
            {helpdir + "/etc/passwd", "inside the help directory\n"},
            {custdir + "/.hidden", "hidden\n"},
            {helpdir + "/comments", "# one\n#two\n#\n"},
            {helpdir + "/mixed", "# head\ntext\n  # not a comment\n#tail\nmore"},
        };
        for (const auto &f : files)
            write_file(f.path, f.text);
    }

    // givehelp(name) in a child, with SIGPIPE ignored as the library has it.
    ChildResult help(const char *name, const std::string &pagertext, int read = 1, int exec = 1) {
        return velktest::run_child([&] {
            signal(SIGPIPE, SIG_IGN);
            // The library globals hold pointers into the fixture's strings, which live as long as
            // the forked child runs.
            velkhelpdir = helpdir.c_str();
            velkcustomhelpdir = custdir.c_str();
            // An empty pager string shows the topic without any pager, as LongLines and the "no
            // pager" case rely on.
            pager = pagertext.c_str();
            perm_read = read;
            perm_exec = exec;
            givehelp(name);
            // The pager is reaped, and the library still ignores SIGPIPE.
            struct sigaction now {};
            sigaction(SIGPIPE, nullptr, &now);
            // With WNOHANG, waitpid gives -1 with ECHILD only when no child is left at all. A
            // pager still running would give 0, and an unreaped one its pid. So status 0 proves
            // that givehelp reaped the pager and left SIGPIPE ignored.
            return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD && now.sa_handler == SIG_IGN ? 0 : 1;
        });
    }
};

TEST_F(Help, Names) {
    // The null name and "velk" both give the general topic, and "=" and "define" are aliases for
    // other files. An unknown name prints nothing on either stream. Names with "..", names with a
    // component starting with a dot, and names with a character outside the accepted set are
    // refused on standard error.
    const struct {
        const char *name;
        std::string out, err;
    } cases[] = {
        {nullptr, "<pager>\ngeneral help\n", ""},
        {"velk", "<pager>\ngeneral help\n", ""},
        {"=", "<pager>\nabout addresses\n", ""},
        {"define", "<pager>\ncommands\n", ""},
        {"both", "<pager>\nfrom the help directory\n", ""},
        {"custonly", "<pager>\ncustom topic\n", ""},
        {"/etc/passwd", "<pager>\ninside the help directory\n", ""},
        {"comments", "<pager>\n", ""},
        {"mixed", "<pager>\ntext\n  # not a comment\nmore", ""},
        {"nosuch", "", ""},
        {"../x", "", "bad help name\n"},
        {"x/..", "", "bad help name\n"},
        {".hidden", "", "bad help name\n"},
        {"etc/.x", "", "bad help name\n"},
        {"a b", "", "bogus char in help name\n"},
        {"a;id", "", "bogus char in help name\n"},
        {"$(id)", "", "bogus char in help name\n"},
        {"a\\b", "", "bogus char in help name\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        // Each name runs in its own child, so globals and signal state set by one case cannot
        // reach the next. Status 0 also carries help()'s reaping check.
        ChildResult r = help(c.name, pagercmd);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
}

TEST_F(Help, CopyrightIsTheNotice) {
    for (const char *name : {"copyright", "Copyleft", "COPYRIGHT"}) {
        SCOPED_TRACE(name);
        ChildResult r = help(name, pagercmd);
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find("Copyright"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("<pager"), std::string::npos);
        EXPECT_EQ(r.out.find("the file"), std::string::npos);
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(Help, NeedsReadAndExec) {
    const int perms[][2] = {{0, 1}, {1, 0}, {0, 0}};
    for (const auto &p : perms) {
        for (const char *name : {"help", "copyright", "../x"}) {
            SCOPED_TRACE(std::string(name) + " read " + std::to_string(p[0]) + " exec " + std::to_string(p[1]));
            ChildResult r = help(name, pagercmd, p[0], p[1]);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, "sorry, help is only allowed with -m mode 5 or 7\n");
        }
    }
}

// Only a piece of the file that starts a line can be a comment, and a comment
// line goes whole, however long.
TEST_F(Help, LongLines) {
    // This line is 1500 octets long and its '#' sits at offset 1023, mid-line, so the line must be
    // kept. The hidden lines are one octet longer and must vanish whole.
    std::string shown = std::string(1023, 'a') + "#" + std::string(476, 'b') + "\n";
    std::string hidden = "#" + std::string(1500, 'c') + "\n";
    write_file(helpdir + "/long", hidden + shown + hidden + "end\n");
    ChildResult r = help("long", "");
    EXPECT_EQ(r.out, shown + "end\n");

    // Octets go to the pager as they are, NULs too.
    write_file(helpdir + "/nul", std::string("a\0b\n#\0c\nd\n", 10));
    // The line "#\0c" is dropped whole, octets after its NUL included, while "a\0b" keeps its NUL.
    r = help("nul", "");
    EXPECT_EQ(r.out, std::string("a\0b\nd\n", 6));
}

TEST_F(Help, Pagers) {
    // The topic is at least 1 MiB, far more than a pipe holds at once, so givehelp is still
    // writing when an early-quitting pager closes its end.
    std::string big = "first line\n";
    while (big.size() < (1u << 20))
        big += "another line of a long topic, another line of a long topic\n";
    write_file(helpdir + "/big", big);
    // "echo" prints only a newline, which shows that the topic name is not appended to the pager
    // command. The empty err for "head" and "true" means the closed pipe gives no complaint.
    const struct {
        const char *name;
        const char *topic;
        std::string pager;
        std::string out;
    } cases[] = {
        {"no pager", "address", "", "about addresses\n"},
        {"head quits early", "big", "head -1", "first line\n"},
        {"a pipeline quits early, quietly", "big", "cat | head -1", "first line\n"},
        {"the pager quits at once", "big", "true", ""},
        {"the topic never reaches the shell", "address", "echo", "\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ChildResult r = help(c.topic, c.pager);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
    }
    // A pager command the shell cannot find shows nothing. The command's name appears on standard
    // error, and the child still ends normally.
    ChildResult r = help("big", "nosuchpager-velk");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("nosuchpager-velk"), std::string::npos) << r.err;
}

TEST_F(Help, NoPipeForThePager) {
    ChildResult r = velktest::run_child([&] {
        velkhelpdir = helpdir.c_str();
        pager = "cat";
        // The topic's file takes the lowest free descriptor, the pipe finds none.
        int low = dup(0);
        close(low);
        // With a limit of low + 2, only descriptors low and low + 1 are usable. The topic's file
        // takes low, and the pipe's two ends find only one free slot. For example, with low 3 the
        // limit is 5, the file takes 3, and the pipe fails with only 4 left.
        rlimit lim{rlim_t(low + 2), rlim_t(low + 2)};
        setrlimit(RLIMIT_NOFILE, &lim);
        givehelp("help");
        return 0;
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "unable form pipe to pager: cat");
}

// Script text that the reader has buffered from standard input survives a
// help page.
TEST_F(Help, StandardInputIsNotFlushed) {
    ChildResult r = velktest::run_child([&] {
        int fds[2];
        // Status 2 separates a setup failure from the 1 that means lost input.
        if (pipe(fds) != 0 || write(fds[1], "abc\ndef\n", 8) != 8)
            return 2;
        close(fds[1]);
        dup2(fds[0], 0);
        close(fds[0]);
        velkhelpdir = helpdir.c_str();
        pager = "";
        // Reading one character fills stdin's buffer with all eight octets from the pipe. Since
        // the write end is closed, the remaining seven can come only from that buffer, so
        // discarding it would lose them.
        int c = getchar();
        givehelp("help");
        std::string rest(1, char(c));
        while ((c = getchar()) != EOF)
            rest += char(c);
        return rest == "abc\ndef\n" ? 0 : 1;
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "general help\n");
}

// The custom function help shows topics under "custhelp/" of either directory.
TEST_F(Help, CustomTopics) {
    ASSERT_EQ(mkdir((custdir + "/custhelp").c_str(), 0700), 0);
    write_file(custdir + "/custhelp/help", "custom functions\n");
    write_file(custdir + "/custhelp/argv", "about argv\n");
    ChildResult r = velktest::run_child([&] {
        velkhelpdir = helpdir.c_str();
        velkcustomhelpdir = custdir.c_str();
        pager = "";
        VALUE arg{};
        arg.type = V_STRING;
        arg.v_str = makenewstring("argv");
        VALUE *args[] = {&arg};
        // callcustom shows the "argv" topic, then customhelp(nullptr) shows the custom "help"
        // topic, which gives the expected order of the two texts. help returns a null value.
        VALUE v = callcustom("help", 1, args);
        customhelp(nullptr);
        freevalue(&arg);
        return v.type == V_NULL ? 0 : 1;
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "about argv\ncustom functions\n");
}

} // namespace
