// forall, count, select and modify: results, refusals, and walks that script code
// changes or frees under them (the functions here are C++ stand-ins that reach
// the test's variables, as a script's functions reach its globals).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "aggtest.h"
#include "values/matrix.h"
#include "values/object.h"

using namespace velk;
using namespace velktest;

namespace {

// The functions record the values they were called with.
struct Recorder {
    UserFns fns;
    std::vector<std::string> seen;
    Recorder() {
        fns.define("id", [this](VALUE **a, int) {
            seen.push_back(txt(a[0]));
            VALUE r;
            copyvalue(a[0], &r);
            return r;
        });
        fns.define("twice", [this](VALUE **a, int) {
            seen.push_back(txt(a[0]));
            VALUE two = vint(2), r;
            mulvalue(a[0], &two, &r);
            freevalue(&two);
            return r;
        });
    }
    std::string calls() {
        std::string s;
        for (auto &x : seen)
            s += (s.empty() ? "" : " ") + x;
        seen.clear();
        return s;
    }
};

TEST(Apply, ResultsInListAndStorageOrder) {
    Recorder rec;
    VALUE L = vints({1, 0, 2, 0, 3});
    Args f{vaddr(&L), vstr("id")};
    EXPECT_EQ(calltxt("forall", f), "null");
    EXPECT_EQ(rec.calls(), "1 0 2 0 3");
    EXPECT_EQ(calltxt("count", f), "3");
    EXPECT_EQ(calltxt("select", f), "list(1,2,3)");
    EXPECT_EQ(txt(&L), "list(1,0,2,0,3)");
    rec.calls();
    VALUE M = vmat({{1, 2}, {0, 1}}, {vint(4), vint(0), vint(2), vint(1)});
    Args m{vaddr(&M), vstr("id")};
    EXPECT_EQ(calltxt("forall", m), "null");
    EXPECT_EQ(rec.calls(), "4 0 2 1");
    EXPECT_EQ(calltxt("count", m), "3");
    EXPECT_EQ(rec.calls(), "4 0 2 1");
    // Empty aggregates call nothing.
    Args e{vints({}), vstr("id")};
    EXPECT_EQ(calltxt("forall", e), "null");
    EXPECT_EQ(calltxt("count", e), "0");
    EXPECT_EQ(calltxt("select", e), "list()");
    EXPECT_EQ(rec.calls(), "");
    freevalue(&L);
    freevalue(&M);
}

TEST(Apply, ModifyStoresResultsWithTheOldProtectionBits) {
    Recorder rec;
    VALUE L = vints({1, 2, 3});
    L.v_list->last->value.subtype = V_NOASSIGNFROM;
    Args a{vaddr(&L), vstr("twice")};
    EXPECT_EQ(calltxt("modify", a), "null");
    EXPECT_EQ(txt(&L), "list(2,4,6)");
    EXPECT_EQ(L.v_list->last->value.subtype, V_NOASSIGNFROM);
    VALUE M = vmat({{0, 1}}, {vint(5), vstr("a")});
    VALUE name = vstr("twice");
    Args m{vaddr(&M), vaddr(&name)};   // the name may come through an address
    EXPECT_EQ(calltxt("modify", m), "null");
    EXPECT_EQ(txt(&M), "mat[0:1](10,\"aa\")");
    long ix = addelement("x"), iy = addelement("y");
    long els[2] = {ix, iy};
    ASSERT_EQ(defineobject("pt", els, 2), 0);
    VALUE O = vnull();
    O.v_obj = objalloc(findobjtype("pt"));
    O.type = V_OBJECT;
    Args o{vaddr(&O), vstr("twice")};
    freevalue(&O.v_obj->table[1]);
    O.v_obj->table[1] = vint(7);
    EXPECT_EQ(calltxt("modify", o), "null");
    EXPECT_EQ(txt(&O), "obj pt(0,14)");
    EXPECT_EQ(rec.calls(), "1 2 3 5 \"a\" 0 7");
    freevalue(&L);
    freevalue(&M);
    freevalue(&O);
    freevalue(&name);
}

TEST(Apply, Refusals) {
    Recorder rec;
    VALUE L = vints({1});
    struct CASE {
        const char *name;
        std::function<void(Args &)> args;
        const char *want;
    };
    std::vector<CASE> cases = {
        {"forall", [&](Args &a) { a.v = {vaddr(&L), vint(5)}; },
         "fatal: Non-string second argument for forall"},
        {"forall", [&](Args &a) { a.v = {vaddr(&L), vstr("nosuch")}; },
         "fatal: Undefined function for forall"},
        {"forall", [&](Args &a) { a.v = {vint(1), vstr("id")}; },
         "fatal: Non list or matrix first argument for forall"},
        {"count", [&](Args &a) { a.v = {vaddr(&L), vint(5)}; },
         "fatal: Non-string second argument for select"},
        {"count", [&](Args &a) { a.v = {vaddr(&L), vstr("nosuch")}; },
         "fatal: Undefined function for select"},
        {"count", [&](Args &a) { a.v = {vstr("s"), vstr("id")}; },
         "fatal: Bad argument type for count"},
        {"select", [&](Args &a) { a.v = {vmat({{0, 0}}, {}), vstr("id")}; },
         "fatal: Non-list first argument for select"},
        {"select", [&](Args &a) { a.v = {vaddr(&L), vnull()}; },
         "fatal: Non-string second argument for select"},
        {"select", [&](Args &a) { a.v = {vaddr(&L), vstr("nosuch")}; },
         "fatal: Undefined function for select"},
        {"modify", [&](Args &a) { a.v = {vints({1}), vstr("id")}; }, "err 10405"},
        {"modify", [&](Args &a) { a.v = {vaddr(&L), vint(1)}; }, "err 10406"},
        {"modify", [&](Args &a) { a.v = {vaddr(&L), vstr("nosuch")}; }, "err 10408"},
        {"modify", [&](Args &a) { a.v = {vaddr(&L.v_list->first->value), vstr("id")}; },
         "err 10409"},
    };
    for (CASE &c : cases) {
        Args a;
        c.args(a);
        EXPECT_EQ(calltxt(c.name, a), c.want) << c.name;
    }
    L.subtype = V_NOCHANGE;
    Args nc{vaddr(&L), vstr("twice")};
    EXPECT_EQ(calltxt("modify", nc), "err 10407");
    EXPECT_EQ(txt(&L), "list(1)");
    EXPECT_EQ(rec.calls(), "");
    freevalue(&L);
}

// The function frees the list being walked, pops from it, or adds to it, and frees
// the name: forall, count and select still see each element the argument had when
// they began, once.
TEST(Apply, WalksSurviveScriptCodeThatFreesOrReshapesTheArgument) {
    UserFns fns;
    VALUE L = vnull(), name = vnull();
    std::vector<std::string> seen;
    fns.define("freeing", [&](VALUE **a, int) {
        seen.push_back(txt(a[0]));
        freevalue(&L);
        L = vint(0);
        freevalue(&name);
        return vint(1);
    });
    fns.define("popping", [&](VALUE **a, int) {
        seen.push_back(txt(a[0]));
        if (L.type == V_LIST) {
            VALUE r;
            removelistfirst(L.v_list, &r);
            freevalue(&r);
        }
        return vint(txt(a[0]) != "\"b\"");
    });
    // Elements added in front and behind: each element there at the start is
    // visited once, and the walk ends.
    fns.define("growing", [&](VALUE **a, int) {
        seen.push_back(txt(a[0]));
        if (L.type == V_LIST) {
            VALUE v = vint(0);
            insertlistfirst(L.v_list, &v);
            insertlistlast(L.v_list, &v);
            freevalue(&v);
        }
        return vint(txt(a[0]) != "\"b\"");
    });
    for (const char *builtin : {"forall", "count", "select"}) {
        for (const char *fn : {"freeing", "popping", "growing"}) {
            SCOPED_TRACE(std::string(builtin) + " " + fn);
            L = vlist({vstr("a"), vints({1, 2}), vstr("b"), vint(4)});
            name = vstr(fn);
            seen.clear();
            Args a{vaddr(&L), vaddr(&name)};
            std::string got = calltxt(builtin, a);
            bool freeing = std::string(fn) == "freeing";
            std::string want = std::string(builtin) == "forall" ? "null"
                               : std::string(builtin) == "count"
                                   ? (freeing ? "4" : "3")
                                   : (freeing ? "list(\"a\",list(1,2),\"b\",4)"
                                              : "list(\"a\",list(1,2),4)");
            EXPECT_EQ(got, want);
            std::string calls;
            for (auto &s : seen)
                calls += s + " ";
            EXPECT_EQ(calls, "\"a\" list(1,2) \"b\" 4 ");
            freevalue(&L);
            freevalue(&name);
        }
    }
}

// modify empties the slot while the function runs: an assignment to that element
// frees nothing the walk still owns, and the result lands in the slot.
TEST(Apply, ModifyAgainstScriptCodeThatChangesTheAggregate) {
    UserFns fns;
    VALUE L = vnull();
    std::vector<std::string> seen;
    fns.define("assign0", [&](VALUE **a, int) {
        seen.push_back(txt(a[0]) + "/" + txt(&L.v_list->first->value));
        VALUE *e = &L.v_list->first->value;
        freevalue(e);
        *e = vstr("assigned");
        VALUE r;
        copyvalue(a[0], &r);
        return r;
    });
    L = vlist({vstr("x"), vints({1}), vstr("z")});
    Args a{vaddr(&L), vstr("assign0")};
    EXPECT_EQ(calltxt("modify", a), "null");
    EXPECT_EQ(seen, (std::vector<std::string>{"\"x\"/null", "list(1)/\"x\"",
                                               "\"z\"/\"assigned\""}));
    EXPECT_EQ(txt(&L), "list(\"assigned\",list(1),\"z\")");
    freevalue(&L);

    // Freeing the aggregate stops the walk after that call.
    int calls = 0;
    fns.define("freelist", [&](VALUE **a, int) {
        calls++;
        freevalue(&L);
        L = vint(0);
        VALUE r;
        copyvalue(a[0], &r);
        return r;
    });
    for (int kind = 0; kind < 2; kind++) {
        calls = 0;
        L = kind ? vmat({{0, 2}}, {vstr("p"), vstr("q"), vstr("r")})
                 : vlist({vstr("p"), vstr("q"), vstr("r")});
        Args f{vaddr(&L), vstr("freelist")};
        EXPECT_EQ(calltxt("modify", f), "null");
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(txt(&L), "0");
        freevalue(&L);
    }

    // Elements pushed, popped and removed around the one being modified.
    fns.define("reshape", [&](VALUE **a, int) {
        seen.push_back(txt(a[0]));
        VALUE r;
        std::string s = txt(a[0]);
        if (s == "1") {          // push one in front: the walk follows its element
            VALUE v = vint(100);
            insertlistfirst(L.v_list, &v);
            freevalue(&v);
        } else if (s == "2") {   // remove the element being modified
            VALUE gone;
            removelistmiddle(L.v_list, 2, &gone);
            freevalue(&gone);
        } else if (s == "4") {   // remove everything
            while (L.v_list->count) {
                removelistlast(L.v_list, &r);
                freevalue(&r);
            }
        }
        VALUE ten = vint(10);
        mulvalue(a[0], &ten, &r);
        freevalue(&ten);
        return r;
    });
    seen.clear();
    L = vints({1, 2, 3, 4, 5});
    Args r{vaddr(&L), vstr("reshape")};
    EXPECT_EQ(calltxt("modify", r), "null");
    EXPECT_EQ(txt(&L), "list()");
    EXPECT_EQ(seen, (std::vector<std::string>{"1", "2", "3", "4"}));
    freevalue(&L);

    // A quit in the function stops the walk and puts the element back.
    fns.define("quits", [&](VALUE **a, int) {
        if (txt(a[0]) == "2")
            keeprunning &= (uint8_t)~1;
        VALUE r;
        copyvalue(a[0], &r);
        return r;
    });
    L = vints({1, 2, 3});
    Args q{vaddr(&L), vstr("quits")};
    EXPECT_EQ(calltxt("modify", q), "null");
    keeprunning = 1;
    EXPECT_EQ(txt(&L), "list(1,2,3)");
    Args qf{vaddr(&L), vstr("quits")};
    EXPECT_EQ(calltxt("count", qf), "1");
    keeprunning = 1;
    freevalue(&L);

    // A function that undefines itself: modify reports it, forall stops.
    fns.define("vanish", [&](VALUE **a, int) {
        fns.undefine("vanish");
        VALUE r;
        copyvalue(a[0], &r);
        return r;
    });
    L = vints({1, 2});
    Args u{vaddr(&L), vstr("vanish")};
    EXPECT_EQ(calltxt("modify", u), "err 10408");
    EXPECT_EQ(txt(&L), "list(1,2)");
    fns.define("vanish", fns.fns["vanish"]);
    Args uf{vaddr(&L), vstr("vanish")};
    EXPECT_EQ(calltxt("forall", uf), "fatal: Undefined function for forall");
    freevalue(&L);
}

} // namespace

namespace {

// A function that calls forall on itself without end meets the engine's limits
// in one fatal error, and the reset after it leaves nothing held.
TEST(Apply, UnboundedRecursionThroughForall) {
    UserFns fns;
    // The arguments wait on the value stack, which the reset empties: nothing
    // with a destructor may be skipped by the fatal error.
    fns.define("f", [](VALUE **, int) {
        *pushentry() = vlist({vint(0)});
        *pushentry() = vstr("f");
        VALUE r = callbuiltin(findbuiltin("forall"), 2, stackptr);
        freevalue(stackptr--);
        freevalue(stackptr--);
        return r;
    });
    Args a{vints({1}), vstr("f")};
    std::string got = calltxt("forall", a);
    EXPECT_EQ(got, "fatal: Evaluation stack depth exceeded");
    EXPECT_EQ(stackptr, valuestack);
    EXPECT_EQ(nestdepth, 0);
}

} // namespace

namespace {

// Repeated calls remember the function's index; a table started afresh gives
// names other indices, and the calls still find the right function or none.
TEST(Apply, RepeatedCallsFindTheFunctionAfterTheTableChanges) {
    std::string calls;
    {
        UserFns fns;
        fns.define("first", [&](VALUE **, int) { calls += "1"; return vint(1); });
        Args a{vints({1, 2}), vstr("first")};
        EXPECT_EQ(calltxt("count", a), "2");
    }
    initfunctable();
    UserFns fns;
    fns.define("second", [&](VALUE **, int) { calls += "2"; return vint(0); });
    Args b{vints({1, 2}), vstr("second")};
    EXPECT_EQ(calltxt("count", b), "0");
    Args c{vints({1}), vstr("first")};
    EXPECT_EQ(calltxt("count", c), "fatal: Undefined function for select");
    VALUE r = vnull();
    VALUE *none[1] = {&r};
    EXPECT_EQ(calluserfunc("first", 0, none, &r), USERFUNC_NONE);
    EXPECT_EQ(calls, "1122");
}

} // namespace
