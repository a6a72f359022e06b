// Hash states: a running SHA-1 digest into which values of every type are fed, in
// byte mode (octet streams, as FIPS 180-1 digests them) or word mode (numbers),
// with markers and type mixes that keep values of different kinds apart.
#pragma once

#include "values/value.h"

#include <cstdint>

namespace velk {

constexpr int SHA1_HASH_TYPE = 2;      // hashtype of SHA-1, the only type
constexpr int MAX_CHUNKSIZE = 64;      // no type's chunk may be larger
constexpr int HASH_UNIONSIZE = 96;     // octets of a type's state area
constexpr uint32_t SHA1_BASE = 0x23cafe00;
constexpr int SHA1_CHUNKSIZE = 64;
constexpr int SHA1_DIGESTSIZE = 20;

// Markers, added to the type's base (sha1Note).
enum : uint32_t {
    HASH_NEG = 1,      // the integer is negative
    HASH_COMPLEX = 2,  // an imaginary part follows
    HASH_DIV = 4,      // a denominator follows
    HASH_ZERO = 8,     // zero
    HASH_ZVALUE = 16,  // a nonzero integer follows
};

// The SHA-1 state area. Octets waiting in the buffer are kept as fed, in arrival
// order; those past datalen are always zero, since the area is itself hashed and
// compared as octets.
struct SHA1_INFO {
    uint32_t digest[5];
    uint32_t countLo;    // octets fed, low and high words
    uint32_t countHi;
    uint32_t datalen;    // octets waiting in data
    uint32_t data[16];   // the 64-octet block buffer
};
static_assert(sizeof(SHA1_INFO) == HASH_UNIONSIZE);

struct HASH {
    int hashtype;
    int bytes;           // 1: byte mode, 0: word mode
    void (*update)(HASH *state, const OCTET *octets, long count);
    void (*chkpt)(HASH *state);
    void (*note)(int special, HASH *state);
    void (*type)(int type, HASH *state);
    ZVALUE (*final)(HASH *state);
    int (*cmp)(HASH *a, HASH *b);
    void (*print)(HASH *state);
    int base;
    int chunksize;
    int unionsize;
    union {
        SHA1_INFO sha1;
        OCTET raw[HASH_UNIONSIZE];
    } h_union;
};

// ---- states (values/hash.cpp)
HASH *hash_init(int type, HASH *state);   // a new one when state is null
void hash_free(HASH *state);
HASH *hash_copy(HASH *state);
int hash_cmp(HASH *a, HASH *b);
void hash_print(HASH *state);
ZVALUE hash_final(HASH *state);

// ---- feeders: each returns the state it fed, a new one when given null
HASH *hash_long(int type, long v, HASH *state);
HASH *hash_zvalue(int type, ZVALUE z, HASH *state);
HASH *hash_number(int type, NUMBER *q, HASH *state);
HASH *hash_complex(int type, COMPLEX *c, HASH *state);
HASH *hash_cstr(int type, const char *text, HASH *state);
HASH *hash_string(int type, STRING *s, HASH *state);
HASH *hash_bytes(int type, const OCTET *octets, long count, HASH *state);
HASH *hash_anyvalue(int type, VALUE *v, HASH *state);

// ---- SHA-1 (values/sha1.cpp)
void sha1Init(HASH *state);
void sha1Update(HASH *state, const OCTET *octets, long count);
void sha1Flush(HASH *state);
void sha1Note(int special, HASH *state);
void sha1Type(int type, HASH *state);
ZVALUE sha1Final(HASH *state);
int sha1Cmp(HASH *a, HASH *b);
void sha1Print(HASH *state);
// Compresses one 64-octet block of words into the digest.
void sha1Transform(uint32_t digest[5], const uint32_t words[16]);
// Whether blocks go through the processor's SHA instructions when it has them
// (1, the default) or through the portable code (0); both give the same digests.
extern int sha1_hwpath;

} // namespace velk
