// Primes below 2^32: the static prime tables, exact primality, next and previous
// prime, prime counting, smallest factors, and the products pfact and lcmfact.
#include "integer/zmath.h"
#include "integer/zkernel.h"

#include <cstring>

namespace velk {

// ---- tables built at compile time from their rules

namespace {

constexpr unsigned MAPLIMIT = 65536;
constexpr unsigned SIEVELIMIT = 1024 * 256;  // reach of pixcount_low

struct Sieve {
    bool composite[SIEVELIMIT];
};

consteval Sieve makesieve() {
    Sieve s{};
    s.composite[0] = s.composite[1] = true;
    for (unsigned p = 2; p * p < SIEVELIMIT; p++)
        if (!s.composite[p])
            for (unsigned m = p * p; m < SIEVELIMIT; m += p)
                s.composite[m] = true;
    return s;
}

constexpr Sieve sieve = makesieve();

constexpr unsigned gcd2310(unsigned r) {
    unsigned a = 2310, b = r;
    while (b) {
        unsigned t = a % b;
        a = b;
        b = t;
    }
    return a;
}

constexpr FULL isqrt(FULL x) {
    FULL lo = 0, hi = FULL(1) << 32;  // answer in [lo, hi)
    while (hi - lo > 1) {
        FULL mid = lo + (hi - lo) / 2;
        if (mid * mid <= x)
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

} // namespace

static constexpr std::array<unsigned char, 4096> pr_map_c = []() consteval {
    std::array<unsigned char, 4096> m{};
    for (unsigned n = 1; n < MAPLIMIT; n += 2)
        if (!sieve.composite[n])
            m[n >> 4] = (unsigned char)(m[n >> 4] | (1u << ((n >> 1) & 7)));
    return m;
}();
const std::array<unsigned char, 4096> pr_map = pr_map_c;

static consteval std::array<unsigned short, MAP_POPCNT + 1> makesmallprimes() {
    std::array<unsigned short, MAP_POPCNT + 1> t{};
    int i = 0;
    for (unsigned n = 3; n < MAPLIMIT; n += 2)
        if (!sieve.composite[n])
            t[i++] = (unsigned short)n;
    t[i] = 1;  // end mark
    return t;
}
static constexpr auto smallprimes_c = makesmallprimes();
static_assert(smallprimes_c[0] == 3 && smallprimes_c[MAP_POPCNT - 1] == MAX_MAP_PRIME);
static_assert(smallprimes_c[MAP_POPCNT] == 1);
static_assert(smallprimes_c[NXT_PFACT_VAL] == 53);
const std::array<unsigned short, MAP_POPCNT + 1> smallprimes = smallprimes_c;

// Coprime odd residues: -(their rank); others: distance to the next coprime one.
static constexpr std::array<short, 1155> jmpindex_c = []() consteval {
    std::array<short, 1155> t{};
    short rank = 0;
    for (unsigned k = 0; k < 1155; k++) {
        unsigned r = 2 * k + 1;
        if (gcd2310(r) == 1) {
            t[k] = (short)-rank++;
        } else {
            unsigned next = r + 2;
            while (gcd2310(next) != 1)
                next += 2;
            t[k] = (short)(next - r);
        }
    }
    return t;
}();
static_assert(jmpindex_c[0] == 0 && jmpindex_c[1] == 10 && jmpindex_c[2] == 8);
static_assert(jmpindex_c[5] == 2 && jmpindex_c[6] == -1 && jmpindex_c[8] == -2);
static_assert(jmpindex_c[1154] == -479);
const std::array<short, 1155> jmpindex = jmpindex_c;

static constexpr std::array<unsigned char, 480> jmptable_c = []() consteval {
    std::array<unsigned char, 480> t{};
    int i = 0;
    unsigned prev = 1;
    for (unsigned r = 3; r <= 2311; r += 2)
        if (gcd2310(r) == 1) {
            t[i++] = (unsigned char)(r - prev);
            prev = r;
        }
    return t;
}();
static_assert(jmptable_c[0] == 12 && jmptable_c[479] == 2);
const std::array<unsigned char, 480> jmptable = jmptable_c;
const unsigned char *const lastjmp = &jmptable[479];

static constexpr std::array<unsigned short, 257> pixcount_low_c = []() consteval {
    std::array<unsigned short, 257> t{};
    unsigned count = 0;
    for (unsigned k = 0; k <= 256; k++) {
        t[k] = (unsigned short)count;
        if (k < 256)
            for (unsigned n = 1024 * k; n < 1024 * (k + 1); n++)
                if (!sieve.composite[n])
                    count++;
    }
    return t;
}();
static_assert(pixcount_low_c[1] == 172 && pixcount_low_c[64] == MAP_POPCNT + 1);
static_assert(pixcount_low_c[256] == 23000);
const std::array<unsigned short, 257> pixcount_low = pixcount_low_c;

static constexpr std::array<unsigned char, 256> highbit_byte_c = []() consteval {
    std::array<unsigned char, 256> t{};
    for (unsigned x = 2; x < 256; x++)
        t[x] = (unsigned char)(t[x >> 1] + 1);
    return t;
}();
static_assert(highbit_byte_c[0] == 0 && highbit_byte_c[1] == 0 && highbit_byte_c[255] == 7);
const std::array<unsigned char, 256> highbit_byte = highbit_byte_c;

static constexpr std::array<FULL, 64> sqrt_pow2_c = []() consteval {
    std::array<FULL, 64> t{};
    for (unsigned k = 0; k < 64; k++)
        t[k] = isqrt(FULL(1) << k);
    return t;
}();
static_assert(sqrt_pow2_c[0] == 1 && sqrt_pow2_c[1] == 1 && sqrt_pow2_c[5] == 5 && sqrt_pow2_c[7] == 11);
const std::array<FULL, 64> sqrt_pow2 = sqrt_pow2_c;

static constexpr std::array<FULL, MAX_PFACT_VAL + 1> pfact_table_c = []() consteval {
    std::array<FULL, MAX_PFACT_VAL + 1> t{};
    FULL prod = 1;
    for (unsigned n = 0; n <= MAX_PFACT_VAL; n++) {
        if (!sieve.composite[n])
            prod *= n;
        t[n] = prod;
    }
    return t;
}();
static_assert(pfact_table_c[0] == 1 && pfact_table_c[1] == 1 && pfact_table_c[52] == 614889782588491410ULL);
const std::array<FULL, MAX_PFACT_VAL + 1> pfact_table = pfact_table_c;

// ---- helpers

static inline bool mapprime(FULL n) {  // n odd and below 65536
    return (pr_map[n >> 4] >> ((n >> 1) & 7)) & 1;
}

// The magnitude of a ZVALUE of one or two digits.
static inline FULL low64(ZVALUE z) {
    return z.len == 1 ? z.digits[0] : ((FULL)z.digits[1] << 32) | z.digits[0];
}

// floor(sqrt(x)) or one more: four Newton steps from floor(2^(h/2)), h the top bit of x.
static FULL fsqrt(FULL x) {
    int h = 0;
    FULL t = x;
    while (t >= 256) {
        t >>= 8;
        h += 8;
    }
    h += highbit_byte[t];
    FULL d = sqrt_pow2[h];
    for (int i = 0; i < 4; i++)
        d = d ? (d + x / d) / 2 : 0;
    return d;
}

static inline int wheelpos(FULL n) {  // n coprime to 2310
    return -jmpindex[(n >> 1) % 1155];
}

static inline int nextpos(int p) {
    return p == (int)jmptable.size() - 1 ? 0 : p + 1;
}

static inline int prevpos(int p) {
    return p == 0 ? (int)jmptable.size() - 1 : p - 1;
}

// TRUE when the odd prime p below 2^32 divides the odd multi-digit z.
static inline bool wordfactor(ZVALUE z, FULL p) {
    HALF d = (HALF)p;
    return zk_divisible_odd(z.digits, z.len, &d, 1);
}

constexpr int IDX13 = 4;  // smallprimes[IDX13] == 13, the first prime off the wheel
static_assert(smallprimes_c[IDX13] == 13);
constexpr int WHEEL65537 = 428;  // (65537 / 2) mod 1155

// ---- exact primality and neighbours below 2^32

// 1 when |z| is prime, 0 when not, -1 when odd and of more than one digit.
int zisprime(ZVALUE z) {
    if (z.len == 1 && z.digits[0] < 2)
        return 0;
    if (ziseven(z))
        return z.len == 1 && z.digits[0] == 2;
    if (z.len > 1)
        return -1;
    FULL n = z.digits[0];
    if (n <= MAX_MAP_VAL)
        return mapprime(n);
    FULL e = fsqrt(n);
    for (const unsigned short *p = smallprimes.data(); *p != 1 && *p <= e; p++)
        if (n % *p == 0)
            return 0;
    return 1;
}

// The smallest odd prime above v. Every v below 2^32 has one below 65537^2, so
// the trial division by the table's primes stays exact; v of 2^32 or more gives 0.
FULL next_prime(FULL v) {
    if (v > MAX_SM_VAL)
        return 0;
    FULL a = v + ((v & 1) ? 2 : 1);
    if (a <= MAX_MAP_PRIME) {
        while (!mapprime(a))
            a += 2;
        return a;
    }
    FULL e = fsqrt(a);
    if (!(e & 1))
        e++;
    short j = jmpindex[(a >> 1) % 1155];
    if (j >= 0)
        a += (FULL)j;
    int pos = wheelpos(a);
    for (;;) {
        const unsigned short *p = &smallprimes[IDX13];
        while (*p != 1 && *p <= e && a % *p != 0)
            p++;
        if (*p == 1 || *p > e)
            return a;
        a += jmptable[pos];
        pos = nextpos(pos);
    }
}

// The smallest prime above |z|: 2 below 2, 0 from MAX_SM_PRIME on, 1 past one digit.
FULL znextprime(ZVALUE z) {
    if (z.len > 1)
        return 1;
    FULL n = z.digits[0];
    if (n < 2)
        return 2;
    if (n < MAX_SM_PRIME)
        return next_prime(n);
    return 0;
}

// The largest prime below |z|: 0 up to 2, 1 past one digit.
FULL zprevprime(ZVALUE z) {
    if (z.len > 1)
        return 1;
    FULL n = z.digits[0];
    if (n < 4)
        return n == 3 ? 2 : 0;
    if (n > MAX_MAP_PRIME && n < NXT_MAP_PRIME + 1)
        return MAX_MAP_PRIME;
    if (n <= MAX_MAP_PRIME) {
        FULL r = (n | 1) - 2;
        while (!mapprime(r))
            r -= 2;
        return r;
    }
    FULL r = (n & 1) ? n - 2 : n - 1;
    FULL e = fsqrt(r);
    if (!(e & 1))
        e++;
    short j = jmpindex[(r >> 1) % 1155];
    int pos;
    if (j <= 0) {
        pos = -j;
    } else {
        // Step to the next coprime residue, then back over the gap leading into it.
        FULL up = r + (FULL)j;
        pos = prevpos(wheelpos(up));
        r = up - jmptable[pos];
    }
    for (;;) {
        const unsigned short *p = &smallprimes[IDX13];
        while (*p != 1 && *p <= e && r % *p != 0)
            p++;
        if (*p == 1 || *p > e)
            return r;
        pos = prevpos(pos);
        if (r == jmptable[pos])
            return 0;
        r -= jmptable[pos];
    }
}

// Primes in (lo, hi], walking with next_prime.
static long primesbetween(FULL lo, FULL hi) {
    long c = 0;
    for (FULL p = next_prime(lo); p != 0 && p <= hi; p = next_prime(p))
        c++;
    return c;
}

// The number of primes <= z: 0 for negative z, -1 past one digit.
long zpix(ZVALUE z) {
    if (zisneg(z))
        return 0;
    if (z.len > 1)
        return -1;
    FULL x = z.digits[0];
    if (x <= 1)
        return 0;
    if (x < 1024) {
        long c = 1;  // the prime 2
        for (const unsigned short *p = smallprimes.data(); *p <= x; p++)
            c++;
        return c;
    }
    if (x <= MAX_MAP_PRIME - 1) {
        long c = pixcount_low[x / 1024];
        for (const unsigned short *p = &smallprimes[c - 1]; *p <= x; p++)
            c++;
        return c;
    }
    if (x < (FULL(1) << 18)) {
        FULL k = x / 1024;
        if (!(x & 512))
            return pixcount_low[k] + primesbetween(1024 * k, x);
        return pixcount_low[k + 1] - primesbetween(x, 1024 * k + 1023);
    }
    FULL k = x >> 18;
    long s = 0;
    for (FULL i = 0; i < k; i++)
        s += pixcount_block[i];
    if (!(x & (FULL(1) << 17)))
        return s + primesbetween(k << 18, x);
    FULL top = (k << 18) + ((FULL(1) << 18) - 1);
    if (top > MAX_SM_PRIME)
        top = MAX_SM_PRIME;
    return s + pixcount_block[k] - primesbetween(x, top);
}

// The smallest prime factor of |z| that is <= limit and below |z|, else 0.
FULL smallfactor(ZVALUE z, FULL limit) {
    if (limit <= 1)
        return 0;
    if (ziseven(z))
        return (z.len == 1 && z.digits[0] == 2) ? 0 : 2;
    if (limit == 2)
        return 0;
    if (!(limit & 1))
        limit--;
    if (z.len <= 2) {
        FULL f = low64(z);
        if (f <= MAX_MAP_PRIME && mapprime(f))
            return 0;
        FULL e = fsqrt(f);
        if (e < limit)
            limit = (e & 1) ? e : e - 1;
        FULL top = limit < MAX_MAP_VAL ? limit : MAX_MAP_VAL;
        for (const unsigned short *p = smallprimes.data(); *p != 1 && *p <= top; p++)
            if (f % *p == 0)
                return *p;
        if (limit > MAX_MAP_VAL + 1) {
            int pos = -jmpindex[WHEEL65537];
            for (FULL c = NXT_MAP_PRIME; c <= limit; c += jmptable[pos], pos = nextpos(pos))
                if (f % c == 0)
                    return c;
        }
        return 0;
    }
    if (limit > MAX_SM_PRIME - 1)
        limit = MAX_SM_PRIME - 1;
    FULL top = limit < MAX_MAP_PRIME - 1 ? limit : MAX_MAP_PRIME - 1;
    for (const unsigned short *p = smallprimes.data(); *p != 1 && *p <= top; p++)
        if (wordfactor(z, *p))
            return *p;
    if (limit >= MAX_MAP_PRIME && wordfactor(z, MAX_MAP_PRIME))
        return MAX_MAP_PRIME;
    int pos = -jmpindex[WHEEL65537];
    for (FULL c = NXT_MAP_PRIME; c <= limit; c += jmptable[pos], pos = nextpos(pos))
        if (wordfactor(z, c))
            return c;
    return 0;
}

// -1 when limit is past one digit; 0 when |n| has no prime factor <= limit other
// than itself; else 1 with the smallest one stored in *res (when res is given).
int zfactor(ZVALUE n, ZVALUE limit, ZVALUE *res) {
    if (limit.len > 1)
        return -1;
    FULL f = zisneg(limit) ? 0 : smallfactor(n, limit.digits[0]);
    if (f == 0)
        return 0;
    if (res != nullptr)
        utoz(f, res);
    return 1;
}

// The smallest prime factor of |z| among the first count primes (2 being the first)
// and not above the search limit (about sqrt|z|, at most 4294967290), else 1.
FULL zlfactor(ZVALUE z, long count) {
    if (count <= 0)
        return 1;
    if (z.len == 1 && z.digits[0] <= 2)
        return 1;
    if (ziseven(z))
        return 2;
    if (count == 1)
        return 1;
    constexpr FULL CAP = MAX_SM_PRIME - 1;
    FULL n = CAP;
    if (z.len == 1) {
        n = fsqrt(z.digits[0]);
    } else if (z.len == 2) {
        ZVALUE r;
        zsqrt(ZVALUE{z.digits, z.len, 0}, &r, 1);  // rounded up
        n = ztou(r);
        zrelease(r);
        if (n > CAP)
            n = CAP;
    }
    FULL f = z.len <= 2 ? low64(z) : 0;
    auto divides = [&](FULL p) { return z.len <= 2 ? f % p == 0 : wordfactor(z, p); };
    long tried = 1;  // the prime 2
    FULL top = n < MAX_MAP_PRIME - 1 ? n : MAX_MAP_PRIME - 1;
    for (const unsigned short *p = smallprimes.data(); *p != 1 && *p <= top; p++) {
        if (tried++ == count)
            return 1;
        if (divides(*p))
            return *p;
    }
    if (n < MAX_MAP_PRIME)
        return 1;
    for (FULL p = MAX_MAP_PRIME; p <= n; p = next_prime(p)) {
        if (tried++ == count)
            return 1;
        if (divides(p))
            return p;
    }
    return 1;
}

// ---- products of primes

// Gathers factors into a machine word and multiplies into *r once the word is full,
// so a product of many small primes costs a third as many passes over *r.
struct WordProduct {
    ZVALUE r;
    FULL acc;
    void flush() {
        if (acc > 1) {
            ZVALUE t;
            zmuli(r, (long)acc, &t);
            zrelease(r);
            r = t;
        }
        acc = 1;
    }
    void mul(FULL f) {
        if (acc > MAXFULL / f)
            flush();
        acc *= f;
    }
};

// res = the product of all primes <= n.
void zpfact(ZVALUE n, ZVALUE *res) {
    if (zisneg(n))
        math_error("Negative argument for factorial");
    if (n.len > 1 || n.digits[0] >= (HALF(1) << 24))
        math_error("Very large factorial");
    FULL N = n.digits[0];
    if (N <= MAX_PFACT_VAL) {
        utoz(pfact_table[N], res);
        return;
    }
    WordProduct prod;
    utoz(pfact_table[MAX_PFACT_VAL], &prod.r);
    prod.acc = 1;
    for (const unsigned short *p = &smallprimes[NXT_PFACT_VAL]; *p != 1 && *p <= N; p++)
        prod.mul(*p);
    if (N > MAX_MAP_VAL + 1) {
        int pos = -jmpindex[WHEEL65537];
        for (FULL c = NXT_MAP_PRIME; c <= N; c += jmptable[pos], pos = nextpos(pos)) {
            FULL e = fsqrt(c) | 1;
            const unsigned short *p = smallprimes.data();
            while (*p != 1 && *p <= e && c % *p != 0)
                p++;
            if (*p == 1 || *p > e)
                prod.mul(c);
        }
    }
    prod.flush();
    *res = prod.r;
}

// res = lcm(1, 2, ..., n).
void zlcmfact(ZVALUE n, ZVALUE *res) {
    if (zisneg(n) || ziszero(n))
        math_error("Non-positive argument for lcmfact");
    if (n.len > 1 || n.digits[0] >= (HALF(1) << 24))
        math_error("Very large lcmfact");
    FULL N = n.digits[0];
    WordProduct prod{_one_, 1};
    auto mulpower = [&](FULL p) {  // the largest power of p not above N
        FULL pk = p;
        while (pk <= N / p)
            pk *= p;
        prod.mul(pk);
    };
    for (const unsigned short *q = smallprimes.data(); *q != 1 && *q <= N; q++)
        mulpower(*q);
    for (FULL p = next_prime(MAX_MAP_PRIME); p <= N; p = next_prime(p))
        mulpower(p);
    prod.flush();
    zshift(prod.r, zhighbit(n), res);
    zrelease(prod.r);
}

} // namespace velk
