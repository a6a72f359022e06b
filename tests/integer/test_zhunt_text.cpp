// Integer text at its seams: decimal round trips at every length up to 300 digits
// and beside powers of ten up to the sizes that divide by reciprocals, parsing of
// arbitrary octet soup against the digit rules, the decimal layout with a point
// and a width, abbreviated printing, and diversions left behind by a fatal error.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "integer/zmath.h"
#include "support/catch.h"
#include "support/zgmp.h"
#include "support/zhunt.h"
#include "values/config.h"

using namespace velk;
using namespace velktest;

namespace {

// For its lifetime points the global conf at a private copy of newstd, and the destructor puts the
// previous pointer back, so a test can change leadzero, modes and digits without touching the
// configuration other tests see.
struct OwnConf {
    CONFIG copy;
    CONFIG *saved;
    OwnConf() : copy(newstd), saved(conf) { conf = &copy; }
    ~OwnConf() { conf = saved; }
};

// Runs one printer inside a diversion and returns what it wrote; math_undivert hands back a
// malloc'd buffer, which is copied and then freed.
std::string diverted(void (*print)(ZVALUE, long, long), ZVALUE z, long a, long b) {
    math_divert();
    print(z, a, b);
    char *t = math_undivert();
    std::string s(t);
    free(t);
    return s;
}

// Checks both directions for one value: zprintval with no decimals and no width must give GMP's
// decimal text, and atoz of that same text must give the value back.
void roundtrip(mpz_srcptr m) {
    Z z(toz(m));
    std::string text = diverted(zprintval, z, 0, 0);
    ASSERT_EQ(text, dec(m)) << "printing " << dec(m).size() << " digits";
    Z back;
    atoz(text.c_str(), back.out());
    ASSERT_TRUE(same(back, m)) << "parsing " << text.size() << " characters";
}

// Value of a hexadecimal digit in either case, or -1 for any other character, which ends a radix
// number in ruledparse.
int hexvalue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The parsing rules: sign, base prefix, digits with points skipped, first other
// character ends; radix digits are any hexadecimal digit, whatever the base.
void ruledparse(const char *s, mpz_ptr r) {
    mpz_set_ui(r, 0);
    bool neg = false;
    if (*s == '+' || *s == '-')
        neg = *s++ == '-';
    // Bits per digit: 4 after 0x, 1 after 0b, 3 when a 0 is followed by an octal digit, else 0 for
    // decimal. Only the 0 is skipped in the octal case, so the digit after it is still read, and
    // 09 stays decimal nine.
    int bits = 0;
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        bits = 4;
        s += 2;
    } else if (s[0] == '0' && (s[1] == 'b' || s[1] == 'B')) {
        bits = 1;
        s += 2;
    } else if (s[0] == '0' && s[1] >= '0' && s[1] <= '7') {
        bits = 3;
        s += 1;
    }
    // Points are skipped anywhere. A radix digit is shifted in by bits and added, so a value
    // beyond the base overlaps the digit before it: 0178 gives 1, then 1*8+7 = 15, then 15*8+8 =
    // 128.
    for (; *s; s++) {
        if (*s == '.')
            continue;
        if (bits) {
            int v = hexvalue(*s);
            if (v < 0)
                break;
            mpz_mul_2exp(r, r, bits);
            mpz_add_ui(r, r, v);
        } else {
            if (*s < '0' || *s > '9')
                break;
            mpz_mul_ui(r, r, 10);
            mpz_add_ui(r, r, *s - '0');
        }
    }
    // The sign applies last, so a lone sign, or a second sign as in --5, leaves zero.
    if (neg)
        mpz_neg(r, r);
}

// Divides one by zero so that run_catching sees a fatal error raised from inside zdiv.
void failzdiv(void *) {
    ZVALUE q, r;
    zdiv(_one_, _zero_, &q, &r, 0);
}

} // namespace

TEST(ZHuntText, DecimalRoundTripsAtEveryLength) {
    std::mt19937_64 rng(501);
    // For each length from 1 to 300 digits: all nines, a power of ten and a power of ten plus one,
    // each with both signs, then three random numbers with a nonzero leading digit.
    for (int nd = 1; nd <= 300; nd++) {
        std::string nines(nd, '9'), power(nd, '0'), beside(nd, '0');
        power[0] = '1';
        beside[0] = '1';
        // With one digit the last digit is also the first, so beside becomes 7 rather than
        // repeating the 1 of power.
        beside[nd - 1] = nd > 1 ? '1' : '7';
        const std::string shapes[] = {nines, power, beside};
        for (const std::string &s : shapes) {
            M m(s.c_str());
            roundtrip(m);
            mpz_neg(m, m);
            roundtrip(m);
        }
        for (int k = 0; k < 3; k++) {
            std::string s(1, (char)('1' + rng() % 9));
            for (int i = 1; i < nd; i++)
                s += (char)('0' + (k == 2 && rng() % 3 ? 0 : rng() % 10));
            M m(s.c_str());
            roundtrip(m);
        }
    }
}

TEST(ZHuntText, BesideLongPowersOfTen) {
    // Exponents at and next to powers of two; each power of ten is tried from two below to two
    // above.
    for (long e : {255L, 256L, 257L, 1023L, 1024L, 1025L, 2047L, 2048L, 2049L, 4096L, 4097L, 8191L, 8192L, 16385L}) {
        M p;
        mpz_ui_pow_ui(p, 10, e);
        for (int d = -2; d <= 2; d++) {
            M m;
            if (d < 0)
                mpz_sub_ui(m, p, -d);
            else
                mpz_add_ui(m, p, d);
            roundtrip(m);
        }
        M m, half;  // 10^(3e/2) - 1: all nines across a split
        // e/2 truncates, so for e = 255 this is 10^382 - 1, 382 nines.
        mpz_ui_pow_ui(half, 10, e / 2);
        mpz_mul(m, p, half);
        mpz_sub_ui(m, m, 1);
        roundtrip(m);
    }
    Operands ops(502);
    for (int it = 0; it < 30; it++) {
        M m;
        ops.operand(m, 1 + ops.below(it % 5 == 0 ? 8000 : 1500));
        roundtrip(m);
    }
}

TEST(ZHuntText, ParsingFollowsTheDigitRules) {
    std::mt19937_64 rng(503);
    const char *other = ".abcdefABCDEFxXbB+- g9";
    // Random strings: an optional prefix, a sign put in front of it one time in three, then mostly
    // decimal digits with some points and a few characters from other, which may act as hex
    // digits, end the number or be a misplaced prefix or sign; atoz must agree with ruledparse on
    // each.
    for (int it = 0; it < 20000; it++) {
        std::string s;
        switch (rng() % 4) {
        case 0: s.append("0x"); break;
        case 1: s.append("0b"); break;
        case 2: s.push_back('0'); break;
        default: break;
        }
        if (rng() % 3 == 0)
            s.insert(s.begin(), rng() & 1 ? '-' : '+');
        // Every 200th string runs up to 1499 characters, the rest below 30.
        size_t len = rng() % (it % 200 == 0 ? 1500 : 30);
        for (size_t i = 0; i < len; i++) {
            int pick = (int)(rng() % 100);
            if (pick < 85)
                s += (char)('0' + rng() % 10);
            else if (pick < 92)
                s += '.';
            else
                s += other[rng() % strlen(other)];
        }
        Z z;
        atoz(s.c_str(), z.out());
        M want;
        ruledparse(s.c_str(), want);
        ASSERT_TRUE(same(z, want)) << "atoz(\"" << s << "\")";
    }
}

TEST(ZHuntText, DecimalLayoutWithPointAndWidth) {
    OwnConf oc;
    Operands ops(504);
    std::mt19937_64 rng(504);
    for (int it = 0; it < 3000; it++) {
        M m;
        if (it % 7 == 0)
            mpz_set_si(m, (long)(rng() % 2000) - 1000);
        else
            ops.operand(m, 1 + ops.below(it % 50 == 0 ? 300 : 4));
        // Decimals from -3 to 26 and widths from -10 to 49; the model treats any value not above
        // zero as zero.
        long decimals = (long)(rng() % 30) - 3, width = (long)(rng() % 60) - 10;
        Z z(toz(m));
        M a;
        mpz_abs(a, m);
        const std::string D = dec(a);
        const bool neg = sgn(m) < 0;
        for (int lz = 0; lz < 2; lz++) {
            oc.copy.leadzero = lz;
            // W is the width left for digits once a sign and a point take their columns; shown
            // counts digit characters: all of D when the point falls inside or there are no
            // decimals, else dc plus the leading 0 when leadzero is set. For -5, 3 decimals, width
            // 6, leadzero: W = 4, shown = 4, no padding, giving -0.005.
            long dc = decimals > 0 ? decimals : 0, W = width > 0 ? width : 0;
            if (neg)
                W--;
            if (decimals > 0)
                W--;
            long shown = dc < (long)D.size() ? (long)D.size() : dc + lz;
            std::string want;
            if (W > shown)
                want += std::string(W - shown, ' ');
            if (neg)
                want += '-';
            // Every digit lies after the point, so zeros fill up to dc decimals; otherwise the
            // point splits D with its last dc digits after it.
            if (decimals > 0 && (long)D.size() <= dc) {
                want.append(lz ? "0." : ".");
                want.append(dc - D.size(), '0');
                want.append(D);
            } else if (decimals > 0) {
                want.append(D, 0, D.size() - dc);
                want.push_back('.');
                want.append(D, D.size() - dc, std::string::npos);
            } else {
                want.append(D);
            }
            ASSERT_EQ(diverted(zprintval, z, decimals, width), want)
                << dec(m) << " decimals " << decimals << " width " << width << " leadzero " << lz;
        }
    }
}

// The leading part rounded up, "...", the last limit/2 digits padded with zeros; a
// negative number shows its sign and then its magnitude abbreviated.
TEST(ZHuntText, AbbreviatedPrinting) {
    Operands ops(505);
    std::mt19937_64 rng(505);
    for (int it = 0; it < 2000; it++) {
        M m;
        ops.operand(m, 1 + ops.below(it % 20 == 0 ? 400 : 6));
        Z z(toz(m));
        M a;
        mpz_abs(a, m);
        const std::string D = dec(a);
        // limit runs from -2 to digits+2. The last h = limit/2 digits are kept, and the head is
        // |m| divided by 10^(digits-h), rounded up; both exponents stop at zero. For 1234567890
        // and limit 4: h = 2, head = ceil(1234567890/10^8) = 13, tail 90, so 13...90.
        long digits = (long)D.size(), limit = (long)(rng() % (digits + 5)) - 2;
        std::string want;
        if (digits <= limit) {
            want = dec(m);
        } else {
            long h = limit / 2;
            M p, q, r;
            mpz_ui_pow_ui(p, 10, digits - h > 0 ? digits - h : 0);
            mpz_cdiv_q(q, a, p);
            mpz_ui_pow_ui(p, 10, h > 0 ? h : 0);
            mpz_fdiv_r(r, a, p);
            std::string tail = dec(r);
            if (sgn(m) < 0)
                want.push_back('-');
            want.append(dec(q));
            want.append("...");
            // A tail that lost leading zeros, such as 7 for h = 2, regains them: ...07.
            if ((long)tail.size() < h)
                want += std::string(h - tail.size(), '0');
            want += tail;
        }
        math_divert();
        zprintlimit(z, digits, limit);
        char *t = math_undivert();
        std::string got(t);
        free(t);
        ASSERT_EQ(got, want) << dec(m) << " limit " << limit;
    }
}

// A fatal error deep inside nested diversions leaves them pending; dropping them
// puts back the outermost modes, digit count and output file.
TEST(ZHuntText, DiversionsDroppedAfterAFatalError) {
    // Modes 3, 10 and 20 are the state the drop must bring back.
    OwnConf oc;
    oc.copy.mode = 3;
    oc.copy.mode2 = 10;
    oc.copy.display = 20;
    for (int depth : {1, 2, 40, 500}) {
        FILE *f = tmpfile();
        ASSERT_NE(f, nullptr);
        math_setoutfile(f);
        // Each nested diversion changes mode within 1 to 9, mode2 within 1 to 10 and digits, and
        // writes text that must never reach the file.
        for (int i = 0; i < depth; i++) {
            math_divert();
            math_setmode(1 + i % 9);
            math_setmode2(1 + i % 10);
            math_setdigits(i);
            math_str("inner");
        }
        std::string msg;
        ASSERT_FALSE(run_catching(failzdiv, nullptr, &msg));
        EXPECT_EQ(msg, "Division by zero in zdiv");
        // Dropping must clear every pending diversion and restore file output and the starting
        // modes, whatever the depth.
        math_dropdiverts();
        EXPECT_EQ(outdiverts, nullptr);
        EXPECT_EQ(outtostring, 0);
        EXPECT_EQ(outfile, f);
        EXPECT_EQ(oc.copy.mode, 3) << depth;
        EXPECT_EQ(oc.copy.mode2, 10) << depth;
        EXPECT_EQ(oc.copy.display, 20) << depth;
        math_str("after");
        math_divert();
        math_str("fresh");
        char *t = math_undivert();
        EXPECT_STREQ(t, "fresh");
        free(t);
        fflush(f);
        rewind(f);
        char buf[32] = {};
        // Only after reached the file; the diversion begun after the drop kept fresh to itself.
        EXPECT_EQ(fread(buf, 1, sizeof buf - 1, f), 5u);
        EXPECT_STREQ(buf, "after");
        math_setoutfile(stdout);
        fclose(f);
    }
}
