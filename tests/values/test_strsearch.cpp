// String searches against trying every position of the window, in both directions,
// on random texts over small alphabets where patterns recur and overlap.
#include "strtest.h"

#include <climits>

using namespace velk;
using namespace strtest;

namespace {

// First (or last) p with start <= p, p + m <= end, inside the string; -1 when none.
long brute(const Octets &s, const Octets &p, long start, long end, bool last) {
    long n = (long)s.size(), m = (long)p.size();
    if (start < 0)
        start = 0;
    if (end > n)
        end = n;
    long found = -1;
    for (long i = start; (__int128)i <= (__int128)end - m && i + m <= n; i++)
        if (s.compare((size_t)i, (size_t)m, p) == 0) {
            found = i;
            if (!last)
                break;
        }
    return found;
}

// The search's answer as a position, or -1; a found position comes through itoz.
long run(bool last, STRING *s, STRING *p, long start, long end) {
    ZVALUE z;
    int r = last ? stringrsearch(s, p, start, end, &z) : stringsearch(s, p, start, end, &z);
    if (r != 0)
        return r == -1 ? -1 : -1000;
    long v = ztoi(z);
    zrelease(z);
    return v;
}

} // namespace

TEST(StrSearch, AgainstEveryPosition) {
    std::mt19937_64 rng(1043);
    for (long n : {0L, 1L, 7L, 8L, 9L, 300L, 1000L}) {
        for (int round = 0; round < 12; round++) {
            Octets os = randoctets(rng, (size_t)n, round % 3 != 0);
            STRING *s = mk(os);
            for (int k = 0; k < 12; k++) {
                Octets op;
                long m = (long)(rng() % 12);
                if (k % 3 == 0 && n > 0) {
                    long at = (long)(rng() % (unsigned long)n);
                    op = os.substr((size_t)at, (size_t)m);   // one that occurs
                } else {
                    op = randoctets(rng, (size_t)m, true);
                }
                STRING *p = mk(op);
                long ends[] = {n, n - 1, n / 2, n + 5, LONG_MAX, 0, -3, LONG_MIN};
                long starts[] = {0, 1, -4, n / 3, n - (long)op.size(), n, LONG_MIN};
                for (long st : starts)
                    for (long en : ends)
                        for (bool last : {false, true}) {
                            long want = brute(os, op, st, en, last);
                            // an empty pattern is found at the (clamped) start of a window
                            if (op.empty()) {
                                long cs = st < 0 ? 0 : st, ce = en > n ? n : en;
                                want = cs <= ce ? cs : -1;
                            }
                            ASSERT_EQ(run(last, s, p, st, en), want)
                                << (last ? "rsearch" : "search") << " n=" << n << " m=" << op.size()
                                << " start=" << st << " end=" << en;
                        }
                sfree(p);
            }
            sfree(s);
        }
    }
}

TEST(StrSearch, Windows) {
    STRING *s = mk("abcabc"), *bc = mk("bc"), *e = mk("");
    struct { STRING *p; long start, end; long fwd, rev; } rows[] = {
        {bc, 0, 6, 1, 4},
        {bc, 2, 5, -1, -1},   // the second bc ends at 5, past the window
        {bc, 2, 6, 4, 4},
        {bc, -7, 3, 1, 1},
        {bc, 0, 100, 1, 4},   // an end past the string is clamped, both ways
        {bc, 5, 6, -1, -1},
        {bc, LONG_MAX - 1, LONG_MAX, -1, -1},
        {bc, 0, LONG_MIN, -1, -1},
        {e, 2, 5, 2, 2},      // the empty pattern at the start, not the end
        {e, 6, 6, 6, 6},
        {s, 0, 6, 0, 0},
    };
    for (auto &row : rows) {
        EXPECT_EQ(run(false, s, row.p, row.start, row.end), row.fwd) << row.start << ", " << row.end;
        EXPECT_EQ(run(true, s, row.p, row.start, row.end), row.rev) << row.start << ", " << row.end;
    }
    // a miss leaves the result alone
    ZVALUE z;
    itoz(77, &z);
    EXPECT_EQ(stringsearch(s, bc, 2, 5, &z), -1);
    EXPECT_EQ(stringrsearch(s, bc, 2, 5, &z), -1);
    EXPECT_EQ(ztoi(z), 77);
    zrelease(z);
    for (STRING *x : {s, bc, e})
        sfree(x);
}

// Periodic texts and patterns, where a matcher that gives up a partial match too
// early or too late shows: a^k b in runs of a, and overlapping periods.
TEST(StrSearch, PeriodicPatterns) {
    Octets text(5000, 'a');
    text[2500] = 'b';
    text[4999] = 'b';
    STRING *s = mk(text);
    for (long m : {1L, 2L, 63L, 255L, 256L, 257L, 1024L, 2500L, 2501L}) {
        Octets p(m - 1, 'a');
        p += 'b';
        STRING *ps = mk(p);
        for (bool last : {false, true})
            EXPECT_EQ(run(last, s, ps, 0, 5000), brute(text, p, 0, 5000, last)) << m << last;
        sfree(ps);
    }
    Octets per;
    for (int i = 0; i < 400; i++)
        per += oc("abaab");
    STRING *t = mk(per), *q = mk(oc("abaababaab") + oc("abaa"));
    for (bool last : {false, true})
        for (long st : {0L, 1L, 7L, 1000L})
            EXPECT_EQ(run(last, t, q, st, 1997), brute(per, oc("abaababaababaa"), st, 1997, last));
    sfree(s);
    sfree(t);
    sfree(q);
}
