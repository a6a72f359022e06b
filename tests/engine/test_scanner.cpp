// The scanner: text to tokens in every mode, the incremental numeral recognition
// against qparse, the release of constants nobody used, and compile errors: their
// text, their recovery by skip token, and how they end a compilation (jumps and
// exit statuses 60 and 61).
#include <gtest/gtest.h>

#include <random>
#include <sys/wait.h>
#include <unistd.h>

#include "compfix.h"
#include "host/host.h"
#include "rational/qmath.h"
#include "support/alone.h"
#include "support/confcopy.h"
#include "values/str.h"

using namespace velk;
using namespace etest;

namespace {

// One row of TextToTokens: a name shown on failure, the input text, the token mode bits (0,
// TM_NEWLINES, TM_ALLSYMS or both), and the text tokens() should give. That text is one token per
// line, followed by each error message and then an empty line.
struct TokenCase {
    const char *name;
    std::string text;
    int mode;
    std::string want;
};

// Appends a newline after every entry, so {"a", "b"} gives "a\nb\n". An empty entry adds a bare
// newline, which is how an expected message ends in two newlines.
std::string lines(std::initializer_list<const char *> l) {
    std::string s;
    for (const char *x : l)
        s += std::string(x) + "\n";
    return s;
}

TEST(Scanner, TextToTokens) {
    // The rows show longest-match splitting: "+++" reads as "++" then "+". They also show that
    // "**" and "**=" come back as the same tokens as "^" and "^=", and that the keywords exit and
    // man come back as quit and help.
    const TokenCase cases[] = {
        {"operators, longest first",
         "+ ++ += +++ - -- -> -= * *= ** **= ^ ^= / /= // //= < <= << <<= > >= >> >>=", 0,
         lines({"+", "++", "+=", "++", "+", "-", "--", "->", "-=", "*", "*=", "^", "^=", "^",
                "^=", "/", "/=", "//", "//=", "<", "<=", "<<", "<<=", ">", ">=", ">>",
                ">>="})},
        {"more operators", "= == ! != & && &= | || |= # #= ~ ~= \\ \\= % %= ( ) { } [ ] ; : , ? @ $ `",
         0,
         lines({"=", "==", "!", "!=", "&", "&&", "&=", "|", "||", "|=", "#", "#=", "~", "~=",
                "\\", "\\=", "%", "%=", "(", ")", "{", "}", "[", "]", ";", ":", ",", "?", "@",
                "$", "`"})},
        {"no space needed", "a**=b<<=c&&d", 0,
         lines({"SYMBOL a", "^=", "SYMBOL b", "<<=", "SYMBOL c", "&&", "SYMBOL d"})},
        {"keywords, case-sensitive",
         "if else for while do continue break goto return local global static switch case "
         "default quit exit define read show help man write mat obj print cd undefine abort "
         "If iff _if",
         0,
         lines({"if", "else", "for", "while", "do", "continue", "break", "goto", "return",
                "local", "global", "static", "switch", "case", "default", "quit", "quit",
                "define", "read", "show", "help", "help", "write", "mat", "obj", "print", "cd",
                "undefine", "abort", "SYMBOL If", "SYMBOL iff", "SYMBOL _if"})},
        {"comments", "a #! to the end\nb ## x\nc /* d\n * */ e # f #\ng", 0,
         lines({"SYMBOL a", "SYMBOL b", "SYMBOL c", "SYMBOL e", "#", "SYMBOL f", "SYMBOL g"})},
        {"comments keep their newline", "a #! x\nb ## y\nc #\nd /* \n */ e", TM_NEWLINES,
         lines({"SYMBOL a", "NEWLINE", "SYMBOL b", "NEWLINE", "SYMBOL c", "NEWLINE",
                "SYMBOL d", "SYMBOL e"})},
        {"a comment ends at NUL", std::string("a ## x\0b", 8), 0,
         lines({"SYMBOL a", "SYMBOL b"})},
        {"continuation", "a \\\nb\\\n+\nc", TM_NEWLINES,
         lines({"SYMBOL a", "SYMBOL b", "+", "NEWLINE", "SYMBOL c"})},
        {"white space", std::string("\a\b\t\v\f\r a\0b", 10), TM_NEWLINES,
         lines({"SYMBOL a", "SYMBOL b"})},
        {"escapes", "\"\\x4g\\x \\101\\400\\7\\18\\n\\t\\r\\b\\f\\v\\a\\e\\q\\\"\\\\\\x41\\xfF\"", 0,
         lines({"STRING \\004g\\000 A\\000\\007\\0018\\012\\011\\015\\010\\014\\013\\007\\033q\"\\134A\\377"})},
        {"a continuation inside a string", "\"ab\\\ncd\"", TM_NEWLINES, lines({"STRING abcd"})},
        {"the other quote is a character", "\"it's\" 'say \"hi\"'", 0,
         lines({"STRING it'ssay \"hi\""})},
        {"joined literals", "\"ab\" 'cd'\t\"ef\"", TM_NEWLINES, lines({"STRING abcdef"})},
        {"joined over lines outside newline mode", "\"ab\"\n\n'cd' x", 0,
         lines({"STRING abcd", "SYMBOL x"})},
        {"not joined in newline mode", "\"ab\"\n'cd'", TM_NEWLINES,
         lines({"STRING ab", "NEWLINE", "STRING cd"})},
        {"NUL inside a string", std::string("\"a\0b\" \"\\0\"", 10), 0,
         lines({"STRING a\\000b\\000"})},
        {"numerals", "1.5e3 3i .5 . 1/2 x.y 0x1F 017 0b101 1e 2I 3.i 1e-2 0.25e+1 12.5e-3i", 0,
         lines({"NUMBER 1500", "IMAGINARY 3", "NUMBER 1/2", "OLDVALUE", "NUMBER 1", "/",
                "NUMBER 2", "SYMBOL x", "PERIOD", "SYMBOL y", "NUMBER 31", "NUMBER 15",
                "NUMBER 5", "NUMBER 1", "IMAGINARY 2", "IMAGINARY 3", "NUMBER 1/100",
                "NUMBER 5/2", "IMAGINARY 1/80"})},
        {"a period before a non-letter", "a._b .; a[0].x", 0,
         lines({"SYMBOL a", "OLDVALUE", "SYMBOL _b", "OLDVALUE", ";", "SYMBOL a", "[",
                "NUMBER 0", "]", "PERIOD", "SYMBOL x"})},
        {"badly formatted numbers", "12abc 09 1.2.3 0x1fg 1e++2", 0,
         lines({"NUMBER 0", "SYMBOL abc", "NUMBER 0", "NUMBER 9", "NUMBER 0", "NUMBER 3/10", "NUMBER 0",
                "SYMBOL g", "NUMBER 0", "+", "NUMBER 2",
                "Badly formatted number", "", "Badly formatted number", "",
                "Badly formatted number", "", "Badly formatted number", "",
                "Badly formatted number", ""})},
        {"all-symbols words", "/tmp/my-file;x \"a b\" c\td 'e'", TM_ALLSYMS,
         lines({"SYMBOL /tmp/my-file", ";", "SYMBOL x", "STRING a b", "SYMBOL c\td",
                "STRING e"})},
        {"all-symbols words and newlines", "read a.vlk b\nif", TM_ALLSYMS | TM_NEWLINES,
         lines({"SYMBOL read", "SYMBOL a.vlk", "SYMBOL b", "NEWLINE", "SYMBOL if"})},
        {"a word of 300 letters", std::string(300, 'w') + " z", 0,
         "SYMBOL " + std::string(256, 'w') + "\nSYMBOL z\nSymbol too long\n\n"},
        {"characters that are no token", "a\x01" "b\x7f" "c\x80" "d\xff" "e", 0,
         lines({"SYMBOL a", "SYMBOL b", "SYMBOL c", "SYMBOL d", "SYMBOL e",
                "Unknown token character '\x01'", "", "Unknown token character '\x7f'", "",
                "Unknown token character '\x80'", "", "Unknown token character '\xff'", ""})},
        {"unterminated string in newline mode", "\"abc\nx", TM_NEWLINES,
         lines({"STRING abc", "NEWLINE", "SYMBOL x", "Unterminated string constant", ""})},
        {"unterminated string at the end", "'abc\nx", 0,
         lines({"STRING abc\\012x", "Unterminated string constant", ""})},
        {"escape at the end", "\"ab\\", 0,
         lines({"STRING ab", "Unterminated string constant", ""})},
        {"unterminated comment", "a /* b", 0, lines({"SYMBOL a", "Unterminated comment", ""})},
        {"a comment ends at NUL too", std::string("a /* b\0c", 8), 0,
         lines({"SYMBOL a", "SYMBOL c", "Unterminated comment", ""})},
    };
    // Each row is checked on its own and named in the failure output, so one bad row does not hide
    // the others.
    for (const TokenCase &c : cases)
        EXPECT_EQ(tokens(c.text, c.mode), c.want) << c.name;
}

TEST(Scanner, AllSymbolsWordsUpToTheFileNameLimit) {
    // Exactly MAXCMD characters: the longest word that all-symbols mode returns intact after read.
    std::string kept(MAXCMD, 'p');
    EXPECT_EQ(tokens("read " + kept + " ;", TM_ALLSYMS), "SYMBOL read\nSYMBOL " + kept + "\n;\n");
    // One more character: reported, and the word is not used.
    EXPECT_EQ(tokens("read " + kept + "q ;", TM_ALLSYMS),
              "SYMBOL read\n;\nSymbol too long\n\n");
}

// qparse with flag QPARSE_IMAG of every prefix of random texts, against the automaton.
TEST(Scanner, NumeralsAreRecognisedAsQparseMeasuresThem) {
    // 38 characters, with the digits repeated so digits are picked more often. The mix of signs,
    // base letters, imaginary letters, slash, underscore, space and tab makes the random strings
    // reach fractions, exponents, prefixes and junk.
    const char alphabet[] = "0123456789012345.eEiIxXbB+-_/ aAfFgz9\t";
    // A fixed seed makes every run check the same 200000 strings, so a failing prefix can be
    // reproduced.
    std::mt19937 rng(19);
    // sizeof counts the terminating NUL, so subtracting 2 keeps the index within 0..37 and never
    // picks the NUL.
    std::uniform_int_distribution<int> pick(0, (int)sizeof alphabet - 2);
    std::uniform_int_distribution<int> length(1, 14);
    for (int n = 0; n < 200000; n++) {
        std::string s;
        int len = length(rng);
        for (int i = 0; i < len; i++)
            s += alphabet[pick(rng)];
        // The automaton is started fresh for each string and fed one byte at a time. After every
        // byte, its answer must equal qparse's measure of the prefix read so far, not only of the
        // whole string.
        NUMSCAN ns;
        numscan_start(&ns);
        for (int i = 0; i < len; i++) {
            long got = numscan_step(&ns, (unsigned char)s[i]);
            std::string prefix = s.substr(0, (size_t)i + 1);
            ASSERT_EQ(got, qparse(prefix.c_str(), QPARSE_IMAG)) << "\"" << prefix << "\"";
        }
    }
}

// Symbols are cut at 256 characters, as the 300-letter row shows. These cases show that a
// 200000-digit number and a 300000-character string come back whole.
TEST(Scanner, LongLiteralsAreReadWhole) {
    std::string digits(200000, '7');
    std::string want = "NUMBER " + digits + "\n";
    EXPECT_EQ(tokens(digits), want);
    std::string text(300000, 'x');
    std::string got = tokens("\"" + text + "\"");
    EXPECT_EQ(got, "STRING " + text + "\n");
}

// maxliteraldigits is a global. It is saved here and put back at the end so later tests see their
// usual limit.
TEST(Scanner, TheDigitLimitHookStopsHugeLiterals) {
    long saved = maxliteraldigits;
    maxliteraldigits = 1000;
    // 1e990 expands to a 1 and 990 zeros, which is 991 digits, under the 1000 limit. 1e1000 would
    // need 1001 digits, and so would the 1001 threes, so those literals end the scan with status
    // 40.
    EXPECT_EQ(tokens("1e990 2"), "NUMBER 1" + std::string(990, '0') + "\nNUMBER 2\n");
    EXPECT_EQ(tokens("1e1000"), "status 40\n");
    EXPECT_EQ(tokens(std::string(1001, '3')), "status 40\n");
    maxliteraldigits = saved;
}

TEST(Scanner, PushBackAndModes) {
    ScanMessages m;
    std::string text = "a b\nc";
    openinputstring(text.data(), (long)text.size());
    EXPECT_EQ(settokenmode(TM_NEWLINES), 0);
    EXPECT_EQ(nexttoken(), TOK_SYMBOL);
    // After a push back, the next read returns the same token again.
    pushbacktoken();
    EXPECT_EQ(nexttoken(), TOK_SYMBOL);
    EXPECT_STREQ(tokensymbol(), "a");
    long serial = tokenserial();
    EXPECT_EQ(nexttoken(), TOK_SYMBOL);
    // The next new token, "b", has a serial one higher.
    EXPECT_EQ(tokenserial(), serial + 1);
    EXPECT_EQ(nexttoken(), TOK_NEWLINE);
    // Tokens that are not symbols have no symbol text.
    EXPECT_EQ(tokensymbol(), nullptr);
    // settokenmode returns the previous mode, which lets a caller restore it.
    EXPECT_EQ(settokenmode(TM_ALLSYMS), TM_NEWLINES);
    EXPECT_EQ(settokenmode(0), TM_ALLSYMS);
    EXPECT_EQ(nexttoken(), TOK_SYMBOL);
    EXPECT_EQ(nexttoken(), TOK_EOF);
    // Reading past the end keeps returning TOK_EOF.
    EXPECT_EQ(nexttoken(), TOK_EOF);
    closeinput();
}

// Literals that no code uses are released when the scanner moves on: a skipped
// string or number keeps no slot alive; a claimed one stays with its user.
TEST(Scanner, ConstantsNobodyUsesAreReleased) {
    ScanMessages m;
    initconstants();
    // The baseline count is taken after a trim, so it can be compared with the trimmed count at
    // the end.
    trimconstants();
    long consts = constcount;
    std::string text = "\"kept\" ; \"dropped\" @ 12345678901 'skipped' 2.5 ; 987654321 x";
    openinputstring(text.data(), (long)text.size());
    ASSERT_EQ(nexttoken(), TOK_STRING);
    long kept = tokenliteral();
    // Claiming keeps the "kept" slot past the next token. It is released by hand at the end.
    claimtoken();
    ASSERT_EQ(nexttoken(), TOK_SEMI);
    ASSERT_EQ(nexttoken(), TOK_STRING);
    long dropped = tokenliteral();
    // An unclaimed string's slot stays filled while it is the current token and is emptied as soon
    // as the scanner moves on.
    EXPECT_NE(strconsttable[dropped], nullptr);
    ASSERT_EQ(nexttoken(), TOK_AT);
    EXPECT_EQ(strconsttable[dropped], nullptr);
    // Skipping to the semicolon passes over 12345678901, 'skipped' and 2.5 without keeping them.
    // The final count check shows that none of them is left holding a slot.
    scanerror(TOK_SEMI, "skip");
    EXPECT_EQ(nexttoken(), TOK_SEMI);
    ASSERT_EQ(nexttoken(), TOK_NUMBER);
    // The slot may be one an earlier release left free below the last live one.
    long number = tokennumber();
    // qreli gives 0 when the stored value equals 987654321.
    EXPECT_EQ(qreli(constvalue(number), 987654321), 0);
    ASSERT_EQ(nexttoken(), TOK_SYMBOL);
    // Moving on to x releases the unclaimed number, so looking it up no longer returns normally.
    EXPECT_NE(fatal([&] { constvalue(number); }), "<returned>");   // freed
    // After trimming, the count matches the baseline. Only the claimed string is still live, and
    // it is released so the test leaves no constant behind.
    trimconstants();
    EXPECT_EQ(constcount, consts);
    EXPECT_STREQ(findstring(kept)->text, "kept");
    freestringconstant(kept);
    closeinput();
}

// ---- compile errors

TEST(ScanError, MessageCarriesTheFileNameAndLine) {
    ScanMessages m;
    // mkdtemp fills in the XXXXXX. The file puts the bad character on its third line, after a
    // blank line, so the reported line is 3.
    char dir[] = "/tmp/velkscanXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string path = std::string(dir) + "/s.vlk";
    FILE *f = fopen(path.c_str(), "w");
    fputs("a\n\n  \x01\n", f);
    fclose(f);
    ASSERT_EQ(openinputfile(path.c_str()), 0);
    // Every token is read so the scanner reaches the bad character and reports it.
    while (nexttoken() != TOK_EOF)
        ;
    // Input is closed before the file and directory are removed.
    closeinput();
    unlink(path.c_str());
    rmdir(dir);
    // The message begins with the quoted path and line, and velk_err_msg holds the same text that
    // is reported.
    std::string want = "\"" + path + "\", line 3: Unknown token character '\x01'";
    EXPECT_EQ(m.errors(), std::vector<std::string>{want});
    EXPECT_STREQ(velk_err_msg, want.c_str());
}

TEST(ScanError, TextIsCutTo512Characters) {
    ScanMessages m;
    long before = scanerrorcount;
    std::string name(600, 'n');
    // The 600-character name plus " is long" is cut to its first 512 characters, so none of the
    // suffix survives. Warnings get the same limit.
    scanerror(0, "%s is long", name.c_str());
    EXPECT_EQ(scanerrorcount, before + 1);
    EXPECT_EQ(std::string(velk_err_msg), name.substr(0, 512));
    long warned = scanwarningcount;
    scanwarning("%s too", name.c_str());
    EXPECT_EQ(scanwarningcount, warned + 1);
    EXPECT_EQ(std::string(velk_warn_msg), name.substr(0, 512));
    EXPECT_EQ(m.warnings(), std::vector<std::string>{name.substr(0, 512)});
}

TEST(ScanError, PrintingFollowsTheFlags) {
    ScanMessages m;
    // With both flags at 0 nothing is printed, but the last error and warning texts are still
    // stored.
    printscanerrors = 0;
    printscanwarnings = 0;
    scanerror(0, "quiet error");
    scanwarning("quiet warning");
    EXPECT_EQ(m.text(), "");
    EXPECT_STREQ(velk_err_msg, "quiet error");
    EXPECT_STREQ(velk_warn_msg, "quiet warning");
}

// After an error at the token marked by "@" (reported there with the skip token),
// the tokens that follow.
std::string recovered(const std::string &text, int skip) {
    ScanMessages m;
    openinputstring(text.data(), (long)text.size());
    settokenmode(TM_NEWLINES);
    // Reads up to the "@" so that the error is raised with "@" as the token in error.
    while (nexttoken() != TOK_AT)
        ;
    scanerror(skip, "bad");
    std::string rest;
    int t;
    while ((t = nexttoken()) != TOK_EOF)
        rest += t == TOK_SYMBOL ? std::string(tokensymbol()) : std::to_string(t);
    // Puts the mode back to 0 so that later scans start in the default mode.
    settokenmode(0);
    closeinput();
    return rest;
}

// The rows show that a skip of 0 skips nothing. With a semicolon skip, scanning stops at the first
// semicolon, brace or newline, and that stop is returned again. A comma skip stops at the comma.
// With no stop before the end, everything is skipped, and the unknown skip 99 behaves the same.
TEST(ScanError, RecoveryBySkipToken) {
    const struct {
        const char *text;
        int skip;
        const char *rest;
    } cases[] = {
        {"@ a b", 0, "ab"},
        {"@ a , b ; c", TOK_SEMI, "5c"},
        {"@ a , b ; c", TOK_COMMA, "33b5c"},
        {"@ a ( b { c", TOK_SEMI, "3c"},
        {"@ a } c", TOK_SEMI, "4c"},
        {"@ a\nc", TOK_SEMI, "38c"},
        {"@ a b", TOK_SEMI, ""},
        {"@ a b", 99, ""},
    };
    for (auto &c : cases)
        EXPECT_EQ(recovered(c.text, c.skip), c.rest) << c.text << " " << c.skip;
}

TEST(ScanError, TheTokenInErrorCountsFirst) {
    ScanMessages m;
    std::string text = "; a ; b";
    openinputstring(text.data(), (long)text.size());
    EXPECT_EQ(nexttoken(), TOK_SEMI);
    scanerror(TOK_SEMI, "at a stop");
    EXPECT_EQ(nexttoken(), TOK_SEMI);   // nothing skipped: the stop is read again
    EXPECT_EQ(nexttoken(), TOK_SYMBOL);
    closeinput();
}

TEST(ScanError, UnknownSkipTokenIsReportedAndSkipsAsSemicolon) {
    ScanMessages m;
    std::string text = "x , y ; z";
    openinputstring(text.data(), (long)text.size());
    nexttoken();
    // TOK_RPAREN is not a skip token. A second error is reported, and the scanner skips as for a
    // semicolon, passing ", y" to land on ";".
    scanerror(TOK_RPAREN, "odd");
    EXPECT_EQ(m.errors(), (std::vector<std::string>{"odd", "Unknown skip token for scanerror"}));
    EXPECT_EQ(nexttoken(), TOK_SEMI);
    closeinput();
}

// Three errors in one command; how the compilation ends under each setting.
TEST(ScanError, AbandoningByJump) {
    // A number followed by three unknown characters gives three scan errors in one command, each
    // printed as message.
    const std::string text = "1 \x02 \x02 \x02\n";
    const std::string message = "Unknown token character '\x02'\n\n";
    const struct {
        int keepgoing;
        long stop;
        long maxscan;
        int status;
        int messages;
    } cases[] = {
        {0, 0, 20, 60, 1},    // the first error ends it
        {1, 0, 20, 0, 3},     // all reported; the compilation recovers (and is discarded)
        {1, 0, 2, 61, 3},     // the third error is one too many
        {1, 0, 0, 0, 3},      // maxscan 0: no limit
        {1, 1, 20, 60, 1},    // stoponerror above 0 stops even with keepgoing_flag
        {0, -1, 20, 0, 3},    // a negative stoponerror never stops
        {0, -1, 1, 61, 2},
    };
    for (auto &c : cases) {
        velktest::ConfCopy cc;
        // This row's error limit goes in a configuration copy. keepgoing_flag and stoponerror are
        // globals, so they are saved and restored around compiletext to keep the rows independent.
        cc.c.maxscan = c.maxscan;
        int keep = keepgoing_flag;
        long stop = stoponerror;
        keepgoing_flag = c.keepgoing;
        stoponerror = c.stop;
        // Status 60 means the first error abandoned the compilation. Status 61 means more errors
        // than maxscan: with maxscan 2, the third error gives 61 after three messages. Status 0
        // means it ran to the end.
        Compiled r = compiletext(text, false);
        keepgoing_flag = keep;
        stoponerror = stop;
        EXPECT_EQ(r.status, c.status) << c.keepgoing << c.stop << c.maxscan;
        std::string want;
        for (int i = 0; i < c.messages; i++)
            want += message;
        // An abort for too many errors adds this line after the error messages.
        if (c.status == 61)
            want += "Too many scan errors, compilation aborted.\n";
        EXPECT_EQ(r.err, want) << c.keepgoing << c.stop << c.maxscan;
        if (c.status == 0) {
            // A compilation that recovers yields one empty listing.
            EXPECT_EQ(r.listings, std::vector<std::string>{""});
        }
    }
}

// The same without a jump buffer: the process ends with the status.
TEST(ScanError, AbandoningByExit) {
    if (!velktest::alone())   // the exit's leak check sees this test's records only
        return;
    const struct {
        int keepgoing;
        long maxscan;
        int status;
        const char *tail;
    } cases[] = {
        {0, 20, 60, "velk_scanerr_jmpbuf not setup, exiting code 60\n"},
        {1, 1, 61, "Too many scan errors, compilation aborted.\n"
                   "velk_scanerr_jmpbuf not ready: exit 61\n"},
    };
    // Each row runs in a child process, because with no jump buffer the scan error path ends the
    // process.
    for (auto &c : cases) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        if (pid == 0) {
            // The child's standard error goes into the pipe so the parent can compare the exact
            // text.
            dup2(fds[1], 2);
            close(fds[0]);
            velktest::ConfCopy cc;
            cc.c.maxscan = c.maxscan;
            keepgoing_flag = c.keepgoing;
            stoponerror = 0;
            // With the jump buffer turned off, errors end the process instead of jumping.
            velk_use_scanerr_jmpbuf = 0;
            // The count starts at zero, so with maxscan 1 it is the second error that is one too
            // many.
            scanerrorcount = 0;
            std::string text = "\x02 \x02 \x02";
            openinputstring(text.data(), (long)text.size());
            while (nexttoken() != TOK_EOF)
                ;
            // Reached only if scanning ended without exiting, and exit status 0 then fails the
            // status check.
            _exit(0);
        }
        // The parent closes its write end; otherwise the read loop would never see end of file.
        close(fds[1]);
        std::string err;
        char buf[512];
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof buf)) > 0)
            err.append(buf, (size_t)n);
        close(fds[0]);
        int st;
        // The child is reaped only after the pipe is drained, so a full pipe cannot keep it
        // waiting.
        waitpid(pid, &st, 0);
        ASSERT_TRUE(WIFEXITED(st));
        EXPECT_EQ(WEXITSTATUS(st), c.status);
        std::string first = "Unknown token character '\x02'\n\n";
        // Status 60 prints one error and then the exit notice. Status 61 prints two errors, the
        // abort line, and a different exit notice.
        EXPECT_EQ(err, first + (c.status == 61 ? first : "") + c.tail);
    }
}

} // namespace
