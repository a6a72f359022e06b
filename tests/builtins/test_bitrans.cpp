// The transcendental builtins through the dispatcher: every row against mpmath
// references (data/bitrans_refs.txt, by gen_bitrans_refs.py) with each part within
// the bound and the result type the row gives; every row's error numbers with their
// texts; bounds of either sign; magnitudes out of range; and the fatal refusals of
// the rational layer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "bitest.h"
#include "support/catch.h"
#include "support/alone.h"
#include "support/confcopy.h"
#include "support/qgmp.h"
#include "support/reftable.h"

using namespace velk;
using namespace velktest;

namespace {

// A row of the table: name, bound, p, re, im, kind, then the real and imaginary
// part of each argument.
struct RefCase {
    const char *name;
    int nargs;
    const char *args[3][2];   // real and imaginary parts
    const char *bound;        // "1e-n", or a fraction; a leading "-" for a negative bound
    int p;                    // the references are R * 10^-p
    const char *re;
    const char *im;
    char kind;                // 'r' rational, 'c' complex, '?' either

    explicit RefCase(const RefRow &r)
        : name(r.c(0)), nargs((int)(r.size() - 6) / 2), args{}, bound(r.c(1)), p(atoi(r.c(2))),
          re(r.c(3)), im(r.c(4)), kind(r[5][0]) {
        for (int i = 0; i < nargs; i++)
            for (int part = 0; part < 2; part++)
                args[i][part] = r.c(6 + 2 * i + part);
    }
};

// The configuration of a test, and no limit on error values.
struct Env {
    ConfCopy cc;
    int64_t savedmax = errmax;
    Env() { errmax = -1; }
    ~Env() { errmax = savedmax; }
};

// "1e-n" or a fraction, either with a sign.
VALUE vbound(const char *s) {
    bool neg = *s == '-';
    const char *t = neg ? s + 1 : s;
    std::string text;
    if (strncmp(t, "1e-", 3) == 0)
        text = "1/1" + std::string(atoi(t + 3), '0');
    else
        text = t;
    return vnum(((neg ? "-" : "") + text).c_str());
}

VALUE varg(const char *re, const char *im) {
    return strcmp(im, "0") == 0 ? vnum(re) : vcom(re, im);
}

MQ refvalue(const char *r, int p) {
    MQ v;
    mpz_set_str(mpq_numref(v.v), r, 10);
    mpz_ui_pow_ui(mpq_denref(v.v), 10, (unsigned long)p);
    mpq_canonicalize(v);
    return v;
}

// "" when got lies within |e| of the reference (which is within 10^-p / 2 of the
// truth, so 10^-p more is allowed), else a description.
std::string checkpart(const char *what, NUMBER *got, const char *ref, int p, mpq_srcptr e) {
    MQ g = tompq(got), d, slack;
    mpq_sub(d, g, refvalue(ref, p));
    mpq_abs(d, d);
    mpz_ui_pow_ui(mpq_denref(slack.v), 10, (unsigned long)p);
    mpz_set_ui(mpq_numref(slack.v), 1);
    mpq_canonicalize(slack);
    mpq_sub(d, d, slack);
    if (mpq_cmp(d, e) <= 0)
        return "";
    MQ ratio;
    mpq_div(ratio, d, e);
    return std::string(what) + " off by " + std::to_string(mpq_get_d(ratio)) + " bounds; ";
}

TEST(BiTrans, EveryRowWithinItsBoundOfMpmath) {
    Env env;
    int failures = 0;
    for (const RefRow &row : reftable("builtins/data/bitrans_refs.txt", 6, 12)) {
        ASSERT_EQ(row.size() % 2, 0u) << row.where << ": an argument without its imaginary part";
        const RefCase c(row);
        Args args;
        for (int i = 0; i < c.nargs; i++)
            args.v.push_back(varg(c.args[i][0], c.args[i][1]));
        args.v.push_back(vbound(c.bound));
        std::string where = row.where + ": " + c.name + "(";
        for (int i = 0; i < c.nargs; i++)
            where += std::string(i ? ", " : "") + c.args[i][0] + (strcmp(c.args[i][1], "0") ? std::string(" + i*") + c.args[i][1] : "");
        where += std::string(", ") + c.bound + "): ";
        VALUE r;
        std::string fatal;
        auto body = [&] { r = call(c.name, args); };
        if (!catching(body, &fatal)) {
            ADD_FAILURE() << where << "stopped with \"" << fatal << "\"";
            failures++;
            continue;
        }
        MQ e = tompq(args.v.back().v_num);
        mpq_abs(e, e);
        std::string msg;
        if (r.type == V_RATIONAL) {
            if (c.kind == 'c')
                msg += "rational where a complex number was due; ";
            msg += checkpart("value", r.v_num, c.re, c.p, e);
            msg += checkpart("imaginary part", &_qzero_, c.im, c.p, e);
        } else if (r.type == V_COMPLEX) {
            if (c.kind == 'r')
                msg += "complex where a rational was due; ";
            if (cisreal(r.v_com))
                msg += "complex with a zero imaginary part; ";
            msg += checkpart("real part", r.v_com->real, c.re, c.p, e);
            msg += checkpart("imaginary part", r.v_com->imag, c.im, c.p, e);
        } else {
            msg += "type " + std::to_string(r.type);
        }
        freevalue(&r);
        if (!msg.empty()) {
            ADD_FAILURE() << where << msg;
            if (++failures > 4000)
                break;
        }
    }
}

} // namespace

namespace {

// The error number of an error value, or 0.
int errnum(const VALUE &v) { return v.type < 0 ? -v.type : 0; }

VALUE callrow(const char *name, std::initializer_list<VALUE> vals) {
    Args a(vals);
    return call(name, a);
}

int errorof(const char *name, std::initializer_list<VALUE> vals) {
    VALUE r = callrow(name, vals);
    int n = errnum(r);
    freevalue(&r);
    return n;
}

std::string text(int n) { return errortable[n - E__BASE]; }

// One row's error numbers: E for a bad bound, A for a bad argument, F for no
// result (0 for none) with an argument that reaches it ("" where nothing does:
// the reciprocal functions refuse zero as fatal before), and the texts of the
// message table.
struct ERRROW {
    const char *name;
    int e, a, f;
    const char *etext, *atext, *ftext;
    const char *fre, *fim;   // an argument without a result
};

// pi/2 to 19 places: its cosine is below the default bound, so gd(i x) has none.
#define HALFPI "7853981633974483096/5000000000000000000"

const ERRROW errrows[] = {
    {"acos", 10264, 10265, 0, "Bad epsilon for acos", "Bad argument for acos", "", "", ""},
    {"acosh", 10276, 10277, 0, "Bad epsilon for acosh", "Bad argument for acosh", "", "", ""},
    {"acot", 10268, 10269, 10452, "Bad epsilon for acot", "Bad argument for acot",
     "Invalid value for calculating acot", "0", "1"},
    {"acoth", 10280, 10281, 10456, "Bad epsilon for acoth", "Bad argument for acoth",
     "Invalid value for calculating acot", "1", "0"},
    {"acsc", 10272, 10273, 10454, "Bad epsilon for acsc", "Bad argument for acsc",
     "Invalid value for calculating acsc", "", ""},
    {"acsch", 10284, 10285, 10458, "Bad epsilon for acsch", "Bad argument for acsch",
     "Invalid value for calculating acsc", "", ""},
    {"asec", 10270, 10271, 10453, "Bad epsilon for asec", "Bad argument for asec",
     "Invalid value for calculating asec", "", ""},
    {"asech", 10282, 10283, 10457, "Bad epsilon for asech", "Bad argument for asech",
     "Invalid value for calculating asec", "", ""},
    {"asin", 10262, 10263, 0, "Bad epsilon for asin", "Bad argument for asin", "", "", ""},
    {"atanh", 10278, 10279, 10455, "Bad epsilon for atanh", "Bad argument for atanh",
     "Invalid value for calculating atan", "-1", "0"},
    {"asinh", 10274, 10275, 0, "Bad epsilon for asin", "Bad argument for asinh", "", "", ""},
    {"atan", 10266, 10267, 10451, "Bad epsilon for atan", "Bad argument for atan",
     "Invalid value for calculating atan", "0", "-1"},
    {"cos", 10137, 10138, 10339, "Bad epsilon for cos", "Bad first argument for cos",
     "Too-large im(argument) for cos", "1", "1099511627776"},
    {"sin", 10139, 10140, 10338, "Bad epsilon for sin", "Bad first argument for sin",
     "Too-large im(argument) for sin", "1", "-1099511627776"},
    {"cosh", 10252, 10253, 10337, "Bad epsilon for cosh", "Bad argument for cosh",
     "Too-large re(argument) for cosh", "1099511627776", "0"},
    {"sinh", 10250, 10251, 10336, "Bad epsilon for sinh", "Bad argument for sinh",
     "Too-large re(argument) for sinh", "-1099511627776", "0"},
    {"exp", 10051, 10052, 10335, "Non-real epsilon for exp", "Bad first argument for exp",
     "Too-large re(argument) for exp", "1099511627776", "0"},
    {"gd", 10286, 10287, 10340, "Bad epsilon for gd", "Bad argument for gd",
     "Infinite or too-large result for gd", "0", HALFPI},
    {"agd", 10288, 10289, 10341, "Bad epsilon for agd", "Bad argument for agd",
     "Infinite or too-large result for agd", HALFPI, "0"},
    {"tan", 10242, 10243, 10435, "Bad epsilon for tan", "Bad argument for tan",
     "Invalid value for calculating the sin numerator for tan", "1", "1099511627776"},
    {"cot", 10244, 10245, 10437, "Bad epsilon for cot", "Bad argument for cot",
     "Invalid value for calculating the sin numerator for cot", "1", "1099511627776"},
    {"tanh", 10254, 10255, 10441, "Bad epsilon for tanh", "Bad argument for tanh",
     "Invalid value for calculating the sinh numerator for tanh", "1099511627776", "1"},
    {"coth", 10256, 10257, 10443, "Bad epsilon for coth", "Bad argument for coth",
     "Invalid value for calculating the sinh numerator for coth", "1099511627776", "1"},
    {"sec", 10246, 10247, 10439, "Bad epsilon for sec", "Bad argument for sec",
     "Invalid value for calculating the cos reciprocal for sec", "1", "1099511627776"},
    {"csc", 10248, 10249, 10440, "Bad epsilon for csc", "Bad argument for csc",
     "Invalid value for calculating the sin reciprocal for csc", "1", "1099511627776"},
    {"sech", 10258, 10259, 10445, "Bad epsilon for sech", "Bad argument for sech",
     "Invalid value for calculating the cosh reciprocal for sech", "1099511627776", "1"},
    {"csch", 10260, 10261, 10446, "Bad epsilon for csch", "Bad argument for csch",
     "Invalid value for calculating the sinh reciprocal for csch", "1099511627776", "1"},
    {"ln", 10183, 10184, 0, "Bad epsilon argument for ln", "Non-numeric first argument for ln",
     "", "", ""},
    {"log", 10412, 10413, 0, "Bad epsilon argument for log", "Non-numeric first argument for log",
     "", "", ""},
    {"arg", 10142, 10143, 0, "Bad epsilon for arg", "Bad first argument for arg", "", "", ""},
};

TEST(BiTrans, EveryRowsErrorNumbersAndTexts) {
    if (!velktest::alone())   // the pole cases need the bound a process has before start-up
        return;
    Env env;
    for (const ERRROW &r : errrows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(text(r.e), r.etext);
        EXPECT_EQ(text(r.a), r.atext);
        // A bound that is not a rational; and zero, which ln and log hand on.
        EXPECT_EQ(errorof(r.name, {vnum("1/2"), vstr("a")}), r.e);
        EXPECT_EQ(errorof(r.name, {vnum("1/2"), vcom("1", "1")}), r.e);
        if (strcmp(r.name, "ln") != 0 && strcmp(r.name, "log") != 0) {
            EXPECT_EQ(errorof(r.name, {vnum("1/2"), vnum("0")}), r.e);
        }
        // A bad bound is reported before a bad argument.
        EXPECT_EQ(errorof(r.name, {vstr("x"), vnull()}), r.e);
        EXPECT_EQ(errorof(r.name, {vstr("x")}), r.a);
        EXPECT_EQ(errorof(r.name, {vnull(), vnum("1/10000000000")}), r.a);
        if (r.f) {
            EXPECT_EQ(text(r.f), r.ftext);
        }
        if (*r.fre) {
            EXPECT_EQ(errorof(r.name, {varg(r.fre, r.fim)}), r.f) << r.fre << " " << r.fim;
        }
    }
    // The rows whose own numbers come from other argument checks.
    EXPECT_EQ(text(10144), "Non-real argument for polar");
    EXPECT_EQ(text(10145), "Bad epsilon for polar");
    EXPECT_EQ(errorof("polar", {vcom("0", "1"), vnum("1")}), 10144);
    EXPECT_EQ(errorof("polar", {vnum("1"), vstr("a")}), 10144);
    EXPECT_EQ(errorof("polar", {vnum("1"), vnum("1"), vnum("-1/10000000000")}), 10145);
    EXPECT_EQ(errorof("polar", {vnum("1"), vnum("1"), vnum("0")}), 10145);
    EXPECT_EQ(errorof("polar", {vnum("1"), vnum("1"), vstr("a")}), 10145);
    // A bad pair is reported before a bad bound.
    EXPECT_EQ(errorof("polar", {vstr("a"), vnum("1"), vnum("0")}), 10144);
    EXPECT_EQ(text(10414), "Cannot calculate log for this value");
    EXPECT_EQ(text(E_DIVBYZERO), "Division by zero");
}

// The poles at zero are error values; the functions that are finite there are
// rationals.
TEST(BiTrans, ZeroAndThePoles) {
    Env env;
    for (const char *name : {"cot", "coth", "csc", "csch"}) {
        EXPECT_EQ(errorof(name, {vnum("0")}), E_DIVBYZERO) << name;
        EXPECT_EQ(errorof(name, {vcom("0", "0")}), E_DIVBYZERO) << name;
    }
    struct { const char *name, *value; } finite[] = {
        {"tan", "0"}, {"sec", "1"}, {"tanh", "0"}, {"sech", "1"}, {"sin", "0"}, {"cos", "1"},
        {"gd", "0"}, {"agd", "0"}, {"exp", "1"}, {"atan", "0"}, {"asin", "0"}, {"asinh", "0"},
    };
    for (auto &f : finite) {
        VALUE r = callrow(f.name, {vnum("0")});
        ASSERT_EQ(r.type, V_RATIONAL) << f.name;
        EXPECT_TRUE(qeq(r.v_num, f.value)) << f.name;
        freevalue(&r);
    }
    // gd and agd answer zero with the shared zero itself.
    VALUE r = callrow("gd", {vnum("0")});
    EXPECT_EQ(r.v_num, &_qzero_);
    freevalue(&r);
}

// Where the real function has no value the complex one answers; complex results
// whose imaginary part is zero come back as rationals.
TEST(BiTrans, ResultTypes) {
    Env env;
    VALUE r = callrow("acos", {vnum("2")});
    EXPECT_EQ(r.type, V_COMPLEX);
    freevalue(&r);
    r = callrow("acos", {vnum("1/2"), vnum("1/10000000000")});
    EXPECT_EQ(r.type, V_RATIONAL);
    freevalue(&r);
    // a complex value whose imaginary part is zero, as only C code can make one
    for (const char *name : {"cos", "sin", "exp", "cosh", "tan", "sec", "ln", "atan"}) {
        r = callrow(name, {vcom("2", "0")});
        EXPECT_EQ(r.type, V_RATIONAL) << name;
        freevalue(&r);
    }
    r = callrow("ln", {vnum("-1")});
    EXPECT_EQ(r.type, V_COMPLEX);
    freevalue(&r);
    r = callrow("log", {vnum("100")});
    ASSERT_EQ(r.type, V_RATIONAL);
    EXPECT_TRUE(qeq(r.v_num, "2"));
    freevalue(&r);
    r = callrow("polar", {vnum("1"), vnum("0")});
    ASSERT_EQ(r.type, V_RATIONAL);
    EXPECT_TRUE(qeq(r.v_num, "1"));
    freevalue(&r);
    for (const char *a : {"0", "3"}) {
        r = callrow("arg", {vnum(a)});
        ASSERT_EQ(r.type, V_RATIONAL);
        EXPECT_TRUE(qiszero(r.v_num));
        freevalue(&r);
    }
    r = callrow("arg", {vcom("0", "0")});
    EXPECT_TRUE(r.type == V_RATIONAL && qiszero(r.v_num));
    freevalue(&r);
}

// The size of a bound is its magnitude, also for the rows that take rationals only.
TEST(BiTrans, NegativeBounds) {
    Env env;
    Args h{vnum("3"), vnum("4"), vnum("-1")};
    VALUE r = call("hypot", h);
    EXPECT_TRUE(qeq(r.v_num, "5"));
    freevalue(&r);
    Args l{vnum("3/5"), vnum("-1/10000000000")};
    r = call("ltol", l);
    EXPECT_TRUE(qeq(r.v_num, "4/5"));
    freevalue(&r);
    const char *pi10 = "314159265359/100000000000";   // pi to 1e-11, within 1e-10 of the result
    Args p{vnum("-1/10000000000")};
    r = call("pi", p);
    MQ d = tompq(r.v_num), ref(pi10);
    mpq_sub(d, d, ref);
    EXPECT_LT(mpq_get_d(d) < 0 ? -mpq_get_d(d) : mpq_get_d(d), 1.1e-10);
    freevalue(&r);
    r = callrow("arg", {vnum("-5"), vnum("-1/10000000000")});
    d = tompq(r.v_num);
    mpq_sub(d, d, ref);
    EXPECT_LT(mpq_get_d(d) < 0 ? -mpq_get_d(d) : mpq_get_d(d), 1.1e-10);
    freevalue(&r);
}

// Without a bound the configuration's epsilon applies, also to the numeric rows
// the dispatcher appends it to.
TEST(BiTrans, TheDefaultBound) {
    Env env;
    NUMBER *old = env.cc.c.epsilon;
    env.cc.c.epsilon = toq("1/1000");
    for (const char *name : {"sin", "exp", "ln", "tan", "atan2"}) {
        Args a{vnum("1/3")}, b{vnum("1/3"), vnum("1/1000")};
        if (strcmp(name, "atan2") == 0) {
            a.v.push_back(vnum("1"));
            b.v.insert(b.v.begin() + 1, vnum("1"));
        }
        VALUE x = call(name, a), y = call(name, b);
        EXPECT_EQ(comparevalue(&x, &y), 0) << name;
        freevalue(&x);
        freevalue(&y);
    }
    qrelease(env.cc.c.epsilon);
    env.cc.c.epsilon = old;
}

// Refusals of the rational layer stay fatal: a zero bound of ln and log, the
// logarithm of zero, a leg longer than the hypotenuse.
TEST(BiTrans, FatalRefusals) {
    Env env;
    for (const char *name : {"ln", "log"}) {
        for (const char *x : {"2", "-1", "1/3"}) {
            Args a{vnum(x), vnum("0")};
            EXPECT_EQ(fatalof([&] { call(name, a); }), "logarithm of 0") << name << " " << x;
        }
    }
    Args z{vnum("0")};
    EXPECT_EQ(fatalof([&] { call("ln", z); }), "logarithm of zero");
    EXPECT_EQ(fatalof([&] { call("log", z); }), "logarithm of zero");
    // the reciprocal functions take the reciprocal first
    for (const char *name : {"asec", "acsc", "asech", "acsch", "acoth"}) {
        Args a{vnum("0")};
        EXPECT_EQ(fatalof([&] { call(name, a); }), "Division by zero") << name;
    }
    Args l{vnum("2")};
    EXPECT_EQ(fatalof([&] { call("ltol", l); }), "Leg too large in legtoleg");
    Args s{vstr("a")};
    EXPECT_EQ(fatalof([&] { call("ltol", s); }), "Non-real argument for builtin function ltol");
    Args p{vnum("0")};
    EXPECT_EQ(fatalof([&] { call("pi", p); }), "zero epsilon value for pi");
}

} // namespace
