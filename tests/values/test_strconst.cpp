// The string constant table against a model of its slots: texts, links, free slots
// and the trailing shrink, with holders outside the table taking and dropping links.
#include "strtest.h"

#include <algorithm>
#include <optional>
#include <vector>

using namespace velk;
using namespace strtest;

namespace {

long add(const std::string &t) { return addstring(t.c_str(), (long)t.size() + 1); }

// Numbering is checked from a table that no other test of this process has used
// (ctest runs every test in a process of its own).
#define NEED_FRESH_TABLE()                                                  \
    do {                                                                    \
        if (strconsttable != nullptr)                                       \
            GTEST_SKIP() << "the constant table is in use in this process"; \
    } while (0)

// A slot holds a text and its links, or nothing; slot 0 is the static empty string.
struct Model {
    struct Slot { std::string text; long links; };
    std::vector<std::optional<Slot>> slots;

    // The table as it stands.
    Model() {
        initstrconsts();
        for (long i = 0; i < strconstcount; i++) {
            if (strconsttable[i])
                slots.push_back(Slot{std::string(strconsttable[i]->text, (size_t)strconsttable[i]->len),
                                     strconsttable[i]->links});
            else
                slots.push_back(std::nullopt);
        }
    }

    long add(const std::string &t) {
        for (size_t i = 0; i < slots.size(); i++)
            if (slots[i] && slots[i]->text == t) {
                slots[i]->links++;
                return (long)i;
            }
        for (size_t i = 0; i < slots.size(); i++)
            if (!slots[i]) {
                slots[i] = Slot{t, 1};
                return (long)i;
            }
        slots.push_back(Slot{t, 1});
        return (long)slots.size() - 1;
    }
    void drop(long i) {
        if (--slots[i]->links > 0 || i == 0)
            return;
        slots[i].reset();
        while (slots.size() > 1 && !slots.back())
            slots.pop_back();
    }
};

void expect_table(const Model &m) {
    ASSERT_EQ(strconstcount, (long)m.slots.size());
    EXPECT_EQ(strconsttable[0], &_nullstring_);
    for (long i = 1; i < strconstcount; i++) {
        if (!m.slots[i]) {
            ASSERT_EQ(strconsttable[i], nullptr) << i;
            continue;
        }
        ASSERT_NE(strconsttable[i], nullptr) << i;
        EXPECT_EQ(strconsttable[i]->links, m.slots[i]->links) << i;
        EXPECT_EQ(octets(strconsttable[i]), oc(m.slots[i]->text)) << i;
    }
}

} // namespace

TEST(StrConst, Initial) {
    NEED_FRESH_TABLE();
    initstrconsts();
    EXPECT_EQ(strconstcount, 1);
    EXPECT_EQ(strconstavail, 99);
    EXPECT_EQ(strconsttable[0], &_nullstring_);
    initstrconsts();  // once made, left as it is
    EXPECT_EQ(strconstcount, 1);
    long ln = _nullstring_.links;
    EXPECT_EQ(add(""), 0);
    EXPECT_EQ(_nullstring_.links, ln + 1);
    freestringconstant(0);
    EXPECT_EQ(_nullstring_.links, ln);
    EXPECT_EQ(strconstcount, 1);
    // octets after a NUL inside the text count
    long a = addstring("a\0b", 4), c = addstring("a\0c", 4);
    EXPECT_NE(a, c);
    EXPECT_EQ(addstring("a\0b", 4), a);
    EXPECT_EQ(octets(findstring(a)), (Octets{'a', 0, 'b'}));
    EXPECT_EQ(findstring(a)->links, 2);
}

// A record whose last link goes, through a holder outside the table, leaves its slot
// at once: recycled for another string it is neither listed nor matched, and the
// next new text takes the slot.
TEST(StrConst, RecycledRecordLeavesItsSlot) {
    NEED_FRESH_TABLE();
    long a = add("abc"), b = add("def"), c = add("ghi");
    ASSERT_EQ(a, 1);
    ASSERT_EQ(b, 2);
    ASSERT_EQ(c, 3);
    STRING *rec = findstring(a);
    STRING *held = slink(rec);  // a value holding the constant
    freestringconstant(a);      // the code that named it is released
    EXPECT_EQ(findstring(a), rec);
    sfree(held);                // the value goes
    EXPECT_EQ(strconsttable[a], nullptr);
    EXPECT_EQ(fatal([&] { findstring(a); }), "Bad index for findstring");

    STRING *other = makenewstring("abc");  // same text, on the recycled record
    EXPECT_EQ(other, rec);
    testing::internal::CaptureStdout();
    showliterals();
    std::string listed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(listed.find("abc"), std::string::npos) << listed;
    EXPECT_EQ(add("abc"), a);
    EXPECT_NE(findstring(a), other);
    EXPECT_EQ(other->links, 1);
    EXPECT_EQ(add("new"), 4);
    sfree(other);

    // the trailing shrink: dropping the last slots walks the count down past free ones
    freestringconstant(2);
    EXPECT_EQ(strconstcount, 5);
    freestringconstant(4);
    EXPECT_EQ(strconstcount, 4);
    freestringconstant(3);
    EXPECT_EQ(strconstcount, 2);
    EXPECT_EQ(add("x"), 2);
}

TEST(StrConst, AgainstModel) {
    std::mt19937_64 rng(1061);
    Model m;
    std::vector<long> held;          // indices whose record a holder has linked
    std::vector<long> code(1);       // per slot, the links taken by addstring
    std::vector<STRING *> plain;     // ordinary strings, to keep records recycling
    const char *pool[] = {"a", "b", "ab", "abc", "x y", "", "\x7f", "long text of some length",
                          "c", "d", "e", "f", "g", "h"};
    for (int step = 0; step < 20000; step++) {
        int op = (int)(rng() % 6);
        if (code.size() < (size_t)strconstcount)
            code.resize((size_t)strconstcount);
        long i = strconstcount > 1 ? 1 + (long)(rng() % (unsigned long)(strconstcount - 1)) : 0;
        if (op <= 1) {
            std::string t = pool[rng() % (sizeof pool / sizeof *pool)];
            if (rng() % 4 == 0)
                t += std::to_string(rng() % 50);
            long want = t.empty() ? 0 : m.add(t);
            ASSERT_EQ(add(t), want) << step;
            if (t.empty()) {
                freestringconstant(0);
            } else {
                code.resize(std::max(code.size(), (size_t)want + 1));
                code[want]++;
            }
        } else if (op == 2 && i > 0 && code[i] > 0) {
            freestringconstant(i);
            code[i]--;
            m.drop(i);
        } else if (op == 3 && i > 0 && m.slots[i]) {
            slink(findstring(i));
            m.slots[i]->links++;
            held.push_back(i);
        } else if (op == 4 && !held.empty()) {
            size_t k = rng() % held.size();
            long h = held[k];
            held.erase(held.begin() + (long)k);
            sfree(strconsttable[h]);
            m.drop(h);
        } else if (op == 5) {
            if (plain.size() < 50 || rng() % 2) {
                plain.push_back(makenewstring(pool[rng() % 4]));
            } else {
                size_t k = rng() % plain.size();
                sfree(plain[k]);
                plain.erase(plain.begin() + (long)k);
            }
        }
        if (step % 97 == 0)
            expect_table(m);
    }
    expect_table(m);
    for (STRING *s : plain)
        sfree(s);
}

TEST(StrConst, FatalTexts) {
    long a = add("only");
    struct { const char *what; std::string msg; } rows[] = {
        {"length 0", fatal([] { addstring("x", 0); })},
        {"length -1", fatal([] { addstring("x", -1); })},
        {"length LONG_MIN", fatal([] { addstring("x", LONG_MIN); })},
        {"find -1", fatal([] { findstring(-1); })},
        {"find count", fatal([] { findstring(strconstcount); })},
        {"free count", fatal([] { freestringconstant(strconstcount); })},
    };
    for (auto &r : rows)
        EXPECT_EQ(r.msg, std::string(strcmp(r.what, "length") > 0 && r.what[0] == 'l'
                                         ? "addstring length including trailing NUL < 1"
                                         : "Bad index for findstring")) << r.what;
    freestringconstant(-1);   // no message: nothing happens
    add("keep");              // so the slot of "only" stays in the middle
    freestringconstant(a);
    EXPECT_EQ(fatal([&] { findstring(a); }), "Bad index for findstring");
    EXPECT_EQ(fatal([&] { freestringconstant(a); }), "Argument for sfree has non-positive links!!!");
}

// Many distinct constants: numbered in order, each found again at its number.
TEST(StrConst, ManyDistinct) {
    NEED_FRESH_TABLE();
    initstrconsts();
    long first = strconstcount;
    for (long i = 0; i < 30000; i++)
        ASSERT_EQ(add(std::string("k") += std::to_string(i)), first + i);
    for (long i = 0; i < 30000; i += 7)
        ASSERT_EQ(add(std::string("k") += std::to_string(i)), first + i);
    for (long i = 0; i < 30000; i += 2)
        freestringconstant(first + i);
    for (long i = 0; i < 30000; i += 14) {
        ASSERT_NE(strconsttable[first + i], nullptr);
        freestringconstant(first + i);
        ASSERT_EQ(strconsttable[first + i], nullptr);
    }
    // new texts fill the freed slots lowest first, then go on at the end
    for (long i = 0; i < 30000; i += 2)
        ASSERT_EQ(add(std::string("n") += std::to_string(i)), first + i);
    EXPECT_EQ(add("after"), first + 30000);
}
