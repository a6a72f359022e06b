// Incremental recognition of numerals: the grammar of qparse with a trailing i or I
// accepted, as an automaton fed one character at a time. The scanner asks after
// every character of a numeric literal whether the literal still grows; measuring
// the whole buffer each time would cost time quadratic in the literal's length.
#include "engine/engine.h"

namespace velk {

enum : int {
    NS_START,     // nothing read
    NS_SIGN,      // one sign read
    NS_ZERO,      // a leading 0: the next character decides the radix
    NS_INT,       // decimal digits
    NS_FRAC,      // after the point
    NS_EXP,       // after e or E
    NS_EXPSIGN,   // after the exponent's sign
    NS_EXPDIG,    // exponent digits
    NS_RADIX,     // digits of radix 2, 8 or 16
    NS_IMAG,      // after the trailing i
    NS_DONE,      // the literal has ended: result is final
};

static bool isdig(int c) {
    return c >= '0' && c <= '9';
}

static bool isletter(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

static bool inradix(int c, int radix) {
    switch (radix) {
    case 2:
        return c == '0' || c == '1';
    case 8:
        return c >= '0' && c <= '7';
    default:
        return isdig(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    }
}

void numscan_start(NUMSCAN *ns) {
    ns->state = NS_START;
    ns->radix = 10;
    ns->length = 0;
    ns->result = 0;
}

static long take(NUMSCAN *ns, int state) {
    ns->state = state;
    return ++ns->length;
}

// The literal ends before c; a letter, digit or point right after it spoils it.
static long stop(NUMSCAN *ns, int c) {
    ns->state = NS_DONE;
    ns->result = isletter(c) || isdig(c) || c == '.' ? -1 : ns->length;
    return ns->result;
}

static long fail(NUMSCAN *ns) {
    ns->state = NS_DONE;
    return ns->result = -1;
}

// After decimal digits (or none) of the integer part (state NS_INT) or of the
// fraction (NS_FRAC): more digits, the point (only once), the exponent or i.
static long decimal(NUMSCAN *ns, int c, int state) {
    if (isdig(c))
        return take(ns, state);
    if (c == '.' && state == NS_INT)
        return take(ns, NS_FRAC);
    if (c == 'e' || c == 'E')
        return take(ns, NS_EXP);
    if (c == 'i' || c == 'I')
        return take(ns, NS_IMAG);
    return stop(ns, c);
}

// The first character after an optional sign.
static long body(NUMSCAN *ns, int c) {
    if (c == '0')
        return take(ns, NS_ZERO);
    return decimal(ns, c, NS_INT);
}

long numscan_step(NUMSCAN *ns, int c) {
    bool sign = c == '+' || c == '-';
    switch (ns->state) {
    case NS_START:
        return sign ? take(ns, NS_SIGN) : body(ns, c);
    case NS_SIGN:
        return sign ? fail(ns) : body(ns, c);
    case NS_ZERO:
        if (c == 'x' || c == 'X' || c == 'b' || c == 'B') {
            ns->radix = c == 'x' || c == 'X' ? 16 : 2;
            return take(ns, NS_RADIX);
        }
        if (isdig(c)) {
            // octal, and spoilt at once by 8 or 9
            ns->radix = 8;
            return c <= '7' ? take(ns, NS_RADIX) : fail(ns);
        }
        return decimal(ns, c, NS_INT);
    case NS_INT:
    case NS_FRAC:
        return decimal(ns, c, ns->state);
    case NS_EXP:
        if (sign)
            return take(ns, NS_EXPSIGN);
        [[fallthrough]];
    case NS_EXPSIGN:
        if (sign)
            return fail(ns);
        [[fallthrough]];
    case NS_EXPDIG:
        if (isdig(c))
            return take(ns, NS_EXPDIG);
        if (c == 'i' || c == 'I')
            return take(ns, NS_IMAG);
        return stop(ns, c);
    case NS_RADIX:
        if (inradix(c, ns->radix))
            return take(ns, NS_RADIX);
        if (c == 'i' || c == 'I')
            return take(ns, NS_IMAG);
        return stop(ns, c);
    case NS_IMAG:
        return stop(ns, c);
    default:
        return ns->result;
    }
}

} // namespace velk
