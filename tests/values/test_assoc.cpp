// Associations against a literal model of the plain chained table (pushes at the
// chain heads, growth bucket by bucket, copies): positions, indices, searches and
// printed text after random insertions over several growths and of copies; script
// code that grows or frees an association in the middle of a walk; the edges.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "values/atest.h"
#include "support/confcopy.h"
#include "support/objreg.h"

using namespace velk;
using namespace velktest;

namespace {

// ---- the literal model: element ids by bucket, each chain from its head

long nextprime(long v) {
    for (long a = v + 1 + (v & 1);; a += 2) {
        bool prime = true;
        for (long d = 3; d * d <= a && prime; d += 2)
            prime = a % d != 0;
        if (prime)
            return a;
    }
}

struct Model {
    std::vector<std::vector<int>> chains;   // front is the head
    std::vector<uint32_t> hashes;           // by id
    long count = 0;

    explicit Model(long size = 31) : chains((size_t)std::max(size, 31L)) {}
    long size() const { return (long)chains.size(); }

    void push(std::vector<std::vector<int>> &t, int id) {
        auto &c = t[hashes[id] % t.size()];
        c.insert(c.begin(), id);
    }
    int add(uint32_t h) {
        int id = (int)hashes.size();
        hashes.push_back(h);
        push(chains, id);
        count++;
        if (count / 10 >= size() + 50) {
            std::vector<std::vector<int>> t((size_t)nextprime(count / 10));
            for (auto &c : chains)
                for (int e : c)
                    push(t, e);
            chains = std::move(t);
        }
        return id;
    }
    std::vector<int> order() const {
        std::vector<int> o;
        for (auto &c : chains)
            o.insert(o.end(), c.begin(), c.end());
        return o;
    }
    Model copy() const {
        Model m(count / 10);
        m.hashes = hashes;
        m.count = count;
        for (int e : order())
            m.push(m.chains, e);
        return m;
    }
};

// An association and its model, its element values the model's ids.
struct Pair {
    VALUE a;
    Model m;
    std::map<std::string, int> ids;   // key text -> id

    Pair() : a(vtyped(V_ASSOC, assocalloc(0))) {}
    ~Pair() { freevalue(&a); }

    // Looks key up with creation; a new element's value is its id.
    void add(std::vector<VALUE> key) {
        std::string text;
        uint32_t h = FNV_BASIS;
        for (VALUE &k : key) {
            text += estr(&k) + "|" + std::to_string(k.type) + ";";
            h = hashvalue(&k, h);
        }
        VALUE *v = associndex(a.v_assoc, 1, (long)key.size(), key.data());
        auto it = ids.find(text);
        if (it == ids.end()) {
            int id = m.add(h);
            ids[text] = id;
            EXPECT_EQ(v->type, V_NULL);
            *v = vnum(std::to_string(id).c_str());
        } else {
            EXPECT_TRUE(v->type == V_RATIONAL && qtoi(v->v_num) == it->second) << text;
        }
        for (VALUE &k : key)
            freevalue(&k);
    }
};

// The association's positions give the model's ids in the model's order (values
// the test replaced by others are passed over).
void expectorder(ASSOC *ap, const Model &m, const char *what) {
    std::vector<int> want = m.order();
    ASSERT_EQ(ap->count, (long)want.size()) << what;
    EXPECT_EQ(ap->size, m.size()) << what;
    for (long i = 0; i < ap->count; i++) {
        VALUE *v = assocfindex(ap, i);
        ASSERT_NE(v, nullptr) << what << " " << i;
        if (v->type == V_RATIONAL) {
            ASSERT_EQ(qtoi(v->v_num), want[(size_t)i]) << what << " position " << i;
        }
    }
    EXPECT_EQ(assocfindex(ap, ap->count), nullptr);
    EXPECT_EQ(assocfindex(ap, -1), nullptr);
}

VALUE intkey(long n) { return vnum(std::to_string(n).c_str()); }

// A key text: prefix and number.
VALUE strkey(const char *prefix, long n) {
    char buf[64];
    snprintf(buf, sizeof buf, "%s%ld", prefix, n);
    return vstr(buf);
}

TEST(AssocOrder, RandomInsertionsAcrossGrowthsMatchTheModel) {
    std::mt19937 rng(4217);
    Pair p;
    // Phases of insertions, some observed in the middle, one never until the end.
    long targets[] = {700, 809, 810, 1500, 2400, 4000, 6500};
    for (long target : targets) {
        while (p.m.count < target) {
            int kind = (int)(rng() % 8);
            if (kind < 5)
                p.add({intkey((long)(rng() % 20000) - 5000)});
            else if (kind < 7)
                p.add({strkey("s", (long)(rng() % 9000))});
            else
                p.add({intkey(rng() % 50), vstr("pair"), vnum("1/3")});
            if (target == 1500 && p.m.count % 97 == 0) {   // positions looked at mid-phase
                ASSERT_EQ(qtoi(assocfindex(p.a.v_assoc, p.m.count / 2)->v_num),
                          p.m.order()[(size_t)(p.m.count / 2)]);
            }
        }
        if (target != 2400)
            expectorder(p.a.v_assoc, p.m, "after a phase");
    }
    EXPECT_GT(p.m.size(), 600);   // several growths
    // repeated lookups create nothing and find the same elements
    long before = p.a.v_assoc->count;
    p.add({intkey(123456789)});
    p.add({intkey(123456789)});
    EXPECT_EQ(p.a.v_assoc->count, before + 1);
}

// Strings whose hashes are equal: they share a bucket at every size and swap
// places at every growth.
TEST(AssocOrder, EqualHashesAcrossGrowths) {
    std::map<uint32_t, std::string> seen;
    std::vector<std::pair<std::string, std::string>> twins;
    for (long i = 0; twins.size() < 6; i++) {
        VALUE v = strkey("t", i);
        std::string s(v.v_str->text);
        uint32_t h = hashvalue(&v, FNV_BASIS);
        freevalue(&v);
        auto [it, fresh] = seen.emplace(h, s);
        if (!fresh)
            twins.emplace_back(it->second, s);
    }
    Pair p;
    std::mt19937 rng(9);
    size_t next = 0;
    while (p.m.count < 5000) {
        if (p.m.count % 700 == 5 && next < twins.size()) {
            p.add({vstr(twins[next].first.c_str())});
            p.add({vstr(twins[next].second.c_str())});
            next++;
        }
        p.add({intkey((long)(rng() % 100000))});
    }
    expectorder(p.a.v_assoc, p.m, "with twins");
    // each twin is still found by its own text, not its partner's
    for (auto &[a, b] : twins) {
        p.add({vstr(a.c_str())});
        p.add({vstr(b.c_str())});
    }
    EXPECT_EQ(p.a.v_assoc->count, p.m.count);
}

TEST(AssocOrder, CopiesMatchTheModel) {
    std::mt19937 rng(77);
    Pair p;
    for (long n : {100L, 500L, 2000L}) {
        while (p.m.count < n)
            p.add({intkey((long)(rng() % 1000000))});
        VALUE c = vnull();
        copyvalue(&p.a, &c);
        Model mc = p.m.copy();
        EXPECT_EQ(c.v_assoc->size, std::max(n / 10, 31L));
        expectorder(c.v_assoc, mc, "copy");
        EXPECT_EQ(comparevalue(&c, &p.a), 0);
        // the copy grows on its own history
        Pair q;
        freevalue(&q.a);
        q.a = c;
        q.m = mc;
        q.ids = p.ids;
        while (q.m.count < n + 1500)
            q.add({intkey((long)(rng() % 1000000))});
        expectorder(q.a.v_assoc, q.m, "grown copy");
        expectorder(p.a.v_assoc, p.m, "original after the copy grew");
    }
}

TEST(AssocOrder, IndicesSearchesAndPrintingFollowTheOrder) {
    StandIns s;   // no accept: values are matched by comparevalue
    ConfCopy cc;
    cc.c.mode = MODE_REAL;
    Pair p;
    std::mt19937 rng(5);
    while (p.m.count < 1200)
        p.add({intkey((long)(rng() % 4000)), vnum("1/2")});
    ASSOC *ap = p.a.v_assoc;
    std::vector<int> order = p.m.order();
    // every element's value is its id: make three of them equal to search for
    long pos[3] = {3, 600, 1100};
    for (long i : pos) {
        VALUE *v = assocfindex(ap, i);
        freevalue(v);
        *v = vstr("needle");
    }
    VALUE needle = vstr("needle"), none = vstr("none");
    ZVALUE z;
    EXPECT_EQ(assocsearch(ap, &needle, 0, ap->count, &z), 0);
    EXPECT_EQ(ztoi(z), 3);
    zrelease(z);
    EXPECT_EQ(assocsearch(ap, &needle, 4, ap->count, &z), 0);
    EXPECT_EQ(ztoi(z), 600);
    zrelease(z);
    EXPECT_EQ(assocrsearch(ap, &needle, 0, ap->count, &z), 0);
    EXPECT_EQ(ztoi(z), 1100);
    zrelease(z);
    EXPECT_EQ(assocrsearch(ap, &needle, 0, 1100, &z), 0);
    EXPECT_EQ(ztoi(z), 600);
    zrelease(z);
    EXPECT_EQ(assocsearch(ap, &needle, 601, 1100, &z), 1);
    EXPECT_EQ(assocsearch(ap, &none, 0, ap->count, &z), 1);
    EXPECT_EQ(assocsearch(ap, &needle, 5, 5, &z), 1);
    EXPECT_EQ(fatal([&] { assocsearch(ap, &needle, -1, 3, &z); }), "This should not happen in assocsearch");
    EXPECT_EQ(fatal([&] { assocrsearch(ap, &needle, 0, ap->count + 1, &z); }),
              "This should not happen in assocsearch");
    freevalue(&needle);
    freevalue(&none);

    // indices of a position: a new list of copies
    LIST *l = associndices(ap, 700);
    VALUE lv = vtyped(V_LIST, l);
    ASSERT_EQ(l->count, 2);
    VALUE idx[2] = {*tlistelem(l, 0), *tlistelem(l, 1)};   // borrowed
    VALUE *again = associndex(ap, 0, 2, idx);   // the same element
    EXPECT_EQ(again, assocfindex(ap, 700));
    EXPECT_EQ(associndices(ap, ap->count), nullptr);
    freevalue(&lv);

    // printing: indices in fraction mode, values in the current mode
    std::string want = "\n  assoc (1200 elements):\n";
    for (long i = 0; i < 16; i++) {
        ASSOCELEM *e = assocelem(ap, i);
        want += "  [" + std::to_string(qtoi(e->indices[0].v_num)) + ",1/2] = ";
        want += e->value.type == V_STRING ? "\"needle\"" : std::to_string(order[(size_t)i]);
        want += "\n";
    }
    want += "  ...\n";
    EXPECT_EQ(printed(&p.a, 0), want);
    EXPECT_EQ(printed(&p.a, PRINT_BRIEF), "assoc (1200 elements)");
    EXPECT_EQ(cc.c.mode, MODE_REAL);
}

// ---- script code in the middle of a walk

TEST(AssocWalk, AcceptThatGrowsTheAssociationMidSearch) {
    StandIns s;
    Pair p;
    for (long i = 0; i < 805; i++)
        p.add({intkey(i)});
    VALUE target = vstr("target");
    VALUE *tv = assocfindex(p.a.v_assoc, 400);
    freevalue(tv);
    *tv = vstr("target");
    int targetid = p.m.order()[400];
    int calls = 0;
    // the third call adds ten elements, the 810th among them: the table grows
    s.functions["accept"] = [&](VALUE **args, int) {
        if (++calls == 3)
            for (long i = 0; i < 10; i++)
                p.add({intkey(100000 + i)});
        return vtyped(V_RATIONAL, qretain(comparevalue(args[0], args[1]) ? &_qzero_ : &_qone_));
    };
    ZVALUE z;
    ASSERT_EQ(assocsearch(p.a.v_assoc, &target, 0, 805, &z), 0);
    // each position is taken from the table as it is by then: the model says where
    std::vector<int> order = p.m.order();
    long want = std::find(order.begin(), order.end(), targetid) - order.begin();
    long got = ztoi(z);
    zrelease(z);
    EXPECT_GT(p.a.v_assoc->size, 31);
    EXPECT_GE(want, 3);   // past the positions looked at before the growth
    EXPECT_EQ(got, want);
    EXPECT_EQ(assocfindex(p.a.v_assoc, got)->type, V_STRING);
    expectorder(p.a.v_assoc, p.m, "after the search");
    freevalue(&target);
}

TEST(AssocWalk, AcceptThatFreesTheAssociationMidSearch) {
    StandIns s;
    VALUE holder = vassoc({});
    for (long i = 0; i < 50; i++) {
        VALUE k = intkey(i);
        *associndex(holder.v_assoc, 1, 1, &k) = intkey(i);
        freevalue(&k);
    }
    int calls = 0;
    s.functions["accept"] = [&](VALUE **, int) {
        if (++calls == 5)
            freevalue(&holder);   // the variable holding it is reassigned
        return vtyped(V_RATIONAL, qretain(&_qzero_));
    };
    VALUE x = vnum("7");
    ZVALUE z;
    ASSOC *ap = holder.v_assoc;
    EXPECT_EQ(assocsearch(ap, &x, 0, 50, &z), 1);
    EXPECT_EQ(calls, 5);   // the search stopped; the record went when it ended
    EXPECT_EQ(holder.type, V_NULL);
    freevalue(&x);
}

// An object index: its cmp routine adds elements (the table grows) or frees the
// association.
ASSOC *objassoc;
VALUE *objholder;
int objmode;

TEST(AssocWalk, ObjectCmpThatChangesTheAssociationDuringLookup) {
    ObjReg reg;   // "obj" declared afresh, whatever another test declared
    StandIns s;
    s.functions["obj_cmp"] = [](VALUE **, int) -> VALUE {
        if (objmode == 1) {
            for (long i = 0; i < 900; i++) {
                VALUE k = vnum(std::to_string(5000 + i).c_str());
                associndex(objassoc, 1, 1, &k);
                freevalue(&k);
            }
            objmode = 0;
        } else if (objmode == 2) {
            freevalue(objholder);
        }
        return vnum("1");   // different
    };
    VALUE holder = vassoc({});
    objassoc = holder.v_assoc;
    objholder = &holder;
    VALUE o1 = vobj(tobjtype("obj", {"x"}), {vnum("1")});
    associndex(objassoc, 1, 1, &o1);   // no candidate yet: no cmp
    EXPECT_EQ(objassoc->count, 1);
    objmode = 1;
    VALUE *made = associndex(objassoc, 1, 1, &o1);   // cmp says different: a second element
    EXPECT_EQ(objassoc->count, 902);
    EXPECT_GT(objassoc->size, 31);
    freevalue(made);
    *made = vstr("made");
    // the element made after the growth is where lookups and positions find it
    long found = -1;
    for (long i = 0; i < objassoc->count; i++)
        if (assocfindex(objassoc, i)->type == V_STRING)
            found = i;
    EXPECT_GE(found, 0);
    objmode = 2;
    VALUE *r = associndex(objassoc, 1, 1, &o1);   // frees it mid-lookup
    EXPECT_EQ(r->type, V_NULL);
    EXPECT_EQ(holder.type, V_NULL);
    objmode = 0;
    freevalue(&o1);
}

// Comparing two associations whose values are objects: the cmp frees the first
// one; both are held until the comparison ends.
VALUE *cmpholder;

TEST(AssocWalk, ObjectCmpThatFreesAnAssociationDuringComparison) {
    ObjReg reg;   // "obj" declared afresh, whatever another test declared
    StandIns s;
    s.functions["obj_cmp"] = [](VALUE **, int) -> VALUE {
        freevalue(cmpholder);
        return vnum("0");   // equal
    };
    long t = tobjtype("obj", {});
    VALUE a = vassoc({{{vnum("1")}, vobj(t, {})}, {{vnum("2")}, vobj(t, {})}});
    VALUE b = vnull();
    copyvalue(&a, &b);
    cmpholder = &a;
    EXPECT_EQ(comparevalue(&a, &b), 1);   // a went during the comparison
    EXPECT_EQ(a.type, V_NULL);
    EXPECT_EQ(b.v_assoc->walkers, 0);
    freevalue(&b);
}

// A fatal error while an index prints in fraction mode: the reset after the jump
// (the channel's for the mode, the association's for the walk) puts the output
// mode back, and ends the walk it left.
TEST(AssocWalk, ResetRestoresTheModeAfterAFatalIndex) {
    StandIns s;
    ConfCopy cc;
    cc.c.mode = MODE_REAL;
    s.functions["list_print"] = [](VALUE **, int) -> VALUE { math_error("stop"); };
    VALUE a = vassoc({{{vlist({vnum("1")})}, vnum("1/4")}});
    EXPECT_EQ(fatal([&] { printed(&a, 0); }), "stop");
    EXPECT_EQ(cc.c.mode, MODE_FRAC);
    EXPECT_EQ(a.v_assoc->walkers, 1);
    assoc_reset();
    math_dropdiverts();
    EXPECT_EQ(cc.c.mode, MODE_REAL);
    EXPECT_EQ(a.v_assoc->walkers, 0);
    resetvaluestack();   // as the reset after a jump does: the call left its frame
    s.functions.clear();
    EXPECT_EQ(printed(&a, 0), "\n  assoc (1 element):\n  [list (1 element, 1 nonzero)] = 0.25\n");
    freevalue(&a);
}

// ---- edges

TEST(Assoc, MissesAndIndexMatching) {
    VALUE a = vassoc({});
    ASSOC *ap = a.v_assoc;
    VALUE one = vnum("1"), onef = vnum("2/2"), str1 = vstr("1");
    VALUE *m1 = associndex(ap, 0, 1, &one), *m2 = associndex(ap, 0, 1, &str1);
    EXPECT_EQ(m1, m2);   // the one null value of every miss
    EXPECT_EQ(m1->type, V_NULL);
    EXPECT_EQ(ap->count, 0);
    VALUE *e1 = associndex(ap, 1, 1, &one);
    EXPECT_EQ(associndex(ap, 1, 1, &onef), e1);
    EXPECT_NE(associndex(ap, 1, 1, &str1), e1);
    VALUE *e0 = associndex(ap, 1, 0, nullptr);
    EXPECT_EQ(associndex(ap, 0, 0, nullptr), e0);
    EXPECT_EQ(ap->count, 3);
    // an octet index is stored as the number it holds, under the octet's hash
    VALUE o = voctet(65), n65 = vnum("65");
    VALUE *eo = associndex(ap, 1, 1, &o);
    EXPECT_NE(associndex(ap, 1, 1, &n65), eo);
    EXPECT_EQ(ap->count, 5);
    EXPECT_EQ(fatal([&] { associndex(ap, 1, -1, nullptr); }), "Negative dimension for indexing association");
    for (VALUE *v : {&one, &onef, &str1, &n65, &a})
        freevalue(v);
}

TEST(Assoc, GrowthAndCopySizes) {
    VALUE a = vassoc({});
    for (long i = 0; i < 809; i++) {
        VALUE k = intkey(i);
        associndex(a.v_assoc, 1, 1, &k);
        freevalue(&k);
    }
    EXPECT_EQ(a.v_assoc->size, 31);
    VALUE k = intkey(809);
    associndex(a.v_assoc, 1, 1, &k);
    freevalue(&k);
    EXPECT_EQ(a.v_assoc->size, 83);
    for (long n : {100L, 500L}) {
        VALUE b = vassoc({});
        for (long i = 0; i < n; i++) {
            VALUE key = intkey(i);
            associndex(b.v_assoc, 1, 1, &key);
            freevalue(&key);
        }
        VALUE c = vnull();
        copyvalue(&b, &c);
        EXPECT_EQ(c.v_assoc->size, n == 100 ? 31 : 50);
        freevalue(&b);
        freevalue(&c);
    }
    ASSOC *big = assocalloc(100);
    EXPECT_EQ(big->size, 100);
    assocfree(big);
    freevalue(&a);
}

TEST(Assoc, ComparisonIgnoresInsertionOrder) {
    VALUE a = vassoc({{{vnum("1")}, vstr("x")}, {{vstr("k"), vnum("2")}, vnum("3")}, {{}, vnull()}});
    VALUE b = vassoc({{{}, vnull()}, {{vstr("k"), vnum("2")}, vnum("3")}, {{vnum("1")}, vstr("x")}});
    VALUE c = vassoc({{{}, vnull()}, {{vstr("k"), vnum("2")}, vnum("4")}, {{vnum("1")}, vstr("x")}});
    VALUE d = vassoc({{{vnum("1")}, vstr("x")}});
    VALUE e = vassoc({{{vnum("1")}, vstr("x")}, {{vstr("k"), vnum("2")}, vnum("3")}, {{vnum("0")}, vnull()}});
    EXPECT_EQ(comparevalue(&a, &b), 0);
    EXPECT_EQ(comparevalue(&a, &a), 0);
    EXPECT_EQ(comparevalue(&a, &c), 1);
    EXPECT_EQ(comparevalue(&a, &d), 1);
    EXPECT_EQ(comparevalue(&a, &e), 1);
    for (VALUE *v : {&a, &b, &c, &d, &e})
        freevalue(v);
}

TEST(Assoc, SizesTruthAndProtection) {
    const long V = sizeof(VALUE);
    VALUE a = vassoc({});
    EXPECT_EQ(testvalue(&a), 0);
    EXPECT_EQ(elm_count(&a), 0);
    EXPECT_EQ(printed(&a, 0), "\n  assoc (0 elements):\n");
    freevalue(&a);
    a = vassoc({{{vnum("5")}, vnum("4294967296")}, {{vstr("ab"), vnum("1/2")}, vnull()}});
    EXPECT_EQ(testvalue(&a), 1);
    EXPECT_EQ(elm_count(&a), 2);
    EXPECT_EQ(lsizeof(&a), 8);   // values only: 2^32 and null
    long elem = (long)sizeof(ASSOCELEM) - V;
    VALUE i5 = vnum("5"), iab = vstr("ab"), ih = vnum("1/2"), v1 = vnum("4294967296"), n = vnull();
    long want = (long)sizeof(ASSOC) + 31 * (long)sizeof(void *) + 2 * elem + memsize(&v1) +
                memsize(&n) + memsize(&i5) + memsize(&iab) + memsize(&ih);
    EXPECT_EQ(memsize(&a), want);
    protectvalue(&a, V_NOCHANGE, 1);
    EXPECT_EQ(a.subtype, V_NOCHANGE);
    EXPECT_EQ(assocfindex(a.v_assoc, 0)->subtype, V_NOCHANGE);
    EXPECT_EQ(assocfindex(a.v_assoc, 1)->subtype, V_NOCHANGE);
    EXPECT_EQ(printed(&a, PRINT_BRIEF), "assoc (2 elements)");
    for (VALUE *v : {&a, &i5, &iab, &ih, &v1})
        freevalue(v);
}

} // namespace
