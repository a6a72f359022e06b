// Conversions a host uses directly: octet text to integer, hexadecimal text to
// integer and back. They need no start-up and use the heap without the abort check.
#include "integer/zmath.h"
#include "integer/zkernel.h"

#include <cstdlib>
#include <cstring>

namespace velk {

// An octet whose low seven bits are A-F or a-f counts 10..15; any other its low four bits.
static constexpr std::array<int, 256> hexdigitvalue = [] {
    std::array<int, 256> t{};
    for (int c = 0; c < 256; c++) {
        int low7 = c & 0x7f;
        if ((low7 >= 'A' && low7 <= 'F') || (low7 >= 'a' && low7 <= 'f'))
            t[c] = (low7 & 0x7) + 9;
        else
            t[c] = c & 0xf;
    }
    return t;
}();
static_assert(hexdigitvalue['a'] == 10 && hexdigitvalue['F'] == 15 && hexdigitvalue['g'] == 7 &&
              hexdigitvalue['9'] == 9);

static constexpr char hexdigitchar(unsigned v) {
    return "0123456789abcdef"[v & 0xf];
}

static HALF *convalloc(size_t n, const char *msg) {
    HALF *p = (HALF *)malloc(n * sizeof(HALF));
    if (p == nullptr)
        math_error("%s", msg);
    return p;
}

ZVALUE convstr2z(const char *s) {
    if (s == nullptr || *s == '\0')
        return _zero_;
    size_t n = strlen(s);
    LEN len = zchecklen((int64_t)((n + 3) / 4));
    HALF *d = convalloc((size_t)len, "convstr2z bad malloc");
    d[len - 1] = 0;
    for (size_t i = 0; i < n; i++) {
        if (i % 4 == 0)
            d[i / 4] = 0;
        d[i / 4] |= (HALF)(unsigned char)s[i] << (8 * (i % 4));
    }
    return ZVALUE{d, zk_normlen(d, len), 0};
}

ZVALUE convhex2z(const char *s) {
    if (s == nullptr || *s == '\0')
        return _zero_;
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
        s += 2;
    size_t n = strlen(s);
    if (n == 0)
        return _zero_;
    LEN len = zchecklen((int64_t)((n + 7) / 8));
    HALF *d = convalloc((size_t)len, "convhex2z bad malloc");
    memset(d, 0, (size_t)len * sizeof(HALF));
    for (size_t i = 0; i < n; i++) {
        size_t nib = n - 1 - i;  // nibble position counted from the least significant
        d[nib / 8] |= (HALF)hexdigitvalue[(unsigned char)s[i]] << (4 * (nib % 8));
    }
    return ZVALUE{d, zk_normlen(d, len), 0};
}

char *convz2hex(ZVALUE z) {
    if (z.digits == nullptr || (z.len == 1 && z.digits[0] == 0)) {
        char *t = (char *)malloc(2);
        if (t == nullptr)
            math_error("convz2hex bad malloc of 0 value");
        t[0] = '0';
        t[1] = '\0';
        return t;
    }
    char *t = (char *)calloc(8 * (size_t)z.len + 2, 1);
    if (t == nullptr)
        math_error("convz2hex bad malloc of string");
    char *p = t;
    for (LEN i = z.len; i-- > 0;) {
        for (int nib = 7; nib >= 0; nib--) {
            unsigned v = (z.digits[i] >> (4 * nib)) & 0xf;
            if (p == t && v == 0)
                continue;
            *p++ = hexdigitchar(v);
        }
    }
    if (p == t)
        *p++ = '0';
    *p = '\0';
    return t;
}

} // namespace velk
