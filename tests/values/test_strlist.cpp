// String lists, the character table and the literal table.
#include "strtest.h"

#include <map>
#include <vector>

using namespace velk;
using namespace strtest;

// Lists live as long as their owners, which are process-wide: so do the tests' lists.
static STRLIST lists[5];

TEST(StrList, AddFindName) {
    STRLIST &l = lists[0];
    initstr(&l);
    EXPECT_EQ(l.avail, 2000);
    EXPECT_EQ(findstr(&l, "x"), -1);
    EXPECT_EQ(addstr(&l, ""), nullptr);
    EXPECT_EQ(addstr(&l, nullptr), nullptr);
    EXPECT_EQ(l.count, 0);
    EXPECT_STREQ(addstr(&l, "x"), "x");
    EXPECT_STREQ(addstr(&l, "yy"), "yy");
    EXPECT_STREQ(addstr(&l, "x"), "x");
    EXPECT_EQ(l.count, 3);
    EXPECT_EQ(l.used, 7);
    EXPECT_EQ(memcmp(l.buffer, "x\0yy\0x\0\0", 8), 0);
    struct { const char *name; long num; } finds[] = {{"x", 0}, {"yy", 1}, {"y", -1}, {"", -1}, {"xyy", -1}};
    for (auto &f : finds)
        EXPECT_EQ(findstr(&l, f.name), f.num) << f.name;
    EXPECT_EQ(findstr(&l, nullptr), -1);
    struct { long num; const char *name; } names[] = {{0, "x"}, {1, "yy"}, {2, "x"}, {3, ""}, {-1, ""}, {LONG_MIN, ""}};
    for (auto &n : names)
        EXPECT_STREQ(namestr(&l, n.num), n.name) << n.num;

    // a reset keeps the buffer and forgets the names
    char *buf = l.buffer;
    long cap = l.used + l.avail;
    initstr(&l);
    EXPECT_EQ(l.buffer, buf);
    EXPECT_EQ(l.avail, cap);
    EXPECT_EQ(l.count, 0);
    EXPECT_EQ(l.used, 0);
    EXPECT_EQ(memcmp(l.buffer, "\0\0", 2), 0);
    EXPECT_EQ(findstr(&l, "x"), -1);
    EXPECT_STREQ(namestr(&l, 0), "");
    EXPECT_STREQ(addstr(&l, "yy"), "yy");
    EXPECT_EQ(findstr(&l, "yy"), 0);
}

// The list's final NUL needs room too: a text grows the buffer unless more octets are
// free than the text and its NUL take.
TEST(StrList, GrowsOnlyWithoutRoomForFinalNul) {
    struct { size_t len; bool grows; } rows[] = {{1998, false}, {1999, true}};
    for (auto &row : rows) {
        STRLIST &l = lists[1 + (&row - rows)];
        initstr(&l);
        std::string t(row.len, 'q');
        addstr(&l, t.c_str());
        EXPECT_EQ(l.used + l.avail > 2000, row.grows) << row.len;
        EXPECT_EQ(l.buffer[l.used], '\0');
        EXPECT_EQ(findstr(&l, t.c_str()), 0);
    }
}

// Many names with repeats over several resets: the first number of each name, every
// number's name, and the packed buffer, as a plain list would have them.
TEST(StrList, AgainstModel) {
    std::mt19937_64 rng(1051);
    STRLIST &l = lists[3];
    initstr(&l);
    for (int reset = 0; reset < 4; reset++) {
        std::vector<std::string> model;
        long n = reset == 2 ? 20000 : 700;
        for (long i = 0; i < n; i++) {
            std::string name("v");
            name += std::to_string(rng() % (unsigned long)(n / 2 + 1));
            if (rng() % 5 == 0)
                name += std::string(rng() % 40, 'x');
            EXPECT_STREQ(addstr(&l, name.c_str()), name.c_str());
            model.push_back(name);
        }
        std::string packed;
        std::map<std::string, long> first;
        for (long i = 0; i < (long)model.size(); i++) {
            first.emplace(model[i], i);
            packed += model[i];
            packed += '\0';
        }
        ASSERT_EQ(l.count, (long)model.size());
        ASSERT_EQ(l.used, (long)packed.size());
        EXPECT_EQ(std::string(l.buffer, packed.size() + 1), packed + '\0');
        for (long i = 0; i < l.count; i++)
            ASSERT_STREQ(namestr(&l, i), model[i].c_str());
        for (auto &f : first)
            ASSERT_EQ(findstr(&l, f.first.c_str()), f.second) << f.first;
        EXPECT_EQ(findstr(&l, "v-1"), -1);
        initstr(&l);
    }
}

// A list whose buffer is null is unused, whatever its other fields hold.
TEST(StrList, NullBufferIsUnused) {
    STRLIST &l = lists[4];
    memset(&l, 0x5a, sizeof l);
    l.buffer = nullptr;
    initstr(&l);
    EXPECT_EQ(findstr(&l, "a"), -1);
    addstr(&l, "a");
    addstr(&l, "b");
    EXPECT_EQ(findstr(&l, "b"), 1);
    EXPECT_STREQ(namestr(&l, 0), "a");
}

TEST(StrList, StringIndex) {
    const char list[] = "abc\0de\0f\0";  // the literal's own NUL ends the list
    struct { const char *s; long pos; } rows[] = {
        {"abc", 1}, {"de", 2}, {"f", 3}, {"d", 0}, {"abcd", 0}, {"", 0}, {"ab", 0}};
    for (auto &r : rows)
        EXPECT_EQ(stringindex(list, r.s), r.pos) << r.s;
    EXPECT_EQ(stringindex("\0", "a"), 0);
}

TEST(StrLiteral, CharTable) {
    for (int c = 0; c < 256; c++) {
        const char *t = charstr(c);
        EXPECT_EQ((unsigned char)t[0], c);
        EXPECT_EQ(t[1], '\0');
        EXPECT_EQ(charstr(c + 256), t);
        EXPECT_EQ(charstr(c - 256), t);
    }
    EXPECT_EQ(charstr(-1), charstr(255));
}

TEST(StrLiteral, Interning) {
    const char *ab = addliteral("ab");
    std::string ab2 = "ab";
    EXPECT_EQ(addliteral(ab2.c_str()), ab);
    EXPECT_NE((const void *)ab, (const void *)ab2.c_str());
    EXPECT_EQ(addliteral("q"), charstr('q'));
    EXPECT_EQ(addliteral(""), charstr(0));
    EXPECT_EQ(addliteral("\xff"), charstr(0xff));

    // sizes round up to 8: 120 octets come from the chunk, 128 get their own block
    std::string l119(119, 'm'), l127(127, 'n');
    const char *chunkpos = literalchunk;
    long chunkleft = literalchunkavail;
    const char *m = addliteral(l119.c_str());
    if (chunkleft >= 120) {
        EXPECT_EQ(m, chunkpos);
        EXPECT_EQ(literalchunkavail, chunkleft - 120);
    } else {
        EXPECT_EQ(literalchunkavail, 2048 - 120);
    }
    EXPECT_STREQ(m, l119.c_str());
    chunkpos = literalchunk;
    chunkleft = literalchunkavail;
    const char *n = addliteral(l127.c_str());
    EXPECT_STREQ(n, l127.c_str());
    EXPECT_EQ(literalchunk, chunkpos);
    EXPECT_EQ(literalchunkavail, chunkleft);
    EXPECT_EQ(addliteral(l127.c_str()), n);

    // a long run of distinct literals: each stays where it was made and in table order
    auto lit = [](int i) {
        std::string t("lit");
        return t += std::to_string(i);
    };
    long before = literalcount;
    std::vector<const char *> made;
    for (int i = 0; i < 5000; i++)
        made.push_back(addliteral(lit(i).c_str()));
    EXPECT_EQ(literalcount, before + 5000);
    for (int i = 0; i < 5000; i++) {
        ASSERT_EQ(literaltable[before + i], made[i]);
        ASSERT_EQ(addliteral(lit(i).c_str()), made[i]);
        ASSERT_STREQ(made[i], lit(i).c_str());
    }
    EXPECT_EQ(literalcount, before + 5000);
    EXPECT_LE(literalcount, literalmax);
}
