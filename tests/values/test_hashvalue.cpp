// hashvalue against a Python model of its folding rules over every type (table
// made by data/gen_hash_refs.py), the three published vectors, objects through
// their seam, and the types that cannot be hashed.
#include <gtest/gtest.h>

#include "values/atest.h"
#include "support/confcopy.h"
#include "support/objreg.h"

using namespace velk;
using namespace velktest;

namespace {

struct HashValueCase {
    const char *name;
    VALUE (*make)();
    uint32_t basis;   // from FNV_BASIS
    uint32_t other;   // from 0x9e3779b9
};
#include "values/data/hashvalue_refs.inc"

TEST(HashValue, MatchesTheModelForEveryType) {
    for (const HashValueCase &c : hashvaluecases) {
        VALUE v = c.make();
        EXPECT_EQ(hashvalue(&v, FNV_BASIS), c.basis) << c.name;
        EXPECT_EQ(hashvalue(&v, 0x9e3779b9u), c.other) << c.name;
        if (v.type != V_INT)   // an object routine's result is never freed
            freevalue(&v);
    }
}

TEST(HashValue, PublishedVectors) {
    VALUE empty = vstr(""), null = vnull(), abc = vstr("abc"), one = vnum("1");
    EXPECT_EQ(hashvalue(&empty, FNV_BASIS), FNV_BASIS);
    EXPECT_EQ(hashvalue(&null, FNV_BASIS), FNV_BASIS);
    EXPECT_EQ(hashvalue(&abc, FNV_BASIS), 0x439c2f4bu);
    EXPECT_EQ(hashvalue(&one, FNV_BASIS), 0x5d7b8c9eu);
    // 1 from the shared constant hashes as any other 1; a complex with a zero
    // imaginary part as its real part
    VALUE shared = vtyped(V_RATIONAL, qretain(&_qone_)), c = vcom("1", "0");
    EXPECT_EQ(hashvalue(&shared, FNV_BASIS), 0x5d7b8c9eu);
    EXPECT_EQ(hashvalue(&c, FNV_BASIS), 0x5d7b8c9eu);
    for (VALUE *v : {&empty, &abc, &one, &shared, &c})
        freevalue(v);
}

// Two aggregates that differ only where hashing does not look hash alike.
TEST(HashValue, LargeAggregatesAreSampled) {
    std::vector<VALUE> a, b;
    for (long i = 0; i < 40; i++) {
        a.push_back(vnum(std::to_string(i).c_str()));
        b.push_back(vnum(std::to_string(i == 17 ? 1000 : i).c_str()));   // 16 + 4k are read
    }
    VALUE ma = vmat({{0, 39}}, a), mb = vmat({{0, 39}}, b);
    EXPECT_EQ(hashvalue(&ma, FNV_BASIS), hashvalue(&mb, FNV_BASIS));
    freevalue(&mb.v_mat->table[20]);
    mb.v_mat->table[20] = vnum("-5");   // position 16 + 4 is sampled
    EXPECT_NE(hashvalue(&ma, FNV_BASIS), hashvalue(&mb, FNV_BASIS));
    VALUE la = vlist({vnum("1"), vnum("2"), vnum("3")}), lb = vlist({vnum("1"), vnum("9"), vnum("3")});
    EXPECT_EQ(hashvalue(&la, FNV_BASIS), hashvalue(&lb, FNV_BASIS));   // first and last only
    for (VALUE *v : {&ma, &mb, &la, &lb})
        freevalue(v);
}

TEST(HashValue, ObjectsFoldTheirTypeIndexAndElementsLastFirst) {
    ObjReg reg;   // the type indexes count from 0
    for (const char *t : {"t0", "t1", "t2", "t3", "t4"})
        tobjtype(t, {"a"});
    VALUE o = vobj(tobjtype("point", {"x", "y"}), {vnum("3"), vstr("x")});
    ASSERT_EQ(o.v_obj->actions->index, 5);
    VALUE *elems = o.v_obj->table;
    uint32_t h = FNV_BASIS * FNV_PRIME ^ 5;
    h = hashvalue(&elems[1], h);
    h = hashvalue(&elems[0], h);
    EXPECT_EQ(hashvalue(&o, FNV_BASIS), h);
    freevalue(&o);
}

TEST(HashValue, FreedNamedBlocksAndMissingBlocksLeaveTheHash) {
    VALUE nb = vnblk("hv", "abc", 3);
    EXPECT_EQ(hashvalue(&nb, FNV_BASIS), 0x439c2f4bu);
    removenblock(nb.v_nblock->id);
    EXPECT_EQ(hashvalue(&nb, 7), 7u);
    VALUE missing = vtyped(V_OCTET_BLOCK, nullptr);
    EXPECT_EQ(hashvalue(&missing, 7), 7u);
}

TEST(HashValue, RefusedTypes) {
    VALUE target = vnull();
    for (int t : {(int)V_ADDRESS, (int)V_VPTR, (int)V_OPTR, (int)V_SPTR, (int)V_NPTR, 22, -10001}) {
        VALUE v = vtyped((int16_t)t, &target);
        EXPECT_EQ(fatal([&] { hashvalue(&v, FNV_BASIS); }), "Hashing unknown value") << t;
    }
}

} // namespace
