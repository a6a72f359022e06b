// The command reader's pieces that script cases cannot reach: the words of a
// file name as the commands read them, and the abort path without a host.
#include <gtest/gtest.h>

#include "etest.h"
#include "host/host.h"
#include "support/confcopy.h"

using namespace velk;

namespace {

struct Reader : ::testing::Test {
    velktest::ConfCopy cc;
    void SetUp() override {
        closeallinput();
        resetscanner();
    }
    void TearDown() override {
        closeallinput();
        resetscanner();
    }
};

void setglobal(const char *name, VALUE v) {
    GLOBALSYM *sp = findglobal(name);
    if (sp == nullptr)
        sp = addglobal(name, 0);
    freevalue(&sp->value);
    sp->value = v;
}

// What readfilename gives for the start of a line, and the token it leaves.
TEST_F(Reader, FileNames) {
    setglobal("fname", etest::vstr("from a global"));
    const struct {
        const char *text;
        bool onceflag;     // a read-once flag is offered
        int rc;
        const char *name;  // when rc is 0
        int once;
        int next;          // the token read after it
    } cases[] = {
        {"a/b.vlk c\n", true, 0, "a/b.vlk", 0, TOK_SYMBOL},
        {"\"with space\"\n", false, 0, "with space", 0, TOK_NEWLINE},
        {"-once x\n", true, 0, "x", 1, TOK_NEWLINE},
        {"-once x\n", false, 0, "-once", 0, TOK_SYMBOL},     // only read names know -once
        {"$fname\n", false, 0, "from a global", 0, TOK_NEWLINE},
        {"\n", true, 1, nullptr, 0, TOK_NEWLINE},
        {"(x)\n", true, 0, "(x)", 0, TOK_NEWLINE},           // a word runs to white space
        {"; x\n", true, -1, nullptr, 0, TOK_SEMI},
        {"", true, -1, nullptr, 0, TOK_EOF},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        closeallinput();
        resetscanner();
        ASSERT_EQ(openinputstring(c.text, (long)strlen(c.text)), 0);
        static char name[MAXCMD + 1];
        name[0] = '\0';
        int once = 7;
        int rc = readfilename(name, c.onceflag ? &once : nullptr);
        EXPECT_EQ(rc, c.rc);
        if (c.rc == 0) {
            EXPECT_STREQ(name, c.name);
        }
        if (c.onceflag) {
            EXPECT_EQ(once, c.once);
        }
        settokenmode(TM_NEWLINES);
        EXPECT_EQ(nexttoken(), c.next);
    }
}

// A $name needs a global that holds a string: anything else is fatal.
TEST_F(Reader, FileNameGlobalsThatAreNotStrings) {
    setglobal("num", etest::vnum("5"));
    const struct {
        const char *text, *message;
    } cases[] = {
        {"$nosuchglobal\n", "no such global variable"},
        {"$num\n", "a filename variable must be a string"},
    };
    for (const auto &c : cases) {
        closeallinput();
        resetscanner();
        openinputstring(c.text, (long)strlen(c.text));
        static char name[MAXCMD + 1];
        EXPECT_EQ(etest::fatal([] { readfilename(name, nullptr); }), c.message) << c.text;
    }
}

// An abort with no host's jump buffer armed ends the process, shut down.
TEST_F(Reader, AbortWithoutAHostExits) {
    EXPECT_EXIT(
        {
            openinputstring("x = 1; abort\nx = 2\n", 19);
            readcommands(0);
        },
        ::testing::ExitedWithCode(30), "^velk_scanerr_jmpbuf not setup, exiting code 30\n$");
}

} // namespace
