// String queries against a model on octet vectors, then the listed edge cases.
#include "strtest.h"

#include <algorithm>
#include <climits>

using namespace velk;
using namespace strtest;

namespace {

// Maps any int to -1, 0 or 1 by subtracting the two comparisons. For v = -5 that is 0 - 1 = -1, so
// the Edges rows need to hold only the sign of each ordering.
int sign(int v) { return (v > 0) - (v < 0); }

// Model ordering: the first octet that differs, read as unsigned, decides the result. With fold
// set, 'A' to 'Z' are lowered by adding 32 first. For "a[" against "A_" folded, 'a' equals 'a' and
// '[' (91) is below '_' (95), so the result is -1.
int m_rel(const Octets &a, const Octets &b, bool fold) {
    // Only ASCII capitals fold. Octets of 0x80 and up, and every other octet, pass through
    // unchanged.
    auto low = [&](unsigned char c) { return fold && c >= 'A' && c <= 'Z' ? c + 32 : c; };
    for (size_t i = 0; i < std::min(a.size(), b.size()); i++)
        if (low(a[i]) != low(b[i]))
            return low(a[i]) < low(b[i]) ? -1 : 1;
    // When one string is a prefix of the other, length decides: "ab" orders before "abc", and two
    // equal strings give 0.
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

} // namespace

TEST(StrQuery, AgainstModelOnRandomStrings) {
    std::mt19937_64 rng(1042);
    for (size_t la : {0, 1, 7, 8, 9, 1000}) {
        for (int round = 0; round < 20; round++) {
            Octets oa = randoctets(rng, la);
            // Rounds 1, 5, 9, 13 and 17 zero every octet. Each length therefore also meets the
            // no-set-bit case, where high and low stay -1 and stringtest is false.
            if (round % 4 == 1)
                std::fill(oa.begin(), oa.end(), 0);
            STRING *a = mk(oa);
            // Bit k lives in octet k / 8 at weight 1 << (k % 8), least significant bit first. The
            // loop keeps the first set bit in low and the last one in high.
            long bits = 8 * (long)la, ones = 0, high = -1, low = -1;
            for (long k = 0; k < bits; k++)
                if (oa[k / 8] >> (k % 8) & 1) {
                    ones++;
                    high = k;
                    if (low < 0)
                        low = k;
                }
            EXPECT_EQ(stringcontent(a), ones);
            EXPECT_EQ(stringhighbit(a), high);
            EXPECT_EQ(stringlowbit(a), low);
            EXPECT_EQ(stringtest(a), ones != 0);
            // The probes cover negatives, both ends of the valid range, one past it and the long
            // extremes. Anything outside 0 to bits - 1 must read back as -1.
            for (long k : {-1L, 0L, 1L, 7L, 8L, bits - 1, bits, bits + 8, LONG_MAX, LONG_MIN}) {
                int want = k >= 0 && k < bits ? oa[k / 8] >> (k % 8) & 1 : -1;
                EXPECT_EQ(stringbit(a, k), want) << k;
            }
            // set and clear every bit of a copy through stringsetbit
            Octets flipped = oa;
            for (long k = 0; k < std::min(bits, 200L); k += 3) {
                int v = (int)(rng() % 2);
                // v * 7 passes either 0 or 7, so any nonzero value sets the bit. Each in-range
                // call must return 0, and the model copy is changed in step.
                EXPECT_EQ(stringsetbit(a, k, v * 7), 0);
                if (v)
                    flipped[k / 8] |= (unsigned char)(1 << (k % 8));
                else
                    flipped[k / 8] &= (unsigned char)~(1 << (k % 8));
            }
            EXPECT_EQ(octets(a), flipped);
            // A negative index returns 1 and an index at or past bits returns 2. Neither may touch
            // the octets, which the comparison with flipped checks again afterwards.
            EXPECT_EQ(stringsetbit(a, -1, 1), 1);
            EXPECT_EQ(stringsetbit(a, LONG_MIN, 1), 1);
            EXPECT_EQ(stringsetbit(a, bits, 1), 2);
            EXPECT_EQ(stringsetbit(a, LONG_MAX, 0), 2);
            EXPECT_EQ(octets(a), flipped);

            // orders against a second string: random, a prefix, equal, one octet changed
            Octets others[] = {randoctets(rng, la), Octets(flipped.begin(), flipped.begin() + la / 2),
                               flipped, flipped + Octets(1, 0), flipped};
            // The last entry differs from flipped only in the top bit of its final octet, which
            // checks that octets compare as unsigned. For an empty string this entry stays equal
            // to flipped.
            if (la)
                others[4][la - 1] ^= 0x80;
            for (auto &ob : others) {
                STRING *b = mk(ob);
                // stringcmp reports only equal (0) or not equal (1), never an order.
                EXPECT_EQ(stringcmp(a, b), flipped == ob ? 0 : 1);
                EXPECT_EQ(stringrel(a, b), m_rel(flipped, ob, false));
                EXPECT_EQ(stringrel(b, a), -m_rel(flipped, ob, false));
                EXPECT_EQ(stringcaserel(a, b), m_rel(flipped, ob, true));
                sfree(b);
            }
            EXPECT_EQ(stringcmp(a, a), 0);
            EXPECT_EQ(stringrel(a, a), 0);
            sfree(a);
        }
    }
}

TEST(StrQuery, Edges) {
    STRING *one = mk(Octets{0x01}), *hi = mk(Octets{0x00, 0x80}), *zero = mk(Octets(5, 0));
    EXPECT_EQ(stringbit(one, 0), 1);
    EXPECT_EQ(stringbit(one, 8), -1);
    EXPECT_EQ(stringhighbit(hi), 15);
    EXPECT_EQ(stringlowbit(hi), 15);
    EXPECT_EQ(stringlowbit(zero), -1);
    EXPECT_EQ(stringhighbit(zero), -1);
    EXPECT_EQ(stringtest(zero), 0);
    EXPECT_EQ(stringcontent(&_nullstring_), 0);

    // The rows put 0xff above "a" and "a" below 0x80, so octets order as unsigned. NUL octets
    // compare like any other octet, and a trailing NUL makes a string longer and therefore
    // greater.
    struct { Octets a, b; int rel, caserel; } rows[] = {
        {oc("ab"), oc("abc"), -1, -1},
        {oc("abc"), oc("abd"), -1, -1},
        {Octets{0xff}, oc("a"), 1, 1},
        {oc("a"), Octets{0x80}, -1, -1},
        {oc("ABC"), oc("abc"), -1, 0},
        {oc("a[") , oc("A_"), 1, -1},  // '[' < '_' but 'a' > 'A'
        {Octets{'a', 0, 'b'}, Octets{'a', 0, 'c'}, -1, -1},
        {Octets{'a', 0}, oc("a"), 1, 1},
        {oc(""), oc(""), 0, 0},
    };
    for (auto &row : rows) {
        STRING *a = mk(row.a), *b = mk(row.b);
        EXPECT_EQ(sign(stringrel(a, b)), row.rel);
        EXPECT_EQ(sign(stringcaserel(a, b)), row.caserel);
        EXPECT_EQ(stringcmp(a, b), row.a == row.b ? 0 : 1);
        sfree(a);
        sfree(b);
    }
    // the same record compares equal without its octets being read
    STRING *blind = mk("abc");
    // The text pointer is cleared, so comparing the record with itself must give 0 without using
    // the octets. The pointer is restored before sfree.
    char *text = blind->text;
    blind->text = nullptr;
    EXPECT_EQ(stringrel(blind, blind), 0);
    EXPECT_EQ(stringcaserel(blind, blind), 0);
    blind->text = text;
    for (STRING *s : {one, hi, zero, blind})
        sfree(s);
}
