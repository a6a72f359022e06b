// The builtin table against its fixture, the look-ups by name and number, and the
// compile-time check of a call's argument count.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bitest.h"
#include "engine/engine.h"
#include "host/host.h"
#include "support/qcheck.h"

using namespace velk;
using velktest::ROW;
using velktest::rows;

namespace {

// Sorts a row by which handlers it has: '2' for both a numeric and a value handler, 'V' for a
// value handler only, 'B' for a numeric handler with a nonzero opcode, 'N' for a numeric handler
// without one, and 'O' for neither.
char kindof(const BUILTINENTRY &b) {
    bool num = b.b_numfunc.form != HF_NONE, val = b.b_valfunc.form != HF_NONE;
    if (num && val)
        return '2';
    if (val)
        return 'V';
    if (num)
        return b.b_opcode ? 'B' : 'N';
    return 'O';
}

// Row i of the table must match fixture row i field by field, so inserting or reordering a builtin
// means editing the fixture in the same place.
TEST(BuiltinTable, RowsMatchTheFixtureInOrder) {
    for (long i = 0; i < NBUILTINS; i++) {
        const BUILTINENTRY &b = builtintable[i];
        const ROW &r = rows[i];
        SCOPED_TRACE(std::to_string(i) + " " + r.name);
        EXPECT_STREQ(b.b_name, r.name);
        EXPECT_EQ(b.b_minargs, r.min);
        EXPECT_EQ(b.b_maxargs, r.max);
        EXPECT_EQ(b.b_flags, r.flags);
        EXPECT_EQ(b.b_opcode, r.opcode);
        EXPECT_EQ(kindof(b), r.kind);
        EXPECT_STREQ(b.b_desc, r.desc);   // byte for byte, escapes included
    }
    // walk relies on the row with a null name that follows the last builtin to stop.
    EXPECT_EQ(builtintable[NBUILTINS].b_name, nullptr);
}

TEST(BuiltinTable, KindsAndFlagSets) {
    std::map<char, int> kinds;
    std::set<std::string> eps, addr;
    for (long i = 0; i < NBUILTINS; i++) {
        kinds[kindof(builtintable[i])]++;
        if (builtintable[i].b_flags & BF_EPSILON)
            eps.insert(builtintable[i].b_name);
        if (builtintable[i].b_flags & BF_ADDRESS)
            addr.insert(builtintable[i].b_name);
    }
    // The four nonzero counts add to 304, one per row from "abs" at 0 to "xor" at 303, so changing
    // any row's handlers changes at least two of these numbers.
    EXPECT_EQ(kinds['V'], 203);
    EXPECT_EQ(kinds['N'], 55);
    EXPECT_EQ(kinds['O'], 41);
    EXPECT_EQ(kinds['B'], 5);
    EXPECT_EQ(kinds['2'], 0);
    EXPECT_EQ(eps, (std::set<std::string>{"atan2", "hypot", "ltol", "pi"}));
    EXPECT_EQ(addr, (std::set<std::string>{"append", "delete", "free", "fscan", "fscanf",
                                           "insert", "matfill", "modify", "pop", "protect",
                                           "push", "quomod", "remove", "scan", "scanf",
                                           "strscan", "strscanf"}));
    // The rows that carry both an opcode and a numeric handler.
    for (const char *n : {"den", "frac", "int", "num", "sgn"})
        EXPECT_EQ(kindof(builtintable[findbuiltin(n)]), 'B') << n;
    // param and config also have opcodes but are not in the 'B' list, so opcodeofbuiltin answers
    // for a row of any kind.
    EXPECT_EQ(opcodeofbuiltin(findbuiltin("den")), OP_DENOMINATOR);
    EXPECT_EQ(opcodeofbuiltin(findbuiltin("num")), OP_NUMERATOR);
    EXPECT_EQ(opcodeofbuiltin(findbuiltin("sgn")), OP_SGN);
    EXPECT_EQ(opcodeofbuiltin(findbuiltin("param")), OP_ARGVALUE);
    EXPECT_EQ(opcodeofbuiltin(findbuiltin("config")), OP_SETCONFIG);
}

// The linear walk in row order that the index must agree with.
long walk(const char *name) {
    // Returns the first matching row, or -1 once the null-named row is reached.
    for (long i = 0; builtintable[i].b_name != nullptr; i++)
        if (strcmp(builtintable[i].b_name, name) == 0)
            return i;
    return -1;
}

TEST(BuiltinTable, FindEveryNameAndMissTheRest) {
    for (long i = 0; i < NBUILTINS; i++)
        EXPECT_EQ(findbuiltin(rows[i].name), i) << rows[i].name;
    // Prefixes, extensions, case, near neighbours, texts of no row.
    std::vector<std::string> misses = {"", "a", "ab", "abss", "ABS", "Abs", "xo", "xorr",
                                       "is", "str", "strn", "fget", "rc", "velk", "velk_",
                                       "asin ", " asin", "e", "pi2", "sqrt\n", "null2"};
    // Each name gets a longer neighbour (name plus "x") and a same-length neighbour (last letter
    // replaced by "~"); for "e" that neighbour is just "~".
    for (long i = 0; i < NBUILTINS; i++) {
        std::string n = rows[i].name;
        misses.push_back(n + "x");
        misses.push_back(n.substr(0, n.size() - 1) + "~");
    }
    // Misses are compared with walk rather than with -1 because some, such as "str", are real
    // builtin names and must find their own row.
    for (const std::string &m : misses)
        EXPECT_EQ(findbuiltin(m.c_str()), walk(m.c_str())) << m;
    EXPECT_EQ(findbuiltin("strx"), -1);
    EXPECT_EQ(findbuiltin("st"), -1);
    // A null name and a 100000-letter name both give -1 rather than a crash.
    EXPECT_EQ(findbuiltin(nullptr), -1);
    std::string longname(100000, 'a');
    EXPECT_EQ(findbuiltin(longname.c_str()), -1);
}

// Out-of-range indices give the empty name and opcode 0. This includes 304 just past the last row,
// negative indices, and (long)1 << 32, which would collide with index 0 if truncated to 32 bits.
TEST(BuiltinTable, NamesAndOpcodesByNumber) {
    struct {
        long index;
        const char *name;
        int opcode;
    } cases[] = {
        {0, "abs", OP_ABS},
        {1, "access", 0},
        {303, "xor", 0},
        {304, "", 0},
        {305, "", 0},
        {-1, "", 0},
        {LONG_MIN, "", 0},
        {LONG_MAX, "", 0},
        {(long)1 << 32, "", 0},
    };
    for (const auto &c : cases) {
        EXPECT_STREQ(nameofbuiltin(c.index), c.name) << c.index;
        EXPECT_EQ(opcodeofbuiltin(c.index), c.opcode) << c.index;
    }
    for (long i = 0; i < NBUILTINS; i++) {
        EXPECT_STREQ(nameofbuiltin(i), rows[i].name);
        EXPECT_EQ(opcodeofbuiltin(i), rows[i].opcode);
    }
}

// checkbuiltincall reports through the scanner: a compile error that is counted
// and recovered from (nothing is skipped, as no token is read).
struct Reports {
    // These members are set from the globals before the constructor body runs, so the destructor
    // can restore the caller's settings after the constructor has changed them.
    int keepgoing = keepgoing_flag, print = printscanerrors;
    Reports() {
        keepgoing_flag = 1;
        printscanerrors = 0;
    }
    ~Reports() {
        keepgoing_flag = keepgoing;
        printscanerrors = print;
    }
};

// The counts run from the row's minimum to its maximum inclusive. For example, abs accepts 1 and 2
// and rejects 0 and 3, and list accepts 1024 but not 1025.
TEST(BuiltinTable, CheckCallCountsAgainstTheRow) {
    Reports r;
    struct {
        const char *name;
        int count;
        const char *report;   // null: accepted
    } cases[] = {
        {"abs", 0, "Too few arguments for builtin function \"abs\""},
        {"abs", 1, nullptr},
        {"abs", 2, nullptr},
        {"abs", 3, "Too many arguments for builtin function \"abs\""},
        {"assoc", 0, nullptr},
        {"assoc", 1, "Too many arguments for builtin function \"assoc\""},
        {"list", 0, nullptr},
        {"list", 1024, nullptr},
        {"list", 1025, "Too many arguments for builtin function \"list\""},
        {"quomod", 3, "Too few arguments for builtin function \"quomod\""},
        {"quomod", 5, nullptr},
        {"atan2", 1, "Too few arguments for builtin function \"atan2\""},
        {"atan2", 3, nullptr},
        {"pi", -1, "Too few arguments for builtin function \"pi\""},
        {"xor", INT_MAX, "Too many arguments for builtin function \"xor\""},
    };
    for (const auto &c : cases) {
        long before = scanerrorcount;
        // The message is cleared first so that a stale text from an earlier case cannot satisfy
        // the expected report.
        velk_err_msg[0] = '\0';
        checkbuiltincall(findbuiltin(c.name), c.count);
        if (c.report == nullptr) {
            EXPECT_EQ(scanerrorcount, before) << c.name << " " << c.count;
        } else {
            // A rejected count must raise the error count by exactly one.
            EXPECT_EQ(scanerrorcount, before + 1) << c.name << " " << c.count;
            EXPECT_STREQ(velk_err_msg, c.report);
        }
    }
}

TEST(BuiltinTable, CheckCallFatalPaths) {
    // An index with no row is fatal rather than a counted report. The lambda captures nothing, so
    // it can serve as a plain function pointer, and the index is passed to it through the void
    // pointer.
    for (long bad : {304L, -1L, LONG_MAX}) {
        EXPECT_EQ(velktest::fatal([](void *p) { checkbuiltincall(*(long *)p, 1); }, &bad),
                  "Unknown built in index");
    }
}

} // namespace
