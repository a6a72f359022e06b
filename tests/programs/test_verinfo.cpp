// verinfo run as a child process: each command line, release files of every
// kind, usage errors and write failures, with exact output and status.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "support/subprocess.h"

using velktest::ProcResult;
using velktest::run_process;
using velktest::StdoutTo;

namespace {

// The binary under test comes from a build-time path, so these tests always run the freshly built
// tool as a separate process.
const std::string tool = VELK_VERINFO_PATH;
// Assembled from the same build macros the tool is compiled with: -V must print this three-part
// version, while a bare run prints v4.
const std::string v3 = std::to_string(VELK_MAJOR_VER) + "." + std::to_string(VELK_MINOR_VER) +
                       "." + std::to_string(VELK_SUBMINOR_VER);
// The four-part version adds the patch number; -r prefixes the release line with it.
const std::string v4 = v3 + "." + std::to_string(VELK_PATCH_VER);

class VerinfoTest : public ::testing::Test {
protected:
    // A private temporary directory per test, made in SetUp and removed in TearDown, so release
    // files never collide between tests.
    std::string dir;

    void SetUp() override {
        // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array.
        // ASSERT_NE in SetUp stops the test when the directory cannot be made.
        char tmpl[] = "/tmp/verinfo-test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        // The path is wrapped in single quotes for the shell.
        std::string cmd = "rm -rf '" + dir + "'";
        EXPECT_EQ(system(cmd.c_str()), 0);
    }
    // Writes the content byte for byte, with no newline added, and returns the full path. When
    // fopen fails it records a failure but still returns the path.
    std::string file(const std::string &name, const std::string &content) {
        std::string path = dir + "/" + name;
        FILE *f = fopen(path.c_str(), "w");
        EXPECT_NE(f, nullptr);
        if (f) {
            fwrite(content.data(), 1, content.size(), f);
            fclose(f);
        }
        return path;
    }
    // Puts "verinfo" in argv[0], so every expected message names the program that way; `to`
    // chooses where the child's standard output goes.
    ProcResult run(const std::vector<std::string> &args, StdoutTo to = StdoutTo::Capture) {
        std::vector<std::string> argv{"verinfo"};
        argv.insert(argv.end(), args.begin(), args.end());
        return run_process(tool, argv, to);
    }
};

TEST_F(VerinfoTest, VersionTextsAreTheBuildNumbers) {
    // With no arguments the tool prints the four-part version; -V prints the three-part one. Both
    // end in a newline and leave stderr empty.
    ProcResult r = run({});
    EXPECT_EQ(r.out, v4 + "\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);

    r = run({"-V"});
    EXPECT_EQ(r.out, v3 + "\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

TEST_F(VerinfoTest, ReleaseLine) {
    // 1500 characters are more than the tool keeps: the "long" case expects only the first 1023.
    const std::string longline(1500, 'x');
    // Only the first line is printed, cut at '\n' alone: spaces and a trailing '\r' survive, and a
    // missing final newline changes nothing. With exactly 1023 characters the following "next"
    // line must still not appear.
    const struct {
        const char *name;
        std::string content;
        std::string line;   // what -R prints before its newline
    } cases[] = {
        {"beta", "beta\n", "beta"},
        {"no-newline", "beta", "beta"},
        {"two-lines", "beta\nsecond line\n", "beta"},
        {"empty-first-line", "\nsecond\n", ""},
        {"spaces-kept", " rc 2 \r\n", " rc 2 \r"},
        {"long", longline + "\n", std::string(1023, 'x')},
        {"exactly-1023", std::string(1023, 'y') + "\nnext\n", std::string(1023, 'y')},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = file(c.name, c.content);

        ProcResult r = run({"-R", path});
        EXPECT_EQ(r.out, c.line + "\n");
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);

        // -r prints the four-part version, a dash, then the same line, as in "<v4>-beta".
        r = run({"-r", path});
        EXPECT_EQ(r.out, v4 + "-" + c.line + "\n");
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
    }
}

TEST_F(VerinfoTest, UnreadableReleaseFile) {
    // Each option has its own status: an open failure gives 71 for -r and 73 for -R, and a read
    // failure gives 72 and 74. An empty file counts as a read failure with errno 0, and a
    // directory opens but fails to read with EISDIR.
    const std::string empty = file("empty", "");
    const std::string missing = dir + "/missing";
    const struct {
        const char *opt;
        std::string path;
        const char *what;
        int err;
        int status;
    } cases[] = {
        {"-r", empty, "read", 0, 72},
        {"-R", empty, "read", 0, 74},
        {"-r", missing, "open", ENOENT, 71},
        {"-R", missing, "open", ENOENT, 73},
        {"-r", dir, "read", EISDIR, 72},
        {"-R", dir, "read", EISDIR, 74},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.opt) + " " + c.path);
        ProcResult r = run({c.opt, c.path});
        EXPECT_EQ(r.out, "");
        // The message has the form "verinfo: cannot <open|read> <path>: <strerror>". For the empty
        // file this includes strerror(0).
        EXPECT_EQ(r.err, std::string("verinfo: cannot ") + c.what + " " + c.path + ": " +
                             strerror(c.err) + "\n");
        EXPECT_EQ(r.status, c.status);
    }
}

TEST_F(VerinfoTest, AnyOtherCommandLineIsAUsageError) {
    const std::string release = file("release", "beta\n");
    // Every form not listed in the usage line is rejected with status 75 and nothing on stdout.
    // This covers a repeated or unknown option, a missing or extra argument, an empty argument and
    // "--".
    const std::vector<std::vector<std::string>> cases = {
        {"-x"},
        {"-v"},
        {"-R"},
        {"-r"},
        {"-V", "-V"},
        {"-V", release},
        {release},
        {"-x", release},
        {"-R", release, "extra"},
        {"-r", release, "-V"},
        {""},
        {"--", "-V"},
    };
    for (const auto &args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        ProcResult r = run(args);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "usage: verinfo [-V] [-R release_file] [-r release_file]\n");
        EXPECT_EQ(r.status, 75);
    }
}

TEST_F(VerinfoTest, MessagesNameTheProgramAsInvoked) {
    // argv[0] is echoed exactly as given, directory part included, in both usage and open-failure
    // messages.
    ProcResult r = run_process(tool, {"/opt/tools/vi", "-x"});
    EXPECT_EQ(r.err, "usage: /opt/tools/vi [-V] [-R release_file] [-r release_file]\n");
    EXPECT_EQ(r.status, 75);

    r = run_process(tool, {"vi", "-R", dir + "/none"});
    EXPECT_EQ(r.err, "vi: cannot open " + dir + "/none: " + strerror(ENOENT) + "\n");
    EXPECT_EQ(r.status, 73);
}

TEST_F(VerinfoTest, FailedWriteIsNotSuccess) {
    const std::string release = file("release", "beta\n");
    const std::vector<std::vector<std::string>> cmds = {{}, {"-V"}, {"-R", release}, {"-r", release}};
    const struct {
        StdoutTo to;
        int err;
    } sinks[] = {{StdoutTo::DevFull, ENOSPC}, {StdoutTo::ClosedPipe, EPIPE}};
    for (const auto &s : sinks) {
        for (const auto &args : cmds) {
            SCOPED_TRACE(::testing::PrintToString(args));
            ProcResult r = run(args, s.to);
            EXPECT_EQ(r.err, std::string("verinfo: cannot write standard output: ") +
                                 strerror(s.err) + "\n");
            EXPECT_EQ(r.status, 76);
        }
    }
}

} // namespace
