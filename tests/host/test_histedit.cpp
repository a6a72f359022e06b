// The line editor on a pseudo-terminal: a forked child reads lines with
// hist_readline (or through the terminal reader) from the terminal side while
// the test types on the master side, checking each line returned and the exact
// bytes the terminal was sent.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "host/host.h"
#include "hostfiles.h"
#include "pty.h"
#include "values/config.h"

using namespace velk;
using namespace std::string_literals;
using velktest::Pty;
using velktest::TempDir;

namespace {

// Keys in caret notation: ^X is the control character, ^? delete, ^[ escape.
std::string k(const std::string &notation) {
    // Each '^' followed by a character becomes one octet. "^?" gives 0x7f; otherwise the low five
    // bits are kept, so "^A" (0x41) gives 0x01 and "^[" (0x5b) gives 0x1b. A '^' at the end is
    // copied as it stands.
    std::string out;
    for (size_t i = 0; i < notation.size(); i++) {
        if (notation[i] == '^' && i + 1 < notation.size()) {
            char c = notation[++i];
            out += c == '?' ? '\x7f' : char(c & 0x1f);
        } else {
            out += notation[i];
        }
    }
    return out;
}

// This is n backspaces: the cursor moves left n columns without erasing anything.
std::string bs(int n) { return std::string(size_t(n), '\b'); }
// This is the echo of deleting n characters at the end of a line: each "\b \b" steps back, blanks
// the column and steps back again.
std::string erase(int n) {
    std::string s;
    for (int i = 0; i < n; i++)
        s += "\b \b";
    return s;
}

// Every edit function on a key of its own. Keys the terminal itself acts on in
// character mode (^C, ^Z, ^\, ^S, ^Q) and ^M (read as ^J) are left out.
const char *const kBindings = R"(# fixture
map base-map
default insert-char
^A start-of-line
^B backward-char
^D delete-char
^E end-of-line
^F forward-char
^G goto-line
^H backward-kill-char
^I ignore-char
^J new-line
^K kill-line
^L refresh-line
^N forward-history
^O save-line
^P backward-history
^R reverse-search
^T swap-chars
^U flush-input
^V quote-char
^W kill-region
^Y yank
^? backward-kill-char
^[ ignore-char esc-map

map esc-map
default ignore-char base-map
b backward-word
f forward-word
d forward-kill-word
u uppercase-word
l lowercase-word
h list-history
w save-region
m set-mark
k forward-kill-char
q quit
[ arrow-key
)";

// Status 0 in the tests therefore means the editor called exit itself, before the child's loop
// finished.
constexpr int NORMAL_END = 3;   // the child's status when the editor did not end it

struct Session {
    const char *bindings = kBindings;      // null: no binding file
    bool bindings_dir = false;             // the binding file's name is a directory
    std::vector<std::string> history;      // entered before the first line
    // Chunk i is written only once the screen shows at least i + 1 prompts.
    std::vector<std::string> typed;        // chunk i is typed once i + 1 prompts show
    // This is passed to hist_readline as its capacity. The cases show that a line holds bufsize -
    // 2 characters plus its newline; for example, 6 allows "abcd\n".
    int bufsize = 64;
    // The child stops after this many lines, or earlier at the end of input.
    int maxlines = 1;
    // This is copied into newstd.ctrl_d. EndingTheProcess uses 0, 1 and 2 for the cases its names
    // call virgin_eof, never_eof and empty_eof.
    int ctrl_d = 0;
    long debug = 0;
    bool stdin_pipe = false;   // standard input is a pipe holding everything typed
    bool hangup = false;       // the terminal goes away after the last chunk
    bool reader = false;       // lines come through the terminal reader
};

struct Outcome {
    // These are the results of the two hist_init calls, in order; with the fixture bindings on a
    // terminal they are 0 then 1.
    std::vector<int> inits;           // two calls of hist_init
    std::vector<std::string> lines;   // as returned, "" for the end of input
    // This holds every octet read from the master side: the terminal's echo and everything the
    // editor wrote to standard output.
    std::string screen;
    std::string err;
    // This is the exit code, or 128 plus the signal number when the child was killed.
    int status = -1;
    int linemode = -1;   // at exit: 1 when descriptor 0 has ICANON and ECHO
};

// This is the write end of the report pipe in the child; put writes every record to it.
int reportfd = -1;

// A record is a tag octet, the body length as four octets in host order, then the body; run's loop
// parses the same layout. 'I' carries a hist_init result, 'L' a line and 'X' the line mode at
// exit. A short write ends the child with status 120.
void put(char tag, const void *data, uint32_t len) {
    std::string rec(1, tag);
    rec.append(reinterpret_cast<const char *>(&len), 4);
    rec.append(static_cast<const char *>(data), len);
    if (write(reportfd, rec.data(), rec.size()) != ssize_t(rec.size()))
        _exit(120);
}

// This runs on exit, whether the child's loop or the editor calls it, but not on _exit. It sends 1
// when descriptor 0 has both ICANON and ECHO, 0 when it does not, and -1 when the attributes
// cannot be read.
void report_at_exit() {
    termios t{};
    int lm = tcgetattr(0, &t) == 0 ? (t.c_lflag & (ICANON | ECHO)) == (ICANON | ECHO) : -1;
    put('X', &lm, 4);
}

// The child makes its own session, takes the given descriptors as standard input, output and
// error, and never returns.
[[noreturn]] void child(const Session &s, const std::string &dir, int in, int out, int err) {
    setsid();
    if (dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
        _exit(121);
    // Writes to a pipe whose reader is gone then fail instead of killing the child.
    signal(SIGPIPE, SIG_IGN);
    // The binding file that run() writes into its directory is named "bindings".
    velkpath = dir.c_str();
    velkbindings = "bindings";
    newstd.ctrl_d = s.ctrl_d;
    newstd.velk_debug = s.debug;
    for (const std::string &h : s.history)
        hist_addline(h.data(), int(h.size()));
    atexit(report_at_exit);
    // hist_init runs twice so that the second result shows how a repeated call is answered; Traces
    // shows that it reports being set up already.
    int a = hist_init(velkbindings);
    int b = hist_init(velkbindings);
    put('I', &a, 4);
    put('I', &b, 4);
    // The buffer is exactly bufsize octets, so that a write past it is caught.
    char *buf = static_cast<char *>(malloc(size_t(s.bufsize)));
    if (s.reader) {
        tty_input = 1;
        setinputprompt("> ");
        openinputtty();
    }
    for (int i = 0; i < s.maxlines; i++) {
        if (s.reader) {
            std::string line;
            int c;
            // The reader hands back characters up to the newline, and the line reported leaves the
            // newline out. A -1 ends both the line and the loop.
            while ((c = nextinputchar()) != -1 && c != '\n')
                line += char(c);
            put('L', line.data(), uint32_t(line.size()));
            if (c == -1)
                break;
            continue;
        }
        int n = hist_readline("> ", buf, s.bufsize);
        // hist_readline returns the octet count. A count of 0 means the end of input, which is
        // reported as an empty line before the loop stops.
        put('L', buf, uint32_t(n));
        if (n == 0)
            break;
        // The entered line goes into the history, where the next line can recall it.
        hist_addline(buf, n);
    }
    free(buf);
    hist_term();
    fflush(stdout);
    // This uses exit, not _exit, so report_at_exit runs and records the line mode that hist_term
    // left.
    exit(NORMAL_END);
}

// Overlapping matches count, because the search restarts one octet past each match.
size_t count_of(const std::string &hay, const std::string &needle) {
    size_t n = 0;
    for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1))
        n++;
    return n;
}

// This appends whatever one read gives. End of file, or an error other than EAGAIN or EINTR, marks
// the descriptor closed. EAGAIN is the usual answer of the nonblocking master when nothing is
// waiting.
void readsome(int fd, std::string *into, bool *open) {
    char buf[4096];
    ssize_t n = read(fd, buf, sizeof(buf));
    if (n > 0)
        into->append(buf, size_t(n));
    else if (n == 0 || (errno != EAGAIN && errno != EINTR))
        *open = false;
}

Outcome run(const Session &s) {
    Outcome o;
    Pty p;
    // Without a pseudo-terminal the outcome stays empty; the tests skip earlier through
    // NEED_A_PTY.
    if (p.fd < 0)
        return o;
    termios t = p.now();
    t.c_oflag &= ~tcflag_t(OPOST);   // the bytes sent, without newline translation
    tcsetattr(p.fd, TCSANOW, &t);
    TempDir d;
    if (s.bindings_dir)
        mkdir((d / "bindings").c_str(), 0700);
    else if (s.bindings != nullptr)
        velktest::write_file(d / "bindings", s.bindings);
    // rep carries the child's records; inp exists only when standard input is a pipe.
    int rep[2], inp[2] = {-1, -1};
    if (pipe(rep) != 0 || (s.stdin_pipe && pipe(inp) != 0))
        return o;
    // The child writes its standard error into this temporary file. Parent and child share its
    // offset, so the parent seeks back to the start before reading it.
    FILE *err = tmpfile();
    // Both streams are flushed before fork, so text buffered in the test is not written a second
    // time by the child.
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid == 0) {
        close(rep[0]);
        close(p.master);
        if (s.stdin_pipe)
            close(inp[1]);
        reportfd = rep[1];
        child(s, d.path(), s.stdin_pipe ? inp[0] : p.fd, p.fd, fileno(err));
    }
    // The parent keeps no write end of rep, so the read end reaches end of file once the child
    // exits, which ends the loop. Closing the terminal side lets reads of the master end the same
    // way.
    close(rep[1]);
    close(p.fd);
    p.fd = -1;
    if (s.stdin_pipe)
        close(inp[0]);
    // The master is made nonblocking so that readsome returns at once instead of stalling the
    // loop.
    fcntl(p.master, F_SETFL, O_NONBLOCK);

    std::string records;
    bool repopen = true, masteropen = true;
    size_t chunk = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Each pass parses whole records, maybe types a chunk, waits up to 50 ms for more output and
    // checks the deadline.
    while (repopen) {
        // Parse whole records.
        for (;;) {
            // A record is taken only once its five header octets and its full body have arrived.
            if (records.size() < 5)
                break;
            uint32_t len;
            memcpy(&len, records.data() + 1, 4);
            if (records.size() < 5 + len)
                break;
            std::string body = records.substr(5, len);
            int v = 0;
            // Only 4-octet bodies are read as an int; 'L' records keep their bytes as a string.
            if (len == 4)
                memcpy(&v, body.data(), 4);
            if (records[0] == 'I')
                o.inits.push_back(v);
            else if (records[0] == 'X')
                o.linemode = v;
            else
                o.lines.push_back(body);
            records.erase(0, 5 + len);
        }
        // Type the next chunk once the child is ready for it.
        if (o.inits.size() == 2 && chunk < s.typed.size()) {
            // With a pipe for input, everything is written at once and the write end is closed, so
            // the child sees end of file after the last chunk.
            if (s.stdin_pipe) {
                for (const std::string &c : s.typed)
                    EXPECT_EQ(write(inp[1], c.data(), c.size()), ssize_t(c.size()));
                chunk = s.typed.size();
                close(inp[1]);
            } else if (count_of(o.screen, "> ") >= chunk + 1) {
                const std::string &c = s.typed[chunk++];
                EXPECT_EQ(write(p.master, c.data(), c.size()), ssize_t(c.size()));
                // Closing the master after the last chunk hangs up the terminal, so the child's
                // next read on it ends the input.
                if (chunk == s.typed.size() && s.hangup) {
                    close(p.master);
                    p.master = -1;
                    masteropen = false;
                }
            }
        }
        // poll ignores a negative descriptor, so a closed master drops out. The 50 ms timeout
        // keeps the typing and deadline checks running while nothing arrives.
        pollfd fds[2] = {{rep[0], POLLIN, 0}, {masteropen ? p.master : -1, POLLIN, 0}};
        poll(fds, 2, 50);
        if (fds[0].revents)
            readsome(rep[0], &records, &repopen);
        if (masteropen && fds[1].revents)
            readsome(p.master, &o.screen, &masteropen);
        // After 20 seconds the child is killed, and the waitpid below reaps it.
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "the editor did not finish; screen so far: " << o.screen;
            kill(pid, SIGKILL);
            break;
        }
    }
    int ws = 0;
    waitpid(pid, &ws, 0);
    o.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
    // This drains output the child left on the terminal before it exited; with no terminal side
    // open anywhere, reads end and the loop stops.
    while (masteropen)
        readsome(p.master, &o.screen, &masteropen);
    close(rep[0]);
    fseek(err, 0, SEEK_SET);
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof(buf), err)) > 0;)
        o.err.append(buf, n);
    fclose(err);
    return o;
}

bool have_pty() {
    Pty p;
    return p.fd >= 0;
}

#define NEED_A_PTY()                                                  \
    if (!have_pty())                                                  \
    GTEST_SKIP() << "no pseudo-terminal available"

// This is the history for the reverse-search cases. "x = 2" has no "pr", so searches go from
// "print 3" straight to "print 1".
const std::vector<std::string> kPrints = {"print 1", "x = 2", "print 3"};
// This erases a two-character line, which the recalled history lines of length two need.
const std::string E2 = erase(2);

TEST(LineEditor, EditFunctions) {
    NEED_A_PTY();
    // Each case types one line of keys and expects the exact screen. For example, in
    // "start-of-line", "bc" echoes "bc" and ^A moves back two columns with "\b\b". Inserting 'a'
    // then redraws "abc" and backs up two columns to stand after the 'a'.
    const struct {
        const char *name;
        std::vector<std::string> history;
        std::string keys;
        std::string line;
        std::string screen;
        int bufsize = 64;
    } cases[] = {
        {"typing", {}, "abc^J", "abc\n", "> abc\n"},
        {"a control character takes two columns", {}, "a^V^A^H^J", "a\n", "> a^A\b\b  \b\b\n"},
        {"start-of-line", {}, "bc^Aa^J", "abc\n", "> bc\b\babc\b\b\n"},
        {"end-of-line", {}, "abc^A^Ed^J", "abcd\n", "> abc\b\b\babcd\n"},
        {"forward and backward char", {}, "ac^Bb^Fd^J", "abcd\n", "> ac\bbc\bcd\n"},
        {"words", {}, "foo bar^[b^[bX^[f^[fY^J", "Xfoo barY\n",
         "> foo bar" + bs(7) + "Xfoo bar" + bs(7) + "foo barY\n"},
        {"words hold digits and underscores", {}, "x a_1^[bY^J", "x Ya_1\n", "> x a_1\b\b\bYa_1\b\b\b\n"},
        {"forward-kill-char", {}, "abc^B^B^[k^J", "ac\n", "> abc\b\bc \b\b\n"},
        {"delete-char in a line", {}, "abc^B^B^D^J", "ac\n", "> abc\b\bc \b\b\n"},
        {"backward-kill-char", {}, "abc^B^H^J", "ac\n", "> abc\b\bc \b\b\n"},
        {"backward-kill-char at the start", {}, "a^A^H^J", "a\n", "> a\b\n"},
        {"kill a word, yank it twice", {}, "foo bar baz^A^[d^Y^Y^J", "foofoo bar baz\n",
         "> foo bar baz" + bs(11) + " bar baz   " + bs(3) + bs(8) + "foo bar baz" + bs(8) +
             "foo bar baz" + bs(8) + "\n"},
        {"upper and lower case words", {}, "ab CD^A^[u^[l^J", "AB cd\n", "> ab CD" + bs(5) + "AB cd\n"},
        {"kill-line and yank", {}, "abcdef^B^B^B^K^A^Y^J", "defabc\n",
         "> abcdef" + bs(3) + "   " + bs(3) + bs(3) + "defabc" + bs(3) + "\n"},
        {"goto-line", {"one", "two", "three"}, "2^G^J", "two\n", "> 2\b \btwo\n"},
        {"goto-line 0", {"one", "two", "three"}, "0^G^J", "0\n", "> 0\a\n"},
        {"goto-line past the history", {"one", "two", "three"}, "4^G^J", "4\n", "> 4\a\n"},
        {"goto-line with a huge number", {"one"}, "99999999999999999999^G^J", "99999999999999999999\n",
         "> 99999999999999999999\a\n"},
        {"goto-line needs digits only", {"one"}, "x1^G^J", "x1\n", "> x1\a\n"},
        {"new-line with the cursor inside", {}, "ab^B^J", "ab\n", "> ab\b\n"},
        {"save-line, then recall", {}, "abc^O^P^J", "abc\n", "> abc" + erase(3) + "abc\n"},
        {"history both ways, wrapping to the oldest", {"a1", "b2", "c3"}, "^P^P^N^N^N^J", "b2\n",
         "> c3" + E2 + "b2" + E2 + "c3" + E2 + "a1" + E2 + "b2\n"},
        {"backward-history wraps to the newest", {"a1", "b2"}, "^P^P^P^J", "b2\n",
         "> b2" + E2 + "a1" + E2 + "b2\n"},
        {"no history", {}, "^P^N^J", "\n", "> \a\a\n"},
        {"arrow keys", {"xy"}, "^[[A^[[D^[[D^[[C!^[[Z^J", "x!y\n", "> xy\b\bx!y\b\n"},
        {"insert into a full line", {}, "abcde^J", "abcd\n", "> abcd\a\n", 6},
        {"list-history", {"one", "two"}, "x^[h^J", "x\n", "> x\n  2: one\n  1: two\n> x\n"},
        {"refresh-line", {}, "ab^B^L^J", "ab\n", "> ab\b\n> ab\b\n"},
        {"swap-chars", {}, "abc^B^T^J", "acb\n", "> abc\b\bcb\b\n"},
        {"swap-chars at either end", {}, "ab^T^A^T^J", "ab\n", "> ab\b\b\n"},
        {"save-region and yank", {}, "abc^[m^A^[w^E^Y^J", "abcabc\n", "> abc\b\b\babcabc\n"},
        {"kill-region back to the mark", {}, "ab^[mcd^WX^Y^J", "abXcd\n", "> abcd\b\b  \b\bXcd\n"},
        {"kill-region forward to the mark", {}, "abcd^B^B^B^[m^B^W^J", "bcd\n",
         "> abcd\b\b\b\bbcd \b\b\b\b\n"},
        {"a region needs a mark", {}, "ab^[w^W^Y^J", "ab\n", "> ab\a\a\n"},
        {"the mark goes with its text", {}, "abc^[m^H^W^J", "ab\n", "> abc\b \b\a\n"},
        {"reverse-search", kPrints, "pr^R^J", "print 3\n", "> pr" + E2 + "print 3" + bs(5) + "\n"},
        {"reverse-search goes on to older lines", kPrints, "pr^R^R^J", "print 1\n",
         "> pr" + E2 + "print 3" + bs(5) + "int 3" + erase(7) + "print 1" + bs(5) + "\n"},
        {"reverse-search wraps to the newest", kPrints, "pr^R^R^R^J", "print 3\n",
         "> pr" + E2 + "print 3" + bs(5) + "int 3" + erase(7) + "print 1" + bs(5) + "int 1" + erase(7) +
             "print 3" + bs(5) + "\n"},
        {"reverse-search without a match", kPrints, "zz^R^J", "zz\n", "> zz\a\n"},
        {"reverse-search without text", kPrints, "^R^J", "\n", "> \a\n"},
        {"quote-char", {}, "^V^A^V^?^J", "\x01\x7f\n", "> ^A^?\n"},
        {"quote-char into a full line", {}, "ab^V^A^J", "ab\n", "> ab\a\n", 4},
        {"yank past the capacity", {}, "abcd^A^K^Y^Y^J", "abcd\n",
         "> abcd" + bs(4) + "    " + bs(4) + "abcd\a\n", 8},
        {"the save buffer keeps 256 characters", {}, std::string(300, 'a') + "^A^K^Y^J",
         std::string(256, 'a') + "\n",
         "> " + std::string(300, 'a') + bs(300) + std::string(300, ' ') + bs(300) + std::string(256, 'a') + "\n",
         400},
        {"backward-history to a line too long", {"toolong"}, "^P^J", "\n", "> \a\n", 6},
        {"goto-line to a line too long", {"toolong"}, "1^G^J", "1\n", "> 1\a\n", 6},
        {"reverse-search to a line too long", {"toolong"}, "t^R^J", "t\n", "> t\a\n", 6},
        {"a buffer of two holds only the newline", {}, "a^V^A^J", "\n", "> \a\a\n", 2},
        {"ignore-char", {}, "a^Ib^J", "ab\n", "> ab\n"},
        {"flush-input", {}, "abc^B^Ud^J", "d\n", "> abc\bc" + erase(3) + "d\n"},
        {"an unbound key after escape is dropped", {}, "a^[zb^J", "ab\n", "> ab\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        s.history = c.history;
        // All keys go in one chunk, typed after the first prompt.
        s.typed = {k(c.keys)};
        s.bufsize = c.bufsize;
        Outcome o = run(s);
        EXPECT_EQ(o.inits, (std::vector<int>{0, 1}));
        EXPECT_EQ(o.lines, std::vector<std::string>{c.line});
        EXPECT_EQ(o.screen, c.screen);
        // NORMAL_END with linemode 1 shows that the loop ran to its end and the terminal is back
        // in line mode.
        EXPECT_EQ(o.status, NORMAL_END);
        EXPECT_EQ(o.linemode, 1);
        EXPECT_EQ(o.err, "");
    }
}

// "b^W" rings the bell because the mark set in the first line is gone, and "^P" recalls the line
// entered before.
TEST(LineEditor, LineAfterLine) {
    NEED_A_PTY();
    const struct {
        const char *name;
        std::vector<std::string> typed;
        std::vector<std::string> lines;
        std::string screen;
    } cases[] = {
        {"the mark is unset at each line", {"a^[m^J", "b^W^J"}, {"a\n", "b\n"}, "> a\n> b\a\n"},
        {"entered lines are recalled", {"one^J", "^P^J"}, {"one\n", "one\n"}, "> one\n> one\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        s.maxlines = int(c.lines.size());
        for (const std::string &t : c.typed)
            s.typed.push_back(k(t));
        Outcome o = run(s);
        EXPECT_EQ(o.lines, c.lines);
        EXPECT_EQ(o.screen, c.screen);
        EXPECT_EQ(o.status, NORMAL_END);
    }
}

// delete-char on an empty line ends the process (status 0) only where ctrl_d
// says so; quit always does. Either way the terminal is back in line mode.
TEST(LineEditor, EndingTheProcess) {
    NEED_A_PTY();
    // For example, "a^H^D" leaves an empty line: under ctrl_d 2 the ^D ends the process, but under
    // 0 it does not, because a key was already typed.
    const struct {
        const char *name;
        int ctrl_d;
        std::string keys;
        int status;
        std::vector<std::string> lines;
        std::string screen;
    } cases[] = {
        {"virgin_eof, first key", 0, "^D", 0, {}, "> \n"},
        {"virgin_eof, after a key", 0, "a^H^D^J", NORMAL_END, {"\n"}, "> a\b \b\n"},
        {"never_eof", 1, "^D^J", NORMAL_END, {"\n"}, "> \n"},
        {"empty_eof, after a key", 2, "a^H^D", 0, {}, "> a\b \b\n"},
        {"empty_eof, text left", 2, "ab^B^D^J", NORMAL_END, {"a\n"}, "> ab\b \b\n"},
        {"quit", 1, "ab^[q", 0, {}, "> ab\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        s.ctrl_d = c.ctrl_d;
        s.typed = {k(c.keys)};
        Outcome o = run(s);
        EXPECT_EQ(o.status, c.status);
        EXPECT_EQ(o.lines, c.lines);
        EXPECT_EQ(o.screen, c.screen);
        EXPECT_EQ(o.linemode, 1);
    }
}

TEST(LineEditor, EndOfInput) {
    NEED_A_PTY();
    Session s;
    // "abc" is typed without Enter and then the terminal hangs up; the editor returns 0, which is
    // reported as an empty line.
    s.typed = {"abc"};
    s.hangup = true;
    Outcome o = run(s);
    EXPECT_EQ(o.lines, std::vector<std::string>{""});
    EXPECT_EQ(o.status, NORMAL_END);

    // A buffer with no room for a line gives none, without reading a key.
    s = Session();
    // With bufsize 1 not even the newline fits. No chunk is set, so nothing is typed and only the
    // prompt appears.
    s.bufsize = 1;
    o = run(s);
    EXPECT_EQ(o.lines, std::vector<std::string>{""});
    EXPECT_EQ(o.screen, "> ");
}

// Without a binding file, or without a terminal, lines are read plainly: whole
// octets counted, a long line in pieces. A binding file that cannot be read as
// one counts as none, so the terminal stays in line mode, where Enter ends a line
// and ^D the input.
TEST(LineEditor, PlainLines) {
    NEED_A_PTY();
    const struct {
        const char *name;
        const char *bindings;
        bool dir;
        const char *err;
    } none[] = {
        {"no binding file", nullptr, false, ""},
        {"a directory", nullptr, true, ""},
        {"an empty file", "", false, ""},
        {"a file that binds nothing", "# keys\nmap esc-map\na\n^B nosuch\nmap nomap\n^J new-line\n",
         false, "Unknown function \"nosuch\"\n"},
    };
    for (const auto &c : none) {
        SCOPED_TRACE(c.name);
        Session s;
        s.bindings = c.bindings;
        s.bindings_dir = c.dir;
        s.maxlines = 3;
        // In line mode the terminal turns ^D at the start of a line into end of file, which
        // reaches hist_readline as an empty line.
        s.typed = {"abc\n", "de\n", k("^D")};
        Outcome o = run(s);
        // With no usable binding file, hist_init gives 2 then 1; with a pipe for input it gives 3
        // then 1. The screen is made by the terminal's own echo.
        EXPECT_EQ(o.inits, (std::vector<int>{2, 1}));
        EXPECT_EQ(o.lines, (std::vector<std::string>{"abc\n", "de\n", ""}));
        EXPECT_EQ(o.screen, "> abc\n> de\n> ");   // the terminal's own echo
        EXPECT_EQ(o.status, NORMAL_END);
        EXPECT_EQ(o.linemode, 1);
        EXPECT_EQ(o.err, c.err);
    }
    {
        SCOPED_TRACE("a pipe for standard input");
        Session s;
        s.stdin_pipe = true;
        s.bufsize = 6;
        s.maxlines = 6;
        // With bufsize 6, "ghijklm\n" comes back in pieces: five octets "ghijk", then "lm\n", so a
        // piece holds at most bufsize - 1 octets. The NUL line counts all five of its octets.
        s.typed = {"abc\n\0def\nghijklm\n"s};
        Outcome o = run(s);
        EXPECT_EQ(o.inits, (std::vector<int>{3, 1}));
        EXPECT_EQ(o.lines, (std::vector<std::string>{"abc\n", "\0def\n"s, "ghijk", "lm\n", ""}));
        // Nothing typed into a pipe is echoed, so the screen holds only the five prompts, the last
        // one shown before the end of input.
        EXPECT_EQ(o.screen, "> > > > > ");
    }
}

TEST(LineEditor, Traces) {
    NEED_A_PTY();
    Session s;
    s.debug = VELKDBG_TTY;
    s.typed = {"ab\n"};
    Outcome o = run(s);
    // VELKDBG_TTY sends traces of the terminal setup to the screen, around the prompt and the
    // echo.
    EXPECT_EQ(o.screen, "hist_init: Set inited, cleared canedit\n"
                        "velk_tty: stty -ECHO -ECHOE -ECHOK -ICANON +ISTRIP VMIN=1 VTIME=0: fd 0\n"
                        "hist_init: Set canedit\n"
                        "hist_init: inited already set\n"
                        "> ab\n"
                        "orig_tty: TCSANOW restored fd 0\n");

    // Without bindings the terminal is never switched, so no stty line appears and hist_term finds
    // editing already off.
    s.bindings = nullptr;
    o = run(s);
    EXPECT_EQ(o.screen, "hist_init: Set inited, cleared canedit\n"
                        "hist_init: inited already set\n"
                        "> ab\n"
                        "hist_term: canedit already cleared\n"
                        "hist_term: Cleared inited\n");
}

// The binding file that ships with the library loads without complaint and
// gives the usual keys.
TEST(LineEditor, ShippedBindings) {
    NEED_A_PTY();
    std::string src = __FILE__;
    // The shipped file is found by cutting __FILE__ at "/tests/" and adding "/host/bindings"; the
    // assertion stops the test if the file could not be read.
    src = src.substr(0, src.rfind("/tests/")) + "/host/bindings";
    std::string text = velktest::read_file(src);
    ASSERT_NE(text, "<missing>");
    Session s;
    s.bindings = text.c_str();
    s.history = {"older"};
    s.maxlines = 2;
    // For the first line, "hello world" is typed, Esc b goes back to "world", Esc d kills it,
    // "there" is typed, and ^A with "oh " gives "oh hello there". For the second, two up arrows
    // pass that line to reach "older", ^E and "!" append, and ^M arrives as ^J.
    s.typed = {k("hello world^[b^[dthere^Aoh ^J"), k("^[[A^[[A^E!^M")};
    Outcome o = run(s);
    EXPECT_EQ(o.inits, (std::vector<int>{0, 1}));
    EXPECT_EQ(o.lines, (std::vector<std::string>{"oh hello there\n", "older!\n"}));
    EXPECT_EQ(o.err, "");
}

// A "!" line through the terminal reader runs with the terminal in line mode,
// and the next line is edited again.
TEST(LineEditor, ShellLineThroughTheReader) {
    NEED_A_PTY();
    Session s;
    s.reader = true;
    s.maxlines = 2;
    s.typed = {k("!stty -a^J"), k("ab^BX^J")};
    Outcome o = run(s);
    EXPECT_EQ(o.lines, (std::vector<std::string>{"", "aXb"}));
    // The last prompt splits the screen: before it comes the stty listing from the shell line, and
    // from it comes the edited second line.
    size_t second = o.screen.rfind("> ");
    ASSERT_NE(second, std::string::npos);
    std::string stty = o.screen.substr(0, second);
    // The spaces around "echo" keep "echoe" and "echok" from matching. "-icanon" and "-echo " must
    // be absent, which shows the shell ran in line mode.
    EXPECT_NE(stty.find(" icanon"), std::string::npos) << stty;
    EXPECT_NE(stty.find(" echo "), std::string::npos) << stty;
    EXPECT_EQ(stty.find("-icanon"), std::string::npos) << stty;
    EXPECT_EQ(stty.find("-echo "), std::string::npos) << stty;
    // For the second line, "ab" is typed and ^B steps back one. X is inserted, with "Xb" redrawn
    // and one step back, and then Enter ends the line.
    EXPECT_EQ(o.screen.substr(second), "> ab\bXb\b\n");
    EXPECT_EQ(o.linemode, 1);
}

} // namespace
