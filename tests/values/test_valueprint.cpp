// Printing values in display and source form, and their sizes, per type and
// flag under both built-in configuration sets.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "values/vtest.h"
#include "values/block.h"
#include "support/confcopy.h"
#include "support/qgmp.h"

using namespace velk;
using namespace velktest;

namespace {

// Builds the expected pointer text with the same %p conversion the printer is expected to use, so
// the test does not depend on how the platform renders addresses.
std::string ptr(const char *prefix, const void *p) {
    char buf[64];
    snprintf(buf, sizeof buf, "%s%p", prefix, p);
    return buf;
}

// One row of the display-form table: a factory for a fresh value, the print flags to pass, and the
// exact expected text under each configuration set.
struct PrintCase {
    const char *name;
    VALUE (*make)();
    int flags;
    const char *newstd;   // expected output under each set
    const char *oldstd;
};

const PrintCase printcases[] = {
    {"null", vnull, 0, "", ""},
    {"null brief", vnull, PRINT_BRIEF, "", ""},
    {"null quoted", vnull, PRINT_QUOTED, "NULL", "NULL"},
    {"half", [] { return vnum("1/2"); }, 0, "0.5", ".5"},
    {"two thirds", [] { return vnum("-2/3"); }, PRINT_QUOTED, "~-0.66666666666666666667",
     "~-.66666666666666666666"},
    {"big integer", [] { return vnum("-123456789012345678901234567890"); }, 0,
     "-123456789012345678901234567890", "-123456789012345678901234567890"},
    {"complex", [] { return vcom("1/2", "-3"); }, 0, "0.5-3i", ".5-3i"},
    {"imaginary", [] { return vcom("0", "1/4"); }, PRINT_QUOTED, "0.25i", ".25i"},
    {"string", [] { return vstr("a\"b"); }, 0, "a\"b", "a\"b"},
    {"string quoted", [] { return vstr("tab\there"); }, PRINT_QUOTED, "\"tab\there\"",
     "\"tab\there\""},
    {"empty string quoted", [] { return vstr(""); }, PRINT_QUOTED, "\"\"", "\"\""},
    {"system error", [] { return verr(9999); }, PRINT_QUOTED, "System error 9999",
     "System error 9999"},
    {"error", [] { return verr(10001); }, 0, "Error 10001", "Error 10001"},
    {"user error", [] { return verr(20005); }, 0, "Error 20005", "Error 20005"},
};

TEST(ValuePrint, DisplayFormByTypeAndFlagUnderBothSets) {
    StandIns s;   // no script functions: every hook falls back
    // Each set is copied into a ConfCopy for one pass of the loop, and every case is printed and
    // freed within that pass.
    for (const CONFIG *set : {&newstd, &oldstd}) {
        ConfCopy cc;
        cc.c = *set;
        for (const PrintCase &c : printcases) {
            VALUE v = c.make();
            EXPECT_EQ(printed(&v, c.flags), set == &newstd ? c.newstd : c.oldstd)
                << c.name << (set == &newstd ? " newstd" : " oldstd");
            freevalue(&v);
        }
    }
    EXPECT_EQ(s.registered(), s.newamong({"error_print"}));
}

TEST(ValuePrint, StringsPrintByLength) {
    VALUE v = vstrn("a\0b\xff", 4);
    // The string is built with an explicit length of 4, so the embedded NUL and the 0xff octet
    // must both reach the output; quoting adds exactly two bytes and escapes nothing.
    EXPECT_EQ(printed(&v, 0), std::string("a\0b\xff", 4));
    EXPECT_EQ(printed(&v, PRINT_QUOTED), std::string("\"a\0b\xff\"", 6));
    freevalue(&v);
}

TEST(ValuePrint, TraceShowsLinksOfNumbersOnly) {
    ConfCopy cc;
    // Trace value 4 turns on link display: a number shows #count, so copying q into q2 raises 5#1
    // to 5#2.
    cc.c.trace = 4;
    VALUE q = vnum("5"), q2 = vnull();
    EXPECT_EQ(printed(&q, 0), "5#1");
    copyvalue(&q, &q2);
    EXPECT_EQ(printed(&q, 0), "5#2");
    VALUE c = vcom("1", "2");
    // A complex shows its count after a double mark, while the octet below shows none.
    EXPECT_EQ(printed(&c, 0), "1+2i##1");
    StandIns s;
    OCTET o = 65;
    VALUE ov = voct(&o);
    EXPECT_EQ(printed(&ov, 0), "65");
    // 11 is 8|2|1, so bit 4 is clear and the link suffix disappears.
    cc.c.trace = 11;   // the other bits do not show links
    EXPECT_EQ(printed(&q, 0), "5");
    freevalue(&q);
    freevalue(&q2);
    freevalue(&c);
}

TEST(ValuePrint, HooksTakeOverAndFallBack) {
    StandIns s;
    s.functions["error_print"] = [](VALUE **args, int argc) {
        EXPECT_EQ(argc, 1);
        // The error hook receives the value itself, and its negated type field is printed as the
        // code, 10002.
        math_fmt("<err %d>", -args[0]->type);
        return vnum("7");   // the hook's result is discarded
    };
    s.functions["octet_print"] = [](VALUE **args, int) {
        math_fmt("<octet %d>", *args[0]->v_octet);
        return vnull();
    };
    VALUE e = verr(10002);
    Live before = live();
    EXPECT_EQ(printed(&e, 0), "<err 10002>");
    // Printing through the hook leaves the live-value count unchanged, so the value the hook
    // returned was released.
    EXPECT_TRUE(live() == before);
    OCTET o = 3;
    VALUE ov = voct(&o);
    EXPECT_EQ(printed(&ov, 0), "<octet 3>");

    // Without a hook the file table prints the file, in its long form when quoted.
    VALUE f = vnull();
    f.type = V_FILE;
    f.v_file = 12;
    // With no file hook, file id 12 prints as closed in its quoted long form, and id 2 prints as
    // the quoted stderr name even without PRINT_QUOTED.
    EXPECT_EQ(printed(&f, PRINT_QUOTED), "FILE 12 closed");
    f.v_file = 2;
    EXPECT_EQ(printed(&f, 0), "\"(stderr)\"");
    s.functions["file_print"] = [](VALUE **, int) { math_str("hooked"); return vnull(); };
    EXPECT_EQ(printed(&f, 0), "hooked");
    EXPECT_EQ(s.registered(), s.newamong({"error_print", "octet_print", "file_print"}));
    // calluserprint returns 1 when a hook of that name exists and runs it, and 0 when none does.
    // Its output goes to stdout, and the flush makes sure it has been captured before it is read
    // back.
    testing::internal::CaptureStdout();
    EXPECT_EQ(calluserprint("file_print", &f), 1);
    EXPECT_EQ(calluserprint("nothing", &f), 0);
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "hooked");
}

TEST(ValuePrint, ListsPrintThroughTheirRoutineWithTheMaximum) {
    StandIns s;
    ConfCopy cc;
    // A maxprint of 9 exceeds the two elements, so every element line is printed. With PRINT_BRIEF
    // only the header remains, with no leading newline and no element lines.
    cc.c.maxprint = 9;
    VALUE l = vlist({vnum("1"), vnum("0")});
    EXPECT_EQ(printed(&l, 0), "\nlist (2 elements, 1 nonzero):\n\t[[0]] = 1\n\t[[1]] = 0\n");
    EXPECT_EQ(printed(&l, PRINT_BRIEF | PRINT_QUOTED), "list (2 elements, 1 nonzero)");
    // Once a list_print hook exists it replaces the whole list routine, header included.
    s.functions["list_print"] = [](VALUE **, int) { math_str("mine"); return vnull(); };
    EXPECT_EQ(printed(&l, 0), "mine");
    freevalue(&l);
}

TEST(ValuePrint, PointersPrintTheirAddress) {
    VALUE target = vnull();
    OCTET o = 0;
    struct {
        VALUE v;
        std::string want;
    } cases[] = {
        {vtyped(V_VPTR, &target), ptr("v-ptr: ", &target)},
        {vtyped(V_OPTR, &o), ptr("o-ptr: ", &o)},
        {vtyped(V_SPTR, &_nullstring_), ptr("s_ptr: ", &_nullstring_)},
        {vtyped(V_NPTR, &_qone_), ptr("n_ptr: ", &_qone_)},
    };
    for (auto &c : cases)
        EXPECT_EQ(printed(&c.v, 0), c.want);
}

// ---- source form

TEST(ValueEstr, SourceFormByType) {
    StandIns s;
    for (const CONFIG *set : {&newstd, &oldstd}) {
        ConfCopy cc;
        cc.c = *set;
        // Source form prints exact fractions such as 1/2 even in hex mode, and the check after the
        // loop confirms that estr leaves the mode as it found it.
        cc.c.mode = MODE_HEX;   // the source form ignores the output mode
        struct {
            VALUE v;
            const char *want;
        } cases[] = {
            {vnull(), "\"\""},
            {verr(10001), "error(10001)"},
            {verr(9999), "error(9999)"},
            {vnum("1/2"), "1/2"},
            {vnum("-12345678901234567890"), "-12345678901234567890"},
            {vcom("1/2", "-3"), "1/2-3i"},
            {vcom("0", "-2/3"), "-2i/3"},
            {vstrn("a\"b\n\0" "5\\", 7), "\"a\\\"b\\n\\0005\\\\\""},
            {vlist({vnum("1"), vnum("1/2")}), "list(1,1/2)"},
            {vlist({}), "list()"},
            {vlist({vlist({vstr("x")}), vnull()}), "list(list(\"x\"),\"\")"},
            {vtyped(V_RAND_STATE, randcopy(&randstate)), "\"???\""},
            {vtyped(V_FILE, nullptr), "\"???\""},
        };
        for (auto &c : cases) {
            EXPECT_EQ(estr(&c.v), c.want);
            freevalue(&c.v);
        }
        EXPECT_EQ(cc.c.mode, MODE_HEX);
    }
}

TEST(ValueEstr, MatrixBoundsAndElements) {
    struct {
        std::initializer_list<std::pair<long, long>> bounds;
        const char *want;
    } cases[] = {
        {{{1, 2}}, "mat[1:2]={1/2,1}"},
        {{{0, 2}}, "mat[3]={1/2,1,3/2}"},
        {{{0, 1}, {-1, 0}}, "mat[2,-1:0]={1/2,1,3/2,2}"},
        {{}, "(mat[])={1/2}"},
    };
    for (auto &c : cases) {
        // The elements are filled in row-major order with k+1 over 2, so 2/2 prints as 1. A lower
        // bound of 0 collapses to a count, as in [3] for 0..2, and no bounds give the one-element
        // (mat[]).
        VALUE m = vmat(c.bounds, {});
        for (long k = 0; k < m.v_mat->size; k++) {
            char buf[32];
            snprintf(buf, sizeof buf, "%ld/2", k + 1);
            m.v_mat->table[k] = vnum(buf);
        }
        EXPECT_EQ(estr(&m), c.want);
        freevalue(&m);
    }
}

TEST(ValueEstr, BlocksAndNamedBlocks) {
    // With a chunk argument of 0, both the source form and the data size report 256 for the
    // allocation.
    BLOCK *blk = blkalloc(3, 0);
    const OCTET octs[] = {1, 0, 255, 7};
    memcpy(blk->data, octs, 4);
    NBLOCK *nb = createnblock("buf", 3, 0);
    memcpy(nb->blk->data, octs, 4);
    VALUE b = vtyped(V_OCTET_BLOCK, blk), n = vtyped(V_NBLK, nb);
    EXPECT_EQ(estr(&b), "blk(3,256)={1,0,255}");
    EXPECT_EQ(estr(&n), "blk(\"buf\",3,256)={1,0,255}");
    EXPECT_EQ(testvalue(&b), 1);
    // After the length is cut to 2, octet 0 still holds 1, so the block remains true.
    blk->datalen = 2;
    EXPECT_EQ(testvalue(&b), 1);
    blk->data[0] = 0;   // 0, 0 and then 255 past the length: only octets within it count
    EXPECT_EQ(testvalue(&b), 0);
    // The length is resized to 0, and the source form then drops the braces entirely.
    blkrealloc(blk, 0, -1);
    EXPECT_EQ(estr(&b), "blk(0,256)");
    EXPECT_EQ(lsizeof(&b), 256);
    EXPECT_EQ(memsize(&b), (long)sizeof(BLOCK) + 256);
    // The named block adds its own record, the four bytes of "buf" with its terminator, and the
    // record of the block it holds.
    EXPECT_EQ(memsize(&n), (long)(sizeof(NBLOCK) + 4 + sizeof(BLOCK)) + 256);
    EXPECT_EQ(elm_count(&n), 3);
    EXPECT_EQ(testvalue(&n), 1);
    OCTET out = 9;
    // copy2octet takes the first octet of the named block's data.
    copy2octet(&n, &out);
    EXPECT_EQ(out, 1);
    removenblock(nb->id);   // a freed named block: false, converts to nothing
    EXPECT_EQ(testvalue(&n), 0);
    out = 9;
    copy2octet(&n, &out);
    EXPECT_EQ(out, 9);
    freevalue(&b);
}

// ---- sizes

TEST(ValueSize, DataSizeCountsIntegersByValue) {
    struct {
        const char *q;
        long size;
    } cases[] = {
        {"0", 0}, {"1", 0}, {"-1", 0}, {"2", 4}, {"10", 4}, {"-20", 4}, {"4294967295", 4},
        {"4294967296", 8}, {"-4294967296", 8}, {"1/3", 4}, {"-1/3", 4}, {"2/3", 8},
        {"18446744073709551616/4294967297", 20},
    };
    for (auto &c : cases) {
        VALUE v = vnum(c.q);
        EXPECT_EQ(lsizeof(&v), c.size) << c.q;
        freevalue(&v);
    }
    // The shared records of 2 and 10 live on the shared digit array: same size.
    for (long n : {2L, 10L, 20L, 0L, 1L, -1L}) {
        VALUE v = vnull();
        v.type = V_RATIONAL;
        v.v_num = itoq(n);
        EXPECT_EQ(lsizeof(&v), n == 0 || n == 1 || n == -1 ? 0 : 4) << n;
        freevalue(&v);
    }
}

TEST(ValueSize, CountsDataAndMemoryPerType) {
    StandIns s;
    const long V = sizeof(VALUE), N = sizeof(NUMBER), Z = sizeof(ZVALUE);
    // The size and memory of a config value are equal, both the record plus its string fields.
    const long cfg = (long)sizeof(CONFIG) + 2 + 3 + 2;   // "; " and ";; " (newstd)
    struct {
        const char *name;
        VALUE v;
        long count, size, mem;
    } cases[] = {
        {"null", vnull(), 0, 0, V},
        {"error", verr(10001), 0, 0, V},
        {"1/3", vnum("1/3"), 1, 4, N + 2 * Z + 8},
        {"0", vnum("0"), 1, 0, N + 2 * Z + 8},
        {"complex", vcom("4294967296", "1/2"), 1, 12,
         (long)sizeof(COMPLEX) + 2 * N + 4 * Z + 4 * 5},
        {"string", vstr("abc"), 3, 4, (long)sizeof(STRING) + 4},
        {"empty string", vstr(""), 0, 1, (long)sizeof(STRING) + 1},
        {"file", vtyped(V_FILE, nullptr), 1, (long)sizeof(FILEID), (long)sizeof(FILEID)},
        {"rand", vtyped(V_RAND_STATE, randcopy(&randstate)), 1, (long)sizeof(RAND),
         (long)sizeof(RAND)},
        {"config", vtyped(V_CONFIG_STATE, config_copy(&newstd)), 1, cfg, cfg},
        {"list", vlist({vnum("4294967296"), vnum("1/3"), vstr("ab")}), 3, 8 + 4 + 3,
         (long)sizeof(LIST) + 3 * 16 + (N + 2 * Z + 12) + (N + 2 * Z + 8) +
             (long)sizeof(STRING) + 3},
    };
    for (auto &c : cases) {
        EXPECT_EQ(elm_count(&c.v), c.count) << c.name;
        EXPECT_EQ(lsizeof(&c.v), c.size) << c.name;
        EXPECT_EQ(memsize(&c.v), c.mem) << c.name;
        freevalue(&c.v);
    }
    RANDOM *r = randomcopy(&random_pregen[1]);
    VALUE rv = vtyped(V_RANDOM_STATE, r);
    // For a random state, data size adds the modulus and residue digits to the record, and memory
    // further adds their two ZVALUE headers.
    EXPECT_EQ(lsizeof(&rv), (long)sizeof(RANDOM) + 4 * (r->modulus.len + r->residue.len));
    EXPECT_EQ(memsize(&rv), (long)sizeof(RANDOM) + 2 * Z + 4 * (r->modulus.len + r->residue.len));
    freevalue(&rv);
    OCTET o = 5;
    VALUE ov = voct(&o);
    // An octet value counts as no elements and no data, and costs only the VALUE itself.
    EXPECT_EQ(elm_count(&ov), 0);
    EXPECT_EQ(lsizeof(&ov), 0);
    EXPECT_EQ(memsize(&ov), V);
}

} // namespace
