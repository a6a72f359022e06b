// SHA-1 states: the FIPS 180 vectors and hashlib's digests of octet streams cut
// at random points, on the processor path and the portable one; every value type
// fed in word and byte mode against a Python model of the markers and type mixes
// (table made by data/gen_hash_refs.py); copies, comparison, printing, finishing.
#include <gtest/gtest.h>

#include <random>

#include "values/atest.h"
#include "support/confcopy.h"

using namespace velk;
using namespace velktest;

namespace {

struct Sha1ValueCase {
    std::vector<VALUE> (*make)();
    const char *digest;
};
#include "values/data/sha1_refs.inc"

// Runs body once on each compression path.
template <class F>
void bothpaths(F body) {
    for (int hw : {1, 0}) {
        SCOPED_TRACE(hw ? "processor path" : "portable path");
        sha1_hwpath = hw;
        body();
    }
    sha1_hwpath = 1;
}

std::string digestof(const std::string &octets) {
    HASH *h = hash_bytes(SHA1_HASH_TYPE, (const OCTET *)octets.data(), (long)octets.size(), nullptr);
    std::string d = hex40(hash_final(h));
    hash_free(h);
    return d;
}

TEST(Sha1, FipsVectors) {
    bothpaths([] {
        EXPECT_EQ(digestof(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
        EXPECT_EQ(digestof("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
        EXPECT_EQ(digestof("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
                  "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
        EXPECT_EQ(digestof(std::string(1000000, 'a')), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
        EXPECT_EQ(hex40(sha1Final(nullptr)), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    });
}

// Every length from 0 to 200, fed in pieces cut at random points: one stream.
TEST(Sha1, HashlibDigestsAtRandomSplits) {
    std::mt19937 rng(17);
    bothpaths([&] {
        for (long n = 0; n <= 200; n++) {
            std::string data;
            for (long i = 0; i < n; i++)
                data.push_back((char)(i * 131 + 7));
            for (int round = 0; round < 4; round++) {
                HASH *h = hash_init(SHA1_HASH_TYPE, nullptr);
                long at = 0;
                while (at < n) {
                    long piece = std::uniform_int_distribution<long>(0, n - at)(rng);
                    hash_bytes(SHA1_HASH_TYPE, (const OCTET *)data.data() + at, piece, h);
                    at += piece;
                }
                EXPECT_EQ(hex40(hash_final(h)), sha1lengths[n]) << n;
                hash_free(h);
            }
        }
    });
}

TEST(Sha1, ValuesAgainstTheModel) {
    ConfCopy cc;
    bothpaths([] {
        for (const Sha1ValueCase &c : sha1valuecases) {
            std::vector<VALUE> vals = c.make();
            HASH *h = hash_init(SHA1_HASH_TYPE, nullptr);
            std::string fed;
            for (VALUE &v : vals) {
                hash_anyvalue(SHA1_HASH_TYPE, &v, h);
                fed += estr(&v) + " ";
                if (v.type != V_INT)
                    freevalue(&v);
            }
            EXPECT_EQ(hex40(hash_final(h)), c.digest) << fed;
            hash_free(h);
        }
    });
}

// What the values feed, finished: a helper for the comparisons below.
std::string digestofvalues(std::vector<VALUE> vals) {
    VALUE h = vhash(std::move(vals));
    std::string d = hex40(hash_final(h.v_hash));
    freevalue(&h);
    return d;
}

TEST(Sha1, KindsStayApart) {
    auto d = [](std::vector<VALUE> v) { return digestofvalues(std::move(v)); };
    EXPECT_EQ(d({vstr("ab"), vstr("c")}), d({vstr("abc")}));
    EXPECT_EQ(d({vstr("abc")}), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_NE(d({vstr("ab"), vnum("1"), vstr("c")}), d({vstr("abc")}));
    EXPECT_NE(d({vnum("1/2")}), d({vnum("1"), vnum("2")}));
    EXPECT_NE(d({vnum("0")}), d({vnull()}));
}

// The return to word mode between elements completes the block: a list of a
// string is finished in word mode with nothing waiting.
TEST(Sha1, ListOfAStringFinishes) {
    VALUE l = vlist({vstr("abc")});
    HASH *h = hash_anyvalue(SHA1_HASH_TYPE, &l, nullptr);
    EXPECT_EQ(h->bytes, 0);
    EXPECT_EQ(h->h_union.sha1.datalen, 0u);
    EXPECT_EQ(fatal([&] { hex40(hash_final(h)); }), "<returned>");
    hash_free(h);
    freevalue(&l);
}

TEST(Sha1, WordModeWithAPartialWordIsRefused) {
    HASH *h = hash_cstr(SHA1_HASH_TYPE, "abc", nullptr);
    h->bytes = 0;   // only a broken feeder could leave this
    EXPECT_EQ(fatal([&] { sha1Final(h); }), "This should not happen in sha1Final");
    hash_free(h);
}

// The buffer past the waiting octets is zero whenever a state is observed: its
// area is hashed and compared as octets.
TEST(Sha1, BufferPastTheWaitingOctetsStaysZero) {
    auto tailzero = [](HASH *h) {
        const OCTET *buf = (const OCTET *)h->h_union.sha1.data;
        for (uint32_t i = h->h_union.sha1.datalen; i < 64; i++)
            if (buf[i] != 0)
                return false;
        return true;
    };
    HASH *h = hash_cstr(SHA1_HASH_TYPE, "0123456789012345678901234567890123456789012345678901234567", nullptr);
    EXPECT_TRUE(tailzero(h));
    hash_cstr(SHA1_HASH_TYPE, "0123456789", h);   // a block compressed, 4 waiting
    EXPECT_EQ(h->h_union.sha1.datalen, 4u);
    EXPECT_TRUE(tailzero(h));
    hash_long(SHA1_HASH_TYPE, 5, h);              // checkpoint, then 8 waiting in word mode
    EXPECT_TRUE(tailzero(h));
    ZVALUE z = hash_final(h);
    zrelease(z);
    EXPECT_EQ(h->h_union.sha1.datalen, 0u);
    EXPECT_TRUE(tailzero(h));
    // the count includes the checkpoint's padding: 58 + 10 -> 128, then 8
    EXPECT_EQ(h->h_union.sha1.countLo, 136u);
    hash_free(h);
}

TEST(Sha1, CopiesCompareEqualUntilFed) {
    VALUE a = vhash({vstr("some text"), vnum("12")});
    VALUE b = vnull();
    copyvalue(&a, &b);
    EXPECT_NE(a.v_hash, b.v_hash);
    EXPECT_EQ(comparevalue(&a, &b), 0);
    EXPECT_EQ(hash_cmp(a.v_hash, a.v_hash), 0);
    EXPECT_EQ(hashvalue(&a, FNV_BASIS), hashvalue(&b, FNV_BASIS));
    hash_cstr(SHA1_HASH_TYPE, "", b.v_hash);   // an empty feed still switches to byte mode
    EXPECT_NE(comparevalue(&a, &b), 0);
    hash_cstr(SHA1_HASH_TYPE, "", a.v_hash);
    EXPECT_EQ(comparevalue(&a, &b), 0);
    hash_cstr(SHA1_HASH_TYPE, "x", a.v_hash);
    EXPECT_NE(comparevalue(&a, &b), 0);
    EXPECT_EQ(hash_cmp(a.v_hash, nullptr), 1);
    EXPECT_EQ(sha1Cmp(nullptr, a.v_hash), 1);
    // finishing changes the state: a second finish gives another digest
    std::string d1 = hex40(hash_final(a.v_hash)), d2 = hex40(hash_final(a.v_hash));
    EXPECT_NE(d1, d2);
    freevalue(&a);
    freevalue(&b);
}

TEST(Sha1, PrintingAndSizes) {
    ConfCopy cc;
    VALUE h = vhash({vstr("abc")});
    EXPECT_EQ(printed(&h, 0), "sha1 hash state");
    cc.c.velk_debug = 4;
    EXPECT_EQ(printed(&h, 0), "sha1: 0x67452301efcdab8998badcfe10325476c3d2e1f0 data: 3 octets");
    EXPECT_EQ(lsizeof(&h), (long)(sizeof(HASH) - HASH_UNIONSIZE) + 96);
    EXPECT_EQ(memsize(&h), (long)sizeof(HASH));
    EXPECT_EQ(elm_count(&h), 1);
    EXPECT_EQ(testvalue(&h), 1);
    freevalue(&h);
}

TEST(Sha1, RefusedTypesAndHashTypes) {
    VALUE target = vnull();
    HASH *state = hash_init(SHA1_HASH_TYPE, nullptr);
    for (int t : {(int)V_VPTR, (int)V_OPTR, (int)V_SPTR, (int)V_NPTR, 22, -10001}) {
        VALUE v = vtyped((int16_t)t, &target);
        EXPECT_EQ(fatal([&] { hash_anyvalue(SHA1_HASH_TYPE, &v, state); }),
                  "hashing an unknown value") << t;
    }
    hash_free(state);
    EXPECT_EQ(fatal([] { hash_init(1, nullptr); }), "internal error: hash type not found in htbl[]");
    // an address is followed to its value
    VALUE s = vstr("abc"), addr = vtyped(V_ADDRESS, &s);
    HASH *h = hash_anyvalue(SHA1_HASH_TYPE, &addr, nullptr);
    EXPECT_EQ(hex40(hash_final(h)), "a9993e364706816aba3e25717850c26c9cd0d89d");
    hash_free(h);
    freevalue(&s);
}

} // namespace
