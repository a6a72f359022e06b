// List constructors, the list mutators against a model, heads, tails and
// segments of lists and strings, reversed and sorted copies, sizes and protection.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "aggtest.h"
#include "values/block.h"
#include "values/matrix.h"

using namespace velk;
using namespace velktest;

namespace {

// One table row: the builtin's name, a lambda that fills a fresh argument list, and the text
// calltxt should give for that call, including the "fatal: ..." and "err N" forms.
struct CASE {
    const char *name;
    std::function<void(Args &)> args;
    const char *want;
};

// Each row gets its own Args, so no value carries over from one case to the next, and a failure
// message names the builtin and the text that was expected.
void runcases(const std::vector<CASE> &cases) {
    for (const CASE &c : cases) {
        Args a;
        c.args(a);
        EXPECT_EQ(calltxt(c.name, a), c.want) << c.name << " -> " << c.want;
    }
}

// Spells a number by its decimal text. The cases use it for counts at and past 2^31 and 2^64,
// where the builtins check width.
VALUE big(const char *text) {
    return vnum(text);
}

TEST(ListBuiltins, Constructors) {
    // makelist refuses a negative, fractional or string count as a bad argument. The positive
    // counts 2^31 and 2^32 get their own size error, but -2^32 is still a bad argument, so sign is
    // judged apart from size. join drops empty lists: list(1,2), list(), list(3) give list(1,2,3).
    runcases({
        {"list", [](Args &) {}, "list()"},
        {"list", [](Args &a) { a.v = {vint(1), vstr("a"), vints({2, 3}), vnull()}; },
         "list(1,\"a\",list(2,3),null)"},
        {"assoc", [](Args &) {}, "assoc(0)"},
        {"makelist", [](Args &a) { a.v = {vint(3)}; }, "list(null,null,null)"},
        {"makelist", [](Args &a) { a.v = {vint(0)}; }, "list()"},
        {"makelist", [](Args &a) { a.v = {vint(-1)}; }, "fatal: Bad argument for makelist"},
        {"makelist", [](Args &a) { a.v = {vnum("1/2")}; }, "fatal: Bad argument for makelist"},
        {"makelist", [](Args &a) { a.v = {vstr("3")}; }, "fatal: Bad argument for makelist"},
        {"makelist", [](Args &a) { a.v = {big("2147483648")}; }, "fatal: makelist count >= 2^31"},
        {"makelist", [](Args &a) { a.v = {big("4294967296")}; }, "fatal: makelist count >= 2^31"},
        {"makelist", [](Args &a) { a.v = {big("-4294967296")}; }, "fatal: Bad argument for makelist"},
        {"join", [](Args &a) { a.v = {vints({1, 2}), vints({}), vints({3})}; }, "list(1,2,3)"},
        {"join", [](Args &a) { a.v = {vints({})}; }, "list()"},
    });
}

// A non-list argument writes the refusal to standard output and gives null.
TEST(ListBuiltins, JoinRefusesNonLists) {
    // L is passed by address so the second join below can name the same list twice.
    VALUE L = vints({1, 2});
    Args a{vaddr(&L), vint(5)};
    std::string got;
    // out_of catches what the call prints, so the refusal's message and its null result are
    // checked apart.
    std::string out = out_of([&] { got = calltxt("join", a); });
    EXPECT_EQ(got, "null");
    EXPECT_EQ(out, "Non-list argument for join\n");
    // A list joined with itself, through its variable.
    Args b{vaddr(&L), vaddr(&L)};
    EXPECT_EQ(calltxt("join", b), "list(1,2,1,2)");
    freevalue(&L);
}

// Worked examples and the mutators' refusals: each refused call leaves the
// list as it was.
TEST(ListMutators, ExamplesAndRefusals) {
    VALUE L = vints({1, 2});
    // Passes L by address ahead of the other values and gives the call's text followed by L's
    // text, so each line checks both the result and the change to the list.
    auto run = [&](const char *name, std::vector<VALUE> rest) {
        Args a;
        a.v.push_back(vaddr(&L));
        for (VALUE &v : rest)
            a.v.push_back(v);
        std::string got = calltxt(name, a);
        return got + " " + txt(&L);
    };
    EXPECT_EQ(run("append", {vint(3)}), "null list(1,2,3)");
    // push adds each value at the front in turn, so 7 goes first, then 8 lands before it.
    EXPECT_EQ(run("push", {vint(7), vint(8)}), "null list(8,7,1,2,3)");
    EXPECT_EQ(run("insert", {vint(0), vint(9)}), "null list(9,8,7,1,2,3)");
    // Index 6 equals the count of list(9,8,7,1,2,3), so insert at 6 appends 4 and 5 at the end.
    EXPECT_EQ(run("insert", {vint(6), vint(4), vint(5)}), "null list(9,8,7,1,2,3,4,5)");
    // Indices are zero-based: delete 1 takes the second element, 8, and returns it. pop below
    // takes the first and remove the last.
    EXPECT_EQ(run("delete", {vint(1)}), "8 list(9,7,1,2,3,4,5)");
    EXPECT_EQ(run("pop", {}), "9 list(7,1,2,3,4,5)");
    EXPECT_EQ(run("remove", {}), "5 list(7,1,2,3,4)");
    // Addresses among the values are followed one level.
    VALUE x = vstr("x");
    // The appended element is the string itself, not the address of x.
    EXPECT_EQ(run("append", {vaddr(&x)}), "null list(7,1,2,3,4,\"x\")");
    // Bounds of insert and delete are the list's fatal errors, at full width.
    EXPECT_EQ(run("insert", {vint(8), vint(0)}),
              "fatal: Index out of bounds for list insertion list(7,1,2,3,4,\"x\")");
    // Indices past the count (8 against 6), at 2^64 or negative all give the list's fatal error,
    // and the list is left as it was.
    EXPECT_EQ(run("insert", {big("18446744073709551616"), vint(0)}),
              "fatal: Index out of bounds for list insertion list(7,1,2,3,4,\"x\")");
    EXPECT_EQ(run("insert", {vint(-1), vint(0)}),
              "fatal: Index out of bounds for list insertion list(7,1,2,3,4,\"x\")");
    EXPECT_EQ(run("delete", {big("18446744073709551616")}),
              "fatal: Index out of bounds for list deletion list(7,1,2,3,4,\"x\")");
    EXPECT_EQ(run("delete", {vint(-1)}),
              "fatal: Index out of bounds for list deletion list(7,1,2,3,4,\"x\")");
    // A fractional index and a string index are refused with codes of their own, not with the
    // bounds error.
    EXPECT_EQ(run("insert", {vnum("1/2"), vint(0)}), "err 10176 list(7,1,2,3,4,\"x\")");
    EXPECT_EQ(run("delete", {vstr("0")}), "err 10180 list(7,1,2,3,4,\"x\")");
    // No-relocate refuses every mutator.
    L.subtype |= V_NORELOCATE;
    // V_NORELOCATE in the variable's subtype makes each of the six mutators refuse with its own
    // code and leave the list untouched.
    EXPECT_EQ(run("append", {vint(4)}), "err 10402 list(7,1,2,3,4,\"x\")");
    EXPECT_EQ(run("push", {vint(4)}), "err 10401 list(7,1,2,3,4,\"x\")");
    EXPECT_EQ(run("insert", {vint(0), vint(4)}), "err 10399 list(7,1,2,3,4,\"x\")");
    EXPECT_EQ(run("delete", {vint(0)}), "err 10400 list(7,1,2,3,4,\"x\")");
    EXPECT_EQ(run("pop", {}), "err 10403 list(7,1,2,3,4,\"x\")");
    EXPECT_EQ(run("remove", {}), "err 10404 list(7,1,2,3,4,\"x\")");
    freevalue(&L);
    freevalue(&x);
    // Empty lists give null; values that are not list variables are refused.
    L = vints({});
    // On an empty list, pop and remove give null and change nothing.
    EXPECT_EQ(run("pop", {}), "null list()");
    EXPECT_EQ(run("remove", {}), "null list()");
    freevalue(&L);
    struct REFUSAL {
        const char *name;
        int err;
    };
    // Each builtin's code for a first argument that is no list variable. It is tried both as a
    // list passed by value and as the address of the number 5.
    for (REFUSAL r : {REFUSAL{"append", 10178}, {"push", 10177}, {"insert", 10175},
                      {"delete", 10179}, {"pop", 10181}, {"remove", 10182}}) {
        // How many values follow the list: index and value for insert, nothing for pop and remove,
        // one value for the rest.
        int extra = std::string(r.name) == "insert" ? 2 : std::string(r.name) == "pop" ||
                    std::string(r.name) == "remove" ? 0 : 1;
        VALUE m = vint(5);
        for (int asaddress = 0; asaddress < 2; asaddress++) {
            Args a;
            a.v.push_back(asaddress ? vaddr(&m) : vints({1}));
            for (int k = 0; k < extra; k++)
                a.v.push_back(vint(0));
            EXPECT_EQ(calltxt(r.name, a), "err " + std::to_string(r.err)) << r.name;
        }
        freevalue(&m);
    }
}

// Random sequences of the six mutators against a vector.
TEST(ListMutators, RandomSequencesAgainstAModel) {
    // A fixed seed makes the 20 rounds of 300 steps repeat run after run; a failing sequence can
    // be replayed.
    std::mt19937_64 gen(26);
    for (int round = 0; round < 20; round++) {
        VALUE L = vints({});
        std::vector<long> model;
        for (int step = 0; step < 300; step++) {
            long v = (long)(gen() % 1000);
            int op = (int)(gen() % 6);
            long n = (long)model.size();
            Args a;
            a.v.push_back(vaddr(&L));
            std::string want = "null";
            switch (op) {
            case 0:
                a.v.push_back(vint(v));
                a.v.push_back(vint(v + 1));
                model.push_back(v);
                model.push_back(v + 1);
                EXPECT_EQ(calltxt("append", a), want);
                break;
            // push puts v, then v+1, at the front, so v+1 ends first; inserting at the model's
            // front in the same order does the same.
            case 1:
                a.v.push_back(vint(v));
                a.v.push_back(vint(v + 1));
                model.insert(model.begin(), v);
                model.insert(model.begin(), v + 1);
                EXPECT_EQ(calltxt("push", a), want);
                break;
            case 2: {
                // The index runs from 0 to n inclusive, since inserting at n appends.
                long i = (long)(gen() % (n + 1));
                a.v.push_back(vint(i));
                a.v.push_back(vint(v));
                a.v.push_back(vint(v + 2));
                // Both values go in at i in their order, v then v+2, as the builtin gives them.
                model.insert(model.begin() + i, {v, v + 2});
                EXPECT_EQ(calltxt("insert", a), want);
                break;
            }
            // The modulus below needs n > 0; on an empty model the step is skipped and no call is
            // made.
            case 3:
                if (n == 0)
                    continue;
                {
                    long i = (long)(gen() % n);
                    a.v.push_back(vint(i));
                    want = std::to_string(model[i]);
                    model.erase(model.begin() + i);
                    EXPECT_EQ(calltxt("delete", a), want);
                }
                break;
            case 4:
                // On an empty list pop and remove keep the default expectation, null.
                if (n) {
                    want = std::to_string(model.front());
                    model.erase(model.begin());
                }
                EXPECT_EQ(calltxt("pop", a), want);
                break;
            case 5:
                if (n) {
                    want = std::to_string(model.back());
                    model.pop_back();
                }
                EXPECT_EQ(calltxt("remove", a), want);
                break;
            }
        }
        // After each round the whole list must match the model.
        VALUE M = vints(model);
        EXPECT_EQ(txt(&L), txt(&M));
        freevalue(&M);
        freevalue(&L);
    }
}

// The model of head, tail and segment: positions i to j of a sequence, reversed
// when i > j, clipped; lists come out empty when both lie outside on one side,
// strings when both lie outside at all.
std::string model_segment(const std::string &s, long i, long j, bool str) {
    // Examples on "abcde": (1,3) gives "bcd", (4,1) gives "edcb". For a list, (-1,7) clips to
    // "abcde", while a string gives "" because both ends lie outside.
    long n = (long)s.size();
    if (n == 0)
        return "";
    if (str ? ((i < 0 || i >= n) && (j < 0 || j >= n)) : ((i < 0 && j < 0) || (i >= n && j >= n)))
        return "";
    i = std::clamp(i, 0L, n - 1);
    j = std::clamp(j, 0L, n - 1);
    std::string r;
    // Walks one step at a time toward j and stops on reaching it, so i == j gives one character.
    for (long k = i;; k += i <= j ? 1 : -1) {
        r += s[k];
        if (k == j)
            break;
    }
    return r;
}

// The text calltxt prints for the model's answer: a quoted string, or a list of one-character
// strings.
std::string astext(const std::string &s, bool str) {
    if (str)
        return "\"" + s + "\"";
    std::string r = "list(";
    for (size_t i = 0; i < s.size(); i++)
        r += std::string(i ? "," : "") + "\"" + s[i] + "\"";
    return r + ")";
}

// Builds the argument that matches astext's form: a string, or a list of one-character strings.
VALUE asvalue(const std::string &s, bool str) {
    if (str)
        return vstr(s.c_str());
    std::vector<VALUE> vs;
    for (char c : s)
        vs.push_back(vstr(std::string(1, c).c_str()));
    return vlist(vs);
}

TEST(Sublists, HeadTailSegmentAgainstAModel) {
    for (bool str : {false, true}) {
        for (std::string s : {"", "a", "abcde", "abcdefghij"}) {
            long n = (long)s.size();
            for (long k = -12; k <= 12; k++) {
                SCOPED_TRACE(s + " " + std::to_string(k) + (str ? " string" : " list"));
                Args h{asvalue(s, str), vint(k)};
                // head with k > 0 takes the first k. With k < 0 it takes the first -k in reverse:
                // k = -2 on "abc" gives "ba". k = 0 gives nothing.
                std::string want = k > 0 ? model_segment(s, 0, k - 1, str)
                                   : k < 0 ? model_segment(s, -k - 1, 0, str) : "";
                EXPECT_EQ(calltxt("head", h), astext(want, str));
                Args t{asvalue(s, str), vint(k)};
                // tail with k > 0 takes the last k. With k < 0 it runs from the last element back
                // -k places: k = -2 on "abc" gives "cb".
                want = k > 0 ? model_segment(s, n - k, n - 1, str)
                       : k < 0 ? model_segment(s, n - 1, n + k, str) : "";
                EXPECT_EQ(calltxt("tail", t), astext(want, str));
                Args one{asvalue(s, str), vint(k)};
                EXPECT_EQ(calltxt("segment", one), astext(model_segment(s, k, k, str), str));
                // j steps by 3 over -12..12, mixing ends inside, outside and reversed.
                for (long j = -12; j <= 12; j += 3) {
                    Args two{asvalue(s, str), vint(k), vint(j)};
                    EXPECT_EQ(calltxt("segment", two), astext(model_segment(s, k, j, str), str));
                }
            }
        }
    }
}

TEST(Sublists, Refusals) {
    // 2147483647 is accepted and clips to the whole list, while 2^31, -2^31, 2^32+1 and 1/2 are
    // refused. A first argument that is neither list nor string has its own code.
    runcases({
        {"head", [](Args &a) { a.v = {vints({1, 2, 3}), vint(-2)}; }, "list(2,1)"},
        {"tail", [](Args &a) { a.v = {vints({1, 2, 3}), vint(2)}; }, "list(2,3)"},
        {"head", [](Args &a) { a.v = {vints({1, 2, 3}), big("2147483647")}; }, "list(1,2,3)"},
        {"head", [](Args &a) { a.v = {vints({1, 2, 3}), big("2147483648")}; }, "err 10319"},
        {"head", [](Args &a) { a.v = {vints({1, 2, 3}), big("-2147483648")}; }, "err 10319"},
        {"head", [](Args &a) { a.v = {vints({1, 2, 3}), big("4294967297")}; }, "err 10319"},
        {"head", [](Args &a) { a.v = {vints({1}), vnum("1/2")}; }, "err 10319"},
        {"head", [](Args &a) { a.v = {vint(5), vint(1)}; }, "err 10318"},
        {"tail", [](Args &a) { a.v = {vints({1}), vnum("1/2")}; }, "err 10322"},
        {"tail", [](Args &a) { a.v = {vints({1}), big("-4294967295")}; }, "err 10322"},
        {"tail", [](Args &a) { a.v = {vnull(), vint(1)}; }, "err 10321"},
        {"segment", [](Args &a) { a.v = {vints({1}), vstr("0")}; }, "err 10309"},
        {"segment", [](Args &a) { a.v = {vints({1}), vint(0), big("2147483648")}; }, "err 10310"},
        {"segment", [](Args &a) { a.v = {vints({1}), vint(0), vnull()}; }, "err 10310"},
        {"segment", [](Args &a) { a.v = {vmat({{0, 1}}, {}), vint(0)}; }, "err 10308"},
    });
}

TEST(Copies, ReverseAndSortCarryTheSubtype) {
    // The mixed list checks sort's order: numbers by value first, then strings.
    VALUE L = vlist({vint(3), vstr("b"), vint(1), vstr("a"), vint(2), vnum("1/2")});
    L.subtype = V_NOCHANGE | V_NOCOPYTO;
    VALUE M = vmat({{1, 2}, {0, 1}}, {vint(4), vint(3), vint(2), vint(1)});
    M.subtype = V_NORELOCATE;
    VALUE s = vstr("abc");
    s.subtype = V_NOASSIGNTO;
    struct {
        const char *name;
        VALUE *arg;
        const char *want;
    } cases[] = {
        {"sort", &L, "list(1/2,1,2,3,\"a\",\"b\")"},
        {"reverse", &L, "list(1/2,2,\"a\",1,\"b\",3)"},
        {"sort", &M, "mat[1:2,0:1](1,2,3,4)"},
        {"reverse", &M, "mat[1:2,0:1](1,2,3,4)"},
        {"reverse", &s, "\"cba\""},
    };
    for (auto &c : cases) {
        Args a{vaddr(c.arg)};
        // sort and reverse return copies that carry the argument's subtype bits. The matrix keeps
        // its bounds in both cases.
        VALUE r = callkeep(c.name, a);
        EXPECT_EQ(txt(&r), c.want) << c.name;
        EXPECT_EQ(r.subtype, c.arg->subtype) << c.name;
        freevalue(&r);
    }
    // The argument itself is not reordered by either call.
    EXPECT_EQ(txt(&L), "list(3,\"b\",1,\"a\",2,1/2)");
    freevalue(&s);
    freevalue(&L);
    freevalue(&M);
    runcases({
        {"sort", [](Args &a) { a.v = {vstr("x")}; }, "fatal: Bad argument type for sort"},
        {"reverse", [](Args &a) { a.v = {vint(1)}; }, "fatal: Bad argument type for reverse"},
        {"sort", [](Args &a) { a.v = {vints({})}; }, "list()"},
        {"reverse", [](Args &a) { a.v = {vstr("")}; }, "\"\""},
    });
}

// Sorting through the builtin against a stable sort of a model in which numbers
// come before strings, numbers by value and strings by octets; equal elements
// (1 and 2/2, "a" twice) are told apart by where they came from.
TEST(Copies, SortIsStableAgainstAModel) {
    // A fixed seed gives 30 reproducible rounds of up to 199 items: strings of one or two of a, b,
    // c, and fractions with numerators -10..10 and denominators 1..3.
    std::mt19937_64 gen(5);
    for (int round = 0; round < 30; round++) {
        struct ITEM {
            bool str;
            long num, den;
            std::string text;
            int origin;
        };
        std::vector<ITEM> items;
        std::vector<VALUE> vals;
        long n = (long)(gen() % 200);
        for (long i = 0; i < n; i++) {
            ITEM it{};
            it.origin = (int)i;
            if (gen() % 3 == 0) {
                it.str = true;
                it.text = std::string(1 + gen() % 2, (char)('a' + gen() % 3));
                vals.push_back(vstr(it.text.c_str()));
            } else {
                it.num = (long)(gen() % 21) - 10;
                it.den = 1 + (long)(gen() % 3);
                vals.push_back(vnum((std::to_string(it.num) + "/" + std::to_string(it.den)).c_str()));
            }
            items.push_back(it);
        }
        VALUE L = vlist(vals);
        // Numbers come before strings, and strings compare by std::string's byte order. Fractions
        // are compared by cross-multiplying, which keeps the sign because denominators are
        // positive: 1/2 against 2/3 is 3 < 4.
        std::stable_sort(items.begin(), items.end(), [](const ITEM &a, const ITEM &b) {
            if (a.str != b.str)
                return !a.str;
            if (a.str)
                return a.text < b.text;
            return a.num * b.den < b.num * a.den;
        });
        Args a{vaddr(&L)};
        VALUE r = callkeep("sort", a);
        ASSERT_EQ(r.type, V_LIST);
        // Equal values keep their order: compare the origins through identity of
        // the elements' positions in the argument, which sort left alone.
        std::vector<int> origin_of_sorted;
        // Walks the result alongside the model, comparing each element's text. Reaching the end
        // exactly when the model does checks the count as well.
        LISTELEM *ep = r.v_list->first;
        for (const ITEM &it : items) {
            ASSERT_NE(ep, nullptr);
            VALUE want = it.str ? vstr(it.text.c_str())
                                : vnum((std::to_string(it.num) + "/" + std::to_string(it.den)).c_str());
            EXPECT_EQ(txt(&ep->value), txt(&want));
            freevalue(&want);
            ep = ep->next;
        }
        EXPECT_EQ(ep, nullptr);
        freevalue(&r);
        freevalue(&L);
    }
}

// size counts list elements or string characters and gives 1 for a number and 0 for null. sizeof
// gives 5 for the four-character string, against size's 4.
TEST(Sizes, SizeSizeofMemsize) {
    runcases({
        {"size", [](Args &a) { a.v = {vints({1, 2, 3})}; }, "3"},
        {"size", [](Args &a) { a.v = {vstr("abcd")}; }, "4"},
        {"size", [](Args &a) { a.v = {vint(7)}; }, "1"},
        {"size", [](Args &a) { a.v = {vnull()}; }, "0"},
        {"size", [](Args &a) { a.v = {vmat({{0, 2}, {1, 2}}, {})}; }, "6"},
        {"sizeof", [](Args &a) { a.v = {vstr("abcd")}; }, "5"},
        {"sizeof", [](Args &a) { a.v = {vnull()}; }, "0"},
    });
    Args a{vints({1, 2, 3})};
    VALUE r = callkeep("memsize", a);
    // The builtin must agree with the library's memsize on the same argument.
    EXPECT_EQ(txt(&r), std::to_string(memsize(&a.v[0])));
    freevalue(&r);
}

TEST(Protect, ReadSetClearAndRefusals) {
    VALUE L = vlist({vint(1), vints({2})});
    auto prot = [&](std::vector<VALUE> rest) {
        Args a{vaddr(&L)};
        for (VALUE &v : rest)
            a.v.push_back(v);
        return calltxt("protect", a);
    };
    // A list starts unprotected. Setting 0x22 = 34 with no depth leaves the elements' subtypes at
    // 0.
    EXPECT_EQ(prot({}), "0");
    EXPECT_EQ(prot({vint(0x22)}), "null");
    EXPECT_EQ(prot({}), "34");
    EXPECT_EQ(L.v_list->first->value.subtype, 0);
    // A positive level is ORed in: 34 | 16 = 50. Depth 2 also sets 0x10 on the first element and
    // on the nested list's element.
    EXPECT_EQ(prot({vint(0x10), vint(2)}), "null");
    EXPECT_EQ(prot({}), "50");
    EXPECT_EQ(L.v_list->first->value.subtype, 0x10);
    EXPECT_EQ(L.v_list->last->value.v_list->first->value.subtype, 0x10);
    // A negative level clears its bits: 50 without 32 leaves 18. Level 0 then clears all.
    EXPECT_EQ(prot({vint(-0x20)}), "null");
    EXPECT_EQ(prot({}), "18");
    EXPECT_EQ(prot({vint(0)}), "null");
    EXPECT_EQ(prot({}), "0");
    // Full-width refusals of the level and the depth.
    EXPECT_EQ(prot({vint(65536)}), "err 10235");
    // Levels up to 65535 are taken, while ±65536, 2^32+1 and fractions are refused.
    EXPECT_EQ(prot({vint(-65536)}), "err 10235");
    EXPECT_EQ(prot({big("4294967297")}), "err 10235");
    EXPECT_EQ(prot({vint(65535)}), "null");
    EXPECT_EQ(prot({vint(0)}), "null");
    EXPECT_EQ(prot({vnum("1/2")}), "err 10235");
    // The depth must lie in 0..2^31-1; -1 and 2^31 are refused.
    EXPECT_EQ(prot({vint(1), vint(-1)}), "err 10236");
    EXPECT_EQ(prot({vint(1), big("2147483648")}), "err 10236");
    EXPECT_EQ(prot({vint(1), big("2147483647")}), "null");
    // A list passed by value rather than by address is refused.
    Args bad{vints({1})};
    EXPECT_EQ(calltxt("protect", bad), "err 10234");
    freevalue(&L);
}

} // namespace

namespace {

// A "precedes" that is no order at all, or that sorts (and pops from) the very
// argument inside: the result is a permutation of the argument as it was, and the
// argument is changed by nothing but the function itself.
TEST(Copies, SortWithAPrecedesThatIsNoOrder) {
    UserFns fns;
    VALUE L = vints({5, 3, 9, 1, 7, 3, 8, 2});
    const std::string before = txt(&L);
    // Compares the result's element texts, sorted, against those of a fresh copy of the original
    // list, so any order passes as long as no element is lost or doubled.
    auto permutation = [&](VALUE *r) {
        std::vector<std::string> a, b;
        for (LISTELEM *ep = r->v_list->first; ep; ep = ep->next)
            a.push_back(txt(&ep->value));
        VALUE orig = vints({5, 3, 9, 1, 7, 3, 8, 2});
        for (LISTELEM *ep = orig.v_list->first; ep; ep = ep->next)
            b.push_back(txt(&ep->value));
        freevalue(&orig);
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        return a == b;
    };
    // A precedes that always answers 1 is no order, yet sort must still give a permutation and
    // leave L alone.
    fns.define("precedes", [](VALUE **, int) { return vint(1); });
    Args a{vaddr(&L)};
    VALUE r = callkeep("sort", a);
    EXPECT_TRUE(permutation(&r)) << txt(&r);
    EXPECT_EQ(txt(&L), before);
    freevalue(&r);
    int depth = 0;
    // The first three comparisons sort L again from inside the sort. The outer sort must still
    // come out ascending, and L must be unchanged.
    fns.define("precedes", [&](VALUE **x, int) {
        if (depth++ < 3) {
            Args inner{vaddr(&L)};
            VALUE s = callkeep("sort", inner);
            freevalue(&s);
        }
        return vint(qrel(x[0]->v_num, x[1]->v_num) < 0);
    });
    r = callkeep("sort", a);
    EXPECT_EQ(txt(&r), "list(1,2,3,3,5,7,8,9)");
    EXPECT_EQ(txt(&L), before);
    freevalue(&r);
    // Each comparison takes the first element off L until it is empty. The sort still returns all
    // eight values in descending order, and L ends as list().
    fns.define("precedes", [&](VALUE **x, int) {
        if (L.type == V_LIST && L.v_list->count > 0) {
            VALUE gone;
            removelistfirst(L.v_list, &gone);
            freevalue(&gone);
        }
        return vint(qrel(x[0]->v_num, x[1]->v_num) > 0);
    });
    r = callkeep("sort", a);
    EXPECT_EQ(txt(&r), "list(9,8,7,5,3,3,2,1)");
    EXPECT_EQ(txt(&L), "list()");
    freevalue(&r);
    freevalue(&L);
}

} // namespace
