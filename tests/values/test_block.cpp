// Blocks, named blocks and copystod: sizes and their overflows, the guard octet,
// printing, the registry, every row of the copy table and its refusals, and the
// faults the copy rows mend (shared strings, refused matrix elements, numbers
// written in place, file rows).
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <unistd.h>

#include "values/atest.h"
#include "values/strindex.h"
#include "host/files.h"
#include "support/confcopy.h"
#include "support/qgmp.h"

using namespace velk;
using namespace velktest;

namespace {

std::string octets(const BLOCK *b) {
    return std::string((const char *)b->data, (size_t)b->datalen);
}

// True when the storage is gone or the octet just past maxsize is zero; every block these tests
// make is expected to keep that guard octet at data[maxsize].
bool guarded(const BLOCK *b) {
    return b->data == nullptr || b->data[b->maxsize] == 0;
}

// maxsize follows chunk * (len / chunk + 1), so a length equal to a chunk multiple still gets a
// spare chunk: len 256, chunk 256 gives 512; len 255 gives 256; len 0, chunk 1 gives 1. A chunk of
// 0 or below takes the default 256, and a negative length is kept as 0.
TEST(Block, SizesOfNewBlocks) {
    struct {
        long len, chunk;
        int wantchunk, maxsize, datalen;
    } cases[] = {
        {0, 0, 256, 256, 0}, {256, 0, 256, 512, 256}, {255, 0, 256, 256, 255},
        {-5, -1, 256, 256, 0}, {10, 16, 16, 16, 10}, {16, 16, 16, 32, 16},
        {1, 1, 1, 2, 1}, {0, 1, 1, 1, 0},
    };
    for (auto &c : cases) {
        BLOCK *b = blkalloc(c.len, c.chunk);
        EXPECT_EQ(b->chunksize, c.wantchunk) << c.len << " " << c.chunk;
        EXPECT_EQ(b->maxsize, c.maxsize) << c.len << " " << c.chunk;
        EXPECT_EQ(b->datalen, c.datalen) << c.len << " " << c.chunk;
        // Runs to maxsize inclusive, so the guard octet is checked along with the storage.
        for (int i = 0; i <= b->maxsize; i++)
            ASSERT_EQ(b->data[i], 0);
        blk_free(b);
    }
    // A null block is expected to be passed over without a fault.
    blk_free(nullptr);
}

// Storage the int fields cannot describe is refused, never wrapped: these sizes
// once came out as 0 octets.
TEST(Block, OverflowingSizesAreRefused) {
    const long big = INT_MAX;
    EXPECT_EQ(fatal([&] { blkalloc(big, big); }), "cannot allocate block data storage");
    EXPECT_EQ(fatal([&] { blkalloc(big, 1); }), "cannot allocate block data storage");
    EXPECT_EQ(fatal([&] { blkalloc(LONG_MAX, 256); }), "cannot allocate block data storage");
    EXPECT_EQ(fatal([&] { blkalloc(1, LONG_MAX); }), "cannot allocate block data storage");
    BLOCK *b = blkalloc(10, 0);
    memcpy(b->data, "0123456789", 10);
    EXPECT_EQ(fatal([&] { blkrealloc(b, big, big); }), "cannot reallocate block storage");
    // Each half fits an int, but the storage does not: chunk 1073741824 times (1073741824 /
    // 1073741824 + 1) is 2147483648, one past INT_MAX.
    EXPECT_EQ(fatal([&] { blkrealloc(b, big / 2 + 1, big / 2 + 1); }), "cannot reallocate block storage");
    // The refused resizes must leave size, chunk and contents exactly as before.
    EXPECT_EQ(b->maxsize, 256);   // unchanged by the refusals
    EXPECT_EQ(b->chunksize, 256);
    EXPECT_EQ(octets(b), "0123456789");
    // Wrapped in blk_free so that, if the copy were ever made, it would not be leaked.
    EXPECT_EQ(fatal([&] { blk_free(blk_copy_resize(b, big, 16)); }), "cannot allocate block data storage");
    NBLOCK *nb = createnblock("overflow", 4, 0);
    EXPECT_EQ(fatal([&] { reallocnblock(nb->id, big, big); }), "Reallocation failed");
    EXPECT_EQ(fatal([&] { reallocnblock(nb->id, big, 1); }), "Reallocation failed");
    // Once removed, the named block has no storage, so the same resize goes down the allocation
    // path and fails with its own message, leaving data null.
    removenblock(nb->id);
    EXPECT_EQ(fatal([&] { reallocnblock(nb->id, big, 1); }), "Allocation failed");
    EXPECT_EQ(nb->blk->data, nullptr);
    blk_free(b);
}

TEST(Block, ResizingKeepsTheGuardAndZeroesGrowth) {
    // 4 * (5 / 4 + 1) gives 8; the later chunk -1 keeps 4, so 20 needs 4 * (20 / 4 + 1), which is
    // 24.
    BLOCK *b = blkalloc(5, 4);
    EXPECT_EQ(b->maxsize, 8);
    memcpy(b->data, "abcde", 5);
    blkrealloc(b, 20, -1);   // grows: new octets zero
    EXPECT_EQ(b->maxsize, 24);
    EXPECT_EQ(octets(b), std::string("abcde") + std::string(15, '\0'));
    EXPECT_TRUE(guarded(b));
    memset(b->data, 'x', 24);
    // 4 * (3 / 4 + 1) gives 4; data[3] lies inside the storage but past the length, so the 'x'
    // written there survives.
    blkrealloc(b, 3, -1);    // shrinks: the octets past the length stay
    EXPECT_EQ(b->maxsize, 4);
    EXPECT_EQ(b->datalen, 3);
    EXPECT_EQ(b->data[3], 'x');
    EXPECT_TRUE(guarded(b));
    // a new length of 0 zeroes the old data, however far the storage shrank
    blkrealloc(b, 20, -1);
    memset(b->data, 'y', 20);
    // Chunk 1 gives maxsize 1, and data[0] must read 0 even though 'y' was written there before
    // the shrink.
    blkrealloc(b, 0, 1);
    EXPECT_EQ(b->maxsize, 1);
    EXPECT_EQ(b->datalen, 0);
    EXPECT_EQ(b->data[0], 0);
    EXPECT_TRUE(guarded(b));
    blkrealloc(b, 7, 0);     // chunk 0 is the default
    EXPECT_EQ(b->chunksize, 256);
    blktrunc(b);
    EXPECT_EQ(b->chunksize, 1);
    EXPECT_EQ(b->maxsize, 1);
    EXPECT_EQ(b->datalen, 0);
    EXPECT_TRUE(guarded(b));
    BLOCK *c = blk_copy(b);
    EXPECT_EQ(blk_cmp(b, c), 0);
    EXPECT_TRUE(guarded(c));
    blk_free(b);
    blk_free(c);
}

TEST(Block, DebugChecks) {
    ConfCopy cc;
    cc.c.velk_debug = VELKDBG_BLOCKS;
    BLOCK *b = blkalloc(3, 0);
    // With the debug flag set, each corrupted field is planted alone, so each message proves that
    // one check fires.
    b->datalen = -1;
    EXPECT_EQ(fatal([&] { blkrealloc(b, -1, -1); }), "internal: blk->datalen < 0");
    b->datalen = 0;
    OCTET *data = b->data;
    b->data = nullptr;
    EXPECT_EQ(fatal([&] { blkrealloc(b, -1, -1); }), "internal: blk->data ptr is NULL");
    EXPECT_EQ(fatal([&] { blkrealloc(nullptr, -1, -1); }), "internal: blk ptr is NULL");
    // Puts the real storage back so that blk_free releases it.
    b->data = data;
    blk_free(b);
}

TEST(Block, CopyResizeAndCompare) {
    VALUE a = vblk("abcdef", 6), b = vblk("abcdef", 6), c = vblk("abcdeg", 6);
    EXPECT_EQ(comparevalue(&a, &b), 0);
    EXPECT_EQ(comparevalue(&a, &c), 1);
    BLOCK *r = blk_copy_resize(a.v_block, 3, -1);
    EXPECT_EQ(octets(r), "abc");
    EXPECT_EQ(r->chunksize, 256);
    // A length of -1 keeps all six octets, and chunk 4 gives 4 * (6 / 4 + 1), which is 8; a chunk
    // of -1 on the first copy falls back to 256.
    BLOCK *r2 = blk_copy_resize(a.v_block, -1, 4);
    EXPECT_EQ(octets(r2), "abcdef");
    EXPECT_EQ(r2->maxsize, 8);
    // A null block compares as different (1), not as an error.
    EXPECT_EQ(blk_cmp(r, nullptr), 1);
    EXPECT_EQ(blk_cmp(r, r), 0);
    blk_free(r);
    blk_free(r2);
    for (VALUE *v : {&a, &b, &c})
        freevalue(v);
}

TEST(Block, Printing) {
    std::string thirty;
    for (int i = 0; i < 31; i++)
        thirty.push_back((char)i);
    // The 31-octet block checks where printing stops: both print the same 30 hex pairs, the longer
    // one followed by "...".
    VALUE a = vblk(thirty.data(), 30), b = vblk(thirty.data(), 31), e = vblk("", 0);
    std::string hex;
    for (int i = 0; i < 30; i++) {
        char buf[4];
        snprintf(buf, sizeof buf, "%02x", i);
        hex += buf;
    }
    StandIns s;
    EXPECT_EQ(stdoutof([&] { printvalue(&a, 0); }), "chunksize = 256, maxsize = 256, datalen = 30\n\t" + hex);
    EXPECT_EQ(stdoutof([&] { printvalue(&b, 0); }), "chunksize = 256, maxsize = 256, datalen = 31\n\t" + hex + "...");
    EXPECT_EQ(stdoutof([&] { printvalue(&e, 0); }), "chunksize = 256, maxsize = 256, datalen = 0\n\t");
    VALUE n = vnblk("printed", "\x01\xff", 2);
    EXPECT_EQ(stdoutof([&] { printvalue(&n, 0); }),
              "block " + std::to_string(n.v_nblock->id) +
                  ": printed\n\tchunksize = 256, maxsize = 256, datalen = 2\n\t01ff");
    removenblock(n.v_nblock->id);
    // After removal the record still prints its id and name, with maxsize 0, datalen 0 and NULL
    // for the storage.
    EXPECT_EQ(stdoutof([&] { printvalue(&n, 0); }),
              "block " + std::to_string(n.v_nblock->id) +
                  ": printed\n\tchunksize = 256, maxsize = 0, datalen = 0\n\tNULL");
    // a hook takes over
    s.functions["blk_print"] = [](VALUE **, int) { return vnull(); };
    // With a blk_print routine defined, nothing reaches standard output.
    EXPECT_EQ(stdoutof([&] { printvalue(&a, 0); }), "");
    for (VALUE *v : {&a, &b, &e})
        freevalue(v);
}

// Ids count from those of other tests run in the same process, freed first.
TEST(NamedBlock, Registry) {
    // Ids are dense from 0, so the walk stops at the first gap. The subtype is cleared first
    // because a no-relocate block refuses removal, as checked further down.
    for (int i = 0; findnblock(i); i++) {
        findnblock(i)->subtype = 0;
        removenblock(i);
    }
    EXPECT_EQ(stdoutof([] { shownblocks(); }), "No unfreed named blocks\n\n");
    EXPECT_EQ(findnblockid("first"), -1);
    NBLOCK *a = createnblock("first", 10, 16);
    // All later ids are offsets from this one, so the test holds whatever earlier tests
    // registered.
    const int base = a->id;
    EXPECT_EQ(a->subtype, 0);
    EXPECT_EQ(a->blk->maxsize, 16);
    EXPECT_EQ(fatal([] { createnblock("first", 1, 1); }), "Named block already exists!!!");
    // a block that cannot be made registers no name: ids stay the names' numbers
    EXPECT_EQ(fatal([] { createnblock("huge", INT_MAX, INT_MAX); }), "cannot allocate block data storage");
    // The failed create must not take an id either, or the base + i + 1 ids below would be off by
    // one.
    EXPECT_EQ(findnblockid("huge"), -1);
    // many names: the list's buffer moves, the records' names follow
    std::vector<std::string> names;
    for (int i = 0; i < 300; i++) {
        names.push_back("block_with_a_long_name_" + std::to_string(i));
        EXPECT_EQ(createnblock(names.back().c_str(), i, 0)->id, base + i + 1);
    }
    for (int i = 0; i < 300; i++) {
        EXPECT_STREQ(findnblock(base + i + 1)->name, names[(size_t)i].c_str());
        EXPECT_EQ(findnblockid(names[(size_t)i].c_str()), base + i + 1);
    }
    EXPECT_EQ(findnblock(base + 301), nullptr);
    EXPECT_EQ(findnblock(-1), nullptr);
    // The first block plus the 300 long names; the refused "huge" is not counted.
    EXPECT_EQ(countnblocks(), 301);
    for (int i = 2; i <= 300; i++)
        EXPECT_EQ(removenblock(base + i), 0);
    EXPECT_EQ(removenblock(base + 2), 0);   // twice: not an error
    EXPECT_EQ(removenblock(base + 301), E_BLKFREE_ID);
    // Removed blocks keep their ids (findnblock still finds them), yet the count covers only the
    // two still holding storage.
    EXPECT_EQ(countnblocks(), 2);
    char line[64];
    // Each row of the listing is the id padded to three places, three spaces, then the name.
    snprintf(line, sizeof line, "%3d   first\n%3d   ", base, base + 1);
    EXPECT_EQ(stdoutof([] { shownblocks(); }), " id   name\n----  -----\n" + std::string(line) + names[0] + "\n\n");
    a->subtype = V_NORELOCATE;
    EXPECT_EQ(removenblock(base), E_BLKFREE_NORELOC);
    a->subtype = 0;
    EXPECT_EQ(removenblock(base), 0);
    EXPECT_EQ(removenblock(base + 1), 0);
    EXPECT_EQ(stdoutof([] { shownblocks(); }), "No unfreed named blocks\n\n");
    // storage comes back with a resize: chunk * (len / chunk + 1), zeroed
    reallocnblock(base, 20, -1);
    EXPECT_EQ(a->blk->chunksize, 16);
    EXPECT_EQ(a->blk->maxsize, 32);
    EXPECT_EQ(a->blk->datalen, 20);
    EXPECT_TRUE(guarded(a->blk));
    memset(a->blk->data, 'z', 32);
    reallocnblock(base, 4, -1);   // shrinks; everything past the length zeroed
    EXPECT_EQ(a->blk->maxsize, 16);
    EXPECT_EQ(a->blk->data[4], 0);
    EXPECT_TRUE(guarded(a->blk));
    // An id never handed out is fatal here, whereas removenblock returned an error code for it.
    EXPECT_EQ(fatal([&] { reallocnblock(base + 302, 1, 1); }), "Bad id in call to reallocnblock");
    EXPECT_EQ(fatal([] { createnblock("", 1, 1); }), "Block name allocation failed");
}

// ---- copystod

struct Copy {
    int rc;
    std::string dst;   // the destination afterwards, in source form
};

// Both values are taken by value, so copystod works on these locals and the destination is read
// back as source text before anything is freed. Octet, named-block and file values are not freed
// here.
Copy copied(VALUE src, long ssi, long num, VALUE dst, long dsi) {
    Copy c;
    c.rc = copystod(&src, ssi, num, &dst, dsi);
    c.dst = estr(&dst);
    if (src.type != V_OCTET && src.type != V_NBLK && src.type != V_FILE)
        freevalue(&src);
    if (dst.type != V_NBLK && dst.type != V_FILE)
        freevalue(&dst);
    return c;
}

// Worked traces of the number rows: octets 1, 2 over the low octets of -2^32 give -(2^32 + 513),
// that is -4294967809; 7 appended to 5 gives 7 * 2^32 + 5, that is 30064771077; 6 over the
// numerator of 1/4 gives 6/4, reduced to 3/2. A string destination never grows ("xBC"), while a
// block grows and pads with zeros ("past the end").
TEST(CopyStoD, RowsAndRefusals) {
    static OCTET text[] = "hello\0world";
    struct Case {
        const char *name;
        VALUE (*src)();
        long ssi, num;
        VALUE (*dst)();
        long dsi;
        int rc;
        const char *after;
    } cases[] = {
        {"blk to blk, append", [] { return vblk("abc", 3); }, 0, -1, [] { return vblk("xy", 2); }, -1,
         0, "blk(5,256)={120,121,97,98,99}"},
        {"blk to blk, inside", [] { return vblk("abc", 3); }, 1, 2, [] { return vblk("wxyz", 4); }, 1,
         0, "blk(4,256)={119,98,99,122}"},
        {"blk to blk, past the end", [] { return vblk("abc", 3); }, 0, 2, [] { return vblk("", 0); }, 5,
         0, "blk(7,256)={0,0,0,0,0,97,98}"},
        {"count 0", [] { return vblk("abc", 3); }, 1, 0, [] { return vblk("x", 1); }, 0, 0,
         "blk(1,256)={120}"},
        {"source index past", [] { return vblk("abc", 3); }, 4, -1, [] { return vblk("x", 1); }, 0,
         E_COPY_SRCIDX, "blk(1,256)={120}"},
        {"source index at the end", [] { return vblk("abc", 3); }, 3, -1, [] { return vblk("x", 1); }, 0,
         0, "blk(1,256)={120}"},
        {"count past", [] { return vblk("abc", 3); }, 1, 3, [] { return vblk("x", 1); }, 0,
         E_COPY_COUNT, "blk(1,256)={120}"},
        {"blk to number", [] { return vblk("\x01\x02", 2); }, 0, -1, [] { return vnum("-4294967296"); }, 0,
         0, "-4294967809"},
        {"blk to number, appended", [] { return vblk("\x07", 1); }, 0, -1, [] { return vnum("5"); }, -1,
         0, "30064771077"},
        {"blk to number, reduced", [] { return vblk("\x06", 1); }, 0, 1, [] { return vnum("1/4"); }, 0,
         0, "3/2"},
        {"blk to string, clamped", [] { return vblk("ABCDEF", 6); }, 1, -1, [] { return vstr("xyz"); }, 1,
         0, "\"xBC\""},
        {"blk to string, index past both", [] { return vblk("AB", 2); }, 5, 3, [] { return vstr("xyz"); }, 7,
         0, "\"xyz\""},
        {"blk to matrix", [] { return vblk("\x05\xff", 2); }, 0, -1,
         [] { return vmat({{0, 2}}, {vnum("1"), vnum("2"), vnum("3")}); }, 1, 0, "mat[3]={1,5,255}"},
        {"blk to matrix, too far", [] { return vblk("\x05\xff", 2); }, 0, -1,
         [] { return vmat({{0, 2}}, {}); }, 2, E_COPY_DSTIDX, "mat[3]={\"\",\"\",\"\"}"},
        {"string to string", [] { return vstr("hello"); }, 1, 2, [] { return vstr("abcd"); }, 3, 0,
         "\"abce\""},
        {"string to blk: a NUL after", [] { return vstr("abc"); }, 0, -1, [] { return vblk("", 0); }, -1,
         0, "blk(4,256)={97,98,99,0}"},
        {"string to blk, inside", [] { return vstr("abc"); }, 1, 1, [] { return vblk("wxyz", 4); }, 0,
         0, "blk(4,256)={98,0,121,122}"},
        {"string to blk, index at the end", [] { return vstr("abc"); }, 3, -1, [] { return vblk("", 0); },
         -1, E_COPY_SRCIDX, "blk(0,256)"},
        {"octet text to string", [] { return voct(text + 1); }, 1, -1, [] { return vstr("abcdef"); }, 0, 0,
         "\"llodef\""},
        {"octet text to blk, with its NUL", [] { return voct(text + 3); }, 0, -1, [] { return vblk("", 0); },
         -1, 0, "blk(3,256)={108,111,0}"},
        {"octet text, index past", [] { return voct(text + 3); }, 4, -1, [] { return vblk("", 0); }, -1,
         E_COPY_SRCIDX, "blk(0,256)"},
        {"number to blk", [] { return vnum("-18446744073709551617"); }, 1, -1, [] { return vblk("", 0); }, -1,
         0, "blk(8,256)={0,0,0,0,1,0,0,0}"},
        {"matrix to blk", [] { return vmat({{0, 2}}, {vnum("65"), vstr("B"), vnum("-1")}); }, 0, -1,
         [] { return vblk("", 0); }, -1, 0, "blk(3,256)={65,66,255}"},
        {"matrix to matrix", [] { return vmat({{0, 1}}, {vnum("1"), vnum("2")}); }, 1, 1,
         [] { return vmat({{1, 3}}, {}); }, 2, 0, "mat[1:3]={\"\",\"\",2}"},
        {"matrix to list", [] { return vmat({{0, 1}}, {vnum("1"), vnum("2")}); }, 0, -1,
         [] { return vlist({vnull(), vnull(), vnull()}); }, 1, 0, "list(\"\",1,2)"},
        {"list to matrix", [] { return vlist({vstr("a"), vnum("2")}); }, 0, 2,
         [] { return vmat({{0, 1}}, {}); }, -1, 0, "mat[2]={\"a\",2}"},
        {"list to list, too far", [] { return vlist({vstr("a"), vnum("2")}); }, 0, 2,
         [] { return vlist({vnull(), vnull()}); }, 1, E_COPY_DSTIDX, "list(\"\",\"\")"},
        {"string to number", [] { return vstr("ab"); }, 0, -1, [] { return vnum("1"); }, 0, E_COPY_PAIR, "1"},
        {"list to blk", [] { return vlist({}); }, 0, -1, [] { return vblk("", 0); }, 0, E_COPY_PAIR,
         "blk(0,256)"},
        {"null source", [] { return vnull(); }, 0, -1, [] { return vblk("", 0); }, 0, E_COPY_SRCTYPE,
         "blk(0,256)"},
        {"octet destination", [] { return vstr("a"); }, 0, -1, [] { return voct(text); }, 0,
         E_COPY_DSTTYPE, "\"???\""},
        {"no copy from", [] { VALUE v = vblk("a", 1); v.subtype = V_NOCOPYFROM; return v; }, 0, -1,
         [] { return vblk("", 0); }, 0, E_COPY_NOCOPYFROM, "blk(0,256)"},
        {"no copy to", [] { return vblk("a", 1); }, 0, -1,
         [] { VALUE v = vblk("", 0); v.subtype = V_NOCOPYTO; return v; }, 0, E_COPY_NOCOPYTO, "blk(0,256)"},
        {"no relocate, room enough", [] { return vblk("a", 1); }, 0, -1,
         [] { VALUE v = vblk("", 0); v.subtype = V_NORELOCATE; return v; }, 0, 0, "blk(1,256)={97}"},
        {"no relocate, growth", [] { return vblk("a", 1); }, 0, -1,
         [] { VALUE v = vblk("", 0); v.subtype = V_NORELOCATE; return v; }, 300, E_COPY_NORELOC,
         "blk(0,256)"},
        {"negative source index", [] { return vblk("a", 1); }, -1, -1, [] { return vblk("", 0); }, 0,
         E_COPY_SRCNEG, "blk(0,256)"},
    };
    // Each case builds fresh values through its lambdas, so no case sees another's results.
    for (const Case &c : cases) {
        Copy r = copied(c.src(), c.ssi, c.num, c.dst(), c.dsi);
        EXPECT_EQ(r.rc, c.rc) << c.name;
        EXPECT_EQ(r.dst, c.after) << c.name;
    }
}

TEST(CopyStoD, NamedBlocks) {
    VALUE src = vnblk("nsrc", "abc", 3), dst = vnblk("ndst", "", 0);
    EXPECT_EQ(copystod(&src, 0, -1, &dst, -1), 0);
    EXPECT_EQ(octets(dst.v_nblock->blk), "abc");
    src.v_nblock->subtype = V_NOCOPYFROM;
    EXPECT_EQ(copystod(&src, 0, -1, &dst, -1), E_COPY_NBLKFROM);
    src.v_nblock->subtype = 0;
    dst.v_nblock->subtype = V_NOCOPYTO;
    EXPECT_EQ(copystod(&src, 0, -1, &dst, -1), E_COPY_NBLKTO);
    // a copy that needs more storage than a no-relocate named block has
    dst.v_nblock->subtype = V_NORELOCATE;
    // The copy would end at 255 + 3 = 258, past the 256 octets of storage, so it is refused and
    // the octets and maxsize stay as they were.
    EXPECT_EQ(copystod(&src, 0, -1, &dst, 255), E_COPY_NORELOC);
    EXPECT_EQ(octets(dst.v_nblock->blk), "abc");
    EXPECT_EQ(dst.v_nblock->blk->maxsize, 256);
    EXPECT_EQ(copystod(&src, 0, -1, &dst, 252), 0);   // end 255: still within
    dst.v_nblock->subtype = 0;
    removenblock(src.v_nblock->id);
    // A removed source is refused before any octet is read.
    EXPECT_EQ(copystod(&src, 0, -1, &dst, -1), E_COPY_SRCFREED);
    VALUE s = vstr("x");
    removenblock(dst.v_nblock->id);
    EXPECT_EQ(copystod(&s, 0, -1, &dst, -1), E_COPY_DSTFREED);
    freevalue(&s);
}

TEST(CopyStoD, BlockOntoItself) {
    VALUE b = vblk("0123456789", 10);
    // The ranges overlap: the result "00123456789" shows the source is read as it was before the
    // write. Read front to back while writing, it would repeat '0'.
    EXPECT_EQ(copystod(&b, 0, 10, &b, 1), 0);
    EXPECT_EQ(octets(b.v_block), "00123456789");
    EXPECT_EQ(copystod(&b, 1, -1, &b, 0), 0);
    EXPECT_EQ(octets(b.v_block), "01234567899");
    // growth moves the storage under the source: 300 octets appended from itself
    blkrealloc(b.v_block, 200, -1);
    memset(b.v_block->data, 'q', 200);
    // Appending 200 octets from itself needs 256 * (400 / 256 + 1), which is 512. The storage is
    // reallocated while the same storage is the source, and all 400 octets must still be 'q'.
    EXPECT_EQ(copystod(&b, 0, -1, &b, -1), 0);
    EXPECT_EQ(octets(b.v_block), std::string(400, 'q'));
    EXPECT_EQ(b.v_block->maxsize, 512);
    EXPECT_TRUE(guarded(b.v_block));
    // an octet of the block as the source, the block growing under it
    VALUE o = voct(b.v_block->data + 390);
    b.v_block->data[395] = 0;
    // The octet's text is "qqqqq" plus its NUL, six octets from 510, so the block must grow past
    // 512 while the source pointer still points into the old storage.
    EXPECT_EQ(copystod(&o, 0, -1, &b, 510), 0);
    EXPECT_EQ(octets(b.v_block).substr(510), std::string("qqqqq") + '\0');
    freevalue(&b);
}

TEST(CopyStoD, AppendingAFullChunkGrowsTheStorage) {
    VALUE src = vblk(std::string(256, 'a').c_str(), 256), dst = vblk("", 0);
    EXPECT_EQ(copystod(&src, 0, -1, &dst, -1), 0);
    EXPECT_EQ(dst.v_block->datalen, 256);
    // A length equal to a whole chunk still gets a spare chunk, 256 * (256 / 256 + 1), which
    // leaves room for the guard octet.
    EXPECT_EQ(dst.v_block->maxsize, 512);
    freevalue(&src);
    freevalue(&dst);
}

// Counts and ends beyond what the int sizes hold are refused; none wraps.
TEST(CopyStoD, OverflowingIndices) {
    VALUE src = vblk("0123456789", 10), dst = vblk("", 0);
    // Only five octets remain past index 5, so both counts are refused before any sum can wrap.
    EXPECT_EQ(copystod(&src, 5, (long)INT_MAX, &dst, 0), E_COPY_COUNT);
    EXPECT_EQ(copystod(&src, 5, LONG_MAX - 2, &dst, 0), E_COPY_COUNT);
    EXPECT_EQ(copystod(&src, 0, 5, &dst, (long)INT_MAX - 2), E_COPY_DSTIDX);
    EXPECT_EQ(copystod(&src, 0, 5, &dst, LONG_MAX - 2), E_COPY_DSTIDX);
    // an end of exactly INT_MAX needs storage beyond it
    EXPECT_EQ(fatal([&] { copystod(&src, 0, 3, &dst, (long)INT_MAX - 3); }),
              "Out of memory for block-to-block copy");
    EXPECT_EQ(dst.v_block->maxsize, 256);
    EXPECT_EQ(dst.v_block->datalen, 0);
    VALUE q = vnum("7");
    // A number destination this far out is fatal, and the number must keep its value.
    EXPECT_EQ(fatal([&] { copystod(&src, 0, 4, &q, LONG_MAX / 2); }), "Not enough memory");
    EXPECT_EQ(fatal([&] { copystod(&src, 0, 4, &q, (long)MAXLEN); }), "Not enough memory");
    EXPECT_TRUE(qeq(q.v_num, "7"));
    for (VALUE *v : {&src, &dst, &q})
        freevalue(v);
}

// ---- the mended faults

// Strings are shared: a copy into one value must not show through another
// holder, nor through a string constant.
TEST(CopyStoD, SharedStringDestinationsGetTheirOwnCopy) {
    VALUE s = vstr("abcdef"), t = vnull(), b = vblk("XY", 2);
    // t now shares s's record, as the next check proves.
    copyvalue(&s, &t);   // t = s
    EXPECT_EQ(s.v_str, t.v_str);
    // The write into the shared record goes to a new record for s; t keeps the old text and ends
    // up its only holder.
    EXPECT_EQ(copystod(&b, 0, -1, &s, 1), 0);
    EXPECT_EQ(std::string(s.v_str->text), "aXYdef");
    EXPECT_EQ(std::string(t.v_str->text), "abcdef");
    EXPECT_NE(s.v_str, t.v_str);
    EXPECT_EQ(t.v_str->links, 1);
    // alone now: written in place
    STRING *own = s.v_str;
    EXPECT_EQ(copystod(&b, 0, 1, &s, 0), 0);
    EXPECT_EQ(s.v_str, own);
    EXPECT_EQ(std::string(s.v_str->text), "XXYdef");
    // a string constant, held once by the table and once by the value
    initstrconsts();
    long index = addstring("constant", 9);
    // slink adds the value's hold on the table's record, so the copy must go to a new record and
    // leave the table's text as it was.
    VALUE c = vtyped(V_STRING, slink(findstring(index)));
    EXPECT_EQ(copystod(&b, 0, -1, &c, 0), 0);
    EXPECT_EQ(std::string(c.v_str->text), "XYnstant");
    EXPECT_EQ(std::string(findstring(index)->text), "constant");
    // a string copied onto itself through one shared record
    VALUE u = vstr("12345"), w = vnull();
    copyvalue(&u, &w);
    // "12" written over "345" from index 2, taken from the text as it was before the write: a
    // front-to-back copy in place would give "12121". The second holder w keeps "12345".
    EXPECT_EQ(copystod(&u, 0, -1, &u, 2), 0);
    EXPECT_EQ(std::string(u.v_str->text), "12123");
    EXPECT_EQ(std::string(w.v_str->text), "12345");
    for (VALUE *v : {&s, &t, &b, &c, &u, &w})
        freevalue(v);
}

// A matrix element that cannot become an octet stops the copy before any octet
// is written; a null element keeps the octet already there.
TEST(CopyStoD, MatrixToBlockConvertsFirst) {
    VALUE b = vblk("abcd", 4);
    VALUE m = vmat({{0, 2}}, {vnum("65"), vlist({}), vnum("66")});
    // The list element cannot become an octet, and since every element is converted before the
    // writing, "abcd" is left whole.
    EXPECT_EQ(fatal([&] { copystod(&m, 0, -1, &b, 0); }), "invalid assignment into an OCTET");
    EXPECT_EQ(octets(b.v_block), "abcd");
    VALUE n = vmat({{0, 2}}, {vnum("65"), vnull(), vnum("66")});
    EXPECT_EQ(copystod(&n, 0, -1, &b, 1), 0);
    // From index 1: 'A' over 'b', the null keeps 'c', 'B' over 'd'.
    EXPECT_EQ(octets(b.v_block), "aAcB");
    // past the length, a null element keeps what the storage holds there
    blkrealloc(b.v_block, 2, -1);
    EXPECT_EQ(copystod(&n, 0, -1, &b, -1), 0);
    // After shrinking to "aA", the storage still holds "cB" past the length. Appending writes 'A'
    // at 2, keeps that storage's 'B' at 3 for the null, and writes 'B' at 4.
    EXPECT_EQ(octets(b.v_block), "aAABB");
    for (VALUE *v : {&b, &m, &n})
        freevalue(v);
}

// The digits of the destination number are built anew: shared zero digits and
// records held elsewhere stay as they were.
TEST(CopyStoD, BlockToNumberBuildsNewDigits) {
    VALUE b = vblk("\x09", 1);
    VALUE zero = vtyped(V_RATIONAL, qretain(&_qzero_));
    // The destination shares the one zero record, so a new record is built for it; _qzero_ and its
    // digit must stay zero.
    EXPECT_EQ(copystod(&b, 0, -1, &zero, 0), 0);
    EXPECT_TRUE(qeq(zero.v_num, "9"));
    EXPECT_TRUE(qiszero(&_qzero_));
    EXPECT_EQ(_zeroval_[0], 0u);
    VALUE five = vnum("5"), alias = vnull();
    copyvalue(&five, &alias);
    EXPECT_EQ(copystod(&b, 0, -1, &five, 1), 0);
    // 9 * 2^32 + 5, that is 38654705669: destination index 1 lands in the second 32-bit digit
    // here. The alias keeps its record and still reads 5.
    EXPECT_TRUE(qeq(five.v_num, "38654705669"));
    EXPECT_TRUE(qeq(alias.v_num, "5"));
    // zero octets over the only digit: the number 0
    VALUE z = vblk("\0\0\0\0", 4), one = vnum("-1");
    EXPECT_EQ(copystod(&z, 0, -1, &one, 0), 0);
    // Four zero octets over the only digit of -1 must give a plain 0, with no stray sign.
    EXPECT_TRUE(qeq(one.v_num, "0"));
    for (VALUE *v : {&b, &zero, &five, &alias, &z, &one})
        freevalue(v);
}

// An octet's text ends at the block's guard octet when the storage holds no NUL.
TEST(CopyStoD, OctetTextsEndInsideTheStorage) {
    VALUE b = vblk("", 0);
    // Length 255 gives 256 octets of storage (0 to 255), and the memset fills all of them, so the
    // first zero from 250 on is the guard at 256.
    blkrealloc(b.v_block, 255, -1);
    memset(b.v_block->data, 'n', 256);   // every octet of the storage, none NUL
    VALUE o = voct(b.v_block->data + 250);
    VALUE s = vstr("0123456789");
    EXPECT_EQ(copystod(&o, 0, -1, &s, 0), 0);
    // Six 'n' octets, from 250 up to the guard, replace the first six characters; the string's
    // length does not change.
    EXPECT_EQ(std::string(s.v_str->text), "nnnnnn6789");
    VALUE d = vblk("", 0);
    EXPECT_EQ(copystod(&o, 0, -1, &d, 0), 0);
    // A block destination also takes the ending NUL, seven octets in all.
    EXPECT_EQ(octets(d.v_block), std::string("nnnnnn") + '\0');
    for (VALUE *v : {&b, &s, &d})
        freevalue(v);
}

class CopyFiles : public ::testing::Test {
protected:
    char dir[64] = "/tmp/velkcopyXXXXXX";
    // mkdtemp fills in the XXXXXX of dir in place, giving each test its own directory.
    void SetUp() override { ASSERT_NE(mkdtemp(dir), nullptr); }
    void TearDown() override {
        // Open files are closed before the directory is removed.
        closeallfiles();
        std::string cmd = std::string("rm -rf ") + dir;
        ASSERT_EQ(system(cmd.c_str()), 0);
    }
    std::string path(const char *name) { return std::string(dir) + "/" + name; }
    // Reads the file in binary; a missing file gives an empty string.
    std::string contents(const char *name) {
        FILE *f = fopen(path(name).c_str(), "rb");
        std::string s;
        int c;
        while (f && (c = fgetc(f)) != EOF)
            s.push_back((char)c);
        if (f)
            fclose(f);
        return s;
    }
};

TEST_F(CopyFiles, WritesSeeksAndReads) {
    long id = openid(path("f").c_str(), "w+");
    // Ids 0 to 2 are standard streams, so a file opened here must get a higher id.
    ASSERT_GT(id, 2);
    VALUE f = vfile(id), b = vblk("hello world", 11), s = vstr("HELLO");
    EXPECT_EQ(copystod(&b, 0, -1, &f, -1), 0);
    EXPECT_EQ(contents("f"), "hello world");   // flushed
    // "ELL" (3 octets from index 1) written at offset 6 gives "hello ELLld".
    EXPECT_EQ(copystod(&s, 1, 3, &f, 6), 0);  // at a position
    EXPECT_EQ(contents("f"), "hello ELLld");
    // Index 5 equals the length of "HELLO"; as with other strings, a source index at the end is
    // refused.
    EXPECT_EQ(copystod(&s, 5, -1, &f, 0), E_COPY_SRCIDX);
    VALUE d = vblk("", 0);
    EXPECT_EQ(copystod(&f, 2, 5, &d, -1), 0);   // file to block
    EXPECT_EQ(octets(d.v_block), "llo E");
    EXPECT_EQ(copystod(&f, 12, -1, &d, -1), E_COPY_SRCIDX);
    // 2 + 10 passes the file's 11 octets, while index 12 alone lies past them.
    EXPECT_EQ(copystod(&f, 2, 10, &d, -1), E_COPY_COUNT);
    // a write straight after that read lands where the stream stands
    EXPECT_EQ(copystod(&s, 0, 1, &f, -1), 0);
    EXPECT_EQ(contents("f"), "hello EHLld");
    EXPECT_EQ(filetable[fileorder[numopen - 1]].action, 'w');
    // and a read after that write reads what was written
    EXPECT_EQ(fgetcid(id), 'L');
    EXPECT_EQ(copystod(&f, 0, 5, &d, 0), 0);
    EXPECT_EQ(octets(d.v_block), "hello");
    for (VALUE *v : {&b, &s, &d})
        freevalue(v);
}

TEST_F(CopyFiles, RefusedFilesAndFailedWrites) {
    VALUE b = vblk("data", 4), d = vblk("", 0);
    FILE *made = fopen(path("ro").c_str(), "w");
    fputs("read only", made);
    fclose(made);
    long rid = openid(path("ro").c_str(), "r");
    VALUE r = vfile(rid), in = vfile(0), none = vfile(15);
    EXPECT_EQ(copystod(&b, 0, -1, &r, -1), E_COPY_FILEOPEN);    // not open for writing
    EXPECT_EQ(copystod(&b, 0, -1, &none, -1), E_COPY_FILEOPEN);
    // A standard stream id as source is refused with the same open error as a file not open for
    // reading.
    EXPECT_EQ(copystod(&in, 0, -1, &d, -1), E_COPY_FILEOPEN);   // ids 0 to 2 are not read
    long fid = openid("/dev/full", "w");
    ASSERT_GT(fid, 2);
    VALUE full = vfile(fid);
    // Writes to /dev/full fail on flushing, so the copy reports a write error.
    EXPECT_EQ(copystod(&b, 0, -1, &full, -1), E_COPY_WRITE);   // the flush fails
    for (VALUE *v : {&b, &d})
        freevalue(v);
}

// Standard output takes the text up to its first NUL, and never past the length.
TEST_F(CopyFiles, StandardOutputGetsTheTextAndANul) {
    VALUE b = vblk("abc\0def", 7), out = vfile(1);
    // From index 1 the text stops at the NUL after "bc", and the NUL is written too: three octets.
    EXPECT_EQ(stdoutof([&] { EXPECT_EQ(copystod(&b, 1, -1, &out, -1), 0); }), std::string("bc\0", 3));
    memset(b.v_block->data, 'z', 256);   // octets past the length, and no NUL
    blkrealloc(b.v_block, 4, -1);
    // The 'z' octets past the length hold no NUL, yet output stops at the length of 4 and a NUL is
    // added.
    EXPECT_EQ(stdoutof([&] { EXPECT_EQ(copystod(&b, 0, -1, &out, -1), 0); }), std::string("zzzz\0", 5));
    freevalue(&b);
}

} // namespace
