// SHA-1 behind the hash state's operations: the FIPS 180-1 compression, the block
// buffer fed in byte mode (big-endian words) or word mode (the processor's words),
// markers and type mixes on the digest words, and finishing. On x86-64 processors
// with SHA instructions whole blocks go through them; the digests are the same.
#include "values/hash.h"

#include <cstring>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace velk {

// When set to zero, compress takes the portable rounds even where the processor has SHA
// instructions; the file's header says the digests are the same either way.
int sha1_hwpath = 1;

// n must be 1 to 31, since n of 0 would shift by 32; the callers use only 1, 5 and 30.
static inline uint32_t rol(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// The message schedule in a ring of sixteen words: word i of rounds 16 to 79
// replaces word i - 16.
#define SHA1_W(i) (w[(i) & 15] = rol(w[((i) + 13) & 15] ^ w[((i) + 8) & 15] ^ \
                                     w[((i) + 2) & 15] ^ w[(i) & 15], 1))
// Choose: each bit of b picks the bit of c (b is 1) or of d (b is 0); the xor form needs one
// operation less than (b & c) | (~b & d).
#define SHA1_F1(b, c, d) ((((c) ^ (d)) & (b)) ^ (d))
// Parity, used in rounds 20 to 39 and 60 to 79.
#define SHA1_F2(b, c, d) ((b) ^ (c) ^ (d))
// Majority: a bit is set when at least two of b, c and d have it, e.g. b=1, c=0, d=1 gives 1.
#define SHA1_F3(b, c, d) ((((b) | (c)) & (d)) | ((b) & (c)))
// One round; the caller rotates the roles of a..e instead of moving the words.
#define SHA1_ROUND(a, b, c, d, e, f, k, wi)                                        \
    e += rol(a, 5) + f(b, c, d) + (k) + (wi);                                       \
    b = rol(b, 30)
// After five rounds the roles of a..e are back where they started, which is why the loops below
// step by 5; wi picks the word source, SHA1_W0 or SHA1_W.
#define SHA1_ROUNDS5(f, k, i, wi)                                                  \
    SHA1_ROUND(a, b, c, d, e, f, k, wi(i));                                        \
    SHA1_ROUND(e, a, b, c, d, f, k, wi((i) + 1));                                  \
    SHA1_ROUND(d, e, a, b, c, f, k, wi((i) + 2));                                  \
    SHA1_ROUND(c, d, e, a, b, f, k, wi((i) + 3));                                  \
    SHA1_ROUND(b, c, d, e, a, f, k, wi((i) + 4))
// Rounds 0 to 15 read the block's words as they are, with no expansion.
#define SHA1_W0(i) w[i]

void sha1Transform(uint32_t digest[5], const uint32_t words[16]) {
    // The schedule overwrites w in place, so the caller's words are copied first and stay
    // unchanged.
    uint32_t w[16];
    memcpy(w, words, sizeof w);
    uint32_t a = digest[0], b = digest[1], c = digest[2], d = digest[3], e = digest[4];
    SHA1_ROUNDS5(SHA1_F1, 0x5a827999, 0, SHA1_W0);
    SHA1_ROUNDS5(SHA1_F1, 0x5a827999, 5, SHA1_W0);
    SHA1_ROUNDS5(SHA1_F1, 0x5a827999, 10, SHA1_W0);
    // Round 15 stands alone and rounds 16 to 19 follow singly, because they still use F1 but
    // already need the expanding schedule; after these five rounds the roles are back at a..e, so
    // the loops can start with SHA1_ROUNDS5.
    SHA1_ROUND(a, b, c, d, e, SHA1_F1, 0x5a827999, w[15]);
    SHA1_ROUND(e, a, b, c, d, SHA1_F1, 0x5a827999, SHA1_W(16));
    SHA1_ROUND(d, e, a, b, c, SHA1_F1, 0x5a827999, SHA1_W(17));
    SHA1_ROUND(c, d, e, a, b, SHA1_F1, 0x5a827999, SHA1_W(18));
    SHA1_ROUND(b, c, d, e, a, SHA1_F1, 0x5a827999, SHA1_W(19));
    for (int i = 20; i < 40; i += 5) {
        SHA1_ROUNDS5(SHA1_F2, 0x6ed9eba1, i, SHA1_W);
    }
    for (int i = 40; i < 60; i += 5) {
        SHA1_ROUNDS5(SHA1_F3, 0x8f1bbcdc, i, SHA1_W);
    }
    for (int i = 60; i < 80; i += 5) {
        SHA1_ROUNDS5(SHA1_F2, 0xca62c1d6, i, SHA1_W);
    }
    // Each 80-round pass adds its result to the digest it started from, modulo 2^32.
    digest[0] += a;
    digest[1] += b;
    digest[2] += c;
    digest[3] += d;
    digest[4] += e;
}

// Sixteen words of a block: big-endian in byte mode, the processor's order (little-
// endian on every target) in word mode.
static void blockwords(const OCTET *p, bool bigendian, uint32_t w[16]) {
    // Reads exactly 64 octets from p.
    for (int i = 0; i < 16; i++, p += 4)
        w[i] = bigendian ? (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3]
                         : (uint32_t)p[3] << 24 | (uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | p[0];
}

#if defined(__x86_64__)

static bool cpuhassha() {
    unsigned a, b, c, d;
    // Leaf 1 ECX must report SSE4.1 and SSSE3, which the byte shuffle and lane extract of
    // compressni need; leaf 7, subleaf 0, EBX reports the SHA extensions.
    if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_SSE4_1) || !(c & bit_SSSE3))
        return false;
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d))
        return false;
    return (b & bit_SHA) != 0;
}

// Four rounds: the next E from the message words, then ABCD with function f.
#define SHA1_QUAD(ea, eb, m, f)                                                    \
    ea = _mm_sha1nexte_epu32(ea, m);                                               \
    eb = abcd;                                                                     \
    abcd = _mm_sha1rnds4_epu32(abcd, ea, f)
// Four rounds from m0 while the schedule moves on: m1 completed, m3 started, m2 mixed.
#define SHA1_STEP(ea, eb, m0, m1, m2, m3, f)                                       \
    SHA1_QUAD(ea, eb, m0, f);                                                      \
    m1 = _mm_sha1msg2_epu32(m1, m0);                                               \
    m3 = _mm_sha1msg1_epu32(m3, m0);                                               \
    m2 = _mm_xor_si128(m2, m0)

// The target attribute lets only this function use the SHA and SSE instructions; compress calls it
// only when hassha is true.
__attribute__((target("sha,sse4.1,ssse3")))
static void compressni(uint32_t digest[5], const OCTET *p, size_t blocks, bool bigendian) {
    // The instructions want W0 in the top lane: reverse the words of each 16 octets,
    // and in byte mode the octets of each word too.
    const __m128i mask = bigendian
        ? _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15)
        : _mm_set_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
    // The 0x1b shuffle reverses the lanes, putting A in the top lane; E sits alone in the top lane
    // of e0, with the other lanes zero.
    __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128((const __m128i *)digest), 0x1b);
    __m128i e0 = _mm_set_epi32((int)digest[4], 0, 0, 0);
    for (; blocks > 0; blocks--, p += 64) {
        // The state before the block, saved for the feed-forward addition at the end.
        __m128i abcdsave = abcd, e0save = e0, e1;
        __m128i m0 = _mm_shuffle_epi8(_mm_loadu_si128((const __m128i *)p), mask);
        __m128i m1 = _mm_shuffle_epi8(_mm_loadu_si128((const __m128i *)(p + 16)), mask);
        __m128i m2 = _mm_shuffle_epi8(_mm_loadu_si128((const __m128i *)(p + 32)), mask);
        __m128i m3 = _mm_shuffle_epi8(_mm_loadu_si128((const __m128i *)(p + 48)), mask);

        // The first four rounds add E straight to W0..W3, because no earlier quad exists to derive
        // the next E from.
        e0 = _mm_add_epi32(e0, m0);
        e1 = abcd;
        abcd = _mm_sha1rnds4_epu32(abcd, e0, 0);
        // Each quad is four rounds, and the last argument selects the function and constant: five
        // quads with 0, then five each with 1, 2 and 3, twenty quads for all 80 rounds.
        SHA1_QUAD(e1, e0, m1, 0);
        m0 = _mm_sha1msg1_epu32(m0, m1);
        SHA1_QUAD(e0, e1, m2, 0);
        m1 = _mm_sha1msg1_epu32(m1, m2);
        m0 = _mm_xor_si128(m0, m2);
        SHA1_STEP(e1, e0, m3, m0, m1, m2, 0);
        SHA1_STEP(e0, e1, m0, m1, m2, m3, 0);
        SHA1_STEP(e1, e0, m1, m2, m3, m0, 1);
        SHA1_STEP(e0, e1, m2, m3, m0, m1, 1);
        SHA1_STEP(e1, e0, m3, m0, m1, m2, 1);
        SHA1_STEP(e0, e1, m0, m1, m2, m3, 1);
        SHA1_STEP(e1, e0, m1, m2, m3, m0, 1);
        SHA1_STEP(e0, e1, m2, m3, m0, m1, 2);
        SHA1_STEP(e1, e0, m3, m0, m1, m2, 2);
        SHA1_STEP(e0, e1, m0, m1, m2, m3, 2);
        SHA1_STEP(e1, e0, m1, m2, m3, m0, 2);
        SHA1_STEP(e0, e1, m2, m3, m0, m1, 2);
        SHA1_STEP(e1, e0, m3, m0, m1, m2, 3);
        SHA1_STEP(e0, e1, m0, m1, m2, m3, 3);
        SHA1_QUAD(e1, e0, m1, 3);
        m2 = _mm_sha1msg2_epu32(m2, m1);
        m3 = _mm_xor_si128(m3, m1);
        SHA1_QUAD(e0, e1, m2, 3);
        m3 = _mm_sha1msg2_epu32(m3, m2);
        SHA1_QUAD(e1, e0, m3, 3);

        // Derives the E for the next block from the state kept by the last quad and adds the
        // block's starting E; ABCD gets its feed-forward on the next line.
        e0 = _mm_sha1nexte_epu32(e0, e0save);
        abcd = _mm_add_epi32(abcd, abcdsave);
    }
    // Undoes the lane reversal on the way out; E comes back from the top lane.
    _mm_storeu_si128((__m128i *)digest, _mm_shuffle_epi32(abcd, 0x1b));
    digest[4] = (uint32_t)_mm_extract_epi32(e0, 3);
}

// Detected once, during static initialization.
static const bool hassha = cpuhassha();
#else
static const bool hassha = false;
#endif

// Compresses whole blocks of octets into the digest.
static void compress(uint32_t digest[5], const OCTET *p, size_t blocks, bool bigendian) {
#if defined(__x86_64__)
    if (hassha && sha1_hwpath) {
        compressni(digest, p, blocks, bigendian);
        return;
    }
#endif
    // Portable path, one block at a time, through the round macros.
    uint32_t w[16];
    for (; blocks > 0; blocks--, p += 64) {
        blockwords(p, bigendian, w);
        sha1Transform(digest, w);
    }
}

static SHA1_INFO *info(HASH *state) { return &state->h_union.sha1; }

// The octet count is 64 bits kept as two 32-bit halves; e.g. countLo 0xffffffc0 plus 0x80 leaves
// countLo 0x40 and raises countHi by 1.
static void addcount(SHA1_INFO *s, uint64_t n) {
    uint64_t c = ((uint64_t)s->countHi << 32 | s->countLo) + n;
    s->countLo = (uint32_t)c;
    s->countHi = (uint32_t)(c >> 32);
}

void sha1Init(HASH *state) {
    state->hashtype = SHA1_HASH_TYPE;
    // Byte mode: blocks are read as big-endian words.
    state->bytes = 1;
    state->update = sha1Update;
    state->chkpt = sha1Flush;
    state->note = sha1Note;
    state->type = sha1Type;
    state->final = sha1Final;
    state->cmp = sha1Cmp;
    state->print = sha1Print;
    state->base = (int)SHA1_BASE;
    state->chunksize = SHA1_CHUNKSIZE;
    state->unionsize = HASH_UNIONSIZE;
    SHA1_INFO *s = info(state);
    // Zeroes the count, the buffer and datalen, so that a partial block is zero past its data.
    memset(s, 0, sizeof *s);
    s->digest[0] = 0x67452301;
    s->digest[1] = 0xefcdab89;
    s->digest[2] = 0x98badcfe;
    s->digest[3] = 0x10325476;
    s->digest[4] = 0xc3d2e1f0;
}

// Whole blocks go straight from the caller's octets; only a remainder waits.
void sha1Update(HASH *state, const OCTET *octets, long count) {
    // A count of zero or less changes nothing, not even the octet count.
    if (count <= 0)
        return;
    SHA1_INFO *s = info(state);
    OCTET *buf = (OCTET *)s->data;
    bool be = state->bytes != 0;
    size_t n = (size_t)count;
    addcount(s, n);
    // A buffered partial block is topped up first; if it is still short of 64 octets, everything
    // fed so far just waits.
    if (s->datalen > 0) {
        size_t take = 64 - s->datalen;
        if (take > n)
            take = n;
        memcpy(buf + s->datalen, octets, take);
        s->datalen += (uint32_t)take;
        octets += take;
        n -= take;
        if (s->datalen < 64)
            return;
        compress(s->digest, buf, 1, be);
        // The buffer is zeroed after each use, since Final and Flush rely on the octets past
        // datalen being zero.
        memset(buf, 0, 64);
        s->datalen = 0;
    }
    // E.g. 150 octets with an empty buffer: two blocks, 128 octets, compressed in place, and 22
    // octets buffered.
    size_t blocks = n / 64;
    if (blocks > 0) {
        compress(s->digest, octets, blocks, be);
        octets += blocks * 64;
        n -= blocks * 64;
    }
    if (n > 0) {
        memcpy(buf, octets, n);
        s->datalen = (uint32_t)n;
    }
}

// The zero padding of a partial block counts as octets fed.
void sha1Flush(HASH *state) {
    SHA1_INFO *s = info(state);
    if (s->datalen == 0)
        return;
    OCTET *buf = (OCTET *)s->data;
    compress(s->digest, buf, 1, state->bytes != 0);
    // E.g. datalen 20 adds 44 to the count, so the length that Final appends includes the padding.
    addcount(s, 64 - s->datalen);
    memset(buf, 0, 64);
    s->datalen = 0;
}

// Each digest word is xored with special plus the word just changed, so the change carries through
// all five words.
void sha1Note(int special, HASH *state) {
    uint32_t *d = info(state)->digest;
    uint32_t v = (uint32_t)special;
    d[0] ^= v;
    d[1] ^= v + d[0] + 1;
    d[2] ^= v + d[1] + 2;
    d[3] ^= v + d[2] + 3;
    d[4] ^= v + d[3] + 4;
}

void sha1Type(int type, HASH *state) {
    // Rational, complex and string types leave the digest as it is; every other type is added in,
    // chained the way sha1Note chains.
    if (type == V_RATIONAL || type == V_COMPLEX || type == V_STRING)
        return;
    uint32_t *d = info(state)->digest;
    uint32_t t = (uint32_t)type;
    d[0] += t;
    d[1] += d[0] ^ (t + 1);
    d[2] += d[1] ^ (t + 2);
    d[3] += d[2] ^ (t + 3);
    d[4] += d[3] ^ (t + 4);
}

ZVALUE sha1Final(HASH *state) {
    // With no state, a fresh one is finished: the digest of no input.
    if (state == nullptr) {
        HASH *tmp = (HASH *)malloc(sizeof(HASH));
        if (tmp == nullptr)
            math_error("cannot malloc HASH");
        hash_init(SHA1_HASH_TYPE, tmp);
        ZVALUE z = sha1Final(tmp);
        free(tmp);
        return z;
    }
    SHA1_INFO *s = info(state);
    OCTET *buf = (OCTET *)s->data;
    uint32_t w[16];
    uint32_t n = s->datalen;
    if (state->bytes) {
        // datalen is always below 64 here, since the buffer is emptied whenever it fills, so the
        // 0x80 marker octet always fits.
        buf[n] = 0x80;
        blockwords(buf, true, w);
    } else {
        // Word mode holds whole words only; the marker takes the word just after the data.
        if (n % 4 != 0)
            math_error("This should not happen in sha1Final");
        blockwords(buf, false, w);
        w[n / 4] = 0x80000000;
    }
    // The length needs words 14 and 15 (octets 56 to 63); e.g. n of 56 puts the marker in octet
    // 56, so that block is compressed and a zeroed block carries the length.
    if (n > 55) {
        sha1Transform(s->digest, w);
        memset(w, 0, sizeof w);
    }
    // The octet count times eight; the three top bits of the count drop out of the 64-bit length.
    uint64_t bits = ((uint64_t)s->countHi << 32 | s->countLo) << 3;
    w[14] = (uint32_t)(bits >> 32);
    w[15] = (uint32_t)bits;
    sha1Transform(s->digest, w);
    memset(buf, 0, 64);
    s->datalen = 0;

    ZVALUE z;
    z.digits = alloc(5);
    z.len = 5;
    z.sign = 0;
    for (int i = 0; i < 5; i++)
        z.digits[i] = s->digest[4 - i];
    ztrim(&z);
    return z;
}

// 0 when equal, 1 otherwise; a state equals itself, and a null state equals no other.
int sha1Cmp(HASH *a, HASH *b) {
    if (a == b)
        return 0;
    if (a == nullptr || b == nullptr)
        return 1;
    SHA1_INFO *x = info(a), *y = info(b);
    // Mode, octet count and pending length must match before the pending octets, only datalen of
    // them, and the digest are compared.
    if (a->bytes != b->bytes || x->countLo != y->countLo || x->countHi != y->countHi ||
        x->datalen != y->datalen)
        return 1;
    if (memcmp(x->data, y->data, x->datalen) != 0)
        return 1;
    return memcmp(x->digest, y->digest, sizeof x->digest) != 0;
}

// When this bit of velk_debug is set, sha1Print shows the digest words and the pending octet count
// instead of the short line.
constexpr long VELKDBG_HASHSTATE = 4;   // velk_debug bit: the long form of states

void sha1Print(HASH *state) {
    SHA1_INFO *s = info(state);
    if (curconf()->velk_debug & VELKDBG_HASHSTATE)
        math_fmt("sha1: 0x%08x%08x%08x%08x%08x data: %d octets", s->digest[0], s->digest[1],
                 s->digest[2], s->digest[3], s->digest[4], (int)s->datalen);
    else
        math_str("sha1 hash state");
}

} // namespace velk
