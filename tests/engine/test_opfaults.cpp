// Addresses and pointers that outlive their storage, strings shared with other
// values and with compiled code written through their octets, quit at the terminal
// and in a file, and the old error bound of epsilon(): each must leave released and
// foreign storage alone.
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstring>

#include "builtins/builtins.h"
#include "engine/opstack.h"
#include "host/host.h"
#include "support/alone.h"
#include "support/confcopy.h"
#include "support/qgmp.h"
#include "values/list.h"
#include "values/matrix.h"
#include "values/str.h"
#include "vartest.h"

using namespace velk;
using namespace vartest;
using etest::vnum;
using etest::vstr;

namespace {

const char *const STALE = "fatal: Address of released or foreign storage";

// A released string or number read through its pointer is null; reading it never
// touches the released record.
TEST(OpFaults, PointersToReleasedNumbersAndStringsReadNull) {
    int64_t p = glob("p"), s = glob("s"), x = glob("x");
    Pushes fresh({[] { return freshstr("abc"); }, [] { return freshnum("5/7"); }});
    // p = &("ab" + "c"); *p: the string's only holder was the stack.
    EXPECT_EQ(run({OP_GLOBALADDR, p, OP_NOP, OP_PTR, OP_ASSIGNPOP, OP_GLOBALADDR, p, OP_DEREF,
                   OP_RETURN}),
              "NULL");
    EXPECT_EQ(run({OP_GLOBALADDR, p, OP_NOP, OP_PTR, OP_ASSIGNPOP, OP_GLOBALVALUE, p, OP_DEREF,
                   OP_RETURN}),
              "NULL");
    // Pointers to values that others hold read them until the last other holder goes,
    // and the records are not recycled under the pointers meanwhile.
    setglob("s", freshstr("held"));
    setglob("x", freshnum("22/7"));
    EXPECT_EQ(run({OP_GLOBALADDR, p, OP_GLOBALVALUE, s, OP_PTR, OP_ASSIGNPOP, OP_GLOBALVALUE, p,
                   OP_DEREF, OP_RETURN}),
              "\"held\"");
    run({OP_GLOBALADDR, s, OP_ZERO, OP_ASSIGNPOP, OP_UNDEF, OP_RETURN});
    for (int i = 0; i < 50; i++)
        sfree(makenewstring("recycled"));   // what a reuse of the record would show
    EXPECT_EQ(run({OP_GLOBALVALUE, p, OP_DEREF, OP_RETURN}), "NULL");
    EXPECT_EQ(run({OP_GLOBALADDR, p, OP_GLOBALVALUE, x, OP_PTR, OP_ASSIGNPOP, OP_GLOBALADDR, x,
                   OP_ZERO, OP_ASSIGNPOP, OP_GLOBALVALUE, p, OP_DEREF, OP_RETURN}),
              "NULL");
}

// define f() { local x = 1; return &x; }  then p = f(); *p = 2: the frame is gone.
TEST(OpFaults, AReturnedLocalsAddressIsStale) {
    int64_t p = glob("p");
    long f = etest::definefunc("retlocal", {OP_LOCALADDR, 0, OP_ONE, OP_ASSIGNPOP, OP_LOCALADDR,
                                            0, OP_PTR, OP_RETURN},
                               0, 1);
    // g(q) { local y = 7; *q = 2; return y } reuses f's activation record.
    long g = etest::definefunc("reuse", {OP_LOCALADDR, 0, OP_NUMBER, num("7"), OP_ASSIGNPOP,
                                         OP_PARAMVALUE, 0, OP_DEREF, OP_NUMBER, num("2"),
                                         OP_ASSIGNPOP, OP_LOCALVALUE, 0, OP_RETURN},
                               1, 1);
    EXPECT_EQ(run({OP_GLOBALADDR, p, OP_USERCALL, f, 0, OP_ASSIGNPOP, OP_GLOBALVALUE, p,
                   OP_DEREF, OP_NUMBER, num("2"), OP_ASSIGN, OP_RETURN}),
              STALE);
    EXPECT_EQ(run({OP_GLOBALVALUE, p, OP_DEREF, OP_RETURN}), STALE);
    EXPECT_EQ(run({OP_GLOBALVALUE, p, OP_USERCALL, g, 1, OP_RETURN}), STALE);
    // While the local's function runs, its callees write through the pointer.
    long h = etest::definefunc("setter", {OP_PARAMVALUE, 0, OP_DEREF, OP_NUMBER, num("9"),
                                          OP_ASSIGNPOP, OP_UNDEF, OP_RETURN},
                               1, 0);
    long k = etest::definefunc("caller", {OP_LOCALADDR, 0, OP_PTR, OP_USERCALL, h, 1, OP_POP,
                                          OP_LOCALVALUE, 0, OP_RETURN},
                               0, 1);
    EXPECT_EQ(run({OP_USERCALL, k, 0, OP_RETURN}), "9");
}

// *(&x + 1000) = 1, and a pointer moved past the end of a matrix.
TEST(OpFaults, PointersIntoForeignStorageAreStale) {
    int64_t x = glob("x"), p = glob("p"), m = glob("m");
    setglob("x", vnum("5"));
    setglob("m", mkmat({{0, 1}}, {vnum("1"), vnum("2")}));
    Pushes far({[] {
        VALUE v{};
        v.type = V_VPTR;
        v.v_vptr = (VALUE *)((uintptr_t)&sym("x")->value + 1000 * sizeof(VALUE));
        return v;
    }});
    EXPECT_EQ(run({OP_NOP, OP_DEREF, OP_ONE, OP_ASSIGN, OP_RETURN}), STALE);
    EXPECT_EQ(run({OP_GLOBALADDR, p, OP_GLOBALADDR, x, OP_PTR, OP_ASSIGNPOP, OP_GLOBALADDR, p,
                   OP_PREINC, OP_DEREF, OP_ONE, OP_ASSIGN, OP_RETURN}),
              STALE);
    EXPECT_EQ(run({OP_GLOBALADDR, p, OP_GLOBALADDR, m, OP_ONE, OP_INDEXADDR, 1, 0, OP_PTR,
                   OP_ASSIGNPOP, OP_GLOBALADDR, p, OP_PREINC, OP_DEREF, OP_RETURN}),
              STALE);
    EXPECT_EQ(globtext("x"), "5");
}

// mat m[3]; m[1] = (m = 0): the right side frees the storage the left side found.
TEST(OpFaults, AnAddressWhoseStorageTheRightSideFreedIsStale) {
    int64_t m = glob("m"), l = glob("l"), s = glob("s"), p = glob("p"), x = glob("x");
    auto fresh = [&] {
        setglob("m", mkmat({{0, 2}}, {vnum("0"), vnum("0"), vnum("0")}));
        setglob("l", mklist({vnum("1"), vnum("2")}));
        setglob("s", freshstr("abc"));
    };
    struct {
        std::vector<int64_t> code;
        const char *result;
    } cases[] = {
        {{OP_GLOBALADDR, m, OP_ONE, OP_INDEXADDR, 1, 1, OP_GLOBALADDR, m, OP_ZERO, OP_ASSIGN,
          OP_ASSIGN, OP_RETURN},
         STALE},
        // A new matrix in its place is other storage.
        {{OP_GLOBALADDR, m, OP_ONE, OP_INDEXADDR, 1, 1, OP_GLOBALADDR, m, OP_ZERO, OP_NUMBER,
          num("2"), OP_MATCREATE, 1, OP_ASSIGN, OP_ASSIGN, OP_RETURN},
         STALE},
        {{OP_GLOBALADDR, l, OP_ONE, OP_INDEXADDR, 1, 1, OP_GLOBALADDR, l, OP_ZERO, OP_ASSIGN,
          OP_ASSIGN, OP_RETURN},
         STALE},
        {{OP_GLOBALADDR, s, OP_ONE, OP_INDEXADDR, 1, 1, OP_GLOBALADDR, s, OP_ZERO, OP_ASSIGN,
          OP_ASSIGN, OP_RETURN},
         STALE},
        {{OP_GLOBALADDR, m, OP_ONE, OP_INDEXADDR, 1, 0, OP_GLOBALADDR, m, OP_ZERO, OP_ASSIGNPOP,
          OP_GETVALUE, OP_RETURN},
         STALE},
        {{OP_GLOBALADDR, m, OP_ONE, OP_INDEXADDR, 1, 1, OP_GLOBALADDR, m, OP_ZERO, OP_ASSIGNPOP,
          OP_PREINC, OP_RETURN},
         STALE},
        // Through a pointer kept in a variable.
        {{OP_GLOBALADDR, p, OP_GLOBALADDR, m, OP_ONE, OP_INDEXADDR, 1, 0, OP_PTR, OP_ASSIGNPOP,
          OP_GLOBALADDR, m, OP_ZERO, OP_ASSIGNPOP, OP_GLOBALVALUE, p, OP_DEREF, OP_RETURN},
         STALE},
        // A left operand's octet is fixed before the right operand runs: s[1] + (s = 0).
        {{OP_GLOBALADDR, s, OP_ONE, OP_INDEXADDR, 1, 0, OP_GETVALUE, OP_GLOBALADDR, s, OP_ZERO,
          OP_ASSIGNPOP, OP_RETURN},
         "98"},
        // Storage released elsewhere leaves the address good.
        {{OP_GLOBALADDR, m, OP_ONE, OP_INDEXADDR, 1, 1, OP_GLOBALADDR, s, OP_ZERO, OP_ASSIGN,
          OP_ASSIGN, OP_RETURN},
         "0"},
        {{OP_GLOBALADDR, l, OP_ONE, OP_INDEXADDR, 1, 1, OP_GLOBALADDR, x, OP_NUMBER, num("4"),
          OP_ASSIGN, OP_ASSIGN, OP_RETURN},
         "4"},
        // Storage moved to another variable is still live where it went.
        {{OP_GLOBALADDR, m, OP_ONE, OP_INDEXADDR, 1, 1, OP_GLOBALADDR, x, OP_GLOBALADDR, m,
          OP_SWAP, OP_POP, OP_NUMBER, num("6"), OP_ASSIGN, OP_RETURN},
         "6"},
    };
    for (auto &c : cases) {
        fresh();
        EXPECT_EQ(run(c.code), c.result) << c.result;
    }
    EXPECT_EQ(elemtext("x", 1), "6");
}

// A builtin's address arguments are checked after every argument ran.
TEST(OpFaults, BuiltinArgumentsAreCheckedBeforeTheCall) {
    int64_t m = glob("m");
    setglob("m", mkmat({{0, 2}}, {vnum("0"), vnum("3/4"), vnum("0")}));
    long numrow = findbuiltin("num");
    EXPECT_EQ(run({OP_GLOBALADDR, m, OP_ONE, OP_INDEXADDR, 1, 0, OP_CALL, numrow, 1, OP_RETURN}),
              "3");
    EXPECT_EQ(run({OP_GLOBALADDR, m, OP_ONE, OP_INDEXADDR, 1, 0, OP_GLOBALADDR, m, OP_ZERO,
                   OP_ASSIGN, OP_POP, OP_CALL, numrow, 1, OP_RETURN}),
              STALE);
}

// define f() = "abc"; s = f(); s[0] = "X": f() still gives "abc", and t = s keeps it.
TEST(OpFaults, SharedStringsAreCopiedBeforeAnOctetIsWritten) {
    int64_t s = glob("s"), t = glob("t"), p = glob("p");
    long f = etest::definefunc("abc", {OP_STRING, str("abc"), OP_RETURN});
    std::vector<int64_t> share{OP_GLOBALADDR, s, OP_USERCALL, f, 0, OP_ASSIGNPOP,
                               OP_GLOBALADDR, t, OP_GLOBALADDR, s, OP_ASSIGNPOP};
    struct {
        std::vector<int64_t> write;
        const char *s;
    } cases[] = {
        {{OP_GLOBALADDR, s, OP_ZERO, OP_INDEXADDR, 1, 1, OP_STRING, str("X"), OP_ASSIGNPOP}, "Xbc"},
        // An octet found for reading and then written, as an assignment to it is.
        {{OP_GLOBALADDR, s, OP_ZERO, OP_INDEXADDR, 1, 0, OP_STRING, str("X"), OP_ASSIGNPOP}, "Xbc"},
        {{OP_GLOBALADDR, s, OP_STRING, str("X"), OP_ELEMINIT, 0, OP_POP}, "Xbc"},   // s = {"X"}
        {{OP_GLOBALADDR, s, OP_ZERO, OP_INDEXADDR, 1, 1, OP_POSTINC, OP_POP, OP_POP}, "bbc"},
        {{OP_GLOBALADDR, s, OP_ZERO, OP_INDEXADDR, 1, 0, OP_PREDEC, OP_POP}, "`bc"},
        // Through a pointer, made while the text is shared and shared once more.
        {{OP_GLOBALADDR, p, OP_GLOBALADDR, s, OP_ONE, OP_INDEXADDR, 1, 0, OP_PTR, OP_ASSIGNPOP,
          OP_GLOBALADDR, t, OP_GLOBALADDR, s, OP_ASSIGNPOP, OP_GLOBALVALUE, p, OP_DEREF,
          OP_STRING, str("Y"), OP_ASSIGNPOP},
         "aYc"},
    };
    for (auto &c : cases) {
        std::vector<int64_t> code = share;
        code.insert(code.end(), c.write.begin(), c.write.end());
        code.insert(code.end(), {OP_USERCALL, f, 0, OP_RETURN});
        EXPECT_EQ(run(code), "\"abc\"") << c.s;
        EXPECT_EQ(globtext("s"), std::string("\"") + c.s + "\"") << c.s;
        EXPECT_EQ(globtext("t"), "\"abc\"") << c.s;
    }
}

struct Quit : ::testing::Test {
    velktest::ConfCopy cc;
    void SetUp() override {
        resetvaluestack();
        closeallinput();
    }
    void TearDown() override {
        velk_use_scanerr_jmpbuf = 0;
        closeallinput();
        resetvaluestack();
        keeprunning = 1;
    }
};

// At the terminal's top level, quit empties the stack down to its base entry, never
// below it, before the jump back.
TEST_F(Quit, AtTheTerminalItEmptiesTheStackAndJumps) {
    FUNCDEF *fp = etest::makefunc("*", {OP_ONE, OP_ONE, OP_QUIT, str("bye"), OP_RETURN});
    for (int i = 0; i < 3; i++)
        *pushentry() = vnum("4");
    int status = 0;
    std::string out = etest::stdoutof([&] {
        velk_use_scanerr_jmpbuf = 1;
        status = setjmp(velk_scanerr_jmpbuf);
        if (status == 0)
            execfunc(fp, 0);
    });
    EXPECT_EQ(status, 50);
    EXPECT_EQ(out, "bye\n");
    EXPECT_EQ(stackptr, valuestack);
    EXPECT_EQ(run_state, RUN_EXIT);
    // The host's reset after the jump finds nothing left to free.
    resetvaluestack();
    EXPECT_EQ(stackptr, valuestack);
    free(fp);
}

TEST_F(Quit, AtTheTerminalWithoutAJumpItExits) {
    if (!velktest::alone())   // the exit's leak check sees this test's records only
        return;
    FUNCDEF *fp = etest::makefunc("*", {OP_QUIT, -1, OP_RETURN});
    EXPECT_EXIT(execfunc(fp, 0), ::testing::ExitedWithCode(50),
                "velk_scanerr_jmpbuf not setup, exiting code 50");
    free(fp);
}

// In a file's (here a string's) top-level statement, quit closes that input level
// once; elsewhere it only stops the run.
TEST_F(Quit, InAFileItClosesThatLevelOnce) {
    struct {
        const char *name;
        bool nested;   // quit in a function called by the statement
        int closed;
    } cases[] = {{"*", false, 1}, {"*", true, 0}, {"**", false, 0}};
    for (auto &c : cases) {
        closeallinput();
        openinputstring("a\n", 2);
        openinputstring("b\n", 2);
        long q = etest::definefunc("quitter", {OP_QUIT, -1, OP_UNDEF, OP_RETURN});
        std::vector<int64_t> code = c.nested ? std::vector<int64_t>{OP_USERCALL, q, 0, OP_RETURN}
                                             : std::vector<int64_t>{OP_QUIT, -1, OP_UNDEF,
                                                                    OP_RETURN};
        FUNCDEF *fp = etest::makefunc(c.name, code);
        int before = inputdepth();
        bool ran = true;
        std::string out = etest::stdoutof([&] { ran = execfunc(fp, 0); });
        EXPECT_FALSE(ran) << c.name << c.nested;
        EXPECT_EQ(out, "");
        EXPECT_EQ(inputdepth(), before - c.closed) << c.name << c.nested;
        keeprunning = 1;
        free(fp);
    }
    // Without a message, verbose_quit says what stopped the run; abort sets its flag.
    cc.c.verbose_quit = 1;
    abortflag = 0;
    FUNCDEF *fp = etest::makefunc("f", {OP_ABORT, -1, OP_UNDEF, OP_RETURN});
    std::string out = etest::stdoutof([&] { execfunc(fp, 0); });
    EXPECT_EQ(out, "quit or abort executed\n");
    EXPECT_EQ(abortflag, 1);
    free(fp);
}

// epsilon(1e-5), then epsilon(1e-6): the old bound is taken before setepsilon lets go
// of the configuration's reference, which was its last.
TEST(OpFaults, TheOldEpsilonIsTakenBeforeItIsReleased) {
    velktest::ConfCopy cc;
    cc.c.epsilon = velktest::toq("1/100000");   // held by the configuration alone
    Pushes churn({[] { return freshnum("12345"); }, [] { return freshnum("678"); }});
    EXPECT_EQ(run({OP_NUMBER, num("1/1000000"), OP_SETEPSILON, OP_NOP, OP_POP, OP_RETURN}),
              "0.00001");
    EXPECT_EQ(velktest::qstr(cc.c.epsilon), "1/1000000");
    EXPECT_EQ(run({OP_GETEPSILON, OP_NOP, OP_POP, OP_RETURN}), "0.000001");
    EXPECT_EQ(run({OP_STRING, str("1e-3"), OP_SETEPSILON, OP_RETURN}),
              "fatal: Non-numeric for epsilon");
    EXPECT_EQ(run({OP_ZERO, OP_SETEPSILON, OP_RETURN}),
              "fatal: Epsilon value must be greater than zero");
    EXPECT_EQ(velktest::qstr(cc.c.epsilon), "1/1000000");
}

} // namespace

namespace {

// The records pointers were made to are held by the library; once the registry has
// grown, a statement at the top level lets go of those no pointer refers to any
// more, and keeps the rest.
long livenumbers() {
    long n = 0;
    for (long b = 0; b < numblockcount; b++)
        for (long i = 0; i < NNALLOC; i++)
            n += numblocks[b][i].links > 0;
    return n;
}

TEST(OpFaults, RecordsNoPointerRefersToAreLetGo) {
    int64_t q = glob("q");
    static NUMBER *kept;
    std::vector<std::function<VALUE()>> values{[] {
        VALUE v = freshnum("11/3");
        kept = v.v_num;
        return v;
    }};
    for (int i = 0; i < 3000; i++)
        values.push_back([] { return freshnum("17/3"); });
    Pushes fresh(values);
    long before = livenumbers();
    // q = &kept; then 3000 more pointers, none kept.
    std::vector<int64_t> code{OP_GLOBALADDR, q, OP_NOP, OP_PTR, OP_ASSIGNPOP, OP_LOCALADDR, 0,
                              OP_NUMBER, num("3000"), OP_ASSIGNPOP, OP_NOP, OP_PTR, OP_POP,
                              OP_LOCALADDR, 0, OP_PREDEC, OP_JUMPNZ, 10, OP_UNDEF, OP_RETURN};
    EXPECT_EQ(runas("*", code, 1), "NULL");
    EXPECT_LT(livenumbers() - before, 1500);   // not 3000
    EXPECT_EQ(kept->links, 1);                 // the registry's reference: reads null, stays
    EXPECT_EQ(velktest::qstr(kept), "11/3");   // never recycled under q
    EXPECT_TRUE(ptrheld(kept));
    EXPECT_EQ(run({OP_GLOBALVALUE, q, OP_DEREF, OP_RETURN}), "NULL");
}

// Loops of many more pointers than a sweep waits for, made in functions, a function
// that a function calls, an eval, and script code that C code runs (object routines,
// precedes, accept, print hooks, the routines of comb and of the default power):
// what the registries hold stays bounded wherever they were made, and the records
// of the pointers a loop keeps stay held.
TEST(OpFaults, TheRegistryStaysBoundedWhereverPointersAreMade) {
    velktest::ConfCopy cc;
    const char *const setup =
        "define mknum(i) { return &(i + 1/2); }\n"
        "define mkstr(i) { return &(str(i) + \"x\"); }\n"
        "define mkboth(i) { local p = mknum(i); return mkstr(i); }\n"
        "define mkmany(n) { local i, p; for (i = 0; i < n; i++) p = &(str(i) + \"y\"); }\n"
        "obj holder {x}\n"
        "define holder_print(a) { local i; for (i = 0; i < 50000; i++) a.x = mknum(i); }\n"
        "obj holder H = {0}\n"
        "obj pt {x}\n"
        "define pt_add(a, b) { local q = &(a.x + 1/3); return 0; }\n"
        "define pt_sub(a, b) { local q = &(str(a.x) + \"s\"); return &(a.x + 1/5); }\n"
        "define pt_mul(a, b) { local q = &a.x; return 1; }\n"
        "define pt_print(a) { local q = &(a.x + 1/7); }\n"
        "define pt_neg(a) { return eval(\"&(2 + 1/3)\"); }\n"
        "obj pt P = {1}\n"
        "obj cb {x}\n"
        "define cb_sub(a, b) { local q = &(a.x + 1/3); return a; }\n"
        "define cb_mul(a, b) { local q = &(str(a.x) + \"m\"); return a; }\n"
        "define cb_div(a, b) { local q = &a.x; return a; }\n"
        "define cb_square(a) { local q = &(a.x + 1/9); return a; }\n"
        "obj cb C = {5}\n"
        "define precedes(a, b) { local q = &(a + 1/3); return a < b; }\n"
        "define accept(a, b) { local q = &(a + 1/3); return a == b; }\n"
        "define list_print(l) { local q = &(size(l) + 1/3); }\n"
        "s = \"abc\";\n"
        "define octet_print(o) { local q = &s[1]; }\n"
        "define wrapped() { local z; z = P + P; }\n"
        "L = list(3, 1, 2);\n";
    std::string lines;   // statements that end without a jump, one a line
    for (int i = 0; i < 8000; i++)
        lines += "z = P + P;\n";
    const struct {
        std::string loop;
        long kept;    // pointers the loop keeps in the list K
        long bound;   // entries a registry may hold after the loop
    } cases[] = {
        {"for (i = 0; i < 50000; i++) p = mknum(i);", 0, 4096},
        {"for (i = 0; i < 50000; i++) p = mkstr(i);", 0, 4096},
        {"for (i = 0; i < 50000; i++) p = mkboth(i);", 0, 4096},
        {"mkmany(50000);", 0, 4096},
        {"for (i = 0; i < 50000; i++) p = eval(\"&(i + 1/3)\");", 0, 4096},
        {"print H;", 0, 4096},
        {"K = list(); for (i = 0; i < 50000; i++) "
         "{ p = mknum(i); if (i % 100 == 0) append(K, p); }",
         500, 4096},
        {"for (i = 0; i < 50000; i++) z = P + P;", 0, 4096},
        {"for (i = 0; i < 50000; i++) z = P - P;", 0, 4096},
        {"for (i = 0; i < 50000; i++) z = P * P;", 0, 4096},
        {"for (i = 0; i < 50000; i++) z = -P;", 0, 4096},
        {"for (i = 0; i < 50000; i++) print P,;", 0, 4096},
        {"for (i = 0; i < 50000; i++) { q = &(i + 1/2); z = P + P; }", 0, 4096},
        {"for (i = 0; i < 50000; i++) wrapped();", 0, 4096},
        {"for (i = 0; i < 20000; i++) M = sort(L);", 0, 4096},
        {"for (i = 0; i < 50000; i++) k = search(L, 2);", 0, 4096},
        {"for (i = 0; i < 50000; i++) print L,;", 0, 4096},
        {"for (i = 0; i < 50000; i++) print s[1],;", 0, 4096},
        {"for (i = 0; i < 20000; i++) c = comb(C, 4);", 0, 4096},
        {"for (i = 0; i < 20000; i++) c = C^5;", 0, 4096},
        {"K = list(); for (i = 0; i < 50000; i++) "
         "{ z = P - P; if (i % 100 == 0) append(K, z); }",
         500, 4096},
        // One sort of many elements: its comparisons' pointers do not outlive them.
        // The sweeps are paced by what their walk visits, here the list and its copy.
        {"B = list(); for (i = 0; i < 30000; i++) append(B, i % 97); M = sort(B); B = M = 0;",
         0, 32768},
        {lines, 0, 4096},
    };
    closeallinput();
    resetscanner();
    openinputstring(setup, (long)strlen(setup));
    etest::stdoutof([] { EXPECT_EQ(etest::fatal([] { readcommands(0); }), "<returned>"); });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.loop.substr(0, 100));
        std::string text = c.loop + "\n";
        closeallinput();
        resetscanner();
        openinputstring(text.c_str(), (long)text.size());
        etest::stdoutof([] { EXPECT_EQ(etest::fatal([] { readcommands(0); }), "<returned>"); });
        EXPECT_LT(ptrheldcount(), c.bound);   // not 50000 and more
        EXPECT_LT(ptrtrailcount(), c.bound);
        EXPECT_GE(ptrheldcount(), c.kept);
        if (c.kept > 0) {
            VALUE *k = &findglobal("K")->value;
            ASSERT_EQ(k->type, V_LIST);
            long n = 0;
            for (LISTELEM *ep = k->v_list->first; ep != nullptr; ep = ep->next, n++)
                EXPECT_TRUE(ep->value.type == V_NPTR && ptrheld(ep->value.v_nptr));
            EXPECT_EQ(n, c.kept);
        }
        if (GLOBALSYM *k = findglobal("K"))
            freevalue(&k->value);
    }
    // The reader leaves its token mode behind; later tests start from none.
    closeallinput();
    resetscanner();
}

} // namespace
