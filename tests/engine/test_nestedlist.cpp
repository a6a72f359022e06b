// The nested-list routines and polynomial evaluation: random nests against a
// recursive model of the definitions, lists nested a million deep, script code
// that changes or releases the lists being summed, and fatal errors midway.
#include <gtest/gtest.h>

#include <random>

#include "etest.h"
#include "optest.h"
#include "support/objreg.h"
#include "support/qgmp.h"
#include "values/object.h"
#include "values/str.h"

using namespace velk;
using namespace optest;
using velktest::MQ;

namespace {

// ---- a model of the values that occur: numbers, null, strings, error values and
// nested lists

struct Node {
    enum Kind { NUL, NUM, STR, ERR, LST } kind = NUL;
    MQ q;
    std::string s;
    int err = 0;
    std::vector<Node> elems;
};

Node num(const MQ &q) {
    Node n;
    n.kind = Node::NUM;
    n.q = q;
    return n;
}

Node err(int e) {
    Node n;
    n.kind = Node::ERR;
    n.err = e;
    return n;
}

struct Model {
    int raised = 0;   // errors the operations count
    Node raise(int e) {
        raised++;
        return err(e);
    }
    // addvalue on two values that are not lists.
    Node add(const Node &x, const Node &y) {
        if (x.kind == Node::NUL)
            return y;
        if (y.kind == Node::NUL)
            return x;
        if (x.kind == Node::NUM && y.kind == Node::NUM) {
            Node r = num(MQ());
            mpq_add(r.q, x.q, y.q);
            return r;
        }
        if (x.kind == Node::STR && y.kind == Node::STR) {
            Node r;
            r.kind = Node::STR;
            r.s = x.s + y.s;
            return r;
        }
        if (x.kind == Node::ERR)
            return x;
        if (y.kind == Node::ERR)
            return y;
        return raise(E_ADD);
    }
    Node invert(const Node &x) {
        switch (x.kind) {
        case Node::NUM:
            if (mpq_sgn(x.q) == 0)
                return raise(E_DIVBYZERO);
            {
                Node r = num(MQ());
                mpq_inv(r.q, x.q);
                return r;
            }
        case Node::ERR:
            return x.err == E_DIVBYZERO ? num(MQ("0")) : x;
        case Node::NUL:
            return x;
        default:
            return raise(E_INV);
        }
    }
    // nestedlistsum as the definitions put it: addvalue of a list element goes on
    // with a copy of the sum through the element's elements.
    void sum(const Node &l, Node &acc) {
        for (const Node &e : l.elems) {
            if (e.kind == Node::LST)
                sum(e, acc);
            else
                acc = add(acc, e);
            if (acc.kind == Node::ERR)
                return;
        }
    }
    void invsum(const Node &l, Node &acc) {
        for (const Node &e : l.elems) {
            if (acc.kind == Node::ERR)
                return;
            if (e.kind == Node::LST)
                invsum(e, acc);
            else
                acc = add(acc, invert(e));
        }
    }
};

long count(const Node &l) {
    long n = 0;
    for (const Node &e : l.elems)
        n += e.kind == Node::LST ? count(e) : 1;
    return n;
}

void flatten(const Node &l, std::vector<const Node *> &out) {
    for (const Node &e : l.elems)
        if (e.kind == Node::LST)
            flatten(e, out);
        else
            out.push_back(&e);
}

VALUE tovalue(const Node &n) {
    VALUE v{};
    switch (n.kind) {
    case Node::NUL:
        break;
    case Node::NUM:
        v.type = V_RATIONAL;
        v.v_num = velktest::toq(n.q);
        break;
    case Node::STR:
        v = etest::vstr(n.s.c_str());
        break;
    case Node::ERR:
        v.type = (int16_t)-n.err;
        break;
    case Node::LST: {
        std::vector<VALUE> elems;
        for (const Node &e : n.elems)
            elems.push_back(tovalue(e));
        v = vlist(elems);
        break;
    }
    }
    return v;
}

// Whether v is the value of the model node n.
bool same(VALUE *v, const Node &n) {
    switch (n.kind) {
    case Node::NUL: return v->type == V_NULL;
    case Node::NUM: return v->type == V_RATIONAL && velktest::qeq(v->v_num, n.q);
    case Node::STR:
        return v->type == V_STRING && std::string(v->v_str->text, (size_t)v->v_str->len) == n.s;
    case Node::ERR: return v->type == -n.err;
    case Node::LST: return false;
    }
    return false;
}

struct Gen {
    std::mt19937_64 rng;
    explicit Gen(uint64_t seed) : rng(seed) {}
    long below(long n) { return (long)(rng() % (unsigned long)n); }
    // Mostly numbers (a zero now and then), some nulls, rarely a string or error.
    Node leaf(bool strings) {
        long r = below(100);
        if (r < 6)
            return Node();
        if (strings && r < 9) {
            Node n;
            n.kind = Node::STR;
            n.s = std::string(1, (char)('a' + below(3)));
            return n;
        }
        if (strings && r < 11)
            return err(r == 9 ? E_DIVBYZERO : E_SUB);
        MQ q;
        mpq_set_si(q, below(41) - 20, (unsigned long)(1 + below(r < 60 ? 1 : 12)));
        mpq_canonicalize(q);
        return num(q);
    }
    Node list(int depth, bool strings) {
        Node l;
        l.kind = Node::LST;
        long n = below(6);
        for (long i = 0; i < n; i++)
            l.elems.push_back(depth > 0 && below(4) == 0 ? list(depth - 1, strings)
                                                          : leaf(strings));
        return l;
    }
};

TEST(NestedList, RandomNestsAgreeWithTheDefinitions) {
    Fresh f;
    errmax = -1;
    Gen gen(4103);
    for (int i = 0; i < 400; i++) {
        Node l = gen.list(4, true);
        VALUE lv = tovalue(l);
        std::string what = "case " + std::to_string(i) + ": " + etest::text(&lv);

        // Unary plus: the sum from a null start.
        Model m;
        Node acc;
        m.sum(l, acc);
        int32_t before = errcount;
        VALUE r = run(OP_PLUS, {addr(&lv)});
        EXPECT_TRUE(same(&r, acc)) << what << " gave " << etest::text(&r);
        EXPECT_EQ(errcount - before, m.raised) << what;
        freevalue(&r);

        // A list on the right of an addition: a copy of the left value, then the sum.
        Model m2;
        Node start = num(MQ("1/3"));
        m2.sum(l, start);
        before = errcount;
        VALUE third = etest::vnum("1/3");
        VALUE r2;
        addvalue(&third, &lv, &r2);
        EXPECT_TRUE(same(&r2, start)) << what;
        EXPECT_EQ(errcount - before, m2.raised) << what;
        freevalue(&r2);
        freevalue(&third);

        // The sum of inverses into a start of 0.
        Model m3;
        Node inv = num(MQ("0"));
        m3.invsum(l, inv);
        VALUE r3 = etest::vnum("0");
        before = errcount;
        nestedlistinvsum(lv.v_list, &r3);
        EXPECT_TRUE(same(&r3, inv)) << what << " gave " << etest::text(&r3);
        EXPECT_EQ(errcount - before, m3.raised) << what;
        freevalue(&r3);

        EXPECT_EQ(nestedlistcount(lv.v_list), count(l)) << what;

        std::vector<const Node *> flat;
        flatten(l, flat);
        LIST *target = tlist({etest::vstr("first")});
        nestedlistflatten(lv.v_list, target);
        ASSERT_EQ(target->count, (long)flat.size() + 1) << what;
        for (size_t k = 0; k < flat.size(); k++)
            EXPECT_TRUE(same(listfindex(target, (long)k + 1), *flat[k])) << what << " at " << k;
        listfree(target);
        freevalue(&lv);
        EXPECT_EQ(stackptr, valuestack);
    }
}

// A list nested a million deep: (((... (1) ..., 1), 1), 1).
VALUE deepnest(long levels) {
    VALUE one{};
    one.type = V_RATIONAL;
    one.v_num = qretain(&_qone_);
    VALUE v = vlist({one});
    for (long i = 1; i < levels; i++) {
        one.v_num = qretain(&_qone_);
        v = vlist({v, one});
    }
    return v;
}

TEST(NestedList, AMillionLevelsDeep) {
    Fresh f;
    const long levels = 1000000;
    VALUE deep = deepnest(levels);
    VALUE r = run(OP_PLUS, {addr(&deep)});
    EXPECT_EQ(textof(r), std::to_string(levels));
    EXPECT_EQ(nestedlistcount(deep.v_list), levels);
    VALUE inv = etest::vnum("1/2");
    nestedlistinvsum(deep.v_list, &inv);
    EXPECT_EQ(textof(inv), std::to_string(levels) + ".5");
    LIST *flat = listalloc();
    nestedlistflatten(deep.v_list, flat);
    EXPECT_EQ(flat->count, levels);
    listfree(flat);
    freevalue(&deep);
}

// ---- script code that changes the lists being summed: an object whose "add"
// routine works on the list held by a variable and answers 100.

// The opcode on which the stand-ins run the test's hook.
constexpr int64_t HOOKOP = OP_NOP;

VALUE scriptvar;   // the variable holding the list being summed
long objtype;

VALUE object() {
    VALUE v{};
    v.type = V_OBJECT;
    v.v_obj = objalloc(objtype);
    return v;
}

TEST(NestedList, ScriptCodeMayChangeOrReleaseTheLists) {
    velktest::ObjReg reg;
    Fresh f;
    etest::StandIns s;
    initconstants();
    long element = addelement("e");
    defineobject("pt", &element, 1);
    objtype = findobjtype("pt");
    long hundred = addnumber("100");
    etest::definefunc("pt_add", {HOOKOP, OP_NUMBER, hundred, OP_RETURN}, 2);
    long addcalls = 0;
    struct {
        const char *name;
        std::vector<VALUE> (*make)();
        void (*action)();
        const char *sum;
    } cases[] = {
        // The routine replaces the nested list after it (releasing it) and drops
        // the last element: the walk sees the list as it is by then.
        {"replace later",
         [] { return std::vector<VALUE>{etest::vnum("1"), object(),
                                        vlist({etest::vnum("2"), etest::vnum("3")}),
                                        etest::vnum("4")}; },
         [] {
             LIST *l = scriptvar.v_list;
             VALUE old;
             removelistlast(l, &old);
             freevalue(&old);
             VALUE *e = listfindex(l, 2);
             freevalue(e);
             *e = etest::vnum("7");
         },
         "107"},
        // The routine releases the nested list the walk is inside: it stays until
        // the walk leaves it.
        {"release current",
         [] { return std::vector<VALUE>{vlist({etest::vnum("1"), object(), etest::vnum("2")}),
                                        etest::vnum("5")}; },
         [] {
             VALUE *e = listfindex(scriptvar.v_list, 0);
             freevalue(e);
             *e = etest::vnum("0");
         },
         "107"},
        // The routine releases the whole list.
        {"release all",
         [] { return std::vector<VALUE>{etest::vnum("1"), vlist({object(), etest::vnum("2")}),
                                        etest::vnum("3")}; },
         [] {
             freevalue(&scriptvar);
             scriptvar = etest::vnum("0");
         },
         "105"},
    };
    Live before = live();
    for (auto &c : cases) {
        scriptvar = vlist(c.make());
        addcalls = 0;
        s.hook = [&] {
            addcalls++;
            c.action();
        };
        VALUE r = run(OP_PLUS, {addr(&scriptvar)});
        EXPECT_EQ(textof(r), c.sum) << c.name;
        EXPECT_EQ(addcalls, 1) << c.name;
        freevalue(&scriptvar);
    }
    EXPECT_EQ(live(), before);

    // A quit in the routine ends the walk: nothing after it is added, so the "x"
    // that would meet the 2 raises no error.
    etest::definefunc("pt_add", {OP_QUIT, -1}, 2);
    s.hook = nullptr;
    FUNCDEF *fp = etest::makefunc("sum", {OP_PARAMVALUE, 0, OP_PLUS, OP_RETURN}, 1);
    *pushentry() = vlist({etest::vnum("1"), object(), etest::vstr("x"), etest::vnum("2")});
    int32_t errors = errcount;
    EXPECT_FALSE(execfunc(fp, 1));
    EXPECT_EQ(errcount, errors);
    resetvaluestack();
    free(fp);
}

// errmax passed in the middle of a sum: after the reset nothing is left allocated
// or held.
TEST(NestedList, AFatalErrorMidwayLeavesNothing) {
    Fresh f;
    VALUE l = vlist({etest::vnum("12345678901234567890"),
                     vlist({etest::vnum("98765432109876543210"), etest::vstr("x")}),
                     etest::vnum("3")});
    Live before = live();
    for (int which = 0; which < 2; which++) {
        errmax = 0;
        errcount = 0;
        std::string msg = etest::fatal([&] {
            *pushentry() = addr(&l);
            if (which == 0) {
                opcodetable[OP_PLUS].handler.none(nullptr);
            } else {
                VALUE *acc = pushentry();
                nestedlistinvsum(l.v_list, acc);   // inverse of a string
            }
        });
        EXPECT_NE(msg, "<returned>");
        resetvaluestack();
        errmax = 20;
        errcount = 0;
        EXPECT_EQ(live(), before) << which;
        EXPECT_EQ(l.v_list->holds, 0);
        EXPECT_EQ(listfindex(l.v_list, 1)->v_list->holds, 0);
    }
    // Walks go on working after one was abandoned.
    VALUE r = run(OP_PLUS, {vlist({etest::vnum("1"), vlist({etest::vnum("2")})})});
    EXPECT_EQ(textof(r), "3");
    freevalue(&l);

    // A polynomial abandoned inside a nested coefficient: its partial results are
    // kept values, freed by the reset. ("x", 5) at 1 adds "x" to 5.
    VALUE c = vlist({vlist({etest::vstr("x"), etest::vnum("5")}),
                     etest::vnum("12345678901234567890")});
    LIST *x = tlist({etest::vnum("98765432109876543210"), etest::vnum("1")});
    before = live();
    errmax = 0;
    errcount = 0;
    std::string msg = etest::fatal([&] {
        VALUE res{};
        polyevaluate(c.v_list, x->first, &res);
    });
    EXPECT_EQ(msg, "Error 10003 caused errcount to exceed errmax");
    resetvaluestack();
    errmax = 20;
    errcount = 0;
    EXPECT_EQ(live(), before);   // the product 1234...*9876... too
    EXPECT_EQ(nestedlistcount(c.v_list), 3);
    listfree(x);
    freevalue(&c);
}

// ---- polynomials

VALUE poly(std::vector<VALUE> coefficients) {
    return vlist(std::move(coefficients));
}

TEST(NestedList, PolynomialsOfTheExamples) {
    Fresh f;
    struct {
        const char *name;
        VALUE coefficients;
        std::vector<const char *> variables;
        int produced;
        const char *value;
    } cases[] = {
        {"(1, 2, 3) at 10", poly({etest::vnum("1"), etest::vnum("2"), etest::vnum("3")}), {"10"}, 1,
         "321"},
        {"((1, 2), 3) at 10, 5",
         poly({poly({etest::vnum("1"), etest::vnum("2")}), etest::vnum("3")}), {"10", "5"}, 1, "41"},
        {"empty", poly({}), {"10"}, 0, ""},
        {"empty, no variable", poly({}), {}, 0, ""},
        {"no variable: the constant term", poly({etest::vnum("7"), etest::vnum("2")}), {}, 1, "7"},
        {"no variable, nested constant term",
         poly({poly({poly({etest::vnum("5"), etest::vnum("9")})}), etest::vnum("2")}), {}, 1, "5"},
        {"no variable, empty nested constant term", poly({poly({}), etest::vnum("2")}), {}, 0, ""},
        // An empty list coefficient adds nothing, also as the first visited.
        {"empty last", poly({etest::vnum("1"), etest::vnum("2"), poly({})}), {"10"}, 1, "21"},
        {"empty middle", poly({etest::vnum("1"), poly({}), etest::vnum("3")}), {"10"}, 1, "301"},
        {"all empty", poly({poly({}), poly({})}), {"10"}, 0, ""},
        // Fewer variables than levels: the deeper lists give their constant terms.
        {"short of variables", poly({poly({etest::vnum("4"), etest::vnum("5")}), etest::vnum("1")}),
         {"3"}, 1, "7"},
        // More variables than levels: the rest are not used.
        {"spare variables", poly({etest::vnum("1"), etest::vnum("1")}), {"2", "1000"}, 1, "3"},
        // The coefficient is added on the left: strings concatenate in that order.
        {"strings", poly({etest::vstr("a"), etest::vstr("b")}), {"1"}, 1, "\"ab\""},
    };
    for (auto &c : cases) {
        std::vector<VALUE> vars;
        for (const char *v : c.variables)
            vars.push_back(etest::vnum(v));
        LIST *vl = tlist(vars);
        VALUE r = etest::vnum("-99");   // left as it is when nothing is produced
        NUMBER *untouched = r.v_num;
        EXPECT_EQ(polyevaluate(c.coefficients.v_list, vl->first, &r), c.produced) << c.name;
        if (c.produced) {
            EXPECT_EQ(textof(r), c.value) << c.name;
            qrelease(untouched);
        } else {
            EXPECT_EQ(r.v_num, untouched) << c.name;
            freevalue(&r);
        }
        listfree(vl);
        freevalue(&c.coefficients);
        EXPECT_EQ(stackptr, valuestack);
    }
}

// The model: Horner from the last coefficient, a nested list evaluated in the
// remaining variables, an empty one adding nothing.
bool polymodel(const Node &c, const std::vector<MQ> &x, size_t at, MQ &out) {
    if (c.elems.empty())
        return false;
    if (at == x.size()) {
        const Node &first = c.elems[0];
        if (first.kind == Node::LST)
            return polymodel(first, x, at, out);
        mpq_set(out, first.q);
        return true;
    }
    bool have = false;
    for (size_t i = c.elems.size(); i-- > 0;) {
        const Node &e = c.elems[i];
        if (have)
            mpq_mul(out, out, x[at]);
        MQ v;
        bool got = true;
        if (e.kind == Node::LST)
            got = polymodel(e, x, at + 1, v);
        else
            mpq_set(v, e.q);
        if (!got)
            continue;
        if (have)
            mpq_add(out, v, out);
        else
            mpq_set(out, v);
        have = true;
    }
    return have;
}

TEST(NestedList, RandomPolynomialsAgreeWithHorner) {
    Fresh f;
    Gen gen(5103);
    for (int i = 0; i < 300; i++) {
        Node c = gen.list(3, false);
        // Numbers only: nulls become numbers.
        std::vector<Node *> todo{&c};
        while (!todo.empty()) {
            Node *n = todo.back();
            todo.pop_back();
            for (Node &e : n->elems) {
                if (e.kind == Node::LST)
                    todo.push_back(&e);
                else if (e.kind != Node::NUM)
                    e = num(MQ("3"));
            }
        }
        std::vector<MQ> x;
        std::vector<VALUE> xv;
        for (long k = gen.below(5); k > 0; k--) {
            MQ q;
            mpq_set_si(q, gen.below(21) - 10, (unsigned long)(1 + gen.below(3)));
            mpq_canonicalize(q);
            x.push_back(q);
            VALUE v{};
            v.type = V_RATIONAL;
            v.v_num = velktest::toq(q);
            xv.push_back(v);
        }
        MQ want;
        bool have = polymodel(c, x, 0, want);
        VALUE cv = tovalue(c);
        LIST *vl = tlist(xv);
        VALUE r{};
        ASSERT_EQ(polyevaluate(cv.v_list, vl->first, &r), have ? 1 : 0) << etest::text(&cv);
        if (have) {
            EXPECT_TRUE(velktest::qeq(r.v_num, want))
                << etest::text(&cv) << " gave " << etest::text(&r);
        }
        freevalue(&r);
        listfree(vl);
        freevalue(&cv);
    }
}

// Each level of nested coefficients takes one more variable, under the depth
// guard; a chain of constant terms is followed without recursing.
TEST(NestedList, DeepPolynomials) {
    Fresh f;
    const long levels = 30000;
    VALUE c = deepnest(levels);   // (((... (1) ..., 1), 1), 1)
    std::vector<VALUE> ones;
    for (long i = 0; i < levels; i++)
        ones.push_back(etest::vnum("1"));
    LIST *vl = tlist(ones);
    std::string msg = etest::fatal([&] {
        VALUE r{};
        polyevaluate(c.v_list, vl->first, &r);
    });
    EXPECT_EQ(msg, "Values nested too deeply");
    resetvaluestack();
    // With no variables the constant term is found a million levels down.
    VALUE deep = deepnest(1000000);
    VALUE r{};
    EXPECT_EQ(polyevaluate(deep.v_list, nullptr, &r), 1);
    EXPECT_EQ(textof(r), "1");
    // Three levels (((1), 1), 1) at 2, 3, 4: (1 + 3*1) + 2*1.
    VALUE three = deepnest(3);
    LIST *xyz = tlist({etest::vnum("2"), etest::vnum("3"), etest::vnum("4")});
    EXPECT_EQ(polyevaluate(three.v_list, xyz->first, &r), 1);
    EXPECT_EQ(textof(r), "6");
    listfree(xyz);
    freevalue(&three);
    freevalue(&deep);
    listfree(vl);
    freevalue(&c);
}

} // namespace
