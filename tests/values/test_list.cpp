// Lists: random operation sequences against a vector model with the chain and the
// cache checked after each step, indexing and segment edges, searches and walks
// whose script code changes or releases the list, printing, refusals, the random
// permutation against a replay of its draws, and deep nests.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "values/vtest.h"
#include "support/confcopy.h"
#include "support/errstate.h"

using namespace velk;
using namespace velktest;

namespace {

// The chain agrees in both directions with first, last and count, and the cache
// names the element at cacheindex.
::testing::AssertionResult consistent(LIST *l) {
    // The walk numbers the elements from 0 and keeps the element before, so each back link is
    // checked against the forward chain. The cache is checked wherever the walk meets it.
    long n = 0;
    LISTELEM *prev = nullptr;
    for (LISTELEM *ep = l->first; ep; ep = ep->next, n++) {
        if (ep->prev != prev)
            return ::testing::AssertionFailure() << "prev link broken at " << n;
        if (l->cache == ep && l->cacheindex != n)
            return ::testing::AssertionFailure() << "cache at " << n << " says " << l->cacheindex;
        prev = ep;
    }
    // After the loop prev is the chain's final element, or null when first is null, so an empty
    // list must also have a null last.
    if (prev != l->last)
        return ::testing::AssertionFailure() << "last is not the chain's end";
    if (n != l->count)
        return ::testing::AssertionFailure() << "count " << l->count << ", chain " << n;
    // The check inside the loop only fires when the cached element is met on the chain. This one
    // catches an index beyond the chain, such as cacheindex 5 on a chain of 5.
    if (l->cache != nullptr && (l->cacheindex < 0 || l->cacheindex >= n))
        return ::testing::AssertionFailure() << "cache outside the chain";
    return ::testing::AssertionSuccess();
}

// Any element that is not rational reads as -999. A wrong type then shows as a mismatch with the
// model, which only holds the numbers the tests insert.
long intof(VALUE *v) {
    return v->type == V_RATIONAL ? qtoi(v->v_num) : -999;
}

// Reads forward through next only; consistent has already checked the back links.
std::vector<long> contents(LIST *l) {
    std::vector<long> out;
    for (LISTELEM *ep = l->first; ep; ep = ep->next)
        out.push_back(intof(&ep->value));
    return out;
}

// Goes through decimal text, so any long, negatives included, becomes a rational element.
VALUE num(long n) {
    return vnum(std::to_string(n).c_str());
}

// The fixed seed makes every run draw the same 20 rounds of 400 operations, so a failing step
// number can be reproduced.
TEST(List, RandomOperationsAgreeWithAVectorModel) {
    std::mt19937_64 gen(16);
    // Only the count of live numbers is compared at the end, once all 20 lists have been released.
    Live before = live();
    for (int round = 0; round < 20; round++) {
        LIST *l = listalloc();
        std::vector<long> model;
        // Each inserted value is one more than the last, so a misplaced or duplicated element
        // shows in the contents comparison.
        long next = 1;
        for (int step = 0; step < 400; step++) {
            long n = (long)model.size();
            // Draws 0 to 8. The values 6, 7 and 8 all fall to the default branch, so a third of
            // the steps are indexed reads.
            int op = (int)(gen() % 9);
            // v is made on every step, removals included, and freed at the end of the step. After
            // an insertion the list is still expected to hold the number.
            VALUE v = num(next), out;
            switch (op) {
            case 0:
                insertlistfirst(l, &v);
                model.insert(model.begin(), next++);
                break;
            case 1:
                insertlistlast(l, &v);
                model.push_back(next++);
                break;
            case 2: {
                // Ranges over 0 to n inclusive, so insertion just past the last element is covered
                // as well.
                long i = (long)(gen() % (n + 1));
                insertlistmiddle(l, i, &v);
                model.insert(model.begin() + i, next++);
                break;
            }
            case 3:
                // On an empty list the removed value comes back as null and the model is left as
                // it is.
                removelistfirst(l, &out);
                if (n == 0) {
                    EXPECT_EQ(out.type, V_NULL);
                } else {
                    EXPECT_EQ(intof(&out), model.front());
                    model.erase(model.begin());
                }
                freevalue(&out);
                break;
            case 4:
                removelistlast(l, &out);
                if (n == 0) {
                    EXPECT_EQ(out.type, V_NULL);
                } else {
                    EXPECT_EQ(intof(&out), model.back());
                    model.pop_back();
                }
                freevalue(&out);
                break;
            case 5:
                // Guarded because removelistmiddle refuses any index on an empty list (see
                // Refusals).
                if (n > 0) {
                    long i = (long)(gen() % n);
                    removelistmiddle(l, i, &out);
                    EXPECT_EQ(intof(&out), model[i]);
                    model.erase(model.begin() + i);
                    freevalue(&out);
                }
                break;
            default: {
                // indexed reads: a run up or down from a random start, and jumps,
                // with negative indices
                long i = n ? (long)(gen() % n) : 0;
                for (int k = 0; k < 6 && n > 0; k++) {
                    // Op 6 runs upward and op 7 downward, both wrapping, and op 8 jumps at random.
                    // The extra + n keeps the index in 0..n-1 where % gives a negative result: i =
                    // 1, k = 3, n = 5 gives -2 % 5 = -2, then 3.
                    long j = op == 6 ? (i + k) % n : op == 7 ? ((i - k) % n + n) % n : (long)(gen() % n);
                    // Half the reads ask the negative form j - n, which must name the same
                    // element: n = 5, j = 3 asks for -2.
                    long asked = gen() % 2 ? j : j - n;
                    VALUE *e = listfindex(l, asked);
                    ASSERT_NE(e, nullptr) << "index " << asked << " of " << n << " step " << step;
                    EXPECT_EQ(intof(e), model[j]) << "index " << asked << " of " << n << " step " << step;
                    // Checked after every read because reads move the cache and its index.
                    ASSERT_TRUE(consistent(l));
                }
                // n and -n - 1 are the first indices past each end; both must give null, not an
                // element.
                EXPECT_EQ(listfindex(l, n), nullptr);
                EXPECT_EQ(listfindex(l, -n - 1), nullptr);
                break;
            }
            }
            freevalue(&v);
            ASSERT_TRUE(consistent(l)) << "step " << step << " op " << op;
            ASSERT_EQ(contents(l), model) << "step " << step << " op " << op;
        }
        // Wrapping the bare list in a VALUE lets freevalue release it together with its elements.
        VALUE lv = vtyped(V_LIST, l);
        freevalue(&lv);
    }
    EXPECT_EQ(live().numbers, before.numbers);
}

// The position index serves accesses out of sequence; it must follow every change.
TEST(List, FarJumpsAfterChangesFindTheRightElements) {
    // 1000 elements, so jumps between far-apart indices make the walk from the cache or an end
    // long.
    LIST *l = listalloc();
    std::vector<long> model;
    for (long i = 0; i < 1000; i++) {
        VALUE v = num(i);
        insertlistlast(l, &v);
        freevalue(&v);
        model.push_back(i);
    }
    std::mt19937_64 gen(5);
    for (int step = 0; step < 200; step++) {
        long i = (long)(gen() % model.size());
        EXPECT_EQ(intof(listfindex(l, i)), model[i]);
        // Every third step inserts and then removes at independent positions. The size stays 1000,
        // but the elements shift under the cache.
        if (step % 3 == 0) {
            VALUE v = num(5000 + step), out;
            long at = (long)(gen() % model.size());
            insertlistmiddle(l, at, &v);
            model.insert(model.begin() + at, 5000 + step);
            freevalue(&v);
            // Drawn again after the insertion, so the new last position 1000 can be chosen too.
            at = (long)(gen() % model.size());
            removelistmiddle(l, at, &out);
            EXPECT_EQ(intof(&out), model[at]);
            model.erase(model.begin() + at);
            freevalue(&out);
        }
        ASSERT_TRUE(consistent(l));
    }
    VALUE lv = vtyped(V_LIST, l);
    freevalue(&lv);
}

// Ten elements 0 to 9; the comments below follow the cache index through each change.
TEST(List, CacheRulesOfInsertionAndRemoval) {
    VALUE lv = vlist({num(0), num(1), num(2), num(3), num(4), num(5), num(6), num(7), num(8), num(9)});
    LIST *l = lv.v_list;
    VALUE v = num(42), out;
    // After inserting at 3 the cache is expected to name the new element at 3, and index 4 now
    // holds the old 3.
    insertlistmiddle(l, 3, &v);
    EXPECT_EQ(l->cacheindex, 3);
    EXPECT_EQ(listelement(l, 3), l->cache);
    EXPECT_EQ(intof(listfindex(l, 3)), 42);
    EXPECT_EQ(intof(listfindex(l, 4)), 3);
    // Reading index 5 moves the cache there before the insertion at the front.
    listelement(l, 5);
    insertlistfirst(l, &v);   // the cached element moves up one
    EXPECT_EQ(l->cacheindex, 6);
    EXPECT_TRUE(consistent(l));
    // Removing the first element moves the cached index back from 6 to 5.
    removelistfirst(l, &out);
    freevalue(&out);
    EXPECT_EQ(l->cacheindex, 5);
    removelistlast(l, &out);   // the cache survives the removal of another element
    freevalue(&out);
    EXPECT_NE(l->cache, nullptr);
    // The list now holds 10 elements and the cached one is at 5. Removing position 0 leaves it at
    // 4.
    removelistmiddle(l, 0, &out);   // the first, not cached: the cache moves down
    freevalue(&out);
    EXPECT_EQ(l->cacheindex, 4);
    EXPECT_TRUE(consistent(l));
    // Removing the cached element itself clears the cache rather than pointing it at a neighbour.
    removelistmiddle(l, 4, &out);   // the cached element itself
    EXPECT_EQ(l->cache, nullptr);
    freevalue(&out);
    EXPECT_TRUE(consistent(l));
    freevalue(&v);
    freevalue(&lv);
}

TEST(List, SegmentsClipAndReverse) {
    VALUE lv = vlist({num(0), num(1), num(2), num(3), num(4)});
    // The cases show the rule: both ends are clipped to 0..count-1 and the order is reversed when
    // i > j. {-2, 2} gives 0..2, {4, 7} gives only 4, and a range wholly past one end ({7, 9},
    // {-1, -5}) is empty.
    struct {
        long i, j;
        std::vector<long> want;
    } cases[] = {
        {1, 3, {1, 2, 3}},   {3, 1, {3, 2, 1}}, {-2, 2, {0, 1, 2}}, {7, 9, {}},
        {-3, 9, {0, 1, 2, 3, 4}}, {9, -3, {4, 3, 2, 1, 0}}, {-1, -5, {}}, {2, 2, {2}},
        {4, 7, {4}},
    };
    for (auto &c : cases) {
        // Each segment is a new list, wrapped and freed on its own while the source stays.
        LIST *s = listsegment(lv.v_list, c.i, c.j);
        EXPECT_EQ(contents(s), c.want) << c.i << " " << c.j;
        EXPECT_TRUE(consistent(s));
        VALUE sv = vtyped(V_LIST, s);
        freevalue(&sv);
    }
    freevalue(&lv);
}

TEST(List, CopyCompareAndReverse) {
    VALUE a = vlist({num(1), vstr("x"), vlist({num(2)})});
    LIST *c = listcopy(a.v_list);
    // A fresh copy starts without a cache even though the source may have one.
    EXPECT_EQ(c->cache, nullptr);
    EXPECT_EQ(listcmp(a.v_list, c), 0);
    listreverse(c);
    // listcmp gives 1 for any difference; it does not order the lists.
    EXPECT_EQ(listcmp(a.v_list, c), 1);
    EXPECT_EQ(estr(&a), "list(1,\"x\",list(2))");
    VALUE cv = vtyped(V_LIST, c);
    EXPECT_EQ(estr(&cv), "list(list(2),\"x\",1)");
    listreverse(c);
    EXPECT_EQ(listcmp(a.v_list, c), 0);
    // Two empty lists compare equal.
    VALUE e1 = vlist({}), e2 = vlist({});
    EXPECT_EQ(listcmp(e1.v_list, e2.v_list), 0);
    VALUE b = vlist({num(1), vstr("x")});
    // A list that is a prefix of a compares unequal too.
    EXPECT_EQ(listcmp(a.v_list, b.v_list), 1);
    for (VALUE *v : {&a, &cv, &e1, &e2, &b})
        freevalue(v);
}

// Script functions as the stand-in table runs them: each sees the addresses of
// the element and the searched value.
VALUE target;   // the variable whose list the script changes

TEST(List, SearchesWithAcceptThatChangesTheList) {
    StandIns s;
    ZVALUE pos;
    auto search = [&](bool reverse, long start, long end) {
        VALUE key = num(3);
        int r = reverse ? listrsearch(target.v_list, &key, start, end, &pos)
                        : listsearch(target.v_list, &key, start, end, &pos);
        freevalue(&key);
        return r;
    };
    // "accept" that pops the first element on every call: the walk stops at the
    // count the list has then and finds nothing that was freed under it.
    s.functions["accept"] = [](VALUE **args, int) {
        VALUE out;
        removelistfirst(target.v_list, &out);
        freevalue(&out);
        return vnum(comparevalue(args[0], args[1]) == 0 ? "1" : "0");
    };
    for (bool reverse : {false, true}) {
        target = vlist({num(1), num(2), num(3), num(4), num(5), num(6)});
        int r = search(reverse, 0, 6);
        EXPECT_TRUE(consistent(target.v_list));
        // pos is only filled when the search returns 0, so it is only released then.
        if (r == 0)
            zrelease(pos);
        freevalue(&target);
    }
    // "accept" that reassigns the variable: the list lives until the walk is done.
    s.functions["accept"] = [](VALUE **args, int) {
        bool eq = comparevalue(args[0], args[1]) == 0;
        if (target.type == V_LIST) {
            freevalue(&target);
            target = num(0);
        }
        return vnum(eq ? "1" : "0");
    };
    for (bool reverse : {false, true}) {
        Live before = live();
        target = vlist({num(1), num(2), num(3), num(4)});
        EXPECT_EQ(search(reverse, 0, 4), 0);
        // The 3 is still found at index 2, so the walk went on over the list it was holding.
        EXPECT_TRUE(pos.len == 1 && pos.digits[0] == 2);
        zrelease(pos);
        freevalue(&target);
        // Back to the starting count: the list went away once the search was done, not during it.
        EXPECT_EQ(live().numbers, before.numbers);
    }
    // the plain match, and where it leaves the cache
    s.functions.clear();
    target = vlist({num(3), num(1), num(3), num(3), num(2)});
    // In {3,1,3,3,2} a forward search from 1 skips the 3 at index 0, finds index 2 and leaves the
    // cache there.
    EXPECT_EQ(search(false, 1, 5), 0);
    EXPECT_EQ(pos.digits[0], 2u);
    EXPECT_EQ(target.v_list->cacheindex, 2);
    zrelease(pos);
    // The reverse search over the whole list meets the 3 at index 3 first.
    EXPECT_EQ(search(true, 0, 5), 0);
    EXPECT_EQ(pos.digits[0], 3u);
    zrelease(pos);
    // End is exclusive: the range 4..5 holds only the 2, so nothing is found. A range with start
    // equal to end is empty as well.
    EXPECT_EQ(search(false, 4, 5), 1);
    EXPECT_EQ(search(true, 1, 1), 1);
    // A negative start or an end past the count (6 on 5 elements) is fatal, not clipped as
    // segments are.
    EXPECT_EQ(fatal([&] { search(false, -1, 2); }), "This should not happen in call to listsearch");
    EXPECT_EQ(fatal([&] { search(true, 0, 6); }), "This should not happen in call to listrsearch");
    nest_reset();
    freevalue(&target);
}

// A print hook reached from an element releases the list being printed.
TEST(List, PrintingSurvivesAHookThatReleasesTheList) {
    StandIns s;
    ConfCopy cc;
    // The hook releases the list being printed the first time a matrix element is printed, then
    // prints M for the matrix.
    s.functions["mat_print"] = [](VALUE **, int) {
        if (target.type == V_LIST) {
            freevalue(&target);
            target = vnull();
        }
        math_str("M");
        return vnull();
    };
    target = vlist({num(1), vmat({{0, 0}}, {num(5)}), num(0), vstr("s")});
    // The raw list pointer is kept because target stops naming it during the print.
    LIST *l = target.v_list;
    std::string out;
    Live before = live();
    VALUE lv = vtyped(V_LIST, l);
    out = printed(&lv, 0);   // lv is not hooked ("list_print" undefined)
    // The 0 is the only element not counted as nonzero, so 4 elements give 3 nonzero.
    EXPECT_EQ(out, "\nlist (4 elements, 3 nonzero):\n\t[[0]] = 1\n\t[[1]] = M\n\t[[2]] = 0\n"
                   "\t[[3]] = \"s\"\n");
    EXPECT_EQ(target.type, V_NULL);
    EXPECT_LT(live().numbers, before.numbers);   // released once the walk ended
}

// comparevalue of objects runs their "cmp" routine, which may release a list.
TEST(List, CompareSurvivesAnObjectRoutineThatReleasesTheList) {
    StandIns s;
    // The routine says every pair of objects is equal and releases the list on the first call.
    s.functions["lo_cmp"] = [](VALUE **, int) {
        if (target.type == V_LIST) {
            freevalue(&target);
            target = vnull();
        }
        return vnum("0");
    };
    long t = tobjtype("lo", {"x"});
    target = vlist({vobj(t, {}), num(2)});
    VALUE other = vlist({vobj(t, {}), num(2)});
    LIST *l = target.v_list;
    l->holds++;   // keep the record to look at after the walk
    // 0: the objects are equal by their routine and the following 2 and 2 are equal too.
    EXPECT_EQ(listcmp(l, other.v_list), 0);
    EXPECT_EQ(target.type, V_NULL);
    // Released while held, the list is marked rather than freed; listfree after dropping the hold
    // finishes it.
    EXPECT_TRUE(l->doomed);
    l->holds--;
    listfree(l);
    freevalue(&other);
}

TEST(List, PrintedForms) {
    ConfCopy cc;
    StandIns s;
    // Elements cycle 0, 1, 2, so 20 of them hold 7 zeros (0, 3, ..., 18) and 13 nonzero, as the
    // header expects.
    auto nums = [](long n) {
        std::vector<VALUE> v;
        for (long i = 0; i < n; i++)
            v.push_back(num(i % 3));
        return v;
    };
    std::string sixteen;
    // The 16 element lines a maxprint of 16 allows; the case for 20 elements expects "  ..." after
    // them.
    for (long i = 0; i < 16; i++)
        sixteen += "\t[[" + std::to_string(i) + "]] = " + std::to_string(i % 3) + "\n";
    struct {
        std::vector<VALUE> elems;
        long max;
        std::string want;
    } cases[] = {
        {{}, 16, "list (0 elements, 0 nonzero)"},
        {{num(7)}, 16, "\nlist (1 element, 1 nonzero):\n\t[[0]] = 7\n"},
        {{num(7)}, 0, "list (1 element, 1 nonzero)"},
        {nums(20), 16, "\nlist (20 elements, 13 nonzero):\n" + sixteen + "  ...\n"},
        {nums(20), -1, "list (20 elements, 13 nonzero)"},
        {{vnull(), vstr(""), vlist({num(0)}), vcom("0", "1")}, 4,
         "\nlist (4 elements, 4 nonzero):\n\t[[0]] = NULL\n\t[[1]] = \"\"\n"
         "\t[[2]] = list (1 element, 0 nonzero)\n\t[[3]] = 1i\n"},
    };
    for (auto &c : cases) {
        VALUE l = vlist(c.elems);
        // The expected brief form is cut from the full one, from "list" through the first ")". For
        // example "\nlist (1 element, 1 nonzero):\n..." gives "list (1 element, 1 nonzero)".
        std::string out = printed(&l, PRINT_BRIEF);   // the header alone
        EXPECT_EQ(out, c.want.substr(c.want.find("list"), c.want.find(')') + 1 - c.want.find("list")));
        // Set only after the brief print, which ignores it. A maxprint of 0 or -1 leaves the
        // header alone, without the leading newline or colon.
        cc.c.maxprint = c.max;
        EXPECT_EQ(printed(&l, 0), c.want);
        freevalue(&l);
    }
}

TEST(List, Refusals) {
    VALUE lv = vlist({num(1), num(2)}), v = num(9), out;
    LIST *l = lv.v_list;
    ZVALUE pos;
    struct {
        std::function<void()> fn;
        const char *want;
    } cases[] = {
        {[&] { insertlistmiddle(l, 3, &v); }, "Index out of bounds for list insertion"},
        {[&] { insertlistmiddle(l, -1, &v); }, "Index out of bounds for list insertion"},
        {[&] { removelistmiddle(l, -1, &out); }, "Index out of bounds for list deletion"},
        {[&] { removelistmiddle(l, 2, &out); }, "Index out of bounds for list deletion"},
        {[&] { listsearch(l, &v, 0, 3, &pos); }, "This should not happen in call to listsearch"},
        {[&] { listrsearch(l, &v, -1, 1, &pos); }, "This should not happen in call to listrsearch"},
    };
    for (auto &c : cases) {
        EXPECT_EQ(fatal(c.fn), c.want);
        // Every refusal must leave the list as it was.
        EXPECT_EQ(contents(l), (std::vector<long>{1, 2}));   // unchanged
    }
    freevalue(&v);
    freevalue(&lv);
}

// The draws and exchanges of the permutation, replayed on a vector from the
// same generator state.
TEST(List, RandomPermutationReplaysItsDraws) {
    for (long n : {0L, 1L, 2L, 3L, 10L, 1000L}) {
        std::vector<VALUE> elems;
        std::vector<long> model;
        for (long i = 0; i < n; i++) {
            elems.push_back(num(i));
            model.push_back(i);
        }
        VALUE lv = vlist(elems);
        // Sets a cache in the middle before the shuffle. The lookup after the shuffle must still
        // agree with the chain.
        listelement(lv.v_list, n / 2);   // a cache that must stay right
        // The state is copied before the permutation and put back afterwards, so irand repeats the
        // same draws for the replay.
        RAND *saved = randcopy(&randstate);
        listrandperm(lv.v_list);
        randfree(zsetrand(saved));
        // The replay assumes draws irand(i) for i from n down to 2, exchanging positions i - 1 and
        // j unless they coincide. For n of 0 or 1 there are no draws and the order stays.
        for (long i = n; i > 1; i--) {
            long j = irand(i);
            if (j < i - 1)
                std::swap(model[i - 1], model[j]);
        }
        randfree(saved);
        EXPECT_EQ(contents(lv.v_list), model) << n;
        EXPECT_TRUE(consistent(lv.v_list));
        // Only checked above 2 elements, where n / 2 is an interior position.
        if (n > 2) {
            EXPECT_EQ(intof(listfindex(lv.v_list, n / 2)), model[n / 2]);
        }
        freevalue(&lv);
    }
}

TEST(List, ElementWiseRoundingAndDivision) {
    ConfCopy cc;
    VALUE l = vlist({vnum("7/2"), vnum("-7/3"), vlist({vnum("5/4")}), vstr("s")});
    VALUE two = num(2), places = num(1), tenth = vnum("1/10"), none = vnull();
    ErrState saved;
    errmax = -1;
    // Each operation runs over every element, into the nested list too. The string element gives
    // an error value in its place while the rest still gets a result. For example, -7/3 rounded to
    // one decimal place is -23/10, and to one binary place -5/2.
    struct {
        LIST *(*op)(LIST *, VALUE *, VALUE *);
        VALUE *x;
        const char *want;
    } cases[] = {
        {listquo, &two, "list(1,-1,list(0),error(10040))"},
        {listmod, &two, "list(3/2,5/3,list(5/4),error(10043))"},
        {listround, &places, "list(7/2,-23/10,list(6/5),error(10018))"},
        {listbround, &places, "list(7/2,-5/2,list(1),error(10021))"},
        {listappr, &tenth, "list(7/2,-23/10,list(6/5),error(10015))"},
    };
    for (auto &c : cases) {
        // none is passed as the third argument of every operation.
        VALUE r = vtyped(V_LIST, c.op(l.v_list, c.x, &none));
        EXPECT_EQ(estr(&r), c.want);
        EXPECT_TRUE(consistent(r.v_list));
        freevalue(&r);
    }
    VALUE e = vlist({});
    // An empty list gives an empty result, not a refusal.
    VALUE r = vtyped(V_LIST, listquo(e.v_list, &two, &none));
    EXPECT_EQ(r.v_list->count, 0);
    for (VALUE *v : {&l, &two, &places, &tenth, &e, &r})
        freevalue(v);
}

// Copy, compare, source form and free of lists and matrices nested past 10^4
// deep: the guard or a flat release, never the end of the stack.
TEST(List, DeepNestsOfRealListsAndMatrices) {
    StandIns s;
    for (bool matrix : {false, true}) {
        VALUE v = num(1), w = num(1);
        // Each wrap takes the previous value as its only element. Freeing the outermost value must
        // therefore reach everything, as the count at the end checks.
        for (long i = 0; i < MAXNEST + 10; i++) {
            v = matrix ? vmat({}, {v}) : vlist({v});
            w = matrix ? vmat({}, {w}) : vlist({w});
        }
        VALUE c = vnull();
        // Each operation meets the nesting limit and stops with the same message.
        EXPECT_EQ(fatal([&] { copyvalue(&v, &c); }), "Values nested too deeply");
        EXPECT_EQ(fatal([&] { comparevalue(&v, &w); }), "Values nested too deeply");
        EXPECT_EQ(fatal([&] { estr(&v); }), "Values nested too deeply");
        EXPECT_EQ(fatal([&] { testvalue(&v); }), "Values nested too deeply");
        nest_reset();
        Live before = live();
        freevalue(&v);
        freevalue(&w);
        // Exactly two numbers go: the 1 at the bottom of each chain.
        EXPECT_EQ(live().numbers, before.numbers - 2);
    }
}

} // namespace
