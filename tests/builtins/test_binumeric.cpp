// The numeric builtins through the dispatcher: the reference table of Python's
// fractions (data/binum_refs.txt, by gen_binum_refs.py) for rounding under every
// mode, quotients and remainders, quomod, continued fractions, digits, places,
// logarithms, polynomials, xor and the folds over nested lists; then quomod's
// faults and refusals and the counts that come from scripts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bitest.h"
#include "support/catch.h"
#include "support/confcopy.h"
#include "support/qgmp.h"
#include "support/reftable.h"
#include "values/list.h"

using namespace velk;
using namespace velktest;

namespace {

// The configuration the table assumes: the defaults with epsilon 1e-20, and no
// limit on error values.
struct Env {
    ConfCopy cc;
    int64_t savedmax = errmax;
    Env() {
        errmax = -1;
        cc.c.epsilon = toq("1/100000000000000000000");
    }
    ~Env() {
        qrelease(cc.c.epsilon);
        errmax = savedmax;
    }
};

// ---- the table's text form of values

VALUE parse(const char *&s);

VALUE parselist(const char *&s) {
    LIST *l = listalloc();
    s++;   // [
    while (*s != ']') {
        VALUE v = parse(s);
        listappend(l, &v);
        if (*s == ',')
            s++;
    }
    s++;
    VALUE r{};
    r.type = V_LIST;
    r.v_list = l;
    return r;
}

// One value at s, which moves past it.
VALUE parse(const char *&s) {
    if (*s == '[')
        return parselist(s);
    const char *end = s;
    while (*end && *end != ',' && *end != ']' && *end != '|')
        end++;
    std::string t(s, end);
    s = end;
    if (t == "null")
        return vnull();
    if (t.rfind("s:", 0) == 0)
        return vstr(t.c_str() + 2);
    if (t.rfind("c:", 0) == 0) {
        size_t k = t.find(':', 2);
        return vcom(t.substr(2, k - 2).c_str(), t.substr(k + 1).c_str());
    }
    return vnum(t.c_str());
}

std::string show(const VALUE &v) {
    switch (v.type) {
    case V_NULL:
        return "null";
    case V_RATIONAL:
        return qstr(v.v_num);
    case V_COMPLEX:
        return "c:" + qstr(v.v_com->real) + ":" + qstr(v.v_com->imag);
    case V_STRING:
        return std::string("s:") + v.v_str->text;
    case V_LIST: {
        std::string r = "[";
        for (LISTELEM *e = v.v_list->first; e; e = e->next) {
            if (e != v.v_list->first)
                r += ',';
            r += show(e->value);
        }
        r += ']';
        return r;
    }
    default:
        return v.type < 0 ? "e:" + std::to_string(-v.type) : "type " + std::to_string(v.type);
    }
}

// quomod's two variables and its result, as "q:r:result".
std::string quomodof(Args &args) {
    VALUE q = vnull(), r = vnull();
    size_t n = args.v.size();
    args.v.insert(args.v.begin() + 2, {vaddr(&q), vaddr(&r)});
    (void)n;
    VALUE res = call("quomod", args);
    std::string out = show(q) + ":" + show(r) + ":" + show(res);
    freevalue(&q);
    freevalue(&r);
    freevalue(&res);
    return out;
}

// Each row: the builtin, its arguments separated by "|", the expected result.
TEST(BiNumeric, TableOfFractions) {
    Env env;
    int failures = 0;
    for (const RefRow &c : reftable("builtins/data/binum_refs.txt", 3)) {
        const char *name = c.c(0);
        Args args;
        for (const char *s = c.c(1); *s;) {
            args.v.push_back(parse(s));
            if (*s == '|')
                s++;
        }
        std::string got, fatal;
        auto body = [&] {
            if (strcmp(name, "quomod") == 0) {
                got = quomodof(args);
                return;
            }
            VALUE r = call(name, args);
            got = show(r);
            freevalue(&r);
        };
        if (!catching(body, &fatal))
            got = "fatal: " + fatal;
        if (got != c[2]) {
            ADD_FAILURE() << c.where << ": " << name << "(" << c[1] << ") gave " << got << ", not " << c[2];
            if (++failures > 50)
                break;
        }
    }
}

} // namespace

namespace {

// quomod(x, 7, x, r) with x a large integer held only by the variable: the
// quotient and remainder are made before x is released.
TEST(BiNumeric, QuomodIntoItsOwnOperands) {
    Env env;
    VALUE x{}, r = vnull();
    x.type = V_RATIONAL;
    {
        Q three(toq("3")), seventy(toq("70"));
        x.v_num = qpowi(three, seventy);   // x = 3^70, one link: the variable's own
    }
    MQ q70 = tompq(x.v_num), seven("7"), quo, rem;
    mpz_fdiv_qr(mpq_numref(quo.v), mpq_numref(rem.v), mpq_numref(q70.v), mpq_numref(seven.v));
    Args a{vaddr(&x), vnum("7"), vaddr(&x), vaddr(&r)};
    VALUE res = call("quomod", a);
    ASSERT_EQ(x.type, V_RATIONAL);
    EXPECT_TRUE(qeq(x.v_num, quo));
    EXPECT_TRUE(qeq(r.v_num, rem));
    EXPECT_TRUE(qeq(res.v_num, "1"));
    freevalue(&res);
    // and b the variable that gets the remainder
    VALUE y = vnum("100"), d = vnum("-7");
    Args b{vaddr(&y), vaddr(&d), vaddr(&y), vaddr(&d), vnum("2")};
    res = call("quomod", b);
    EXPECT_TRUE(qeq(y.v_num, "-14"));
    EXPECT_TRUE(qeq(d.v_num, "2"));
    freevalue(&res);
    for (VALUE *v : {&x, &r, &y, &d})
        freevalue(v);
}

TEST(BiNumeric, QuomodRefusals) {
    Env env;
    VALUE q = vnull(), r = vnull(), s = vstr("a");
    auto quomod = [&](std::initializer_list<VALUE> vals) {
        Args a(vals);
        VALUE v = call("quomod", a);
        int n = v.type < 0 ? -v.type : 0;
        freevalue(&v);
        return n;
    };
    EXPECT_EQ(quomod({vnum("7"), vnum("2"), vaddr(&q), vaddr(&q)}), 10374);
    EXPECT_EQ(quomod({vnum("7"), vnum("2"), vnull(), vaddr(&r)}), 10374);
    EXPECT_EQ(quomod({vnum("7"), vnum("2"), vaddr(&q), vnum("1")}), 10374);
    EXPECT_EQ(quomod({vnum("7"), vnum("2"), vaddr(&q), vaddr(&r), vnum("2147483648")}), 10375);
    EXPECT_EQ(quomod({vnum("7"), vnum("2"), vaddr(&q), vaddr(&r), vnum("-1")}), 10375);
    EXPECT_EQ(quomod({vnum("7"), vnum("2"), vaddr(&q), vaddr(&r), vnum("1/2")}), 10375);
    EXPECT_EQ(quomod({vnum("7"), vstr("2"), vaddr(&q), vaddr(&r)}), 10375);
    EXPECT_EQ(quomod({vcom("7", "1"), vnum("2"), vaddr(&q), vaddr(&r)}), 10375);
    EXPECT_EQ(quomod({vnum("7"), vnum("2"), vaddr(&s), vaddr(&r)}), 10375);
    r.subtype = V_NOASSIGNTO;
    EXPECT_EQ(quomod({vnum("7"), vnum("2"), vaddr(&q), vaddr(&r)}), 10376);
    EXPECT_EQ(q.type, V_NULL);
    // the mode may come through a variable; the largest one is accepted
    r.subtype = V_NOCHANGE;
    VALUE m = vnum("2147483647");
    Args big{vnum("-7"), vnum("2"), vaddr(&q), vaddr(&r), vaddr(&m)};
    VALUE one = call("quomod", big);
    EXPECT_TRUE(qeq(one.v_num, "1"));
    EXPECT_TRUE(qeq(q.v_num, "-4"));   // its low bits, 31: the half goes up in magnitude
    EXPECT_TRUE(qeq(r.v_num, "1"));
    EXPECT_EQ(r.subtype, V_NOCHANGE);   // kept
    freevalue(&one);
    // a remainder of zero gives 0; a zero divisor leaves the dividend
    VALUE res;
    Args z{vnum("6"), vnum("2"), vaddr(&q), vaddr(&r)};
    res = call("quomod", z);
    EXPECT_TRUE(qeq(res.v_num, "0") && qeq(q.v_num, "3") && qeq(r.v_num, "0"));
    freevalue(&res);
    Args zz{vnum("6"), vnum("0"), vaddr(&q), vaddr(&r)};
    res = call("quomod", zz);
    EXPECT_TRUE(qeq(res.v_num, "1") && qeq(q.v_num, "0") && qeq(r.v_num, "6"));
    freevalue(&res);
    EXPECT_STREQ(errortable[10374 - E__BASE], "Non-lvalue argument 3 or 4 for quomod");
    EXPECT_STREQ(errortable[10375 - E__BASE], "Non-real-number arg 1 or 2 or bad arg 5 for quomod");
    EXPECT_STREQ(errortable[10376 - E__BASE], "No-assign-to argument 3 or 4 for quomod");
    for (VALUE *v : {&q, &r, &s, &m})
        freevalue(v);
}

// Counts from scripts end at once: a place count beyond one digit is refused by
// trunc, one whose power cannot exist by round; a digit far after the point comes
// from modular powering.
TEST(BiNumeric, HugeCounts) {
    Env env;
    Args t{vnum("1/3"), vnum("4611686018427387904")};
    EXPECT_EQ(fatalof([&] { call("trunc", t); }), "Bad number of places for qtrunc");
    Args t2{vnum("1/3"), vnum("4294967295")};
    EXPECT_EQ(fatalof([&] { call("trunc", t2); }), "Not enough memory");
    for (const char *n : {"4611686018427387904", "-4611686018427387904", "9223372036854775807"}) {
        Args r{vnum("1/3"), vnum(n)};
        EXPECT_EQ(fatalof([&] { call("round", r); }), "Not enough memory") << n;
    }
    Args d{vnum("1/3"), vnum("-4611686018427387904")};
    VALUE v = call("digit", d);
    EXPECT_TRUE(qeq(v.v_num, "3"));
    freevalue(&v);
    Args d7{vnum("1/7"), vnum("-4611686018427387904")};
    v = call("digit", d7);   // place 2^62 = 4 mod 6 of 0.142857...
    EXPECT_TRUE(qeq(v.v_num, "8"));
    freevalue(&v);
}

// The numeric rows refuse anything but rationals in the dispatcher; the value
// rows answer with error values.
TEST(BiNumeric, NonRealArguments) {
    Env env;
    for (const char *name : {"trunc", "btrunc", "cfappr", "cfsim", "den", "frac", "int", "num", "sgn"}) {
        for (VALUE bad : {vstr("a"), vcom("1", "1"), vnull()}) {
            Args a{bad};
            EXPECT_EQ(fatalof([&] { call(name, a); }),
                      std::string("Non-real argument for builtin function ") + name);
        }
    }
    Args x{vnum("5"), vnum("1/2")};
    EXPECT_EQ(fatalof([&] { call("xor", x); }), "Non-integers for bitwise xor");
}

} // namespace

namespace {

VALUE listvalue(LIST *l) {
    VALUE v{};
    v.type = V_LIST;
    v.v_list = l;
    return v;
}

// list(1, list(2, list(3, ... list(depth)))) with the innermost list holding
// depth alone; with fixed, every element is fixed instead.
VALUE deepnest(long depth, const char *fixed = nullptr) {
    auto element = [&](long i) { return vnum(fixed ? fixed : std::to_string(i).c_str()); };
    LIST *inner = listalloc();
    VALUE v = element(depth);
    listappend(inner, &v);
    for (long i = depth - 1; i >= 1; i--) {
        LIST *l = listalloc();
        VALUE n = element(i), in = listvalue(inner);
        listappend(l, &n);
        listappend(l, &in);
        inner = l;
    }
    return listvalue(inner);
}

// Nests far deeper than the C stack would allow a recursive fold (and deeper
// than the value layer's guard lets a copy go) fold in one pass.
TEST(BiNumeric, DeepNestsFold) {
    Env env;
    const long depth = 100000;
    Args a{deepnest(depth)}, twos{deepnest(depth, "2")};
    struct { const char *name; Args *args; const char *expected; } rows[] = {
        {"min", &a, "1"}, {"max", &a, "100000"}, {"sum", &a, "5000050000"},
        {"ssq", &a, "333338333350000"}, {"avg", &a, "100001/2"}, {"hmean", &twos, "2"},
    };
    for (auto &r : rows) {
        VALUE v = call(r.name, *r.args);
        ASSERT_EQ(v.type, V_RATIONAL) << r.name;
        EXPECT_TRUE(qeq(v.v_num, r.expected)) << r.name << " " << qstr(v.v_num);
        freevalue(&v);
    }
    // poly flattens the nest into its variables, of which 1 + 2x takes the first
    LIST *coefs = listalloc();
    for (const char *c : {"1", "2"}) {
        VALUE cv = vnum(c);
        listappend(coefs, &cv);
    }
    Args p{listvalue(coefs), deepnest(depth)};
    VALUE v = call("poly", p);
    EXPECT_TRUE(v.type == V_RATIONAL && qeq(v.v_num, "3"));
    freevalue(&v);
    // and the list is as it was, every level let go
    EXPECT_EQ(a.v[0].v_list->holds, 0);
    EXPECT_EQ(a.v[0].v_list->count, 2);
}

} // namespace
