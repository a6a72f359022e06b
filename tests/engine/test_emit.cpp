// The emitter: folding of constants checked against Python's fractions, the
// rewriting rules against the code they leave, labels, and the life of a function
// from startfunction to its commitment, redefinition and freeing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "builtins/builtins.h"
#include "etest.h"
#include "support/alone.h"
#include "support/confcopy.h"
#include "support/qgmp.h"

using namespace velk;
using namespace etest;

namespace {

// Rows from the included table: an operand chain in tokens and the folded value it must give, in
// the form velktest::qstr prints.
const struct {
    const char *chain;
    const char *result;
} foldchains[] = {
#include "foldchains.inc"
};

// Adds the rational read by velktest::toq to the constant table and returns its slot, with one
// more use counted on it.
long constant(const char *q) {
    return addqconstant(velktest::toq(q));
}

// Live slots above the shared constants, of the table a new process has: the cases
// that count them run alone.
long ownslots() {
    // trimconstants runs first so that free slots at the end of the table are not counted.
    trimconstants();
    return constcount - QCONSTCOUNT;
}

// The code of a compilation in progress.
std::string compiled(const std::function<void()> &emits) {
    // Starts a fresh compilation of "f", runs the emits and returns the listing of what was left.
    startfunction("f", 0);
    emits();
    return listing(curfunc);
}

// A chain starts with an operand; each operator token is followed by an operand; a lone "N"
// negates the result so far; an "n" right after an operand negates that operand.
TEST(Emit, ConstantChainsFoldToTheirValue) {
    if (!velktest::alone())
        return;
    StandIns s;
    for (auto &c : foldchains) {
        startfunction("f", 0);
        std::istringstream in(c.chain);
        std::string tok;
        in >> tok;
        emitop1(OP_NUMBER, constant(tok.c_str()));
        while (in >> tok) {
            if (tok == "N") {
                emitop(OP_NEGATE);
                continue;
            }
            // Any token other than +, -, * and / is taken as the power operator.
            int op = tok == "+" ? OP_ADD : tok == "-" ? OP_SUB : tok == "*" ? OP_MUL
                     : tok == "/" ? OP_DIV : OP_POWER;
            in >> tok;
            emitop1(OP_NUMBER, constant(tok.c_str()));
            std::string next;
            // Reads one token ahead and rewinds to it unless it is the "n" that negates the
            // operand just emitted.
            std::streampos at = in.tellg();
            if (in >> next && next == "n")
                emitop(OP_NEGATE);
            else
                in.seekg(at);
            emitop(op);
        }
        // Two words, one NUMBER and its operand, mean the whole chain folded into a single
        // constant.
        ASSERT_EQ(curfunc->opcodecount, 2u) << c.chain;
        ASSERT_EQ(curfunc->code[0], OP_NUMBER) << c.chain;
        EXPECT_EQ(velktest::qstr(constvalue((long)curfunc->code[1])), c.result) << c.chain;
        // Gives back the result's slot and empties the code, so that ownslots can show no slot is
        // still held by the folded chain.
        freeconst((long)curfunc->code[1]);
        curfunc->opcodecount = 0;
        EXPECT_EQ(ownslots(), 0) << c.chain;   // every intermediate given back
    }
}

// Each case emits opcodes directly and gives the listing and the number of warnings it must leave.
TEST(Emit, RewritesLeaveTheCheaperCode) {
    if (!velktest::alone())
        return;
    StandIns s;
    // A global that the "x + 1" case addresses by pointer.
    GLOBALSYM *g = addglobal("g", 0);
    struct {
        const char *name;
        std::function<void()> emits;
        const char *code;
        int warnings;
    } cases[] = {
        {"3/4 + 1", [] { emitop1(OP_NUMBER, constant("3/4")); emitop1(OP_NUMBER, constant("1"));
                         emitop(OP_ADD); },
         "NUMBER 7/4\n", 0},
        {"1/0 stays", [] { emitop1(OP_NUMBER, constant("1")); emitop1(OP_NUMBER, constant("0"));
                           emitop(OP_DIV); },
         "NUMBER 1\nNUMBER 0\nDIV\n", 0},
        {"a third constant folds with the result only",
         [] { emitop1(OP_NUMBER, constant("1")); emitop1(OP_NUMBER, constant("2"));
              emitop1(OP_NUMBER, constant("3")); emitop(OP_ADD); emitop(OP_MUL); },
         "NUMBER 1\nNUMBER 5\nMUL\n", 0},
        {"x^2", [] { emitop1(OP_LOCALADDR, 0); emitop(OP_GETVALUE);
                     emitop1(OP_NUMBER, constant("2")); emitop(OP_POWER); },
         "LOCALVALUE 0\nSQUARE\n", 0},
        {"x^4", [] { emitop1(OP_PARAMADDR, 1); emitop(OP_GETVALUE);
                     emitop1(OP_NUMBER, constant("4")); emitop(OP_POWER); },
         "PARAMVALUE 1\nSQUARE\nSQUARE\n", 0},
        {"x^3", [] { emitop1(OP_LOCALADDR, 0); emitop(OP_GETVALUE);
                     emitop1(OP_NUMBER, constant("3")); emitop(OP_POWER); },
         "LOCALVALUE 0\nNUMBER 3\nPOWER\n", 0},
        {"-5", [] { emitop1(OP_NUMBER, constant("5")); emitop(OP_NEGATE); }, "NUMBER -5\n", 0},
        {"x + 1", [g] { emitopptr(OP_GLOBALADDR, g); emitop(OP_GETVALUE);
                        emitop1(OP_NUMBER, constant("1")); emitop(OP_ADD); },
         "GLOBALVALUE g\nONE\nADD\n", 0},
        {"0 returned", [] { emitop1(OP_NUMBER, constant("0")); emitop(OP_RETURN); },
         "ZERO\nRETURN\n", 0},
        {"assignment dropped", [] { emitop1(OP_LOCALADDR, 0); emitop(OP_ZERO); emitop(OP_ASSIGN);
                                    emitop(OP_POP); },
         "LOCALADDR 0\nZERO\nASSIGNPOP\n", 0},
        {"1, x", [] { emitop1(OP_NUMBER, constant("3/2")); emitop(OP_POP);
                      emitop1(OP_LOCALADDR, 0); },
         "LOCALADDR 0\n", 1},
        {"x, y", [] { emitop1(OP_LOCALADDR, 0); emitop(OP_POP); emitop1(OP_LOCALADDR, 1); },
         "LOCALADDR 1\n", 1},
        {"string dropped", [] { emitop1(OP_STRING, addstring("s", 2)); emitop(OP_POP); }, "", 1},
        {"null dropped silently", [] { emitop(OP_UNDEF); emitop(OP_POP); }, "", 0},
        {"values need no GETVALUE",
         [] { emitop(OP_GETEPSILON); emitop(OP_GETVALUE); emitop(OP_DUPLICATE);
              emitop(OP_GETVALUE); },
         "GETEPSILON\nDUPVALUE\n", 0},
        {"element value", [] { emitop1(OP_ELEMADDR, 2); emitop(OP_GETVALUE); emitop(OP_FIADDR);
                               emitop(OP_GETVALUE); },
         "ELEMVALUE 2\nFIVALUE\n", 0},
        {"written index", [] { emitop2(OP_INDEXADDR, 1, 0); markindexwrite(); },
         "INDEXADDR 1 1\n", 0},
        {"index not last", [] { emitop2(OP_INDEXADDR, 1, 0); emitop(OP_ZERO); markindexwrite(); },
         "INDEXADDR 1 0\nZERO\n", 0},
    };
    // Warnings are counted as a difference because s keeps those of earlier cases.
    for (auto &c : cases) {
        size_t warned = s.warnings().size();
        EXPECT_EQ(compiled(c.emits), c.code) << c.name;
        EXPECT_EQ(s.warnings().size() - warned, (size_t)c.warnings) << c.name;
        // After releaseopcodes and emptying the code, ownslots must be 0, so the case left no
        // constant held.
        releaseopcodes(curfunc);
        curfunc->opcodecount = 0;
        EXPECT_EQ(ownslots(), 0) << c.name;
    }
    // Every warning the cases gave is the comma one, from a constant, address or string that was
    // pushed and then popped; UNDEF followed by POP draws none.
    for (auto &w : s.warnings())
        EXPECT_EQ(w, "Constant before comma operator");
}

// The label placed between the constants keeps 1 + 2 from folding, yet LOCALADDR then GETVALUE
// after the second placement still becomes LOCALVALUE.
TEST(Emit, NothingIsFoldedAcrossALabel) {
    StandIns s;
    JUMPLABEL l;
    initlabel(&l);
    EXPECT_EQ(compiled([&] {
                  emitop1(OP_NUMBER, constant("1"));
                  placelabel(&l);
                  emitop1(OP_NUMBER, constant("2"));
                  emitop(OP_ADD);
                  placelabel(&l);
                  emitop1(OP_LOCALADDR, 0);
                  emitop(OP_GETVALUE);
              }),
              "NUMBER 1\nNUMBER 2\nADD\nLOCALVALUE 0\n");
}

// A folded power leaves 2 words (NUMBER and its operand); an unfolded one leaves 5: two NUMBERs
// with their operands and POWER.
TEST(Emit, PowersFoldOnlyWhenSmall) {
    StandIns s;
    struct {
        const char *base, *exp;
        bool folds;
    } cases[] = {
        {"3", "1000000000", false},         // a 1.6-gigabit power is left to run time
        {"10", "10000000000", false},       // beyond any power: no error at compile time
        {"2", "499999", true},            // the estimate counts two bits for 2
        {"2", "500001", false},
        {"3/7", "200000", true},
        {"1", "10000000000", true},         // one, zero and minus one at any size
        {"-1", "10000000001", true},
        {"0", "10000000000", true},
        {"2", "-3", false},                 // negative and fractional exponents stay
        {"2", "1/2", false},
    };
    for (auto &c : cases) {
        startfunction("f", 0);
        emitop1(OP_NUMBER, constant(c.base));
        emitop1(OP_NUMBER, constant(c.exp));
        emitop(OP_POWER);
        EXPECT_EQ(curfunc->opcodecount, c.folds ? 2u : 5u) << c.base << "^" << c.exp;
        releaseopcodes(curfunc);
        curfunc->opcodecount = 0;
    }
}

// A DEBUG with no code since the last one replaces it, and a DEBUG for the line already recorded
// is dropped.
TEST(Emit, LineNumbersAreEmittedOnceAndMerged) {
    StandIns s;
    EXPECT_EQ(compiled([] {
                  emitop1(OP_DEBUG, 1);
                  emitop1(OP_DEBUG, 2);     // replaces the first
                  emitop1(OP_DEBUG, 2);     // the same line: nothing
                  emitop(OP_ZERO);
                  emitop1(OP_DEBUG, 2);
                  emitop1(OP_DEBUG, 3);
              }),
              "DEBUG line 2\nZERO\nDEBUG line 3\n");
    velktest::ConfCopy cc;
    cc.c.trace = 2;
    // With trace set to 2 the DEBUG is not emitted at all.
    EXPECT_EQ(compiled([] { emitop1(OP_DEBUG, 1); emitop(OP_ZERO); }), "ZERO\n");
}

// Builtins with their own opcode are called through it. abs with one argument first gets
// GETEPSILON as its second; config and epsilon choose the get or set opcode by argument count;
// sqrt and strlen stay as CALL.
TEST(Emit, BuiltinsWithAnOpcodeOfTheirOwn) {
    StandIns s;
    struct {
        const char *name;
        long args;
        const char *code;
    } cases[] = {
        {"abs", 1, "GETEPSILON\nABS\n"},
        {"abs", 2, "ABS\n"},
        {"config", 1, "GETCONFIG\n"},
        {"config", 2, "SETCONFIG\n"},
        {"epsilon", 0, "GETEPSILON\n"},
        {"epsilon", 1, "SETEPSILON\n"},
        {"isint", 1, "ISINT\n"},
        {"sqrt", 2, "CALL sqrt with 2 args\n"},
        {"strlen", 1, "CALL strlen with 1 args\n"},
    };
    for (auto &c : cases)
        EXPECT_EQ(compiled([&] { emitcall(OP_CALL, findbuiltin(c.name), c.args); }), c.code)
            << c.name << " " << c.args;
    // funcindex gives an index for the name, and USERCALL lists that name with the argument count.
    long u = funcindex("userfn");
    EXPECT_EQ(compiled([&] { emitcall(OP_USERCALL, u, 3); }), "USERCALL userfn with 3 args\n");
}

// Runs once with the nested flag of startfunction clear and once set, 5000 rounds each, so the
// code buffer has to grow several times.
TEST(Emit, BuffersGrowAndKeepTheirCode) {
    if (!velktest::alone())
        return;
    StandIns s;
    for (int nested = 0; nested < 2; nested++) {
        startfunction("big", nested);
        for (int i = 0; i < 5000; i++) {
            emitop1(OP_NUMBER, constant(std::to_string(i + 100).c_str()));
            emitop(OP_POP);
            emitop1(OP_DEBUG, i);
        }
        // The buffer has room for at least five more words beyond the code it holds.
        EXPECT_GE(curcapacity, curfunc->opcodecount + 5);
        // Each NUMBER followed by POP leaves no words, so DEBUG i sits at word 2i and its operand
        // i at word 2i+1.
        for (int i = 0; i < 5000; i++)
            EXPECT_EQ(curfunc->code[2 * i + 1], i);
        freefunc(curfunc);
    }
    // One warning per dropped NUMBER and POP pair: 5000 per run, 10000 in all.
    EXPECT_EQ(s.warnings().size(), 10000u);
    EXPECT_EQ(ownslots(), 0);
}

TEST(Labels, ForwardReferencesAreFilledWhenPlaced) {
    StandIns s;
    JUMPLABEL back, fwd;
    initlabel(&back);
    initlabel(&fwd);
    std::string code = compiled([&] {
        // back is placed at word 0; the JUMPZ, JUMPNZ and JUMP take words 0 to 5 and ZERO word 6,
        // so fwd lands at 7.
        placelabel(&back);
        emitjump(OP_JUMPZ, &fwd);
        emitjump(OP_JUMPNZ, &fwd);
        emitjump(OP_JUMP, &back);
        emitop(OP_ZERO);
        placelabel(&fwd);
        emitjump(OP_JUMP, &fwd);
    });
    // The two forward jumps were filled in with 7 when fwd was placed, and the jump emitted after
    // placing it gets 7 at once.
    EXPECT_EQ(code, "JUMPZ 7\nJUMPNZ 7\nJUMP 0\nZERO\nJUMP 7\n");
    EXPECT_EQ(fwd.position, 7);
    // A chain of -1 means no jump is left waiting for fwd.
    EXPECT_EQ(fwd.chain, -1);
}

TEST(Labels, NamedLabels) {
    StandIns s;
    // "out" is jumped to before it is defined and filled in at 4; "top" is defined at 2 and jumped
    // to backward; the second "top" is an error, and the jump to "nowhere" keeps -1 until
    // checkundefinedlabels reports it.
    std::string code = compiled([] {
        emitop(OP_JUMP);
        jumptonamedlabel("out");
        definenamedlabel("top");
        emitop(OP_JUMP);
        jumptonamedlabel("top");
        definenamedlabel("out");
        definenamedlabel("top");
        emitop(OP_JUMP);
        jumptonamedlabel("nowhere");
        checkundefinedlabels();
    });
    EXPECT_EQ(code, "JUMP 4\nJUMP 2\nJUMP -1\n");
    EXPECT_EQ(s.errors(), (std::vector<std::string>{"Label \"top\" is multiply defined",
                                                  "Label \"nowhere\" was never defined"}));
    s.clear();
    startfunction("many", 0);
    // Defines MAXLABELS + 1 names, one more than fits, and the jump to another name adds the
    // second "Too many labels in use".
    for (int i = 0; i <= MAXLABELS; i++) {
        char name[16];
        snprintf(name, sizeof name, "l%d", i);
        definenamedlabel(name);
    }
    emitop(OP_JUMP);
    jumptonamedlabel("another");
    EXPECT_EQ(s.errors(), std::vector<std::string>(2, "Too many labels in use"));
    EXPECT_EQ(curfunc->opcodecount, 2u);   // the jump still has its operand
}

// With resource_debug 3 and trace 8, finishing the function prints its code with word offsets and
// the "f(a,b) defined" report; UNDEF and RETURN are appended, so 5 words of code become 7.
TEST(Functions, DefineRedefineAndListTheCode) {
    if (!velktest::alone())
        return;
    StandIns s;
    velktest::ConfCopy cc;
    cc.c.resource_debug = 3;
    cc.c.trace = 8;
    std::string out = stdoutof([] {
        startfunction("f", 0);
        defparam("a");
        defparam("b");
        emitop1(OP_PARAMADDR, 0);
        emitop(OP_GETVALUE);
        emitop1(OP_NUMBER, constant("3/2"));
        emitop(OP_ADD);
        finishfunction();
    });
    EXPECT_EQ(out, "0: PARAMVALUE a\n2: NUMBER 3/2\n4: ADD\n5: UNDEF\n6: RETURN\nf(a,b) defined\n");
    FUNCDEF *fp = funcbyindex(funcindex("f"));
    ASSERT_NE(fp, nullptr);
    EXPECT_EQ(fp->opcodecount, 7u);
    EXPECT_EQ(fp->nparams, 2u);
    // The operand of the NUMBER at word 2, the slot of 3/2, which must be freed when f is
    // redefined.
    long slot = (long)fp->code[3];
    cc.c.trace = 0;
    out = stdoutof([] {
        startfunction("f", 0);
        defparam("a");
        emitop1(OP_NUMBER, constant("5/2"));
        emitop(OP_RETURN);
        finishfunction();
    });
    EXPECT_EQ(out, "f(a) redefined\n");
    // Three words, NUMBER with its operand and RETURN: nothing is appended to code that already
    // ends in RETURN.
    EXPECT_EQ(funcbyindex(funcindex("f"))->opcodecount, 3u);   // ends in RETURN already
    EXPECT_EQ(fatal([&] { constvalue(slot); }), "Constvalue has been freed!!!");
    out = stdoutof([] { undefinefunc("f"); });
    EXPECT_EQ(out, "f() undefined\n");
    EXPECT_EQ(definedfuncindex("f"), -1);
    EXPECT_EQ(ownslots(), 0);
    // f is still known as a name, so this warns with "No defined function", while a name never
    // seen warns with "No function named".
    undefinefunc("f");
    undefinefunc("neverseen");
    EXPECT_EQ(s.warnings(), (std::vector<std::string>{
                              "No defined function \"f\" to be undefined",
                              "No function named \"neverseen\" to be undefined"}));
}

TEST(Functions, AFailedDefinitionGivesItsConstantsBack) {
    if (!velktest::alone())
        return;
    StandIns s;
    startfunction("bad", 0);
    emitop1(OP_NUMBER, constant("5/4"));
    long text = addstring("text", 5);
    emitop1(OP_STRING, text);
    emitop(OP_ADD);
    // Sets two scan errors by hand so that finishfunction reports the failure with that count and
    // defines nothing.
    scanerrorcount = 2;
    finishfunction();
    EXPECT_EQ(s.errors(), std::vector<std::string>{"Compilation of \"bad\" failed: 2 error(s)"});
    EXPECT_EQ(definedfuncindex("bad"), -1);
    EXPECT_EQ(ownslots(), 0);
    // The string added for the failed body either lies beyond the table or is no longer found.
    EXPECT_TRUE(text >= strconstcount || findstring(text) == nullptr);
    // A compilation left by a jump is given back by the next one.
    startfunction("left", 0);
    for (int i = 0; i < 60; i++)
        emitop1(OP_NUMBER, constant(std::to_string(i + 1000).c_str()));   // past the template
    EXPECT_EQ(ownslots(), 60);
    // Starting the next compilation gives back all 60 constants of the one that was left.
    startfunction("next", 0);
    EXPECT_EQ(ownslots(), 0);
    // And a nested one by the next nested one.
    startfunction("**", 1);
    emitop1(OP_NUMBER, constant("7/3"));
    startfunction("**", 1);
    EXPECT_EQ(ownslots(), 0);
    freefunc(curfunc);
}

TEST(Functions, AFunctionUndefinedWhileItRunsIsFreedWhenItEnds) {
    if (!velktest::alone())
        return;
    resetvaluestack();
    StandIns s;
    // The code is NOP, NUMBER with a placeholder operand, and RETURN; the operand is then set to
    // the slot of 15/4.
    long idx = definefunc("self", {OP_NOP, OP_NUMBER, 0, OP_RETURN});
    FUNCDEF *fp = funcbyindex(idx);
    fp->code[2] = constant("15/4");
    std::string seen;
    // The hook runs while execfunc is executing self, so "self" is undefined in mid-run, yet its
    // constant can still be read.
    s.hook = [&] {
        undefinefunc("self");   // what eval("undefine self") does inside self
        EXPECT_EQ(definedfuncindex("self"), -1);
        seen = velktest::qstr(constvalue((long)fp->code[2]));   // still there
    };
    ASSERT_TRUE(execfunc(fp, 0));
    EXPECT_EQ(seen, "15/4");
    // The result, 15/4 shown as 3.75, stays on the stack after the function is freed.
    EXPECT_EQ(text(stackptr), "3.75");   // the result outlives the function
    freevalue(stackptr--);
    EXPECT_EQ(ownslots(), 0);            // and the function's constant went with it
}

TEST(Functions, FreefuncChecksItsArgument) {
    StandIns s;
    // A function made with makefunc but never put in the table, which freefunc refuses with a
    // fatal error.
    FUNCDEF *stray = makefunc("stray", {OP_RETURN});
    EXPECT_EQ(fatal([&] { freefunc(stray); }), "Bad call to freefunc!!!");
    free(stray);
    // A null pointer is accepted without an error.
    freefunc(nullptr);
    definefunc("a", {});
    definefunc("b", {});
    // undefineallfuncs removes both definitions.
    undefineallfuncs();
    EXPECT_EQ(definedfuncindex("a"), -1);
    EXPECT_EQ(definedfuncindex("b"), -1);
}

TEST(Functions, Listings) {
    if (!velktest::alone())   // the listings show every name the table has
        return;
    StandIns s;
    velktest::ConfCopy cc;
    cc.c.resource_debug = 0;
    auto listed = [] {
        math_divert();
        printfunctions();
        char *t = math_undivert();
        std::string r(t);
        free(t);
        return r;
    };
    // With no names in the function table there is no header, only the message.
    EXPECT_EQ(listed(), "No user functions defined\n");
    // A name with no definition brings up the header but still counts as no user functions.
    funcindex("g");
    EXPECT_EQ(listed(), "Name\tArguments\n----\t---------\nNo user functions defined\n");
    definefunc("f", {}, 2);
    EXPECT_EQ(listed(), "Name\tArguments\n----\t---------\nf           \t2 \n\nNumber: 1\n");
    // resource_debug 4 lists every index, with "null" for a name that has no definition, and ends
    // with counts of defined, null and all entries.
    cc.c.resource_debug = 4;
    EXPECT_EQ(listed(), "Index\tName        \tArgs\tOpcodes\n-----\t------     \t---- \t------\n"
                        "    0\tg           \tnull\t0\n"
                        "    1\tf           \t2    \t2    \n"
                        "\nNumber non-null: 1\nNumber null: 1\nTotal number: 2\n");
}

TEST(Functions, LookupsAndTheirEdges) {
    // funcindex gives the same index when asked again for the same name and a different one for a
    // new name.
    long a = funcindex("alpha"), b = funcindex("beta");
    EXPECT_EQ(funcindex("alpha"), a);
    EXPECT_NE(a, b);
    EXPECT_STREQ(funcnameat(b), "beta");
    // One index past the last name gives an empty name.
    EXPECT_STREQ(funcnameat(b + 1), "");
    // A name with no definition has a null entry here, while an index outside the table is fatal.
    EXPECT_EQ(funcbyindex(a), nullptr);
    EXPECT_EQ(definedfuncindex("alpha"), -1);
    EXPECT_EQ(definedfuncindex("gamma"), -1);
    EXPECT_EQ(fatal([&] { funcbyindex(b + 1); }), "Undefined function");
    EXPECT_EQ(fatal([&] { funcbyindex(-1); }), "Undefined function");
}

} // namespace
