// Value lifecycle: copying and freeing every type that exists so far with the
// records' links checked before and after, the fatal texts, protection bits, the
// conversion to one octet, and the depth guard and work list on deep nests.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "values/vtest.h"
#include "values/assoc.h"
#include "values/block.h"
#include "values/hash.h"
#include "support/confcopy.h"
#include "support/qgmp.h"

using namespace velk;
using namespace velktest;

namespace {

// Octet storage for the octet and octet-pointer makers. Index 2 holds 200, which the OCTETCOPY
// branch expects back as a rational.
OCTET octets[4] = {0, 65, 200, 255};
// Only its address is used, as the payload of address and value-pointer values. Its contents are
// never read.
VALUE target;

// Each type that can exist before the aggregates: its maker and how a copy relates
// to the original (shared record, deep copy, or the handle itself).
enum Kind { HANDLE, SHARED, DEEP, OCTETCOPY };
// One row per value type: a label for SCOPED_TRACE, the expected copy behaviour, and a function
// that builds a fresh value of that type.
struct Maker {
    const char *name;
    Kind kind;
    VALUE (*make)();
};
const Maker makers[] = {
    {"null", HANDLE, [] { return vnull(); }},
    {"rational", SHARED, [] { return vnum("-7/3"); }},
    {"big rational", SHARED, [] { return vnum("123456789012345678901234567890/7"); }},
    {"complex", SHARED, [] { return vcom("1/2", "-3"); }},
    {"string", SHARED, [] { return vstr("abc"); }},
    {"string with NULs", SHARED, [] { return vstrn("a\0b", 3); }},
    {"empty string", SHARED, [] { return vtyped(V_STRING, slink(&_nullstring_)); }},
    {"address", HANDLE, [] { return vtyped(V_ADDRESS, &target); }},
    {"file", HANDLE, [] { VALUE v = vnull(); v.type = V_FILE; v.v_file = 3; return v; }},
    {"rand state", DEEP, [] { return vtyped(V_RAND_STATE, randcopy(&randstate)); }},
    {"random state", DEEP, [] { return vtyped(V_RANDOM_STATE, randomcopy(&random_pregen[0])); }},
    {"config", DEEP, [] { return vtyped(V_CONFIG_STATE, config_copy(&oldstd)); }},
    {"association", DEEP, [] {
         // The association starts empty. associndex hands back the slot for key "key", and 5/3 is
         // stored in it. The key value is released straight after, and the live-record check at
         // the end of the copy test covers anything left behind.
         VALUE a = vtyped(V_ASSOC, assocalloc(0));
         VALUE k = vstr("key");
         VALUE *e = associndex(a.v_assoc, 1, 1, &k);
         *e = vnum("5/3");
         freevalue(&k);
         return a;
     }},
    {"hash state", DEEP, [] {
         // A SHA1 state is started and fed "abc", so the deep copy has non-initial state to
         // reproduce and compare.
         HASH *h = hash_init(SHA1_HASH_TYPE, nullptr);
         hash_cstr(SHA1_HASH_TYPE, "abc", h);
         return vtyped(V_HASH_STATE, h);
     }},
    {"block", DEEP, [] {
         BLOCK *b = blkalloc(3, 0);
         memcpy(b->data, "xyz", 3);
         return vtyped(V_OCTET_BLOCK, b);
     }},
    {"named block", HANDLE, [] {
         // Named blocks are found by name, so a block made by an earlier call is looked up and
         // reused. findnblockid gives a negative id when no block has that name, and only then is
         // one created with size 4.
         int id = findnblockid("lifecycle");
         return vtyped(V_NBLK, id >= 0 ? findnblock(id) : createnblock("lifecycle", 4, 0));
     }},
    {"octet", OCTETCOPY, [] { return voct(&octets[2]); }},
    {"value pointer", HANDLE, [] { return vtyped(V_VPTR, &target); }},
    {"octet pointer", HANDLE, [] { return vtyped(V_OPTR, &octets[1]); }},
    {"string pointer", HANDLE, [] { return vtyped(V_SPTR, &_nullstring_); }},
    {"number pointer", HANDLE, [] { return vtyped(V_NPTR, &_qone_); }},
    {"system error", HANDLE, [] { return verr(2); }},
    {"error 10001", HANDLE, [] { return verr(10001); }},
    {"user error", HANDLE, [] { return verr(32767); }},
};

// Reference count of the shared record behind a rational, complex or string. Every other type
// reports 0, so the link checks below have meaning only for those three.
long links(const VALUE &v) {
    switch (v.type) {
    case V_RATIONAL: return v.v_num->links;
    case V_COMPLEX: return v.v_com->links;
    case V_STRING: return v.v_str->links;
    default: return 0;
    }
}

TEST(ValueLife, CopyAndFreeEveryTypeKeepsTheRecordsBalanced) {
    for (const Maker &m : makers) {
        SCOPED_TRACE(m.name);
        Live before = live();
        VALUE v = m.make();
        // Protection bits are set on the source so the copy can be checked to carry the same
        // subtype.
        v.subtype = V_NOCHANGE | V_NOCOPYFROM;
        long l0 = links(v);
        VALUE c = vnum("99");   // the copy overwrites without freeing: free it first
        freevalue(&c);
        copyvalue(&v, &c);
        EXPECT_EQ(c.subtype, V_NOCHANGE | V_NOCOPYFROM);
        switch (m.kind) {
        case HANDLE:
            EXPECT_EQ(c.type, v.type);
            // Error values have negative types and carry no payload, so only non-negative handle
            // types compare their pointers.
            if (v.type >= 0) {
                EXPECT_EQ(c.v_vptr, v.v_vptr);
            }
            break;
        case SHARED:
            EXPECT_EQ(c.type, v.type);
            EXPECT_EQ(c.v_vptr, v.v_vptr);
            // _nullstring_ is left out of the link checks. Every other shared record must gain
            // exactly one link from the copy and lose it again when the copy is freed.
            if (v.v_str != &_nullstring_) {
                EXPECT_EQ(links(v), l0 + 1);
            }
            break;
        case DEEP:
            EXPECT_EQ(c.type, v.type);
            EXPECT_NE(c.v_vptr, v.v_vptr);
            // A deep copy must own a different record yet still compare equal to the source.
            EXPECT_EQ(comparevalue(&c, &v), 0);
            break;
        case OCTETCOPY:
            // An octet copies as a rational holding the octet's value, here 200, not as another
            // octet.
            ASSERT_EQ(c.type, V_RATIONAL);
            EXPECT_TRUE(qeq(c.v_num, "200"));
            break;
        }
        // Address values skip this comparison. UnknownTypesAreFatal shows comparevalue rejecting
        // two distinct address values.
        if (v.type != V_ADDRESS) {
            EXPECT_EQ(comparevalue(&c, &v), 0);
        }
        freevalue(&c);
        // Freeing resets both type and subtype, so the protection bits set above do not survive.
        EXPECT_EQ(c.type, V_NULL);
        EXPECT_EQ(c.subtype, 0);
        if (m.kind == SHARED && v.v_str != &_nullstring_) {
            EXPECT_EQ(links(v), l0);
        }
        freevalue(&v);
        EXPECT_EQ(v.type, V_NULL);
        EXPECT_EQ(v.subtype, 0);
        freevalue(&v);   // a freed value is null and may be freed again
        // live() must match its value from before make, copy and both frees. Any number or string
        // record left over makes the two differ.
        EXPECT_TRUE(live() == before) << live().numbers << " " << live().strings;
    }
}

// Copying an error writes only type and subtype. d's v_int stays 12345, so no payload is read from
// or written into the destination.
TEST(ValueLife, ErrorCopyWritesTypeAndSubtypeOnly) {
    VALUE e = verr(10005);
    e.subtype = V_NOASSIGNTO;
    VALUE d = vnull();
    d.v_int = 12345;
    copyvalue(&e, &d);
    // Error n is held as type -n.
    EXPECT_EQ(d.type, -10005);
    EXPECT_EQ(d.subtype, V_NOASSIGNTO);
    EXPECT_EQ(d.v_int, 12345);
    copyvalue(nullptr, &d);   // a missing source does nothing
    EXPECT_EQ(d.type, -10005);
}

// Named blocks, number pointers and negative error types all get "unknown".
TEST(ValueLife, TypeNames) {
    EXPECT_STREQ(typenamestr(V_NULL), "null");
    EXPECT_STREQ(typenamestr(V_RATIONAL), "rational_value");
    EXPECT_STREQ(typenamestr(V_OBJECT), "ocject");
    EXPECT_STREQ(typenamestr(V_OCTET), "octet");
    EXPECT_STREQ(typenamestr(V_NBLK), "unknown");
    EXPECT_STREQ(typenamestr(V_NPTR), "unknown");
    EXPECT_STREQ(typenamestr(-10001), "unknown");
}

TEST(ValueLife, UnknownTypesAreFatal) {
    // Each column holds the fatal text one operation raises, or "<returned>" when the call
    // completes. V_INT fails only free, copy and print; type 22 fails all five; an address fails
    // only print.
    struct Case {
        int16_t type;
        const char *free, *copy, *print, *size, *mem;
    } cases[] = {
        {V_INT, "Freeing unknown value type", "Copying unknown value type",
         "Printing unrecognized type of value", "<returned>", "<returned>"},
        {22, "Freeing unknown value type", "Copying unknown value type",
         "Printing unrecognized type of value", "sizeof not defined for value type",
         "memsize not defined for value type"},
        {V_ADDRESS, "<returned>", "<returned>", "Printing unrecognized type of value",
         "<returned>", "<returned>"},
        {V_VPTR, "<returned>", "<returned>", "<returned>", "sizeof not defined for value type",
         "memsize not defined for value type"},
        {V_NPTR, "<returned>", "<returned>", "<returned>", "sizeof not defined for value type",
         "memsize not defined for value type"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        // Every case carries &target as payload. w is a copy, so freeing it leaves v intact for
        // the later calls.
        VALUE v = vtyped(c.type, &target);
        EXPECT_EQ(fatal([&] { VALUE w = v; freevalue(&w); }), c.free);
        EXPECT_EQ(fatal([&] { VALUE w = vnull(); copyvalue(&v, &w); }), c.copy);
        EXPECT_EQ(fatal([&] { printed(&v, 0); }), c.print);
        EXPECT_EQ(fatal([&] { lsizeof(&v); }), c.size);
        EXPECT_EQ(fatal([&] { memsize(&v); }), c.mem);
    }
    VALUE i1 = vtyped(V_INT, nullptr), i2 = vtyped(V_INT, nullptr);
    // Two V_INT values are rejected by comparevalue, and so are two address values with different
    // targets.
    EXPECT_EQ(fatal([&] { comparevalue(&i1, &i2); }), "Illegal values for comparevalue");
    VALUE a1 = vtyped(V_ADDRESS, &target), a2 = vtyped(V_ADDRESS, &i1);
    EXPECT_EQ(fatal([&] { comparevalue(&a1, &a2); }), "Illegal values for comparevalue");
    EXPECT_EQ(comparevalue(&a1, &a1), 0);   // the same value is equal before any type test
    EXPECT_EQ(comparevalue(&i1, &a1), 1);   // different types are different
}

// A deep copy that fails halfway (an element that cannot be copied) must leave the
// destination as it was, not typed over a stale payload.
TEST(ValueLife, FailedDeepCopyLeavesTheDestinationNull) {
    // Type 22 matches none of the known types, so copying an aggregate that holds it fails in the
    // middle of the walk.
    VALUE bad = vnull();
    bad.type = 22;
    // A matrix and a list, each holding 1 and then the bad value at index 1. The copy reaches the
    // bad element only after copying the first one.
    for (VALUE m : {vmat({{0, 2}}, {vnum("1"), bad}), vlist({vnum("1"), bad})}) {
        VALUE d = vnull();
        EXPECT_EQ(fatal([&] { copyvalue(&m, &d); }), "Copying unknown value type");
        // The destination must still be null with subtype 0 after the failed copy.
        EXPECT_EQ(d.type, V_NULL);
        EXPECT_EQ(d.subtype, 0);
        *(m.type == V_MATRIX ? &m.v_mat->table[1] : tlistelem(m.v_list, 1)) = vnull();
        // With the bad element overwritten by null, the aggregate can be freed normally.
        freevalue(&m);
    }
    nest_reset();   // the part-made copies
}

// A positive sts ORs its bits into the subtype, a negative one clears the bits of its magnitude,
// and 0 clears everything. Only the low 16 bits take part. For example, -1 on 0xff clears bit 0
// and leaves 0xfe, and 0x10000 | 0x40 sets only 0x40.
TEST(ValueLife, ProtectSetsAndClearsBits) {
    struct Case {
        uint16_t before;
        int sts;
        uint16_t after;
    } cases[] = {
        {0, V_NOASSIGNTO, V_NOASSIGNTO},
        {V_NOCHANGE, V_NOASSIGNTO | V_NOCOPYTO, V_NOCHANGE | V_NOASSIGNTO | V_NOCOPYTO},
        {0xff, -1, 0xfe},
        {0xff, -(V_NOCHANGE | V_NOCOPYFROM), 0xff & ~(V_NOCHANGE | V_NOCOPYFROM)},
        {0xff, 0, 0},
        {0x0f, INT_MIN, 0x0f},   // its magnitude has no bit within 16
        {0, 0x10000 | 0x40, 0x40},
    };
    for (const Case &c : cases) {
        VALUE v = vnum("5");
        v.subtype = c.before;
        // Depth 0 changes only this value, so the elements of a number are not involved.
        protectvalue(&v, c.sts, 0);
        EXPECT_EQ(v.subtype, c.after) << c.before << " " << c.sts;
        freevalue(&v);
    }
}

// The third argument sets how far protection descends. 0 touches only outer, 1 also its elements
// (including the inner list value), and 2 reaches the inner list's own elements.
TEST(ValueLife, ProtectDescendsAsDeepAsAsked) {
    StandIns s;
    VALUE inner = vlist({vnum("1")});
    VALUE outer = vlist({vnum("2"), inner});
    // The inner list's record is taken once, so its elements can be checked at each depth.
    LIST *il = tlistelem(outer.v_list, 1)->v_list;
    protectvalue(&outer, V_NOCOPYTO, 0);
    EXPECT_EQ(outer.subtype, V_NOCOPYTO);
    EXPECT_EQ(tlistelem(outer.v_list, 0)->subtype, 0);
    protectvalue(&outer, V_NOCHANGE, 1);
    EXPECT_EQ(tlistelem(outer.v_list, 0)->subtype, V_NOCHANGE);
    EXPECT_EQ(tlistelem(outer.v_list, 1)->subtype, V_NOCHANGE);
    EXPECT_EQ(tlistelem(il, 0)->subtype, 0);
    protectvalue(&outer, V_NOASSIGNFROM, 2);
    EXPECT_EQ(tlistelem(il, 0)->subtype, V_NOASSIGNFROM);
    freevalue(&outer);
}

// For a named block, the bits go on the NBLOCK record, not the VALUE's subtype, and are ORed with
// the bits already there. A negative sts clears only its own bit, and 0 clears them all.
TEST(ValueLife, ProtectOfANamedBlockKeepsItsOwnBits) {
    NBLOCK *nb = createnblock("protected", 0, 0);
    nb->subtype = V_NORELOCATE;
    VALUE v = vtyped(V_NBLK, nb);
    protectvalue(&v, V_NOCOPYTO, 3);
    EXPECT_EQ(nb->subtype, V_NORELOCATE | V_NOCOPYTO);
    EXPECT_EQ(v.subtype, 0);
    protectvalue(&v, -V_NORELOCATE, 0);
    EXPECT_EQ(nb->subtype, V_NOCOPYTO);
    protectvalue(&v, 0, 0);
    EXPECT_EQ(nb->subtype, 0);
}

// An integer is reduced to its low octet: 300 gives 44, and -1 gives 255. -7/2 truncates to -3,
// giving 256 - 3 = 253. (2^64+6)/3 truncates to 0x5555555555555557, whose low octet 0x57 = 87
// negates to 256 - 87 = 169. A complex number uses its real part, a string its first octet, and an
// empty string gives 0.
TEST(ValueLife, Copy2OctetByType) {
    OCTET o200 = 200;
    struct Case {
        const char *name;
        VALUE v;
        int want;   // -1: unchanged
    } cases[] = {
        {"null", vnull(), -1},
        {"int", [] { VALUE v = vtyped(V_INT, nullptr); v.v_int = 0x1234; return v; }(), 0x34},
        {"300", vnum("300"), 44},
        {"-1", vnum("-1"), 255},
        {"-256", vnum("-256"), 0},
        {"-7/2", vnum("-7/2"), 253},
        {"2^64+5", vnum("18446744073709551621"), 5},
        {"-(2^64+6)/3", vnum("-18446744073709551622/3"), 169},   // -0x5555555555555557.33
        {"complex", vcom("66", "5"), 66},
        {"string", vstr("Hi"), 'H'},
        {"empty string", vtyped(V_STRING, slink(&_nullstring_)), 0},
        {"octet", voct(&o200), 200},
    };
    for (Case &c : cases) {
        // out starts at 7, so a case that writes nothing, such as null, still shows 7.
        OCTET out = 7;
        copy2octet(&c.v, &out);
        EXPECT_EQ(out, c.want < 0 ? 7 : c.want) << c.name;
        // One level of address is followed to the same result as the value itself.
        VALUE addr = vtyped(V_ADDRESS, &c.v);
        out = 7;
        copy2octet(&addr, &out);
        EXPECT_EQ(out, c.want < 0 ? 7 : c.want) << c.name << " through an address";
        // freevalue on V_INT raises a fatal error (see UnknownTypesAreFatal), so that case is not
        // freed.
        if (c.v.type != V_INT)
            freevalue(&c.v);
    }
    // An error, an address of an address, and a file all raise the same fatal text, so copy2octet
    // follows only one level of address.
    VALUE e = verr(10001), n = vnull(), addr = vtyped(V_ADDRESS, &n),
          twice = vtyped(V_ADDRESS, &addr), f = vnull();
    f.type = V_FILE;
    OCTET out;
    for (VALUE *v : {&e, &twice, &f})
        EXPECT_EQ(fatal([&] { copy2octet(v, &out); }), "invalid assignment into an OCTET");
}

// ---- nesting

VALUE nested(long depth) {
    // Each step wraps the previous value as the only element of a new list. Depth d gives d lists
    // around a single number 1.
    VALUE v = vnum("1");
    for (long i = 0; i < depth; i++)
        v = vlist({v});
    return v;
}

// 3 * MAXNEST levels go past the nesting guard. Every recursive walk must stop with the guard's
// text, yet freeing must still succeed on a nest this deep.
TEST(ValueNesting, DeepNestsMeetTheGuardAndFreeFlat) {
    StandIns s;
    const long depth = 3 * MAXNEST;
    VALUE v = nested(depth);
    const std::string msg = "Values nested too deeply";
    EXPECT_EQ(fatal([&] { VALUE c = vnull(); copyvalue(&v, &c); }), msg);
    EXPECT_EQ(fatal([&] { comparevalue(&v, &v); }), "<returned>");   // the same value
    VALUE w = nested(depth);
    EXPECT_EQ(fatal([&] { comparevalue(&v, &w); }), msg);
    EXPECT_EQ(fatal([&] { testvalue(&v); }), msg);
    EXPECT_EQ(fatal([&] { estr(&v); }), msg);
    EXPECT_EQ(fatal([&] { lsizeof(&v); }), msg);
    EXPECT_EQ(fatal([&] { memsize(&v); }), msg);
    EXPECT_EQ(fatal([&] { protectvalue(&v, 1, INT_MAX); }), msg);
    nest_reset();   // the copy that met the guard left its part-made lists
    Live before = live();
    long heap = heapbytes();
    // Both nests are released after nest_reset has cleared the levels left open by the failed
    // copy.
    freevalue(&v);
    freevalue(&w);
    // every list record and element given back, give or take the work list's own
    EXPECT_GE(heap - heapbytes(), 2 * depth * (long)(sizeof(LIST) + sizeof(LISTELEM)) * 9 / 10);
    // Only the two innermost 1s were numbers, so exactly two number records go away.
    EXPECT_EQ(live().numbers, before.numbers - 2);

    // After all those unwound walks, a nest within the limit still works.
    VALUE a = nested(1000), b = vnull();
    copyvalue(&a, &b);
    EXPECT_EQ(comparevalue(&a, &b), 0);
    EXPECT_EQ(estr(&a).size(), 1000 * 6 + 1);
    EXPECT_EQ(testvalue(&a), 1);
    EXPECT_EQ(lsizeof(&a), 0);
    freevalue(&a);
    freevalue(&b);
}

// A fatal error from inside a walk (not from the guard) leaves levels open; they
// must not count against later walks.
TEST(ValueNesting, LevelsLeftOpenByAFatalErrorAreForgotten) {
    // Each failed copy dies inside the walk and leaves its levels counted. Doing this 3 * MAXNEST
    // times would reach the guard if those levels built up, so the later good copy must return
    // normally.
    StandIns s;
    VALUE bad = vnull();
    bad.type = 22;
    VALUE v = vlist({vlist({bad})});
    for (int i = 0; i < 3 * MAXNEST; i++) {
        VALUE c = vnull();
        ASSERT_EQ(fatal([&] { copyvalue(&v, &c); }), "Copying unknown value type");
    }
    *tlistelem(tlistelem(v.v_list, 0)->v_list, 0) = vnum("1");
    VALUE c = vnull();
    EXPECT_EQ(fatal([&] { copyvalue(&v, &c); }), "<returned>");
    freevalue(&c);
    nest_reset();
    EXPECT_EQ(nestdepth, 0);
    freevalue(&v);
}

// A release interrupted by a fatal error hands its queued records to the next one.
TEST(ValueNesting, AnInterruptedReleaseIsFinishedByTheNext) {
    // Freeing the outer list releases the first inner list, then dies on the bad element at index
    // 1, leaving the rest queued.
    StandIns s;
    VALUE bad = vnull();
    bad.type = 22;
    VALUE v = vlist({vlist({vnum("3")}), bad, vlist({vnum("4")})});
    LIST *outer = v.v_list;
    // The second and third elements are taken before the free, since the outer list can no longer
    // be reached through v afterwards.
    LISTELEM *second = listelement(outer, 1), *third = listelement(outer, 2);
    Live before = live();
    EXPECT_EQ(fatal([&] { freevalue(&v); }), "Freeing unknown value type");
    VALUE w = vlist({vnum("5")});
    freevalue(&w);
    EXPECT_EQ(live().numbers, before.numbers - 1);   // w and the first inner list
    // What the outer list's release left when it died.
    free(second);
    freevalue(&third->value);
    free(third);
    free(outer);
}

} // namespace
