// The subtractive-100 generator: a lagged subtractive table of 100 words whose
// outputs pass through a 256-word shuffle table, with 909 states discarded after
// every 100 outputs; seeding, installing, comparing and drawing bits and ranges.
#include "integer/zmath.h"
#include "values/config.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace velk {

RAND randstate;  // all zero: unseeded until the first use loads init_randstate

const std::array<FULL, 2> randseedconst = {0x57aa0ff473c0ccbdULL, 0x12ea805718e09865ULL};

static constexpr long VELKDBG_RAND = 64;  // velk_debug bit: report each skip

static inline void loadinit() {
    if (!randstate.seeded)
        randstate = init_randstate;
}

// One state: both indices advance and table[k] -= table[j]; returns the new word.
static inline FULL randstep(RAND *s) {
    if (++s->j == SCNT)
        s->j = 0;
    if (++s->k == SCNT)
        s->k = 0;
    s->table[s->k] -= s->table[s->j];
    return s->table[s->k];
}

// Made before every output step and every fill step of seeding. While generating,
// the discarded words also refresh the shuffle table; while seeding they do not.
static void skipcheck(RAND *s, bool generating) {
    if (s->skipcount > 0) {
        s->skipcount--;
        return;
    }
    for (int i = 0; i < RAND_SKIP; i++) {
        FULL v = randstep(s);
        if (generating)
            s->shuffle[v >> (SBITS - SHUFPOW)] = v;
    }
    s->skipcount = RAND_CONSEQ_USE;
    if (curconf()->velk_debug & VELKDBG_RAND)
        printf("rand: skipped %d states\n", RAND_SKIP);
}

// One output word: the shuffle entry chosen by the new word, which takes its place.
static FULL randword(RAND *s) {
    skipcheck(s, true);
    FULL v = randstep(s);
    FULL *slot = &s->shuffle[v >> (SBITS - SHUFPOW)];
    FULL out = *slot;
    *slot = v;
    return out;
}

static RAND *newstate(const RAND *from, const char *failmsg) {
    RAND *r = (RAND *)malloc(sizeof(RAND));
    if (r == nullptr)
        math_error("%s", failmsg);
    *r = *from;
    return r;
}

// Seeds randstate from an integer or a matrix and returns a copy of the state it
// had. Neither: only the copy. A zero seed restores the initial state. A matrix seed
// is checked in full before anything changes, so a refused matrix leaves the state.
RAND *zsrand(const ZVALUE *seed, const RANDMATSEED *mat) {
    if (seed != nullptr && zisneg(*seed))
        math_error("neg seeds for srand reserved for future use");
    bool zeroseed = seed != nullptr && ziszero(*seed);
    FULL words[SCNT];
    if (mat != nullptr && !zeroseed) {
        if (mat->count < SCNT)
            math_error("matrix for srand has < 100 elements");
        for (int i = 0; i < SCNT; i++) {
            ZVALUE num;
            if (!mat->element(mat->ctx, i, &num))
                math_error("matrix for srand must contain ints");
            words[i] = num.len > 1 ? ((FULL)num.digits[1] << 32) | num.digits[0] : num.digits[0];
        }
    }

    loadinit();
    if (seed == nullptr && mat == nullptr)
        return newstate(&randstate, "cannot allocate RAND state");
    if (zeroseed) {
        RAND *old = newstate(&randstate, "cannot allocate RAND state");
        randstate = init_randstate;
        return old;
    }

    // Built aside and installed at the end, so a seeding stopped by a fatal error
    // (an aborted allocation) leaves the current state as it was.
    RAND fresh = randstate;
    RAND *s = &fresh;
    s->seeded = 0;
    s->nbits = 0;
    s->bitbuf = 0;
    s->j = INIT_J;
    s->k = INIT_K;
    s->skipcount = RAND_CONSEQ_USE;

    if (mat != nullptr) {
        memcpy(s->table, words, sizeof(words));
    } else {
        memcpy(s->table, init_randslots.data(), sizeof(s->table));
        // Mix each 64-bit chunk of |seed|, least significant first, into S.
        LEN nchunks = (seed->len + 1) / 2;
        ZVALUE S;
        S.digits = alloc(zchecklen((int64_t)nchunks * 2));
        S.len = nchunks * 2;
        S.sign = 0;
        for (LEN c = 0; c < nchunks; c++) {
            FULL chunk = seed->digits[2 * c];
            if (2 * c + 1 < seed->len)
                chunk |= (FULL)seed->digits[2 * c + 1] << 32;
            if (chunk != 0) {
                chunk = chunk * randseedconst[0] + randseedconst[1];
                if (chunk == 0)
                    chunk = randseedconst[1];
            }
            S.digits[2 * c] = (HALF)chunk;
            S.digits[2 * c + 1] = (HALF)(chunk >> 32);
        }
        FULL low = ((FULL)S.digits[1] << 32) | S.digits[0];
        for (int i = 0; i < SCNT; i++)
            s->table[i] ^= low;
        if (nchunks > 1) {
            // The rest of S, read in mixed radix, picks exchanges in the table.
            ZVALUE rest = {S.digits + 2, S.len - 2, 0};
            ztrim(&rest);
            ZVALUE cur;
            zcopy(rest, &cur);
            for (int i = SCNT - 1; i > 0 && !ziszero(cur); i--) {
                ZVALUE q;
                long r = zdivi(cur, i + 1, &q);
                zrelease(cur);
                cur = q;
                if (r != i) {
                    FULL t = s->table[i];
                    s->table[i] = s->table[r];
                    s->table[r] = t;
                }
            }
            zrelease(cur);
        }
        zrelease(S);
    }

    for (int i = 0; i < SHUFCNT; i++) {
        skipcheck(s, false);
        s->shuffle[i] = randstep(s);
    }
    s->seeded = 1;
    RAND *old = newstate(&randstate, "cannot allocate RAND state");
    randstate = fresh;
    return old;
}

// Installs a copy of state and returns a copy of the previous one.
RAND *zsetrand(const RAND *state) {
    loadinit();
    RAND *old = newstate(&randstate, "can't allocate RAND state");
    randstate = *state;
    return old;
}

RAND *randcopy(const RAND *state) {
    return newstate(state, "can't allocate RAND state");
}

void randfree(RAND *state) {
    free(state);
}

// TRUE when the states differ; an unseeded state stands for the initial one.
int randcmp(const RAND *a, const RAND *b) {
    if (!a->seeded && !b->seeded)
        return FALSE;
    if (!a->seeded)
        a = &init_randstate;
    if (!b->seeded)
        b = &init_randstate;
    if (a->seeded != b->seeded || a->nbits != b->nbits || a->bitbuf != b->bitbuf ||
        a->j != b->j || a->k != b->k || a->skipcount != b->skipcount)
        return TRUE;
    return memcmp(a->table, b->table, sizeof(a->table)) != 0 ||
           memcmp(a->shuffle, b->shuffle, sizeof(a->shuffle)) != 0;
}

// A state prints as a fixed text whatever it holds and whatever the flags.
void randprint(const RAND *state, int flags) {
    (void)state;
    (void)flags;
    math_str("RAND state");
}

// Copies the top min(count, cur->want) bits of word to the cursor, moving it down.
int randbitcopy(RANDBITCURSOR *cur, FULL word, int count) {
    int n = count < cur->want ? count : (int)cur->want;
    int left = n;
    while (left > 0) {
        int t = left < cur->bitpos + 1 ? left : cur->bitpos + 1;
        HALF bits = (HALF)(word >> (SBITS - t));
        *cur->digit |= bits << (cur->bitpos + 1 - t);
        word <<= t;
        left -= t;
        cur->want -= t;
        cur->bitpos -= t;
        if (cur->bitpos < 0 && cur->want > 0) {
            cur->digit--;
            cur->bitpos = BASEB - 1;
        }
    }
    return n;
}

// res = a non-negative integer of count random bits; the first bits drawn are the
// most significant.
void zrand(long count, ZVALUE *res) {
    if (count < 0)
        math_error("negative zrand bit count");
    if (count == 0) {
        *res = _zero_;
        return;
    }
    if (count > (1L << 31))
        math_error("huge rand bit count in internal zrand function");
    loadinit();
    RAND *s = &randstate;
    LEN len = zchecklen((count + BASEB - 1) / BASEB);
    HALF *d = alloc(len);
    memset(d, 0, (size_t)len * sizeof(HALF));
    RANDBITCURSOR cur = {d + len - 1, (int)((count - 1) % BASEB), count};

    if (s->nbits > 0) {
        int took = randbitcopy(&cur, s->bitbuf, s->nbits);
        if (took < s->nbits) {
            s->bitbuf <<= took;
            s->nbits -= took;
        } else {
            s->bitbuf = 0;
            s->nbits = 0;
        }
    }
    while (cur.want >= SBITS)
        randbitcopy(&cur, randword(s), SBITS);
    if (cur.want > 0) {
        FULL w = randword(s);
        int took = randbitcopy(&cur, w, SBITS);
        s->nbits = SBITS - took;
        s->bitbuf = w << took;
    }
    res->digits = d;
    res->len = len;
    res->sign = 0;
    ztrim(res);
    if (res->len == 1 && d[0] <= 1) {  // 0 and 1 live on the shared arrays
        res->digits = d[0] ? _oneval_ : _zeroval_;
        free(d);
    }
}

// Discards count bits of the stream, exactly as zrand would consume them.
void zrandskip(long count) {
    if (count <= 0)
        return;
    loadinit();
    RAND *s = &randstate;
    if (s->nbits > 0) {
        if (count >= s->nbits) {
            count -= s->nbits;
            s->nbits = 0;
            s->bitbuf = 0;
        } else {
            s->bitbuf <<= count;
            s->nbits -= (int)count;
            return;
        }
    }
    while (count >= SBITS) {
        skipcheck(s, true);
        FULL v = randstep(s);
        s->shuffle[v >> (SBITS - SHUFPOW)] = v;
        count -= SBITS;
    }
    if (count > 0) {
        FULL w = randword(s);
        s->nbits = SBITS - (int)count;
        s->bitbuf = w << count;
    }
}

// res = a uniform integer in [low, beyond), by rejection on the bit length of the span.
void zrandrange(ZVALUE low, ZVALUE beyond, ZVALUE *res) {
    if (zrel(low, beyond) >= 0)
        math_error("srand low range >= beyond range");
    ZVALUE span, spanm1, r;
    zsub(beyond, low, &span);
    if (zisone(span)) {
        zrelease(span);
        zcopy(low, res);
        return;
    }
    zsub(span, _one_, &spanm1);
    long bits = zhighbit(spanm1) + 1;
    zrelease(spanm1);
    for (;;) {
        zrand(bits, &r);
        if (zrel(r, span) < 0)
            break;
        zrelease(r);
    }
    zrelease(span);
    zadd(low, r, res);
    zrelease(r);
}

// A uniform value in [0, s).
long irand(long s) {
    if (s < 1)
        math_error("Non-positive argument for irand()");
    if (s == 1)
        return 0;
    ZVALUE zs, r;
    itoz(s, &zs);
    zrandrange(_zero_, zs, &r);
    long v = ztoi(r);
    zrelease(zs);
    zrelease(r);
    return v;
}

} // namespace velk
