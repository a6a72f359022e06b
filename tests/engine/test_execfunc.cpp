// The interpreter loop: parameters, locals and results, its checks, the stop of a
// quit, tracing, statics initialised once, nesting, and calls from other
// subsystems through the calling protocol.
#include <gtest/gtest.h>

#include <cstdlib>

#include "etest.h"
#include "host/host.h"
#include "support/confcopy.h"
#include "support/qgmp.h"

using namespace velk;
using namespace etest;

namespace {

// Resets the value stack on construction and on destruction, so each test starts empty and
// whatever a fatal error left on the stack is freed before the next test.
struct Fresh {
    Fresh() { resetvaluestack(); }
    ~Fresh() { resetvaluestack(); }
};

// Entries pushed since the last reset: an empty stack gives 0, and one pushentry gives 1.
long depth() { return (long)(stackptr - valuestack); }

TEST(ExecFunc, MissingParametersAreNullAndTheCountIsTheCallers) {
    Fresh f;
    StandIns s;
    // second declares 3 parameters and reads parameter 1; count pushes the argument count. Both
    // are called with fewer arguments than they declare.
    FUNCDEF *second = makefunc("second", {OP_PARAMVALUE, 1, OP_RETURN}, 3);
    FUNCDEF *count = makefunc("count", {OP_ZERO, OP_ARGVALUE, OP_RETURN}, 3);
    *pushentry() = vnum("5");
    // One argument for three parameters: parameters 1 and 2 are filled with nulls, so reading
    // parameter 1 gives null.
    ASSERT_TRUE(execfunc(second, 1));
    EXPECT_EQ(depth(), 1);   // the argument and the two nulls replaced by the result
    EXPECT_EQ(stackptr->type, V_NULL);
    *stackptr = vnum("5");
    ASSERT_TRUE(execfunc(count, 1));
    EXPECT_EQ(depth(), 1);
    EXPECT_EQ(text(stackptr), "1");
    // Pops and frees the result, so the next call starts on an empty stack.
    freevalue(stackptr--);
    // No arguments at all: the result is pushed on the empty stack.
    ASSERT_TRUE(execfunc(count, 0));
    EXPECT_EQ(text(stackptr), "0");
    // execdepth returns to 0 once each call has returned.
    EXPECT_EQ(execdepth, 0);
    free(second);
    free(count);
}

TEST(ExecFunc, FillingManyParametersMeetsTheStackLimit) {
    Fresh f;
    StandIns s;
    // Zero arguments and 3000 parameters, so all 3000 nulls must be pushed, which runs past the
    // stack limit before any opcode runs.
    FUNCDEF *wide = makefunc("wide", {OP_UNDEF, OP_RETURN}, 3000);
    EXPECT_EQ(fatal([&] { execfunc(wide, 0); }), "Evaluation stack depth exceeded");
    EXPECT_EQ(stackptr, &valuestack[STACKSIZE - 1]);   // full, never past the end
    resetvaluestack();
    EXPECT_EQ(depth(), 0);
    EXPECT_EQ(execdepth, 0);
    free(wide);
}

TEST(ExecFunc, ReturnCopiesWhatTheFrameHolds) {
    Fresh f;
    StandIns s;
    // Fresh constant tables; seven and str are the operand indices the bytecode below refers to.
    initconstants();
    long seven = addnumber("7");
    long str = addstring("abc", 4);
    struct {
        const char *name;
        std::vector<int64_t> code;
        const char *result;
    } cases[] = {
        // A local's address becomes a copy of the local.
        {"local", {OP_LOCALADDR, 0, OP_NUMBER, seven, OP_ASSIGNPOP, OP_LOCALADDR, 0, OP_RETURN},
         "7"},
        // An octet of a local string becomes its value before the string goes.
        {"octet",
         {OP_LOCALADDR, 0, OP_STRING, str, OP_ASSIGNPOP, OP_LOCALADDR, 0, OP_ONE, OP_INDEXADDR,
          1, 0, OP_RETURN},
         "98"},
        // An address of an argument as well, before the arguments are popped.
        {"param", {OP_PARAMADDR, 0, OP_RETURN}, "\"x\""},
    };
    for (auto &c : cases) {
        // One parameter and one local; each case receives the string "x" as its argument.
        FUNCDEF *fp = makefunc(c.name, c.code, 1, 1);
        *pushentry() = vstr("x");
        ASSERT_TRUE(execfunc(fp, 1)) << c.name;
        EXPECT_EQ(depth(), 1) << c.name;
        // For "octet", index 1 of "abc" is 'b', so the result is 98.
        EXPECT_EQ(text(stackptr), c.result) << c.name;
        freevalue(stackptr--);
        free(fp);
    }
    freeconst(seven);
    freestringconstant(str);
}

TEST(ExecFunc, LocalsStartAsZeroAndLargeFramesWork) {
    Fresh f;
    StandIns s;
    // Frame sizes 1, 20, 21 and 500; each function returns its last local.
    for (uint32_t n : {1u, 20u, 21u, 500u}) {
        FUNCDEF *fp = makefunc("locals", {OP_LOCALVALUE, (int64_t)n - 1, OP_RETURN}, 0, n);
        // Each zero local holds a reference to the shared zero, so an unchanged link count after
        // the call shows that the frame released every local.
        long links = _qzero_.links;
        ASSERT_TRUE(execfunc(fp, 0));
        EXPECT_EQ(text(stackptr), "0");
        freevalue(stackptr--);
        EXPECT_EQ(_qzero_.links, links) << n;   // every local's reference given back
        free(fp);
    }
}

TEST(ExecFunc, LoopChecksAreFatal) {
    Fresh f;
    StandIns s;
    struct {
        std::vector<int64_t> code;
        const char *message;
    } cases[] = {
        {{OP_ZERO, OP_ZERO, OP_RETURN}, "Misaligned stack"},
        {{OP_POP, OP_RETURN}, "Misaligned stack"},   // its argument gone
        {{OP_RETURN}, "Misaligned stack"},
        {{OP_ZERO}, "Function pc out of range"},
        {{OP_JUMP, -1}, "Function pc out of range"},          // compared unsigned
        {{OP_JUMP, 1000}, "Function pc out of range"},
        {{OP_NUMBER}, "Function pc out of range"},            // its operand past the end
        {{132}, "Function opcode out of range"},
        {{-1}, "Function opcode out of range"},
        {{OP_ISNULL}, "Function pc out of range"},            // ran, then nothing follows
    };
    for (auto &c : cases) {
        // Each case declares one parameter and is called with one argument, so a stack that is
        // misaligned at OP_RETURN comes from the code itself.
        FUNCDEF *fp = makefunc("bad", c.code, 1);
        *pushentry() = vnum("1");
        EXPECT_EQ(fatal([&] { execfunc(fp, 1); }), c.message) << c.message;
        // Frees whatever the abandoned frame left on the stack before the next case.
        resetvaluestack();
        EXPECT_EQ(execdepth, 0);
        free(fp);
    }
    // The opcode is the word's low 32 bits.
    FUNCDEF *fp = makefunc("high", {(int64_t(1) << 40) | OP_ONE, OP_RETURN});
    ASSERT_TRUE(execfunc(fp, 0));
    EXPECT_EQ(text(stackptr), "1");
    free(fp);
}

TEST(ExecFunc, ErrmaxDecidesWhetherAnErrorValueIsFatal) {
    Fresh f;
    StandIns s;
    // 1 divided by 0 yields error value 10001.
    FUNCDEF *fp = makefunc("div", {OP_ONE, OP_ZERO, OP_DIV, OP_RETURN});
    // With a limit of 0 and no errors so far, this first error exceeds errmax.
    errmax = 0;
    errcount = 0;
    EXPECT_EQ(fatal([&] { execfunc(fp, 0); }), "Error 10001 caused errcount to exceed errmax");
    resetvaluestack();
    // A negative errmax means no limit, so the error value becomes the result and is only counted:
    // 1000 becomes 1001.
    errmax = -1;
    errcount = 1000;
    ASSERT_TRUE(execfunc(fp, 0));
    EXPECT_EQ(stackptr->type, -10001);
    EXPECT_EQ(errcount, 1001);
    EXPECT_EQ(velk_errno, 10001);
    free(fp);
}

TEST(ExecFunc, TracingListsEachOpcode) {
    Fresh f;
    StandIns s;
    velktest::ConfCopy cc;
    cc.c.trace = 1;
    FUNCDEF *fp = makefunc("f", {OP_DEBUG, 7, OP_ZERO, OP_RETURN});
    std::string out = stdoutof([&] { execfunc(fp, 0); });
    EXPECT_EQ(out, "       f, pc    0:  DEBUG line 7\n"
                   "       f, pc    2:  ZERO\n"
                   "       f, pc    3:  RETURN\n");
    free(fp);
}

TEST(ExecFunc, InitStaticRunsItsCodeOnce) {
    Fresh f;
    StandIns s;
    int runs = 0;
    s.hook = [&] { runs++; };
    // Words: INITSTATIC at pc 0, its operand 3 at pc 1, NOP at 2, UNDEF at 3. The first run
    // executes NOP, where the hook runs. The opcode is then rewritten as a jump to pc 3, so later
    // runs skip the NOP.
    FUNCDEF *fp = makefunc("st", {OP_INITSTATIC, 3, OP_NOP, OP_UNDEF, OP_RETURN});
    for (int i = 0; i < 3; i++) {
        ASSERT_TRUE(execfunc(fp, 0));
        freevalue(stackptr--);
    }
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(fp->code[0], OP_JUMP);
    free(fp);
}

TEST(ExecFunc, QuitStopsEveryCallerAndNoResultIsTaken) {
    Fresh f;
    StandIns s;
    velktest::ConfCopy cc;
    cc.c.velk_debug = 2;
    long inner = definefunc("inner", {OP_DEBUG, 12, OP_ZERO, OP_QUIT, -1, OP_ZERO, OP_RETURN});
    FUNCDEF *outer = makefunc("outer", {OP_DEBUG, 3, OP_ZERO, OP_ZERO, OP_USERCALL, inner, 1,
                                        OP_ONE, OP_RETURN}, 1);
    *pushentry() = vnum("9");
    const char *namebefore = curfuncname;
    bool ran = true;
    std::string out = stdoutof([&] { ran = execfunc(outer, 1); });
    EXPECT_FALSE(ran);
    EXPECT_EQ(out, "\t\"inner\": line 12\n\t\"outer\": line 3\n");
    EXPECT_EQ(depth(), 1);   // the caller's argument stays for it to pop
    EXPECT_EQ(text(stackptr), "9");
    EXPECT_EQ(execdepth, 0);
    EXPECT_EQ(curfuncname, namebefore);
    // The quit clears bit 0 of keeprunning.
    EXPECT_EQ(keeprunning & 1, 0);
    free(outer);
}

// A function that quits: a hook calling it stops, and every later call in the
// same walk is refused until the stop has unwound.
TEST(ExecFunc, AStopInAHookIsNotLost) {
    Fresh f;
    StandIns s;
    // accept only quits. It is called from the hook below, which runs on caller's NOP.
    startfunction("accept", 0);
    emitop1(OP_QUIT, -1);
    finishfunction();
    int runs = 0;
    s.hook = [&] {
        VALUE a = vnum("1"), b = vnum("1");
        EXPECT_EQ(acceptvalue(&a, &b), 0);   // stopped: no result, no fallback
        EXPECT_TRUE(execstopping());
        EXPECT_EQ(acceptvalue(&a, &b), 0);   // not run again
        VALUE *args[2] = {&a, &b};
        EXPECT_EQ(calluserfunc("accept", 2, args, nullptr), USERFUNC_STOPPED);
        runs++;
        freevalue(&a);
        freevalue(&b);
    };
    FUNCDEF *caller = makefunc("caller", {OP_ZERO, OP_NOP, OP_ONE, OP_RETURN});
    // The stop raised inside the hook carries up to the outer call, which therefore reports no
    // result.
    EXPECT_FALSE(execfunc(caller, 0));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(depth(), 0);
    // Once the stop has unwound to the outermost call, the stopping state is cleared.
    EXPECT_FALSE(execstopping());
    // The next run starts afresh.
    FUNCDEF *again = makefunc("again", {OP_ONE, OP_RETURN});
    EXPECT_TRUE(execfunc(again, 0));
    free(caller);
    free(again);
}

TEST(ExecFunc, RecursionEndsInOneFatalErrorAndResetFreesTheFrames) {
    Fresh f;
    StandIns s;
    // The index is taken before the body is defined, so down can call itself.
    long idx = funcindex("down");
    startfunction("down", 0);
    deflocal("a");
    deflocal("b");
    emitop2(OP_USERCALL, idx, 0);   // two locals a level
    emitop(OP_RETURN);
    finishfunction();
    EXPECT_EQ(fatal([&] { execfunc(funcbyindex(idx), 0); }), "Values nested too deeply");
    // The nesting guard fires only after more than 100 frames are active; the reset must unwind
    // all of them.
    EXPECT_GT(execdepth, 100);
    long links = _qzero_.links;
    resetvaluestack();
    EXPECT_EQ(execdepth, 0);
    EXPECT_EQ(depth(), 0);
    EXPECT_LT(_qzero_.links, links);   // the abandoned locals were freed
    // And it runs again from scratch.
    EXPECT_EQ(fatal([&] { execfunc(funcbyindex(idx), 0); }), "Values nested too deeply");
}

TEST(ExecFunc, InterruptStopsAtTheNextOpcode) {
    Fresh f;
    StandIns s;
    FUNCDEF *fp = makefunc("f", {OP_ONE, OP_RETURN});
    // Level 2 is checked before every opcode, so the first ONE aborts.
    interruptlevel = 2;
    EXPECT_EQ(fatal([&] { execfunc(fp, 0); }), "Calculation aborted in opcode");
    interruptlevel = 1;   // only statement boundaries look at level 1
    resetvaluestack();
    EXPECT_TRUE(execfunc(fp, 0));
    interruptlevel = 0;
    free(fp);
}

TEST(ExecFunc, SavevalSetsTheFlagAndLeavesNull) {
    Fresh f;
    StandIns s;
    struct {
        const char *value;
        int flag;
    } cases[] = {{"0", 0}, {"3", 1}, {"0", 0}};
    for (auto &c : cases) {
        FUNCDEF *fp = makefunc("sv", {OP_PARAMADDR, 0, OP_SAVEVAL, OP_RETURN}, 1);
        *pushentry() = vnum(c.value);
        ASSERT_TRUE(execfunc(fp, 1));
        EXPECT_EQ(savevalflag, c.flag) << c.value;
        EXPECT_EQ(stackptr->type, V_NULL);
        // The null result holds nothing, so popping it without freevalue releases nothing.
        stackptr--;
        free(fp);
    }
}

TEST(ExecFunc, StateForTheBuiltins) {
    Fresh f;
    StandIns s;
    static int64_t level;
    // The hook runs on the NOP and records the nesting level there; a call made directly from the
    // test sees level 0.
    s.hook = [] { level = execnestlevel(); };
    FUNCDEF *fp = makefunc("lv", {OP_NOP, OP_ONE, OP_RETURN});
    execfunc(fp, 0);
    EXPECT_EQ(level, 0);
    velk_errno = 5;
    // A negative argument only reads the value; a nonnegative one replaces it and returns the
    // previous value.
    EXPECT_EQ(exchange_errno(-1), 5);
    EXPECT_EQ(exchange_errno(7), 5);
    EXPECT_EQ(velk_errno, 7);
    errcount = 3;
    // exchange_errcount follows the same rule: -2 only reads the count, and 0 sets it and returns
    // the old 3.
    EXPECT_EQ(exchange_errcount(-2), 3);
    EXPECT_EQ(exchange_errcount(0), 3);
    EXPECT_EQ(errcount, 0);
    free(fp);
}

TEST(ExecFunc, KeepOldValueMovesTheSavedValue) {
    Fresh f;
    FUNCDEF *fp = makefunc("*", {OP_RETURN});
    fp->saved = vnum("4");
    // The saved value is moved, not copied: fp->saved becomes null, and oldvalue now holds the
    // only reference.
    keepoldvalue(fp);
    EXPECT_EQ(fp->saved.type, V_NULL);
    EXPECT_EQ(text(&oldvalue), "4");
    keepoldvalue(fp);   // nothing saved: the old value stays
    EXPECT_EQ(text(&oldvalue), "4");
    freevalue(&oldvalue);
    free(fp);
}

TEST(ExecFunc, CheckedPushRefusesAFullStack) {
    Fresh f;
    // Fills the stack up to its last slot, so the next checked push must fail.
    while (stackptr < &valuestack[STACKSIZE - 1])
        pushentry();
    EXPECT_EQ(fatal([] { pushentry(); }), "Evaluation stack depth exceeded");
    EXPECT_EQ(stackptr, &valuestack[STACKSIZE - 1]);
}

} // namespace
