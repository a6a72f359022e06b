// String operations against a model on octet vectors: the octets of every result and
// what comes back (a new record, a link to an operand or to the static empty string)
// with the links before and after; then the listed edge cases as tables.
#include "strtest.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "rational/qmath.h"

using namespace velk;
using namespace strtest;

namespace {

// The identity of an operation's result, which decides how the links of the operands and of
// _nullstring_ must move: a fresh record, a returned link to the first or second operand, the
// static empty string, or a null refusal.
enum Kind { NEW, LINK_A, LINK_B, EMPTY, NONE };
// The names are indexed by the enum's order, so the two must stay in step; comparing names rather
// than enum values makes a failed assertion print something readable.
const char *kindname(Kind k) {
    static const char *n[] = {"new record", "link to a", "link to b", "_nullstring_", "null"};
    return n[k];
}

// What a model function predicts for one operation; text is compared only when kind is NEW and is
// left empty otherwise.
struct Expect {
    Kind kind;
    Octets text;  // for NEW
};

// Checks r against e and the links of a, b and _nullstring_ taken before the call;
// releases r.
void check(STRING *r, const Expect &e, STRING *a, long la, STRING *b, long lb, long ln,
           const std::string &what) {
    // Every failure inside check carries the operation and operand lengths, since many thousands
    // of calls share these few assertions.
    SCOPED_TRACE(what);
    // The tests run in this order: null, then a, then b, then _nullstring_. A result equal to an
    // operand is therefore reported as a link to that operand before it could count as the static
    // empty string.
    Kind got = r == nullptr ? NONE : r == a ? LINK_A : r == b ? LINK_B : r == &_nullstring_ ? EMPTY : NEW;
    // When both operands are one record, a link to either cannot be told apart, so both the
    // observed kind and, two lines on, the wanted kind fold LINK_B into LINK_A.
    if (a == b && got == LINK_B)
        got = LINK_A;
    Kind want = e.kind == LINK_B && a == b ? LINK_A : e.kind;
    ASSERT_EQ(kindname(got), std::string(kindname(want)));
    // A returned link to an operand must raise its count by exactly one. When a == b the shared
    // record gets the sum: stringxor(a, a) on an empty a is modelled as LINK_A, so da = 1, db = 0,
    // then both become 1, and a->links must be la + 1, where la was passed as lb too.
    long da = (got == LINK_A), db = (got == LINK_B);
    if (a == b)
        da = db = da + db;
    EXPECT_EQ(a->links, la + da);
    // b is null for the one-operand operations, which have no second count to check.
    if (b) {
        EXPECT_EQ(b->links, lb + db);
    }
    EXPECT_EQ(_nullstring_.links, ln + (got == EMPTY));
    // A fresh record must be owned only by the caller and keep a NUL just past its length.
    if (got == NEW) {
        EXPECT_EQ(r->links, 1);
        EXPECT_EQ(octets(r), e.text);
        EXPECT_EQ(r->text[r->len], '\0');
    }
    // Releasing r drops the link the call added, so the operands' counts are back at their
    // starting values before the next operation is measured.
    if (r)
        sfree(r);
}

Octets rev(Octets o) {
    std::reverse(o.begin(), o.end());
    return o;
}

Expect m_add(const Octets &a, const Octets &b) { return {NEW, a + b}; }
// Reversing zero or one octet gives the operand unchanged, and the model expects a link to it
// rather than a copy.
Expect m_neg(const Octets &a) { return a.size() <= 1 ? Expect{LINK_A, {}} : Expect{NEW, rev(a)}; }
Expect m_sub(const Octets &a, const Octets &b) { return {NEW, a + rev(b)}; }
// Bitwise and is only as long as the shorter operand; if either is empty the result is the static
// empty string, not a link to an operand.
Expect m_and(const Octets &a, const Octets &b) {
    if (a.empty() || b.empty())
        return {EMPTY, {}};
    Octets r(std::min(a.size(), b.size()), 0);
    for (size_t i = 0; i < r.size(); i++)
        r[i] = a[i] & b[i];
    return {NEW, r};
}
// The longer operand is the base and the shorter is folded into its prefix. With equal lengths
// bshort holds, so a counts as the longer. An empty shorter side returns a link to the other: a =
// "ab", b = "" gives LINK_A; a = "", b = "x" gives LINK_B; both empty gives LINK_A.
Expect m_merge(const Octets &a, const Octets &b, bool x) {
    bool bshort = b.size() <= a.size();
    const Octets &l = bshort ? a : b, &s = bshort ? b : a;
    if (s.empty())
        return {bshort ? LINK_A : LINK_B, {}};
    Octets r = l;
    for (size_t i = 0; i < s.size(); i++)
        r[i] = x ? r[i] ^ s[i] : r[i] | s[i];
    return {NEW, r};
}
// The result always has a's length, with b's bits cleared over the common prefix. An empty a is
// returned as a link even when b is not empty, while an empty b still yields a fresh copy of a.
Expect m_diff(const Octets &a, const Octets &b) {
    if (a.empty())
        return {LINK_A, {}};
    Octets r = a;
    for (size_t i = 0; i < std::min(a.size(), b.size()); i++)
        r[i] &= (unsigned char)~b[i];
    return {NEW, r};
}
Expect m_comp(const Octets &a) {
    if (a.empty())
        return {EMPTY, {}};
    Octets r = a;
    for (auto &c : r)
        c = (unsigned char)~c;
    return {NEW, r};
}
Expect m_segment(const Octets &a, long i, long j) {
    long n = (long)a.size();
    auto in = [&](long k) { return k >= 0 && k < n; };
    if (!in(i) && !in(j))
        return {EMPTY, {}};
    i = std::clamp(i, 0L, n - 1);
    j = std::clamp(j, 0L, n - 1);
    Octets r;
    // The step is chosen once from the clamped ends, and the loop breaks after pushing a[j], so
    // both ends are included.
    for (long k = i;; k += (i <= j ? 1 : -1)) {
        r.push_back(a[k]);
        if (k == j)
            break;
    }
    return {NEW, r};
}
// Bit by bit: bit k of the result is bit k - n of the operand, when that exists.
Expect m_shift(const Octets &a, long n) {
    // The length never changes and bits shifted past either end are lost. For example 0x81 shifted
    // by 1 moves bit 0 to bit 1 and drops bit 7, giving 0x02.
    if (n == 0 || a.empty())
        return {LINK_A, {}};
    long bits = 8 * (long)a.size();
    Octets r(a.size(), 0);
    for (long k = 0; k < bits; k++) {
        // Computed in 128 bits because k - n overflows a long when n is LONG_MIN or a large
        // negative value.
        __int128 src = (__int128)k - n;
        if (src >= 0 && src < bits && (a[(size_t)(src / 8)] >> (src % 8) & 1))
            r[k / 8] |= (unsigned char)(1 << (k % 8));
    }
    return {NEW, r};
}
// Repetition from the exact product num/den * len.
Expect m_mul(long num, long den, const Octets &a) {
    // An empty operand is returned as a link for every multiplier, zero included.
    if (a.empty())
        return {LINK_A, {}};
    // t is floor(|num| * len / den) computed exactly. 5/2 times "ab" gives 10 / 2 = 5 octets,
    // "ababa"; -5/2 times "abc" gives 15 / 2 = 7 octets of "cba" repeated, "cbacbac".
    __int128 t = (__int128)(num < 0 ? -num : num) * (long)a.size() / den;
    // Results of 2^31 octets or more are refused with null rather than built.
    if (t >= ((__int128)1 << 31))
        return {NONE, {}};
    if (t == 0)
        return {EMPTY, {}};
    Octets p = num < 0 ? rev(a) : a, r;
    for (long i = 0; i < (long)t; i++)
        r.push_back(p[(size_t)i % p.size()]);
    return {NEW, r};
}

// Empty, one octet, lengths on either side of 8, and one long text.
const size_t LENGTHS[] = {0, 1, 7, 8, 9, 1000};

} // namespace

TEST(StrOps, AgainstModelOnRandomStrings) {
    std::mt19937_64 rng(1041);
    for (size_t la : LENGTHS) {
        for (size_t lb : LENGTHS) {
            for (int round = 0; round < 3; round++) {
                Octets oa = randoctets(rng, la), ob = randoctets(rng, lb);
                STRING *a = mk(oa), *b = mk(ob);
                std::string tag = "lengths " + std::to_string(la) + ", " + std::to_string(lb);
                // Link counts are read immediately before each call, so check compares against the
                // state that operation actually saw.
                auto run2 = [&](const char *name, STRING *(*op)(STRING *, STRING *), Expect e) {
                    long l1 = a->links, l2 = b->links, ln = _nullstring_.links;
                    check(op(a, b), e, a, l1, b, l2, ln, tag + " " + name);
                };
                run2("add", stringadd, m_add(oa, ob));
                run2("sub", stringsub, m_sub(oa, ob));
                run2("and", stringand, m_and(oa, ob));
                run2("or", stringor, m_merge(oa, ob, false));
                run2("xor", stringxor, m_merge(oa, ob, true));
                run2("diff", stringdiff, m_diff(oa, ob));
                // The self-operand cases do not depend on b, so they run once for each length of
                // a.
                if (round == 0 && lb == 0) {
                    // the same record on both sides
                    long l1 = a->links, ln = _nullstring_.links;
                    check(stringadd(a, a), m_add(oa, oa), a, l1, a, l1, ln, tag + " add self");
                    check(stringxor(a, a), m_merge(oa, oa, true), a, l1, a, l1, ln, tag + " xor self");
                    check(stringor(a, a), m_merge(oa, oa, false), a, l1, a, l1, ln, tag + " or self");
                }
                // The one-operand operations also ignore b; running them only when lb is zero
                // checks each a three times, once per round, instead of six times per round.
                if (lb == 0) {
                    auto run1 = [&](const std::string &name, STRING *r, Expect e, long l1, long ln) {
                        check(r, e, a, l1, nullptr, 0, ln, tag + " " + name);
                    };
                    long l1 = a->links, ln = _nullstring_.links;
                    run1("neg", stringneg(a), m_neg(oa), l1, ln);
                    run1("comp", stringcomp(a), m_comp(oa), l1, ln);
                    long n = (long)la;
                    // The ends include values just outside the text and both long extremes, so the
                    // clamping paths and the empty case are reached.
                    for (long i : {-5L, -1L, 0L, 1L, n / 2, n - 1, n, n + 3, LONG_MIN, LONG_MAX})
                        for (long j : {-2L, 0L, 3L, n - 2, n - 1, n, LONG_MAX})
                            run1("segment", stringsegment(a, i, j), m_segment(oa, i, j), l1, ln);
                    // The amounts sit on and next to octet boundaries and at the whole bit length,
                    // where every bit is dropped. They also include the long extremes, where k - n
                    // would overflow without 128-bit arithmetic.
                    for (long sh : {0L, 1L, -1L, 3L, -5L, 7L, 8L, -8L, 9L, 13L, -17L, 8 * n - 1,
                                    1 - 8 * n, 8 * n, -8 * n, LONG_MAX, LONG_MIN, LONG_MIN + 1})
                        run1("shift " + std::to_string(sh), stringshift(a, sh), m_shift(oa, sh), l1, ln);
                    // Multipliers cover zero, both signs, fractions that truncate, and 1/1000,
                    // whose product is 0 octets for every length below 1000 and 1 octet at 1000.
                    struct { long num, den; } qs[] = {{0, 1}, {1, 1}, {-1, 1}, {5, 2}, {-5, 2}, {1, 5},
                                                      {3, 1}, {-7, 3}, {2, 3}, {1, 1000}, {-1, 999}};
                    for (auto q : qs) {
                        NUMBER *nq = iitoq(q.num, q.den);
                        run1("mul", stringmul(nq, a), m_mul(q.num, q.den, oa), l1, ln);
                        qrelease(nq);
                    }
                }
                sfree(a);
                sfree(b);
            }
        }
    }
}

// The same operations on _nullstring_ itself, where a link to an operand and a link
// to the static empty string are the same record.
TEST(StrOps, OnTheStaticEmptyString) {
    STRING *e = &_nullstring_;
    STRING *ab = mk("ab");
    long ln = e->links;
    // The calls run while the array is being initialised, so every result exists before any count
    // is read. A want of e means a link to _nullstring_ is expected; "or" with ab on either side
    // must return ab.
    struct { const char *name; STRING *r; STRING *want; } rows[] = {
        {"neg", stringneg(e), e},      {"comp", stringcomp(e), e},
        {"and", stringand(ab, e), e},  {"or", stringor(ab, e), ab},
        {"or'", stringor(e, ab), ab},  {"xor", stringxor(e, e), e},
        {"diff", stringdiff(e, ab), e}, {"segment", stringsegment(e, 0, 0), e},
        {"shift", stringshift(e, 3), e},
    };
    // Each expected link to e must have raised its count by one, so the total rise equals the
    // number of such rows.
    long linked = 0;
    for (auto &row : rows) {
        EXPECT_EQ(row.r, row.want) << row.name;
        linked += row.want == e;
    }
    EXPECT_EQ(e->links, ln + linked);
    // Concatenating two empty strings returns a fresh zero-length record, not another link to the
    // static one.
    STRING *sum = stringadd(e, e);
    EXPECT_NE(sum, e);
    EXPECT_EQ(sum->len, 0);
    // Releasing every result, the fresh sum and ab must bring e's count back exactly to ln.
    for (auto &row : rows)
        sfree(row.r);
    sfree(sum);
    sfree(ab);
    EXPECT_EQ(e->links, ln);
}

// Traced through the exact product: 7/3 of "ab" is 14 / 3 = 4 octets, "abab"; 2/5 of "abc" is 6 /
// 5 = 1 octet, "a"; the negative form repeats the reversed text and gives "c".
TEST(StrOps, MulEdges) {
    struct { long num, den; const char *s; const char *want; } rows[] = {
        {5, 2, "ab", "ababa"},   {-1, 1, "abc", "cba"},   {-5, 2, "abc", "cbacbac"},
        {0, 1, "abc", ""},       {1, 5, "abc", ""},       {2, 5, "abc", "a"},
        {-2, 5, "abc", "c"},     {7, 3, "ab", "abab"},   {1, 1, "x", "x"},
    };
    for (auto &row : rows) {
        NUMBER *q = iitoq(row.num, row.den);
        STRING *s = mk(row.s);
        STRING *r = stringmul(q, s);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(octets(r), oc(row.want)) << row.num << "/" << row.den << " " << row.s;
        // Every zero-length result must be the static empty string itself.
        if (*row.want == '\0') {
            EXPECT_EQ(r, &_nullstring_);
        }
        sfree(r);
        sfree(s);
        qrelease(q);
    }
    // 2^31 octets and beyond are refused from the exact product, even where a product
    // wrapped to 32 or 64 bits would look small
    STRING *one = mk("z"), *two = mk("zz");
    struct { NUMBER *q; STRING *s; } big[] = {
        {qbitvalue(31), one},
        {qbitvalue(30), two},
        {qbitvalue(32), one},
        {qbitvalue(64), one},
        {qneg(qbitvalue(31)), one},
        {qbitvalue(200), two},
        {iitoq(LONG_MAX, 3), two},
    };
    for (auto &row : big) {
        // The refusal returns null, so there is no result to release; each rational is released
        // once and each string afterwards.
        EXPECT_EQ(stringmul(row.q, row.s), nullptr);
        qrelease(row.q);
    }
    sfree(one);
    sfree(two);
}

// Traced cases: LONG_MIN..0 has only j inside, so i is pulled to 0, giving "a". For {0x81, 0x01},
// shifting by -1 moves bits 7 and 0 of the first octet to 6 and -1, and bit 0 of the second to 7
// of the first, giving {0xc0, 0x00}.
TEST(StrOps, SegmentAndShiftEdges) {
    STRING *s = mk("abcdef");
    struct { long a, b; const char *want; } seg[] = {
        {1, 3, "bcd"}, {3, 1, "dcb"}, {-5, 2, "abc"}, {10, 20, ""}, {-1, 10, ""}, {2, 2, "c"},
        {5, 100, "f"}, {100, 4, "fe"}, {LONG_MIN, 0, "a"},
    };
    for (auto &row : seg) {
        STRING *r = stringsegment(s, row.a, row.b);
        EXPECT_EQ(octets(r), oc(row.want)) << row.a << ".." << row.b;
        sfree(r);
    }
    STRING *o = mk(Octets{0x81});
    struct { long n; unsigned char want; } sh[] = {
        {1, 0x02}, {-1, 0x40}, {8, 0}, {-8, 0}, {7, 0x80}, {-7, 0x01}, {LONG_MIN, 0}};
    for (auto &row : sh) {
        STRING *r = stringshift(o, row.n);
        EXPECT_EQ(octets(r), Octets(1, row.want)) << row.n;
        sfree(r);
    }
    STRING *two = mk(Octets{0x81, 0x01});
    struct { long n; Octets want; } sh2[] = {
        {1, {0x02, 0x03}}, {-1, {0xc0, 0x00}}, {9, {0x00, 0x02}}, {-9, {0x00, 0x00}}, {-8, {0x01, 0x00}}};
    for (auto &row : sh2) {
        STRING *r = stringshift(two, row.n);
        EXPECT_EQ(octets(r), row.want) << row.n;
        sfree(r);
    }
    sfree(s);
    sfree(o);
    sfree(two);
}

TEST(StrOps, InPlaceChanges) {
    // a shared record changes for every holder, and gains the returned link
    STRING *s = mk(Octets{'a', 'B', 0, 0xe9, 'z', '['});
    slink(s);
    char *text = s->text;
    // The count goes from 2, after mk and slink, to 3 with the returned link, and the text buffer
    // must not move.
    STRING *r = stringtoupper(s);
    EXPECT_EQ(r, s);
    EXPECT_EQ(s->links, 3);
    EXPECT_EQ(s->text, text);
    EXPECT_EQ(octets(s), (Octets{'A', 'B', 0, 0xe9, 'Z', '['}));
    // Releasing the returned link straight away leaves the count at 3; the three frees below drop
    // the remaining holders.
    sfree(stringtolower(s));
    EXPECT_EQ(octets(s), (Octets{'a', 'b', 0, 0xe9, 'z', '['}));
    EXPECT_EQ(s->links, 3);
    sfree(s);
    sfree(s);
    sfree(s);

    // The destination keeps its length: the copy is cut short there, and a shorter source is
    // followed by one zero octet when room remains, as in "abcdef" <- "xy", which leaves 'd', 'e',
    // 'f' in place.
    struct { const char *dst, *src; Octets want; } cpy[] = {
        {"abcdef", "xy", {'x', 'y', 0, 'd', 'e', 'f'}},
        {"ab", "wxyz", {'w', 'x'}},
        {"abc", "", {0, 'b', 'c'}},
        {"", "xyz", {}},
    };
    for (auto &row : cpy) {
        STRING *d = mk(row.dst), *src = mk(row.src);
        STRING *r2 = stringcpy(d, src);
        EXPECT_EQ(r2, d);
        EXPECT_EQ(octets(d), row.want) << row.dst << " <- " << row.src;
        EXPECT_EQ(d->text[d->len], '\0');
        sfree(r2);
        sfree(d);
        sfree(src);
    }
    // At most n octets are written, never past the destination's length, and positions beyond the
    // source up to n are zero-filled. "abcdef" <- "xy" with n = 4 zeroes two octets, and
    // (size_t)-1 is cut at the destination's three.
    struct { const char *dst, *src; size_t n; Octets want; } ncpy[] = {
        {"abcdef", "xy", 4, {'x', 'y', 0, 0, 'e', 'f'}},
        {"abcdef", "xy", 1, {'x', 'b', 'c', 'd', 'e', 'f'}},
        {"abc", "wxyz", 10, {'w', 'x', 'y'}},
        {"abc", "", 2, {0, 0, 'c'}},
        {"abc", "q", 0, {'a', 'b', 'c'}},
        {"abc", "q", (size_t)-1, {'q', 0, 0}},
    };
    for (auto &row : ncpy) {
        STRING *d = mk(row.dst), *src = mk(row.src);
        sfree(stringncpy(d, src, row.n));
        EXPECT_EQ(octets(d), row.want) << row.dst << " <- " << row.src << " " << row.n;
        // Releasing the result must leave the destination with its single original link, so
        // stringncpy returned d with one extra link.
        EXPECT_EQ(d->links, 1);
        sfree(d);
        sfree(src);
    }
    STRING *self = mk("abc");
    sfree(stringcpy(self, self));
    EXPECT_EQ(octets(self), oc("abc"));
    sfree(self);
}

// Extension in place: the octets of stringadd and stringsub, in a new record that
// took over the first operand's text; the operand is left empty with its links.
// The text moves only when it must grow, and its room grows geometrically.
TEST(StrOps, ExtendTakesOverAndGrowsTheText) {
    std::mt19937_64 rng(33);
    for (bool rev : {false, true}) {
        Octets model = randoctets(rng, 5);
        STRING *s = mk(model);
        long moves = 0;
        for (int step = 0; step < 2000; step++) {
            Octets piece = randoctets(rng, (size_t)(rng() % 9));
            STRING *t = mk(piece);
            slink(s);   // two holders, as the variable and the operand
            char *text = s->text;
            STRING *head = freestr;
            STRING *r = stringextend(s, t, rev);
            ASSERT_NE(r, nullptr);
            if (head != nullptr) {
                EXPECT_EQ(r, head);   // the record the plain path would take
            }
            // s keeps both holders' links but has given up its text: length 0 and a null text
            // pointer.
            EXPECT_EQ(s->links, 2);
            EXPECT_EQ(s->len, 0);
            EXPECT_EQ(s->text, nullptr);
            sfree(s);
            sfree(s);
            EXPECT_EQ(freestr, s);   // back where the plain path's release puts it
            model += rev ? Octets(piece.rbegin(), piece.rend()) : piece;
            ASSERT_EQ(octets(r), model) << step;
            EXPECT_EQ(r->text[r->len], '\0');
            EXPECT_EQ(r->links, 1);
            moves += r->text != text;
            sfree(t);
            s = r;
        }
        EXPECT_LT(moves, 40) << rev;   // about 2 log2 of the final length
        // extended by itself, and by the empty string
        Octets before = octets(s);
        // Extending by itself appends a copy of its own octets, reversed when rev is set, so the
        // source is read before the text is taken over.
        STRING *r = stringextend(s, s, rev);
        sfree(s);
        EXPECT_EQ(octets(r), before + (rev ? Octets(before.rbegin(), before.rend()) : before));
        // Extending by the empty string keeps the octets unchanged.
        STRING *r2 = stringextend(r, &_nullstring_, rev);
        sfree(r);
        EXPECT_EQ(octets(r2), before + (rev ? Octets(before.rbegin(), before.rend()) : before));
        sfree(r2);
    }
    // a string too long to extend is refused, untouched
    STRING *a = mk("ab"), huge = {a->text, LONG_MAX - 1, 1, nullptr};
    EXPECT_EQ(stringextend(a, &huge, false), nullptr);
    EXPECT_EQ(octets(a), oc("ab"));
    sfree(a);
}
