// Symbols: how names classify over scopes, finding and creating globals and
// statics, retiring statics, the listings and the write command's file.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "etest.h"
#include "support/alone.h"
#include "support/confcopy.h"

using namespace velk;
using namespace etest;

namespace {

// The table checks precedence inside a definition. A parameter beats a global or local of the same
// name, and a static of the function or the file beats a global ("both"). An unknown name, or an
// empty one, has no kind.
TEST(Symbols, ClassifyOverScopes) {
    initglobals();
    addglobal("g", 0);
    addglobal("both", 0);
    pushfilescope();                 // a file being read
    addglobal("s", 1);
    pushfuncscope();                 // a definition in it
    addglobal("t", 1);
    addglobal("both", 1);
    clearlocalnames();
    defparam("p");
    defparam("g");                   // a parameter hides the global
    deflocal("l");
    deflocal("p");                   // a parameter wins over a local
    struct {
        const char *name;
        int kind;
    } inside[] = {
        {"p", SYMKIND_PARAM}, {"g", SYMKIND_PARAM}, {"l", SYMKIND_LOCAL},
        {"s", SYMKIND_STATIC}, {"t", SYMKIND_STATIC}, {"both", SYMKIND_STATIC},
        {"x", SYMKIND_NONE}, {"", SYMKIND_NONE},
    };
    for (auto &c : inside)
        EXPECT_EQ(classifysymbol(c.name), c.kind) << c.name;
    // After the function scope is popped, its static "t" and the parameters are gone and "both"
    // falls back to the global, while the file's static "s" is still found.
    clearlocalnames();
    popfuncscope();
    struct {
        const char *name;
        int kind;
    } after[] = {
        {"p", SYMKIND_NONE}, {"g", SYMKIND_GLOBAL}, {"s", SYMKIND_STATIC},
        {"t", SYMKIND_NONE}, {"both", SYMKIND_GLOBAL},
    };
    for (auto &c : after)
        EXPECT_EQ(classifysymbol(c.name), c.kind) << c.name;
    popfilescope();
    EXPECT_EQ(classifysymbol("s"), SYMKIND_NONE);
    EXPECT_EQ(filescope, 1);
    // Popping again leaves filescope at 1, so an extra pop cannot unbalance the levels.
    popfilescope();                  // never below 1
    EXPECT_EQ(filescope, 1);
}

// Adding a name again at the same level returns the existing record. A new global holds 0. An
// empty name is refused with null.
TEST(Symbols, RecordsAreFoundByNameAndLevels) {
    initglobals();
    GLOBALSYM *g = addglobal("v", 0);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(addglobal("v", 0), g);
    EXPECT_EQ(findglobal("v"), g);
    EXPECT_EQ(text(&g->value), "0");
    EXPECT_EQ(addglobal("", 0), nullptr);
    EXPECT_EQ(findglobal("w"), nullptr);
    pushfilescope();
    GLOBALSYM *s1 = addglobal("v", 1);
    EXPECT_NE(s1, g);
    EXPECT_EQ(addglobal("v", 1), s1);
    // Level 0 still reaches the global while a static shadows it for findglobal.
    EXPECT_EQ(addglobal("v", 0), g);      // the global is still there
    EXPECT_EQ(findglobal("v"), s1);       // the innermost wins
    pushfuncscope();
    GLOBALSYM *s2 = addglobal("v", 1);
    EXPECT_EQ(findglobal("v"), s2);
    // A static records the levels it was made at: filescope 2 after one push from 1, and funcscope
    // 1.
    EXPECT_EQ(s2->filescope, 2);
    EXPECT_EQ(s2->funcscope, 1);
    // Declaring the global retires every static of the name.
    retirestaticname("v", 1);
    EXPECT_EQ(findglobal("v"), g);
    // A static redeclared at the same levels starts afresh.
    GLOBALSYM *s3 = addglobal("v", 1);
    // Even with 0 as the second argument, s3 is retired, because the next add at the same levels
    // makes a new record instead of returning s3.
    retirestaticname("v", 0);
    GLOBALSYM *s4 = addglobal("v", 1);
    EXPECT_NE(s3, s4);
    EXPECT_EQ(findglobal("v"), s4);
    EXPECT_STREQ(globalname(s4), "v");
    EXPECT_STREQ(globalname(nullptr), "");
    // Resetting the scope levels leaves only the global visible.
    resetscopelevels();
    EXPECT_EQ(findglobal("v"), g);
}

TEST(Symbols, RetiredStaticsListInBucketOrder) {
    // Statics retired by other tests would also appear in this listing, so the exact text is
    // checked only when this test runs alone.
    if (!velktest::alone())   // retired statics stay for the process
        return;
    initglobals();
    EXPECT_EQ(stdoutof(printstatics), "No unscoped static variables\n");
    pushfilescope();
    const char *names[] = {"a", "bb", "zz", "x", "counter"};
    for (const char *n : names)
        addglobal(n, 1);
    // "inner" is made one function level deeper, so its Scopes column shows funcscope 1 where the
    // file's statics show 0.
    pushfuncscope();
    addglobal("inner", 1);
    popfuncscope();
    popfilescope();
    // "inner" went first, with its function; the file's statics then by bucket
    // from 36 down: bb 31, counter 28, a 23, zz 7, x 0.
    EXPECT_EQ(stdoutof(printstatics),
              "\nName\t  Scopes    Type\n----\t  ------    -----\n"
              "inner     2  1    real = (1)              0\n"
              "bb        2  0    real = (1)              0\n"
              "counter   2  0    real = (1)              0\n"
              "a         2  0    real = (1)              0\n"
              "zz        2  0    real = (1)              0\n"
              "x         2  0    real = (1)              0\n"
              "\nNumber: 6\n");
}

// Lines are searched for rather than compared in order, so this test does not depend on listing
// order. The static "st", still in scope at level 2, counts toward "Number: 3".
TEST(Symbols, GlobalListings) {
    initglobals();
    EXPECT_EQ(stdoutof(printglobals), "No global variables\n");
    EXPECT_EQ(stdoutof(printrealglobals), "No real-valued global variables\n");
    GLOBALSYM *x = addglobal("x", 0);
    GLOBALSYM *s = addglobal("s", 0);
    freevalue(&x->value);
    x->value = vnum("1/3");
    freevalue(&s->value);
    s->value = vstr("hi");
    pushfilescope();
    addglobal("st", 1);
    std::string out = stdoutof(printglobals);
    EXPECT_NE(out.find("\nName\t  Level\t   Type\n----\t  -----\t   -----\n"), std::string::npos);
    EXPECT_NE(out.find("s          0\t    string = \"hi\"\n"), std::string::npos) << out;
    EXPECT_NE(out.find("st         2\t    real = (1)              0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("x          0\t    real = (1/1)            1/3\n"), std::string::npos);
    EXPECT_NE(out.find("\nNumber: 3\n"), std::string::npos);
    out = stdoutof(printrealglobals);
    // The real-valued listing leaves out the string s but keeps the static st, shown with an "(s)"
    // mark.
    EXPECT_EQ(out.find("s  "), std::string::npos);
    EXPECT_NE(out.find("st       (s)"), std::string::npos) << out;
    // After freeallglobals, x's record holds a null value.
    freeallglobals();
    EXPECT_EQ(x->value.type, V_NULL);
    // A negative type prints as "Error" followed by its magnitude.
    EXPECT_EQ(stdoutof([] { VALUE e{}; e.type = -10005; printvaluetype(&e); }), "Error 10005");
}

TEST(Symbols, WriteFileHoldsNumbersAndStrings) {
    initglobals();
    velktest::ConfCopy cc;
    GLOBALSYM *x = addglobal("x", 0);
    GLOBALSYM *s = addglobal("s", 0);
    GLOBALSYM *n = addglobal("n", 0);
    freevalue(&x->value);
    x->value = vnum("255/7");
    freevalue(&s->value);
    s->value = vstr("a\"b");
    // Freeing the value leaves n null, which is why n is missing from the expected file text.
    freevalue(&n->value);           // a null is not written
    char path[] = "/tmp/velk_writeXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    FILE *before = outfile;
    int mode = conf->mode;
    // saveglobals returns 0 on success and 1 when the file cannot be opened. In both cases outfile
    // is restored.
    EXPECT_EQ(saveglobals(path), 0);
    EXPECT_EQ(outfile, before);     // channel and mode come back
    EXPECT_EQ(conf->mode, mode);
    std::ifstream in(path);
    std::stringstream got;
    got << in.rdbuf();
    // A string is written as a literal that reads back.
    EXPECT_EQ(got.str(), "s = \"a\\\"b\";\nx = 0xff/7;\n");
    remove(path);
    EXPECT_EQ(saveglobals("/nonexistent-dir/file"), 1);
    EXPECT_EQ(outfile, before);
}

TEST(Symbols, LocalAndParameterNames) {
    // startfunction makes curfunc the function whose names defparam and deflocal fill.
    startfunction("f", 0);
    EXPECT_EQ(defparam("a"), 0);
    EXPECT_EQ(defparam("b"), 1);
    // Declaring a parameter again returns its first index without growing nparams. Locals are
    // numbered on their own from 0.
    EXPECT_EQ(defparam("a"), 0);
    EXPECT_EQ(deflocal("x"), 0);
    EXPECT_EQ(curfunc->nparams, 2u);
    EXPECT_EQ(curfunc->nlocals, 1u);
    EXPECT_EQ(lookupparam("b"), 1);
    EXPECT_EQ(lookuplocal("b"), -1);
    EXPECT_STREQ(paramnameat(1), "b");
    // Index 1 is past the single local, and -1 is below the range, so both give an empty name.
    EXPECT_STREQ(localnameat(1), "");
    EXPECT_STREQ(localnameat(-1), "");
    clearlocalnames();
    // clearlocalnames drops every parameter and local name and sets the counts back to 0.
    EXPECT_EQ(lookupparam("a"), -1);
    EXPECT_EQ(curfunc->nparams, 0u);
}

} // namespace
