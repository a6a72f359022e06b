// The history: what is kept of a line, equal lines kept once, the HIST_SIZE
// limit, and the whole list against a model over many random lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/host.h"

using namespace velk;
using namespace std::string_literals;

namespace {

// Walks from hist_at(0), the oldest entry, along next and copies each entry by its len rather than
// to a NUL, so lines with embedded NULs come back whole, oldest first.
std::vector<std::string> history() {
    std::vector<std::string> v;
    for (const HISTLINE *hp = hist_at(0); hp != nullptr; hp = hp->next)
        v.emplace_back(hp->data, size_t(hp->len));
    return v;
}

// Passes the string's size so its length, not a NUL, ends the line; the "a\0b" cases depend on
// this.
void add(const std::string &s) { hist_addline(s.data(), int(s.size())); }

TEST(History, WhatIsKept) {
    const struct {
        const char *name;
        std::vector<std::string> added;
        std::vector<std::string> kept;
    } cases[] = {
        {"the newline is not kept", {"a\n", "b"}, {"a", "b"}},
        {"empty lines are ignored", {"\n", "", "x\n", "\n"}, {"x"}},
        {"an equal line moves to the newest end", {"a", "b\n", "c", "a\n"}, {"b", "c", "a"}},
        {"the newest again changes nothing", {"a", "b", "b\n"}, {"a", "b"}},
        {"equal means the same length and octets", {"ab", "a", "a\0b"s, "a\0c"s, "a\0b\n"s},
         {"ab", "a", "a\0c"s, "a\0b"s}},
        {"only the last newline goes", {"a\n\n", "a\n"}, {"a\n", "a"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty history so that no case sees lines from the one before.
        hist_free();
        for (const std::string &s : c.added)
            add(s);
        EXPECT_EQ(history(), c.kept);
        EXPECT_EQ(hist_count(), int(c.kept.size()));
        // After every add the position is expected to sit just past the newest line, equal to the
        // count.
        EXPECT_EQ(hist_position, hist_count());
    }
    // A null pointer and a negative length must both add nothing: the count stays at the 2 lines
    // ("a\n", "a") left by the last case.
    hist_addline(nullptr, 3);
    hist_addline("abc", -1);
    EXPECT_EQ(hist_count(), 2);
    hist_free();
    EXPECT_EQ(hist_count(), 0);
    EXPECT_EQ(hist_at(0), nullptr);
}

TEST(History, AtMostHistSizeLines) {
    hist_free();
    for (int i = 0; i < HIST_SIZE; i++)
        add("line " + std::to_string(i));
    ASSERT_EQ(hist_count(), HIST_SIZE);
    add("one more");
    EXPECT_EQ(hist_count(), HIST_SIZE);
    EXPECT_EQ(hist_position, HIST_SIZE);
    std::string oldest(hist_at(0)->data, size_t(hist_at(0)->len));
    EXPECT_EQ(oldest, "line 1");
    // The oldest moves rather than being added again; the dropped line is new.
    add("line 1");
    add("line 0");
    std::vector<std::string> h = history();
    ASSERT_EQ(h.size(), size_t(HIST_SIZE));
    EXPECT_EQ(h[0], "line 3");
    EXPECT_EQ(h[HIST_SIZE - 3], "one more");
    EXPECT_EQ(h[HIST_SIZE - 2], "line 1");
    EXPECT_EQ(h[HIST_SIZE - 1], "line 0");
    EXPECT_EQ(std::count(h.begin(), h.end(), "line 1"), 1);
    // Entries are also linked backwards, and indices past either end give null.
    EXPECT_EQ(hist_at(HIST_SIZE - 1)->prev, hist_at(HIST_SIZE - 2));
    EXPECT_EQ(hist_at(HIST_SIZE), nullptr);
    EXPECT_EQ(hist_at(-1), nullptr);
    hist_free();
}

// Random lines from a pool larger than the history, so that lines are dropped,
// moved and added again many times, against a list model.
TEST(History, AgainstAModel) {
    hist_free();
    // A fixed seed makes every run draw the same lines, so a failure repeats.
    std::mt19937 rng(21);
    // The pool holds HIST_SIZE + HIST_SIZE/4 + 1 distinct values, more than the history keeps, so
    // full-history drops happen as well as moves.
    std::uniform_int_distribution<int> pick(0, HIST_SIZE + HIST_SIZE / 4);
    std::list<std::string> model;
    // Maps each line to its node in the model so a repeated line can be unlinked at once.
    std::unordered_map<std::string, std::list<std::string>::iterator> where;
    for (int i = 0; i < 150000; i++) {
        std::string s = std::to_string(pick(rng));
        // The history gets the line with a newline, which it strips; the model holds it without
        // one.
        add(s + "\n");
        auto it = where.find(s);
        // A line already present is removed from its place and then appended below, which models
        // the move to the newest end without a drop.
        if (it != where.end()) {
            model.erase(it->second);
        } else if (model.size() == size_t(HIST_SIZE)) {
            where.erase(model.front());
            // Only a new line into a full history drops the oldest, and its map entry goes with
            // it.
            model.pop_front();
        }
        where[s] = model.insert(model.end(), s);
        if (i % 25000 == 0 || i == 149999) {
            // Compared only now and then because history() copies the whole list; i == 0 and the
            // last step are always checked.
            ASSERT_EQ(history(), std::vector<std::string>(model.begin(), model.end())) << "after " << i;
        }
    }
    hist_free();
}

} // namespace
