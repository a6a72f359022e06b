// Helpers of the string tests: records made from octet vectors, their octets read
// back, a fatal error's message, and the census of every record in the blocks.
#pragma once

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "support/catch.h"
#include "values/str.h"

namespace strtest {

typedef std::basic_string<unsigned char> Octets;

// A record of its own (never _nullstring_, even when empty) holding the octets.
inline velk::STRING *mk(const Octets &o) {
    velk::STRING *s = velk::stralloc();
    s->text = (char *)malloc(o.size() + 1);
    if (!o.empty())
        memcpy(s->text, o.data(), o.size());
    s->text[o.size()] = '\0';
    s->len = (long)o.size();
    return s;
}
inline velk::STRING *mk(const std::string &t) { return mk(Octets(t.begin(), t.end())); }

inline Octets octets(const velk::STRING *s) {
    return Octets((const unsigned char *)s->text, (size_t)s->len);
}
inline Octets oc(const std::string &t) { return Octets(t.begin(), t.end()); }

// The message of the fatal error fn raises, or "<returned>".
template <typename F>
std::string fatal(F f) {
    std::string msg;
    if (velktest::catching(f, &msg))
        return "<returned>";
    return msg;
}

// Every record of every block is live (links > 0), free (on freestr) or stranded.
struct Census {
    long live = 0, free = 0, stranded = 0;
};
inline Census census() {
    Census c;
    long onlist = 0;
    for (velk::STRING *s = velk::freestr; s; s = s->next)
        onlist++;
    for (long b = 0; b < velk::strblockcount; b++)
        for (long i = 0; i < velk::STRALLOC_BLOCK; i++) {
            const velk::STRING *s = &velk::strblocks[b][i];
            if (s->links > 0)
                c.live++;
            else
                c.free++;
        }
    c.stranded = c.free - onlist;
    c.free = onlist;
    return c;
}

// Random octets over a small alphabet that keeps NUL, 0x80 and 0xff common.
inline Octets randoctets(std::mt19937_64 &rng, size_t len, bool small = false) {
    static const unsigned char picks[] = {0, 0x80, 0xff, 'a', 'b', 'A', 'Z', 0x7f, 0x01, '7'};
    Octets o(len, 0);
    for (auto &c : o)
        c = small ? (unsigned char)"ab\0"[rng() % 3]
                  : (rng() % 2 ? picks[rng() % sizeof picks] : (unsigned char)rng());
    return o;
}

} // namespace strtest
