// The Blum-Blum-Shub generator: the current state `blum`, the default and the
// twenty pregenerated states, seeding, and the bit stream of r <- r^2 mod n.
#include "integer/zmath.h"
#include "integer/zkernel.h"
#include "integer/zwide.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace velk {

#define PREGEN(nv, rv, k)                                                \
    {1, 0, (k), 0, (HALF)((1U << (k)) - 1),                              \
     {const_cast<HALF *>(nv), (LEN)(sizeof(nv) / sizeof(HALF)), 0},      \
     {const_cast<HALF *>(rv), (LEN)(sizeof(rv) / sizeof(HALF)), 0}}

// The static digit arrays (read-only), random_pregen and blum_static_arrays.
#include "integer/zrandom_sets.inc"

RANDOM blum = {};
RANDOM init_blum = PREGEN(h_ndefvec, h_rdefvec, 8);

#undef PREGEN

// The seed used in place of 0 with a caller's or a searched modulus.
static const ZVALUE defaultseed = {const_cast<HALF *>(h_rdefvec_2),
                                   (LEN)(sizeof(h_rdefvec_2) / sizeof(HALF)), 0};

// The residue array of `blum` that the stepping allocated itself, with room for
// stepcap digits. Each squaring rewrites it in place; any other residue array
// is replaced by a fresh one on the first step. zfree_random forgets it.
static HALF *stepbuf = nullptr;
static LEN stepcap = 0;

// Largest modulus, in digits, squared and reduced by the allocation-free path
// (its scratch lives on the stack); longer moduli go through zsquaremod. Up to
// here the fast path is the quicker one by a factor of three or more.
constexpr LEN FASTMAX = 256;

// The fast path works on 64-bit limbs (two digits each, low digit first).
constexpr LEN FASTLIMBS = (FASTMAX + 1) / 2;

// Barrett constants of the last modulus the fast path used: its digits, then n
// and mu = floor(2^(128 L) / n) in L and L + 1 limbs.
static HALF fastdigits[FASTMAX];
static LEN fastlen = 0;
static LIMB fastn64[FASTLIMBS];
static LIMB fastmu64[FASTLIMBS + 1];
static LEN fastlimbs;

// ---- release rule

static bool israndomstatic(const HALF *d) {
    if (d == nullptr || zisshared(d))
        return true;
    for (const HALF *a : blum_static_arrays)
        if (d == a)
            return true;
    return false;
}

// Frees z's digits unless they are null, the shared 0/1 arrays or one of the
// generator's static arrays.
void zfree_random(ZVALUE z) {
    if (z.digits == stepbuf)
        stepbuf = nullptr;
    if (!israndomstatic(z.digits))
        free(z.digits);
}

// ---- states

// When blum is unseeded, install the default state (sharing its static arrays).
static void makesure() {
    if (blum.seeded)
        return;
    zfree_random(blum.modulus);
    zfree_random(blum.residue);
    blum = init_blum;
}

// z itself when it is null or on the default static arrays, else a fresh copy.
static ZVALUE sharecopy(ZVALUE z) {
    if (z.digits == nullptr || z.digits == h_ndefvec || z.digits == h_rdefvec)
        return z;
    ZVALUE c;
    zcopy(z, &c);
    return c;
}

// A new record holding a deep copy of s; the caller frees it with randomfree.
RANDOM *randomcopy(const RANDOM *s) {
    RANDOM *c = (RANDOM *)malloc(sizeof(RANDOM));
    if (c == nullptr)
        math_error("can't allocate RANDOM state");
    *c = *s;
    c->modulus = sharecopy(s->modulus);
    c->residue = sharecopy(s->residue);
    return c;
}

// Frees the state's arrays under the release rule and unseeds it; the record
// itself is freed too unless it is blum. The static states are left alone.
// The arrays are cleared after release, so that a later release of the same
// state (the default install, another randomfree) frees nothing twice.
void randomfree(RANDOM *state) {
    if (state == nullptr || state == &init_blum)
        return;
    uintptr_t p = (uintptr_t)state, t = (uintptr_t)random_pregen;
    if (p >= t && p < t + sizeof(random_pregen))
        return;
    zfree_random(state->modulus);
    zfree_random(state->residue);
    state->modulus.digits = nullptr;
    state->residue.digits = nullptr;
    state->seeded = 0;
    if (state != &blum)
        free(state);
}

// Releases blum's arrays and leaves it unseeded (library shutdown).
void random_libvelk_cleanup() {
    zfree_random(blum.modulus);
    zfree_random(blum.residue);
    blum.modulus.digits = nullptr;
    blum.residue.digits = nullptr;
    blum.seeded = 0;
}

// TRUE when the states differ; an unseeded state compares as the default one.
int randomcmp(const RANDOM *s1, const RANDOM *s2) {
    if (!s1->seeded && !s2->seeded)
        return FALSE;
    if (!s1->seeded)
        s1 = &init_blum;
    if (!s2->seeded)
        s2 = &init_blum;
    if (s1->bitsperstep != s2->bitsperstep || s1->bitmask != s2->bitmask ||
        s1->nbits != s2->nbits || s1->bitbuf != s2->bitbuf)
        return TRUE;
    if (zcmp(s1->residue, s2->residue))
        return TRUE;
    return zcmp(s1->modulus, s2->modulus) ? TRUE : FALSE;
}

void randomprint(const RANDOM *, int) {
    math_str("RANDOM state");
}

// ---- one step of the stream

// Makes the Barrett constants those of n (normalised, 2 <= len <= FASTMAX).
static void fastprepare(ZVALUE n) {
    if (fastlen == n.len && memcmp(fastdigits, n.digits, (size_t)n.len * sizeof(HALF)) == 0)
        return;
    ZVALUE t, mu;
    LEN k = zw_limbs(n.len);
    zbitvalue(128L * k, &t);
    zquo(t, n, &mu, 0);
    zrelease(t);
    memcpy(fastdigits, n.digits, (size_t)n.len * sizeof(HALF));
    fastlen = n.len;
    fastlimbs = k;
    zw_fromdigits(fastn64, k, n.digits, n.len);
    // n > 2^(64(k-1)) puts mu below 2^(64(k+1))
    zw_fromdigits(fastmu64, k + 1, mu.digits, mu.len);
    zrelease(mu);
}

// out = x^2 mod n for the prepared n (L digits, x < n, xl <= L digits), by Barrett
// reduction; out has room for L digits and may alias x.
static void fastsquaremod(HALF *out, const HALF *x, LEN xl, LEN L) {
    const LEN k = fastlimbs;
    LIMB a[FASTLIMBS];
    LIMB sq[2 * FASTLIMBS];
    LIMB w[2 * FASTLIMBS + 2];
    zw_fromdigits(a, k, x, xl);
    zl_sqr_basecase(sq, a, k);
    zw_barrett(sq, sq, fastn64, fastmu64, k, w);
    zl_to_digits(out, sq, L);
}

// r <- r^2 mod n for blum; returns the low k bits of the new r.
static HALF blumstep() {
    ZVALUE n = blum.modulus;
    ZVALUE x = blum.residue;
    LEN L = n.len;
    if (L >= 2 && L <= FASTMAX && !n.sign && zisodd(n) && !x.sign && zabsrel(x, n) < 0) {
        fastprepare(n);
        HALF *d = x.digits;
        if (d != stepbuf || stepcap < L) {
            d = alloc(L);
            fastsquaremod(d, x.digits, x.len, L);
            zfree_random(x);
            stepbuf = d;
            stepcap = L;
        } else {
            fastsquaremod(d, x.digits, x.len, L);
        }
        blum.residue.digits = d;
        blum.residue.len = zk_normlen(d, L);
        blum.residue.sign = 0;
    } else {
        ZVALUE t;
        zsquaremod(x, n, &t);
        zfree_random(x);
        blum.residue = t;
    }
    return blum.residue.digits[0] & blum.bitmask;
}

// ---- drawing bits

// Places bit groups into a cleared digit array from its top bit downward.
struct BitSink {
    HALF *d;
    long pos;   // bits still to place below the ones placed so far
    void put(HALF v, int w) {
        if (w <= 0)
            return;
        v &= lowhalf[w];
        pos -= w;
        long i = pos >> 5;
        int off = (int)(pos & 31);
        d[i] |= v << off;
        if (off + w > 32)
            d[i + 1] |= v >> (32 - off);
    }
};

// res = the next count bits of the stream, the first one most significant.
void zrandom(long count, ZVALUE *res) {
    if (count < 0)
        math_error("negative zrandom bit count");
    if (count == 0) {
        itoz(0, res);
        return;
    }
    if (count > (1L << 31))
        math_error("huge random count in internal zrandom function");
    makesure();
    LEN len = (LEN)((count + BASEB - 1) / BASEB);
    HALF *d = alloc(len);
    memset(d, 0, (size_t)len * sizeof(HALF));
    BitSink out = {d, count};
    int k = blum.bitsperstep;
    if (blum.nbits >= count) {
        blum.nbits -= (int)count;
        out.put(blum.bitbuf >> blum.nbits, (int)count);
        blum.bitbuf &= lowhalf[blum.nbits];
    } else {
        long need = count - blum.nbits;
        out.put(blum.bitbuf, blum.nbits);
        blum.nbits = 0;
        blum.bitbuf = 0;
        for (; need > k; need -= k)
            out.put(blumstep(), k);
        HALF v = blumstep();
        int rest = k - (int)need;
        out.put(v >> rest, (int)need);
        blum.bitbuf = v & lowhalf[rest];
        blum.nbits = rest;
    }
    res->digits = d;
    res->len = len;
    res->sign = 0;
    ztrim(res);
}

// Discards the next count bits of the stream, as zrandom would have taken them.
// A negative count discards nothing.
void zrandomskip(long count) {
    makesure();
    if (count <= 0)
        return;
    if (count < blum.nbits) {
        blum.nbits -= (int)count;
        blum.bitbuf &= lowhalf[blum.nbits];
        return;
    }
    count -= blum.nbits;
    blum.nbits = 0;
    blum.bitbuf = 0;
    int k = blum.bitsperstep;
    for (; count >= k; count -= k)
        blumstep();
    if (count > 0) {
        HALF v = blumstep();
        blum.nbits = k - (int)count;
        blum.bitbuf = v & lowhalf[blum.nbits];
    }
}

// res = a uniform integer in [low, beyond), by rejection of too large draws.
void zrandomrange(ZVALUE low, ZVALUE beyond, ZVALUE *res) {
    if (zrel(low, beyond) >= 0)
        math_error("srand low range >= beyond range");
    ZVALUE range, top, x;
    zsub(beyond, low, &range);
    if (zisone(range)) {
        zrelease(range);
        zcopy(low, res);
        return;
    }
    zsub(range, _one_, &top);
    long bits = zhighbit(top) + 1;
    zrelease(top);
    for (;;) {
        zrandom(bits, &x);
        if (zrel(x, range) < 0)
            break;
        zrelease(x);
    }
    zrelease(range);
    zadd(x, low, res);
    zrelease(x);
}

// A uniform long in [0, s).
long irandom(long s) {
    if (s < 1)
        math_error("Non-positive argument for irandom()");
    if (s == 1)
        return 0;
    ZVALUE beyond, x;
    itoz(s, &beyond);
    zrandomrange(_zero_, beyond, &x);
    long v = ztoi(x);
    zrelease(x);
    zrelease(beyond);
    return v;
}

// ---- seeding

// Frees the copy of the previous state before stopping, so a refusal leaks nothing.
[[noreturn]] static void refuse(RANDOM *old, const char *msg) {
    randomfree(old);
    math_error("%s", msg);
}

// k for a modulus: the largest f in 31..2 with highbit(n) >> f nonzero, else 1.
static int stepbits(ZVALUE n) {
    long h = zhighbit(n);
    for (int f = 31; f >= 2; f--)
        if (h >> f)
            return f;
    return 1;
}

// Makes n (owned) blum's modulus, with k and the mask that follow from it.
static void setmodulus(ZVALUE n) {
    zfree_random(blum.modulus);
    blum.modulus = n;
    blum.bitsperstep = stepbits(n);
    blum.bitmask = lowhalf[blum.bitsperstep];
}

// Derives blum's residue from seed under its modulus: x1 = seed^2 mod n, x2 = x1^2
// mod n, ..., the first x(j+1) not above x(j) becomes the residue. The modulus is
// already in place when the seed is refused, so a refused seed leaves the new
// modulus with the old residue; this is kept. A seed that is a multiple of the
// modulus gives the residue 0 (a stream of zeros), also kept.
static void seedresidue(ZVALUE seed, RANDOM *old) {
    if (seed.sign || seed.len == 1)
        refuse(old, "srandom seed must be 0 or >= 2^32");
    ZVALUE prev = seed, cur;
    bool own = false;
    zsquaremod(prev, blum.modulus, &cur);
    while (zrel(cur, prev) > 0) {
        if (own)
            zrelease(prev);
        prev = cur;
        own = true;
        zsquaremod(prev, blum.modulus, &cur);
    }
    if (own)
        zrelease(prev);
    zfree_random(blum.residue);
    blum.residue = cur;
}

// Seeds the residue from seed under the current modulus; seed 0 restores the
// whole default state, modulus included. Returns a copy of the previous state
// when want_old is nonzero, else null.
RANDOM *zsrandom1(ZVALUE seed, int want_old) {
    makesure();
    RANDOM *old = want_old ? randomcopy(&blum) : nullptr;
    if (ziszero(seed)) {
        zfree_random(blum.modulus);
        zfree_random(blum.residue);
        blum = init_blum;
    } else {
        seedresidue(seed, old);
    }
    blum.nbits = 0;
    blum.bitbuf = 0;
    return old;
}

// Installs pregenerated set newn (1..20) or a caller's modulus newn >= 2^32 with
// newn = 1 (mod 4); the residue comes from seed (0: the set's own residue, or the
// default seed for a caller's modulus). Returns a copy of the previous state.
RANDOM *zsrandom2(ZVALUE seed, ZVALUE newn) {
    makesure();
    RANDOM *old = randomcopy(&blum);
    if (newn.len == 1 && !newn.sign) {
        if (newn.digits[0] == 0)
            refuse(old, "srandom newn == 0 reserved for future use");
        if (newn.digits[0] > (HALF)BLUM_PREGEN)
            refuse(old, "srandom small newn must be [1,20]");
        const RANDOM *set = &random_pregen[newn.digits[0] - 1];
        ZVALUE n;
        zcopy(set->modulus, &n);
        zfree_random(blum.modulus);
        blum.modulus = n;
        blum.bitsperstep = set->bitsperstep;
        blum.bitmask = set->bitmask;
        if (!ziszero(seed)) {
            seedresidue(seed, old);
        } else {
            ZVALUE r;
            zcopy(set->residue, &r);
            zfree_random(blum.residue);
            blum.residue = r;
        }
    } else if (newn.sign) {
        refuse(old, "srandom newn must be [1,20] or >= 2^32");
    } else {
        // Only the residue class is checked; the modulus need not be a Blum integer.
        if ((newn.digits[0] & 3) != 1)
            refuse(old, "srandom large newn must be 1 mod 4");
        ZVALUE n;
        zcopy(newn, &n);
        setmodulus(n);
        seedresidue(ziszero(seed) ? defaultseed : seed, old);
    }
    blum.nbits = 0;
    blum.bitbuf = 0;
    return old;
}

// Installs the modulus p*q of the next primes = 3 (mod 4) above ip and iq, and
// seeds it. p = q is not refused (the modulus is then p^2, still = 1 mod 4); this
// is kept. Returns a copy of the previous state.
RANDOM *zsrandom4(ZVALUE seed, ZVALUE ip, ZVALUE iq, long trials) {
    makesure();
    RANDOM *old = randomcopy(&blum);
    ZVALUE three = zconst[3], four = zconst[4];
    ZVALUE p, q, n;
    ip.sign = 0;  // searches from a negative start would end on a negative prime
    iq.sign = 0;
    if (!znextcand(ip, trials, _zero_, three, four, &p))
        refuse(old, "failed to find 1st Blum prime");
    if (!znextcand(iq, trials, _zero_, three, four, &q)) {
        zrelease(p);
        refuse(old, "failed to find 2nd Blum prime");
    }
    zmul(p, q, &n);
    zrelease(p);
    zrelease(q);
    setmodulus(n);
    seedresidue(ziszero(seed) ? defaultseed : seed, old);
    blum.nbits = 0;
    blum.bitbuf = 0;
    return old;
}

// Installs a deep copy of state (when given) as blum. Returns a copy of the
// previous state.
RANDOM *zsetrandom(const RANDOM *state) {
    makesure();
    RANDOM *old = randomcopy(&blum);
    if (state != nullptr && state != &blum) {
        ZVALUE n = sharecopy(state->modulus);
        ZVALUE r = sharecopy(state->residue);
        zfree_random(blum.modulus);
        zfree_random(blum.residue);
        blum = *state;
        blum.modulus = n;
        blum.residue = r;
    }
    return old;
}

} // namespace velk
