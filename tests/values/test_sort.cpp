// Sorting lists and matrices: the order against std::stable_sort, stability, the
// sequence of "precedes" calls against a model of the run discipline, and a
// "precedes" that fails or is no order at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "values/vtest.h"
#include "support/qgmp.h"

using namespace velk;
using namespace velktest;

namespace {

// Elements are tagged integers: key * 1000 + position, ordered by key alone by
// the scripts' "precedes" below, so equal keys show stability.
long tagof(VALUE *v) {
    return qtoi(v->v_num);
}

std::vector<long> listtags(LIST *l) {
    std::vector<long> out;
    for (LISTELEM *ep = l->first; ep; ep = ep->next)
        out.push_back(tagof(&ep->value));
    return out;
}

std::vector<long> mattags(MATRIX *m) {
    std::vector<long> out;
    for (long i = 0; i < m->size; i++)
        out.push_back(tagof(&m->table[i]));
    return out;
}

// The run discipline on vectors: runs of one pushed in order, the two top merged
// while nothing is left or the newer is at least as long; a merge takes blocks of
// the later run that precede the current element of the earlier one.
std::vector<long> modelsort(std::vector<long> v, const std::function<bool(long, long)> &prec) {
    std::vector<std::vector<long>> runs;
    for (size_t p = 0; p < v.size(); p++) {
        runs.push_back({v[p]});
        while (runs.size() >= 2 &&
               (p + 1 == v.size() || runs.back().size() >= runs[runs.size() - 2].size())) {
            std::vector<long> b = runs.back();
            runs.pop_back();
            std::vector<long> a = runs.back();
            runs.pop_back();
            std::vector<long> out;
            size_t i = 0, j = 0;
            for (;;) {
                while (!prec(b[j], a[i])) {
                    out.push_back(a[i++]);
                    if (i == a.size())
                        goto restb;
                }
                {
                    size_t k = j + 1;
                    while (k < b.size() && prec(b[k], a[i]))
                        k++;
                    out.insert(out.end(), b.begin() + (long)j, b.begin() + (long)k);
                    j = k;
                }
                if (j == b.size()) {
                    out.insert(out.end(), a.begin() + (long)i, a.end());
                    break;
                }
                out.push_back(a[i++]);
                if (i == a.size())
                    goto restb;
                continue;
            restb:
                out.insert(out.end(), b.begin() + (long)j, b.end());
                break;
            }
            runs.push_back(out);
        }
    }
    return runs.empty() ? std::vector<long>{} : runs.back();
}

std::vector<std::pair<long, long>> calls;   // the "precedes" calls, by tag
long failat;                                 // the call that fails, or -1

VALUE bykey(VALUE **args, int) {
    long a = tagof(args[0]), b = tagof(args[1]);
    calls.push_back({a, b});
    if ((long)calls.size() == failat)
        math_error("precedes failed");
    return vnum(a / 1000 < b / 1000 ? "1" : "0");
}

std::vector<long> randomtags(std::mt19937_64 &gen, long n, long keys) {
    std::vector<long> t;
    for (long i = 0; i < n; i++)
        t.push_back((long)(gen() % keys) * 1000 + i);
    return t;
}

// Runs the sort of a list or a matrix of these tags; false when it failed.
bool sorted(const std::vector<long> &tags, bool matrix, std::vector<long> *out) {
    std::vector<VALUE> elems;
    for (long t : tags)
        elems.push_back(vnum(std::to_string(t).c_str()));
    VALUE v = matrix ? vmat({{1, (long)tags.size()}}, elems) : vlist(elems);
    std::string msg = fatal([&] {
        if (matrix)
            matsort(v.v_mat);
        else
            listsort(v.v_list);
    });
    nest_reset();
    resetvaluestack();   // as the reset after a jump does: a failed call left its frame
    *out = matrix ? mattags(v.v_mat) : listtags(v.v_list);
    if (!matrix) {
        LIST *l = v.v_list;
        long n = 0;
        LISTELEM *prev = nullptr;
        for (LISTELEM *ep = l->first; ep; ep = ep->next, n++) {
            EXPECT_EQ(ep->prev, prev);
            prev = ep;
        }
        EXPECT_EQ(prev, l->last);
        EXPECT_EQ(n, l->count);
    }
    freevalue(&v);
    return msg == "<returned>";
}

TEST(Sort, CallSequenceFollowsTheRunDiscipline) {
    StandIns s;
    s.functions["precedes"] = bykey;
    std::mt19937_64 gen(7);
    for (long n : {0L, 1L, 2L, 3L, 5L, 8L, 13L, 64L, 100L, 257L}) {
        for (bool matrix : {false, true}) {
            if (matrix && n == 0)
                continue;
            std::vector<long> tags = randomtags(gen, n, 1 + n / 4), got;
            failat = -1;
            calls.clear();
            ASSERT_TRUE(sorted(tags, matrix, &got));
            std::vector<std::pair<long, long>> seen = calls;
            calls.clear();
            std::vector<long> want = modelsort(tags, [](long a, long b) {
                calls.push_back({a, b});
                return a / 1000 < b / 1000;
            });
            EXPECT_EQ(got, want) << n << (matrix ? " matrix" : " list");
            EXPECT_EQ(seen, calls) << n << (matrix ? " matrix" : " list");
            std::vector<long> stable = tags;
            std::stable_sort(stable.begin(), stable.end(),
                             [](long a, long b) { return a / 1000 < b / 1000; });
            EXPECT_EQ(got, stable) << n;
        }
    }
}

// A fatal error in the k-th call leaves every element where it was.
TEST(Sort, AFailingPrecedesLeavesTheAggregateAsItWas) {
    StandIns s;
    s.functions["precedes"] = bykey;
    std::mt19937_64 gen(11);
    std::vector<long> tags = randomtags(gen, 40, 9), got;
    failat = -1;
    calls.clear();
    ASSERT_TRUE(sorted(tags, false, &got));
    long total = (long)calls.size();
    for (bool matrix : {false, true})
        for (long k = 1; k <= total; k += 7) {
            calls.clear();
            failat = k;
            EXPECT_FALSE(sorted(tags, matrix, &got));
            EXPECT_EQ(got, tags) << "failed at call " << k;
        }
}

// An order that is none (always yes, or at random) still keeps each element once.
TEST(Sort, NoOrderStillKeepsEveryElement) {
    StandIns s;
    std::mt19937_64 gen(3);
    static std::mt19937_64 coin(9);
    for (int kind = 0; kind < 2; kind++) {
        if (kind == 0)
            s.functions["precedes"] = [](VALUE **, int) { return vnum("1"); };
        else
            s.functions["precedes"] = [](VALUE **, int) { return vnum(coin() % 2 ? "1" : "0"); };
        for (bool matrix : {false, true}) {
            std::vector<long> tags = randomtags(gen, 300, 1000), got;
            ASSERT_TRUE(sorted(tags, matrix, &got));
            std::sort(tags.begin(), tags.end());
            std::sort(got.begin(), got.end());
            EXPECT_EQ(got, tags);
        }
    }
}

// Without a script's "precedes": rationals by value, strings by their octets,
// other types by type code, equal elements in their old order. The oracle orders
// with GMP and std::string.
TEST(Sort, TheBuiltInOrderAgainstStableSort) {
    StandIns s;
    std::mt19937_64 gen(21);
    QOperands q(5);
    for (bool matrix : {false, true})
        for (int round = 0; round < 20; round++) {
            long n = 1 + (long)(gen() % 200);
            struct Item {
                int kind;   // 0 rational, 1 string
                MQ q;
                std::string s;
                long pos;
            };
            std::vector<Item> items;
            std::vector<VALUE> elems;
            for (long i = 0; i < n; i++) {
                Item it{(int)(gen() % 3 == 0), MQ(), "", i};
                if (it.kind == 0) {
                    if (gen() % 4 == 0)
                        mpq_set_si(it.q, (long)(gen() % 5) - 2, 1);   // ties
                    else
                        q.rational(it.q, 1 + (long)(gen() % 3));
                    elems.push_back(vnull());
                    elems.back().type = V_RATIONAL;
                    elems.back().v_num = toq(it.q);
                } else {
                    for (long k = (long)(gen() % 4); k > 0; k--)
                        it.s.push_back((char)('a' + gen() % 3));
                    elems.push_back(vstrn(it.s.data(), (long)it.s.size()));
                }
                items.push_back(it);
            }
            std::vector<Item> want = items;
            std::stable_sort(want.begin(), want.end(), [](const Item &a, const Item &b) {
                if (a.kind != b.kind)
                    return a.kind < b.kind;
                return a.kind == 0 ? mpq_cmp(a.q, b.q) < 0 : a.s < b.s;
            });
            VALUE v = matrix ? vmat({{0, n - 1}}, elems) : vlist(elems);
            if (matrix)
                matsort(v.v_mat);
            else
                listsort(v.v_list);
            for (long i = 0; i < n; i++) {
                VALUE *e = matrix ? &v.v_mat->table[i] : listfindex(v.v_list, i);
                const Item &w = want[i];
                if (w.kind == 0) {
                    ASSERT_EQ(e->type, V_RATIONAL);
                    EXPECT_TRUE(qeq(e->v_num, w.q)) << i;
                } else {
                    ASSERT_EQ(e->type, V_STRING);
                    EXPECT_EQ(std::string(e->v_str->text, (size_t)e->v_str->len), w.s) << i;
                }
            }
            freevalue(&v);
        }
}

// Script code in "precedes" that changes the list's chain stops the sort instead
// of relinking elements it may have freed.
VALUE sorting;
TEST(Sort, APrecedesThatChangesTheListStopsTheSort) {
    StandIns s;
    s.functions["precedes"] = [](VALUE **, int) {
        VALUE out;
        removelistlast(sorting.v_list, &out);
        freevalue(&out);
        return vnum("0");
    };
    sorting = vlist({vnum("3"), vnum("1"), vnum("2")});
    EXPECT_EQ(fatal([] { listsort(sorting.v_list); }), "List changed during sort");
    nest_reset();
    EXPECT_EQ(listtags(sorting.v_list), (std::vector<long>{3, 1}));
    // releasing the list from "precedes" waits for the sort
    s.functions["precedes"] = [](VALUE **args, int) {
        bool r = qrel(args[0]->v_num, args[1]->v_num) < 0;
        if (sorting.type == V_LIST) {
            freevalue(&sorting);
            sorting = vnull();
        }
        return vnum(r ? "1" : "0");
    };
    freevalue(&sorting);
    sorting = vlist({vnum("3"), vnum("1"), vnum("2")});
    Live before = live();
    listsort(sorting.v_list);
    EXPECT_EQ(sorting.type, V_NULL);
    EXPECT_EQ(live().numbers, before.numbers - 3);
}

} // namespace
