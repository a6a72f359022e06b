// search and rsearch on strings, lists, matrices, associations and files against a
// model of their start and end rules, their refusals, and "accept" functions that
// free what is being searched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "aggtest.h"
#include "host/files.h"
#include "values/assoc.h"
#include "values/matrix.h"

using namespace velk;
using namespace velktest;

namespace {

// A position argument of a call: absent, null, or an integer.
struct POS {
    // ABSENT leaves the argument out of the call, NUL passes a null value, and INT passes n. The
    // field n is read only for INT.
    enum { ABSENT, NUL, INT } kind;
    long n;
};
constexpr POS absent{POS::ABSENT, 0};
constexpr POS null{POS::NUL, 0};
POS at(long n) {
    return POS{POS::INT, n};
}

// The list holds absent, null and every integer from -9 to 9, so 21 positions in all. With the
// longest test text at 8 items, this reaches past both ends of every text, on both sides of zero.
std::vector<POS> positions() {
    std::vector<POS> ps{absent, null};
    for (long n = -9; n <= 9; n++)
        ps.push_back(at(n));
    return ps;
}

// The search rules for a sequence in memory of n items in which the text of
// length m (1 for lists) is looked for: the window, then the first or last match
// that lies wholly inside it. Returns the position or -1 (null); -2 stands for a
// refused null end.
long model(const std::string &hay, const std::string &needle, bool str, bool back, POS s, POS e) {
    long n = (long)hay.size(), m = (long)needle.size();
    // This mirrors the builtin's argument count: 2 with no start, 3 with a start only, and 4 with
    // both. Callers skip an absent start paired with a present end, so that shape never reaches
    // the model.
    int count = s.kind == POS::ABSENT ? 2 : e.kind == POS::ABSENT ? 3 : 4;
    bool hasstart = s.kind == POS::INT;
    // rsearch refuses a null end before it looks at anything else, so -2 comes only from the
    // backward direction.
    if (back && e.kind == POS::NUL)
        return -2;
    bool hasend = e.kind == POS::INT;
    long start = 0, end = n;
    // A negative start counts back from n and is clamped at 0: with n=4, -1 gives 3 and -9 gives
    // 0. A positive start is not clamped, so a start past n leaves an empty window.
    if (hasstart)
        start = s.n < 0 ? std::max(0L, n + s.n) : s.n;
    // An end above n becomes n, and zero or a negative end counts back from n. With n=5, an end of
    // 0 covers the whole width, -1 gives 4, and -9 gives -4, which empties the window.
    if (hasend)
        end = e.n > n ? n : e.n <= 0 ? n + e.n : e.n;
    // With fewer than four arguments, rsearch looks back from its start: the window becomes [0,
    // start+1), clipped to n. For "abab" with start 2 the window is [0,3), so "ab" fits only at 0.
    if (back && count < 4) {
        end = hasstart ? std::min(start + 1, n) : n;
        start = 0;
    }
    // An empty window answers null, even for an empty text.
    if (start >= end)
        return -1;
    if (str && m == 0)
        return start;   // an empty text is found where the window begins
    long width = str ? m : 1;
    long found = -1;
    // A match must fit wholly before end. The forward direction stops at its first match, and the
    // backward one keeps the last.
    for (long p = start; p + width <= end; p++) {
        bool match = str ? hay.compare((size_t)p, (size_t)m, needle) == 0 : hay[p] == needle[0];
        if (match) {
            found = p;
            if (!back)
                break;
        }
    }
    return found;
}

VALUE posvalue(POS p) {
    return p.kind == POS::INT ? vint(p.n) : vnull();
}

// A refused null end maps to the error number of the direction that refused it.
std::string want(long r, bool back) {
    return r == -1 ? "null" : r == -2 ? (back ? "err 10130" : "err 10124") : std::to_string(r);
}

// Only present positions are appended, so the argument count the builtin sees matches the model's
// count.
std::string call(const char *name, VALUE x, VALUE v, POS s, POS e) {
    Args a{x, v};
    if (s.kind != POS::ABSENT)
        a.v.push_back(posvalue(s));
    if (e.kind != POS::ABSENT)
        a.v.push_back(posvalue(e));
    return calltxt(name, a);
}

VALUE charlist(const std::string &s) {
    std::vector<VALUE> vs;
    for (char c : s)
        vs.push_back(vstr(std::string(1, c).c_str()));
    return vlist(vs);
}

// The matrix's index bounds start at 3, yet the expected answers come from the model's 0-based
// positions. The results are therefore checked as offsets from the first element.
VALUE charmat(const std::string &s) {
    std::vector<VALUE> vs;
    for (char c : s)
        vs.push_back(vstr(std::string(1, c).c_str()));
    return vmat({{3, 3 + (long)s.size() - 1}}, vs);
}

TEST(Search, StringsListsAndMatricesAgainstTheModel) {
    for (std::string hay : {"", "a", "abab", "baaab", "abcabcab"}) {
        for (bool back : {false, true}) {
            const char *name = back ? "rsearch" : "search";
            for (POS s : positions()) {
                for (POS e : positions()) {
                    // An absent start with a present end is not a shape a call can take.
                    if (s.kind == POS::ABSENT && e.kind != POS::ABSENT)
                        continue;
                    SCOPED_TRACE(hay + " " + name + " " + std::to_string(s.kind) + ":" +
                                 std::to_string(s.n) + " " + std::to_string(e.kind) + ":" +
                                 std::to_string(e.n));
                    // Lists are searched for "a" and matrices for "b". Strings are tried with a
                    // two-character, a one-character and an empty text.
                    EXPECT_EQ(call(name, charlist(hay), vstr("a"), s, e),
                              want(model(hay, "a", false, back, s, e), back));
                    // The empty text gets no matrix form.
                    if (!hay.empty()) {
                        EXPECT_EQ(call(name, charmat(hay), vstr("b"), s, e),
                                  want(model(hay, "b", false, back, s, e), back));
                    }
                    for (std::string needle : {"ab", "a", ""})
                        EXPECT_EQ(call(name, vstr(hay.c_str()), vstr(needle.c_str()), s, e),
                                  want(model(hay, needle, true, back, s, e), back));
                }
            }
        }
    }
}

TEST(Search, ExamplesFullWidthAndRefusals) {
    // A lambda, so each case builds its own list.
    auto L = [] { return vints({5, 6, 5}); };
    struct CASE {
        const char *name;
        std::vector<VALUE> args;
        const char *want;
    };
    // Worked cases on [5,6,5]: rsearch of 5 from 1 has the window [0,2), which gives 0. A start of
    // -(2^64+1) clamps to 0. An end of 2^64+1 clamps to 3. An end of -(2^64+1) leaves a negative
    // end, so the answer is null.
    std::vector<CASE> cases = {
        {"search", {L(), vint(5)}, "0"},
        {"search", {L(), vint(5), vint(1)}, "2"},
        {"rsearch", {L(), vint(5)}, "2"},
        {"rsearch", {L(), vint(5), vint(1)}, "0"},
        {"rsearch", {L(), vint(6), vint(-2)}, "1"},
        {"search", {vints({5}), vint(7)}, "null"},
        {"search", {L(), vint(5), vint(3), vint(2)}, "null"},
        {"search", {vstr("hello world"), vstr("o w")}, "4"},
        // Positions far beyond any size compare as they should.
        {"search", {L(), vint(5), vnum("18446744073709551617")}, "null"},
        {"search", {L(), vint(5), vnum("-18446744073709551617")}, "0"},
        {"search", {L(), vint(5), vint(1), vnum("18446744073709551617")}, "2"},
        {"search", {L(), vint(5), vint(0), vnum("-18446744073709551617")}, "null"},
        {"rsearch", {L(), vint(5), vnum("18446744073709551617")}, "2"},
        {"rsearch", {L(), vint(5), vnum("-4294967296"), vint(3)}, "2"},
        // Refusals.
        {"search", {vint(1), vint(1)}, "err 10121"},
        {"rsearch", {vnull(), vint(1)}, "err 10127"},
        {"search", {vstr("ab"), vint(1)}, "err 10122"},
        {"rsearch", {vstr("ab"), vint(1)}, "err 10128"},
        {"search", {L(), vint(5), vnum("1/2")}, "err 10123"},
        {"rsearch", {L(), vint(5), vstr("1")}, "err 10129"},
        {"search", {L(), vint(5), vint(0), vnum("1/2")}, "err 10124"},
        {"rsearch", {L(), vint(5), vint(0), vnum("1/2")}, "err 10130"},
        {"search", {L(), vint(5), vint(0), vnull()}, "0"},
        {"rsearch", {L(), vint(5), vint(0), vnull()}, "err 10130"},
        {"search", {L(), vint(5), vnull(), vint(2)}, "0"},
        {"rsearch", {L(), vint(5), vnull(), vint(2)}, "0"},
    };
    for (CASE &c : cases) {
        Args a;
        a.v = c.args;
        EXPECT_EQ(calltxt(c.name, a), c.want) << c.name << " " << c.want;
    }
}

// Associations are searched in bucket order.
TEST(Search, AssociationsInBucketOrder) {
    // Forty keys, multiples of 7, hold the values 0, 1 and 2 in turn.
    VALUE A = vnull();
    A.v_assoc = assocalloc(0);
    A.type = V_ASSOC;
    for (long k = 0; k < 40; k++) {
        VALUE key = vint(k * 7);
        VALUE *slot = associndex(A.v_assoc, 1, 1, &key);
        *slot = vint(k % 3);
        freevalue(&key);
    }
    // The model reads values by position through assocfindex, which fixes the order the builtins
    // are expected to walk.
    std::vector<long> model;
    for (long p = 0; p < 40; p++)
        model.push_back(qtoi(assocfindex(A.v_assoc, p)->v_num));
    for (long v = 0; v < 3; v++) {
        // Starts run from -45 to 45 in steps of 5. Negative ones clamp toward 0, and starts past
        // 39 leave search nothing to find.
        for (long s = -45; s <= 45; s += 5) {
            long start = s < 0 ? std::max(0L, 40 + s) : s;
            long first = -1, last = -1;
            for (long p = start; p < 40; p++)
                if (model[p] == v && first < 0)
                    first = p;
            // The backward answer is the last match at or before the start, with the start capped
            // at the final position 39.
            for (long p = 0; p <= std::min(start, 39L); p++)
                if (model[p] == v)
                    last = p;
            Args f{vaddr(&A), vint(v), vint(s)};
            EXPECT_EQ(calltxt("search", f), first < 0 ? "null" : std::to_string(first));
            Args b{vaddr(&A), vint(v), vint(s)};
            EXPECT_EQ(calltxt("rsearch", b), last < 0 ? "null" : std::to_string(last));
        }
    }
    freevalue(&A);
}

// Files: the positions are byte offsets; a missing or null position is the
// current one. The model is std::string's find and rfind.
TEST(Search, FilesAgainstFindAndRfind) {
    // The content is 15 bytes, with "ab" at 2, 6, 10 and 13 and a newline at 12.
    std::string content = "xxabyyabzzab\nab";
    std::string path = tempfile(content);
    long id = openid(path.c_str(), "r");
    ASSERT_GT(id, 2);
    long size = (long)content.size();
    for (std::string text : {"ab", "a", "b\na", "zzabq", ""}) {
        long m = (long)text.size();
        // pos is the stream position set before each call; 15 is the end of the file.
        for (long pos : {0L, 3L, 12L, 15L}) {
            for (bool back : {false, true}) {
                for (POS s : positions()) {
                    for (POS e : positions()) {
                        if (s.kind == POS::ABSENT && e.kind != POS::ABSENT)
                            continue;
                        // A null end under rsearch is refused, so those cases are left out here.
                        if (back && e.kind == POS::NUL)
                            continue;
                        int count = s.kind == POS::ABSENT ? 2 : e.kind == POS::ABSENT ? 3 : 4;
                        // An absent or null start means the current position. An absent or null
                        // end means the file's size with fewer than four arguments, and the
                        // current position with four.
                        long start = s.kind == POS::INT
                                         ? (s.n < 0 ? std::max(0L, size + s.n) : s.n) : pos;
                        long end = e.kind == POS::INT
                                       ? (e.n > size ? size : e.n <= 0 ? size + e.n : e.n)
                                       : count < 4 ? size : pos;
                        std::string w = "null";
                        if (!back) {
                            // Forward, a match must begin in [start, end-m].
                            long last = end - m;
                            if (last >= start) {
                                size_t p = content.find(text, (size_t)start);
                                if (m == 0)
                                    w = std::to_string(start);
                                else if (p != std::string::npos && (long)p <= last)
                                    w = std::to_string(p);
                            }
                        } else {
                            // Backward, a match may begin from 0 up to start with fewer than four
                            // arguments, and from start up to end-m with four. from is capped at
                            // size-m, the last place the text fits. Example: "ab" with a start of
                            // 12 gives rfind from 12, which finds 10.
                            long from = count < 4 ? start : end - m;
                            long first = count < 4 ? 0 : start;
                            from = std::min(from, size - m);
                            if (first <= from) {
                                size_t p = content.rfind(text, (size_t)from);
                                if (p != std::string::npos && (long)p >= first)
                                    w = std::to_string(p);
                            }
                        }
                        // The stream is re-seeked before every call, because a search moves it.
                        ZVALUE z;
                        itoz(pos, &z);
                        ASSERT_EQ(fseekid(id, z, 0), 0);
                        zrelease(z);
                        VALUE f = vnull();
                        f.type = V_FILE;
                        f.v_file = id;
                        SCOPED_TRACE(text + " at " + std::to_string(pos) + (back ? " back " : " ") +
                                     std::to_string(s.kind) + ":" + std::to_string(s.n) + " " +
                                     std::to_string(e.kind) + ":" + std::to_string(e.n));
                        EXPECT_EQ(call(back ? "rsearch" : "search", f, vstr(text.c_str()), s, e), w);
                    }
                }
            }
        }
    }
    fcloseid(id);
    VALUE f = vnull();
    f.type = V_FILE;
    f.v_file = id;
    // Once the id is closed, each direction refuses it with its own error number.
    EXPECT_EQ(call("search", f, vstr("a"), absent, absent), "err 10125");
    EXPECT_EQ(call("rsearch", f, vstr("a"), at(0), absent), "err 10131");
    unlink(path.c_str());
}

// An "accept" that frees the list or matrix being searched, or the variable the
// searched value came from: the walks keep what they read alive.
TEST(Search, AcceptThatFreesWhatIsSearched) {
    UserFns fns;
    VALUE X = vnull(), M = vnull();
    int calls = 0;
    // On every call, accept frees X, the searched value, and M, which holds the needle, and
    // replaces both with 0. The walk must keep going on what it has already read.
    fns.define("accept", [&](VALUE **a, int) {
        calls++;
        bool yes = txt(a[0]) == txt(a[1]);
        freevalue(&X);
        X = vint(0);
        freevalue(&M);
        M = vint(0);
        return vint(yes);
    });
    for (int kind = 0; kind < 3; kind++) {
        for (bool back : {false, true}) {
            calls = 0;
            std::vector<VALUE> elems = {vstr("p"), vstr("q"), vstr("r")};
            if (kind == 0) {
                X = vlist(elems);
            } else if (kind == 1) {
                X = vmat({{0, 2}}, elems);
            } else {
                X = vnull();
                X.v_assoc = assocalloc(0);
                X.type = V_ASSOC;
                for (long k = 0; k < 3; k++) {
                    VALUE key = vint(k);
                    *associndex(X.v_assoc, 1, 1, &key) = elems[k];
                    freevalue(&key);
                }
            }
            M = vlist({vstr("q")});
            // The second argument is the address of M's only element, so freeing M drops the very
            // value being looked for.
            Args a{vaddr(&X), vaddr(&M.v_list->first->value)};
            std::string got = calltxt(back ? "rsearch" : "search", a);
            // Which position comes back is not checked, only that it is one of the valid answers.
            // accept must have run, and X must end as 0.
            EXPECT_TRUE(got == "null" || got == "0" || got == "1" || got == "2") << got;
            EXPECT_GE(calls, 1);
            EXPECT_EQ(txt(&X), "0");
            freevalue(&X);
            freevalue(&M);
        }
    }
}

} // namespace

namespace {

// After a search of a file opened for update, a write lands where the search left
// the stream, and the file reads as written.
TEST(Search, AWriteRightAfterASearchOnAnUpdateFile) {
    std::string path = tempfile("");
    long id = openid(path.c_str(), "w+");
    ASSERT_GT(id, 2);
    VALUE f = vnull();
    f.type = V_FILE;
    f.v_file = id;
    Args w{vstr("abcabc"), f};
    EXPECT_EQ(calltxt("copy", w), "null");
    ZVALUE zero;
    itoz(0, &zero);
    // The stream is rewound after the write so the search starts at byte 0.
    ASSERT_EQ(fseekid(id, zero, 0), 0);
    Args s{f, vstr("c")};
    // The match is at 2. The "X" written next lands at byte 3, right after the match, and
    // overwrites it, so the size stays 6.
    EXPECT_EQ(calltxt("search", s), "2");
    Args x{vstr("X"), f};
    EXPECT_EQ(calltxt("copy", x), "null");
    Args sz{f};
    EXPECT_EQ(calltxt("size", sz), "6");
    fcloseid(id);
    FILE *in = fopen(path.c_str(), "r");
    char buf[16] = {};
    size_t n = fread(buf, 1, sizeof buf, in);
    fclose(in);
    EXPECT_EQ(std::string(buf, n), "abcXbc");
    unlink(path.c_str());
}

} // namespace
