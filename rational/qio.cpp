// Number printing in every output mode, the printf-like number formatter, the
// listing-column printer, and the parsing and measuring of numeric text.
#include "rational/qmath.h"
#include "values/config.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace velk {

// The last power 10^n used by the fixed-point printer.
static ZVALUE tenpow_value = {nullptr, 0, 0};
static long tenpow_places = 0;

// Returns the cached power without handing over a reference, so callers must not release it. The
// cache is rebuilt only when n differs from the last call.
static ZVALUE tenpower(long n) {
    if (tenpow_value.digits == nullptr || tenpow_places != n) {
        // The size check runs before any allocation, and only for positive n.
        if (n > 0)
            qchecktenpow((FULL)n);
        // The old power is released before the new one is built, so at most one cached power is
        // held at any time.
        if (tenpow_value.digits)
            zrelease(tenpow_value);
        tenpow_value.digits = nullptr;
        ztenpow(n, &tenpow_value);
        tenpow_places = n;
    }
    return tenpow_value;
}

// num/den (den positive, not necessarily reduced) with n places.
static void printff(ZVALUE num, ZVALUE den, long width, long n) {
    ZVALUE t, p;
    // Multiplying by 10^n and then dividing by den gives the value scaled by 10^n, rounded by
    // outround. For example, 1/3 at 2 places becomes 100/3, about 33, and zprintval shows its last
    // 2 digits as places.
    zmul(num, tenpower(n), &p);
    // With a unit denominator no division is needed, so t takes over p and is released at the end.
    if (zisunit(den)) {
        t = p;
    } else {
        zquo(p, den, &t, curconf()->outround);
        zrelease(p);
    }
    // When the scaled quotient is zero the minus sign is printed here, so a small negative such as
    // -1/1000 at 2 places keeps its sign.
    if (num.sign && ziszero(t))
        math_chr('-');
    zprintval(t, n, width);
    zrelease(t);
}

void qprintff(NUMBER *q, long width, long places) {
    printff(q->num, q->den, width, places);
}

void qprintfd(NUMBER *q, long width) {
    if (qisint(q)) {
        zprintval(q->num, 0, width);
        return;
    }
    ZVALUE t;
    // This gives the integer part rounded by outround, not truncated unless outround says so.
    zquo(q->num, q->den, &t, curconf()->outround);
    zprintval(t, 0, width);
    zrelease(t);
}

void qprintfe(NUMBER *q, long width, long places) {
    (void)width;
    if (qiszero(q)) {
        math_str("0.0");
        return;
    }
    // The difference in digit counts estimates the decimal exponent. For 12345/1, e is 4.
    long e = zdigits(q->num) - zdigits(q->den);
    ZVALUE num = q->num, den = q->den, t, p;
    // These flags mark which ZVALUEs were newly made here, so only those are released and q's own
    // fields are never touched.
    bool ownnum = false, ownden = false;
    // Scaling by 10^|e| brings num/den to within about a factor of ten of 1. For 12345, den
    // becomes 10^4 and the quotient is 1.2345.
    if (e > 0) {
        ztenpow(e, &p);
        zmul(den, p, &den);
        zrelease(p);
        ownden = true;
    } else if (e < 0) {
        ztenpow(-e, &p);
        zmul(num, p, &num);
        zrelease(p);
        ownnum = true;
    }
    // If the mantissa is still below 1 it is multiplied by 10 and e drops by one. For example, 1/3
    // has e = 0, becomes 10/3 with e = -1, and prints as 3.33…e-1.
    if (zabsrel(num, den) < 0) {
        zmuli(num, 10, &t);
        if (ownnum)
            zrelease(num);
        num = t;
        ownnum = true;
        e--;
    }
    printff(num, den, 0, places);
    if (e)
        math_fmt("e%ld", e);
    if (ownnum)
        zrelease(num);
    if (ownden)
        zrelease(den);
}

// force prints the denominator even for an integer, so 5 prints as 5/1.
void qprintfr(NUMBER *q, long width, int force) {
    zprintval(q->num, 0, width);
    if (force || qisfrac(q)) {
        math_chr('/');
        zprintval(q->den, 0, width);
    }
}

// The width applies to the numerator only; the denominator is printed with width 0.
static void printradix(void (*zp)(ZVALUE, long), NUMBER *q, long width) {
    zp(q->num, width);
    if (qisfrac(q)) {
        math_chr('/');
        zp(q->den, 0);
    }
}

void qprintfo(NUMBER *q, long width) { printradix(zprinto, q, width); }
void qprintfx(NUMBER *q, long width) { printradix(zprintx, q, width); }
void qprintfb(NUMBER *q, long width) { printradix(zprintb, q, width); }

// Fixed point with up to `digits` places: exact when the expansion terminates
// within them, else marked "~" and cut.
static void printreal(NUMBER *q, long digits) {
    const CONFIG *c = curconf();
    // p is the number of places the exact decimal expansion needs; -1 is treated as an expansion
    // that never ends. For example, 1/8 needs 3 places, so with digits = 2 it is inexact.
    long p = qdecplaces(q);
    bool inexact = p == -1 || p > digits;
    if (c->tilde && inexact)
        math_chr('~');
    // An exact value prints with only its own places unless fullzero pads it out to digits.
    qprintff(q, 0, (c->fullzero || inexact) ? digits : p);
}

// q / 10^m printed as a real, then "e%ld" when m is not 0.
static void printscaled(NUMBER *q, long m, long digits) {
    // For example, q = 12345 with m = 4 prints the real 1.2345 and then e4.
    NUMBER *p = qtenpow(m);
    NUMBER *s = qqdiv(q, p);
    qrelease(p);
    printreal(s, digits);
    qrelease(s);
    if (m)
        math_fmt("e%ld", m);
}

void qprintnum(NUMBER *q, int outmode, long digits) {
    const CONFIG *c = curconf();
    int mode = outmode, mode2 = MODE2_OFF;
    // Only outmode 0 picks up the configured secondary mode. An explicit mode never appends a
    // second rendering.
    if (outmode == 0) {
        mode = c->mode;
        mode2 = c->mode2;
    }
    if (mode < MODE_FRAC || mode > MODE_ENG)
        math_error("Bad mode for print");
    switch (mode) {
    case MODE_FRAC:
        qprintfr(q, 0, FALSE);
        break;
    case MODE_INT:
        if (c->tilde && qisfrac(q))
            math_chr('~');
        qprintfd(q, 0);
        break;
    case MODE_REAL:
        printreal(q, digits);
        break;
    case MODE_EXP:
    case MODE_ENG: {
        if (qiszero(q)) {
            math_chr('0');
            return;
        }
        // When m is 0 the value needs no scaling, so it prints as a plain real with no e suffix.
        long m = qilog10(q);
        if (m == 0) {
            printreal(q, digits);
            return;
        }
        if (mode == MODE_ENG) {
            // This rounds m down to a multiple of 3. For example, m = 5 gives 3, m = -1 gives
            // -((1+2)/3*3) = -3, and m = -4 gives -6.
            long u = m >= 0 ? m / 3 * 3 : -((-m + 2) / 3 * 3);
            printscaled(q, u, digits);
        } else {
            printscaled(q, m, digits);
        }
        break;
    }
    case MODE_HEX:
        qprintfx(q, 0);
        break;
    case MODE_OCTAL:
        qprintfo(q, 0);
        break;
    case MODE_BINARY:
        qprintfb(q, 0);
        break;
    case MODE_REAL_AUTO: {
        // A display of 0 is treated as 1.
        long d = c->display ? c->display : 1;
        if (qiszero(q)) {
            math_chr('0');
            return;
        }
        long m = qilog10(q);
        // Exponents outside [-d, d) switch to scientific form with d-1 mantissa places. Otherwise
        // the place count d-1-m keeps d significant digits. For example, with d = 6, 123.456 (m =
        // 2) prints with 3 places.
        if (m >= d || m < -d)
            qprintnum(q, MODE_EXP, d - 1);
        else
            printreal(q, d - 1 - m);
        break;
    }
    }
    // The recursive call passes mode2 as an explicit mode, so it adds no further secondary output.
    if (mode2 != MODE2_OFF) {
        math_str(" /* ");
        qprintnum(q, mode2, digits);
        math_str(" */");
    }
}

void qprintf(const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    for (const char *p = fmt; *p;) {
        char ch = *p++;
        // An escape letter not in the list prints as itself, so "\%" prints a plain '%'.
        if (ch == '\\') {
            // A backslash at the very end of the format ends the output.
            if (*p == '\0')
                break;
            switch (ch = *p++) {
            case 'a': ch = 7; break;
            case 'b': ch = 8; break;
            case 'f': ch = 12; break;
            case 'n': ch = 10; break;
            case 'r': ch = 13; break;
            case 't': ch = 9; break;
            case 'v': ch = 11; break;
            }
            math_chr(ch);
            continue;
        }
        if (ch != '%') {
            math_chr(ch);
            continue;
        }
        // Precision is 8 when no "." is given. A "." followed by no digits gives precision 0.
        long width = 0, precision = 8;
        bool left = false;
        if (*p == '-') {
            left = true;
            p++;
        }
        // A '*' width or precision consumes a NUMBER * argument, converted with qtoi.
        if (*p == '*') {
            width = qtoi(va_arg(ap, NUMBER *));
            p++;
        } else {
            while (*p >= '0' && *p <= '9')
                width = width * 10 + (*p++ - '0');
        }
        // The '-' flag reaches the printers only as a negated width.
        if (left)
            width = -width;
        if (*p == '.') {
            p++;
            if (*p == '*') {
                precision = qtoi(va_arg(ap, NUMBER *));
                p++;
            } else {
                precision = 0;
                while (*p >= '0' && *p <= '9')
                    precision = precision * 10 + (*p++ - '0');
            }
        }
        // A conversion cut off at the end of the format stops the output without consuming an
        // argument.
        if (*p == '\0')
            break;
        NUMBER *q;
        // Each letter below consumes exactly one argument, in format order. An unknown letter
        // prints nothing and consumes none.
        switch (*p++) {
        case 'd': qprintfd(va_arg(ap, NUMBER *), width); break;
        case 'f': qprintff(va_arg(ap, NUMBER *), width, precision); break;
        case 'e':
        // 'g' is handled identically to 'e'.
        case 'g': qprintfe(va_arg(ap, NUMBER *), width, precision); break;
        case 'r': qprintfr(va_arg(ap, NUMBER *), width, FALSE); break;
        case 'R': qprintfr(va_arg(ap, NUMBER *), width, TRUE); break;
        case 'N': q = va_arg(ap, NUMBER *); zprintval(q->num, 0, width); break;
        case 'D': q = va_arg(ap, NUMBER *); zprintval(q->den, 0, width); break;
        case 'o': qprintfo(va_arg(ap, NUMBER *), width); break;
        case 'x': qprintfx(va_arg(ap, NUMBER *), width); break;
        case 'b': qprintfb(va_arg(ap, NUMBER *), width); break;
        // 's' and 'c' take a C string and an int rather than a NUMBER *.
        case 's': math_str(va_arg(ap, const char *)); break;
        case 'c': math_chr(va_arg(ap, int)); break;
        default: break;
        }
    }
    va_end(ap);
}

static long declen(long v) {
    char buf[32];
    // snprintf returns the length of the decimal text, so 123 gives 3.
    return snprintf(buf, sizeof buf, "%ld", v);
}

static void spaces(long n) {
    while (n-- > 0)
        math_chr(' ');
}

void fitprint(NUMBER *q, long width) {
    // The width is never less than 8.
    long w = width < 8 ? 8 : width;
    long nd = zdigits(q->num), c = declen(nd);
    if (qisint(q)) {
        // The label plus the padding always fill 17 characters while the digit count has at most
        // 13 digits: "(nd)" takes c+2 characters and 15-c spaces follow. The fraction label below
        // pads to the same total.
        math_fmt("(%ld)", nd);
        spaces(std::max(15 - c, 2L));
        zprintlimit(q->num, nd, w - (c + 1));
        return;
    }
    long dd = zdigits(q->den), c2 = declen(dd);
    math_fmt("(%ld/%ld)", nd, dd);
    spaces(std::max(15 - (c + 1 + c2), 2L));
    // a is the room left for both parts after the label's digit counts and the '/'.
    long a = w - (c + c2 + 2);
    // If both parts fit within a, the fraction is printed whole.
    if (nd + dd <= a) {
        qprintf("%r", q);
        return;
    }
    // Room is split in proportion to digit counts, with at least 8 for each side. For example, a =
    // 40, nd = 90 and dd = 10 give k = 36 and kd = 4, which is then moved to k = 32 and kd = 8.
    long k = std::max(a * nd / (nd + dd), 8L), kd = a - k;
    if (kd < 8) {
        k = a - 8;
        kd = 8;
    }
    zprintlimit(q->num, nd, k);
    math_chr('/');
    zprintlimit(q->den, dd, kd);
}

// ---- parsing

static bool isdig(char c) { return c >= '0' && c <= '9'; }
static bool isoct(char c) { return c >= '0' && c <= '7'; }
static bool isbin(char c) { return c == '0' || c == '1'; }
static bool ishex(char c) {
    return isdig(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
static bool isletter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The radix of a numeral after its sign: 16, 8 or 2 with the prefix length, or 10.
static int radixof(const char *s, int *prefix) {
    *prefix = 0;
    // A leading 0 followed by an octal digit means octal, as in "017". A lone "0" or "09" stays
    // decimal.
    if (s[0] != '0')
        return 10;
    if (s[1] == 'x' || s[1] == 'X') {
        *prefix = 2;
        return 16;
    }
    if (s[1] == 'b' || s[1] == 'B') {
        *prefix = 2;
        return 2;
    }
    if (isoct(s[1])) {
        *prefix = 1;
        return 8;
    }
    return 10;
}

// atoz of the first n characters of s.
static void atozn(const char *s, size_t n, ZVALUE *res) {
    char small[128];
    // Short texts use the stack buffer and longer ones a heap copy. The copy gives atoz a
    // terminated string of exactly n characters.
    char *buf = n < sizeof small ? small : (char *)malloc(n + 1);
    if (buf == nullptr)
        math_error("Not enough memory");
    memcpy(buf, s, n);
    buf[n] = '\0';
    atoz(buf, res);
    if (buf != small)
        free(buf);
}

// The largest decimal exponent a numeral may carry.
constexpr SFULL MAXEXPONENT = 922337203685477580LL;

// A hexadecimal, octal or binary numeral ends at the first character that is not
// a digit of its radix: it takes no fraction point and no exponent, so no radix
// is ever scaled in decimal. A "/" after any numeral introduces a denominator.
NUMBER *str2q(const char *s) {
    const char *start = s;
    const char *p = s;
    // The sign is skipped only for radix detection. start still includes it, so atozn reads the
    // sign together with the digits.
    if (*p == '+' || *p == '-')
        p++;
    int prefix;
    int radix = radixof(p, &prefix);
    long places = 0;
    SFULL expo = 0;
    const char *end;
    if (radix != 10)
        p += prefix;
    const char *digits = p;
    if (radix != 10) {
        bool (*digit)(char) = radix == 16 ? ishex : (radix == 8 ? isoct : isbin);
        while (digit(*p))
            p++;
        // end marks the end of the mantissa; any exponent after it is read separately.
        end = p;
    } else {
        while (isdig(*p))
            p++;
        // places counts the fraction digits, which later become a denominator of 10^places. For
        // example, "1.25" gives places 2 and a denominator of 100.
        if (*p == '.') {
            p++;
            while (isdig(*p)) {
                p++;
                places++;
            }
        }
        end = p;
        if (*p == 'e' || *p == 'E') {
            p++;
            bool neg = false;
            if (*p == '-' || *p == '+')
                neg = *p++ == '-';
            // Checked before each digit goes in, so the value never passes the
            // limit and nothing overflows, whatever the sign.
            while (isdig(*p)) {
                int d = *p++ - '0';
                if (expo > (MAXEXPONENT - d) / 10)
                    math_error("Exponent too large");
                expo = expo * 10 + d;
            }
            if (neg)
                expo = -expo;
        }
    }
    // A zero mantissa is 0 whatever its scale, so its powers of ten are never
    // checked or made.
    const char *c = digits;
    // A mantissa of only zeros and points returns the shared zero. So does one with no digits at
    // all, such as "0x" or an empty string.
    while (c < end && (*c == '0' || *c == '.'))
        c++;
    if (c == end)
        return qretain(&_qzero_);
    // Refused before anything is allocated.
    FULL expmag = expo < 0 ? FULL(0) - (FULL)expo : (FULL)expo;
    if (places)
        qchecktenpow((FULL)places);
    if (expmag)
        qchecktenpow(expmag);
    ZVALUE num, den = _one_;
    atozn(start, (size_t)(end - start), &num);
    if (places)
        ztenpow(places, &den);
    // atoz reads the denominator from the rest of the text. A negative denominator's sign moves to
    // the numerator; for example, "1.5/-3" gives den 30 and num -15.
    if (*p == '/') {
        ZVALUE d, t;
        atoz(p + 1, &d);
        // Both parts are released before the fatal error.
        if (ziszero(d)) {
            zrelease(num);
            zrelease(den);
            math_error("Division by zero");
        }
        zmul(den, d, &t);
        zrelease(d);
        zrelease(den);
        den = t;
        if (den.sign) {
            den.sign = 0;
            num.sign = !num.sign;
        }
    }
    // A positive exponent multiplies the numerator and a negative one the denominator. For
    // example, "1e-20" makes the denominator 10^20.
    if (expo) {
        ZVALUE pw, t;
        ztenpow((long)expmag, &pw);
        ZVALUE *side = expo < 0 ? &den : &num;
        zmul(*side, pw, &t);
        zrelease(pw);
        zrelease(*side);
        *side = t;
    }
    // Reduction is skipped when either side is ±1, since the fraction is then already in lowest
    // terms. For example, "1.50" becomes 150/100 and reduces to 3/2.
    if (!zisunit(num) && !zisunit(den)) {
        ZVALUE rn, rd;
        zreduce(num, den, &rn, &rd);
        zrelease(num);
        zrelease(den);
        num = rn;
        den = rd;
    }
    NUMBER *q = qalloc();  // a new record even for 1 or -1
    q->num = num;
    // A unit denominator is released, and q keeps whatever den qalloc gave it.
    if (zisunit(den))
        zrelease(den);
    else
        q->den = den;
    return q;
}

// Returns the length of the numeral at the start of s, sign included, or -1 when the text there is
// malformed.
long qparse(const char *s, int flags) {
    const char *p = s;
    if (*p == '+' || *p == '-')
        p++;
    // Two signs in a row, such as "+-1", are refused.
    if (*p == '+' || *p == '-')
        return -1;
    int prefix;
    int radix = radixof(p, &prefix);
    bool fraction = false;
    if (p[0] == '0' && isdig(p[1])) {  // octal, and malformed when the digit is not
        radix = 8;
        prefix = 1;
    }
    if (radix != 10) {
        p += prefix;
        bool (*digit)(char) = radix == 16 ? ishex : (radix == 8 ? isoct : isbin);
        while (digit(*p))
            p++;
    } else {
        while (isdig(*p))
            p++;
        // In slash form only digits follow the '/', so a fraction takes no point or exponent.
        if ((flags & QPARSE_SLASH) && *p == '/') {
            p++;
            while (isdig(*p))
                p++;
            fraction = true;
        } else {
            if (*p == '.') {
                p++;
                while (isdig(*p))
                    p++;
            }
            if (*p == 'e' || *p == 'E') {
                p++;
                if (*p == '+' || *p == '-')
                    p++;
                // An exponent with two signs, such as "1e+-3", is refused.
                if (*p == '+' || *p == '-')
                    return -1;
                while (isdig(*p))
                    p++;
            }
        }
    }
    if ((flags & QPARSE_IMAG) && (*p == 'i' || *p == 'I'))
        p++;
    // A numeral followed by a letter, digit or point is malformed. Examples are "1.2.3", "0x1G",
    // and "09", whose 9 ends the octal digits.
    if (isletter(*p) || isdig(*p) || *p == '.')
        return -1;
    // A second slash, or a slash after a hex, octal or binary numeral, is refused. For example,
    // "1/2/3" gives -1.
    if (*p == '/' && (flags & QPARSE_SLASH) && (radix != 10 || fraction))
        return -1;
    return (long)(p - s);
}

} // namespace velk
