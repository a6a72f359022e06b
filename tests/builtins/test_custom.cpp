// The custom table through callcustom: dispatch and argument counts, the
// listing, help topics, argv, devnull, pzasusb8 and the registers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "custtest.h"
#include "engine/engine.h"
#include "host/files.h"
#include "host/host.h"
#include "rational/cmath.h"
#include "support/confcopy.h"
#include "values/str.h"

using namespace velk;
using namespace velktest;

namespace {

// Unknown names fail softly: the result's type is the negated error code and errcount rises by
// exactly one. Names match exactly, so "Argv" is not "argv".
TEST(Custom, DispatchAndCounts) {
    std::vector<VALUE> none;
    int32_t before = errcount;
    VALUE v = custcall("nosuch", none);
    EXPECT_EQ(v.type, -E_UNK_CUSTOM);
    EXPECT_EQ(errcount, before + 1);
    v = custcall("Argv", none);   // names are exact
    EXPECT_EQ(v.type, -E_UNK_CUSTOM);

    std::vector<VALUE> one = {vint(1)}, three = {vint(1), vint(2), vint(3)};
    // These two lists sit either side of devnull's limit: 100 arguments are accepted and 101 are
    // refused.
    std::vector<VALUE> many(100, vnull()), toomany(101, vnull());
    // Each row gives a name, its argument list and the message fatalof is expected to report;
    // pzasusb8 with no arguments gets past the count check and is refused on the argument instead.
    const struct {
        const char *name;
        std::vector<VALUE> *args;
        std::string msg;
    } cases[] = {
        {"help", &none, "Too few arguments for custom function \"help\""},
        {"pmodm127", &none, "Too few arguments for custom function \"pmodm127\""},
        {"register", &none, "Too few arguments for custom function \"register\""},
        {"register", &three, "Too many arguments for custom function \"register\""},
        {"sysinfo", &three, "Too many arguments for custom function \"sysinfo\""},
        {"devnull", &toomany, "Too many arguments for custom function \"devnull\""},
        {"pzasusb8", &none, "Non-real argument for pzasusb8"},
        {"devnull", &many, "<returned>"},
    };
    // The check that the result is null only runs for a call that returns, which here is only the
    // devnull row with 100 arguments.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fatalof([&] {
                      VALUE r = custcall(c.name, *c.args);
                      EXPECT_EQ(r.type, V_NULL);
                  }),
                  c.msg);
    }
    freeall(one);
    freeall(three);
}

// With allow_custom set, the table prints one line per function with its accepted argument counts;
// cleared, nothing goes to stdout and a refusal goes to stderr.
TEST(Custom, Listing) {
    allow_custom = 1;
    EXPECT_EQ(out_of(listcustom), "\nName\tArgs\tDescription\n\n"
                                  "argv      0+    information about its args, returns arg count\n"
                                  "devnull   0+    does nothing\n"
                                  "help      1     help for custom functions\n"
                                  "sysinfo   0-1   return a velk #define value\n"
                                  "pzasusb8  0-1   print ZVALUE as USB8\n"
                                  "pmodm127  1     calculate q mod 2^(2^127-1)\n"
                                  "register  1-2   get or set customer registers\n"
                                  "\n");
    allow_custom = 0;
    // Both tab settings are tried: with tab set, the refusal line gains a leading tab.
    for (int tab : {1, 0}) {
        ConfCopy cc;
        cc.c.tab = tab;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(out_of(listcustom), "");
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  std::string(tab ? "\t" : "") + "Velk must be run with a -C argument to show custom functions\n");
    }
}

// The file holds "hello\n", six bytes, which is why the open file reports size=6; id 99 names no
// open file and reports size=unknown, and type -10001 is shown as unknown.
TEST(Custom, Argv) {
    std::string path = tempfile("hello\n");
    long id = openid(path.c_str(), "r");
    ASSERT_GT(id, 2);
    VALUE file{}, gone{}, err{}, com{};
    file.type = gone.type = V_FILE;
    file.v_file = id;
    gone.v_file = 99;
    err.type = -10001;
    com.type = V_COMPLEX;
    com.v_com = qqtoc(&_qone_, &_qtwo_);
    std::vector<VALUE> args = {vnull(), vnum("1/2"), com, vstr("ab"), file, gone, err};
    for (int tab : {1, 0}) {
        ConfCopy cc;
        cc.c.tab = tab;
        std::string t = tab ? "\t" : "";
        // Size and sizeof for the plain values come from the same elm_count and lsizeof calls, so
        // this checks the layout of each line rather than those numbers; the type column is padded
        // to 16 characters.
        auto sizes = [](VALUE &v) {
            return "\tsize=" + std::to_string(elm_count(&v)) + "\tsizeof=" + std::to_string(lsizeof(&v)) + "\n";
        };
        std::string want = t + "arg[0]\tnull            " + sizes(args[0]) +
                           t + "arg[1]\trational_value  " + sizes(args[1]) +
                           t + "arg[2]\tcomplex_value   " + sizes(args[2]) +
                           t + "arg[3]\tstring          " + sizes(args[3]) +
                           t + "arg[4]\tfile            \tsize=6\tsizeof=" + std::to_string(lsizeof(&file)) + "\n" +
                           t + "arg[5]\tfile            \tsize=unknown\tsizeof=" + std::to_string(lsizeof(&gone)) + "\n" +
                           t + "arg[6]\tunknown         " + sizes(args[6]);
        VALUE r{};
        EXPECT_EQ(out_of([&] { r = custcall("argv", args); }), want);
        // argv returns its argument count, 7 here.
        EXPECT_EQ(text(r), "7");
        freevalue(&r);
    }
    freeall(args);
    fcloseid(id);
    remove(path.c_str());
}

// Each 32-bit digit is printed as its index, a tab and its four bytes in hex, lowest byte first:
// 258 is 0x102, giving 02010000. The sign is dropped, 3/4 prints its numerator, and
// 0x1122334455667788 splits into digit 0 = 0x55667788 (88776655) and digit 1 = 0x11223344
// (44332211).
TEST(Custom, Pzasusb8) {
    const struct {
        const char *arg;
        std::string out;
    } cases[] = {
        {"258", "0:\t02010000\n"},
        {"0", "0:\t00000000\n"},
        {"-258", "0:\t02010000\n"},
        {"0x100000000", "0:\t00000000\n1:\t01000000\n"},
        {"0x1122334455667788", "0:\t88776655\n1:\t44332211\n"},
        {"3/4", "0:\t03000000\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arg);
        std::vector<VALUE> args = {vnum(c.arg)};
        VALUE r{};
        EXPECT_EQ(out_of([&] { r = custcall("pzasusb8", args); }), c.out);
        EXPECT_EQ(r.type, V_NULL);
        freeall(args);
    }
    // A string is refused even when its text reads as a number.
    std::vector<VALUE> args = {vstr("258")};
    EXPECT_EQ(fatalof([&] { custcall("pzasusb8", args); }), "Non-real argument for pzasusb8");
    freeall(args);
}

// Reads register n; the caller owns the returned value and must free it.
VALUE reg(long n) {
    std::vector<VALUE> args = {vint(n)};
    VALUE r = custcall("register", args);
    freeall(args);
    return r;
}

// Sets register n to v and returns the text of the value the register held before; v is freed
// along with the arguments, so the caller hands it over.
std::string setreg(long n, VALUE v) {
    std::vector<VALUE> args = {vint(n), v};
    VALUE r = custcall("register", args);
    std::string s = text(r);
    freevalue(&r);
    freeall(args);
    return s;
}

std::string regtext(long n) {
    VALUE r = reg(n);
    std::string s = text(r);
    freevalue(&r);
    return s;
}

// After init_custreg every register, 0 through CUSTOM_REG_MAX, reads as 0, and each set reports
// the previous contents.
TEST(Custom, Registers) {
    init_custreg();
    for (int i = 0; i <= CUSTOM_REG_MAX; i++)
        EXPECT_EQ(regtext(i), "0") << i;
    EXPECT_EQ(setreg(3, vint(7)), "0");
    EXPECT_EQ(regtext(3), "7");
    EXPECT_EQ(setreg(3, vstr("ab")), "7");
    EXPECT_EQ(regtext(3), "\"ab\"");
    EXPECT_EQ(setreg(31, vnum("1/3")), "0");
    EXPECT_EQ(regtext(31), "1/3");
    EXPECT_EQ(regtext(3), "\"ab\"");

    // 32 is one past the highest register; 2^32 - 1 still counts as merely too large, while 2^32
    // is "huge"; -2^32 shows that the sign is checked before size.
    const struct {
        VALUE num;
        const char *msg;
    } bad[] = {
        {vint(-1), "register number < 0"},
        {vint(32), "register is larger than CUSTOM_REG_MAX"},
        {vnum("4294967295"), "register is larger than CUSTOM_REG_MAX"},
        {vnum("4294967296"), "register is huge"},
        {vnum("-4294967296"), "register number < 0"},
        {vnum("1/2"), "Non-integer register number"},
        {vstr("3"), "Non-numeric register number"},
        {vnull(), "Non-numeric register number"},
    };
    for (const auto &c : bad) {
        SCOPED_TRACE(c.msg);
        // args[0] is a struct copy of c.num and shares its storage, so only args[1] is freed here
        // and each c.num is freed once in the loop below.
        std::vector<VALUE> args = {c.num, vint(1)};
        EXPECT_EQ(fatalof([&] { custcall("register", args); }), c.msg);
        freevalue(&args[1]);
    }
    for (const auto &c : bad) {
        VALUE v = c.num;
        freevalue(&v);
    }
}

// The register's old value is released once it has been handed out, and not
// before the new value has been taken, which may be that very value.
TEST(Custom, RegisterValuesAndLinks) {
    init_custreg();
    VALUE s = vstr("kept");
    STRING *str = s.v_str;
    // After this the only link left on the string is the register's own.
    EXPECT_EQ(setreg(1, s), "0");   // setreg frees its copy of s
    s = vnull();
    EXPECT_EQ(str->links, 1);       // the register's link
    // Reading a register hands out another link rather than giving up the register's.
    VALUE got = reg(1);
    EXPECT_EQ(str->links, 2);
    freevalue(&got);

    VALUE n = vint(1);
    // The register's own slot is passed as the new value, so the old and new values are the same
    // string.
    VALUE *args[] = {&n, &custom_reg[1]};
    VALUE r = callcustom("register", 2, args);
    EXPECT_EQ(text(r), "\"kept\"");
    // Two links: the register still holds the string and r holds the returned one.
    EXPECT_EQ(str->links, 2);
    freevalue(&r);
    EXPECT_EQ(regtext(1), "\"kept\"");
    EXPECT_EQ(setreg(1, vint(0)), "\"kept\"");
    freevalue(&n);

    // A pointer is kept as a pointer: reading the register never follows it,
    // so it may outlive what it points to.
    VALUE *local = static_cast<VALUE *>(malloc(sizeof(VALUE)));
    *local = vint(5);
    VALUE ptr{};
    ptr.type = V_VPTR;
    ptr.v_vptr = local;
    EXPECT_EQ(setreg(2, ptr), "0");
    freevalue(local);
    free(local);
    // The register returns the same address, though what it points to has been freed.
    VALUE back = reg(2);
    EXPECT_EQ(back.type, V_VPTR);
    EXPECT_EQ(back.v_vptr, local);
    freevalue(&back);
    // The old pointer value's text reads "type 18".
    EXPECT_EQ(setreg(2, vint(0)), "type 18");
}

} // namespace
