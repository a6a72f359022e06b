// The statement compiler: each statement's code layout, top-level statements that
// keep and print their results, show, print and undefine, declarations with
// declaresymbol's cases and warnings, the address of a named variable, and the
// statement errors.
#include <gtest/gtest.h>

#include "compfix.h"
#include "host/host.h"
#include "support/alone.h"
#include "support/confcopy.h"
#include "values/config.h"

using namespace velk;
using namespace etest;

namespace {

// One opcode per "; ", warnings first; the definition report is dropped.
std::string flat(const std::string &listing) {
    std::string out;
    size_t at = 0;
    // Walks the listing one line at a time; a final line with no newline is cut at the end of the
    // string, and "at" then jumps past the end so the loop stops.
    while (at < listing.size()) {
        size_t nl = listing.find('\n', at);
        if (nl == std::string::npos)
            nl = listing.size();
        std::string line = listing.substr(at, nl - at);
        at = nl + 1;
        // A definition report is a line that is not a warning, contains ") " and ends in
        // "defined", such as "f(a,b) defined"; a warning like "both local and parameter "p"
        // defined" also ends in "defined" but is kept because of its "Warning: " prefix.
        bool report = line.rfind("Warning: ", 0) != 0 && line.find(") ") != std::string::npos &&
                      line.size() >= 7 && line.compare(line.size() - 7, 7, "defined") == 0;
        if (line.empty() || report)
            continue;
        out += (out.empty() ? "" : "; ") + line;
    }
    return out;
}

// Compiles the text as the body of a function with parameters p and q, with resource_debug set to
// 0 through cc, and returns the flattened listing with any warnings or errors in it.
std::string body(const std::string &text) {
    velktest::ConfCopy cc;
    cc.c.resource_debug = 0;
    return flat(bodycode(text, {"p", "q"}));
}

// One statement text and the flattened output it must give.
struct Case {
    const char *text;
    const char *want;
};

TEST(CompileStmt, Layouts) {
    if (!velktest::alone())   // with no global declared yet: "global g" is no redeclaration
        return;
    // Jump operands are word offsets in which each opcode and each operand takes one word; in "if
    // (p) q = 1" the words run DEBUG 0–1, PARAMADDR 2–3, JUMPZ 4–5, PARAMADDR 6–7, ONE 8,
    // ASSIGNPOP 9, so JUMPZ 10 lands on the closing UNDEF. The last case fails, so its output is
    // the two errors and the failure report.
    const Case cases[] = {
        {"if (p) q = 1", "DEBUG line 1; PARAMADDR p; JUMPZ 10; PARAMADDR q; ONE; ASSIGNPOP; UNDEF; RETURN"},
        {"if (p) q = 1; else q = 2",
         "DEBUG line 1; PARAMADDR p; JUMPZ 12; PARAMADDR q; ONE; ASSIGNPOP; JUMP 19; DEBUG line 1; "
         "PARAMADDR q; NUMBER 2; ASSIGNPOP; UNDEF; RETURN"},
        {"if (p) goto L; else q = 2; L: q = 3",
         "DEBUG line 1; PARAMADDR p; JUMPNZ 11; PARAMADDR q; NUMBER 2; ASSIGNPOP; DEBUG line 1; "
         "PARAMADDR q; NUMBER 3; ASSIGNPOP; UNDEF; RETURN"},
        {"while (p) { q = 1; if (q) continue; if (p) break; break }",
         "DEBUG line 1; PARAMADDR p; JUMPZ 24; DEBUG line 1; PARAMADDR q; ONE; ASSIGNPOP; "
         "PARAMADDR q; JUMPNZ 2; PARAMADDR p; JUMPNZ 24; JUMP 24; JUMP 2; UNDEF; RETURN"},
        {"while (p);", "DEBUG line 1; PARAMADDR p; JUMPNZ 2; UNDEF; RETURN"},
        {"do { q++; continue } while (p)",
         "DEBUG line 1; DEBUG line 1; PARAMADDR q; POSTINC; POP; POP; JUMP 11; PARAMADDR p; "
         "JUMPNZ 2; UNDEF; RETURN"},
        {"for (p = 0; p < 3; p++) { if (q) continue; break }",
         "DEBUG line 1; PARAMADDR p; ZERO; ASSIGNPOP; PARAMVALUE p; NUMBER 3; LT; JUMPNZ 22; "
         "JUMP 32; PARAMADDR p; POSTINC; POP; POP; JUMP 6; DEBUG line 1; PARAMADDR q; JUMPNZ 15; "
         "JUMP 32; JUMP 15; UNDEF; RETURN"},
        {"for (; p; ) q = 1",
         "DEBUG line 1; PARAMADDR p; JUMPNZ 8; JUMP 16; DEBUG line 1; PARAMADDR q; ONE; "
         "ASSIGNPOP; JUMP 2; UNDEF; RETURN"},
        {"for (; ; p++) q = 1",
         "DEBUG line 1; JUMP 9; PARAMADDR p; POSTINC; POP; POP; DEBUG line 1; PARAMADDR q; ONE; "
         "ASSIGNPOP; JUMP 4; UNDEF; RETURN"},
        {"for (;;) { q = 1; continue }",
         "DEBUG line 1; DEBUG line 1; PARAMADDR q; ONE; ASSIGNPOP; JUMP 2; JUMP 2; UNDEF; RETURN"},
        {"switch (p) { case 1: case 2: q = 1; break; default: q = 2 }",
         "DEBUG line 1; PARAMADDR p; JUMP 8; JUMP 11; ONE; CASEJUMP 15; DEBUG line 1; JUMP 19; "
         "NUMBER 2; CASEJUMP 39; DEBUG line 1; PARAMADDR q; ONE; ASSIGNPOP; JUMP 41; JUMP 30; "
         "POP; DEBUG line 1; PARAMADDR q; NUMBER 2; ASSIGNPOP; JUMP 41; JUMP 29; UNDEF; RETURN"},
        {"switch (p) { case 1: q = 1 }",
         "DEBUG line 1; PARAMADDR p; JUMP 8; JUMP 11; ONE; CASEJUMP 19; DEBUG line 1; "
         "PARAMADDR q; ONE; ASSIGNPOP; JUMP 20; POP; UNDEF; RETURN"},
        {"switch (p) { }", "DEBUG line 1; PARAMADDR p; JUMP 8; JUMP 9; POP; UNDEF; RETURN"},
        {"return", "DEBUG line 1; UNDEF; RETURN"},
        {"return;", "DEBUG line 1; UNDEF; RETURN"},
        {"return p + 1", "DEBUG line 1; PARAMVALUE p; ONE; ADD; RETURN"},
        {"return p, q", "Warning: Constant before comma operator; DEBUG line 1; PARAMADDR q; RETURN"},
        {"static a = 1; static b",
         "DEBUG line 1; INITSTATIC 9; ONE; GLOBALADDR a ADDR; ASSIGNBACK; POP; DEBUG line 1; "
         "UNDEF; RETURN"},
        {"static mat m[2]",
         "DEBUG line 1; INITSTATIC 16; GLOBALADDR m ADDR; NUMBER 2; ONE; SUB; ZERO; MATCREATE 1; "
         "ZERO; INITFILL; ASSIGNPOP; UNDEF; RETURN"},
        {"local a, b = 2; global g", "DEBUG line 1; NUMBER 2; LOCALADDR b; ASSIGNBACK; POP; UNDEF; RETURN"},
        {"local a b = p", "DEBUG line 1; PARAMADDR p; LOCALADDR b; ASSIGNBACK; LOCALADDR a; "
                          "ASSIGNBACK; POP; UNDEF; RETURN"},
        {"local mat m[2], n[3]",
         "DEBUG line 1; LOCALADDR m; NUMBER 2; ONE; SUB; ZERO; MATCREATE 1; ZERO; INITFILL; "
         "ASSIGNPOP; LOCALADDR n; NUMBER 3; ONE; SUB; ZERO; MATCREATE 1; ZERO; INITFILL; "
         "ASSIGNPOP; UNDEF; RETURN"},
        {"quit; abort \"x\"", "DEBUG line 1; QUIT; ABORT \"x\"; UNDEF; RETURN"},
        {"print; print p, \"s\": q",
         "DEBUG line 1; PRINTEOL; PARAMADDR p; PRINT 0; PRINTSPACE; PRINTSTR \"s\"; PARAMADDR q; "
         "PRINT 0; PRINTEOL; UNDEF; RETURN"},
        {"print \"a\", 1:", "DEBUG line 1; PRINTSTR \"a\"; PRINTSPACE; ONE; PRINT 0; UNDEF; RETURN"},
        {"print p,", "DEBUG line 1; PARAMADDR p; PRINT 0; PRINTSPACE; UNDEF; RETURN"},
        {"L: ; goto L", "DEBUG line 1; DEBUG line 1; JUMP 2; UNDEF; RETURN"},
        {"{ L: }", "DEBUG line 1; UNDEF; RETURN"},
        {"p = 1;\n\nq = 2", "DEBUG line 1; PARAMADDR p; ONE; ASSIGNPOP; DEBUG line 3; PARAMADDR q; "
                           "NUMBER 2; ASSIGNPOP; UNDEF; RETURN"},
        {"while (p) break 5 6;",
         "Unexpected number; Unexpected number; Compilation of \"f\" failed: 2 error(s)"},
    };
    // The text is streamed after a mismatch so a failing case can be found among the others.
    for (const Case &c : cases)
        EXPECT_EQ(body(c.text), c.want) << c.text;
}

// At top level a statement keeps its value as the old value; "*" prints it unless
// it was an assignment; inside a loop nothing is kept.
TEST(CompileStmt, TopLevelStatements) {
    // Makes "a" a global (the second argument 0; 1 makes a static, as below), so every case
    // resolves it with GLOBALADDR.
    addglobal("a", 0);
    // A bare expression is followed by SAVE and PRINTRESULT, an assignment or increment by SAVE
    // and POP; the loop body has no SAVE at all; "return a" saves before returning; and at top
    // level an unknown name assigned to becomes a new global.
    const Case cases[] = {
        {"a", "DEBUG line 1\nGLOBALADDR a\nSAVE\nPRINTRESULT\nUNDEF\nRETURN\n"},
        {"a = 1", "DEBUG line 1\nGLOBALADDR a\nONE\nASSIGN\nSAVE\nPOP\nUNDEF\nRETURN\n"},
        {"a++", "DEBUG line 1\nGLOBALADDR a\nPOSTINC\nPOP\nSAVE\nPOP\nUNDEF\nRETURN\n"},
        {"while (a) a--",
         "DEBUG line 1\nGLOBALADDR a\nJUMPZ 15\nDEBUG line 1\nGLOBALADDR a\nPOSTDEC\nPOP\nPOP\n"
         "JUMP 2\nUNDEF\nRETURN\n"},
        {"return a", "DEBUG line 1\nGLOBALADDR a\nSAVE\nRETURN\nUNDEF\nRETURN\n"},
        {"newname = 5", "DEBUG line 1\nGLOBALADDR newname\nNUMBER 5\nASSIGN\nSAVE\nPOP\nUNDEF\nRETURN\n"},
        {"{ a; a = 2 }",
         "DEBUG line 1\nGLOBALADDR a\nSAVE\nPRINTRESULT\nGLOBALADDR a\nNUMBER 2\nASSIGN\nSAVE\nPOP\n"
         "UNDEF\nRETURN\n"},
    };
    // code() returns the unflattened listing, one opcode per line, so the wanted strings keep
    // their newlines.
    for (const Case &c : cases)
        EXPECT_EQ(code(c.text), c.want) << c.text;
    // A command ends at its newline, and a braced command at its "}".
    Compiled c = compiletext("a; a\n\n;\na = 1 }\n{ a }  a");
    // Four listings come out of this text, and the erroneous line with the stray "}" is reported
    // as an error.
    EXPECT_EQ(c.listings.size(), 4u);
    EXPECT_EQ(c.err, "Extraneous right brace\n\n");
    EXPECT_EQ(c.listings[3], "DEBUG line 5\nGLOBALADDR a\nSAVE\nPRINTRESULT\nUNDEF\nRETURN\n");
    // A condition's parentheses may span lines, as any parentheses.
    c = compiletext("if (a\n== 1) a = 2");
    // No error and one listing: the newline inside the parentheses does not end the command.
    EXPECT_EQ(c.err, "");
    EXPECT_EQ(c.listings.size(), 1u);
    // return without a value leaves the command's newline in place.
    c = compiletext("return\na = 5");
    EXPECT_EQ(c.listings, (std::vector<std::string>{
                              "DEBUG line 1\nUNDEF\nRETURN\nUNDEF\nRETURN\n",
                              "DEBUG line 2\nGLOBALADDR a\nNUMBER 5\nASSIGN\nSAVE\nPOP\nUNDEF\nRETURN\n"}));
    // A function body may not create globals.
    EXPECT_EQ(body("newer = 1"), "\"newer\" is undefined; Compilation of \"f\" failed: 1 error(s)");
}

// Each SHOW operand is the word's position in the list plus one, so builtin gives SHOW 1 and
// literals SHOW 18.
TEST(CompileStmt, Show) {
    const char *words[] = {"builtin", "realglobals", "functions", "objfunctions", "config",
                           "objtypes", "files", "sizes", "errors", "custom", "blocks", "constants",
                           "globals", "statics", "numbers", "redcdata", "strings", "literals"};
    // The 18 matches the number of entries in words.
    for (int i = 0; i < 18; i++)
        EXPECT_EQ(code(std::string("show ") + words[i]),
                  "DEBUG line 1\nSHOW " + std::to_string(i + 1) + "\nUNDEF\nRETURN\n")
            << words[i];
    // "global" and "globaltypes" both give 13, the same as "globals", and "static" gives 14, the
    // same as "statics".
    EXPECT_EQ(code("show global; show static; show globaltypes"),
              "DEBUG line 1\nSHOW 13\nSHOW 14\nSHOW 13\nUNDEF\nRETURN\n");
    // The operand for "show opcodes" is 19 plus the function's index; an index of 4 would give
    // SHOW 23.
    long f = funcindex("shown");
    EXPECT_EQ(code("show opcodes shown"),
              "DEBUG line 1\nSHOW " + std::to_string(19 + f) + "\nUNDEF\nRETURN\n");
    // Two letters match no word, so only a warning is given and no SHOW is emitted.
    EXPECT_EQ(code("show fo"),
              "Warning: Unknown parameter for show statement\nDEBUG line 1\nUNDEF\nRETURN\n");
    // "opco" has four letters and is taken as opcodes, so the "1" that follows is rejected as not
    // a function name, and the command fails with no code.
    EXPECT_EQ(code("show opco 1"), "Function name expected for show statement\n\n");
    // A show with no word compiles to an empty command and writes the list of accepted words to
    // the output instead of a warning.
    Compiled c = compiletext("show ;");
    EXPECT_EQ(c.listings, std::vector<std::string>{"DEBUG line 1\nUNDEF\nRETURN\n"});
    EXPECT_EQ(c.out, "SHOW command to be followed by at least four letters of one of:\n"
                   "\tblocks, builtin, config, constants, custom, errors, files, functions,\n"
                   "\tglobaltypes, objfunctions, objtypes, opcodes, sizes, realglobals,\n"
                   "\tstatics, numbers, redcdata, strings, literals\n");
}

// undefine emits no opcode; its effect is visible in the function table as soon as code() returns,
// before anything runs.
TEST(CompileStmt, UndefineActsWhileCompiling) {
    velktest::ConfCopy cc;
    cc.c.resource_debug = 0;
    definefunc("gone", {});
    definefunc("also", {});
    // A builtin name only draws a warning, and the other names in the same list are still
    // undefined.
    EXPECT_EQ(code("undefine gone, abs"),
              "Warning: Cannot undefine builtin function \"abs\"\nDEBUG line 1\nUNDEF\nRETURN\n");
    EXPECT_EQ(definedfuncindex("gone"), -1);
    EXPECT_NE(definedfuncindex("also"), -1);
    // "*" undefines every user function, including "also".
    EXPECT_EQ(code("undefine *"), "DEBUG line 1\nUNDEF\nRETURN\n");
    EXPECT_EQ(definedfuncindex("also"), -1);
    // A second undefine of a name that is known but no longer defined warns rather than fails.
    EXPECT_EQ(code("undefine gone"),
              "Warning: No defined function \"gone\" to be undefined\nDEBUG line 1\nUNDEF\nRETURN\n");
    // Made as a static (second argument 1) so that "undefine static" has a record to remove.
    GLOBALSYM *s = addglobal("st", 1);
    EXPECT_EQ(findglobal("st"), s);
    EXPECT_EQ(code("undefine static st"), "DEBUG line 1\nUNDEF\nRETURN\n");
    EXPECT_EQ(findglobal("st"), nullptr);
    EXPECT_EQ(code("undefine static 1"), "Non-identifier following \"undefine static\"\n\n");
    EXPECT_EQ(code("undefine 1"), "Non-name arg for undefine\n\n");
}

// Each case must fail with a message that starts with the wanted text; further errors may follow
// it.
TEST(CompileStmt, StatementErrors) {
    const Case cases[] = {
        {"else p", "ELSE without preceding IF"},
        {"continue", "CONTINUE not within FOR, WHILE, or DO"},
        {"break", "BREAK not within FOR, WHILE, or DO"},
        {"if (p) break", "BREAK not within FOR, WHILE, or DO"},
        {"switch (p) { case 1: continue }", "CONTINUE not within FOR, WHILE, or DO"},
        {"goto 1", "Missing label in goto"},
        {"goto nowhere", "Label \"nowhere\" was never defined"},
        {"if (p) goto 1", "Missing label in goto"},
        {"if p", "Missing left parenthesis for condition"},
        {"if (p", "Missing right parenthesis for condition"},
        {"do p; p", "WHILE keyword expected for DO statement"},
        {"for p", "Left parenthesis expected"},
        {"for (p) q", "Missing semicolon"},
        {"for (; p) q", "Missing semicolon"},
        {"for (; p; q", "Right parenthesis expected"},
        {"switch (p) q", "Missing left brace for switch statement"},
        {"case 1: p", "CASE not within SWITCH statement"},
        {"switch (p) { case 1; p }", "Colon expected after CASE expression"},
        {"default: p", "DEFAULT not within SWITCH statement"},
        {"switch (p) { default p }", "Colon expected after DEFAULT keyword"},
        {"switch (p) { default: p; default: q }", "Multiple DEFAULT clauses in SWITCH"},
        {"while (p) { if (p) default: q }", "DEFAULT not within SWITCH statement"},
        {"{ p", "End-of-file in function body"},
        {"}", "Extraneous right brace"},
        {"p = 1 q = 2", "Missing operator"},
        {"p = (1) ] 2", "Semicolon expected"},
        {"local +", "Bad syntax in declaration statement"},
        {"local {", "Bad syntax in declaration statement"},
        {"print {", "Missing expression"},
    };
    for (const Case &c : cases) {
        std::string got = body(c.text);
        while (got.rfind("Warning: ", 0) == 0)   // of statements that are a bare name
            got = got.substr(got.find("; ") + 2);
        // rfind at position 0 returning 0 means got begins with c.want, so errors reported after
        // the first, such as an undefined label found only at the end of the body, do not affect
        // the check.
        EXPECT_EQ(got.rfind(c.want, 0), 0u) << c.text << ": " << got;
        // Every case must also end the compilation of "f" with a failure report.
        EXPECT_NE(got.find("Compilation of \"f\" failed"), std::string::npos) << c.text;
    }
}

// What a name is now, what it is declared as, and what the declaration does.
TEST(CompileStmt, DeclareSymbolCases) {
    // NEWLOCAL adds a local slot; SAMELOCAL and NOTHING leave the locals, the local's slot and the
    // global record as they were and are checked alike; GLOBAL leaves a global record with
    // filescope 0; SAMEGLOBAL keeps the record that was there; NEWSTATIC leaves a file-scoped
    // record that differs from any earlier one.
    enum Effect { NEWLOCAL, SAMELOCAL, GLOBAL, SAMEGLOBAL, NEWSTATIC, NOTHING };
    // One row for each pairing of what the name is now (present, including SYMKIND_NONE) with what
    // it is declared as (kind), 15 rows in all.
    const struct {
        int present;
        int kind;
        const char *warning;   // format of the warning, with the name
        int flag;              // 1: the warning is dupvar_warn's, 2: redecl_warn's
        Effect effect, quiet;  // with the flags set, and with both clear
    } cases[] = {
        {SYMKIND_PARAM, SYMKIND_LOCAL, "both local and parameter \"%s\" defined", 1, NEWLOCAL, NEWLOCAL},
        {SYMKIND_PARAM, SYMKIND_GLOBAL, "both global and parameter \"%s\" defined", 1, GLOBAL, GLOBAL},
        {SYMKIND_PARAM, SYMKIND_STATIC, "both static and parameter \"%s\" defined", 1, NEWSTATIC, NEWSTATIC},
        {SYMKIND_LOCAL, SYMKIND_LOCAL, "redeclaration of local \"%s\"", 2, NOTHING, SAMELOCAL},
        {SYMKIND_LOCAL, SYMKIND_GLOBAL, "both local and global \"%s\" defined", 1, GLOBAL, GLOBAL},
        {SYMKIND_LOCAL, SYMKIND_STATIC, "both local and static \"%s\" defined", 1, NEWSTATIC, NEWSTATIC},
        {SYMKIND_GLOBAL, SYMKIND_LOCAL, nullptr, 0, NEWLOCAL, NEWLOCAL},
        {SYMKIND_GLOBAL, SYMKIND_GLOBAL, "redeclaration of global \"%s\"", 2, SAMEGLOBAL, SAMEGLOBAL},
        {SYMKIND_GLOBAL, SYMKIND_STATIC, nullptr, 0, NEWSTATIC, NEWSTATIC},
        {SYMKIND_STATIC, SYMKIND_LOCAL, nullptr, 0, NEWLOCAL, NEWLOCAL},
        {SYMKIND_STATIC, SYMKIND_GLOBAL, nullptr, 0, GLOBAL, GLOBAL},
        {SYMKIND_STATIC, SYMKIND_STATIC, nullptr, 0, NEWSTATIC, NEWSTATIC},
        {SYMKIND_NONE, SYMKIND_LOCAL, nullptr, 0, NEWLOCAL, NEWLOCAL},
        {SYMKIND_NONE, SYMKIND_GLOBAL, nullptr, 0, GLOBAL, GLOBAL},
        {SYMKIND_NONE, SYMKIND_STATIC, nullptr, 0, NEWSTATIC, NEWSTATIC},
    };
    // Counts the names made, so the 15 rows times 4 flag settings use n0 to n59.
    int round = 0;
    for (auto &c : cases) {
        // Bit 0 of flags sets dupvar_warn and bit 1 sets redecl_warn, so the four rounds cover
        // both clear, each alone, and both set.
        for (int flags = 0; flags < 4; flags++) {
            // A fresh name each round: records, once made, stay for the process.
            char name[16];
            snprintf(name, sizeof name, "n%d", round++);
            std::string why = std::to_string(c.present) + " as " + std::to_string(c.kind) +
                              " flags " + std::to_string(flags);
            velktest::ConfCopy cc;
            cc.c.dupvar_warn = flags & 1;
            cc.c.redecl_warn = (flags & 2) != 0;
            // Collects the warnings that declaresymbol gives, to compare with want.
            ScanMessages m;
            // Starts a function so that defparam and deflocal have somewhere to put the name.
            startfunction("f", 0);
            if (c.present == SYMKIND_PARAM)
                defparam(name);
            if (c.present == SYMKIND_LOCAL)
                deflocal(name);
            GLOBALSYM *before = nullptr;
            if (c.present == SYMKIND_GLOBAL)
                before = addglobal(name, 0);
            if (c.present == SYMKIND_STATIC)
                before = addglobal(name, 1);
            // Checks that the setup left the name in the intended state before it is declared
            // again.
            ASSERT_EQ(classifysymbol(name), c.present) << why;
            // The local count and the name's slot before the declaration, to tell a new local from
            // an unchanged one.
            uint32_t locals = curfunc->nlocals;
            long local = lookuplocal(name);
            declaresymbol(name, c.kind);
            std::vector<std::string> want;
            // A warning is expected only when the row has one and its own flag bit is set; a row
            // with flag 2 gives nothing when flags is 1.
            if (c.warning != nullptr && (flags & c.flag)) {
                std::string w = c.warning;
                want.push_back(w.replace(w.find("%s"), 2, name));
            }
            EXPECT_EQ(m.warnings(), want) << why;
            // The quiet effect applies when the row's warning flag is clear; a local redeclared as
            // local gives NOTHING with redecl_warn set and SAMELOCAL without it, and both leave
            // the slot unchanged.
            Effect e = (c.flag == 2 && !(flags & 2)) || (c.flag == 1 && !(flags & 1)) ? c.quiet
                                                                                       : c.effect;
            // Rows with no warning have the same effect under every flag setting.
            if (c.flag == 0)
                e = c.effect;
            GLOBALSYM *now = findglobal(name);
            switch (e) {
            case NEWLOCAL:
                EXPECT_EQ(curfunc->nlocals, locals + 1) << why;
                // The new local takes the next slot, whose index equals the count before the
                // declaration.
                EXPECT_EQ(lookuplocal(name), (long)locals) << why;
                break;
            case SAMELOCAL:
            case NOTHING:
                EXPECT_EQ(curfunc->nlocals, locals) << why;
                EXPECT_EQ(lookuplocal(name), local) << why;
                EXPECT_EQ(now, before) << why;
                break;
            case GLOBAL:
                ASSERT_NE(now, nullptr) << why;
                // A plain global has filescope 0, whatever record the name had before.
                EXPECT_EQ(now->filescope, 0) << why;
                break;
            case SAMEGLOBAL:
                EXPECT_EQ(now, before) << why;
                break;
            case NEWSTATIC:
                ASSERT_NE(now, nullptr) << why;
                EXPECT_NE(now->filescope, 0) << why;
                // A static declaration makes a new record even when the name already had a global
                // or static one.
                EXPECT_NE(now, before) << why;
                break;
            }
        }
    }
}

// Wrapping an existing local or global in its own specifier draws an "Unnecessary" warning, while
// a new name is declared silently; "(static s)" is addressed as "GLOBALADDR s ADDR".
TEST(CompileStmt, SpecifiersAndTheirWarnings) {
    velktest::ConfCopy cc;
    cc.c.resource_debug = 0;
    // Makes "gl" an existing global, so "(global gl)" is one of the unnecessary specifiers.
    addglobal("gl", 0);
    EXPECT_EQ(flat(bodycode("local a; (local a) = 1; (local b) = 2; (global gl) = 3; "
                            "(global g2) = 4; (static s) = 5")),
              "Warning: Unnecessary local specifier; Warning: Unnecessary global specifier; "
              "DEBUG line 1; LOCALADDR a; ONE; ASSIGNPOP; LOCALADDR b; NUMBER 2; ASSIGNPOP; "
              "GLOBALADDR gl; NUMBER 3; ASSIGNPOP; GLOBALADDR g2; NUMBER 4; ASSIGNPOP; "
              "GLOBALADDR s ADDR; NUMBER 5; ASSIGNPOP; UNDEF; RETURN");
    // A parameter comes before a local of the same name, a local before a global.
    EXPECT_EQ(flat(bodycode("local p, gl; p = gl", {"p"})),
              "Warning: both local and parameter \"p\" defined; DEBUG line 1; PARAMADDR p; "
              "LOCALADDR gl; ASSIGNPOP; UNDEF; RETURN");
}

// local a b c ... declares every name without recursing once per name; the names
// are numbered last first, and the initialiser sees only the names before it.
TEST(CompileStmt, LongDeclarationChains) {
    velktest::ConfCopy cc;
    cc.c.resource_debug = 0;
    // The initial value is pushed once and stored into c, b and a in turn by ASSIGNBACK, which
    // keeps it on the stack; the final POP drops it.
    EXPECT_EQ(flat(bodycode("local a b c = 1; return a")),
              "DEBUG line 1; ONE; LOCALADDR c; ASSIGNBACK; LOCALADDR b; ASSIGNBACK; LOCALADDR a; "
              "ASSIGNBACK; POP; LOCALADDR a; RETURN");
    // Slots are given last name first, so c is local 0 and a is local 2.
    EXPECT_EQ(localnameat(0), std::string("c"));
    EXPECT_EQ(localnameat(2), std::string("a"));
    // The text is "local v0 v1 ... v199999 = 7", one declaration of n names.
    std::string text = "local";
    const int n = 200000;
    for (int i = 0; i < n; i++) {
        text += " v";
        text += std::to_string(i);
    }
    text += " = 7";
    // Collects the messages so that none of them reach the output.
    ScanMessages m;
    openinputstring(text.data(), (long)text.size());
    // compilebody is expected to return 0 here; "g" then has a definition that funcbyindex finds.
    EXPECT_EQ(compilebody("g", nullptr, 0), 0);
    closeinput();
    FUNCDEF *g = funcbyindex(funcindex("g"));
    EXPECT_EQ(g->nlocals, (uint32_t)n);
    // checkcode is expected to return null for the code made from the long chain.
    EXPECT_EQ(checkcode(g), nullptr);
    std::string last = "v";
    last += std::to_string(n - 1);
    // With names numbered last first, slot 0 holds the final name, v199999.
    EXPECT_EQ(localnameat(0), last);
}

// What a compilation keeps on the side (declared names, element lists) is
// reachable while it runs and emptied by the next one, also after a jump out.
TEST(CompileStmt, TemporariesOfAnAbandonedCompilation) {
    // keepgoing_flag is saved and cleared for these compilations and restored at the end of the
    // test.
    int keep = keepgoing_flag;
    keepgoing_flag = 0;
    Compiled c = compiletext("local a b c d e f \x02", false);
    // Both failed compilations are expected to return status 60.
    EXPECT_EQ(c.status, 60);
    // A positive mark means the abandoned compilation left its temporaries in place.
    EXPECT_GT(comptemp_mark(), 0);
    c = compiletext("obj t {u, v, w, u}", false);
    EXPECT_EQ(c.status, 60);
    // The element name u is listed twice in the object, so this compilation fails as well.
    EXPECT_EQ(c.err, "Duplicate element name \"u\"\n\n");
    EXPECT_GT(comptemp_mark(), 0);
    // Starting any new compilation empties what the failed ones left.
    startfunction("*", 0);
    EXPECT_EQ(comptemp_mark(), 0);
    keepgoing_flag = keep;
}

} // namespace
