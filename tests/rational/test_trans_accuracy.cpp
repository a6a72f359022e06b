// Every transcendental function against references computed far beyond the bound
// (data/trans_refs.txt, by gen_trans_refs.py): each part of each result lies within
// the bound of the true value, and where the function ends by rounding to the bound
// it is a multiple of it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "rational/cmath.h"
#include "support/catch.h"
#include "support/qgmp.h"
#include "support/reftable.h"

using namespace velk;
using namespace velktest;

namespace {

// A row of the table: name, bound, p, re, im, then up to four arguments.
struct RefCase {
    const char *name;
    const char *args[4];   // "" for none
    const char *bound;     // "d:n" for 10^-n, "b:n" for 2^-n
    int p;                 // the reference is R * 10^-p
    const char *re;
    const char *im;

    explicit RefCase(const RefRow &r)
        : name(r.c(0)), args{"", "", "", ""}, bound(r.c(1)), p(atoi(r.c(2))), re(r.c(3)), im(r.c(4)) {
        for (size_t i = 5; i < r.size(); i++)
            args[i - 5] = r.c(i);
    }
};

// A result: the two parts (imaginary zero for a real function), or none.
struct Out {
    NUMBER *re = nullptr, *im = nullptr;
    bool none = false;
};

using Fn = std::function<void(NUMBER **a, NUMBER *e, Out *o)>;

void fromq(NUMBER *r, Out *o) {
    if (r == nullptr) {
        o->none = true;
        return;
    }
    o->re = r;
    o->im = qretain(&_qzero_);
}

void fromc(COMPLEX *c, Out *o) {
    if (c == nullptr) {
        o->none = true;
        return;
    }
    o->re = qretain(c->real);
    o->im = qretain(c->imag);
    comfree(c);
}

// Functions and whether they end by rounding to a multiple of the bound.
struct Entry {
    Fn fn;
    bool rounded;
};

std::map<std::string, Entry> &table() {
    static std::map<std::string, Entry> t;
    if (!t.empty())
        return t;
    using Q1 = NUMBER *(*)(NUMBER *, NUMBER *);
    const std::pair<const char *, Q1> q1[] = {
        {"sin", qsin}, {"cos", qcos}, {"tan", qtan}, {"cot", qcot}, {"sec", qsec},
        {"csc", qcsc}, {"asin", qasin}, {"acos", qacos}, {"atan", qatan}, {"acot", qacot},
        {"asec", qasec}, {"acsc", qacsc}, {"exp", qexp}, {"ln", qln}, {"log", qlog},
        {"cosh", qcosh}, {"sinh", qsinh}, {"tanh", qtanh}, {"coth", qcoth}, {"sech", qsech},
        {"csch", qcsch}, {"acosh", qacosh}, {"asinh", qasinh}, {"atanh", qatanh},
        {"asech", qasech}, {"acsch", qacsch}, {"acoth", qacoth},
    };
    for (auto &[n, f] : q1)
        t[n] = {[f](NUMBER **a, NUMBER *e, Out *o) { fromq(f(a[0], e), o); }, true};
    using C1 = COMPLEX *(*)(COMPLEX *, NUMBER *);
    const std::pair<const char *, C1> c1[] = {
        {"c_exp", c_exp}, {"c_ln", c_ln}, {"c_log", c_log}, {"c_cos", c_cos},
        {"c_sin", c_sin}, {"c_asin", c_asin}, {"c_acos", c_acos}, {"c_asec", c_asec},
        {"c_acsc", c_acsc}, {"c_asinh", c_asinh}, {"c_acosh", c_acosh},
        {"c_asech", c_asech}, {"c_acsch", c_acsch}, {"c_gd", c_gd}, {"c_agd", c_agd},
        {"c_cosh", c_cosh}, {"c_sinh", c_sinh}, {"c_atan", c_atan}, {"c_acot", c_acot},
        {"c_atanh", c_atanh}, {"c_acoth", c_acoth},
    };
    // these halve a sum or a logarithm after its rounding
    const char *halved[] = {"c_cosh", "c_sinh", "c_atan", "c_acot", "c_atanh", "c_acoth"};
    for (auto &[n, f] : c1) {
        bool rounded = true;
        for (const char *h : halved)
            rounded = rounded && strcmp(h, n) != 0;
        t[n] = {[f](NUMBER **a, NUMBER *e, Out *o) {
                    COMPLEX *z = qqtoc(a[0], a[1]);
                    fromc(f(z, e), o);
                    comfree(z);
                },
                rounded};
    }
    t["c_sqrt"] = {[](NUMBER **a, NUMBER *e, Out *o) {
                       COMPLEX *z = qqtoc(a[0], a[1]);
                       fromc(c_sqrt(z, e, 24), o);
                       comfree(z);
                   },
                   true};
    t["c_root"] = {[](NUMBER **a, NUMBER *e, Out *o) {
                       COMPLEX *z = qqtoc(a[0], a[1]);
                       fromc(c_root(z, a[2], e), o);
                       comfree(z);
                   },
                   true};
    t["c_polar"] = {[](NUMBER **a, NUMBER *e, Out *o) { fromc(c_polar(a[0], a[1], e), o); }, true};
    t["c_power"] = {[](NUMBER **a, NUMBER *e, Out *o) {
                        COMPLEX *z = qqtoc(a[0], a[1]), *w = qqtoc(a[2], a[3]);
                        fromc(c_power(z, w, e), o);
                        comfree(z);
                        comfree(w);
                    },
                    true};
    t["atan2"] = {[](NUMBER **a, NUMBER *e, Out *o) { fromq(qatan2(a[0], a[1], e), o); }, true};
    t["power"] = {[](NUMBER **a, NUMBER *e, Out *o) { fromq(qpower(a[0], a[1], e), o); }, true};
    t["root"] = {[](NUMBER **a, NUMBER *e, Out *o) { fromq(qroot(a[0], a[1], e), o); }, true};
    t["pi"] = {[](NUMBER **, NUMBER *e, Out *o) { fromq(qpi(e), o); }, true};
    return t;
}

NUMBER *parsebound(const char *s) {
    long n = atol(s + 2);
    return s[0] == 'd' ? qtenpow(-n) : qbitvalue(-n);
}

// R * 10^-p
MQ refvalue(const char *r, int p) {
    MQ v;
    M num, den;
    mpz_set_str(num, r, 10);
    mpz_ui_pow_ui(den, 10, (unsigned long)p);
    mpz_set(mpq_numref(v.v), num);
    mpz_set(mpq_denref(v.v), den);
    mpq_canonicalize(v);
    return v;
}

struct Call {
    const Fn *fn;
    NUMBER **args;
    NUMBER *e;
    Out out;
};

// |got - ref| + 10^-p <= e (the reference is within 10^-p / 2 of the truth), and a
// multiple of e when required. Returns a description of the failure, or "".
std::string checkpart(const char *what, NUMBER *got, const char *ref, int p, mpq_srcptr e,
                      bool rounded) {
    MQ g = tompq(got), r = refvalue(ref, p), d, slack;
    mpq_sub(d, g, r);
    mpq_abs(d, d);
    mpz_ui_pow_ui(mpq_denref(slack.v), 10, (unsigned long)p);
    mpz_set_ui(mpq_numref(slack.v), 1);
    mpq_canonicalize(slack);
    mpq_add(d, d, slack);
    std::string msg;
    if (mpq_cmp(d, e) > 0) {
        MQ ratio;
        mpq_div(ratio, d, e);
        msg += std::string(what) + " off by " + std::to_string(mpq_get_d(ratio)) + " bounds; ";
    }
    if (rounded) {
        MQ k;
        mpq_div(k, g, e);
        if (mpz_cmp_ui(mpq_denref(k.v), 1) != 0)
            msg += std::string(what) + " is not a multiple of the bound; ";
    }
    return msg;
}

// Checks the cases whose references have from minp to maxp places.
int checkrefs(int minp, int maxp, std::map<std::string, int> *counts) {
    int failures = 0;
    for (const RefRow &row : reftable("rational/data/trans_refs.txt", 5, 9)) {
        const RefCase c(row);
        if (c.p < minp || c.p > maxp)
            continue;
        auto it = table().find(c.name);
        if (it == table().end()) {
            ADD_FAILURE() << "no function " << c.name;
            failures++;
            continue;
        }
        NUMBER *args[4] = {nullptr, nullptr, nullptr, nullptr};
        for (int i = 0; i < 4; i++)
            args[i] = toq(c.args[i][0] ? c.args[i] : "0");
        Call call{&it->second.fn, args, parsebound(c.bound), {}};
        std::string fatal;
        auto body = [&call]() { (*call.fn)(call.args, call.e, &call.out); };
        bool ok = catching(body, &fatal);
        std::string where = row.where + ": " + c.name + "(" + c.args[0] + ", " + c.args[1] + ", " +
                            c.args[2] + ", " + c.args[3] + ") bound " + c.bound + ": ";
        std::string msg;
        if (!ok) {
            msg = "stopped with \"" + fatal + "\"";
        } else if (strcmp(c.re, "none") == 0) {
            if (!call.out.none)
                msg = "has a result where none exists";
        } else if (call.out.none) {
            msg = "gave no result";
        } else {
            MQ e = tompq(call.e);
            msg = checkpart("real part", call.out.re, c.re, c.p, e, it->second.rounded) +
                  checkpart("imaginary part", call.out.im, c.im, c.p, e, it->second.rounded);
            EXPECT_TRUE(qvalid(call.out.re) && qvalid(call.out.im)) << where;
        }
        if (!msg.empty()) {
            ADD_FAILURE() << where << msg;
            failures++;
        }
        (*counts)[c.name]++;
        if (call.out.re)
            qrelease(call.out.re);
        if (call.out.im)
            qrelease(call.out.im);
        qrelease(call.e);
        for (NUMBER *a : args)
            qrelease(a);
    }
    return failures;
}

TEST(TransAccuracy, WithinBoundOfReferences) {
    std::map<std::string, int> counts;
    EXPECT_EQ(checkrefs(0, 5000, &counts), 0);
    // every function of the table was exercised
    for (auto &[name, entry] : table())
        EXPECT_GT(counts[name], 0) << name;
}

// 10,000 and 20,000 digits, where the logarithm's series runs to thousands of
// terms: it and everything that builds on it stay within the bound.
TEST(TransAccuracy, LogarithmFamilyAtTenThousandDigits) {
    std::map<std::string, int> counts;
    EXPECT_EQ(checkrefs(5001, 15000, &counts), 0);
    EXPECT_GE(counts.size(), 15u);
}

TEST(TransAccuracy, LogarithmFamilyAtTwentyThousandDigits) {
    std::map<std::string, int> counts;
    EXPECT_EQ(checkrefs(15001, 30000, &counts), 0);
    EXPECT_GE(counts.size(), 4u);
}

} // namespace
