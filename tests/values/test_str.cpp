// String records: the block allocator and free list, links, the static empty string,
// record accounting and the constructors.
#include "strtest.h"

#include <climits>

using namespace velk;
using namespace strtest;

TEST(StrRecords, NewBlockStartsFreeInAddressOrder) {
    long blocks = strblockcount;
    // drain what is free so the next allocation opens a block
    std::vector<STRING *> held;
    while (freestr)
        held.push_back(stralloc());
    STRING *first = stralloc();
    ASSERT_EQ(strblockcount, blocks + 1);
    STRING *blk = strblocks[strblockcount - 1];
    EXPECT_EQ(first, blk);
    EXPECT_EQ(first->links, 1);
    EXPECT_EQ(first->text, nullptr);
    for (long i = 1; i < STRALLOC_BLOCK; i++) {
        EXPECT_EQ(blk[i].links, 0);
        EXPECT_EQ(blk[i].text, nullptr);
    }
    EXPECT_EQ(stralloc(), blk + 1);
    EXPECT_EQ(stralloc(), blk + 2);
    held.insert(held.end(), {first, blk + 1, blk + 2});
    for (STRING *s : held)
        sfree(s);
}

TEST(StrRecords, LastLinkOfTextRecyclesRecordFirst) {
    STRING *s = makenewstring("abc");
    STRING *other = makenewstring("x");
    slink(s);
    sfree(s);
    EXPECT_EQ(s->links, 1);
    EXPECT_NE(freestr, s);
    sfree(s);
    EXPECT_EQ(freestr, s);
    EXPECT_EQ(s->links, 0);
    EXPECT_EQ(s->text, nullptr);
    STRING *again = stralloc();
    EXPECT_EQ(again, s);
    sfree(again);
    sfree(other);
}

// An empty record made by an operation is an ordinary record: its last link gives it
// back, so a loop of "" + "" strands nothing and does not grow the blocks.
TEST(StrRecords, EmptyRecordsAreRecycled) {
    STRING *e = mk("");
    STRING *r = stringadd(e, e);
    ASSERT_NE(r, e);
    ASSERT_NE(r, &_nullstring_);
    EXPECT_EQ(r->len, 0);
    sfree(r);
    EXPECT_EQ(freestr, r);
    sfree(e);
    EXPECT_EQ(freestr, e);

    for (int i = 0; i < 1000; i++)
        sfree(stringadd(&_nullstring_, &_nullstring_));
    Census before = census();
    long blocks = strblockcount;
    for (int i = 0; i < 100000; i++) {
        STRING *a = stringadd(&_nullstring_, &_nullstring_);
        STRING *b = stringadd(a, &_nullstring_);
        sfree(a);
        sfree(b);
    }
    Census after = census();
    EXPECT_EQ(after.stranded, 0);
    EXPECT_EQ(strblockcount, blocks);
    EXPECT_EQ(after.live, before.live);
    EXPECT_EQ(_nullstring_.links, 1);
}

TEST(StrRecords, NullStringIsNeverReleased) {
    char *text = _nullstring_.text;
    EXPECT_EQ(_nullstring_.len, 0);
    EXPECT_EQ(_nullstring_.links, 1);
    EXPECT_EQ(text[0], '\0');
    sfree(slink(&_nullstring_));
    EXPECT_EQ(_nullstring_.links, 1);
    // even a stray release of its own link leaves it where it is
    sfree(&_nullstring_);
    EXPECT_EQ(_nullstring_.links, 0);
    EXPECT_EQ(_nullstring_.text, text);
    for (STRING *s = freestr; s; s = s->next)
        ASSERT_NE(s, &_nullstring_);
    _nullstring_.links = 1;
    // the case changes write their NUL into its one-octet text
    sfree(stringtoupper(&_nullstring_));
    EXPECT_EQ(text[0], '\0');
}

TEST(StrRecords, LinkViolationsAreFatal) {
    STRING *s = stralloc();
    s->links = 0;
    EXPECT_EQ(fatal([&] { slink(s); }), "Argument for slink has non-positive links!!!");
    EXPECT_EQ(fatal([&] { sfree(s); }), "Argument for sfree has non-positive links!!!");
    s->links = -3;
    EXPECT_EQ(fatal([&] { sfree(s); }), "Argument for sfree has non-positive links!!!");
    EXPECT_EQ(s->links, -3);
    s->links = 1;
    sfree(s);
}

TEST(StrRecords, Constructors) {
    char *heap = strdup("hello");
    STRING *a = makestring(heap);
    EXPECT_EQ(a->text, heap);
    EXPECT_EQ(a->len, 5);
    EXPECT_EQ(a->links, 1);

    STRING *b = makenewstring("ab\0cd");
    EXPECT_EQ(octets(b), oc("ab"));
    EXPECT_EQ(b->text[2], '\0');
    long nl = _nullstring_.links;
    EXPECT_EQ(makenewstring(""), &_nullstring_);
    EXPECT_EQ(_nullstring_.links, nl + 1);

    struct { int ch; unsigned char want; } chars[] = {
        {'x', 'x'}, {0, 0}, {0xff, 0xff}, {-1, 0xff}, {0x180, 0x80}};
    for (auto &c : chars) {
        STRING *s = charstring(c.ch);
        EXPECT_EQ(s->len, 1);
        EXPECT_EQ((unsigned char)s->text[0], c.want) << c.ch;
        EXPECT_EQ(s->text[1], '\0');
        sfree(s);
    }

    STRING *src = mk(Octets{'a', 0, 0xff});
    STRING *cp = stringcopy(src);
    EXPECT_NE(cp, src);
    EXPECT_EQ(cp->links, 1);
    EXPECT_EQ(src->links, 1);
    EXPECT_EQ(octets(cp), octets(src));
    EXPECT_EQ(cp->text[3], '\0');

    // an empty string's copy is the static empty string itself, whatever record it was
    STRING *e = mk("");
    nl = _nullstring_.links;
    EXPECT_EQ(stringcopy(e), &_nullstring_);
    EXPECT_EQ(stringcopy(&_nullstring_), &_nullstring_);
    EXPECT_EQ(_nullstring_.links, nl + 2);
    EXPECT_EQ(e->links, 1);
    for (STRING *s : {a, b, src, cp, e})
        sfree(s);
    sfree(&_nullstring_);
    sfree(&_nullstring_);
    sfree(&_nullstring_);
}

// A text that cannot be allocated leaves a null result and its record back on the
// free list, so no live record lacks a text. (The sanitizer's allocator reports such
// a request instead of failing it.)
TEST(StrRecords, FailedTextLeavesNoLiveRecord) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer does not fail huge allocations";
#else
    STRING *big = mk("ab");
    long reallen = big->len;
    big->len = LONG_MAX / 4;  // claimed only; no octet of it is read
    Census before = census();
    EXPECT_EQ(stringadd(big, big), nullptr);
    EXPECT_EQ(stringcomp(big), nullptr);
    Census after = census();
    EXPECT_EQ(after.live, before.live);
    EXPECT_EQ(after.stranded, 0);
    for (long b = 0; b < strblockcount; b++) {
        for (long i = 0; i < STRALLOC_BLOCK; i++) {
            if (strblocks[b][i].links > 0) {
                EXPECT_NE(strblocks[b][i].text, nullptr);
            }
        }
    }
    big->len = reallen;
    sfree(big);
#endif
}
