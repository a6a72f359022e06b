// Escaped printing through the output channel, and the show listings of strings and
// string constants, byte for byte.
#include "strtest.h"

#include <cstdio>

using namespace velk;
using namespace strtest;

namespace {

// What fn prints through the output channel.
template <typename F>
std::string channel(F fn) {
    // Output printed between divert and undivert is collected instead of written. The collected
    // text belongs to the caller and is released with free; a null result is treated as no output.
    math_divert();
    fn();
    char *text = math_undivert();
    std::string out = text ? text : "";
    free(text);
    return out;
}

template <typename F>
std::string stdoutof(F fn) {
    testing::internal::CaptureStdout();
    fn();
    // Buffered output must reach the capture before it is read back.
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

// The escaped form of c followed by next, as the language writes string literals.
std::string escaped(int c, int next) {
    // Named escapes first, then printable ASCII as is; every other octet becomes \x followed by
    // two lowercase hex digits.
    switch (c) {
    case '"': return "\\\"";
    case '\'': return "\\'";
    case '\\': return "\\\\";
    case 7: return "\\a";
    case 8: return "\\b";
    case 9: return "\\t";
    case 10: return "\\n";
    case 11: return "\\v";
    case 12: return "\\f";
    case 13: return "\\r";
    case 27: return "\\e";
    // A NUL before an octal digit is written as \000, so the digit cannot be read as part of the
    // escape. Before '8' or '9' the short \0 is enough, as in "a\0005\09".
    case 0: return next >= '0' && next <= '7' ? "\\000" : "\\0";
    }
    if (c >= 32 && c < 127)
        return std::string(1, (char)c);
    char buf[8];
    snprintf(buf, sizeof buf, "\\x%02x", c);
    return buf;
}

// Numbering of the string listing is checked from blocks no other test of this process
// has used (ctest runs every test in a process of its own).
#define NEED_FRESH_STRINGS()                                              \
    do {                                                                  \
        if (strblockcount != 0 || strconsttable != nullptr)               \
            GTEST_SKIP() << "strings are already in use in this process"; \
    } while (0)

const std::string HEAD = "Index  Links  Length  String\n-----  -----  ------  ------\n";

} // namespace

TEST(StrPrint, EveryOctetWithEveryKindOfNext) {
    const int nexts[] = {0, '0', '5', '7', '8', '9', 'a', '\\', 0x80, 0xff};
    // Each octet is paired with several following characters, so the NUL lookahead is tested
    // against digits both inside and outside the octal range. The returned count must equal the
    // number of characters printed.
    for (int c = 0; c < 256; c++)
        for (int nx : nexts) {
            char pair[2] = {(char)c, (char)nx};
            int n = 0;
            std::string out = channel([&] { n = printechar(pair); });
            std::string want = escaped(c, nx);
            ASSERT_EQ(out, want) << c << " before " << nx;
            ASSERT_EQ(n, (int)want.size()) << c;
        }
    // With a one-octet literal the lookahead reads the literal's own terminating NUL.
    EXPECT_EQ(channel([] { printechar("\xff"); }), "\\xff");
}

TEST(StrPrint, EscapedString) {
    STRING *s = mk(Octets{'a', 0, '5', 0, '9', '"', 0x80, '\n', 0});
    EXPECT_EQ(channel([&] { printescstring(s); }), "a\\0005\\09\\\"\\x80\\n\\0");
    EXPECT_EQ(channel([] { printescstring(&_nullstring_); }), "");
    sfree(s);
}

TEST(StrPrint, Abbreviated) {
    std::string thirty(30, 'p'), sixty;
    for (int i = 0; i < 60; i++)
        sixty += (char)('A' + i % 26);
    // Below width 5, any non-empty text prints only "..." even when it would fit, as with "ab" at
    // width 4. Otherwise each end keeps (width - 3) / 2 octets, counted before escaping: width 7
    // keeps 2, and width 50 keeps 23 on each side of sixty.
    struct { std::string text; long width; std::string want; } rows[] = {
        {"abcdefghij", 0, "..."}, {"abcdefghij", 1, "..."}, {"abcdefghij", 2, "..."},
        {"abcdefghij", 3, "..."}, {"abcdefghij", 4, "..."}, {"abcdefghij", 5, "a...j"},
        {"abcdefghij", 6, "a...j"}, {"abcdefghij", 7, "ab...ij"}, {"abcdefghij", 50, "abcdefghij"},
        {"abcdefghij", -3, "..."},
        {"ab", 4, "..."}, {"ab", 5, "ab"}, {"ab", 6, "ab"}, {"abc", 5, "a...c"},
        {"\x01" "bcdefg", 5, "\\x01...g"}, {"\x01" "bcdefg", 6, "\\x01...g"},
        {"\x01" "bcdefg", 50, "\\x01bcdefg"},
        {std::string("abcdefgh\0" "5", 10), 7, "ab...\\0005"},
        {std::string("abcdefgh\0" "5", 10), 50, "abcdefgh\\0005"},
        {std::string(10, '\t'), 7, "\\t...\\t"},
        {std::string(10, '\t'), 50, std::string("\\t\\t\\t\\t\\t\\t\\t\\t\\t\\t")},
        {thirty, 50, thirty},
        {sixty, 50, sixty.substr(0, 23) + "..." + sixty.substr(37)},
        {"", 0, ""}, {"", 50, ""},
    };
    for (auto &r : rows) {
        EXPECT_EQ(channel([&] { printabbrevstr(r.text.data(), (long)r.text.size(), r.width); }), r.want)
            << "width " << r.width << " text " << r.text;
    }
}

TEST(StrPrint, ShowStrings) {
    NEED_FRESH_STRINGS();
    // A fresh process lists only the static empty string at index 0 with its one link.
    EXPECT_EQ(stdoutof(showstrings), HEAD + "    0      1\t   0  \"\"\n\nNumber: 1\n");

    STRING *hello = makenewstring("hello");          // number 1
    STRING *nul = charstring(0);                      // number 2, released below
    STRING *longer = makenewstring(std::string(60, 'x').c_str());  // number 3
    STRING *esc = mk(Octets{'a', 0, '7', '\t'});      // number 4
    slink(hello);
    sfree(nul);
    // fill the first block and take the first record of the second
    std::vector<STRING *> filler;
    // Records are made until a second block exists; all but the last are released, so the listing
    // shows a single record from that block.
    while (strblockcount < 2)
        filler.push_back(makenewstring("f"));
    STRING *second = filler.back();
    filler.pop_back();
    for (STRING *s : filler)
        sfree(s);
    ASSERT_EQ(second, strblocks[1]);
    // Adding a link to _nullstring_ makes its row show 2 links.
    slink(&_nullstring_);

    // The released record 2 and the fillers do not appear; hello shows its two links, and the
    // 60-octet text is cut to 23 octets on each side.
    std::string want = HEAD + "    0      2\t   0  \"\"\n" +
                       "    1      2       5  \"hello\"\n" +
                       "    3      1      60  \"" + std::string(23, 'x') + "..." + std::string(23, 'x') + "\"\n" +
                       "    4      1       4  \"a\\0007\\t\"\n" +
                       "  101      1       1  \"f\"\n" +
                       "\nNumber: 5\n";
    EXPECT_EQ(stdoutof(showstrings), want);
    // the listing goes to standard output even while the output channel is diverted
    std::string diverted;
    // The diverted channel must collect nothing, while captured standard output still receives the
    // whole listing.
    EXPECT_EQ(stdoutof([&] { diverted = channel(showstrings); }), want);
    EXPECT_EQ(diverted, "");
    // Every link added here is released, including both of hello's.
    sfree(&_nullstring_);
    for (STRING *s : {hello, hello, longer, esc, second})
        sfree(s);
}

TEST(StrPrint, ShowLiterals) {
    NEED_FRESH_STRINGS();
    EXPECT_EQ(stdoutof(showliterals), HEAD + "\nNumber: 0\n");
    // The length passed includes the terminating NUL, so "abc" is listed with length 3; the
    // returned value is the constant's index.
    long abc = addstring("abc", 4);
    long q = addstring("q\n", 3);
    long gone = addstring("gone", 5);
    // Adding an existing text again raises that constant's link count rather than making a new
    // entry, which is why "abc" lists 2 links.
    addstring("abc", 4);
    addstring("tail", 5);
    // A freed constant disappears from the listing and its index is not reused by "tail", which is
    // listed at 4 with Number: 4.
    freestringconstant(gone);
    ASSERT_EQ(abc, 1);
    ASSERT_EQ(q, 2);
    std::string want = HEAD + "    0      1       0  \"\"\n" +
                       "    1      2       3  \"abc\"\n" +
                       "    2      1       2  \"q\\n\"\n" +
                       "    4      1       4  \"tail\"\n" +
                       "\nNumber: 4\n";
    EXPECT_EQ(stdoutof(showliterals), want);
}
