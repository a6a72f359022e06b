// The input stack: string, file and terminal levels, push-back and line counts,
// the depth limit, whole lines, and terminal lines with their "!" escape.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/host.h"
#include "hostfiles.h"
#include "support/catch.h"
#include "values/config.h"

using namespace velk;
using velktest::TempDir;

namespace {

// Every character of the top level up to its end, then one more read.
std::vector<int> drain() {
    // The loop swallows the first -1 without keeping it; the value pushed after the loop is a
    // second read past the end, so every expected list ends in -1 for that extra read.
    std::vector<int> v;
    int c;
    while ((c = nextinputchar()) != -1)
        v.push_back(c);
    v.push_back(nextinputchar());
    return v;
}

class InputStack : public ::testing::Test {
protected:
    // Closing every level after each test keeps an assertion that stops a test early from leaving
    // levels open for the next.
    void TearDown() override { closeallinput(); }
};

TEST_F(InputStack, StringLevelsGiveEveryOctet) {
    const struct {
        std::string text;
        std::vector<int> want;
    } cases[] = {
        {"abc", {'a', 'b', 'c', -1}},
        {std::string("a\0b", 3), {'a', 0, 'b', -1}},
        {"\xff\x80z", {255, 128, 'z', -1}},   // 0xff is data, not the end
        {"", {-1}},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(openinputstring(c.text.data(), long(c.text.size())), 0);
        std::vector<int> got = drain();
        // A third read past the end, so each case expects one more -1 than its table entry lists.
        got.push_back(nextinputchar());   // stays at the end
        std::vector<int> want = c.want;
        want.push_back(-1);
        EXPECT_EQ(got, want);
        closeinput();
    }
    // Only length octets are copied; the level owns its copy.
    char buf[] = "xyzw";
    // Only 2 octets are taken, so "z" never appears, and changing buf afterwards does not change
    // what is read.
    ASSERT_EQ(openinputstring(buf, 2), 0);
    buf[0] = 'Q';
    EXPECT_EQ(drain(), (std::vector<int>{'x', 'y', -1}));
}

TEST_F(InputStack, BadStringArguments) {
    EXPECT_EQ(openinputstring("abc", -1), -1);
    EXPECT_EQ(openinputstring(nullptr, 3), -2);
    // Neither bad call pushed a level: depth -1 means the stack is empty.
    EXPECT_EQ(inputdepth(), -1);
}

TEST_F(InputStack, EmptyStack) {
    EXPECT_EQ(nextinputchar(), -1);
    unreadinputchar();
    EXPECT_EQ(nextinputchar(), -1);
    EXPECT_EQ(inputdepth(), -1);
    EXPECT_EQ(inputfilename(), nullptr);
    EXPECT_EQ(inputlinenumber(), 1);
    EXPECT_EQ(inputstream(), nullptr);
    EXPECT_EQ(inputfromterminal(), 1);
    EXPECT_EQ(nextinputline(), nullptr);
    closeinput();   // nothing to pop
}

TEST_F(InputStack, PushBackAndLineNumbers) {
    ASSERT_EQ(openinputstring("a\nb\n", 4), 0);
    EXPECT_EQ(inputlinenumber(), 1);
    EXPECT_EQ(nextinputchar(), 'a');
    unreadinputchar();
    // Push-back holds one character; the second unread has no effect, so 'a' is read once more,
    // not twice.
    unreadinputchar();   // one character deep
    EXPECT_EQ(nextinputchar(), 'a');
    EXPECT_EQ(nextinputchar(), '\n');
    EXPECT_EQ(inputlinenumber(), 2);
    unreadinputchar();   // a newline pushed back lowers the count ...
    EXPECT_EQ(inputlinenumber(), 1);
    EXPECT_EQ(nextinputchar(), '\n');   // ... and reading it again raises it
    EXPECT_EQ(inputlinenumber(), 2);
    EXPECT_EQ(nextinputchar(), 'b');
    EXPECT_EQ(nextinputchar(), '\n');
    EXPECT_EQ(inputlinenumber(), 3);
    EXPECT_EQ(nextinputchar(), -1);
    // After the end, push-back leaves the end in place and the line count unchanged at 3.
    unreadinputchar();   // the end pushed back is the end again
    EXPECT_EQ(nextinputchar(), -1);
    EXPECT_EQ(inputlinenumber(), 3);
}

TEST_F(InputStack, LevelsNestAndReportTheTop) {
    TempDir d;
    velktest::write_file(d / "s", "f1\n");
    const std::string name = d / "s";
    ASSERT_EQ(openinputstring("outer", 5), 0);
    EXPECT_EQ(nextinputchar(), 'o');
    ASSERT_EQ(openinputfile(name.c_str()), 0);
    // Depth counts from 0: the string level is 0 and the file above it is 1.
    EXPECT_EQ(inputdepth(), 1);
    EXPECT_STREQ(inputfilename(), name.c_str());
    EXPECT_NE(inputstream(), nullptr);
    EXPECT_EQ(inputfromterminal(), 0);
    ASSERT_EQ(openinputtty(), 0);
    EXPECT_EQ(inputfromterminal(), 1);
    EXPECT_EQ(inputfilename(), nullptr);
    EXPECT_EQ(inputstream(), nullptr);
    // Popping the terminal level uncovers the file level, which still holds all of "f1\n"; its one
    // newline makes its line number 2.
    closeinput();
    EXPECT_EQ(drain(), (std::vector<int>{'f', '1', '\n', -1}));
    EXPECT_EQ(inputlinenumber(), 2);
    closeinput();
    // The outer string resumes after the 'o' read before the pushes, and its line count is its
    // own.
    EXPECT_EQ(nextinputchar(), 'u');   // the outer level kept its place
    EXPECT_EQ(inputfilename(), nullptr);
    EXPECT_EQ(inputlinenumber(), 1);
}

TEST_F(InputStack, DepthLimit) {
    TempDir d;
    velktest::write_file(d / "s", "x");
    const std::string name = d / "s";
    for (int i = 0; i < MAXDEPTH; i++)
        ASSERT_EQ(openinputstring("x", 1), 0) << i;
    // MAXDEPTH levels fill the stack; depth is zero-based, so the top is MAXDEPTH - 1.
    EXPECT_EQ(inputdepth(), MAXDEPTH - 1);
    EXPECT_EQ(openinputstring("x", 1), -2);
    EXPECT_EQ(openinputtty(), -2);
    EXPECT_EQ(openinputfile(name.c_str()), -2);
    EXPECT_EQ(opensearchfile("s", d.path().c_str(), ".vlk", 0), -2);
    // Every kind of open refuses a full stack with -2 and pushes nothing.
    EXPECT_EQ(inputdepth(), MAXDEPTH - 1);
    closeallinput();
    EXPECT_EQ(inputdepth(), -1);
}

TEST_F(InputStack, FailedOpenLeavesTheStack) {
    TempDir d;
    ASSERT_EQ(openinputstring("ab", 2), 0);
    EXPECT_EQ(nextinputchar(), 'a');
    // A file that cannot be opened gives -1, pushes nothing, and leaves the string level at its
    // place.
    EXPECT_EQ(openinputfile((d / "missing").c_str()), -1);
    EXPECT_EQ(opensearchfile("missing", d.path().c_str(), ".vlk", 0), -1);
    EXPECT_EQ(inputdepth(), 0);
    EXPECT_EQ(nextinputchar(), 'b');
}

TEST_F(InputStack, WholeLines) {
    std::string longline(20000, 'q');
    longline[8191] = 'A';   // across the buffer's first size
    std::string text = "one\n" + std::string("t\0w\0o\n", 6) + "\n" + longline + "\nlast";
    ASSERT_EQ(openinputstring(text.data(), long(text.size())), 0);
    // NULs inside a line are dropped ("t\0w\0o" comes back as "two"), a blank line comes back as
    // "" rather than null, and the 20000-octet line comes back whole.
    const char *want[] = {"one", "two", "", longline.c_str(), "last"};
    for (const char *w : want) {
        char *got = nextinputline();
        ASSERT_NE(got, nullptr);
        EXPECT_STREQ(got, w);
    }
    EXPECT_EQ(nextinputline(), nullptr);   // the end, once the last line is taken
}

// The end of input ends a last line as a newline would; an end with nothing kept
// before it (NULs are dropped) is the end.
TEST_F(InputStack, LastLineWithoutNewline) {
    struct {
        std::string text;
        std::vector<const char *> lines;
    } cases[] = {
        {"x", {"x"}},
        {"a b\nc d", {"a b", "c d"}},
        {"a\n", {"a"}},
        {"a\n\n", {"a", ""}},
        {std::string("a\n\0\0", 4), {"a"}},
        {std::string("a\n\0z", 4), {"a", "z"}},
        {"", {}},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(openinputstring(c.text.data(), long(c.text.size())), 0);
        for (const char *w : c.lines) {
            char *got = nextinputline();
            ASSERT_NE(got, nullptr) << c.text;
            EXPECT_STREQ(got, w);
        }
        EXPECT_EQ(nextinputline(), nullptr) << c.text;
        // A second call after the end is also null: the end is not reported only once.
        EXPECT_EQ(nextinputline(), nullptr) << c.text;
        closeinput();
    }
}

// ---- terminal levels

std::vector<std::string> fed;       // lines the fake editor hands out
// Shared by the fake editor hooks and the tests; SetUp clears them before each terminal test.
std::vector<std::string> prompts;   // prompts it was given
std::vector<std::string> history;

// Records the prompt of every call, returns 0 once nothing is left to feed, and otherwise copies
// the next line, newline included, with a terminating NUL and returns its length; the check makes
// sure the line and its NUL fit.
int fake_readline(const char *prompt, char *buf, int size) {
    prompts.push_back(prompt);
    if (fed.empty())
        return 0;
    std::string line = fed.front();
    fed.erase(fed.begin());
    EXPECT_LT(int(line.size()), size);
    memcpy(buf, line.data(), line.size());
    buf[line.size()] = '\0';
    return int(line.size());
}

// Records each line handed to the history, taken by its length.
void fake_addline(const char *line, int len) { history.emplace_back(line, size_t(len)); }

class TerminalLevel : public InputStack {
protected:
    // These initialisers run before SetUp swaps in the fakes, so they capture the hooks that
    // TearDown puts back.
    int (*readline_was)(const char *, char *, int) = hist_readline_hook;
    void (*addline_was)(const char *, int) = hist_addline_hook;
    void SetUp() override {
        hist_readline_hook = fake_readline;
        hist_addline_hook = fake_addline;
        // Terminal levels read through the line-editor hook only when this is set; the stdin test
        // below clears it.
        tty_input = 1;
        fed.clear();
        prompts.clear();
        history.clear();
    }
    void TearDown() override {
        closeallinput();
        hist_readline_hook = readline_was;   // the line editor, for the tests after
        hist_addline_hook = addline_was;
        tty_input = 0;
    }
};

TEST_F(TerminalLevel, LinesThroughTheEditorSeam) {
    fed = {"ab\n", "\n", "c"};
    interruptlevel = 3;
    std::string prompt = "> ";
    setinputprompt(prompt.c_str());
    prompt = "XX";   // the stack keeps its own copy
    ASSERT_EQ(openinputtty(), 0);
    // Three fed lines, then an end; the extra read in drain asks the editor again, so it is called
    // five times and sees five prompts.
    EXPECT_EQ(drain(), (std::vector<int>{'a', 'b', '\n', '\n', 'c', -1}));
    // Reading from the terminal is expected to clear interruptlevel even though it starts at 3.
    EXPECT_EQ(interruptlevel, 0);
    EXPECT_EQ(input_waiting, 0);
    EXPECT_EQ(prompts, (std::vector<std::string>{"> ", "> ", "> ", "> ", "> "}));
    // Lines go to the history exactly as the editor returned them, newline and all.
    EXPECT_EQ(history, (std::vector<std::string>{"ab\n", "\n", "c"}));
    EXPECT_EQ(inputlinenumber(), 3);
}

TEST_F(TerminalLevel, WholeLinesAreReadWithoutPrompt) {
    fed = {"12 34\n", "next\n"};
    setinputprompt("> ");
    ASSERT_EQ(openinputtty(), 0);
    EXPECT_STREQ(nextinputline(), "12 34");
    EXPECT_EQ(nextinputchar(), 'n');
    // A whole-line read calls the editor with an empty prompt, while a character read uses the
    // prompt that was set; the returned line has no newline.
    EXPECT_EQ(prompts, (std::vector<std::string>{"", "> "}));
}

TEST_F(TerminalLevel, WithoutLineModeStandardInputIsRead) {
    tty_input = 0;
    // The child reads "hi\n\xff" from standard input; 0xff must arrive as 255, not as the end.
    velktest::ChildResult r = velktest::run_child(
        [] {
            openinputtty();
            std::vector<int> v = drain();
            return v == std::vector<int>{'h', 'i', '\n', 0xff, -1} ? 0 : 1;
        },
        "hi\n\xff");
    EXPECT_EQ(r.status, 0);
    // Nothing written to output means no prompt was printed on this path.
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(prompts.empty());
}

TEST(PlainReadline, WritesThePromptAndReadsOneLine) {
    velktest::ChildResult r = velktest::run_child(
        [] {
            char buf[8];
            int a = plain_readline("p> ", buf, sizeof(buf));
            printf("[%d:%s]", a, buf);
            int b = plain_readline("", buf, sizeof(buf));   // longer than the buffer
            printf("[%d:%s]", b, buf);
            int c = plain_readline("", buf, sizeof(buf));
            printf("[%d:%s]", c, buf);
            int e = plain_readline("", buf, sizeof(buf));
            printf("[%d]", e);
            return 0;
        },
        "ab\n0123456789\n");
    // With an 8-octet buffer at most 7 octets are read: "0123456789\n" splits into "0123456" (7)
    // and "789\n" (4), the newline is kept, and the end gives 0.
    EXPECT_EQ(r.out, "p> [3:ab\n][7:0123456][4:789\n][0]");
}

} // namespace
