// String builtins through the dispatcher: a reference table of calls on random
// bytes (NULs and bytes 128-255 included) answered by Python's bytes operations
// (data/string_refs.txt, by gen_string_refs.py); the changes that must reach only
// the first argument's value (shared records, literals of compiled code, the static
// empty string, one record passed twice); bit setting; and the conversions to text
// in every output mode.
#include <gtest/gtest.h>

#include <malloc.h>
#include <string>
#include <string_view>
#include <vector>

#include "bioutcome.h"
#include "host/files.h"
#include "support/confcopy.h"
#include "support/errstate.h"
#include "support/qgmp.h"
#include "support/reftable.h"
#include "values/list.h"

using namespace velk;
using namespace velktest;
using namespace std::literals;

namespace {

OCTET octets[256];

VALUE voctet(int c) {
    for (int i = 0; i < 256; i++)
        octets[i] = (OCTET)i;
    VALUE v{};
    v.type = V_OCTET;
    v.v_octet = &octets[c];
    return v;
}

VALUE argof(std::string_view a) {
    std::string rest(a.substr(2));
    switch (a[0]) {
    case 's':
        return vbytes(rest);
    case 'o':
        return voctet(std::stoi(rest));
    default:
        return vnum(rest.c_str());
    }
}

std::string printable(std::string_view s) {
    std::string out;
    for (unsigned char c : s.substr(0, 80)) {
        if (c >= 32 && c < 127)
            out += (char)c;
        else
            out.append(1, '\\').append(std::to_string(c));
    }
    return out;
}

// The error count, its limit and the last error number come back as they were.
class Strings : public ::testing::Test {
  protected:
    ErrState es;
    ConfCopy cc;
    void SetUp() override {
        math_outinit();
        init_file();
        errmax = -1;
    }
};

// Every row (builtin, expected, then the arguments), and the arguments only
// borrowed: their records keep their links and (for the builtins that do not
// change strings) their bytes.
TEST_F(Strings, AgainstPython) {
    int failures = 0;
    for (const RefRow &r : reftable("builtins/data/string_refs.txt", 2, 64)) {
        const std::string &name = r[0], &expected = r[1];
        std::vector<std::string_view> argtexts(r.f.begin() + 2, r.f.end());
        Args args;
        for (std::string_view a : argtexts)
            args.v.push_back(argof(a));
        std::vector<long> links;
        for (VALUE &v : args.v)
            links.push_back(v.type == V_STRING ? v.v_str->links : 0);
        std::string got = outcome(name.c_str(), args);
        bool ok = got == expected;
        for (size_t i = 0; i < args.v.size(); i++)
            if (args.v[i].type == V_STRING)
                ok = ok && args.v[i].v_str->links == links[i];
        if (!ok && ++failures <= 20) {
            std::string call = r.where + ": " + name + "(";
            for (std::string_view a : argtexts)
                call += printable(a) + ", ";
            ADD_FAILURE() << call << "): got " << printable(got) << ", want "
                          << printable(expected);
        }
    }
    EXPECT_EQ(failures, 0);
}

// A variable: a value that the calls reach through an address argument, as the
// compiled call of a builtin passes one.
struct Var {
    VALUE v{};
    explicit Var(STRING *s) {
        v.type = V_STRING;
        v.v_str = s;
    }
    Var(const Var &) = delete;
    ~Var() { freevalue(&v); }
    VALUE addr() { return vaddr(&v); }
    std::string text() const { return std::string(v.v_str->text, (size_t)v.v_str->len); }
};

std::string run(const char *name, std::vector<VALUE> args) {
    Args a;
    a.v = args;
    return outcome(name, a);
}

// After y = x, each changing builtin changes x only; x's record is written in
// place when x alone holds it.
TEST_F(Strings, ChangesReachTheFirstArgumentOnly) {
    struct CASE {
        const char *name;
        std::vector<const char *> more;   // arguments after the first, as rationals or "s:" text
        const char *after;
    };
    const CASE cases[] = {
        {"strtoupper", {}, "ABCDEF"},
        {"strtolower", {}, "abcdef"},
        {"strcpy", {"s:XY"}, "XY\0DEF"},
        {"strncpy", {"s:XY", "4"}, "XY\0\0EF"},
        {"setbit", {"5"}, "aBCDEF"},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        std::string start = c.name == "strtolower"sv ? "ABCDEF" : "aBCDEF";
        if (c.name == "setbit"sv)
            start = "ABCDEF";
        std::string after(c.after, c.name == "strcpy"sv || c.name == "strncpy"sv ? 6 : strlen(c.after));
        for (bool shared : {true, false}) {
            Var x(vbytes(start).v_str);
            VALUE y{};
            if (shared)
                copyvalue(&x.v, &y);
            STRING *before = x.v.v_str;
            std::vector<VALUE> args{x.addr()};
            for (const char *m : c.more)
                args.push_back(m[0] == 's' ? vstr(m + 2) : vnum(m));
            std::string r = run(c.name, args);
            EXPECT_EQ(x.text(), after);
            if (c.name != "setbit"sv)
                EXPECT_EQ(r, "s:" + after);
            else
                EXPECT_EQ(r, "null");
            EXPECT_EQ(x.v.v_str->links, 1);
            if (shared) {
                EXPECT_NE(x.v.v_str, before);
                EXPECT_EQ(std::string(y.v_str->text, (size_t)y.v_str->len), start);
                EXPECT_EQ(y.v_str->links, 1);
                freevalue(&y);
            } else {
                EXPECT_EQ(x.v.v_str, before);   // no copy for the only holder
            }
        }
    }
}

// A literal of compiled code keeps its text whichever way the change reaches it:
// through a variable assigned from it, as the literal itself on the stack, and
// after the code that held it was released while a variable still holds it.
TEST_F(Strings, LiteralsKeepTheirText) {
    initstrconsts();
    for (const char *name : {"strtoupper", "strtolower", "strcpy", "strncpy", "setbit"}) {
        SCOPED_TRACE(name);
        long idx = addstring("Lit\0", 4);
        auto more = [&](std::vector<VALUE> a) {
            if (name == "strcpy"sv || name == "strncpy"sv)
                a.push_back(vstr("zz"));
            if (name == "strncpy"sv || name == "setbit"sv)
                a.push_back(vnum("1"));
            return a;
        };
        for (int round = 0; round < 3; round++) {   // every later call of the code
            Var x(slink(findstring(idx)));
            run(name, more({x.addr()}));
            EXPECT_NE(x.text(), "Lit");
            EXPECT_EQ(std::string(findstring(idx)->text), "Lit");
            VALUE onstack{};
            onstack.type = V_STRING;
            onstack.v_str = slink(findstring(idx));
            run(name, more({onstack}));
            EXPECT_EQ(std::string(findstring(idx)->text), "Lit");
        }
        // the code is released while a variable holds the literal's record
        Var held(slink(findstring(idx)));
        freestringconstant(idx);
        ASSERT_EQ(held.v.v_str->links, 1);
        run(name, more({held.addr()}));
        EXPECT_NE(held.text(), "Lit");
        long again = addstring("Lit\0", 4);
        EXPECT_EQ(std::string(findstring(again)->text), "Lit");
        freestringconstant(again);
    }
}

// Nothing ever writes into the static empty string.
TEST_F(Strings, TheEmptyStringIsNeverWritten) {
    long links = _nullstring_.links;
    {
        Var e(slink(&_nullstring_));
        EXPECT_EQ(run("strtoupper", {e.addr()}), "s:");
        EXPECT_EQ(run("strtolower", {e.addr()}), "s:");
        EXPECT_EQ(run("strcpy", {e.addr(), vstr("abc")}), "s:");
        EXPECT_EQ(run("strncpy", {e.addr(), vstr("abc"), vnum("3")}), "s:");
        EXPECT_EQ(run("setbit", {e.addr(), vnum("0")}), "#10298");
        EXPECT_EQ(e.v.v_str, &_nullstring_);
    }
    EXPECT_EQ(_nullstring_.text[0], '\0');
    EXPECT_EQ(_nullstring_.len, 0);
    EXPECT_EQ(_nullstring_.links, links);
}

// One record passed twice: the bounded comparisons leave it whole, and a copy onto
// itself reads from the value's own copy.
TEST_F(Strings, OneRecordPassedTwice) {
    Var x(vbytes("abcd").v_str);
    EXPECT_EQ(run("strncmp", {x.addr(), x.addr(), vnum("2")}), "0");
    EXPECT_EQ(run("strncasecmp", {x.addr(), x.addr(), vnum("2")}), "0");
    EXPECT_EQ(x.text(), "abcd");
    EXPECT_EQ(run("strlen", {x.addr()}), "4");
    VALUE y{};
    copyvalue(&x.v, &y);
    EXPECT_EQ(run("strncmp", {x.addr(), vaddr(&y), vnum("3")}), "0");
    EXPECT_EQ(run("strcpy", {x.addr(), x.addr()}), "s:abcd");
    EXPECT_EQ(run("strncpy", {x.addr(), vaddr(&y), vnum("2")}), "s:abcd");
    EXPECT_EQ(run("strcpy", {vaddr(&y), vstr("q")}), "s:q\0cd"s);
    EXPECT_EQ(x.text(), "abcd");
    freevalue(&y);
}

// setbit(s, n [, v]): bit n mod 8 of byte n div 8, set or cleared by the truth of
// v; indices out of range, however large, refused before anything is copied.
TEST_F(Strings, SetBit) {
    Var s(vbytes("a").v_str);
    EXPECT_EQ(run("setbit", {s.addr(), vnum("1")}), "null");
    EXPECT_EQ(s.text(), "c");
    EXPECT_EQ(run("setbit", {s.addr(), vnum("0"), vnum("0")}), "null");
    EXPECT_EQ(s.text(), "b");
    EXPECT_EQ(run("setbit", {s.addr(), vnum("7"), vstr("")}), "null");
    EXPECT_EQ(s.text(), "b");
    EXPECT_EQ(run("setbit", {s.addr(), vnum("7"), vstr("x")}), "null");
    EXPECT_EQ(s.text(), "\xe2");
    VALUE y{};
    copyvalue(&s.v, &y);
    for (const char *n : {"8", "-1", "2147483648", "18446744073709551617", "4294967296"})
        EXPECT_EQ(run("setbit", {s.addr(), vnum(n)}), "#10298") << n;
    EXPECT_EQ(s.v.v_str, y.v_str);   // refused: still shared, nothing copied
    freevalue(&y);
    EXPECT_EQ(run("setbit", {s.addr(), vnum("1/2")}), "#10297");
    EXPECT_EQ(run("setbit", {s.addr(), vstr("1")}), "#10297");
    EXPECT_EQ(run("setbit", {vnum("1"), vnum("0")}), "#10299");
    Var big(vbytes(std::string(1000, '\0')).v_str);
    EXPECT_EQ(run("setbit", {big.addr(), vnum("7999")}), "null");
    EXPECT_EQ((unsigned char)big.v.v_str->text[999], 0x80);
}

// The text a print routine writes for v, through a diversion.
std::string printed(void (*print)(VALUE *), VALUE *v) {
    math_divert();
    print(v);
    size_t n = outstrused;
    char *t = math_undivert();
    std::string s(t, n);
    free(t);
    return s;
}

void printnumber(VALUE *v) {
    if (v->type == V_RATIONAL)
        qprintnum(v->v_num, 0, curconf()->display);
    else
        comprint(v->v_com);
}

// str of numbers in every output mode is the number printed in that mode with the
// configured digits; strprintf's %d follows the mode too, its other conversions
// choose their own; neither leaves the mode or the digits changed.
TEST_F(Strings, StrAndStrprintfInEveryMode) {
    const std::vector<std::pair<const char *, const char *>> values = {
        {"0", "0"}, {"7", "0"}, {"-255", "0"}, {"1/3", "0"}, {"-123456789/1000", "0"},
        {"12345678901234567890123", "0"}, {"1/400", "0"}, {"3/4", "-5/2"}, {"0", "1"}};
    for (int mode = MODE_FRAC; mode <= MODE_ENG; mode++) {
        for (long digits : {3L, 20L}) {
            cc.c.mode = mode;
            cc.c.display = (int)digits;
            for (auto [re, im] : values) {
                SCOPED_TRACE(std::to_string(mode) + " " + re + " " + im);
                Args x{im == "0"sv ? vnum(re) : vcom(re, im)};
                std::string want = printed(printnumber, &x.v[0]);
                EXPECT_EQ(outcome("str", x), "s:" + want);
                Args f{vstr("<%d>"), x.v[0]};
                if (f.v[1].type == V_RATIONAL)
                    qretain(f.v[1].v_num);
                else
                    f.v[1].v_com->links++;
                EXPECT_EQ(outcome("strprintf", f), "s:<" + want + ">");
                EXPECT_EQ(cc.c.mode, mode);
                EXPECT_EQ(cc.c.display, digits);
            }
        }
    }
    cc.c.mode = MODE_REAL;
    cc.c.display = 20;
    Args third{vnum("1/3")};
    EXPECT_EQ(outcome("str", third), "s:~0.33333333333333333333");
    cc.c.mode = MODE_FRAC;
    EXPECT_EQ(outcome("str", third), "s:1/3");
    cc.c.mode = MODE_HEX;
    Args ff{vnum("-255")};
    EXPECT_EQ(outcome("str", ff), "s:-0xff");
    cc.c.mode = MODE_BINARY;
    Args five{vnum("5")};
    EXPECT_EQ(outcome("str", five), "s:0b101");
    cc.c.mode = MODE_REAL;
    Args conv{vstr("%x %o %b %r %e|%s|%5d"), vnum("255"), vnum("8"), vnum("5"), vnum("1/3"),
              vnum("1500"), vstr("ab"), vnum("7")};
    EXPECT_EQ(outcome("strprintf", conv), "s:0xff 010 0b101 1/3 1.5e3|ab|    7");
}

// The text of a short result holds no more than it needs: strings made by the
// million must not each keep the diversion's first 200 octets.
TEST_F(Strings, ShortTextsKeepNoSpareRoom) {
    Args five{vnum("5")}, fmt{vstr("%d"), vnum("12")}, e{vstr("x")};
    for (const char *name : {"str", "strprintf", "estr"}) {
        Args &a = name == "str"sv ? five : name == "strprintf"sv ? fmt : e;
        VALUE r = call(name, a);
        ASSERT_EQ(r.type, V_STRING);
        EXPECT_LT(malloc_usable_size(r.v_str->text), 64u) << name;
        freevalue(&r);
    }
}

TEST_F(Strings, StrOfOtherValues) {
    Args n{vnull()}, s{vbytes("a\0b"s)}, o{voctet(0)};
    EXPECT_EQ(outcome("str", n), "s:");
    EXPECT_EQ(outcome("str", o), "s:\0"s);
    VALUE r = call("str", s);
    ASSERT_EQ(r.type, V_STRING);
    EXPECT_NE(r.v_str, s.v[0].v_str);   // a new copy, NULs included
    EXPECT_EQ(outcomeof(r), "s:a\0b"s);
    VALUE l{};
    l.type = V_LIST;
    l.v_list = listalloc();
    Args list{l};
    EXPECT_EQ(outcome("str", list), "#10050");
    EXPECT_EQ(outcome("estr", list), "s:list()");
    EXPECT_EQ(outcome("estr", s), "s:" + printed(printestr, &s.v[0]));
    Args q{vstr("a\"b\n")}, c{vcom("1/2", "-3")};
    EXPECT_EQ(outcome("estr", q), "s:" + printed(printestr, &q.v[0]));
    EXPECT_EQ(outcome("estr", c), "s:" + printed(printestr, &c.v[0]));
    Args third{vnum("-1/3")};
    EXPECT_EQ(outcome("estr", third), "s:-1/3");
    EXPECT_EQ(outcome("estr", n), "s:\"\"");
}

// strprintf keeps every octet the conversions write, a NUL from %c of an octet
// included; a format that is no string is refused.
TEST_F(Strings, StrprintfKeepsNuls) {
    Args a{vstr("x%cy%s"), voctet(0), vstr("z")};
    EXPECT_EQ(outcome("strprintf", a), "s:x\0yz"s);
    Args empty{vstr("")};
    EXPECT_EQ(outcome("strprintf", empty), "s:");
    Args bad{vnum("1"), vnum("2")};
    EXPECT_EQ(outcome("strprintf", bad), "#10086");
}

// The class tests on octets and strings of every byte: 0 or 1, never more.
TEST_F(Strings, ClassTestsOfEveryByte) {
    const char *names[] = {"isupper", "islower", "isalnum", "isalpha", "iscntrl", "isdigit",
                           "isgraph", "isprint", "ispunct", "isspace", "isxdigit"};
    for (const char *name : names) {
        int ones = 0;
        for (int c = 0; c < 256; c++) {
            Args a{voctet(c)};
            std::string r = outcome(name, a);
            ASSERT_TRUE(r == "0" || r == "1") << name << " " << c << " " << r;
            ones += r == "1";
            if (c >= 128) {
                EXPECT_EQ(r, "0") << name << " " << c;
            }
        }
        EXPECT_GT(ones, 0) << name;
    }
}

} // namespace
