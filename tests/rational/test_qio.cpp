// Number printing in every output mode under both built-in configurations, the
// number formatter, the listing column, and the parsing and measuring of numerals.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "rational/qmath.h"
#include "support/catch.h"
#include "support/qcheck.h"
#include "support/qgmp.h"
#include "values/config.h"

using namespace velk;
using namespace velktest;

namespace {

// Checks the text that rationals print as, and how numerals are read back. qprintnum is tested in
// each output mode under the newstd and oldstd configurations, and with configured mode, tilde,
// fullzero, secondary mode and display settings. qprintf's conversions and fitprint's column
// layout are tested too. Printed text is caught by diverting math output around a single call.
// Parsing is checked three ways: str2q's values and its fatal messages at the exponent and memory
// limits, random decimal numerals compared against GMP, and the literal lengths qparse reports (-1
// when the text is not a whole literal).
template <typename F>
std::string captured(F f) {
    // The divert has to begin before f runs so that everything f prints lands in the buffer.
    // math_undivert hands back a heap string, which is copied into r and then released with free.
    math_divert();
    f();
    char *s = math_undivert();
    std::string r(s);
    free(s);
    return r;
}

// Parses value with toq, then prints it with the given mode and digit count, and returns exactly
// the text printed.
std::string printed(const char *value, int mode, long digits) {
    Q q(toq(value));
    return captured([&] { qprintnum(q, mode, digits); });
}

} // namespace

// Each row: value, mode, digits, then the text under the new and the old set
// (they differ in leadzero and in outround: nearest-even against truncation).
TEST(QPrint, EveryModeUnderBothConfigurations) {
    // One row holds the input numeral, the explicit mode and digit count, and the expected text
    // for each configuration.
    struct Row {
        const char *value;
        int mode;
        long digits;
        const char *want_new, *want_old;
    };
    // Worked cases: 7/2 in MODE_INT is 3.5, which nearest-even rounds to 4 under newstd while
    // oldstd truncates it to 3. 5/2 gives 2 under both, since 2 is even. 12355/100 to one digit is
    // 123.55, which becomes 123.6 under newstd and 123.5 under oldstd. A leading ~ marks a rounded
    // result, so exact values such as -3.5 carry none.
    static const Row rows[] = {
        {"-3/4", MODE_FRAC, 20, "-3/4", "-3/4"},
        {"5", MODE_FRAC, 20, "5", "5"},
        {"7/2", MODE_INT, 20, "~4", "~3"},
        {"-7/2", MODE_INT, 20, "~-4", "~-3"},
        {"5/2", MODE_INT, 20, "~2", "~2"},
        {"-12", MODE_INT, 20, "-12", "-12"},
        {"1/4", MODE_REAL, 20, "0.25", ".25"},
        {"1/3", MODE_REAL, 20, "~0.33333333333333333333", "~.33333333333333333333"},
        {"2/3", MODE_REAL, 20, "~0.66666666666666666667", "~.66666666666666666666"},
        {"-1/3", MODE_REAL, 20, "~-0.33333333333333333333", "~-.33333333333333333333"},
        {"-7/2", MODE_REAL, 20, "-3.5", "-3.5"},
        {"12345/100", MODE_REAL, 20, "123.45", "123.45"},
        {"12345/100", MODE_REAL, 1, "~123.4", "~123.4"},
        {"12355/100", MODE_REAL, 1, "~123.6", "~123.5"},
        {"-1/1000", MODE_REAL, 2, "~-0.00", "~-.00"},
        {"-1/3000", MODE_INT, 0, "~0", "~0"},
        {"0", MODE_REAL, 20, "0", "0"},
        {"1500", MODE_EXP, 3, "1.5e3", "1.5e3"},
        {"1/400", MODE_EXP, 3, "2.5e-3", "2.5e-3"},
        {"7", MODE_EXP, 3, "7", "7"},
        {"0", MODE_EXP, 3, "0", "0"},
        {"1/3", MODE_EXP, 3, "~3.333e-1", "~3.333e-1"},
        {"123456", MODE_EXP, 3, "~1.235e5", "~1.234e5"},
        {"-123456", MODE_EXP, 3, "~-1.235e5", "~-1.234e5"},
        {"10", MODE_HEX, 20, "0xa", "0xa"},
        {"255/16", MODE_HEX, 20, "0xff/0x10", "0xff/0x10"},
        {"-255", MODE_HEX, 20, "-0xff", "-0xff"},
        {"3/4", MODE_HEX, 20, "3/4", "3/4"},
        {"8", MODE_OCTAL, 20, "010", "010"},
        {"-63/8", MODE_OCTAL, 20, "-077/010", "-077/010"},
        {"5", MODE_BINARY, 20, "0b101", "0b101"},
        {"1/2", MODE_BINARY, 20, "1/0b10", "1/0b10"},
        {"10000000000000000000000000", MODE_REAL_AUTO, 0, "1e25", "1e25"},
        {"1/1000", MODE_REAL_AUTO, 0, "0.001", ".001"},
        {"1/3", MODE_REAL_AUTO, 0, "~0.33333333333333333333", "~.33333333333333333333"},
        {"247/2", MODE_REAL_AUTO, 0, "123.5", "123.5"},
        {"0", MODE_REAL_AUTO, 0, "0", "0"},
        {"1/400", MODE_ENG, 3, "2.5e-3", "2.5e-3"},
        {"12345", MODE_ENG, 3, "12.345e3", "12.345e3"},
        {"150", MODE_ENG, 3, "150", "150"},
        {"1/3", MODE_ENG, 3, "~333.333e-3", "~333.333e-3"},
        {"1/30000", MODE_ENG, 3, "~33.333e-6", "~33.333e-6"},
        {"0", MODE_ENG, 3, "0", "0"},
    };
    // Every row runs under both built-in sets, and base picks the expected column.
    for (const CONFIG *base : {&newstd, &oldstd}) {
        UseConfig uc(*base);
        for (auto &r : rows) {
            std::string want = base == &newstd ? r.want_new : r.want_old;
            EXPECT_EQ(printed(r.value, r.mode, r.digits), want)
                << r.value << " mode " << r.mode << (base == &newstd ? " (new)" : " (old)");
        }
    }
}

// The rows pass mode 0 to qprintnum, so the format comes from the configured mode and not from the
// argument.
TEST(QPrint, ConfiguredModeTildeFullzeroAndSecondary) {
    struct Row {
        const char *value;
        int mode, mode2, tilde, fullzero;
        const char *want;
    };
    static const Row rows[] = {
        {"10", MODE_REAL, MODE_HEX, 1, 0, "10 /* 0xa */"},
        {"1/4", MODE_REAL, MODE_FRAC, 1, 0, "0.25 /* 1/4 */"},
        {"1/4", MODE_REAL, MODE2_OFF, 1, 1, "0.25000000000000000000"},
        {"1/3", MODE_REAL, MODE2_OFF, 0, 0, "0.33333333333333333333"},
        {"7/2", MODE_INT, MODE2_OFF, 0, 0, "4"},
        {"0", MODE_EXP, MODE_HEX, 1, 0, "0"},
        {"7", MODE_EXP, MODE_HEX, 1, 0, "7"},
        {"1500", MODE_EXP, MODE_HEX, 1, 0, "1.5e3 /* 0x5dc */"},
        {"150", MODE_ENG, MODE_HEX, 1, 0, "150 /* 0x96 */"},
        {"5", MODE_ENG, MODE_HEX, 1, 0, "5"},
        {"0", MODE_REAL_AUTO, MODE_HEX, 1, 0, "0"},
        {"1/8", MODE_REAL_AUTO, MODE_FRAC, 1, 1, "0.12500000000000000000 /* 1/8 */"},
        {"-1/2", MODE_BINARY, MODE_REAL, 1, 0, "-1/0b10 /* -0.5 */"},
    };
    for (auto &r : rows) {
        // A fresh UseConfig of newstd is made for each row, so each row's four settings start from
        // the same base.
        UseConfig uc(newstd);
        uc.c.mode = r.mode;
        uc.c.mode2 = r.mode2;
        uc.c.tilde = r.tilde;
        uc.c.fullzero = r.fullzero;
        EXPECT_EQ(printed(r.value, 0, 20), r.want) << r.value << " mode " << r.mode;
    }
    // float-auto reads display, not the digit argument
    struct DisplayRow {
        const char *value;
        int display;
        const char *want;
    };
    // With display set to 3, 12345 becomes ~1.23e4, which is three significant digits. With
    // display 0, 25 becomes ~2e1, because 2.5 rounds to the even 2, while 5 prints exactly. The
    // digit argument of 99 has no effect.
    static const DisplayRow drows[] = {
        {"12345", 3, "~1.23e4"}, {"1/3", 3, "~0.333"}, {"-1/3", 1, "~-0.3"},
        {"5", 0, "5"},           {"25", 0, "~2e1"},    {"-1/30000", 3, "~-3.33e-5"},
    };
    for (auto &r : drows) {
        UseConfig uc(newstd);
        uc.c.mode = MODE_REAL_AUTO;
        uc.c.display = r.display;
        EXPECT_EQ(printed(r.value, 0, 99), r.want) << r.value << " display " << r.display;
    }
    // An unknown configured mode is reached through the mode-0 argument and raises a fatal error.
    EXPECT_EQ(fatal([](void *) {
                  UseConfig uc(newstd);
                  uc.c.mode = 12;
                  qprintnum(&_qone_, 0, 20);
              }),
              "Bad mode for print");
    // With no configuration at all, an unknown explicit mode gives the same message.
    conf = nullptr;
    EXPECT_EQ(fatal([](void *) { qprintnum(&_qone_, 10, 20); }), "Bad mode for print");
}

TEST(QPrint, Formatter) {
    UseConfig uc(newstd);
    // These are held as Q values and cast to NUMBER * when passed to qprintf's variable arguments.
    Q tq(toq("3/4")), five(itoq(5)), two3(toq("2/3")), ff(itoq(255)), big(itoq(1500));
    Q seventh(toq("-7/2")), w(itoq(6));
    struct Row {
        std::string got, want;
    };
    // %R writes the denominator even when it is 1. Plain %f uses 8 digits. %d rounds -7/2 to -4.
    // %e of zero gives 0.0. %* and %.* take their width or precision from a NUMBER argument, here
    // w = 6. \t and \n become control characters, while an unknown escape such as \q keeps its
    // letter. The unknown %k, a lone trailing % and a lone trailing backslash all print nothing.
    Row rows[] = {
        {captured([&] { qprintf(" %r", (NUMBER *)tq); }), " 3/4"},
        {captured([&] { qprintf("%R", (NUMBER *)five); }), "5/1"},
        {captured([&] { qprintf("%N|%D", (NUMBER *)tq, (NUMBER *)tq); }), "3|4"},
        {captured([&] { qprintf("%.3f", (NUMBER *)two3); }), "0.667"},
        {captured([&] { qprintf("%8.3f|", (NUMBER *)two3); }), "   0.667|"},
        {captured([&] { qprintf("%f", (NUMBER *)two3); }), "0.66666667"},
        {captured([&] { qprintf("%d", (NUMBER *)seventh); }), "-4"},
        {captured([&] { qprintf("%x|%-6x|%6x", (NUMBER *)ff, (NUMBER *)ff, (NUMBER *)ff); }),
         "0xff|0xff  |  0xff"},
        {captured([&] { qprintf("%o %b", (NUMBER *)five, (NUMBER *)tq); }), "5 0b11/0b100"},
        {captured([&] { qprintf("%e", (NUMBER *)big); }), "1.50000000e3"},
        {captured([&] { qprintf("%.2e", (NUMBER *)tq); }), "7.50e-1"},
        {captured([&] { qprintf("%e", &_qzero_); }), "0.0"},
        {captured([&] { qprintf("%*d|", (NUMBER *)w, (NUMBER *)five); }), "     5|"},
        {captured([&] { qprintf("%.*f", (NUMBER *)w, (NUMBER *)tq); }), "0.750000"},
        {captured([&] { qprintf("a\\tb\\n\\q%s%c", "xy", 'z'); }), "a\tb\nqxyz"},
        {captured([&] { qprintf("%k|%"); }), "|"},
        {captured([&] { qprintf("end\\"); }), "end"},
    };
    for (auto &r : rows)
        EXPECT_EQ(r.got, r.want);
}

// fitprint writes a size column padded to 17 characters, then the value. A value too long for the
// width is shortened around "...".
TEST(QPrint, FitprintColumns) {
    UseConfig uc(newstd);
    std::string digits(100, '7');
    Q big(toq(digits.c_str()));
    std::string s = captured([&] { fitprint(big, 40); });
    EXPECT_EQ(s.substr(0, 17), "(100)            ");
    EXPECT_NE(s.find("..."), std::string::npos);
    // For a 100-digit value at width 40, the text after the column is 18 leading digits, "..." and
    // 18 trailing digits, 39 characters in all.
    EXPECT_EQ(s.size() - 17, 36u + 3) << s;  // 18 leading and 18 trailing digits
    Q small(toq("-3/4"));
    // Short values print in full. For a fraction the column shows the digit counts of numerator
    // and denominator.
    EXPECT_EQ(captured([&] { fitprint(small, 40); }), "(1/1)            -3/4");
    EXPECT_EQ(captured([&] { fitprint(&_qzero_, 40); }), "(1)              0");
    // This builds a 100-digit numerator over a 61-digit denominator, which gives the header
    // (100/61).
    std::string frac = digits + "/" + std::string(60, '3') + "1";
    Q f(toq(frac.c_str()));
    std::string t = captured([&] { fitprint(f, 40); });
    EXPECT_EQ(t.substr(0, 17), "(100/61)         ");
    // Searching from position 9 skips the slash inside the header, so a hit shows that the
    // shortened value itself still has its '/'.
    EXPECT_EQ(t.find("...") != std::string::npos && t.find('/', 9) != std::string::npos, true) << t;
}

// Examples: an empty exponent as in "1e" reads as 1. "017" is octal 15, but "09" is decimal 9. A
// sign after the slash moves to the numerator. A decimal numerator such as "1.5/2" reduces to 3/4.
// In hex, e is a digit, so 0x1e2 is 482. Reading stops at the first character the form cannot
// take, which is why "12abc" gives 12.
TEST(QParse, Str2qForms) {
    struct Row {
        const char *text, *want;
    };
    static const Row rows[] = {
        {"1e-20", "1/100000000000000000000"},
        {"-0.50", "-1/2"},
        {"0x1F", "31"},
        {"12.34", "617/50"},
        {"+7", "7"},
        {"3e2", "300"},
        {"-2.5e-1", "-1/4"},
        {"1.5e+3", "1500"},
        {"1e", "1"},
        {".5", "1/2"},
        {"017", "15"},
        {"09", "9"},
        {"0b101", "5"},
        {"-0b101", "-5"},
        {"1/-2", "-1/2"},
        {"-6/4", "-3/2"},
        {"6/-4", "-3/2"},
        {"1.5/2", "3/4"},
        {"0x10/0x4", "4"},
        // radix numerals take no fraction point or exponent
        {"0x1.8", "1"},
        {"012.5", "10"},
        {"0b1.1", "1"},
        {"0x1e2", "482"},
        {"017e2", "15"},
        {"0.000", "0"},
        {"12abc", "12"},
    };
    for (auto &r : rows)
        EXPECT_TRUE(qeq(Q(str2q(r.text)), r.want)) << r.text << ": got " << qstr(Q(str2q(r.text)));
    // Zero comes back as the shared _qzero_ record, and qrelease gives back the link that was
    // taken for it.
    NUMBER *z = str2q("0");
    EXPECT_EQ(z, &_qzero_);
    qrelease(z);
    // The first exponent is past the limit. The second is within it, but the power of ten it asks
    // for cannot be allocated.
    EXPECT_EQ(fatal([](void *) { str2q("1e99999999999999999999"); }), "Exponent too large");
    EXPECT_EQ(fatal([](void *) { str2q("1e-9999999999"); }), "Not enough memory");
    EXPECT_EQ(fatal([](void *) { str2q("5/0"); }), "Division by zero");
}

// The exponent limit 922337203685477580 holds for the value with its last digit,
// for both signs, and nothing overflows on the way (the sanitizer build aborts on
// a signed overflow). Exponents within the limit go on to the memory limit of the
// power of ten, unless the mantissa is zero: zero is zero at any scale.
TEST(QParse, ExponentLimit) {
    struct Row {
        const char *text, *want;  // the value, or the fatal message
    };
    // Each expected string is either the value or a fatal message. The last-digit cases show the
    // check is made before the digit is added, and the 19-digit rows would overflow a long if the
    // check came after.
    static const Row rows[] = {
        {"1e922337203685477580", "Not enough memory"},
        {"1e922337203685477581", "Exponent too large"},
        {"1e922337203685477589", "Exponent too large"},
        {"1e9223372036854775807", "Exponent too large"},
        {"1e9223372036854775808", "Exponent too large"},
        {"1e9223372036854775809", "Exponent too large"},
        {"-1e-922337203685477580", "Not enough memory"},
        {"-1e-922337203685477581", "Exponent too large"},
        {"-1e-9223372036854775808", "Exponent too large"},
        {"-1e-9223372036854775809", "Exponent too large"},
        {"1.5e+922337203685477580", "Not enough memory"},
        {"1.5e922337203685477581", "Exponent too large"},
        {"1.5e9223372036854775807", "Exponent too large"},
        {"-2.5e-922337203685477581", "Exponent too large"},
        {"-2.5e-9223372036854775809", "Exponent too large"},
        {".5e-99999999999999999999999", "Exponent too large"},
        // leading zeros never reach the limit
        {"3e00000000000000000000000000000000002", "300"},
        {"-3.5e-0000000000000000000000000000000001", "-7/20"},
        // a zero mantissa is 0 before its power of ten would be made...
        {"0e3000000000", "0"},
        {"-0.000e-922337203685477580", "0"},
        {"0e922337203685477580", "0"},
        // ...but its exponent is still read under the limit
        {"0e922337203685477581", "Exponent too large"},
        {"0.0e-9223372036854775809", "Exponent too large"},
    };
    for (const Row &r : rows) {
        NUMBER *got = nullptr;
        auto call = [&] { got = str2q(r.text); };
        std::string msg;
        // catching returns true when no fatal error happened. Only then is got set and owned here,
        // so only then is it compared and released.
        if (catching(call, &msg)) {
            EXPECT_TRUE(qeq(got, r.want)) << r.text << ": got " << qstr(got);
            qrelease(got);
        } else {
            EXPECT_EQ(msg, r.want) << r.text;
        }
        // the scanner takes the whole literal; the value is decided only here
        EXPECT_EQ(qparse(r.text, QPARSE_IMAG), (long)strlen(r.text)) << r.text;
    }
}

// The fixed seed 31 makes the same 400 numerals every run. Each expected value is the digit string
// of ip and fp together times 10^(ex - fp length). For example, "12.34e1" gives 1234 × 10^(1-2) =
// 617/5.
TEST(QParse, DecimalNumeralsAgainstMpq) {
    std::mt19937_64 rng(31);
    for (int i = 0; i < 400; i++) {
        std::string ip, fp;
        for (int k = (int)(rng() % 30); k > 0; k--)
            ip += char('0' + rng() % 10);
        for (int k = (int)(rng() % 30); k > 0; k--)
            fp += char('0' + rng() % 10);
        // Replacing the leading 0 keeps the numeral decimal, so GMP's base-10 reading matches it.
        if (ip.size() > 1 && ip[0] == '0')
            ip[0] = '1';  // a leading 0 and a digit is octal
        // With no digits at all the text would be "", "-" or "-e5", so one 0 is added to keep a
        // numeral.
        if (ip.empty() && fp.empty())
            ip.push_back('0');
        // ex is in [-30, 30]. It is reset to 0 when no exponent is written, so the expected scale
        // matches the text.
        long ex = (long)(rng() % 61) - 30;
        bool neg = rng() & 1;
        std::string text;
        if (neg)
            text.push_back('-');
        text.append(ip);
        if (!fp.empty()) {
            text.push_back('.');
            text.append(fp);
        }
        if (rng() & 1) {
            text.push_back('e');
            text.append(std::to_string(ex));
        }
        else
            ex = 0;
        M m;
        std::string digits(ip);
        digits.append(fp);
        mpz_set_str(m, digits.c_str(), 10);
        MQ want;
        mpq_set_z(want, m);
        M p;
        // shift = 0 - 3 for "1.234", so the value is divided by 10^3. mpz_ui_pow_ui takes the
        // magnitude, and the sign of shift picks multiply or divide.
        long shift = ex - (long)fp.size();
        mpz_ui_pow_ui(p, 10, (unsigned long)labs(shift));
        MQ pq;
        mpq_set_z(pq, p);
        if (shift >= 0)
            mpq_mul(want, want, pq);
        else
            mpq_div(want, want, pq);
        if (neg)
            mpq_neg(want, want);
        Q got(str2q(text.c_str()));
        ASSERT_TRUE(qeq(got, want)) << text << ": got " << qstr(got);
        // A flag of 0 still has to take the whole numeral, including its point and exponent.
        ASSERT_EQ(qparse(text.c_str(), 0), (long)text.size()) << text;
    }
}

TEST(QParse, LiteralLengths) {
    struct Row {
        const char *text;
        int flags;
        long want;
    };
    static const Row rows[] = {
        {"12.5e-3i", QPARSE_IMAG, 8},
        {"12.5e-3i", 0, -1},
        {"0x1fg", QPARSE_IMAG, -1},
        {"0x1f+1", QPARSE_IMAG, 4},
        {"09", QPARSE_IMAG, -1},
        {"07", QPARSE_IMAG, 2},
        {"1.2.3", QPARSE_IMAG, -1},
        {"3/4", QPARSE_IMAG, 1},
        {"3/4", QPARSE_SLASH, 3},
        {"3/4/5", QPARSE_SLASH, -1},
        {"3/4.5", QPARSE_SLASH, -1},
        {"0x3/4", QPARSE_SLASH, -1},
        {"0x3/4", QPARSE_IMAG, 3},
        {"1e", QPARSE_IMAG, 2},
        {"1e+", 0, 3},
        {"1e+-2", 0, -1},
        {"--1", 0, -1},
        {"-1", 0, 2},
        {"+0b101 ", 0, 6},
        {"0b102", 0, -1},
        {"0B11I", QPARSE_IMAG, 5},
        {"5i", 0, -1},
        {".5)", 0, 2},
        {"0 ", 0, 1},
        {"12;", 0, 2},
    };
    for (auto &r : rows)
        EXPECT_EQ(qparse(r.text, r.flags), r.want) << r.text << " flags " << r.flags;
}
