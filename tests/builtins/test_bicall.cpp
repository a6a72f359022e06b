// The dispatcher: refusals of bad numbers and counts, how arguments reach each
// handler form (addresses, epsilon, arrays of up to 1024), nesting, and the rows
// that still refuse their call.
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <vector>

#include "bitest.h"
#include "support/confcopy.h"
#include "support/qgmp.h"
#include "values/list.h"

using namespace velk;
using namespace velktest;

namespace {

TEST(CallBuiltin, RefusesBadNumbersAndCounts) {
    Args one{vnum("1")};
    for (long bad : {304L, 305L, -1L, LONG_MIN, LONG_MAX})
        EXPECT_EQ(fatalof([&] { callbuiltin(bad, 1, one.top()); }),
                  "Bad built-in function index") << bad;
    Args a1{vnum("1")}, a4{vnum("1"), vnum("2"), vnum("3"), vnum("4")};
    EXPECT_EQ(fatalof([&] { call("atan2", a1); }),
              "Too few arguments for builtin function \"atan2\"");
    EXPECT_EQ(fatalof([&] { call("atan2", a4); }),
              "Too many arguments for builtin function \"atan2\"");
    EXPECT_EQ(fatalof([&] { callbuiltin(findbuiltin("pi"), -1, nullptr); }),
              "Too few arguments for builtin function \"pi\"");
    // A row compiled to its opcode has nothing to call.
    EXPECT_EQ(fatalof([&] { call("abs", a1); }), "Bad builtin function call");
}

// 1024 arguments reach the handler of a row that takes any number; 1025 never do,
// whatever the row says.
TEST(CallBuiltin, AtMost1024Arguments) {
    Args many;
    for (int i = 0; i < MAXBUILTINARGS + 1; i++)
        many.v.push_back(vnum("1"));
    VALUE *top = &many.v[MAXBUILTINARGS - 1];
    VALUE got = vnull();
    EXPECT_EQ(fatalof([&] { got = callbuiltin(findbuiltin("list"), MAXBUILTINARGS, top); }),
              "<returned>");
    ASSERT_EQ(got.type, V_LIST);
    EXPECT_EQ(got.v_list->count, MAXBUILTINARGS);
    freevalue(&got);
    EXPECT_EQ(fatalof([&] { callbuiltin(findbuiltin("list"), MAXBUILTINARGS + 1, many.top()); }),
              "Too many arguments for builtin function \"list\"");
    // Every one of the 1024 is looked at before a numeric handler runs.
    freevalue(top);
    *top = vstr("x");
    EXPECT_EQ(fatalof([&] { callbuiltin(findbuiltin("gcd"), MAXBUILTINARGS, top); }),
              "Non-real argument for builtin function gcd");
}

// ---- rows of the tests' own, with handlers that record what they receive

struct SEEN {
    int count = -1;
    std::vector<VALUE *> vals;
    std::vector<NUMBER *> nums;
    VALUE **array = nullptr;
};
SEEN seen;

VALUE nullresult() {
    VALUE v{};
    v.type = V_NULL;
    return v;
}

VALUE rv1(VALUE *a) { seen.count = 1; seen.vals = {a}; return nullresult(); }
VALUE rv2(VALUE *a, VALUE *b) { seen.count = 2; seen.vals = {a, b}; return nullresult(); }
VALUE rv3(VALUE *a, VALUE *b, VALUE *c) {
    seen.count = 3;
    seen.vals = {a, b, c};
    return nullresult();
}
VALUE rv4(VALUE *a, VALUE *b, VALUE *c, VALUE *d) {
    seen.count = 4;
    seen.vals = {a, b, c, d};
    return nullresult();
}
VALUE rva(int n, VALUE **v) {
    seen.count = n;
    seen.vals.assign(v, v + n);
    seen.array = v;
    return nullresult();
}

NUMBER *rn0() { seen.count = 0; seen.nums = {}; return qretain(&_qone_); }
NUMBER *rn1(NUMBER *a) { seen.count = 1; seen.nums = {a}; return qretain(&_qone_); }
NUMBER *rn2(NUMBER *a, NUMBER *b) { seen.count = 2; seen.nums = {a, b}; return qretain(&_qone_); }
NUMBER *rn3(NUMBER *a, NUMBER *b, NUMBER *c) {
    seen.count = 3;
    seen.nums = {a, b, c};
    return qretain(&_qone_);
}
NUMBER *rn4(NUMBER *a, NUMBER *b, NUMBER *c, NUMBER *d) {
    seen.count = 4;
    seen.nums = {a, b, c, d};
    return qretain(&_qone_);
}
NUMBER *rna(int n, NUMBER **q) {
    seen.count = n;
    seen.nums.assign(q, q + n);
    return qretain(&_qone_);
}

TEST(CallBuiltin, EachHandlerFormGetsItsArguments) {
    struct {
        BUILTINENTRY row;
        int count;
    } cases[] = {
        {{"v1", 1, 1, 0, 0, {}, rv1, ""}, 1},
        {{"v2", 2, 2, 0, 0, {}, rv2, ""}, 2},
        {{"v3", 3, 3, 0, 0, {}, rv3, ""}, 3},
        {{"v4", 4, 4, 0, 0, {}, rv4, ""}, 4},
        {{"va", 0, 0, 0, 0, {}, rva, ""}, 0},
        {{"va", 0, 9, 0, 0, {}, rva, ""}, 7},
        {{"va", 5, 5, 0, 0, {}, rva, ""}, 5},
        {{"n0", 0, 0, 0, 0, rn0, {}, ""}, 0},
        {{"n1", 1, 1, 0, 0, rn1, {}, ""}, 1},
        {{"n2", 2, 2, 0, 0, rn2, {}, ""}, 2},
        {{"n3", 3, 3, 0, 0, rn3, {}, ""}, 3},
        {{"n4", 4, 4, 0, 0, rn4, {}, ""}, 4},
        {{"na", 1, MAXBUILTINARGS, 0, 0, rna, {}, ""}, 6},
        {{"na", 0, 3, 0, 0, rna, {}, ""}, 0},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(std::string(c.row.b_name) + " " + std::to_string(c.count));
        Args args;
        for (int i = 0; i < c.count; i++)
            args.v.push_back(vnum(std::to_string(i + 2).c_str()));
        seen = SEEN();
        VALUE r = callbuiltinentry(c.row, c.count, args.top());
        ASSERT_EQ(seen.count, c.count);
        if (c.row.b_valfunc.form != HF_NONE) {
            EXPECT_EQ(r.type, V_NULL);
            for (int i = 0; i < c.count; i++)
                EXPECT_EQ(seen.vals[i], &args.v[i]);   // first argument deepest
        } else {
            EXPECT_EQ(r.type, V_RATIONAL);
            EXPECT_EQ(r.subtype, 0);
            EXPECT_EQ(r.v_num, &_qone_);
            for (int i = 0; i < c.count; i++)
                EXPECT_EQ(seen.nums[i], args.v[i].v_num);   // borrowed, not copied
        }
        freevalue(&r);
    }
}

// A row that would call an exact form with another count is refused before its
// handler runs.
TEST(CallBuiltin, MismatchedRowsAreRefused) {
    const BUILTINENTRY rows[] = {
        {"v", 0, 2, 0, 0, {}, rv1, ""},
        {"n", 1, 3, BF_EPSILON, 0, rn2, {}, ""},
        {"n", 1, 3, 0, 0, rn1, {}, ""},
    };
    Args none;
    Args two{vnum("1"), vnum("2")};
    Args three{vnum("1"), vnum("2"), vnum("3")};
    seen = SEEN();
    EXPECT_EQ(fatalof([&] { callbuiltinentry(rows[0], 0, none.top()); }),
              "Bad builtin function call");
    EXPECT_EQ(fatalof([&] { callbuiltinentry(rows[1], 2, two.top()); }),
              "Bad builtin function call");
    EXPECT_EQ(fatalof([&] { callbuiltinentry(rows[2], 3, three.top()); }),
              "Bad builtin function call");
    EXPECT_EQ(seen.count, -1);
}

TEST(CallBuiltin, AddressesFollowedOneLevelUnlessTheRowTakesThem) {
    const BUILTINENTRY plain = {"p", 2, 2, 0, 0, {}, rv2, ""};
    const BUILTINENTRY byaddr = {"q", 2, 2, BF_ADDRESS, 0, {}, rv2, ""};
    const BUILTINENTRY numeric = {"n", 1, 1, 0, 0, rn1, {}, ""};
    VALUE target = vnum("7");
    VALUE inner = vaddr(&target);
    Args args{vaddr(&target), vaddr(&inner)};
    seen = SEEN();
    callbuiltinentry(plain, 2, args.top());
    EXPECT_EQ(seen.vals[0], &target);
    EXPECT_EQ(seen.vals[1], &inner);   // one level only
    seen = SEEN();
    callbuiltinentry(byaddr, 2, args.top());
    EXPECT_EQ(seen.vals[0], &args.v[0]);
    EXPECT_EQ(seen.vals[1], &args.v[1]);
    // A variable holding a rational reaches a numeric handler as its number.
    seen = SEEN();
    VALUE r = callbuiltinentry(numeric, 1, &args.v[0]);
    EXPECT_EQ(seen.nums[0], target.v_num);
    freevalue(&r);
    EXPECT_EQ(fatalof([&] { callbuiltinentry(numeric, 1, &args.v[1]); }),
              "Non-real argument for builtin function n");
    freevalue(&target);
}

TEST(CallBuiltin, EpsilonAppendedWhenTheLastArgumentIsMissing) {
    const BUILTINENTRY row = {"e", 1, 2, BF_EPSILON, 0, rn2, {}, ""};
    const BUILTINENTRY row0 = {"e0", 0, 1, BF_EPSILON, 0, rn1, {}, ""};
    ConfCopy cc;
    cc.c.epsilon = toq("1/1000");
    Args one{vnum("5")}, two{vnum("5"), vnum("1/3")};
    seen = SEEN();
    VALUE r = callbuiltinentry(row, 1, one.top());
    ASSERT_EQ(seen.count, 2);
    EXPECT_EQ(seen.nums[0], one.v[0].v_num);
    EXPECT_EQ(seen.nums[1], cc.c.epsilon);   // the current one, borrowed
    freevalue(&r);
    seen = SEEN();
    r = callbuiltinentry(row, 2, two.top());
    EXPECT_EQ(seen.nums[1], two.v[1].v_num);
    freevalue(&r);
    seen = SEEN();
    r = callbuiltinentry(row0, 0, nullptr);
    ASSERT_EQ(seen.count, 1);
    EXPECT_EQ(seen.nums[0], cc.c.epsilon);
    freevalue(&r);
    qrelease(cc.c.epsilon);
}

TEST(CallBuiltin, NonRealArgumentsStopNumericRowsOnly) {
    struct {
        const char *what;
        VALUE v;
    } cases[] = {{"string", vstr("a")}, {"complex", vcom("1", "1")}, {"null", vnull()}};
    for (auto &c : cases) {
        Args args{vnum("1"), c.v};
        EXPECT_EQ(fatalof([&] { call("atan2", args); }),
                  "Non-real argument for builtin function atan2") << c.what;
        EXPECT_EQ(fatalof([&] { call("hypot", args); }),
                  "Non-real argument for builtin function hypot") << c.what;
        // A value handler receives the same arguments unchecked, and answers
        // with its own error value.
        VALUE r = call("polar", args);
        EXPECT_EQ(r.type, -10144) << c.what;
    }
}

// A handler that calls its own row again with as many arguments, as a builtin
// nested through eval or a user function would; every level checks, after the
// inner call, that the pointers it was given still stand.
int depthleft;
bool intact = true;

VALUE nester(int n, VALUE **v) {
    VALUE *first = v[0];
    if (depthleft-- > 0) {
        static const BUILTINENTRY row = {"nest", 0, MAXBUILTINARGS, 0, 0, {}, nester, ""};
        VALUE r = callbuiltinentry(row, n, v[n - 1]);
        freevalue(&r);
    }
    for (int i = 0; i < n; i++)
        intact = intact && v[i] == first + i;
    seen.array = v;
    return nullresult();
}

TEST(CallBuiltin, NestedCallsWithManyArgumentsKeepTheirArrays) {
    const BUILTINENTRY row = {"nest", 0, MAXBUILTINARGS, 0, 0, {}, nester, ""};
    Args args;
    for (int i = 0; i < MAXBUILTINARGS; i++)
        args.v.push_back(vnum("1"));
    // Enough levels to fill several chunks of the side stack.
    depthleft = 40;
    intact = true;
    VALUE r = callbuiltinentry(row, MAXBUILTINARGS, args.top());
    freevalue(&r);
    EXPECT_TRUE(intact);
    EXPECT_EQ(depthleft, -1);
    EXPECT_EQ(nestdepth, 0);
}

VALUE failer(int n, VALUE **v) {
    if (depthleft-- > 0) {
        static const BUILTINENTRY row = {"fail", 0, MAXBUILTINARGS, 0, 0, {}, failer, ""};
        return callbuiltinentry(row, n, v[n - 1]);
    }
    math_error("stop");
}

TEST(CallBuiltin, SlotsOfUnwoundCallsAreReused) {
    const BUILTINENTRY row = {"rec", 0, MAXBUILTINARGS, 0, 0, {}, rva, ""};
    const BUILTINENTRY fail = {"fail", 0, MAXBUILTINARGS, 0, 0, {}, failer, ""};
    Args args;
    for (int i = 0; i < MAXBUILTINARGS; i++)
        args.v.push_back(vnum("1"));
    seen = SEEN();
    callbuiltinentry(row, MAXBUILTINARGS, args.top());
    VALUE **first = seen.array;
    for (int k = 0; k < 50; k++) {
        depthleft = 12;
        EXPECT_EQ(fatalof([&] { callbuiltinentry(fail, MAXBUILTINARGS, args.top()); }), "stop");
    }
    seen = SEEN();
    callbuiltinentry(row, MAXBUILTINARGS, args.top());
    EXPECT_EQ(seen.array, first);
}

VALUE recurse(int, VALUE **) {
    static const BUILTINENTRY row = {"deep", 0, 0, 0, 0, {}, recurse, ""};
    return callbuiltinentry(row, 0, nullptr);
}

// Unbounded recursion through a builtin ends in the depth guard's fatal error,
// not in a crash, and the guard counts nothing once the call has returned.
TEST(CallBuiltin, DepthGuard) {
    const BUILTINENTRY row = {"deep", 0, 0, 0, 0, {}, recurse, ""};
    EXPECT_EQ(fatalof([&] { callbuiltinentry(row, 0, nullptr); }), "Values nested too deeply");
    nest_reset();
    Args one{vnum("3/4")};
    VALUE r = call("num", one);
    EXPECT_EQ(nestdepth, 0);
    freevalue(&r);
}

// The rows whose family is not built yet: each refuses its call, naming itself.
// A family that wires its handlers takes its rows out; the list only shrinks, and
// the last family leaves it empty.
const std::vector<const char *> refusing = {
};

TEST(CallBuiltin, RowsThatStillRefuse) {
    std::set<std::string> listed;
    for (const char *name : refusing) {
        SCOPED_TRACE(name);
        long i = findbuiltin(name);
        ASSERT_GE(i, 0);
        EXPECT_TRUE(listed.insert(name).second);
        const BUILTINENTRY &b = builtintable[i];
        bool num = b.b_numfunc.form != HF_NONE;
        Args args;
        for (int k = 0; k < b.b_minargs; k++)
            args.v.push_back(num ? vnum("1") : vnull());
        EXPECT_EQ(fatalof([&] { callbuiltin(i, args.count(), args.top()); }),
                  std::string("Builtin function ") + name + " is not available");
    }
}

} // namespace
