// The rows whose handler is a rational function, called through the dispatcher
// against the function called directly on the same random arguments: equal
// results, or the same fatal message, and the arguments only borrowed.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bitest.h"
#include "support/confcopy.h"
#include "support/qgmp.h"

using namespace velk;
using namespace velktest;

namespace {

typedef std::mt19937_64 Rng;

// Draws uniformly from the closed range lo..hi, both ends included, so pick(r, 0, 1) serves as a
// coin and pick(r, 0, 15) == 0 as a one-in-sixteen chance.
long pick(Rng &r, long lo, long hi) {
    return std::uniform_int_distribution<long>(lo, hi)(r);
}

// A decimal string of 1 to maxlen digits whose first digit is 1 to 9, so there is never a leading
// zero; for example, maxlen 3 may give "407" but never "07".
std::string digits(Rng &r, int maxlen) {
    int n = (int)pick(r, 1, maxlen);
    std::string s(1, (char)('1' + pick(r, 0, 8)));
    for (int i = 1; i < n; i++)
        s += (char)('0' + pick(r, 0, 9));
    return s;
}

// Gives "0" about one time in sixteen; otherwise a nonzero digit string, negated half the time
// when neg allows it.
std::string integer(Rng &r, int maxlen = 30, bool neg = true) {
    if (pick(r, 0, 15) == 0)
        return "0";
    std::string s = digits(r, maxlen);
    if (neg && pick(r, 0, 1))
        s.insert(s.begin(), '-');
    return s;
}

// A plain integer one time in four; otherwise n/d, where d has no leading zero and so is at least
// 1. The text need not be in lowest terms, as in "4/6".
std::string rational(Rng &r, int maxlen = 30) {
    std::string n = integer(r, maxlen);
    return pick(r, 0, 3) == 0 ? n : n + "/" + digits(r, maxlen);
}

std::string small(Rng &r, long lo, long hi) { return std::to_string(pick(r, lo, hi)); }

// A positive odd integer: the last digit becomes '1' + 2k for k in 0..4, that is 1, 3, 5, 7 or 9.
// A one-digit string therefore stays nonzero.
std::string oddpos(Rng &r, int maxlen = 25) {
    std::string s = digits(r, maxlen);
    s.back() = (char)('1' + 2 * pick(r, 0, 4));
    return s;
}

// Copies the decimal text GMP allocated for q, then frees GMP's buffer.
std::string text(mpq_srcptr q) {
    char *s = mpq_get_str(nullptr, 10, q);
    std::string out(s);
    free(s);
    return out;
}

// An epsilon of the form 1/2^k for k from 1 to 60; k = 3 gives "1/8".
std::string eps(Rng &r) { return "1/" + std::to_string(1L << pick(r, 1, 60)); }

typedef std::vector<std::string> TEXTS;

// One dispatcher row under test: the builtin's name, a generator of argument texts, and the
// rational function called with the arguments in the same order.
struct WIRED {
    const char *name;
    std::function<TEXTS(Rng &)> args;
    std::function<NUMBER *(NUMBER **)> direct;   // given epsilon when the call omits it
};

const WIRED wired[] = {
    {"atan2",
     [](Rng &r) {
         // When the epsilon is left out, the test appends the configured epsilon before the direct
         // call, so q[2] is always set.
         TEXTS t{rational(r), rational(r)};
         if (pick(r, 0, 1))
             t.push_back(eps(r));
         return t;
     },
     [](NUMBER **q) { return qatan2(q[0], q[1], q[2]); }},
    {"hypot",
     [](Rng &r) {
         TEXTS t{rational(r, 12), rational(r, 12)};
         if (pick(r, 0, 1))
             t.push_back(eps(r));
         return t;
     },
     [](NUMBER **q) { return qhypot(q[0], q[1], q[2]); }},
    {"pi", [](Rng &r) { return pick(r, 0, 1) ? TEXTS{eps(r)} : TEXTS{}; },
     [](NUMBER **q) { return qpi(q[0]); }},
    {"den", [](Rng &r) { return TEXTS{rational(r)}; }, [](NUMBER **q) { return qden(q[0]); }},
    {"num", [](Rng &r) { return TEXTS{rational(r)}; }, [](NUMBER **q) { return qnum(q[0]); }},
    {"int", [](Rng &r) { return TEXTS{rational(r)}; }, [](NUMBER **q) { return qint(q[0]); }},
    {"frac", [](Rng &r) { return TEXTS{rational(r)}; }, [](NUMBER **q) { return qfrac(q[0]); }},
    {"sgn", [](Rng &r) { return TEXTS{rational(r)}; }, [](NUMBER **q) { return qsign(q[0]); }},
    {"fib", [](Rng &r) { return TEXTS{small(r, -60, 500)}; },
     [](NUMBER **q) { return bi_fib(q[0]); }},
    {"frem",
     [](Rng &r) {
         // a carries some powers of b, so that there are factors to remove
         long b = pick(r, -12, 12);
         // Builds a = n * b^k for k in 0..6 by multiplying in place. For example, n = 7, b = -2
         // and k = 2 give a = 28. With b = 0 and k > 0, a becomes 0.
         MQ a(integer(r, 20).c_str()), f(std::to_string(b).c_str());
         for (long k = pick(r, 0, 6); k > 0; k--)
             mpq_mul(a, a, f);
         return TEXTS{text(a), std::to_string(b)};
     },
     [](NUMBER **q) { return bi_frem(q[0], q[1]); }},
    {"gcdrem", [](Rng &r) { return TEXTS{integer(r), integer(r, 10)}; },
     [](NUMBER **q) { return bi_gcdrem(q[0], q[1]); }},
    {"lfactor", [](Rng &r) { return TEXTS{integer(r, 20), small(r, -2, 60)}; },
     [](NUMBER **q) { return bi_lfactor(q[0], q[1]); }},
    {"iroot", [](Rng &r) { return TEXTS{integer(r, 40, pick(r, 0, 9) == 0), small(r, -1, 9)}; },
     [](NUMBER **q) { return bi_iroot(q[0], q[1]); }},
    {"isqrt", [](Rng &r) { return TEXTS{pick(r, 0, 9) ? integer(r, 40, false) : rational(r)}; },
     [](NUMBER **q) { return bi_isqrt(q[0]); }},
    {"jacobi", [](Rng &r) { return TEXTS{integer(r), pick(r, 0, 9) ? oddpos(r) : integer(r)}; },
     [](NUMBER **q) { return bi_jacobi(q[0], q[1]); }},
    {"lcmfact", [](Rng &r) { return TEXTS{small(r, -3, 300)}; },
     [](NUMBER **q) { return bi_lcmfact(q[0]); }},
    {"pfact", [](Rng &r) { return TEXTS{small(r, -3, 300)}; },
     [](NUMBER **q) { return bi_pfact(q[0]); }},
    {"minv", [](Rng &r) { return TEXTS{integer(r), integer(r)}; },
     [](NUMBER **q) { return bi_minv(q[0], q[1]); }},
    {"perm", [](Rng &r) { return TEXTS{small(r, -2, 80), small(r, -2, 80)}; },
     [](NUMBER **q) { return bi_perm(q[0], q[1]); }},
    {"pmod",
     [](Rng &r) {
         // The exponent may be negative only about one time in ten, through the neg flag of
         // integer.
         std::string c = integer(r);   // 0: a plain power, kept small
         return TEXTS{integer(r), c == "0" ? small(r, 0, 40) : integer(r, 8, pick(r, 0, 9) == 0), c};
     },
     [](NUMBER **q) { return bi_pmod(q[0], q[1], q[2]); }},
    {"rcin", [](Rng &r) { return TEXTS{integer(r), oddpos(r)}; },
     [](NUMBER **q) { return qredcin(q[0], q[1]); }},
    {"rcout", [](Rng &r) { return TEXTS{integer(r), oddpos(r)}; },
     [](NUMBER **q) { return bi_rcout(q[0], q[1]); }},
    {"rcmul", [](Rng &r) { return TEXTS{integer(r), integer(r), oddpos(r)}; },
     [](NUMBER **q) { return bi_rcmul(q[0], q[1], q[2]); }},
    {"rcsq", [](Rng &r) { return TEXTS{integer(r), oddpos(r)}; },
     [](NUMBER **q) { return bi_rcsq(q[0], q[1]); }},
    {"rcpow", [](Rng &r) { return TEXTS{integer(r), small(r, 0, 5000), oddpos(r)}; },
     [](NUMBER **q) { return bi_rcpow(q[0], q[1], q[2]); }},
};

// The outcome of one call: the result's text or the fatal message.
std::string outcome(const std::function<NUMBER *()> &fn) {
    // fatalof reports "<returned>" when the call comes back normally. The "fatal: " prefix keeps a
    // fatal message from ever matching a numeric result's text. A returned result is checked,
    // turned to text, and its link dropped.
    NUMBER *q = nullptr;
    std::string msg = fatalof([&] { q = fn(); });
    if (msg != "<returned>")
        return "fatal: " + msg;
    std::string s = qstr(q);
    EXPECT_TRUE(qvalid(q));
    qrelease(q);
    return s;
}

TEST(WiredRows, AgreeWithTheRationalFunctions) {
    ConfCopy cc;
    // A fixed seed, so every run draws the same arguments and any mismatch can be reproduced.
    Rng rng(20240518);
    for (const WIRED &w : wired) {
        long index = findbuiltin(w.name);
        ASSERT_GE(index, 0) << w.name;
        const BUILTINENTRY &b = builtintable[index];
        // Only rows with a rational handler form take part; a row without one would not test the
        // wired path.
        ASSERT_NE(b.b_numfunc.form, HF_NONE) << w.name;
        for (int round = 0; round < 60; round++) {
            TEXTS t = w.args(rng);
            Args args;
            for (const std::string &s : t)
                args.v.push_back(vnum(s.c_str()));
            // Link counts taken before the call show whether the dispatcher kept any argument.
            std::vector<long> links;
            for (VALUE &v : args.v)
                links.push_back(v.v_num->links);
            std::string got = outcome([&] {
                VALUE r = callbuiltin(index, args.count(), args.top());
                EXPECT_EQ(r.type, V_RATIONAL);
                return r.v_num;
            });
            // Borrowed: the call keeps no link but the one of a cache: the
            // Montgomery cache holds a modulus, the pi cache its error bound.
            bool caches = std::string(w.name) == "pi" || std::string(w.name) == "atan2" ||
                          w.name[0] == 'r';
            // Only the last argument of a caching row may gain one link, for example rcmul's
            // modulus or pi's epsilon. Every other argument must end with the count it started
            // with.
            for (size_t i = 0; i < args.v.size(); i++) {
                bool cached = caches && i + 1 == args.v.size();
                EXPECT_LE(args.v[i].v_num->links - links[i], cached ? 1 : 0)
                    << w.name << " argument " << i << " kept";
            }
            std::vector<NUMBER *> q;
            for (VALUE &v : args.v)
                q.push_back(v.v_num);
            // Mirrors what the dispatcher supplies for an omitted epsilon. For example, pi called
            // with no arguments gives q = {epsilon}, and atan2 with two gives a third entry.
            if ((b.b_flags & BF_EPSILON) && (int)q.size() < b.b_maxargs)
                q.push_back(cc.c.epsilon);
            // The direct call runs after the dispatched one on the same NUMBERs, so both see the
            // same cache state.
            std::string want = outcome([&] { return w.direct(q.data()); });
            EXPECT_EQ(got, want) << w.name << " " << ::testing::PrintToString(t);
        }
    }
}

// A coarse epsilon reaches atan2, hypot and pi when the call leaves it out.
TEST(WiredRows, OmittedEpsilonIsTheCurrentOne) {
    ConfCopy cc;
    Args a{vnum("1"), vnum("2")};
    Args p;
    std::string fine = outcome([&] { VALUE r = call("atan2", a); return r.v_num; });
    std::string finepi = outcome([&] { VALUE r = call("pi", p); return r.v_num; });
    // With epsilon 1/100, the expected results below are pi = 157/50 (3.14) and hypot(1, 1) =
    // 141/100 (1.41).
    cc.c.epsilon = toq("1/100");
    std::string coarse = outcome([&] { VALUE r = call("atan2", a); return r.v_num; });
    EXPECT_NE(fine, coarse);
    EXPECT_EQ(coarse, outcome([&] { return qatan2(a.v[0].v_num, a.v[1].v_num, cc.c.epsilon); }));
    EXPECT_EQ(outcome([&] { VALUE r = call("pi", p); return r.v_num; }), "157/50");
    EXPECT_NE(finepi, "157/50");
    Args h{vnum("1"), vnum("1")};
    EXPECT_EQ(outcome([&] { VALUE r = call("hypot", h); return r.v_num; }), "141/100");
    Args e{vnum("1"), vnum("2"), vnum("1/100")};
    // An explicit epsilon of 1/100 must give the same result as the omitted one while the
    // configuration holds 1/100.
    EXPECT_EQ(outcome([&] { VALUE r = call("atan2", e); return r.v_num; }), coarse);
    // Releases the number made by toq that was stored in the configuration copy.
    qrelease(cc.c.epsilon);
}

} // namespace
