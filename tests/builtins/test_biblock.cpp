// The block builtins: making, resizing, freeing and listing blocks and named
// blocks, freed named blocks met by other builtins, and copy and blkcpy: argument
// order and defaults, refusals at full width, and random copies between blocks,
// named blocks and strings against a byte-array model.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "aggtest.h"
#include "values/block.h"
#include "values/matrix.h"

using namespace velk;
using namespace velktest;

namespace {

// A block of datalen bytes.size() holding exactly those octets, with chunk size chunk; the type is
// set only after the storage is filled.
VALUE vblk(const std::string &bytes, long chunk = 16) {
    VALUE v = vnull();
    v.v_block = blkalloc((long)bytes.size(), chunk);
    std::copy(bytes.begin(), bytes.end(), v.v_block->data);
    v.type = V_OCTET_BLOCK;
    return v;
}

// Only designates nb; nothing is allocated.
VALUE vnblk(NBLOCK *nb) {
    VALUE v = vnull();
    v.v_nblock = nb;
    v.type = V_NBLK;
    return v;
}

// One call: the builtin's name, its arguments, and the text calltxt must give.
struct CASE {
    const char *name;
    std::vector<VALUE> args;
    std::string want;
};

// Each case's values go to a fresh Args, which frees them when that case ends, so a value is used
// once; the expected text in the message tells failures apart.
void runcases(std::vector<CASE> cases) {
    for (CASE &c : cases) {
        Args a;
        a.v = c.args;
        EXPECT_EQ(calltxt(c.name, a), c.want) << c.name << " " << c.want;
    }
}

TEST(BlockBuiltins, MakingAndResizing) {
    Args none;
    // blk without arguments gives an empty block with chunk size 256.
    VALUE b = callkeep("blk", none);
    ASSERT_EQ(b.type, V_OCTET_BLOCK);
    EXPECT_EQ(b.v_block->chunksize, 256);
    EXPECT_EQ(b.v_block->datalen, 0);
    freevalue(&b);
    Args sized{vint(10), vint(16)};
    // blk(10,16) gives ten zero octets in storage of maxsize 16, one chunk.
    b = callkeep("blk", sized);
    EXPECT_EQ(txt(&b), "blk(10:00000000000000000000)");
    EXPECT_EQ(b.v_block->chunksize, 16);
    EXPECT_EQ(b.v_block->maxsize, 16);
    // A copy with new sizes; null keeps a size as it was.
    b.v_block->data[0] = 0xab;
    // The new length 3 keeps the first three octets, 0xab among them, and null keeps chunk 16.
    Args resized{vaddr(&b), vint(3), vnull()};
    VALUE c = callkeep("blk", resized);
    EXPECT_EQ(txt(&c), "blk(3:ab0000)");
    EXPECT_EQ(c.v_block->chunksize, 16);
    freevalue(&c);
    // A null length gives an empty block with the given chunk.
    Args defaultlen{vnull(), vint(32)};
    c = callkeep("blk", defaultlen);
    EXPECT_EQ(c.v_block->chunksize, 32);
    EXPECT_EQ(c.v_block->datalen, 0);
    freevalue(&c);
    freevalue(&b);
    // A negative length, or one of 2^31 or more, gives 10203 and a fraction gives 10202; a bad
    // chunk gives 10205, or 10204 for a string.
    runcases({
        {"blk", {vint(-1)}, "err 10203"},
        {"blk", {vnum("1/2")}, "err 10202"},
        {"blk", {vnum("2147483648")}, "err 10203"},
        {"blk", {vnum("4294967296")}, "err 10203"},
        {"blk", {vint(1), vint(-1)}, "err 10205"},
        {"blk", {vint(1), vstr("x")}, "err 10204"},
        {"blk", {vint(1), vnum("4294967297")}, "err 10205"},
    });
}

TEST(BlockBuiltins, SizesTooLargeForStorageAreRefused) {
    // 2^31-1 passes the length check, but the storage cannot be allocated, with or without a
    // chunk.
    runcases({
        {"blk", {vnum("2147483647")}, "fatal: cannot allocate block data storage"},
        {"blk", {vnum("2147483647"), vint(2)}, "fatal: cannot allocate block data storage"},
    });
    VALUE b1 = vblk("abc"), b2 = vblk("");
    // Putting one octet at index 2^31-2 needs storage that cannot be had; after the fatal error b2
    // is still empty.
    Args a{vaddr(&b1), vaddr(&b2), vint(0), vint(1), vnum("2147483646")};
    EXPECT_EQ(calltxt("copy", a), "fatal: Out of memory for block-to-block copy");
    EXPECT_EQ(txt(&b2), "blk(0:)");
    freevalue(&b1);
    freevalue(&b2);
}

// Ids count on from the named blocks that earlier tests of the process made.
TEST(BlockBuiltins, NamedBlocks) {
    // Named blocks made by earlier tests remain, so counts are taken relative to before.
    long before = countnblocks();
    Args mk{vstr("nb0"), vint(2)};
    VALUE first = callkeep("blk", mk);
    ASSERT_EQ(first.type, V_NBLK);
    int id0 = first.v_nblock->id;
    auto nblk = [](long id, const char *rest) { return "nblk " + std::to_string(id) + rest; };
    EXPECT_EQ(take(first), nblk(id0, "(2:0000)"));
    // blk on an existing name resizes that block in place: the id stays id0.
    Args again{vstr("nb0"), vint(4), vint(8)};
    EXPECT_EQ(calltxt("blk", again), nblk(id0, "(4:00000000)"));
    Args other{vstr("nb1")};
    EXPECT_EQ(calltxt("blk", other), nblk(id0 + 1, "(0:)"));
    Args count;
    EXPECT_EQ(calltxt("blocks", count), std::to_string(before + 2));
    // Ids not in use, negative or too large give 10212 and other kinds give 10211; for blkfree, an
    // unknown name gives 10208 when given as an id, 10206 as a name, 10207 for negative or
    // fractional, 10209 for a list.
    runcases({
        {"blocks", {vint(id0)}, nblk(id0, "(4:00000000)")},
        {"blocks", {vint(id0 + 2)}, "err 10212"},
        {"blocks", {vint(-1)}, "err 10212"},
        {"blocks", {vnum("4294967296")}, "err 10212"},
        {"blocks", {vnum("18446744073709551616")}, "err 10212"},
        {"blocks", {vnum("1/2")}, "err 10211"},
        {"blocks", {vstr("nb0")}, "err 10211"},
        {"blkfree", {vstr("nosuch")}, "err 10206"},
        {"blkfree", {vnum("2147483648")}, "err 10208"},
        {"blkfree", {vnum("4294967296")}, "err 10208"},
        {"blkfree", {vint(id0 + 7)}, "err 10208"},
        {"blkfree", {vint(-1)}, "err 10207"},
        {"blkfree", {vnum("1/2")}, "err 10207"},
        {"blkfree", {vints({})}, "err 10209"},
        {"blkfree", {vint(id0 + 1)}, "null"},
        {"blkfree", {vstr("nb1")}, "null"},   // already freed: not an error
        {"blocks", {}, std::to_string(before + 1)},
    });
    // h keeps a handle to read nb0's text after the calls below.
    NBLOCK *nb0 = findnblock(id0);
    VALUE h = vnblk(nb0);
    Args byhandle{h};
    // No-relocate refuses blkfree and growth by a copy, and changes nothing.
    Args prot{vnblk(nb0), vint(V_NORELOCATE)};
    EXPECT_EQ(calltxt("protect", prot), "null");
    Args readprot{vnblk(nb0)};
    EXPECT_EQ(calltxt("protect", readprot), "32");
    Args fr{vnblk(nb0)};
    EXPECT_EQ(calltxt("blkfree", fr), "err 10210");
    VALUE s = vstr("0123456789");
    // Ten octets into the 4-octet nb0 would need the storage to move, so it is refused and nothing
    // changes.
    Args grow{vaddr(&s), vnblk(nb0)};
    EXPECT_EQ(calltxt("copy", grow), "err 10229");
    EXPECT_EQ(txt(&h), nblk(id0, "(4:00000000)"));
    // copy(s, nb0, 0, 2, 0) writes "01", octets 0x30 and 0x31, at offset 0 inside the storage,
    // which no-relocate allows.
    Args fits{vaddr(&s), vnblk(nb0), vint(0), vint(2), vint(0)};
    EXPECT_EQ(calltxt("copy", fits), "null");
    EXPECT_EQ(txt(&h), nblk(id0, "(4:30310000)"));
    // The negated bit clears it; the same blkfree then succeeds, and the block reads as freed.
    Args unprot{vnblk(nb0), vint(-V_NORELOCATE)};
    EXPECT_EQ(calltxt("protect", unprot), "null");
    EXPECT_EQ(calltxt("blkfree", fr), "null");
    EXPECT_EQ(txt(&h), nblk(id0, "(freed)"));
    freevalue(&s);
}

// A named block whose storage was freed is met with numbers or refusals, never
// through its missing storage; blk gives it storage again.
TEST(BlockBuiltins, FreedNamedBlockThroughOtherBuiltins) {
    // The name and id stay after removenblock, but the storage is gone.
    NBLOCK *nb = createnblock("gone", 5, 8);
    ASSERT_EQ(removenblock(nb->id), 0);
    VALUE b = vblk("xyz");
    // Sizes read 0; the searches refuse; copy refuses a freed source with 10220 and a freed
    // destination with 10222; its protection reads 0.
    runcases({
        {"size", {vnblk(nb)}, "0"},
        {"sizeof", {vnblk(nb)}, "0"},
        {"search", {vnblk(nb), vstr("a")}, "err 10121"},
        {"rsearch", {vnblk(nb), vstr("a")}, "err 10127"},
        {"copy", {vnblk(nb), vblk("q")}, "err 10220"},
        {"copy", {vstr("q"), vnblk(nb)}, "err 10222"},
        {"blkcpy", {vnblk(nb), vstr("q")}, "err 10222"},
        {"protect", {vnblk(nb)}, "0"},
    });
    Args ms{vnblk(nb)};
    // Only the type of memsize's result is checked.
    VALUE m = callkeep("memsize", ms);
    EXPECT_EQ(m.type, V_RATIONAL);
    freevalue(&m);
    // Storage given again, or grown, starts zero.
    Args again{vnblk(nb), vint(2)};
    EXPECT_EQ(calltxt("blk", again), "nblk " + std::to_string(nb->id) + "(2:0000)");
    nb->blk->data[0] = 0x5a;
    // Growing to 40 keeps 0x5a first and zeroes the other 39 octets, 78 hex digits.
    Args grown{vnblk(nb), vint(40)};
    EXPECT_EQ(calltxt("blk", grown),
              "nblk " + std::to_string(nb->id) + "(40:5a" + std::string(78, '0') + ")");
    freevalue(&b);
}

TEST(Copy, ArgumentOrderDefaultsAndRefusals) {
    VALUE s = vblk("abcdef"), d = vblk("");
    // d is reset to "XYZ" unless reset is false; copy takes (source, destination, ...) and blkcpy
    // (destination, source, ...); the text is the result, then d.
    auto copy = [&](const char *name, std::vector<VALUE> rest, bool reset = true) {
        if (reset) {
            freevalue(&d);
            d = vblk("XYZ");
        }
        Args a;
        if (std::string(name) == "copy")
            a.v = {vaddr(&s), vaddr(&d)};
        else
            a.v = {vaddr(&d), vaddr(&s)};
        for (VALUE &v : rest)
            a.v.push_back(v);
        std::string got = calltxt(name, a);
        return got + " " + txt(&d);
    };
    // Without indices all of s, six octets, is appended: nine in all.
    EXPECT_EQ(copy("copy", {}), "null blk(9:58595a616263646566)");
    // copy(s,d,2,3) appends "cde" from index 2 at the end.
    EXPECT_EQ(copy("copy", {vint(2), vint(3)}), "null blk(6:58595a636465)");
    // Destination index 0 overwrites from the start: "cde", and the length becomes 3.
    EXPECT_EQ(copy("copy", {vint(2), vint(3), vint(0)}), "null blk(3:636465)");
    // A null source index counts as 0: "ab" lands at index 1.
    EXPECT_EQ(copy("copy", {vnull(), vint(2), vint(1)}), "null blk(3:586162)");
    // From source index 4 the rest, "ef", is appended.
    EXPECT_EQ(copy("copy", {vint(4), vnull(), vnull()}), "null blk(5:58595a6566)");
    // blkcpy(d, s, n, di, si)
    EXPECT_EQ(copy("blkcpy", {vint(3), vint(0), vint(2)}), "null blk(3:636465)");
    // blkcpy(d,s,1): one octet from index 0, "a", appended.
    EXPECT_EQ(copy("blkcpy", {vint(1)}), "null blk(4:58595a61)");
    // blkcpy(d,s,null,1,5): a null count takes the rest from index 5, "f", put at index 1.
    EXPECT_EQ(copy("blkcpy", {vnull(), vint(1), vint(5)}), "null blk(3:58665a)");
    // Any of these sizes gives 10214 as source index, 10217 as count, 10219 as destination index,
    // and d is left as it was.
    for (const char *big : {"2147483648", "4294967296", "18446744073709551617"}) {
        EXPECT_EQ(copy("copy", {vnum(big)}), "err 10214 blk(3:58595a)");
        EXPECT_EQ(copy("copy", {vint(0), vnum(big)}), "err 10217 blk(3:58595a)");
        EXPECT_EQ(copy("copy", {vint(0), vint(1), vnum(big)}), "err 10219 blk(3:58595a)");
    }
    // Source index 7 past six octets gives 10214, and count 5 from index 2, where four remain,
    // gives 10217.
    EXPECT_EQ(copy("copy", {vint(-1)}), "err 10213 blk(3:58595a)");
    EXPECT_EQ(copy("copy", {vnum("1/2")}), "err 10213 blk(3:58595a)");
    EXPECT_EQ(copy("copy", {vint(0), vint(-1)}), "err 10216 blk(3:58595a)");
    EXPECT_EQ(copy("copy", {vint(0), vstr("1")}), "err 10216 blk(3:58595a)");
    EXPECT_EQ(copy("copy", {vint(0), vint(1), vint(-1)}), "err 10218 blk(3:58595a)");
    EXPECT_EQ(copy("copy", {vint(7)}), "err 10214 blk(3:58595a)");
    EXPECT_EQ(copy("copy", {vint(2), vint(5)}), "err 10217 blk(3:58595a)");
    // blkcpy's third argument is the count, so -1 there gives the count's 10216.
    EXPECT_EQ(copy("blkcpy", {vint(-1)}), "err 10216 blk(3:58595a)");
    freevalue(&s);
    freevalue(&d);
}

// A string destination shared with another variable, or a literal, gets a copy of
// its own first: the other holder keeps its text.
TEST(Copy, SharedStringDestinations) {
    VALUE s = vstr("hello"), t;
    // t now holds the same string as s; the copy into s must leave t's text alone.
    copyvalue(&s, &t);
    Args a{vstr("J"), vaddr(&s)};
    EXPECT_EQ(calltxt("copy", a), "null");
    EXPECT_EQ(txt(&s), "\"Jello\"");
    EXPECT_EQ(txt(&t), "\"hello\"");
    // A string constant is never written in place.
    long c = addstring("const", 6);
    VALUE k = vnull();
    k.v_str = slink(findstring(c));
    k.type = V_STRING;
    Args b{vstr("K"), vaddr(&k)};
    EXPECT_EQ(calltxt("copy", b), "null");
    EXPECT_EQ(txt(&k), "\"Konst\"");
    EXPECT_EQ(std::string(findstring(c)->text), "const");
    freevalue(&s);
    freevalue(&t);
    freevalue(&k);
}

// Random copies among two blocks, a named block (now and then no-relocate) and a
// string, through copy and blkcpy, with indices absent, null or given, against
// byte arrays: storage sizes, lengths and contents after every copy.
TEST(Copy, OctetRowsAgainstAByteArrayModel) {
    // The model of one block: every octet of its storage, its datalen and chunk, and for the named
    // block the no-relocate bit.
    struct MBLK {
        std::vector<unsigned char> store;   // maxsize octets
        long datalen, chunk;
        bool noreloc;
    };
    // A fixed seed makes every run the same.
    std::mt19937_64 gen(11);
    // One named block serves all rounds, and each round refills it.
    NBLOCK *nb = createnblock("model", 5, 8);
    for (int round = 0; round < 40; round++) {
        VALUE vals[4];
        MBLK m[3];
        long chunks[3] = {4, 16, 8};
        for (int i = 0; i < 3; i++) {
            long len = (long)(gen() % 12);
            std::string bytes;
            for (long k = 0; k < len; k++)
                bytes += (char)('a' + gen() % 26);
            if (i < 2) {
                vals[i] = vblk(bytes, chunks[i]);
            } else {
                // subtype is cleared before the growth, so a no-relocate bit left from the last
                // round cannot refuse it.
                reallocnblock(nb->id, 0, chunks[i]);
                nb->subtype = 0;
                reallocnblock(nb->id, len, chunks[i]);
                std::copy(bytes.begin(), bytes.end(), nb->blk->data);
                vals[i] = vnblk(nb);
            }
            BLOCK *b = i < 2 ? vals[i].v_block : nb->blk;
            // All maxsize octets are modelled, not only datalen, since they are compared after
            // each step.
            m[i].store.assign(b->data, b->data + b->maxsize);
            m[i].datalen = b->datalen;
            m[i].chunk = b->chunksize;
            m[i].noreloc = false;
        }
        std::string str = "0123456789";
        vals[3] = vstr(str.c_str());
        for (int step = 0; step < 25; step++) {
            int si = (int)(gen() % 4), di = (int)(gen() % 4);
            // A copy from the string to itself is skipped.
            if (si == 3 && di == 3)
                continue;
            // One step in eight flips no-relocate on the named block and in the model together.
            if (gen() % 8 == 0) {
                m[2].noreloc = !m[2].noreloc;
                nb->subtype = m[2].noreloc ? V_NORELOCATE : 0;
            }
            long srclen = si == 3 ? (long)str.size() : m[si].datalen;
            long dstlen = di == 3 ? (long)str.size() : m[di].datalen;
            // Absent (-2), null (-1) or a value near the lengths.
            auto pick = [&](long around) -> long {
                int k = (int)(gen() % 5);
                // Two in five come out absent or null; otherwise a value from 0 to around+2, so
                // indices past the lengths occur; around 4 gives 0 to 6.
                return k == 0 ? -2 : k == 1 ? -1 : (long)(gen() % (around + 3));
            };
            long ssi = pick(srclen), num = pick(srclen), dsi = pick(dstlen + 20);
            bool useblkcpy = gen() % 2;
            Args a;
            VALUE *src = &vals[si], *dst = &vals[di];
            // blkcpy takes (count, destination index, source index) and copy takes (source index,
            // count, destination index); trailing absent values are dropped and an absent one in
            // the middle is passed as null.
            std::vector<long> opt = useblkcpy ? std::vector<long>{num, dsi, ssi}
                                              : std::vector<long>{ssi, num, dsi};
            while (!opt.empty() && opt.back() == -2)
                opt.pop_back();
            a.v = useblkcpy ? std::vector<VALUE>{vaddr(dst), vaddr(src)}
                            : std::vector<VALUE>{vaddr(src), vaddr(dst)};
            for (long x : opt)
                a.v.push_back(x < 0 ? vnull() : vint(x));
            // The model.
            long s0 = ssi < 0 ? 0 : ssi, n0 = num < 0 ? -1 : num, d0 = dsi < 0 ? -1 : dsi;
            std::string want = "null";
            std::vector<unsigned char> srcbytes;
            for (long k = 0; k < srclen; k++)
                srcbytes.push_back(si == 3 ? (unsigned char)str[k] : m[si].store[k]);
            // With the string 10 long, at 8 and n 5, only 2 octets are written, and no error
            // results.
            if (di == 3) {   // clamped: the string never grows
                long at = d0 < 0 ? 0 : d0;
                long n = n0 < 0 || n0 > srclen - s0 ? srclen - s0 : n0;
                n = std::min(n, dstlen - at);
                for (long k = 0; k < n; k++)
                    str[at + k] = (char)srcbytes[s0 + k];
            } else if (si == 3 && s0 >= srclen) {
                want = "err 10214";
            } else if (s0 > srclen) {
                want = "err 10214";
            } else {
                long n = n0 < 0 ? srclen - s0 : n0;
                if (n > srclen - s0) {
                    want = "err 10217";
                } else if (n > 0) {
                    MBLK &d = m[di];
                    long at = d0 < 0 ? d.datalen : d0;
                    // A string source writes its NUL after the n octets, counted in end and in
                    // datalen.
                    long written = n + (si == 3);   // a string brings its NUL
                    long end = at + written;
                    // An end at or past maxsize needs the storage to grow, which a no-relocate
                    // block refuses.
                    if (end >= (long)d.store.size() && d.noreloc) {
                        want = "err 10229";
                    } else {
                        if (end >= (long)d.store.size())
                            d.store.resize((size_t)(d.chunk * (end / d.chunk + 1)), 0);
                        for (long k = 0; k < n; k++)
                            d.store[at + k] = srcbytes[s0 + k];
                        if (si == 3)
                            d.store[at + n] = 0;
                        // datalen only grows: a write inside the data leaves it.
                        d.datalen = std::max(d.datalen, end);
                    }
                }
            }
            SCOPED_TRACE(std::to_string(round) + "/" + std::to_string(step) + " " +
                         std::to_string(si) + "->" + std::to_string(di) + " " +
                         std::to_string(ssi) + "," + std::to_string(num) + "," +
                         std::to_string(dsi) + (useblkcpy ? " blkcpy" : " copy"));
            // After each call all three blocks are compared in full, with the octet at
            // data[maxsize] still zero.
            EXPECT_EQ(calltxt(useblkcpy ? "blkcpy" : "copy", a), want);
            for (int i = 0; i < 3; i++) {
                BLOCK *b = i < 2 ? vals[i].v_block : nb->blk;
                ASSERT_EQ(b->maxsize, (long)m[i].store.size()) << i;
                ASSERT_EQ(b->datalen, m[i].datalen) << i;
                ASSERT_TRUE(std::equal(m[i].store.begin(), m[i].store.end(), b->data)) << i;
                ASSERT_EQ(b->data[b->maxsize], 0) << i;   // the guard octet
            }
            ASSERT_EQ(txt(&vals[3]), "\"" + str + "\"");
        }
        // vals[2] only designates nb, which the next round refills.
        freevalue(&vals[0]);
        freevalue(&vals[1]);
        freevalue(&vals[3]);
    }
    // Later tests find the named block with no-relocate off.
    nb->subtype = 0;
}

// Element rows: copies of elements between matrices and lists, the destination's
// protection bits kept; a list copied onto itself shifted by one.
TEST(Copy, ElementRows) {
    VALUE M = vmat({{0, 3}}, {vint(1), vint(2), vint(3), vint(4)});
    VALUE L = vints({7, 8, 9});
    // The first element of L is protected, and the copy below must keep that.
    L.v_list->first->value.subtype = V_NOASSIGNTO;
    // copy(M, L, 1, 2, 0) puts M's elements 1 and 2, values 2 and 3, at L's start.
    Args ml{vaddr(&M), vaddr(&L), vint(1), vint(2), vint(0)};
    EXPECT_EQ(calltxt("copy", ml), "null");
    EXPECT_EQ(txt(&L), "list(2,3,9)");
    EXPECT_EQ(L.v_list->first->value.subtype, V_NOASSIGNTO);
    // Elements 0 and 1 (2,3) go to positions 1 and 2: list(2,2,3), as if the source were read
    // before any writing.
    Args self{vaddr(&L), vaddr(&L), vint(0), vint(2), vint(1)};
    EXPECT_EQ(calltxt("copy", self), "null");
    EXPECT_EQ(txt(&L), "list(2,2,3)");
    // Three list elements fill the matrix from index 0; the fourth keeps 4.
    Args lm{vaddr(&L), vaddr(&M)};
    EXPECT_EQ(calltxt("copy", lm), "null");
    EXPECT_EQ(txt(&M), "mat[0:3](2,2,3,4)");
    // Three elements from index 2 would run past the fourth and last slot: 10219.
    Args over{vaddr(&L), vaddr(&M), vint(0), vint(3), vint(2)};
    EXPECT_EQ(calltxt("copy", over), "err 10219");
    // A list cannot be copied into a string: 10224.
    Args pair{vaddr(&L), vstr("s")};
    EXPECT_EQ(calltxt("copy", pair), "err 10224");
    freevalue(&M);
    freevalue(&L);
}

} // namespace
