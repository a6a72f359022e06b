// The opcodes of control flow (jumps, switch cases, defaults), calls, the
// configuration and epsilon, printing, and the show listings.
#include <gtest/gtest.h>

#include "builtins/builtins.h"
#include "engine/opstack.h"
#include "host/host.h"
#include "support/confcopy.h"
#include "values/object.h"
#include "values/str.h"
#include "vartest.h"

using namespace velk;
using namespace vartest;
using etest::vnum;
using etest::vstr;

namespace {

// value, JUMPZ or JUMPNZ to 6, ONE, RETURN, 6: ZERO, RETURN: "0" when it jumped.
TEST(OpJump, TruthOfEachKindOfValue) {
    // glob gives the index that GLOBALADDR takes. The matrix of two zeros stored here is what
    // makes the last case false.
    int64_t x = glob("x");
    setglob("x", mkmat({{0, 1}}, {vnum("0"), vnum("0")}));
    struct {
        std::vector<int64_t> value;
        bool truth;
    } cases[] = {
        {{OP_ZERO}, false},
        {{OP_NUMBER, num("-1/2")}, true},
        {{OP_UNDEF}, false},
        {{OP_STRING, str("")}, false},
        {{OP_STRING, str("a")}, true},
        {{OP_IMAGINARY, num("2")}, true},
        {{OP_GLOBALADDR, x}, false},   // through the address: a matrix of zeros
    };
    for (auto &c : cases) {
        for (int op : {OP_JUMPZ, OP_JUMPNZ}) {
            std::vector<int64_t> code = c.value;
            // The target lands on ZERO past JUMPx, its operand, ONE and RETURN. For {OP_ZERO}, the
            // size is 1, so the target is 5. For a two-word value like NUMBER, it is 6, as in the
            // heading.
            int64_t target = (int64_t)code.size() + 4;
            code.insert(code.end(), {op, target, OP_ONE, OP_RETURN, OP_ZERO, OP_RETURN});
            // JUMPZ jumps on a false value and JUMPNZ on a true one. A jump yields "0" and falling
            // through yields "1".
            bool jumps = op == OP_JUMPZ ? !c.truth : c.truth;
            EXPECT_EQ(run(code), jumps ? "0" : "1") << c.truth << op;
        }
    }
}

TEST(OpJump, ConditionsKeepTheDecidingOperand) {
    // a || b: a true a stays as the result; a false one is popped for b.
    EXPECT_EQ(run({OP_NUMBER, num("5"), OP_CONDORJUMP, 6, OP_NUMBER, num("7"), OP_RETURN}), "5");
    // Here ZERO is popped and execution falls through to push 7. A true 5 (previous line) jumps
    // straight to RETURN at 6, still on the stack.
    EXPECT_EQ(run({OP_ZERO, OP_CONDORJUMP, 5, OP_NUMBER, num("7"), OP_RETURN}), "7");
    // A false ZERO stays as the result of &&. CONDANDJUMP jumps to RETURN at 5, and 7 is never
    // pushed.
    EXPECT_EQ(run({OP_ZERO, OP_CONDANDJUMP, 5, OP_NUMBER, num("7"), OP_RETURN}), "0");
    // A true 5 is popped, so 7 becomes the result.
    EXPECT_EQ(run({OP_NUMBER, num("5"), OP_CONDANDJUMP, 6, OP_NUMBER, num("7"), OP_RETURN}),
              "7");
    // JUMP goes to ZERO at 4 without testing anything.
    EXPECT_EQ(run({OP_JUMP, 4, OP_ONE, OP_RETURN, OP_ZERO, OP_RETURN}), "0");
}

// switch (v) { case 1: ...; case "two": ...; default: ... } as compiled: each case
// value is compared by CASEJUMP, which jumps on to the next test when they differ.
TEST(OpJump, SwitchCasesCompareAnyValues) {
    int64_t one = num("1"), two = str("two");
    // The operands at 3 and 10 are patched per case in the loop below. The default starts with
    // POP, which drops the switch value that no case matched.
    std::vector<int64_t> tail{
        OP_NUMBER, one, OP_CASEJUMP, 0, OP_STRING, str("was one"), OP_RETURN,   // 0..6
        OP_STRING, two, OP_CASEJUMP, 0, OP_STRING, str("was two"), OP_RETURN,   // 7..13
        OP_POP, OP_STRING, str("default"), OP_RETURN,                            // 14..17
    };
    struct {
        std::vector<int64_t> value;
        const char *result;
    } cases[] = {
        {{OP_ONE}, "\"was one\""},
        {{OP_STRING, str("two")}, "\"was two\""},
        {{OP_NUMBER, num("2")}, "\"default\""},
        {{OP_STRING, str("one")}, "\"default\""},
    };
    for (auto &c : cases) {
        std::vector<int64_t> code = c.value;
        int64_t base = (int64_t)code.size();
        std::vector<int64_t> t = tail;
        // The first CASEJUMP's operand is where the second test starts: tail offset 7, shifted by
        // the length of the value's code. For {OP_ONE}, base is 1, so it jumps to 8.
        t[3] = base + 7;
        // The second CASEJUMP goes to the default at offset 14 plus base.
        t[10] = base + 14;
        code.insert(code.end(), t.begin(), t.end());
        EXPECT_EQ(run(code), c.result) << c.result;
    }
}

// define f(a, b = 5) = b, with the default's code as compiled.
TEST(OpJump, DefaultsApplyToMissingAndNullArguments) {
    // JUMPNN skips to PARAMVALUE at 7 when parameter 1 is not null. Otherwise 5 is assigned to it
    // first.
    std::vector<int64_t> code{OP_PARAMADDR, 1, OP_JUMPNN, 7, OP_NUMBER, num("5"), OP_ASSIGNPOP,
                              OP_PARAMVALUE, 1, OP_RETURN};
    // The function takes two parameters. The count passed in each case below may be lower.
    long f = etest::definefunc("withdefault", code, 2);
    struct {
        std::vector<int64_t> args;
        int64_t count;
        const char *result;
    } cases[] = {
        {{OP_ONE}, 1, "5"},
        {{OP_ONE, OP_UNDEF}, 2, "5"},
        {{OP_ONE, OP_NUMBER, num("7")}, 2, "7"},
        {{}, 0, "5"},
    };
    // A missing argument, an explicit UNDEF and a call with no arguments all end with b = 5. Only
    // an explicit 7 passes through.
    for (auto &c : cases) {
        std::vector<int64_t> call = c.args;
        call.insert(call.end(), {OP_USERCALL, f, c.count, OP_RETURN});
        EXPECT_EQ(run(call), c.result) << c.result;
    }
}

TEST(OpJump, StatementLinesAndInterrupts) {
    // DEBUG's operand is a statement's line. With no interrupt pending, it only lets the run go
    // on.
    EXPECT_EQ(run({OP_DEBUG, 42, OP_ONE, OP_RETURN}), "1");
    interruptlevel = 1;
    EXPECT_EQ(run({OP_DEBUG, 43, OP_ONE, OP_RETURN}),
              "fatal: Calculation aborted at statement boundary");
    // The interrupt level is cleared so that later runs are not aborted.
    interruptlevel = 0;
}

TEST(OpCall, UserFunctionsAndBuiltins) {
    long second = etest::definefunc("second", {OP_PARAMVALUE, 1, OP_RETURN}, 2);
    // The index names a function that is never defined, so calling it must fail.
    long missing = funcindex("notdefined");
    // The trailing underscore keeps this index apart from the num() helper used for operands.
    long num_ = findbuiltin("num"), den = findbuiltin("den");
    struct {
        std::vector<int64_t> code;
        const char *result;
    } cases[] = {
        {{OP_ONE, OP_NUMBER, num("8"), OP_USERCALL, second, 2, OP_RETURN}, "8"},
        {{OP_USERCALL, missing, 0, OP_RETURN}, "fatal: Function \"notdefined\" is undefined"},
        {{OP_USERCALL, second, 3, OP_RETURN}, "fatal: Bad argument count for function call"},
        {{OP_USERCALL, second, -1, OP_RETURN}, "fatal: Bad argument count for function call"},
        {{OP_NUMBER, num("6/4"), OP_CALL, num_, 1, OP_RETURN}, "3"},
        {{OP_NUMBER, num("6/4"), OP_CALL, den, 1, OP_RETURN}, "2"},
        {{OP_CALL, num_, 0, OP_RETURN}, "fatal: Too few arguments for builtin function \"num\""},
        {{OP_ONE, OP_CALL, num_, 2, OP_RETURN}, "fatal: Bad argument count for function call"},
    };
    for (auto &c : cases)
        EXPECT_EQ(run(c.code), c.result) << c.result;
}

// The opcodes read and set cc.c, as the checks on cc.c.display below show.
TEST(OpConfig, ReadAndSetByName) {
    velktest::ConfCopy cc;
    struct {
        std::vector<int64_t> code;
        const char *result;
        // The cases run in order, and each expects the display left by the one before. SETCONFIG
        // returns the old value, 20, while display becomes 7.
        int display;
    } cases[] = {
        {{OP_STRING, str("display"), OP_GETCONFIG, OP_RETURN}, "20", 20},
        {{OP_STRING, str("display"), OP_NUMBER, num("7"), OP_SETCONFIG, OP_RETURN}, "20", 7},
        {{OP_STRING, str("display"), OP_GETCONFIG, OP_RETURN}, "7", 7},
        {{OP_STRING, str("nonesuch"), OP_GETCONFIG, OP_RETURN},
         "fatal: Unknown config name \"nonesuch\"", 7},
        {{OP_ONE, OP_GETCONFIG, OP_RETURN}, "fatal: Non-string for config", 7},
        {{OP_ONE, OP_ONE, OP_SETCONFIG, OP_RETURN}, "fatal: Non-string for config", 7},
        // A refused value leaves the parameter, and the old value on the stack is
        // freed with the rest.
        {{OP_STRING, str("display"), OP_STRING, str("x"), OP_SETCONFIG, OP_RETURN}, "fatal: ", 7},
    };
    for (auto &c : cases) {
        std::string r = run(c.code);
        // The refused string's message is compared only by its first 7 characters, "fatal: ".
        if (std::string(c.result) == "fatal: ")
            r = r.substr(0, 7);
        EXPECT_EQ(r, c.result) << c.result;
        EXPECT_EQ(cc.c.display, c.display) << c.result;
    }
    // The expected text is built from the configuration's own epsilon, so its value does not
    // matter here.
    VALUE eps{};
    eps.type = V_RATIONAL;
    eps.v_num = cc.c.epsilon;
    EXPECT_EQ(run({OP_GETEPSILON, OP_RETURN}), etest::text(&eps));
}

TEST(OpPrint, PrintingOpcodes) {
    velktest::ConfCopy cc;
    // With tab 0, PRINTRESULT writes no leading tab.
    cc.c.tab = 0;
    // PRINTSTR's operand has three octets with a NUL inside. The output is "\"hi\" hi\n" (8) plus
    // "a\0b" (3) plus "=NULL" (5), which makes 16 characters. The std::string constructor with
    // that length keeps the NUL.
    EXPECT_EQ(runout({OP_STRING, str("hi"), OP_PRINT, PRINT_QUOTED, OP_PRINTSPACE,
                      OP_STRING, str("hi"), OP_PRINT, 0, OP_PRINTEOL, OP_PRINTSTR,
                      strn("a\0b", 3), OP_UNDEF, OP_RETURN}),
              std::string("\"hi\" hi\na\0b=NULL", 16));
    // The result of a top-level expression: tab, quoted, newline; null is dropped
    // unprinted; an empty stack or an address of nothing does nothing.
    int64_t s = glob("s");
    setglob("s", vstr("t"));
    // The address is printed through as "\"t\"" with a newline. The null and the empty stack add
    // nothing before the returned =NULL.
    EXPECT_EQ(runout({OP_GLOBALADDR, s, OP_PRINTRESULT, OP_UNDEF, OP_PRINTRESULT,
                      OP_PRINTRESULT, OP_UNDEF, OP_RETURN}),
              "\"t\"\n=NULL");
    cc.c.tab = 1;
    // With tab 1, the result gets a leading tab.
    EXPECT_EQ(runout({OP_NUMBER, num("5"), OP_PRINTRESULT, OP_UNDEF, OP_RETURN}), "\t5\n=NULL");
    // OP_NOP in the code below pushes this address that refers to no storage. PRINTRESULT leaves
    // it, and POP removes it.
    Pushes nothing({[] {
        VALUE v{};
        v.type = V_ADDRESS;
        v.v_addr = nullptr;
        return v;
    }});
    EXPECT_EQ(runout({OP_NOP, OP_PRINTRESULT, OP_POP, OP_UNDEF, OP_RETURN}), "=NULL");
}

TEST(OpShow, SizesFunctionCodeAndListings) {
    velktest::ConfCopy cc;
    // SHOW 8 lists the sizes of the value types, one per line.
    std::string sizes = runout({OP_SHOW, 8, OP_UNDEF, OP_RETURN});
    std::vector<std::string> lines;
    // Only text that ends in a newline becomes a line.
    for (size_t at = 0, nl; (nl = sizes.find('\n', at)) != std::string::npos; at = nl + 1)
        lines.push_back(sizes.substr(at, nl - at));
    ASSERT_EQ(lines.size(), 27u);
    EXPECT_EQ(lines[0], "\tchar\t\t   1");
    EXPECT_EQ(lines[5], "\tFILEPOS\t\t   8");
    EXPECT_EQ(lines[16], "\tLISTELEM\t  32");
    char line[64];
    // These sizes are not fixed by the test, so they come from sizeof. %4ld right-aligns them in
    // four columns, as the listing does.
    snprintf(line, sizeof line, "\tOBJECTACTIONS\t%4ld", (long)sizeof(OBJECTACTIONS));
    EXPECT_EQ(lines[18], line);
    char last[64];
    snprintf(last, sizeof last, "\tRANDOM\t\t%4ld", (long)sizeof(RANDOM));
    EXPECT_EQ(lines[26], last);
    // show 19 + f lists f's code with positions.
    long f = etest::definefunc("shown", {OP_NUMBER, num("3"), OP_RETURN});
    // SHOW's operand is 19 plus a function index. Positions count operands, so RETURN follows
    // NUMBER's operand at 2.
    EXPECT_EQ(runout({OP_SHOW, 19 + f, OP_UNDEF, OP_RETURN}),
              "0: NUMBER 3\n2: RETURN\n3: UNDEF\n4: RETURN\n=NULL");
    // An undefined name and an index far past any function both print the same message.
    EXPECT_EQ(runout({OP_SHOW, 19 + funcindex("notyet"), OP_UNDEF, OP_RETURN}),
              "Function not defined\n=NULL");
    EXPECT_EQ(runout({OP_SHOW, 19 + 1000000, OP_UNDEF, OP_RETURN}), "Function not defined\n=NULL");
    // A listing of each layer's own: the global variables.
    glob("shownvar");
    setglob("shownvar", vnum("12"));
    // SHOW 13 lists the global variables, so the new one must appear.
    EXPECT_NE(runout({OP_SHOW, 13, OP_UNDEF, OP_RETURN}).find("shownvar"), std::string::npos);
}

} // namespace
