// Script search along a path with an extension, the read-once set, and the
// start-up scripts.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "engine/engine.h"
#include "host/host.h"
#include "hostfiles.h"
#include "support/catch.h"

using namespace velk;
using velktest::TempDir;
using velktest::write_file;

namespace {

// The text of the level just pushed, popped again.
std::string popped() {
    std::string s;
    int c;
    while ((c = nextinputchar()) != -1)
        s += char(c);
    closeinput();
    return s;
}

class ScriptSearch : public ::testing::Test {
protected:
    TempDir &d = velktest::keptdir();   // files here enter the read-once set
    void SetUp() override {
        ASSERT_EQ(mkdir((d / "lib").c_str(), 0700), 0);
        ASSERT_EQ(mkdir((d / "sub").c_str(), 0700), 0);
    }
    void TearDown() override { closeallinput(); }
};

TEST_F(ScriptSearch, CandidatesInOrder) {
    velktest::InDir in(d.path());
    // Each candidate holds its own path; removing the winner shows the next one.
    const char *order[] = {"./x", "./x.vlk", "lib/x", "lib/x.vlk"};
    for (const char *f : order)
        write_file(f, f);
    int gone = 0;
    for (const char *f : order) {
        ASSERT_EQ(opensearchfile("x", ".:lib", ".vlk", 0), 0);
        EXPECT_STREQ(inputfilename(), f);
        EXPECT_EQ(popped(), f);
        // moved away, not deleted: its inode stays taken (see keptdir)
        ASSERT_EQ(rename(f, ("gone" + std::to_string(gone++)).c_str()), 0);
    }
    EXPECT_EQ(opensearchfile("x", ".:lib", ".vlk", 0), -1);

    // A name with the extension is not extended again.
    write_file("x.vlk.vlk", "doubled");
    write_file("lib/x.vlk", "lib/x.vlk");
    ASSERT_EQ(opensearchfile("x.vlk", ".:lib", ".vlk", 0), 0);
    EXPECT_EQ(popped(), "lib/x.vlk");
    write_file("x.vlk", "./x.vlk");
    ASSERT_EQ(opensearchfile("x.vlk", ".:lib", ".vlk", 0), 0);
    EXPECT_EQ(popped(), "./x.vlk");

    // Without an extension, or with an empty one, only the name itself.
    write_file("lib/y.vlk", "y.vlk");
    EXPECT_EQ(opensearchfile("y", ".:lib", nullptr, 0), -1);
    EXPECT_EQ(opensearchfile("y", ".:lib", "", 0), -1);
    EXPECT_EQ(inputdepth(), -1);
}

TEST_F(ScriptSearch, NamesAsGiven) {
    velktest::InDir in((d / "sub").c_str());
    write_file(d / "sub/x", "sub/x");
    write_file(d / "x", "../x");
    write_file(d / "lib/x", "lib/x");
    const char *saved = home;
    std::string h = d.path();
    home = h.c_str();
    const std::string abs = d / "x";
    const struct {
        std::string name;
        const char *want;
        const char *path;
    } cases[] = {
        {abs, "../x", "lib"},
        {"~/x", "../x", "lib"},
        {"./x", "sub/x", "../lib"},
        {"../x", "../x", "lib"},
        {"x", "sub/x", ":../lib"},      // an empty element: the name as given
        {"x", "lib/x", "../lib:"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name + " along " + c.path);
        ASSERT_EQ(opensearchfile(c.name.c_str(), c.path, ".vlk", 0), 0);
        EXPECT_EQ(popped(), c.want);
    }
    home = saved;
}

TEST_F(ScriptSearch, ReadOnceKnowsAFileByItsInode) {
    const std::string a = d / "a.vlk", b = d / "lib/b.vlk", other = d / "other.vlk";
    write_file(a, "A");
    ASSERT_EQ(link(a.c_str(), b.c_str()), 0);
    write_file(other, "O");

    // Read without once: registered all the same.
    ASSERT_EQ(opensearchfile("a", d.path().c_str(), ".vlk", 0), 0);
    EXPECT_EQ(popped(), "A");
    // Under its other name, once: nothing is pushed.
    EXPECT_EQ(opensearchfile("b", (d / "lib").c_str(), ".vlk", 1), 1);
    EXPECT_EQ(inputdepth(), -1);
    // Without once it is read again.
    ASSERT_EQ(opensearchfile("b", (d / "lib").c_str(), ".vlk", 0), 0);
    EXPECT_EQ(popped(), "A");
    // Another file is read once, then refused.
    ASSERT_EQ(opensearchfile(other.c_str(), nullptr, nullptr, 1), 0);
    EXPECT_EQ(popped(), "O");
    EXPECT_EQ(opensearchfile(other.c_str(), nullptr, nullptr, 1), 1);

    // Many files: each new one is read once, each old one refused.
    std::vector<std::string> names;
    for (int i = 0; i < 200; i++) {
        names.push_back(d / std::string("m").append(std::to_string(i)));
        write_file(names.back(), std::to_string(i));
        ASSERT_EQ(opensearchfile(names.back().c_str(), nullptr, nullptr, 1), 0);
        EXPECT_EQ(popped(), std::to_string(i));
    }
    for (const std::string &n : names)
        EXPECT_EQ(opensearchfile(n.c_str(), nullptr, nullptr, 1), 1);
    EXPECT_EQ(opensearchfile("a", d.path().c_str(), ".vlk", 1), 1);
}

// ---- start-up scripts

std::vector<std::string> ran;   // "name:text" of each script the reader saw

void fake_reader(int toplevel) {
    EXPECT_EQ(toplevel, 0);
    std::string s = std::string(inputfilename()) + ":";
    int c;
    while ((c = nextinputchar()) != -1)
        s += char(c);
    ran.push_back(s);
}

class StartupScripts : public ::testing::Test {
protected:
    TempDir d;
    const char *savedrc = velkrc;
    void SetUp() override { ran.clear(); }
    void TearDown() override {
        velkrc = savedrc;
        readcommands_hook = readcommands;
        keepgoing_flag = quiet_flag = 0;
        closeallinput();
    }
};

TEST_F(StartupScripts, EachElementInTurn) {
    velktest::InDir in(d.path());
    write_file("a", "1");
    write_file("b", "2");
    std::string longname(1500, 'n');   // no fixed-size copy of an element
    write_file(longname.substr(0, 200), "3");
    std::string longdir;
    for (int i = 0; i < 7; i++) {
        longdir += (i ? "/" : "") + std::string(200, char('a' + i));
        ASSERT_EQ(mkdir(longdir.c_str(), 0700), 0);
    }
    write_file(longdir + "/c", "4");
    std::string rc = "a::missing:b:" + longdir + "/c:";
    velkrc = rc.c_str();
    readcommands_hook = fake_reader;
    const struct {
        int keepgoing, quiet;
        const char *err;
    } cases[] = {
        {0, 0, ""},
        {1, 0, "Unable to open rcfile \"missing\"\n"},
        {1, 1, ""},
        {0, 1, ""},
    };
    for (const auto &c : cases) {
        ran.clear();
        keepgoing_flag = c.keepgoing;
        quiet_flag = c.quiet;
        ::testing::internal::CaptureStderr();
        runstartupfiles();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.err);
        EXPECT_EQ(ran, (std::vector<std::string>{"a:1", "b:2", longdir + "/c:4"}));
        EXPECT_EQ(inputdepth(), -1);
    }
}

TEST_F(StartupScripts, HomeAndRefusals) {
    write_file(d / "rc", "h");
    const char *saved = home;
    std::string h = d.path();
    home = h.c_str();
    velkrc = "~/rc";
    readcommands_hook = fake_reader;
    runstartupfiles();
    EXPECT_EQ(ran, (std::vector<std::string>{"~/rc:h"}));   // the name as opened

    ran.clear();
    perm_read = 0;
    run_state = RUN_RCFILES;
    keepgoing_flag = 1;
    ::testing::internal::CaptureStderr();
    runstartupfiles();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "open of ~/rc mode r - open for read disallowed by -m\n\n"
              "Unable to open rcfile \"~/rc\"\n");
    EXPECT_TRUE(ran.empty());
    perm_read = 1;
    run_state = RUN_ZERO;
    home = saved;
}

TEST_F(StartupScripts, WithoutACommandReader) {
    readcommands_hook = nullptr;
    write_file(d / "rc", "x");
    std::string rc = "::" + (d / "rc");
    velkrc = rc.c_str();
    ASSERT_EQ(openinputstring("ab", 2), 0);
    std::string msg;
    auto run = [] { runstartupfiles(); };
    EXPECT_FALSE(velktest::catching(run, &msg));
    EXPECT_NE(msg.find("readcommands"), std::string::npos) << msg;
    EXPECT_EQ(inputdepth(), 0);   // the script's level is gone again

    // Nothing to run: no reader needed.
    velkrc = ":missing:";
    EXPECT_TRUE(velktest::catching(run));
}

// By default the scripts go through the command reader itself. A quit ends its
// own script only: the host's level below it is still there afterwards.
TEST_F(StartupScripts, ThroughTheCommandReader) {
    write_file(d / "a", "print \"a\"; quit; print \"not\"\nprint \"not either\"\n");
    write_file(d / "b", "print \"b\"\n");
    std::string rc = (d / "a") + ":" + (d / "b");
    velktest::ChildResult r = velktest::run_child([&] {
        libvelk_call_me_first();
        velkrc = rc.c_str();
        run_state = RUN_RCFILES;
        if (openinputstring("host", 4) != 0)
            return 1;
        runstartupfiles();
        std::string rest;
        int c;
        while ((c = nextinputchar()) != -1)
            rest += char(c);
        printf("depth %d, %s\n", inputdepth(), rest.c_str());
        return 0;
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "a\nb\ndepth 0, host\n");
    EXPECT_EQ(r.err, "");
}

} // namespace
