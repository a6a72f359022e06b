// String operations that make a new string (concatenation, reversal, repetition,
// bitwise operations, segments, shifts) and the changes made in place.
#include "values/strindex.h"
#include "rational/qmath.h"

#include <bit>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace velk {

typedef unsigned char OCTET;

static inline OCTET *oct(const STRING *s) { return (OCTET *)s->text; }

static void reverse_into(OCTET *dst, const OCTET *src, long len) {
    for (long i = 0; i < len; i++)
        dst[i] = src[len - 1 - i];
}

STRING *stringadd(STRING *s1, STRING *s2) {
    STRING *r = strnewtext(s1->len + s2->len);
    if (r == nullptr)
        return nullptr;
    if (s1->len)
        memcpy(r->text, s1->text, (size_t)s1->len);
    if (s2->len)
        memcpy(r->text + s1->len, s2->text, (size_t)s2->len);
    return r;
}

// A live record whose next is growmark owns a text of at least textroom(len + 1)
// octets; any other, of len + 1. Sizes climb a ladder of powers of two and their
// three quarters, so growing to fit can only keep or raise the room.
static STRING growmark;

static size_t textroom(size_t need) {
    if (need <= 32)
        return 32;
    if (need > SIZE_MAX / 4)
        return need;
    size_t p = std::bit_ceil(need);
    return p / 4 * 3 >= need ? p / 4 * 3 : p;
}

STRING *stringextend(STRING *s, const STRING *t, bool rev) {
    long len = s->len, tlen = t->len;
    if (tlen > LONG_MAX - len)
        return nullptr;
    size_t need = (size_t)len + (size_t)tlen + 1;
    bool marked = s->next == &growmark;
    size_t room = marked ? textroom((size_t)len + 1) : (size_t)len + 1;
    if (need > room) {
        size_t grown = textroom(need);
        char *text = (char *)realloc(s->text, grown);
        if (text == nullptr)
            return nullptr;
        s->text = text;   // s stays whole until its text is handed over
        s->next = &growmark;
        marked = true;
    }
    STRING *r = stralloc();
    char *text = s->text;
    // t is read before the hand-over: when it is s, its octets are the first len
    if (rev)
        for (long i = 0; i < tlen; i++)
            text[len + i] = t->text[tlen - 1 - i];
    else if (tlen)
        memcpy(text + len, t->text, (size_t)tlen);
    text[len + tlen] = '\0';
    r->text = text;
    r->len = len + tlen;
    // an empty t grows nothing: a text cut to fit stays unmarked
    r->next = marked ? &growmark : nullptr;
    s->text = nullptr;
    s->len = 0;
    s->next = nullptr;
    return r;
}

STRING *stringneg(STRING *s) {
    if (s->len <= 1)
        return slink(s);
    STRING *r = strnewtext(s->len);
    if (r == nullptr)
        return nullptr;
    reverse_into(oct(r), oct(s), s->len);
    return r;
}

// s1 followed by s2 reversed, made in one piece: the result is always a new record,
// exactly as concatenating a separate reversal.
STRING *stringsub(STRING *s1, STRING *s2) {
    STRING *r = strnewtext(s1->len + s2->len);
    if (r == nullptr)
        return nullptr;
    if (s1->len)
        memcpy(r->text, s1->text, (size_t)s1->len);
    reverse_into(oct(r) + s1->len, oct(s2), s2->len);
    return r;
}

// The target length is the truncated exact product |q| * len, refused from 2^31 on.
STRING *stringmul(NUMBER *q, STRING *s) {
    if (s->len == 0)
        return slink(s);
    ZVALUE num = q->num, prod, tlen;
    num.sign = 0;
    zmuli(num, s->len, &prod);
    zquo(prod, q->den, &tlen, 0);
    zrelease(prod);
    bool toolong = zge31b(tlen);
    long n = toolong ? 0 : ztoi(tlen);
    zrelease(tlen);
    if (toolong)
        return nullptr;
    if (n == 0)
        return slink(&_nullstring_);
    STRING *r = strnewtext(n);
    if (r == nullptr)
        return nullptr;
    OCTET *d = oct(r);
    long plen = s->len < n ? s->len : n;
    if (qisneg(q)) {
        // only the first n octets of the reversal are ever needed
        for (long i = 0; i < plen; i++)
            d[i] = oct(s)[s->len - 1 - i];
    } else {
        memcpy(d, s->text, (size_t)plen);
    }
    // the pattern repeats cyclically: double the filled prefix, a whole number of
    // pattern lengths at a time
    for (long have = s->len; have < n;) {
        long chunk = have <= n - have ? have : n - have;
        memcpy(d + have, d, (size_t)chunk);
        have += chunk;
    }
    return r;
}

STRING *stringand(STRING *s1, STRING *s2) {
    if (s1->len == 0 || s2->len == 0)
        return slink(&_nullstring_);
    long n = s1->len < s2->len ? s1->len : s2->len;
    STRING *r = strnewtext(n);
    if (r == nullptr)
        return nullptr;
    for (long i = 0; i < n; i++)
        oct(r)[i] = oct(s1)[i] & oct(s2)[i];
    return r;
}

// Or and exclusive or: the octets of the shorter combined into the longer's.
template <class Op>
static STRING *stringmerge(STRING *s1, STRING *s2, Op op) {
    STRING *lng = s1, *sht = s2;
    if (s1->len < s2->len) {
        lng = s2;
        sht = s1;
    }
    if (sht->len == 0)
        return slink(lng);
    STRING *r = strnewtext(lng->len);
    if (r == nullptr)
        return nullptr;
    memcpy(r->text, lng->text, (size_t)lng->len);
    for (long i = 0; i < sht->len; i++)
        oct(r)[i] = op(oct(r)[i], oct(sht)[i]);
    return r;
}

STRING *stringor(STRING *s1, STRING *s2) {
    return stringmerge(s1, s2, [](OCTET a, OCTET b) { return (OCTET)(a | b); });
}

STRING *stringxor(STRING *s1, STRING *s2) {
    return stringmerge(s1, s2, [](OCTET a, OCTET b) { return (OCTET)(a ^ b); });
}

STRING *stringdiff(STRING *s1, STRING *s2) {
    if (s1->len == 0)
        return slink(s1);
    STRING *r = stringcopy(s1);
    long n = s1->len < s2->len ? s1->len : s2->len;
    for (long i = 0; i < n; i++)
        oct(r)[i] &= (OCTET)~oct(s2)[i];
    return r;
}

STRING *stringcomp(STRING *s) {
    if (s->len == 0)
        return slink(&_nullstring_);
    STRING *r = strnewtext(s->len);
    if (r == nullptr)
        return nullptr;
    for (long i = 0; i < s->len; i++)
        oct(r)[i] = (OCTET)~oct(s)[i];
    return r;
}

STRING *stringsegment(STRING *s, long n1, long n2) {
    long last = s->len - 1;
    if ((n1 < 0 || n1 > last) && (n2 < 0 || n2 > last))
        return slink(&_nullstring_);
    n1 = n1 < 0 ? 0 : n1 > last ? last : n1;
    n2 = n2 < 0 ? 0 : n2 > last ? last : n2;
    long n = (n1 <= n2 ? n2 - n1 : n1 - n2) + 1;
    STRING *r = strnewtext(n);
    if (r == nullptr)
        return nullptr;
    if (n1 <= n2)
        memcpy(r->text, s->text + n1, (size_t)n);
    else
        reverse_into(oct(r), oct(s) + n2, n);
    return r;
}

// Bit i of the string is bit i % 8 of octet i / 8. Shifts of 8 * len or more, either
// way, leave only zeros; the magnitude is taken unsigned so LONG_MIN needs no negation.
STRING *stringshift(STRING *s, long n) {
    if (n == 0 || s->len == 0)
        return slink(s);
    STRING *r = strnewtext(s->len);
    if (r == nullptr)
        return nullptr;
    unsigned long mag = n < 0 ? 0UL - (unsigned long)n : (unsigned long)n;
    long len = s->len;
    OCTET *d = oct(r);
    const OCTET *src = oct(s);
    if (mag / 8 >= (unsigned long)len) {
        memset(d, 0, (size_t)len);
        return r;
    }
    long k = (long)(mag / 8);
    int b = (int)(mag % 8);
    if (n > 0) {
        memset(d, 0, (size_t)k);
        for (long j = k; j < len; j++) {
            unsigned v = (unsigned)src[j - k] << b;
            if (b && j - k - 1 >= 0)
                v |= (unsigned)src[j - k - 1] >> (8 - b);
            d[j] = (OCTET)v;
        }
    } else {
        for (long j = 0; j < len - k; j++) {
            unsigned v = (unsigned)src[j + k] >> b;
            if (b && j + k + 1 < len)
                v |= (unsigned)src[j + k + 1] << (8 - b);
            d[j] = (OCTET)v;
        }
        memset(d + len - k, 0, (size_t)k);
    }
    return r;
}

STRING *stringtoupper(STRING *s) {
    for (long i = 0; i < s->len; i++)
        oct(s)[i] = strupper(oct(s)[i]);
    s->text[s->len] = '\0';
    return slink(s);
}

STRING *stringtolower(STRING *s) {
    for (long i = 0; i < s->len; i++)
        oct(s)[i] = strlower(oct(s)[i]);
    s->text[s->len] = '\0';
    return slink(s);
}

STRING *stringcpy(STRING *s1, STRING *s2) {
    if (s1->len > 0) {
        long m = s1->len < s2->len ? s1->len : s2->len;
        if (m)
            memmove(s1->text, s2->text, (size_t)m);
        s1->text[m] = '\0';
    }
    return slink(s1);
}

STRING *stringncpy(STRING *s1, STRING *s2, size_t num) {
    size_t m = (size_t)s1->len < num ? (size_t)s1->len : num;
    size_t c = (size_t)s2->len < m ? (size_t)s2->len : m;
    if (c)
        memmove(s1->text, s2->text, c);
    if (m > c)
        memset(s1->text + c, 0, m - c);
    return slink(s1);
}

} // namespace velk
