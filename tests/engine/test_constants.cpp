// The numeric constant table: shared slots and their counts, trimming and reuse,
// slots emptied when their rational is released by whoever held it last, and the
// side index checked against a plain scan of the slots on random work.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "etest.h"
#include "support/alone.h"
#include "support/qgmp.h"

using namespace velk;
using namespace etest;

namespace {

// Slot numbers count from the table a new process has: each case runs alone.

long constant(const char *q) {
    return addqconstant(velktest::toq(q));
}

TEST(Constants, SharedLiteralsMapToTheFirstSlots) {
    if (!velktest::alone())
        return;
    initconstants();
    EXPECT_EQ(constcount, QCONSTCOUNT);
    const char *shared[] = {"0", "1", "2", "3", "4", "10", "-1", "1/2", "-1/2"};
    for (long i = 0; i < QCONSTCOUNT; i++) {
        long links = qconstants[i]->links;
        EXPECT_EQ(constant(shared[i]), i) << shared[i];
        EXPECT_EQ(constvalue(i), qconstants[i]);
        EXPECT_EQ(qconstants[i]->links, links + 1);
        freeconst(i);
        EXPECT_EQ(constvalue(i), qconstants[i]);   // never freed
    }
    EXPECT_EQ(addnumber("10"), 5);
    EXPECT_EQ(addnumber("0.5"), 7);
}

TEST(Constants, EqualValuesShareASlotThatCountsItsUses) {
    if (!velktest::alone())
        return;
    long a = addnumber("1.5");
    EXPECT_EQ(a, QCONSTCOUNT);
    EXPECT_EQ(addnumber("1.50"), a);
    EXPECT_EQ(constant("3/2"), a);
    EXPECT_EQ(constvalue(a)->links, 3);
    long b = addnumber("2.5");
    EXPECT_EQ(b, a + 1);
    freeconst(a);
    freeconst(a);
    EXPECT_EQ(constvalue(a)->links, 1);
    freeconst(a);
    EXPECT_EQ(constcount, b + 1);   // not the last slot: nothing trimmed
    EXPECT_EQ(fatal([] { constvalue(QCONSTCOUNT); }),
              "Constvalue has been freed!!!");
    EXPECT_EQ(fatal([] { freeconst(QCONSTCOUNT); }),
              "Attempting to free freed const location");
    // The lowest free slot is taken first.
    EXPECT_EQ(addnumber("7.5"), a);
    freeconst(a);
    freeconst(b);                   // the last slot: trailing free slots go too
    EXPECT_EQ(constcount, QCONSTCOUNT);
    EXPECT_EQ(fatal([] { constvalue(QCONSTCOUNT); }),
              "Bad index value for constvalue");
    EXPECT_EQ(fatal([] { freeconst(-1); }), "Bad index value for freeconst");
    EXPECT_EQ(fatal([] { constvalue(-1); }), "Bad index value for constvalue");
}

TEST(Constants, ASlotStaysWhileAnyoneHoldsItsRational) {
    if (!velktest::alone())
        return;
    long a = addnumber("1.25");
    NUMBER *held = qretain(constvalue(a));   // as a value the code pushed and kept
    freeconst(a);
    EXPECT_EQ(constvalue(a), held);           // still live: equal literals share it
    EXPECT_EQ(addnumber("1.25"), a);
    freeconst(a);
    qrelease(held);                           // the last holder lets go: the slot empties
    trimconstants();
    EXPECT_EQ(constcount, QCONSTCOUNT);
    long b = addnumber("1.25");               // a fresh record, not the released one
    EXPECT_EQ(b, a);
    EXPECT_EQ(constvalue(b)->links, 1);
    freeconst(b);
}

// Released records come back from the free list last in, first out: a new
// literal made from one must not be taken for the constant that record held.
TEST(Constants, RecycledRecordsAreNotMistakenForReleasedConstants) {
    if (!velktest::alone())
        return;
    long a = addnumber("11.5"), b = addnumber("12.5"), c = addnumber("13.5");
    freeconst(b);
    freeconst(a);
    long d = addnumber("12.5");               // on a recycled record
    EXPECT_EQ(d, a);                          // the lowest free slot
    EXPECT_EQ(velktest::qstr(constvalue(d)), "25/2");
    EXPECT_EQ(fatal([&] { constvalue(b); }), "Constvalue has been freed!!!");
    long e = addnumber("11.5");               // no stale match in a released slot
    EXPECT_EQ(e, b);
    freeconst(d);
    freeconst(e);
    freeconst(c);
    EXPECT_EQ(constcount, QCONSTCOUNT);
}

TEST(Constants, ListingShowsLiveSlots) {
    if (!velktest::alone())
        return;
    long a = addnumber("2.75");
    addnumber("2.75");
    std::string out = stdoutof(showconstants);
    EXPECT_NE(out.find("\n   Index   Links   Value\n"), std::string::npos);
    EXPECT_NE(out.find("\n       9       2    "), std::string::npos) << out;
    EXPECT_NE(out.find("\n\nNumber = 10\n"), std::string::npos) << out;
    freeconst(a);
    freeconst(a);
    out = stdoutof(showconstants);
    EXPECT_EQ(out.find("\n       9"), std::string::npos);
    EXPECT_NE(out.find("\n\nNumber = 9\n"), std::string::npos);
}

// Random adds, frees and external releases, against a model that scans the
// slots from 0 as the table's contract says.
TEST(Constants, IndexAgreesWithAScanOfTheSlots) {
    if (!velktest::alone())
        return;
    std::mt19937_64 rng(18);
    std::vector<std::string> model;   // slot -> value, "" when free
    std::vector<long> uses(QCONSTCOUNT, 0);
    for (NUMBER *q : qconstants)
        model.push_back(velktest::qstr(q));
    initconstants();
    for (int step = 0; step < 20000; step++) {
        int kind = (int)(rng() % 10);
        long live = 0;
        for (size_t i = QCONSTCOUNT; i < model.size(); i++)
            live += !model[i].empty();
        if (kind < 6 || live == 0) {
            std::string v = std::to_string(rng() % 400) + "/" + std::to_string(1 + rng() % 3);
            NUMBER *q = velktest::toq(v.c_str());
            std::string key = velktest::qstr(q);
            long want = -1, freeslot = -1;
            for (size_t i = 0; i < model.size(); i++) {
                if (model[i] == key)
                    want = (long)i;
                if (model[i].empty() && freeslot < 0)
                    freeslot = (long)i;
            }
            if (want < 0)
                want = freeslot >= 0 ? freeslot : (long)model.size();
            long got = addqconstant(q);
            ASSERT_EQ(got, want) << step << " " << key;
            if (got == (long)model.size()) {
                model.push_back(key);
                uses.push_back(0);
            }
            model[got] = key;
            uses[got]++;
        } else {
            long pick = (long)(rng() % live);
            size_t i = QCONSTCOUNT;
            for (;; i++)
                if (!model[i].empty() && pick-- == 0)
                    break;
            freeconst((long)i);
            if (--uses[i] == 0)
                model[i].clear();
        }
        while ((long)model.size() > constcount) {
            ASSERT_TRUE(model.back().empty());
            model.pop_back();
            uses.pop_back();
        }
    }
    // Every use given back leaves the table as it began.
    for (size_t i = 0; i < uses.size(); i++)
        for (; uses[i] > 0; uses[i]--)
            freeconst((long)i);
    EXPECT_EQ(constcount, QCONSTCOUNT);
}

} // namespace
