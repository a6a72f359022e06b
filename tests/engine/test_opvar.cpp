// The opcodes of variables and constants, assignment with the protection bits,
// increments, the exchange, initialisation lists, indexing of every kind, matrix
// creation, elements by position, and pointers.
#include <gtest/gtest.h>

#include "engine/opstack.h"
#include "support/alone.h"
#include "support/objreg.h"
#include "values/assoc.h"
#include "values/block.h"
#include "values/list.h"
#include "values/matrix.h"
#include "values/object.h"
#include "values/str.h"
#include "vartest.h"

using namespace velk;
using namespace vartest;
using etest::vnum;
using etest::vstr;

namespace {

// Builds an error value by storing the negated error number in the type field; run prints such a
// value as "Error N". For example, errval(10001) gives type -10001 and the text "Error 10001".
// 10001 is the only number passed, and it fits in the 16-bit field once negated.
VALUE errval(int e) {
    VALUE v{};
    v.type = (int16_t)-e;
    return v;
}

// As the cases show, the 1 passed to run gives one local: index 0 reads as 0, while 1 and -1 are
// bad. glob supplies x's handle for the OP_GLOBALADDR and OP_GLOBALVALUE operands, while operand 0
// names no defined global.
TEST(OpVariables, ConstantsLocalsGlobalsAndParameters) {
    int64_t x = glob("x");
    setglob("x", vnum("5"));
    // The OP_OLDVALUE case reads this 7. The test owns the value and frees it once the cases are
    // done.
    oldvalue = vnum("7");
    struct {
        std::vector<int64_t> code;
        const char *result;
    } cases[] = {
        {{OP_LOCALADDR, 0, OP_RETURN}, "0"},
        {{OP_LOCALVALUE, 1, OP_RETURN}, "fatal: Bad local variable index"},
        {{OP_LOCALADDR, -1, OP_RETURN}, "fatal: Bad local variable index"},
        {{OP_GLOBALADDR, x, OP_RETURN}, "5"},
        {{OP_GLOBALVALUE, x, OP_RETURN}, "5"},
        {{OP_GLOBALADDR, 0, OP_RETURN}, "fatal: Global variable \"\" not initialized"},
        {{OP_GLOBALVALUE, 0, OP_RETURN}, "fatal: Global variable not defined"},
        {{OP_NUMBER, 99999, OP_RETURN}, "fatal: Numeric constant value not found"},
        {{OP_IMAGINARY, num("0"), OP_RETURN}, "0"},
        {{OP_IMAGINARY, num("3"), OP_RETURN}, "3i"},
        {{OP_STRING, str("hi"), OP_RETURN}, "\"hi\""},
        {{OP_ZERO, OP_ONE, OP_POP, OP_RETURN}, "0"},
        {{OP_UNDEF, OP_RETURN}, "NULL"},
        {{OP_OLDVALUE, OP_RETURN}, "7"},
        {{OP_GLOBALADDR, x, OP_DUPVALUE, OP_ASSIGNPOP, OP_GLOBALADDR, x, OP_GETVALUE,
          OP_RETURN},
         "5"},
        {{OP_GLOBALADDR, x, OP_DUPLICATE, OP_NUMBER, num("6"), OP_ASSIGNPOP, OP_RETURN}, "6"},
    };
    // The last two cases assign through a copied address. DUPVALUE pushes x's value, so x = x
    // leaves 5. DUPLICATE copies the address itself, so the copy left after assigning 6 reads 6.
    for (auto &c : cases)
        EXPECT_EQ(run(c.code, 1), c.result) << c.result;
    // Releases the 7 set above so it does not outlive this test.
    freevalue(&oldvalue);
}

// Two numberings meet here. OP_PARAMVALUE and OP_PARAMADDR count from 0, so 1 is "b". OP_ARGVALUE
// counts from 1 and gives the argument count for 0, so with "a" and "b" it returns 2, "a" or "b",
// and 3 is out of range. Negative, fractional and non-numeric arguments fail with a different
// message from the range check.
TEST(OpVariables, ArgumentsByIndexAreCheckedWhole) {
    struct {
        std::vector<int64_t> code;
        const char *result;
    } cases[] = {
        {{OP_PARAMVALUE, 1, OP_RETURN}, "\"b\""},
        {{OP_PARAMADDR, 0, OP_RETURN}, "\"a\""},
        {{OP_PARAMADDR, 2, OP_RETURN}, "fatal: Bad parameter index"},
        {{OP_ZERO, OP_ARGVALUE, OP_RETURN}, "2"},
        {{OP_ONE, OP_ARGVALUE, OP_RETURN}, "\"a\""},
        {{OP_NUMBER, num("2"), OP_ARGVALUE, OP_RETURN}, "\"b\""},
        {{OP_NUMBER, num("3"), OP_ARGVALUE, OP_RETURN}, "fatal: Bad parameter index"},
        // 2^32 + 1 is not taken as 1.
        {{OP_NUMBER, num("4294967297"), OP_ARGVALUE, OP_RETURN}, "fatal: Bad parameter index"},
        {{OP_NUMBER, num("-1"), OP_ARGVALUE, OP_RETURN}, "fatal: Illegal argument for arg function"},
        {{OP_NUMBER, num("1/2"), OP_ARGVALUE, OP_RETURN},
         "fatal: Illegal argument for arg function"},
        {{OP_STRING, str("1"), OP_ARGVALUE, OP_RETURN}, "fatal: Illegal argument for arg function"},
    };
    // Each program runs with no locals and the two string arguments "a" and "b".
    for (auto &c : cases)
        EXPECT_EQ(run(c.code, 0, {vstr("a"), vstr("b")}), c.result) << c.result;
}

// Each case sets x to 3 under the case's bits and runs x = value. A refusal keeps x at 3 and
// returns its own number: 10366 for V_NOASSIGNTO, 10368 for V_NOCHANGE, 10369 for V_NOTYPECHANGE
// and 10370 for V_NOERRORVALUE. V_NOCHANGE still takes an equal 3 and V_NOTYPECHANGE takes another
// number. With no bits, an error value is stored like any other value.
TEST(OpAssign, ProtectionBitsRefuseWithTheirErrorNumbers) {
    int64_t x = glob("x"), y = glob("y");
    struct {
        uint16_t bits;
        std::vector<int64_t> value;   // code pushing the value
        const char *result, *after;
    } cases[] = {
        {0, {OP_NUMBER, num("5")}, "5", "5"},
        {V_NOASSIGNTO, {OP_NUMBER, num("5")}, "Error 10366", "3"},
        {V_NOCHANGE, {OP_NUMBER, num("3")}, "3", "3"},   // the same value is allowed
        {V_NOCHANGE, {OP_NUMBER, num("5")}, "Error 10368", "3"},
        {V_NOTYPECHANGE, {OP_STRING, str("s")}, "Error 10369", "3"},
        {V_NOTYPECHANGE, {OP_NUMBER, num("4")}, "4", "4"},
        {V_NOERRORVALUE, {OP_NOP}, "Error 10370", "3"},
        {0, {OP_NOP}, "Error 10001", "Error 10001"},
        {0, {OP_GLOBALADDR, y}, "\"from\"", "\"from\""},
        {0, {OP_GLOBALADDR, x}, "3", "3"},   // itself: nothing changes
    };
    for (auto &c : cases) {
        setglob("x", vnum("3"), c.bits);
        setglob("y", vstr("from"));
        // While this is in scope, the cases whose value code is OP_NOP end with the Error 10001
        // built here as their right side, as their expected results show.
        Pushes p({[] { return errval(10001); }});
        // The program pushes x's address, then the case's value code, so the value sits above the
        // address when OP_ASSIGN runs.
        std::vector<int64_t> code{OP_GLOBALADDR, x};
        code.insert(code.end(), c.value.begin(), c.value.end());
        code.insert(code.end(), {OP_ASSIGN, OP_RETURN});
        EXPECT_EQ(run(code), c.result) << c.result;
        // For a refusal x still reads 3. In the unprotected error case x holds the stored Error
        // 10001.
        EXPECT_EQ(globtext("x"), c.after) << c.result;
        // The bits survive whatever happened.
        EXPECT_EQ(sym("x")->value.subtype, c.bits) << c.result;
    }
    // A source that may not be assigned from.
    setglob("x", vnum("3"));
    // V_NOASSIGNFROM on the source refuses x = y with 10367, and x keeps 3.
    setglob("y", vnum("9"), V_NOASSIGNFROM);
    EXPECT_EQ(run({OP_GLOBALADDR, x, OP_GLOBALADDR, y, OP_ASSIGN, OP_RETURN}), "Error 10367");
    EXPECT_EQ(globtext("x"), "3");
    // Not a variable at all.
    EXPECT_EQ(run({OP_ONE, OP_NUMBER, num("5"), OP_ASSIGN, OP_RETURN}), "Error 10365");
}

// OP_ASSIGNPOP leaves nothing behind, so the run returns the null pushed after it. OP_ASSIGNBACK
// takes the value first and the address on top, and leaves the value: here 6.
TEST(OpAssign, AssignPopAndAssignBack) {
    int64_t x = glob("x"), y = glob("y");
    EXPECT_EQ(run({OP_GLOBALADDR, x, OP_NUMBER, num("5"), OP_ASSIGNPOP, OP_UNDEF, OP_RETURN}),
              "NULL");
    EXPECT_EQ(globtext("x"), "5");
    EXPECT_EQ(run({OP_NUMBER, num("6"), OP_GLOBALADDR, x, OP_ASSIGNBACK, OP_RETURN}), "6");
    EXPECT_EQ(globtext("x"), "6");
    // The kept bits join the new value's.
    setglob("x", vnum("1"), V_NOCOPYTO);
    setglob("y", vnum("2"), V_NORELOCATE);
    run({OP_GLOBALADDR, x, OP_GLOBALADDR, y, OP_ASSIGN, OP_RETURN});
    EXPECT_EQ(sym("x")->value.subtype, V_NOCOPYTO | V_NORELOCATE);
}

// Assigning to s[1] of "abc" ('b', 98) stores one octet and returns it. Numbers are taken modulo
// 256, so -191 + 256 = 65 writes 'A'. A string gives its first octet, 'Z' = 90, and null leaves
// 98. The string's bits decide: V_NOCOPYTO refuses with 10362, and V_NOCHANGE takes only the same
// octet, giving 10364 otherwise. A source with V_NOCOPYFROM, or an error value, gives 10363.
TEST(OpAssign, OctetsTakeOneOctetUnderTheirBits) {
    int64_t s = glob("s"), y = glob("y");
    struct {
        uint16_t sbits;    // the string's, which its octets carry
        std::vector<int64_t> value;
        const char *result, *after;
    } cases[] = {
        {0, {OP_NUMBER, num("65")}, "65", "\"aAc\""},
        {0, {OP_NUMBER, num("-191")}, "65", "\"aAc\""},   // modulo 256
        {0, {OP_STRING, str("Zed")}, "90", "\"aZc\""},
        {0, {OP_UNDEF}, "98", "\"abc\""},                 // null leaves the octet
        {V_NOCOPYTO, {OP_NUMBER, num("65")}, "Error 10362", "\"abc\""},
        {0, {OP_GLOBALADDR, y}, "Error 10363", "\"abc\""},
        {0, {OP_NOP}, "Error 10363", "\"abc\""},
        {V_NOCHANGE, {OP_NUMBER, num("98")}, "98", "\"abc\""},
        {V_NOCHANGE, {OP_NUMBER, num("65")}, "Error 10364", "\"abc\""},
    };
    for (auto &c : cases) {
        // Every case starts from a new "abc" under the case's bits. y is reset to 1 under
        // V_NOCOPYFROM for the case that copies from it.
        setglob("s", freshstr("abc"), c.sbits);
        setglob("y", vnum("1"), V_NOCOPYFROM);
        Pushes p({[] { return errval(10001); }});
        // INDEXADDR's operands are the index count and a flag; the flag is the write flag that the
        // association cases use to create missing elements. Index 1 addresses the second octet.
        std::vector<int64_t> code{OP_GLOBALADDR, s, OP_ONE, OP_INDEXADDR, 1, 1};
        code.insert(code.end(), c.value.begin(), c.value.end());
        code.insert(code.end(), {OP_ASSIGN, OP_RETURN});
        EXPECT_EQ(run(code), c.result) << c.result;
        EXPECT_EQ(globtext("s"), c.after) << c.result;
    }
}

// s = s + t extends s's text in place exactly when nothing else can see it: then
// the text does not move (there is room after a first extension); otherwise every
// other holder keeps its string and the plain path's results come out.
TEST(OpAssign, StringsExtendInPlaceOnlyUnseen) {
    // With more octet pointers remembered than the string is long, the extension
    // copies rather than look for them all: the test needs the registry a new
    // process starts with.
    if (!velktest::alone())
        return;
    // b is 36 characters long and is the text every case starts from. lit registers the same text
    // as a constant, so the end of the test can check that the constant's text is unchanged.
    const std::string b = "0123456789abcdefghijklmnopqrstuvwxyz";
    int64_t s = glob("s"), y = glob("y"), p = glob("p");
    int64_t t = str("+t"), lit = str(b.c_str());
    // s = s op "+t" as compiled, then the rest
    auto extend = [&](int64_t op, std::vector<int64_t> rest) {
        // This is the compiled form of s = s op t. s's address stays below while s's value and
        // "+t" are combined; rest then decides whether the sum is assigned, assigned and popped,
        // or dropped.
        std::vector<int64_t> code{OP_GLOBALADDR, s, OP_GLOBALVALUE, s, OP_STRING, t, op};
        code.insert(code.end(), rest.begin(), rest.end());
        return code;
    };
    // done assigns and pops, then pushes null, so a run that ends with it returns "NULL".
    const std::vector<int64_t> done{OP_ASSIGNPOP, OP_UNDEF, OP_RETURN};
    const char *stale = "fatal: Address of released or foreign storage";
    // MOVED means s's text pointer changes during the case, KEPT that it stays the same, and
    // EITHER that it is not checked.
    enum { MOVED, KEPT, EITHER };
    struct {
        const char *what;
        std::function<void()> setup;
        std::vector<int64_t> code;
        std::string result, after, y;   // the run's result, then s and y afterwards
        int text;                       // what becomes of s's text
    } cases[] = {
        {"plus", [] {}, extend(OP_ADD, done), "NULL", b + "+t+t", "0", KEPT},
        {"minus", [] {}, extend(OP_SUB, done), "NULL", b + "+tt+", "0", KEPT},
        {"assigning", [] {}, extend(OP_ADD, {OP_ASSIGN, OP_RETURN}), "\"" + b + "+t+t\"",
         b + "+t+t", "0", KEPT},
        {"s += t", [] {}, {OP_GLOBALADDR, s, OP_DUPLICATE, OP_STRING, t, OP_ADD, OP_ASSIGNPOP,
                           OP_UNDEF, OP_RETURN},
         "NULL", b + "+t+t", "0", KEPT},
        {"s += s", [] {}, {OP_GLOBALADDR, s, OP_DUPLICATE, OP_GLOBALADDR, s, OP_SUB,
                           OP_ASSIGNPOP, OP_UNDEF, OP_RETURN},
         "NULL", b + "+tt+" + std::string(b.rbegin(), b.rend()), "0", EITHER},
        {"shared with y", [] { setglob("y", sym("s")->value); slink(sym("s")->value.v_str); },
         extend(OP_ADD, done), "NULL", b + "+t+t", b + "+t", MOVED},
        {"y = s + t", [] {}, {OP_GLOBALADDR, y, OP_GLOBALVALUE, s, OP_STRING, t, OP_ADD,
                              OP_ASSIGNPOP, OP_UNDEF, OP_RETURN},
         "NULL", b + "+t", b + "+t+t", KEPT},
        {"no assignment", [] {}, extend(OP_ADD, {OP_POP, OP_POP, OP_UNDEF, OP_RETURN}), "NULL",
         b + "+t", "0", KEPT},
        {"protected from change", [] { sym("s")->value.subtype = V_NOCHANGE; },
         extend(OP_ADD, {OP_ASSIGN, OP_RETURN}), "Error 10368", b + "+t", "0", KEPT},
        {"protected from assignment", [] { sym("s")->value.subtype = V_NOASSIGNTO; },
         extend(OP_ADD, {OP_ASSIGN, OP_RETURN}), "Error 10366", b + "+t", "0", KEPT},
        {"an octet held below", [] {},
         {OP_GLOBALADDR, s, OP_ONE, OP_INDEXADDR, 1, 0, OP_GLOBALADDR, s, OP_GLOBALVALUE, s,
          OP_STRING, t, OP_ADD, OP_ASSIGNPOP, OP_GETVALUE, OP_RETURN},
         stale, b + "+t+t", "0", MOVED},
        {"an octet pointer kept", [] {},
         {OP_GLOBALADDR, p, OP_GLOBALADDR, s, OP_ONE, OP_INDEXADDR, 1, 0, OP_PTR, OP_ASSIGNPOP,
          OP_GLOBALADDR, s, OP_GLOBALVALUE, s, OP_STRING, t, OP_ADD, OP_ASSIGNPOP,
          OP_GLOBALVALUE, p, OP_DEREF, OP_RETURN},
         stale, b + "+t+t", "0", MOVED},
    };
    // As the expected results show, string minus appends the right side reversed. b + "+t" minus
    // "+t" gives b + "+tt+", and "s += s" gives b + "+tt+" followed by b reversed.
    for (auto &c : cases) {
        setglob("y", vnum("0"));
        setglob("p", vnum("0"));
        setglob("s", freshstr(b.c_str()));
        // Each case first runs s = s + t once, so s holds b + "+t" after a first extension. before
        // records where the text lies once setup has run.
        run(extend(OP_ADD, done));
        // In "shared with y", y gets s's value and s's string goes to slink, so the text has
        // another holder. s must then move, and y keeps b + "+t".
        c.setup();
        char *before = sym("s")->value.v_str->text;
        // The two octet cases hold an address or a pointer at s[1]. Once the extension moves the
        // text, reading through it is the stale-address error, while s still ends as b + "+t+t".
        EXPECT_EQ(run(c.code), c.result) << c.what;
        EXPECT_EQ(globtext("s"), "\"" + c.after + "\"") << c.what;
        // Afterwards s is the only holder of its string in every case, including the one that
        // shared it with y.
        EXPECT_EQ(sym("s")->value.v_str->links, 1) << c.what;
        EXPECT_EQ(globtext("y"), c.y == "0" ? c.y : "\"" + c.y + "\"") << c.what;
        if (c.text != EITHER) {
            // the text unmoved by the "y = s + t" case is s's own, which it keeps
            EXPECT_EQ(sym("s")->value.v_str->text == before, c.text == KEPT) << c.what;
        }
        // Clears the bits the two protection cases set, before the next case begins.
        sym("s")->value.subtype = 0;
    }
    // A result of the same expression is extended; a literal never is.
    setglob("s", vnum("0"));
    // The last case left p holding an octet pointer into s.
    setglob("p", vnum("0"));
    // The sum of two constants is the expression's own result, so the minus that follows may
    // extend it: lit + "+t" - "+t" gives b + "+tt+".
    EXPECT_EQ(run({OP_STRING, lit, OP_STRING, t, OP_ADD, OP_STRING, t, OP_SUB, OP_RETURN}),
              "\"" + b + "+tt+\"");
    // Here s holds the literal itself, and s = s + t gives b + "+t". The check that follows shows
    // the literal's text is still b.
    EXPECT_EQ(run({OP_GLOBALADDR, s, OP_STRING, lit, OP_ASSIGNPOP, OP_GLOBALADDR, s,
                   OP_GLOBALVALUE, s, OP_STRING, t, OP_ADD, OP_ASSIGNPOP, OP_GLOBALVALUE, s,
                   OP_RETURN}),
              "\"" + b + "+t\"");
    EXPECT_EQ(std::string(findstring(lit)->text), b);
    // Leaves s a number again.
    setglob("s", vnum("0"));
}

// Each case increments x = 5 or the octet s[1] = 255 of "a\377c" under the case's bits. Pre forms
// return the new value and post forms the old one. Octets wrap modulo 256, so 255 + 1 is 0 and 255
// - 1 is 254. Every refusal leaves the target as it was. Each operator has its own error numbers
// for a variable under V_NOCHANGE or V_NOASSIGNTO, and for an octet under V_NOCOPYTO or
// V_NOCHANGE.
TEST(OpIncrement, ValuesOctetsAndRefusals) {
    int64_t x = glob("x"), s = glob("s");
    struct {
        uint16_t bits;
        bool octet;
        int op;
        const char *result, *after;   // after: x, or the octet s[1]
    } cases[] = {
        {0, false, OP_PREINC, "6", "6"},
        {0, false, OP_PREDEC, "4", "4"},
        {0, false, OP_POSTINC, "5", "6"},   // the old value stays below
        {0, false, OP_POSTDEC, "5", "4"},
        {V_NOCHANGE, false, OP_PREINC, "Error 10379", "5"},
        {V_NOASSIGNTO, false, OP_PREDEC, "Error 10382", "5"},
        {V_NOCHANGE, false, OP_POSTINC, "Error 10385", "5"},
        {V_NOASSIGNTO, false, OP_POSTDEC, "Error 10388", "5"},
        {0, true, OP_PREINC, "0", "0"},       // 255 + 1 wraps
        {0, true, OP_POSTINC, "255", "0"},
        {0, true, OP_PREDEC, "254", "254"},
        {V_NOCOPYTO, true, OP_PREINC, "Error 10377", "255"},
        {V_NOCHANGE, true, OP_PREDEC, "Error 10380", "255"},
        {V_NOCHANGE, true, OP_POSTINC, "Error 10383", "255"},
        {V_NOCOPYTO, true, OP_POSTDEC, "Error 10386", "255"},
    };
    for (auto &c : cases) {
        setglob("x", vnum("5"), c.bits);
        // Both x and s get the case's bits, but only the target the case names is incremented.
        setglob("s", freshstr("a\377c"), c.bits);
        std::vector<int64_t> code;
        if (c.octet)
            code = {OP_GLOBALADDR, s, OP_ONE, OP_INDEXADDR, 1, 1};
        else
            code = {OP_GLOBALADDR, x};
        code.push_back(c.op);
        if (c.op == OP_POSTINC || c.op == OP_POSTDEC)
            code.push_back(OP_POP);   // as compiled: the old value remains
        code.push_back(OP_RETURN);
        EXPECT_EQ(run(code), c.result) << c.result;
        // The octet is read straight from the string's text and cast to unsigned char, so 255
        // prints as 255 rather than as a negative number.
        std::string after = c.octet ? std::to_string((unsigned char)sym("s")->value.v_str->text[1])
                                    : globtext("x");
        EXPECT_EQ(after, c.after) << c.result;
    }
    // The post forms keep their two entries: a protected octet's upper one becomes
    // null, the other refusals move the entry up unchanged.
    setglob("s", freshstr("abc"), V_NOCHANGE);
    // Under V_NOCHANGE the post-increment of s[1] is refused and its upper entry becomes null.
    // OP_ASSIGNBACK then finds no variable on top and gives 10365, the number for assigning to a
    // non-variable.
    EXPECT_EQ(run({OP_GLOBALADDR, s, OP_ONE, OP_INDEXADDR, 1, 1, OP_POSTINC, OP_ASSIGNBACK,
                   OP_RETURN}),
              "Error 10365");
    // Pre-increment of a plain number gives 10378.
    EXPECT_EQ(run({OP_ONE, OP_PREINC, OP_RETURN}), "Error 10378");
    // A post form leaves two entries, so returning without the pop finds the stack misaligned.
    // With the pop, the refusal 10387 below is returned.
    EXPECT_EQ(run({OP_NUMBER, num("7"), OP_POSTDEC, OP_RETURN}), "fatal: Misaligned stack");
    EXPECT_EQ(run({OP_NUMBER, num("7"), OP_POSTDEC, OP_POP, OP_RETURN}), "Error 10387");
    // After the refused post-increment of 7 neither entry is a variable, so OP_SWAP reports its
    // own 10373.
    EXPECT_EQ(run({OP_NUMBER, num("7"), OP_POSTINC, OP_SWAP, OP_RETURN}), "Error 10373");
}

// x and y exchange values together with their bits, so y's V_NOCOPYTO moves to x. V_NOASSIGNTO on
// x refuses with 10372 and leaves x as it was. A variable swapped with itself returns null with no
// error.
TEST(OpSwap, ValuesOctetsAndRefusals) {
    int64_t x = glob("x"), y = glob("y"), s = glob("s");
    setglob("x", vnum("1"));
    setglob("y", vstr("b"), V_NOCOPYTO);
    EXPECT_EQ(run({OP_GLOBALADDR, x, OP_GLOBALADDR, y, OP_SWAP, OP_RETURN}), "NULL");
    EXPECT_EQ(globtext("x"), "\"b\"");
    EXPECT_EQ(globtext("y"), "1");
    EXPECT_EQ(sym("x")->value.subtype, V_NOCOPYTO);   // bits travel with the value
    setglob("x", vnum("1"), V_NOASSIGNTO);
    EXPECT_EQ(run({OP_GLOBALADDR, x, OP_GLOBALADDR, y, OP_SWAP, OP_RETURN}), "Error 10372");
    EXPECT_EQ(globtext("x"), "1");
    EXPECT_EQ(run({OP_GLOBALADDR, x, OP_GLOBALADDR, x, OP_SWAP, OP_RETURN}), "NULL");
    // Octets, in a string another variable shares: only this one changes.
    setglob("s", freshstr("ab"));
    setglob("t", VALUE{});
    // t gets a copy of s's value, so both hold "ab". Swapping s[0] and s[1] leaves s as "ba" while
    // t keeps "ab".
    copyvalue(&sym("s")->value, &sym("t")->value);
    EXPECT_EQ(run({OP_GLOBALADDR, s, OP_ZERO, OP_INDEXADDR, 1, 0, OP_GLOBALADDR, s, OP_ONE,
                   OP_INDEXADDR, 1, 0, OP_SWAP, OP_RETURN}),
              "NULL");
    EXPECT_EQ(globtext("s"), "\"ba\"");
    EXPECT_EQ(globtext("t"), "\"ab\"");
    // V_NOCOPYFROM on the string refuses the octet swap with 10371. A number on top in place of an
    // address gives 10373.
    sym("s")->value.subtype = V_NOCOPYFROM;
    EXPECT_EQ(run({OP_GLOBALADDR, s, OP_ZERO, OP_INDEXADDR, 1, 0, OP_GLOBALADDR, s, OP_ONE,
                   OP_INDEXADDR, 1, 0, OP_SWAP, OP_RETURN}),
              "Error 10371");
    EXPECT_EQ(run({OP_GLOBALADDR, x, OP_ONE, OP_SWAP, OP_RETURN}), "Error 10373");
}

// OP_ELEMINIT stores the value at its operand's position and leaves the structure, which the code
// pops. Refusals do not stop the run; they set velk_errno, which is cleared before each case. The
// matrix's V_NOCOPYTO gives 10390 and a position outside 0..2 gives 10391. Element 0's bits give
// 10394 to 10397, and V_NOCHANGE still takes an equal value. A source under V_NOCOPYFROM gives
// 10398.
TEST(OpInit, ElementsByPositionWithCountedErrors) {
    int64_t m = glob("m"), y = glob("y");
    struct {
        uint16_t mbits, ebits;   // the matrix's, element 0's
        int64_t pos;
        std::vector<int64_t> value;
        int error;               // counted, or 0
        const char *elem0;
    } cases[] = {
        {0, 0, 0, {OP_NUMBER, num("7")}, 0, "7"},
        {0, 0, 3, {OP_NUMBER, num("7")}, 10391, "0"},
        {0, 0, -1, {OP_NUMBER, num("7")}, 10391, "0"},
        {V_NOCOPYTO, 0, 0, {OP_NUMBER, num("7")}, 10390, "0"},
        {0, V_NOASSIGNTO, 0, {OP_NUMBER, num("7")}, 10394, "0"},
        {0, V_NOCHANGE, 0, {OP_NUMBER, num("7")}, 10395, "0"},
        {0, V_NOCHANGE, 0, {OP_ZERO}, 0, "0"},
        {0, V_NOTYPECHANGE, 0, {OP_STRING, str("s")}, 10396, "0"},
        {0, V_NOERRORVALUE, 0, {OP_NOP}, 10397, "0"},
        {0, 0, 0, {OP_GLOBALADDR, y}, 10398, "0"},
        // The element's own address: nothing changes, no error.
        {0, 0, 0, {OP_DUPLICATE, OP_ELEMADDR, 0}, 0, "0"},
    };
    for (auto &c : cases) {
        // m is a one-dimensional 0..2 matrix of zeros. Element 0 gets the case's bits directly in
        // the table.
        setglob("m", mkmat({{0, 2}}, {vnum("0"), vnum("0"), vnum("0")}), c.mbits);
        sym("m")->value.v_mat->table[0].subtype = c.ebits;
        setglob("y", vnum("1"), V_NOCOPYFROM);
        Pushes p({[] { return errval(10001); }});
        velk_errno = 0;
        std::vector<int64_t> code{OP_GLOBALADDR, m};
        code.insert(code.end(), c.value.begin(), c.value.end());
        code.insert(code.end(), {OP_ELEMINIT, c.pos, OP_POP, OP_UNDEF, OP_RETURN});
        EXPECT_EQ(run(code), "NULL") << c.error;
        EXPECT_EQ(velk_errno, c.error) << c.error;
        EXPECT_EQ(elemtext("m", 0), c.elem0) << c.error;
    }
    // Lists and strings by position; a structure of another type or an error value.
    setglob("l", mklist({vnum("1"), vnum("2")}));
    // OP_GLOBALADDR's operand here is l's symbol pointer from sym.
    run({OP_GLOBALADDR, (int64_t)(intptr_t)sym("l"), OP_NUMBER, num("9"), OP_ELEMINIT, 1,
         OP_RETURN});
    EXPECT_EQ(elemtext("l", 1), "9");
    velk_errno = 0;
    // A number as the structure gives 10393 and stays on the stack, so the run returns 1. An error
    // value as the structure gives 10389 and is returned as it is.
    EXPECT_EQ(run({OP_ONE, OP_ZERO, OP_ELEMINIT, 0, OP_RETURN}), "1");
    EXPECT_EQ(velk_errno, 10393);
    Pushes p({[] { return errval(10001); }});
    EXPECT_EQ(run({OP_NOP, OP_ZERO, OP_ELEMINIT, 0, OP_RETURN}), "Error 10001");
    EXPECT_EQ(velk_errno, 10389);
}

// m is 2 by 3, stored in row order, so the text of m[i,j] is 10*i + j; m[1,2] is element 1*3 + 2 =
// 5, "12". In n, with two values per dimension, (1,1,1,1) is 8 + 4 + 2 + 1 = 15. The inner
// matrix's (1,6) is 1*2 + (6 - 5) = 3, "d".
TEST(OpIndex, MatricesOfAnyDepthListsAndStrings) {
    int64_t m = glob("m"), n = glob("n"), l = glob("l"), s = glob("s"), i = glob("i");
    std::vector<VALUE> six;
    for (const char *v : {"0", "1", "2", "10", "11", "12"})
        six.push_back(vnum(v));
    setglob("m", mkmat({{0, 1}, {0, 2}}, six));
    setglob("i", vnum("1"));
    // n: a 4-dimensional matrix whose element (1,1,1,1) is a 2-dimensional one.
    setglob("n", mkmat({{0, 1}, {0, 1}, {0, 1}, {0, 1}}, {}));
    sym("n")->value.v_mat->table[15] = mkmat({{0, 1}, {5, 6}}, {vstr("a"), vstr("b"), vstr("c"),
                                                                 vstr("d")});
    setglob("l", mklist({vnum("10"), vnum("20"), vnum("30")}));
    setglob("s", vstr("abc"));
    int64_t two = num("2"), big = num("4294967297");
    struct {
        std::vector<int64_t> code;
        const char *result;
    } cases[] = {
        {{OP_GLOBALADDR, m, OP_ONE, OP_NUMBER, two, OP_INDEXADDR, 2, 0, OP_RETURN}, "12"},
        {{OP_GLOBALADDR, m, OP_GLOBALADDR, i, OP_ZERO, OP_INDEXADDR, 2, 0, OP_RETURN}, "10"},
        {{OP_GLOBALADDR, m, OP_ONE, OP_INDEXADDR, 1, 0, OP_RETURN},
         "fatal: Indexing a 2d matrix as a 1d matrix"},
        {{OP_GLOBALADDR, m, OP_ONE, OP_NUMBER, num("3"), OP_INDEXADDR, 2, 0, OP_RETURN},
         "fatal: Index out of bounds for matrix"},
        {{OP_GLOBALADDR, m, OP_ONE, OP_NUMBER, num("4294967298"), OP_INDEXADDR, 2, 0, OP_RETURN},
         "fatal: Index out of bounds for matrix"},
        {{OP_GLOBALADDR, m, OP_ONE, OP_STRING, str("x"), OP_INDEXADDR, 2, 0, OP_RETURN},
         "fatal: Non-numeric index for matrix"},
        {{OP_GLOBALADDR, m, OP_ONE, OP_ONE, OP_ONE, OP_INDEXADDR, 3, 0, OP_RETURN},
         "fatal: Non-matrix argument for matindex"},
        // Six indices: four into n, two into the matrix inside; the same element
        // by two indexings.
        {{OP_GLOBALADDR, n, OP_ONE, OP_ONE, OP_ONE, OP_ONE, OP_ONE, OP_NUMBER, num("6"),
          OP_INDEXADDR, 6, 0, OP_RETURN},
         "\"d\""},
        {{OP_GLOBALADDR, n, OP_ONE, OP_ONE, OP_ONE, OP_ONE, OP_INDEXADDR, 4, 0, OP_ZERO,
          OP_NUMBER, num("5"), OP_INDEXADDR, 2, 0, OP_RETURN},
         "\"a\""},
        {{OP_GLOBALADDR, l, OP_ONE, OP_INDEXADDR, 1, 0, OP_RETURN}, "20"},
        {{OP_GLOBALADDR, l, OP_NUMBER, num("-1"), OP_INDEXADDR, 1, 0, OP_RETURN}, "30"},
        {{OP_GLOBALADDR, l, OP_NUMBER, num("3"), OP_INDEXADDR, 1, 0, OP_RETURN},
         "fatal: Index out of bounds for list"},
        {{OP_GLOBALADDR, l, OP_NUMBER, big, OP_INDEXADDR, 1, 0, OP_RETURN},
         "fatal: Index out of bounds for list"},
        {{OP_GLOBALADDR, l, OP_STRING, str("1"), OP_INDEXADDR, 1, 0, OP_RETURN},
         "fatal: Non-numeric index for list"},
        {{OP_GLOBALADDR, l, OP_NUMBER, num("1/2"), OP_INDEXADDR, 1, 0, OP_RETURN},
         "fatal: Non-integral index for list"},
        {{OP_GLOBALADDR, l, OP_ONE, OP_ONE, OP_INDEXADDR, 2, 0, OP_RETURN},
         "fatal: list has only one dimension"},
        {{OP_GLOBALADDR, s, OP_NUMBER, two, OP_INDEXADDR, 1, 0, OP_RETURN}, "99"},
        {{OP_GLOBALADDR, s, OP_NUMBER, num("3"), OP_INDEXADDR, 1, 0, OP_RETURN},
         "fatal: Index out of bounds for string"},
        {{OP_GLOBALADDR, s, OP_NUMBER, num("-1"), OP_INDEXADDR, 1, 0, OP_RETURN},
         "fatal: Index out of bounds for string"},
        {{OP_GLOBALADDR, s, OP_NUMBER, big, OP_INDEXADDR, 1, 0, OP_RETURN},
         "fatal: Index out of bounds for string"},
        {{OP_GLOBALADDR, s, OP_NUMBER, num("1/2"), OP_INDEXADDR, 1, 0, OP_RETURN},
         "fatal: Non-integral index for string"},
        {{OP_GLOBALADDR, s, OP_UNDEF, OP_INDEXADDR, 1, 0, OP_RETURN},
         "fatal: Non-numeric index for string"},
        {{OP_GLOBALADDR, s, OP_ONE, OP_ONE, OP_INDEXADDR, 2, 0, OP_RETURN},
         "fatal: string has only one dimension"},
        {{OP_GLOBALADDR, i, OP_ONE, OP_INDEXADDR, 1, 0, OP_RETURN},
         "fatal: Illegal value for indexing"},
        {{OP_ONE, OP_ONE, OP_INDEXADDR, 1, 0, OP_RETURN}, "fatal: Non-pointer for indexaddr"},
        {{OP_GLOBALADDR, m, OP_INDEXADDR, -1, 0, OP_RETURN},
         "fatal: Negative dimension for indexing"},
        {{OP_GLOBALADDR, m, OP_INDEXADDR, 5, 0, OP_RETURN}, "fatal: Bad index count for indexing"},
    };
    // An index may be a variable's address, since i holds 1. 4294967298 is 2^32 + 2 and is out of
    // bounds rather than taken as 2. A list takes -1 as its last element, 30, while a string
    // refuses -1; s[2] is 'c', 99. A third index into m lands on the number 11 and fails as a
    // non-matrix.
    for (auto &c : cases)
        EXPECT_EQ(run(c.code), c.result) << c.result;
}

TEST(OpIndex, FastIndexingAndElementsByPosition) {
    int64_t m = glob("m"), l = glob("l"), x = glob("x");
    setglob("m", mkmat({{1, 3}}, {vnum("5"), vnum("6"), vnum("7")}));
    setglob("l", mklist({vnum("10"), vnum("20")}));
    setglob("x", vnum("4"));
    struct {
        std::vector<int64_t> code;
        const char *result;
    } cases[] = {
        {{OP_GLOBALADDR, m, OP_NUMBER, num("2"), OP_FIVALUE, OP_RETURN}, "7"},
        {{OP_GLOBALADDR, l, OP_ONE, OP_FIADDR, OP_RETURN}, "20"},
        {{OP_GLOBALADDR, m, OP_NUMBER, num("3"), OP_FIADDR, OP_RETURN},
         "fatal: Index out of bounds for matrix"},
        {{OP_GLOBALADDR, l, OP_NUMBER, num("2"), OP_FIADDR, OP_RETURN},
         "fatal: Index out of bounds for list"},
        {{OP_GLOBALADDR, m, OP_NUMBER, num("-1"), OP_FIADDR, OP_RETURN},
         "fatal: Index out of range for fast indexing"},
        {{OP_GLOBALADDR, m, OP_NUMBER, num("4294967296"), OP_FIADDR, OP_RETURN},
         "fatal: Index out of range for fast indexing"},
        {{OP_GLOBALADDR, m, OP_NUMBER, num("1/2"), OP_FIADDR, OP_RETURN},
         "fatal: Fast indexing by non-integer"},
        {{OP_ONE, OP_ONE, OP_FIADDR, OP_RETURN}, "fatal: Non-pointer for fast indexing"},
        {{OP_GLOBALADDR, x, OP_ONE, OP_FIADDR, OP_RETURN},
         "fatal: Bad variable type for fast indexing"},
        {{OP_GLOBALADDR, m, OP_ELEMVALUE, 1, OP_RETURN}, "6"},
        {{OP_GLOBALADDR, l, OP_ELEMADDR, 1, OP_RETURN}, "20"},
        {{OP_GLOBALADDR, m, OP_ELEMADDR, 3, OP_RETURN}, "fatal: Non-existent element for matrix"},
        {{OP_GLOBALADDR, l, OP_ELEMADDR, 2, OP_RETURN}, "fatal: Index out of bounds for list"},
        {{OP_GLOBALADDR, x, OP_ELEMADDR, 0, OP_RETURN},
         "fatal: Not initializing matrix, object or list"},
    };
    for (auto &c : cases)
        EXPECT_EQ(run(c.code), c.result) << c.result;
}

// The duplicate of a structure on the stack is its address, so a fatal error in the
// initialisation that follows frees the structure once.
TEST(OpInit, AFailedNestedListFreesItsStructureOnce) {
    // Pushing 0 and 1 before MATCREATE 1 makes a two-element 0..1 matrix, so ELEMADDR 5 names no
    // element.
    std::vector<int64_t> code{OP_ZERO, OP_ONE, OP_MATCREATE, 1, OP_ZERO, OP_INITFILL,
                              OP_DUPLICATE, OP_ELEMADDR, 5, OP_RETURN};
    EXPECT_EQ(run(code), "fatal: Non-existent element for matrix");
    // And a good one fills the element in place.
    code = {OP_ZERO, OP_ONE, OP_MATCREATE, 1, OP_ZERO, OP_INITFILL, OP_DUPLICATE, OP_ELEMADDR,
            1, OP_POP, OP_NUMBER, num("4"), OP_ELEMINIT, 1, OP_ELEMVALUE, 1, OP_RETURN};
    // ELEMADDR 1 replaces the duplicate and is popped, leaving the matrix. ELEMINIT 1 then stores
    // 4, and ELEMVALUE 1 reads it back.
    EXPECT_EQ(run(code), "4");
}

// Bounds come in pairs, one pair per dimension, and a pair may be pushed in either order: 5 then 1
// gives 1..5, and -2 then -3 gives -3..-2. Zero dimensions give one element, while 5 and -1
// dimensions are refused. A bound of 2^31 or 2^64 is too large, while -2147483647 is taken. The
// element count is capped: 10000001 elements, or 4000 by 4000 = 16000000, are refused.
TEST(OpMatCreate, BoundsSizesAndRefusals) {
    int64_t m = glob("m");
    struct {
        std::vector<int64_t> bounds;   // code pushing the pairs
        int64_t d;
        const char *result;            // "lo..hi,lo..hi size" or the fatal error
    } cases[] = {
        {{OP_NUMBER, num("5"), OP_ONE}, 1, "1..5 5"},
        {{OP_ZERO, OP_ONE, OP_NUMBER, num("-2"), OP_NUMBER, num("-3")}, 2, "0..1,-3..-2 4"},
        {{}, 0, " 1"},
        {{}, 5, "fatal: Bad dimension 5 for matrix"},
        {{}, -1, "fatal: Bad dimension -1 for matrix"},
        {{OP_ZERO, OP_NUMBER, num("2147483648")}, 1, "fatal: Very large bounds for matrix"},
        {{OP_NUMBER, num("-2147483647"), OP_NUMBER, num("-2147483647")}, 1,
         "-2147483647..-2147483647 1"},
        {{OP_ZERO, OP_NUMBER, num("18446744073709551616")}, 1,
         "fatal: Very large bounds for matrix"},
        {{OP_ZERO, OP_NUMBER, num("10000000")}, 1, "fatal: Very large size for matrix"},
        {{OP_ZERO, OP_NUMBER, num("3999"), OP_ZERO, OP_NUMBER, num("3999")}, 2,
         "fatal: Very large size for matrix"},
        {{OP_ZERO, OP_STRING, str("9")}, 1, "fatal: Non-numeric bounds for matrix"},
        {{OP_ZERO, OP_NUMBER, num("9/2")}, 1, "fatal: Non-integral bounds for matrix"},
    };
    for (auto &c : cases) {
        std::vector<int64_t> code{OP_GLOBALADDR, m};
        code.insert(code.end(), c.bounds.begin(), c.bounds.end());
        code.insert(code.end(), {OP_MATCREATE, c.d, OP_ASSIGNPOP, OP_UNDEF, OP_RETURN});
        std::string r = run(code);
        // A successful run leaves m as the new matrix. Its bounds and size are formatted in the
        // result column's form, for example "0..1,-3..-2 4".
        if (r == "NULL") {
            MATRIX *mp = sym("m")->value.v_mat;
            char buf[200] = "";
            size_t at = 0;
            // Each dimension adds "lo..hi", with a comma before all but the first; at advances by
            // the length snprintf reports.
            for (long i = 0; i < mp->dim; i++)
                at += (size_t)snprintf(buf + at, sizeof buf - at, "%s%ld..%ld", i ? "," : "",
                                       mp->min[i], mp->max[i]);
            snprintf(buf + at, sizeof buf - at, " %ld", mp->size);
            r = buf;
        }
        EXPECT_EQ(r, c.result);
    }
}

// OP_PTR makes a pointer from an address or a value, and OP_DEREF turns it back into a target.
// Through x's pointer the assignment writes 4; through s[1]'s it writes 66, 'B', so s becomes
// "aBc". A pointer made from a value reads back that value, and OP_DEREF of an octet address reads
// the octet, 'a' being 97. Null cannot be pointed to, and neither null nor a number can be
// dereferenced.
TEST(OpPtr, PointersToVariablesOctetsNumbersAndStrings) {
    int64_t x = glob("x"), s = glob("s"), p = glob("p");
    setglob("x", vnum("5"));
    setglob("s", freshstr("abc"));
    struct {
        std::vector<int64_t> code;
        const char *result;
    } cases[] = {
        {{OP_GLOBALADDR, x, OP_PTR, OP_DEREF, OP_NUMBER, num("4"), OP_ASSIGN, OP_RETURN}, "4"},
        {{OP_GLOBALADDR, s, OP_ONE, OP_INDEXADDR, 1, 0, OP_PTR, OP_DEREF, OP_NUMBER, num("66"),
          OP_ASSIGN, OP_RETURN},
         "66"},
        {{OP_GLOBALVALUE, x, OP_PTR, OP_DEREF, OP_RETURN}, "4"},
        {{OP_GLOBALVALUE, s, OP_PTR, OP_DEREF, OP_RETURN}, "\"aBc\""},
        {{OP_GLOBALADDR, s, OP_ZERO, OP_INDEXADDR, 1, 0, OP_DEREF, OP_RETURN}, "97"},
        // A variable holding a pointer: * of its address follows the pointer.
        {{OP_GLOBALADDR, p, OP_GLOBALADDR, x, OP_PTR, OP_ASSIGNPOP, OP_GLOBALADDR, p, OP_DEREF,
          OP_DEREF, OP_RETURN},
         "4"},
        {{OP_UNDEF, OP_PTR, OP_RETURN}, "fatal: Addressing non-addressable type"},
        {{OP_UNDEF, OP_DEREF, OP_RETURN}, "fatal: Dereferencing a non-variable"},
        {{OP_ONE, OP_DEREF, OP_RETURN}, "fatal: Dereferencing a non-variable"},
    };
    for (auto &c : cases)
        EXPECT_EQ(run(c.code), c.result) << c.result;
    // The writes made through the pointers remain in x and s after the cases.
    EXPECT_EQ(globtext("x"), "4");
    EXPECT_EQ(globtext("s"), "\"aBc\"");
    // Pointer arithmetic inside a matrix stays good.
    int64_t m = glob("m");
    setglob("m", mkmat({{0, 2}}, {vnum("1"), vnum("2"), vnum("3")}));
    // p points at m[1], and pre-increment moves it one element on, so dereferencing reads m[2],
    // which is 3.
    EXPECT_EQ(run({OP_GLOBALADDR, p, OP_GLOBALADDR, m, OP_ONE, OP_INDEXADDR, 1, 0, OP_PTR,
                   OP_ASSIGNPOP, OP_GLOBALADDR, p, OP_PREINC, OP_POP, OP_GLOBALVALUE, p,
                   OP_DEREF, OP_RETURN}),
              "3");
}

} // namespace

namespace {

// Wraps a new association from assocalloc(0) in a value; the association test below grows it from
// empty.
VALUE assocval() {
    VALUE v{};
    v.type = V_ASSOC;
    v.v_assoc = assocalloc(0);
    return v;
}

// Wraps a new block from blkalloc(len, -1) in a value. For len 1, the block test below asserts
// room for 256 octets.
VALUE blockval(long len) {
    VALUE v{};
    v.type = V_OCTET_BLOCK;
    v.v_block = blkalloc(len, -1);
    return v;
}

// The fatal error for reaching storage through an address or pointer that no longer leads to it.
const char *const STALE = "fatal: Address of released or foreign storage";

// The cases run in order on the same association. With the write flag a missing element is
// created. The index lists (k, 1), (1, 1, 0, 1, k) and the empty list each name one element, so
// the count goes 1, 2, 3. Fast-indexing position 3 is then past the three elements.
TEST(OpIndex, AssociationsTakeAnyNumberOfIndices) {
    int64_t a = glob("a"), s = glob("s");
    setglob("a", assocval());
    setglob("s", freshstr("x"));
    int64_t k = str("k");
    struct {
        std::vector<int64_t> code;
        const char *result;
        long count;   // elements afterwards
    } cases[] = {
        {{OP_GLOBALADDR, a, OP_STRING, k, OP_ONE, OP_INDEXADDR, 2, 1, OP_NUMBER, num("5"),
          OP_ASSIGN, OP_RETURN},
         "5", 1},
        {{OP_GLOBALADDR, a, OP_STRING, k, OP_ONE, OP_INDEXADDR, 2, 0, OP_RETURN}, "5", 1},
        // Read without the write flag: a missing element is null and nothing is made.
        {{OP_GLOBALADDR, a, OP_STRING, k, OP_INDEXADDR, 1, 0, OP_RETURN}, "NULL", 1},
        {{OP_GLOBALADDR, a, OP_ONE, OP_ONE, OP_ZERO, OP_ONE, OP_STRING, k, OP_INDEXADDR, 5, 1,
          OP_NUMBER, num("6"), OP_ASSIGN, OP_RETURN},
         "6", 2},
        {{OP_GLOBALADDR, a, OP_ONE, OP_ONE, OP_ZERO, OP_ONE, OP_STRING, k, OP_INDEXADDR, 5, 0,
          OP_RETURN},
         "6", 2},
        {{OP_GLOBALADDR, a, OP_INDEXADDR, 0, 1, OP_NUMBER, num("7"), OP_ASSIGN, OP_RETURN}, "7", 3},
        {{OP_GLOBALADDR, a, OP_NUMBER, num("3"), OP_FIADDR, OP_RETURN},
         "fatal: Index out of bounds for association", 3},
        // The missing element read after storage elsewhere went is still null...
        {{OP_GLOBALADDR, a, OP_STRING, str("none"), OP_INDEXADDR, 1, 0, OP_GLOBALADDR, s, OP_ZERO,
          OP_ASSIGNPOP, OP_GETVALUE, OP_RETURN},
         "NULL", 3},
        // ...but no pointer leads to it.
        {{OP_GLOBALADDR, a, OP_STRING, str("none"), OP_INDEXADDR, 1, 0, OP_PTR, OP_DEREF,
          OP_RETURN},
         STALE, 3},
        // An element whose association the right side freed.
        {{OP_GLOBALADDR, a, OP_STRING, k, OP_INDEXADDR, 1, 1, OP_GLOBALADDR, a, OP_ZERO,
          OP_ASSIGN, OP_ASSIGN, OP_RETURN},
         STALE, -1},
    };
    // The last case has count -1. Before it runs, while a still holds three elements, each
    // position 0..2 read by OP_FIVALUE matches assocfindex. That case assigns 0 to a, freeing the
    // association, so its count is not checked afterwards.
    for (auto &c : cases) {
        if (c.count < 0) {
            // Fast indexing goes by position, in the association's own order.
            for (long i = 0; i < 3; i++)
                EXPECT_EQ(run({OP_GLOBALADDR, a, OP_NUMBER, num(std::to_string(i).c_str()),
                               OP_FIVALUE, OP_RETURN}),
                          etest::text(assocfindex(sym("a")->value.v_assoc, i)));
        }
        EXPECT_EQ(run(c.code), c.result) << c.result;
        if (c.count >= 0) {
            EXPECT_EQ(sym("a")->value.v_assoc->count, c.count) << c.result;
        }
    }
}

// Octet indexes run from 0 to maxsize - 1, which is 255 here. Reading octet 5 of a one-octet block
// gives 0, and ELEMINIT 2 writes a 9 that the index then reads back. The other refusals match
// those for strings and lists.
TEST(OpIndex, BlocksAndNamedBlocksStayWithinTheirStorage) {
    int64_t b = glob("b"), p = glob("p"), x = glob("x");
    setglob("b", blockval(1));
    BLOCK *blk = sym("b")->value.v_block;
    // The bounds in the cases below depend on this size.
    ASSERT_EQ(blk->maxsize, 256);
    struct {
        std::vector<int64_t> code;
        const char *result;
    } cases[] = {
        {{OP_GLOBALADDR, b, OP_NUMBER, num("5"), OP_INDEXADDR, 1, 0, OP_RETURN}, "0"},
        {{OP_GLOBALADDR, b, OP_NUMBER, num("256"), OP_INDEXADDR, 1, 0, OP_RETURN},
         "fatal: Index out of bounds for block"},
        {{OP_GLOBALADDR, b, OP_NUMBER, num("-1"), OP_INDEXADDR, 1, 0, OP_RETURN},
         "fatal: Index out of bounds for block"},
        {{OP_GLOBALADDR, b, OP_NUMBER, num("4294967296"), OP_INDEXADDR, 1, 0, OP_RETURN},
         "fatal: Index out of bounds for block"},
        {{OP_GLOBALADDR, b, OP_ONE, OP_ONE, OP_INDEXADDR, 2, 0, OP_RETURN},
         "fatal: block has only one dimension"},
        {{OP_GLOBALADDR, b, OP_STRING, str("1"), OP_INDEXADDR, 1, 0, OP_RETURN},
         "fatal: Non-numeric index for block"},
        {{OP_GLOBALADDR, b, OP_NUMBER, num("1/3"), OP_INDEXADDR, 1, 0, OP_RETURN},
         "fatal: Non-integral index for block"},
        {{OP_GLOBALADDR, b, OP_NUMBER, num("9"), OP_ELEMINIT, 2, OP_POP, OP_GLOBALADDR, b,
          OP_NUMBER, num("2"), OP_INDEXADDR, 1, 0, OP_RETURN},
         "9"},
    };
    for (auto &c : cases)
        EXPECT_EQ(run(c.code), c.result) << c.result;
    EXPECT_EQ(blk->datalen, 6);   // raised by the read of octet 5
    // b = blk(1); for (i = 0; i < 256; i++) b[i] = 65: the data fills the storage and
    // the zero after it stays, so a text read of the block ends inside it.
    for (long i = 0; i < 256; i++)
        run({OP_GLOBALADDR, b, OP_NUMBER, num(std::to_string(i).c_str()), OP_INDEXADDR, 1, 1,
             OP_NUMBER, num("65"), OP_ASSIGNPOP, OP_UNDEF, OP_RETURN});
    EXPECT_EQ(blk->datalen, 256);
    EXPECT_EQ(blk->data[255], 65);
    EXPECT_EQ(blk->data[256], 0);
    // A pointer moved onto that zero leads nowhere.
    EXPECT_EQ(run({OP_GLOBALADDR, p, OP_GLOBALADDR, b, OP_NUMBER, num("255"), OP_INDEXADDR, 1, 0,
                   OP_PTR, OP_ASSIGNPOP, OP_GLOBALADDR, p, OP_PREINC, OP_DEREF, OP_NUMBER,
                   num("1"), OP_ASSIGN, OP_RETURN}),
              STALE);
    // The refused write through the moved pointer left that zero in place.
    EXPECT_EQ(blk->data[256], 0);

    // A named block is indexed itself and carries its own protection bits.
    NBLOCK *nb = createnblock("opvar", 10, 16);
    VALUE nv{};
    nv.type = V_NBLK;
    nv.v_nblock = nb;
    setglob("x", nv);
    {
        // While this is in scope, the OP_NOP at the start of the run puts the named block itself
        // on the stack. The write to octet 1 then lands in nb->blk.
        Pushes handle({[nb] {
            VALUE v{};
            v.type = V_NBLK;
            v.v_nblock = nb;
            return v;
        }});
        EXPECT_EQ(run({OP_NOP, OP_ONE, OP_INDEXADDR, 1, 1, OP_NUMBER, num("66"), OP_ASSIGN,
                       OP_RETURN}),
                  "66");
    }
    EXPECT_EQ(nb->blk->data[1], 66);
    // V_NOCOPYTO on the named block itself refuses the write with 10362, the same number protected
    // string octets give.
    nb->subtype = V_NOCOPYTO;
    EXPECT_EQ(run({OP_GLOBALADDR, x, OP_ONE, OP_INDEXADDR, 1, 1, OP_NUMBER, num("67"), OP_ASSIGN,
                   OP_RETURN}),
              "Error 10362");
    nb->subtype = 0;
    // An octet pointer into it, then its storage freed (as blkfree does through CALL,
    // which moves the epoch).
    run({OP_GLOBALADDR, p, OP_GLOBALADDR, x, OP_NUMBER, num("3"), OP_INDEXADDR, 1, 0, OP_PTR,
         OP_ASSIGNPOP, OP_UNDEF, OP_RETURN});
    EXPECT_EQ(run({OP_GLOBALVALUE, p, OP_DEREF, OP_RETURN}), "0");
    // After removenblock succeeds and addrepoch moves on, p is stale, indexing x reports the freed
    // block, and ELEMINIT on x sets 10392.
    ASSERT_EQ(removenblock(nb->id), 0);
    addrepoch++;
    EXPECT_EQ(run({OP_GLOBALVALUE, p, OP_DEREF, OP_RETURN}), STALE);
    EXPECT_EQ(run({OP_GLOBALADDR, x, OP_ONE, OP_INDEXADDR, 1, 0, OP_RETURN}), "fatal: Freed block");
    velk_errno = 0;
    run({OP_GLOBALADDR, x, OP_ONE, OP_ELEMINIT, 0, OP_RETURN});
    EXPECT_EQ(velk_errno, 10392);
}

} // namespace

namespace {

// obj opvarpoint {x, y}: creation, elements by name and by position, initialisation,
// fast indexing, and assignment through the type's routine.
TEST(OpObjects, CreatedIndexedInitialisedAndAssigned) {
    velktest::ObjReg reg;
    int64_t o = glob("o");
    // addelement gives indices for the names x, y and z. opvarpoint is defined from x and y only,
    // so no object of this type has z.
    long ex = addelement("x"), ey = addelement("y"), ez = addelement("z");
    long idx[] = {ex, ey};
    // defineobject returns 0 when it accepts the definition; t is the type number OP_OBJCREATE
    // takes.
    ASSERT_EQ(defineobject("opvarpoint", idx, 2), 0);
    int64_t t = findobjtype("opvarpoint");
    struct {
        std::vector<int64_t> code;
        const char *result;
    } cases[] = {
        // o = obj point = {1, 2}; o.y
        {{OP_GLOBALADDR, o, OP_OBJCREATE, t, OP_ONE, OP_ELEMINIT, 0, OP_NUMBER, num("2"),
          OP_ELEMINIT, 1, OP_ASSIGNPOP, OP_GLOBALADDR, o, OP_ELEMVALUE, ey, OP_RETURN},
         "2"},
        {{OP_GLOBALADDR, o, OP_ELEMADDR, ex, OP_NUMBER, num("5"), OP_ASSIGN, OP_RETURN}, "5"},
        {{OP_GLOBALADDR, o, OP_ZERO, OP_FIVALUE, OP_RETURN}, "5"},
        {{OP_GLOBALADDR, o, OP_NUMBER, num("2"), OP_FIADDR, OP_RETURN},
         "fatal: Index out of bounds for object"},
        {{OP_GLOBALADDR, o, OP_ELEMADDR, ez, OP_RETURN}, "fatal: Non-existent element for object"},
        {{OP_GLOBALADDR, o, OP_ONE, OP_ELEMINIT, 2, OP_POP, OP_UNDEF, OP_RETURN}, "NULL"},
        // Assigned to, an object takes the value through its assign routine (by default
        // the value itself).
        {{OP_GLOBALADDR, o, OP_NUMBER, num("9"), OP_ASSIGN, OP_RETURN}, "9"},
        {{OP_OBJCREATE, 99999, OP_RETURN}, "fatal: Allocating bad object index"},
    };
    // The cases run in order on the same o. The first builds the point {1, 2}, and the next sets x
    // to 5, which fast position 0 then reads. Position 2 is past the two elements, and an
    // out-of-range type number is fatal.
    for (auto &c : cases)
        EXPECT_EQ(run(c.code), c.result) << c.result;
    // show objfuncs and show objtypes list through the object layer.
    EXPECT_NE(runout({OP_SHOW, 6, OP_UNDEF, OP_RETURN}).find("opvarpoint\t{x,y}"), std::string::npos);
    EXPECT_NE(runout({OP_SHOW, 4, OP_UNDEF, OP_RETURN}).find("xx_assign"), std::string::npos);
}

} // namespace
