// The expression compiler, by the code it leaves: precedence and associativity,
// operands fixed as values, calls, indexing, initialisation lists, matrix and object
// definitions, and bad input, which is always a compile error (never a crash).
#include <gtest/gtest.h>

#include "compfix.h"
#include "host/host.h"
#include "support/alone.h"
#include "support/confcopy.h"
#include "support/objreg.h"
#include "values/object.h"

using namespace velk;
using namespace etest;

namespace {

// The code of one top-level command without its first DEBUG and the closing UNDEF
// and RETURN, one opcode per "; "; or the messages when it did not compile.
std::string ops(const std::string &text) {
    std::string l = code(text);
    const std::string head = "DEBUG line 1\n", tail = "UNDEF\nRETURN\n";
    size_t at = l.find(head);
    // The size check keeps the lengths used by the substr calls below from going negative.
    if (at == std::string::npos || l.size() < at + head.size() + tail.size() ||
        l.compare(l.size() - tail.size(), tail.size(), tail) != 0)
        return l;
    // Whatever precedes the first DEBUG is kept as is, so a warning appears ahead of the joined
    // opcodes.
    std::string out = l.substr(0, at);   // the warnings
    l = l.substr(at + head.size(), l.size() - at - head.size() - tail.size());
    bool first = true;
    // Every line of the trimmed body ends in '\n', since it is cut just before UNDEF, so nl is
    // always found.
    for (at = 0; at < l.size();) {
        size_t nl = l.find('\n', at);
        out += (first ? "" : "; ") + l.substr(at, nl - at);
        first = false;
        at = nl + 1;
    }
    return out;
}

// Declares the globals the cases read, so they compile as GLOBALVALUE or GLOBALADDR. Names not
// declared here, such as f, are taken as user functions.
struct Globals {
    Globals() {
        for (const char *n : {"a", "b", "c", "d", "x"})
            addglobal(n, 0);
    }
};

struct OpsCase {
    const char *text;
    const char *want;
};

// Each failure is reported with the source text of its case.
void expectall(const std::vector<OpsCase> &cases) {
    Globals g;
    for (const OpsCase &c : cases)
        EXPECT_EQ(ops(c.text), c.want) << c.text;
}

TEST(CompileExpr, PrecedenceAndAssociativity) {
    // Besides the order of operations, these show constant folding and which operand forms are
    // emitted. "-2^2" folds to -4, so ^ binds tighter than unary minus. "2^3^2" groups to the
    // right, folding 3^2 to 9 but keeping POWER. Integer powers 2 and 4 become one and two
    // SQUAREs. "1<<2+1" shifts before adding, and | binds tighter than *. Often the leftmost
    // operand is emitted as GLOBALVALUE and later ones as GLOBALADDR.
    expectall({
        {"2^3^2", "NUMBER 2; NUMBER 9; POWER; SAVE; PRINTRESULT"},
        {"-2^2", "NUMBER -4; SAVE; PRINTRESULT"},
        {"1<<2+1", "NUMBER 1; NUMBER 2; LEFTSHIFT; ONE; ADD; SAVE; PRINTRESULT"},
        {"a*b|c", "GLOBALVALUE a; GLOBALVALUE b; GLOBALADDR c; OR; MUL; SAVE; PRINTRESULT"},
        {"a|b*c", "GLOBALVALUE a; GLOBALADDR b; OR; GLOBALADDR c; MUL; SAVE; PRINTRESULT"},
        {"a|b&c", "GLOBALVALUE a; GLOBALVALUE b; GLOBALADDR c; AND; OR; SAVE; PRINTRESULT"},
        {"a || b && c",
         "GLOBALVALUE a; CONDORJUMP 12; GLOBALVALUE b; CONDANDJUMP 12; GLOBALADDR c; SAVE; "
         "PRINTRESULT"},
        {"a && b || c",
         "GLOBALVALUE a; CONDANDJUMP 8; GLOBALADDR b; CONDORJUMP 12; GLOBALADDR c; SAVE; "
         "PRINTRESULT"},
        {"a < b || c == d",
         "GLOBALVALUE a; GLOBALADDR b; LT; CONDORJUMP 14; GLOBALVALUE c; GLOBALADDR d; EQ; "
         "SAVE; PRINTRESULT"},
        // The 1 ends at a label, where the emitter forgets what came before.
        {"a ? b : c ? d : 1",
         "GLOBALADDR a; JUMPZ 10; GLOBALADDR b; JUMP 20; GLOBALADDR c; JUMPZ 18; GLOBALADDR d; "
         "JUMP 20; NUMBER 1; SAVE; PRINTRESULT"},
        {"a - b - c", "GLOBALVALUE a; GLOBALADDR b; SUB; GLOBALADDR c; SUB; SAVE; PRINTRESULT"},
        {"a - b + c # d",
         "GLOBALVALUE a; GLOBALADDR b; SUB; GLOBALADDR c; ADD; GLOBALADDR d; HASHOP; SAVE; "
         "PRINTRESULT"},
        {"a / b % c // d",
         "GLOBALVALUE a; GLOBALADDR b; DIV; GLOBALADDR c; MOD; GLOBALADDR d; QUO; SAVE; "
         "PRINTRESULT"},
        {"a & b \\ c ~ d",
         "GLOBALVALUE a; GLOBALADDR b; AND; GLOBALADDR c; SETMINUS; GLOBALADDR d; XOR; SAVE; "
         "PRINTRESULT"},
        {"-a*b", "GLOBALVALUE a; GLOBALADDR b; MUL; NEGATE; SAVE; PRINTRESULT"},
        {"+a*b", "GLOBALVALUE a; GLOBALADDR b; MUL; PLUS; SAVE; PRINTRESULT"},
        {"a*-b", "GLOBALVALUE a; GLOBALADDR b; NEGATE; MUL; SAVE; PRINTRESULT"},
        {"!a + ~b - #c",
         "GLOBALADDR a; NOT; GLOBALADDR b; COMP; ADD; GLOBALADDR c; CONTENT; SUB; SAVE; "
         "PRINTRESULT"},
        {"/a * \\b", "GLOBALADDR a; INVERT; GLOBALADDR b; BACKSLASH; MUL; SAVE; PRINTRESULT"},
        {"a >> b ** c", "GLOBALVALUE a; GLOBALVALUE b; GLOBALADDR c; POWER; RIGHTSHIFT; SAVE; PRINTRESULT"},
        {"2^-1", "NUMBER 2; NUMBER -1; POWER; SAVE; PRINTRESULT"},
        {"a^2 + a^4 + a^3",
         "GLOBALVALUE a; SQUARE; GLOBALVALUE a; SQUARE; SQUARE; ADD; GLOBALVALUE a; NUMBER 3; "
         "POWER; ADD; SAVE; PRINTRESULT"},
        {"3/4 + 1", "NUMBER 7/4; SAVE; PRINTRESULT"},
        {"x = 1/0", "GLOBALADDR x; NUMBER 1; NUMBER 0; DIV; ASSIGN; SAVE; POP"},
        {"a = b = 3", "GLOBALADDR a; GLOBALADDR b; NUMBER 3; ASSIGN; ASSIGN; SAVE; POP"},
        {"x += 1 -= 2",
         "GLOBALADDR x; DUPLICATE; ONE; ADD; ASSIGN; DUPLICATE; NUMBER 2; SUB; ASSIGN; SAVE; "
         "POP"},
        {"a += b *= c",
         "GLOBALADDR a; DUPLICATE; GLOBALADDR b; ADD; ASSIGN; DUPLICATE; GLOBALADDR c; MUL; "
         "ASSIGN; SAVE; POP"},
        {"a %= 2; a //= 2; a &= 2; a |= 2; a <<= 2; a >>= 2; a ^= 2; a **= 2; a #= 2; a ~= 2; "
         "a \\= 2; a /= 2; a -= 2",
         "GLOBALADDR a; DUPLICATE; NUMBER 2; MOD; ASSIGN; SAVE; POP; GLOBALADDR a; DUPLICATE; "
         "NUMBER 2; QUO; ASSIGN; SAVE; POP; GLOBALADDR a; DUPLICATE; NUMBER 2; AND; ASSIGN; "
         "SAVE; POP; GLOBALADDR a; DUPLICATE; NUMBER 2; OR; ASSIGN; SAVE; POP; GLOBALADDR a; "
         "DUPLICATE; NUMBER 2; LEFTSHIFT; ASSIGN; SAVE; POP; GLOBALADDR a; DUPLICATE; NUMBER 2; "
         "RIGHTSHIFT; ASSIGN; SAVE; POP; GLOBALADDR a; DUPLICATE; SQUARE; ASSIGN; SAVE; POP; "
         "GLOBALADDR a; DUPLICATE; SQUARE; ASSIGN; SAVE; POP; GLOBALADDR a; DUPLICATE; "
         "NUMBER 2; HASHOP; ASSIGN; SAVE; POP; GLOBALADDR a; DUPLICATE; NUMBER 2; XOR; ASSIGN; "
         "SAVE; POP; GLOBALADDR a; DUPLICATE; NUMBER 2; SETMINUS; ASSIGN; SAVE; POP; "
         "GLOBALADDR a; DUPLICATE; NUMBER 2; DIV; ASSIGN; SAVE; POP; GLOBALADDR a; DUPLICATE; "
         "NUMBER 2; SUB; ASSIGN; SAVE; POP"},
        {"x = a, b", "GLOBALADDR x; GLOBALADDR a; ASSIGNPOP; GLOBALADDR b; SAVE; PRINTRESULT"},
        {"(a) = (b)", "GLOBALADDR a; GLOBALADDR b; ASSIGN; SAVE; POP"},
        {"(1, a)", "Warning: Constant before comma operator\nGLOBALADDR a; SAVE; PRINTRESULT"},
        {". + 1", "OLDVALUE; GETVALUE; ONE; ADD; SAVE; PRINTRESULT"},
    });
}

TEST(CompileExpr, ReferencesIncrementsAndSelectors) {
    if (!velktest::alone())   // with no global declared yet: "global g" is needed
        return;
    // Postfix ++ leaves an extra POP and assigning to an index sets INDEXADDR's second operand to
    // 1. a[[i]] becomes FIADDR, or FIVALUE when an operator follows. A static is listed with ADDR,
    // as compfix.h's listings show it.
    expectall({
        {"*a", "GLOBALADDR a; DEREF; SAVE; PRINTRESULT"},
        {"**a", "GLOBALADDR a; DEREF; DEREF; SAVE; PRINTRESULT"},
        {"&a", "GLOBALADDR a; PTR; SAVE; PRINTRESULT"},
        {"*a = 1", "GLOBALADDR a; DEREF; ONE; ASSIGN; SAVE; POP"},
        {"a++", "GLOBALADDR a; POSTINC; POP; SAVE; POP"},
        {"a++--", "GLOBALADDR a; POSTINC; PREDEC; POP; SAVE; POP"},
        {"++a", "GLOBALADDR a; PREINC; SAVE; POP"},
        {"--*a", "GLOBALADDR a; DEREF; PREDEC; SAVE; POP"},
        {"a!", "GLOBALADDR a; CALL fact with 1 args; SAVE; PRINTRESULT"},
        {"a[1,2]", "GLOBALADDR a; NUMBER 1; NUMBER 2; INDEXADDR 2 0; SAVE; PRINTRESULT"},
        {"a[1] = 2", "GLOBALADDR a; ONE; INDEXADDR 1 1; NUMBER 2; ASSIGN; SAVE; POP"},
        {"a[1]++", "GLOBALADDR a; ONE; INDEXADDR 1 1; POSTINC; POP; SAVE; POP"},
        {"a[1] += 1", "GLOBALADDR a; ONE; INDEXADDR 1 1; DUPLICATE; ONE; ADD; ASSIGN; SAVE; POP"},
        {"a[[0]]", "GLOBALADDR a; ZERO; FIADDR; SAVE; PRINTRESULT"},
        {"a[[0]] + 1", "GLOBALADDR a; ZERO; FIVALUE; ONE; ADD; SAVE; PRINTRESULT"},
        {"a[]", "GLOBALADDR a; INDEXADDR 0 0; SAVE; PRINTRESULT"},
        {"a[1][2]", "GLOBALADDR a; ONE; INDEXADDR 1 0; NUMBER 2; INDEXADDR 1 0; SAVE; PRINTRESULT"},
        {"a[1,2,3,4,5,6]",
         "GLOBALADDR a; NUMBER 1; NUMBER 2; NUMBER 3; NUMBER 4; NUMBER 5; NUMBER 6; INDEXADDR 6 0; "
         "SAVE; PRINTRESULT"},
        {"(a)[1]", "GLOBALADDR a; ONE; INDEXADDR 1 0; SAVE; PRINTRESULT"},
        {".[0]", "OLDVALUE; ZERO; INDEXADDR 1 0; SAVE; PRINTRESULT"},
        {"(local q) = 1", "LOCALADDR 0; ONE; ASSIGN; SAVE; POP"},
        {"(global g) = 1", "GLOBALADDR g; ONE; ASSIGN; SAVE; POP"},
        {"(static s) = 1", "GLOBALADDR s ADDR; ONE; ASSIGN; SAVE; POP"},
    });
}

TEST(CompileExpr, Calls) {
    // Arguments to user functions go as values, with GETVALUE added after an indexed one, unless a
    // backquote passes the address. Builtins get addresses and an index as INDEXADDR 1 1 where
    // they may write. An empty argument becomes UNDEF. abs without a second argument gets
    // GETEPSILON, and config with one or two arguments becomes GETCONFIG or SETCONFIG.
    expectall({
        {"f(a, `b)", "GLOBALVALUE a; GLOBALADDR b; USERCALL f with 2 args; SAVE; PRINTRESULT"},
        {"f(1,,3)", "ONE; UNDEF; NUMBER 3; USERCALL f with 3 args; SAVE; PRINTRESULT"},
        {"f(1,)", "ONE; UNDEF; USERCALL f with 2 args; SAVE; PRINTRESULT"},
        {"f(,)", "UNDEF; UNDEF; USERCALL f with 2 args; SAVE; PRINTRESULT"},
        {"f()", "USERCALL f with 0 args; SAVE; PRINTRESULT"},
        {"f(a[1])", "GLOBALADDR a; ONE; INDEXADDR 1 0; GETVALUE; USERCALL f with 1 args; SAVE; PRINTRESULT"},
        {"f(`a[1])", "GLOBALADDR a; ONE; INDEXADDR 1 1; USERCALL f with 1 args; SAVE; PRINTRESULT"},
        {"max(a, b)", "GLOBALADDR a; GLOBALADDR b; CALL max with 2 args; SAVE; PRINTRESULT"},
        {"quomod(a, b, c[0], d)",
         "GLOBALADDR a; GLOBALADDR b; GLOBALADDR c; ZERO; INDEXADDR 1 1; GLOBALADDR d; "
         "CALL quomod with 4 args; SAVE; PRINTRESULT"},
        {"max(a, c[0])", "GLOBALADDR a; GLOBALADDR c; ZERO; INDEXADDR 1 0; CALL max with 2 args; SAVE; PRINTRESULT"},
        {"abs(x)", "GLOBALADDR x; GETEPSILON; ABS; SAVE; PRINTRESULT"},
        {"abs(x, 1)", "GLOBALADDR x; ONE; ABS; SAVE; PRINTRESULT"},
        {"config(\"mode\")", "STRING \"mode\"; GETCONFIG; SAVE; PRINTRESULT"},
        {"config(\"mode\", 1)", "STRING \"mode\"; ONE; SETCONFIG; SAVE; PRINTRESULT"},
        {"epsilon()", "GETEPSILON; SAVE; PRINTRESULT"},
        {"f(1)[2]", "ONE; USERCALL f with 1 args; NUMBER 2; INDEXADDR 1 0; SAVE; PRINTRESULT"},
        {"f(\n1\n,\n2\n)", "NUMBER 1; NUMBER 2; USERCALL f with 2 args; SAVE; PRINTRESULT"},
        {"sin()", "Too few arguments for builtin function \"sin\"\n\n"},
        {"f(1)(2)", "Function calls not allowed as expressions\n\nMissing operator\n\n"
                    "Semicolon expected\n\nSemicolon expected\n\n"},
    });
}

TEST(CompileExpr, InitialisationListsAndMatrices) {
    // ELEMINIT carries the position in its list, and a nested list reaches its slot through
    // DUPLICATE and ELEMADDR. A bound n is emitted as n minus ONE with a ZERO, and lo:hi pushes
    // both numbers. With an empty bound and an initialiser, the size comes from the entries: three
    // entries give NUMBER 2, one gives NUMBER 0.
    expectall({
        {"a = {1, , {2, 3}}",
         "GLOBALADDR a; ONE; ELEMINIT 0; DUPLICATE; ELEMADDR 2; NUMBER 2; ELEMINIT 0; NUMBER 3; "
         "ELEMINIT 1; ELEMINIT 2; SAVE; POP"},
        {"a = {1} = {2}", "GLOBALADDR a; ONE; ELEMINIT 0; NUMBER 2; ELEMINIT 0; SAVE; POP"},
        {"a = {\n1,\n2}", "GLOBALADDR a; ONE; ELEMINIT 0; NUMBER 2; ELEMINIT 1; SAVE; POP"},
        {"a += {1}", "GLOBALADDR a; DUPLICATE; DUPVALUE; ONE; ELEMINIT 0; ADD; ASSIGN; SAVE; POP"},
        {"mat m[] = {1, 2, 3}",
         "GLOBALADDR m; NUMBER 2; ZERO; MATCREATE 1; ZERO; INITFILL; ONE; ELEMINIT 0; NUMBER 2; "
         "ELEMINIT 1; NUMBER 3; ELEMINIT 2; ASSIGN; SAVE; POP"},
        {"mat m[] = {7}",
         "GLOBALADDR m; NUMBER 0; ZERO; MATCREATE 1; ZERO; INITFILL; NUMBER 7; ELEMINIT 0; "
         "ASSIGN; SAVE; POP"},
        {"mat m[2,3]",
         "GLOBALADDR m; NUMBER 2; ONE; SUB; ZERO; NUMBER 3; ONE; SUB; ZERO; MATCREATE 2; ZERO; "
         "INITFILL; ASSIGN; SAVE; POP"},
        {"mat m[1:2, a]",
         "GLOBALADDR m; NUMBER 1; NUMBER 2; GLOBALADDR a; ONE; SUB; ZERO; MATCREATE 2; ZERO; INITFILL; "
         "ASSIGN; SAVE; POP"},
        {"mat m[2][3]",
         "GLOBALADDR m; NUMBER 2; ONE; SUB; ZERO; MATCREATE 1; NUMBER 3; ONE; SUB; ZERO; "
         "MATCREATE 1; ZERO; INITFILL; INITFILL; ASSIGN; SAVE; POP"},
        {"mat m[]", "GLOBALADDR m; MATCREATE 0; ZERO; INITFILL; ASSIGN; SAVE; POP"},
        {"mat m[][2]",
         "GLOBALADDR m; MATCREATE 0; NUMBER 2; ONE; SUB; ZERO; MATCREATE 1; ZERO; INITFILL; "
         "INITFILL; ASSIGN; SAVE; POP"},
        {"mat m[2] = {1} = {2}",
         "GLOBALADDR m; NUMBER 2; ONE; SUB; ZERO; MATCREATE 1; ZERO; INITFILL; ONE; ELEMINIT 0; "
         "NUMBER 2; ELEMINIT 0; ASSIGN; SAVE; POP"},
        {"mat (a)[1]", "GLOBALADDR a; ONE; ONE; SUB; ZERO; MATCREATE 1; ZERO; INITFILL; ASSIGN; SAVE; POP"},
        {"mat m[1,2,3,4]",
         "GLOBALADDR m; ONE; ONE; SUB; ZERO; NUMBER 2; ONE; SUB; ZERO; NUMBER 3; ONE; SUB; ZERO; "
         "NUMBER 4; ONE; SUB; ZERO; MATCREATE 4; ZERO; INITFILL; ASSIGN; SAVE; POP"},
        {"mat m[1,2,3,4,5]", "Only 4 dimensions allowed\n\n"},
        {"mat m", "Left-bracket expected\n\n"},
        {"mat m[1)", "Illegal matrix definition\n\n"},
        {"mat (1)[2]", "Lvalue expected\n\n"},
        {"mat (a[2]", "Missing right parenthesis\n\n"},
        {"a = {1)", "Missing right brace for initialization list\n\n"},
        {"a = {1 2}", "Missing operator\n\n"},
        {"mat m[] = 5", "Missing left brace for initialization list\n\n"},
    });
}

TEST(CompileExpr, Objects) {
    velktest::ObjReg reg;
    Globals g;
    // Defining the same type again with the same elements is accepted and compiles to nothing but
    // UNDEF.
    EXPECT_EQ(ops("obj point {x, y}"), "UNDEF; SAVE; POP");
    EXPECT_EQ(ops("obj point {x, y}"), "UNDEF; SAVE; POP");   // the same again
    long point = findobjtype("point");
    ASSERT_GE(point, 0);
    // ELEMADDR carries an element's global index, so the expected text is built from what
    // findelement returns rather than a fixed number.
    long x = findelement("x"), y = findelement("y");
    std::string px = "; ELEMADDR " + std::to_string(x), py = "; ELEMADDR " + std::to_string(y);
    EXPECT_EQ(ops("obj point p = {1, 2}"),
              "GLOBALADDR p; OBJCREATE point; ONE; ELEMINIT 0; NUMBER 2; ELEMINIT 1; ASSIGN; SAVE; POP");
    EXPECT_EQ(ops("obj point p q"),
              "GLOBALADDR p; GLOBALADDR q; OBJCREATE point; ASSIGN; ASSIGN; SAVE; POP");
    EXPECT_EQ(ops("obj point {x, y} r"), "GLOBALADDR r; OBJCREATE point; ASSIGN; SAVE; POP");
    EXPECT_EQ(ops("p.x = a.y"), "GLOBALADDR p" + px + "; GLOBALADDR a" + py + "; ASSIGN; SAVE; POP");
    EXPECT_EQ(ops("a->x"), "GLOBALADDR a; DEREF" + px + "; SAVE; PRINTRESULT");
    EXPECT_EQ(ops("a[1].x[2]"),
              "GLOBALADDR a; ONE; INDEXADDR 1 0" + px + "; NUMBER 2; INDEXADDR 1 0; SAVE; PRINTRESULT");
    EXPECT_EQ(ops("obj point {x}"), "Object type \"point\" is already defined\n\n");
    EXPECT_EQ(ops("obj t {u, v, u}"), "Duplicate element name \"u\"\n\n");
    // A definition that fails on a duplicate element leaves no type behind.
    EXPECT_EQ(findobjtype("t"), -1);
    EXPECT_EQ(ops("obj t {u v}"), "Bad object type definition\n\n");
    EXPECT_EQ(ops("obj t {u, 1}; 2"), "Bad object type definition\n\n");
    EXPECT_EQ(ops("obj nope q"), "Object nope has not been defined yet\n\n");
    EXPECT_EQ(ops("obj {x}"), "Object type name missing\n\nSemicolon expected\n\n");
    EXPECT_EQ(ops("a.nosuch"), "Element \"nosuch\" is undefined\n\n");
    EXPECT_EQ(ops("a.if"), "Reserved keyword used as symbol name\n\n");
    EXPECT_EQ(ops("a->1"), "Symbol name expected\n\nMissing operator\n\n");
    EXPECT_EQ(ops("obj e {}"), "UNDEF; SAVE; POP");
    EXPECT_EQ(ops("obj e r"), "GLOBALADDR r; OBJCREATE e; ASSIGN; SAVE; POP");
}

// Each entry is a constant expression and the text of its expected value.
const struct {
    const char *text;
    const char *value;
} constexprs[] = {
#include "constexprs.inc"
};

// Random constant expressions (every right operand one literal) fold, as they are
// compiled, into one constant of the value Python's fractions give.
TEST(CompileExpr, ConstantExpressionsFoldToOneNumber) {
    // One command per line, so command i is reported as "DEBUG line i+1".
    std::string text;
    for (auto &c : constexprs)
        text += std::string(c.text) + "\n";
    Compiled r = compiletext(text);
    ASSERT_EQ(r.listings.size(), sizeof constexprs / sizeof constexprs[0]);
    EXPECT_EQ(r.err, "");
    for (size_t i = 0; i < r.listings.size(); i++) {
        std::string v = constexprs[i].value;
        // The values 0 and 1 are listed as the short opcodes ZERO and ONE, every other value as
        // NUMBER.
        std::string op = v == "0" ? "ZERO" : v == "1" ? "ONE" : "NUMBER " + v;
        std::string line = std::to_string(i + 1);
        EXPECT_EQ(r.listings[i], "DEBUG line " + line + "\n" + op + "\nSAVE\nPRINTRESULT\nUNDEF\nRETURN\n")
            << constexprs[i].text;
    }
}

// Each is reported as a compile error, the program goes on.
TEST(CompileExpr, BadInputIsACompileError) {
    Globals g;
    std::string manylabels;
    // MAXLABELS+1 labels, one more than allowed, in a single command.
    for (int i = 0; i <= MAXLABELS; i++) {
        manylabels += 'L';
        manylabels += std::to_string(i);
        manylabels += ": ";
    }
    // "list(0" and 1024 more ",0" make 1025 arguments.
    std::string args1025 = "list(0";
    for (int i = 1; i < 1025; i++)
        args1025 += ",0";
    args1025 += ")";
    const struct {
        std::string text;
        std::string err;
    } cases[] = {
        {"}", "Extraneous right brace\n\n"},
        {"L: L: 1", "Label \"L\" is multiply defined\n\n"},
        {"goto M", "Label \"M\" was never defined\n\n"},
        {manylabels, "Too many labels in use\n\n"},
        {"mat if[3]", "Reserved keyword used as symbol name\n\n"},
        {"local if", "Bad syntax in declaration statement\n\n"},
        {"(a + 1) = 3", "Illegal assignment\n\n"},
        {"1 += 2", "Illegal assignment\n\n"},
        {"a b", "Missing operator\n\nSemicolon expected\n\n"},
        {"1 2", "Missing operator\n\n"},
        {"(a", "Missing right parenthesis\n\n"},
        {"f(a", "Missing right parenthesis in function call\n\n"},
        {"a[1", "Missing right bracket in array reference\n\n"},
        {"a[[1]", "Bad fast index usage\n\n"},
        {"a ? b", "Missing colon for conditional expression\n\n"},
        {"[1]", "Left bracket with no preceding lvalue\n\nMissing operator\n\n"
                "Semicolon expected\n\nSemicolon expected\n\n"},
        {"1 +", "Missing expression\n\n"},
        {"&&a", "&& used as prefix operator\n\n"},
        {"1++", "Bad ++ usage\n\n"},
        {"++1", "Bad ++ usage\n\n"},
        {"--1", "Bad -- usage\n\n"},
        {"(local 1)", "No identifier after local specifier\n\nMissing operator\n\n"},
        {"(global)", "No identifier after global specifier\n\n"},
        {"(static +)", "No identifier after static specifier\n\nMissing expression\n\n"
                       "Missing right parenthesis\n\n"},
        {"nosuchname + 1", "\"nosuchname\" is undefined\n\n"},
        {"a < b < c", "Semicolon expected\n\nMissing expression\n\n"},
        {args1025, "Too many arguments for builtin function \"list\"\n\n"},
        {"x!!", "Missing operator\n\nSemicolon expected\n\nMissing expression\n\n"},
    };
    // Each case compiles in turn with the same globals; ops returns the messages because none
    // compiles.
    for (auto &c : cases)
        EXPECT_EQ(ops(c.text), c.err) << c.text;
    // A user function takes any number of arguments here; the call checks them.
    std::string user = "f(0" + args1025.substr(6);
    // substr(6) drops the six characters "list(0", so the call keeps its 1025 arguments with f as
    // its name.
    EXPECT_NE(ops(user).find("USERCALL f with 1025 args"), std::string::npos);
}

// Deep nesting of every recursive construct ends in one compile error, however
// deep the input: no C stack overflow.
TEST(CompileExpr, NestingIsBounded) {
    Globals g;
    // Far beyond any bound, so recursion that was not limited would overflow the C stack before an
    // error came.
    const long deep = 100000;
    auto rep = [](const char *s, long n) {
        std::string r;
        for (long i = 0; i < n; i++)
            r += s;
        return r;
    };
    const std::string cases[] = {
        rep("(", deep) + "1" + rep(")", deep),
        rep("-", deep) + "1",
        rep("!", deep) + "1",
        rep("a = ", deep) + "1",
        rep("2^", deep) + "1",
        rep("*", deep) + "a",
        rep("& ", deep) + "a",
        rep("++", deep) + "a",
        rep("f(", deep) + rep(")", deep),
        "a = " + rep("{", deep) + rep("}", deep),
        rep("{", deep) + rep("}", deep),
        rep("if (1) ", deep) + "a",
        rep("while (1) ", deep) + "a",
        rep("a ? ", deep) + "1",
        rep("a[", deep) + "1",
    };
    velktest::ConfCopy cc;
    cc.c.maxscan = 0;   // every error of the unwinding reported: none is lost or looped
    // Status 0 means the compilation ran to the end of input without a jump or fatal error. The
    // first message must be the nesting error, and every listing is empty, so nothing was
    // compiled.
    for (const std::string &text : cases) {
        Compiled c = compiletext(text);
        EXPECT_EQ(c.status, 0) << text.substr(0, 20);
        EXPECT_EQ(c.err.rfind("Expression nested too deeply\n\n", 0), 0u) << text.substr(0, 20);
        for (const std::string &l : c.listings)
            EXPECT_EQ(l, "") << text.substr(0, 20);
    }
    // Real scripts nest far less than the bound.
    for (const std::string &text :
         {rep("(", 300) + "1" + rep(")", 300), rep("- ", 1000) + "1", rep("{", 300) + rep("}", 300),
          "a = " + rep("{", 300) + rep("}", 300)})
        EXPECT_EQ(compiletext(text).err, "") << text.substr(0, 10);
}

} // namespace
