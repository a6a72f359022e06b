// Integer text: decimal printing with a point and a field width, hexadecimal, octal
// and binary printing, abbreviated printing of long integers, and parsing.
// Long decimal conversions divide and conquer by the powers 10^(2^i) of tenpowtable.
#include "integer/zmath.h"
#include "integer/zkernel.h"
#include "values/config.h"

#include <cstdlib>
#include <cstring>

namespace velk {

// ---- tuning
// Decimal leaves: a piece of at most 2^DEC_LEAF_LOG digits is converted by word
// divisions (printing) or word products (parsing); above it the number is split.
constexpr int DEC_LEAF_LOG = 8;
constexpr size_t DEC_LEAF = size_t(1) << DEC_LEAF_LOG;
// Digits of a leaf value: 10^DEC_LEAF < 2^(3.33 * DEC_LEAF).
constexpr LEN DEC_LEAF_WORDS = (LEN)(DEC_LEAF * 3322 / 1000 / 32 + 3);
// Divisions by a power of ten of at least this many digits multiply by its
// reciprocal instead of dividing digit by digit.
constexpr LEN RECIP_MIN_LEN = 60;
// ... and when the quotient has at least this many digits.
constexpr long RECIP_MIN_QUO = 16;
// Reciprocals of powers of at most this many bits come from one long division.
constexpr long RECIP_BASE_BITS = 32 * 48;

constexpr FULL TEN9 = 1000000000U;
constexpr FULL TEN19 = 10000000000000000000ULL;
// floor(2^64 log10 2) + 1: bits * this / 2^64 bounds the decimal digits from above.
constexpr FULL LOG10_2_SCALED = 5553023288523357133ULL;

// ---- scratch of one conversion
// Long conversions keep their large temporaries here instead of in locals: a fatal
// error (which longjmps past every frame) then leaves them for the next conversion
// to release instead of losing them.
namespace {
struct DecJob {
    ZVALUE x;      // below 10^width
    size_t pos;    // where its digits go in the text
    size_t width;  // digits to write, with leading zeros
    bool owned;    // x is ours to release (the top job borrows the caller's number)
};
constexpr int MAXJOBS = 100;  // one pending quotient per halving of the width (< 2^34)
constexpr int NSLOTS = 7;
struct Scratch {
    char *text;                    // decimal text, or the compacted digits to parse
    ZVALUE *vals;                  // leaf values of a parse
    size_t nvals;
    DecJob jobs[MAXJOBS];
    int njobs;
    ZVALUE slot[NSLOTS];           // intermediate results of one division
    // recip[i] ~ 2^(2b) / 10^(2^i), b the bits of 10^(2^i), within a few units;
    // made when a division first needs it. Null digits: not made.
    ZVALUE recip[TEN_MAX + 1];
};
Scratch scratch;
} // namespace

static void drop(ZVALUE *z) {
    if (z->digits != nullptr)
        zrelease(*z);
    *z = _zero_;
}

static void release_recips() {
    for (auto &r : scratch.recip) {
        if (r.digits != nullptr)
            zrelease(r);
        r = ZVALUE{nullptr, 0, 0};
    }
}

static void scratch_release() {
    free(scratch.text);
    scratch.text = nullptr;
    for (size_t i = 0; i < scratch.nvals; i++)
        drop(&scratch.vals[i]);
    free(scratch.vals);
    scratch.vals = nullptr;
    scratch.nvals = 0;
    for (int i = 0; i < scratch.njobs; i++)
        if (scratch.jobs[i].owned)
            zrelease(scratch.jobs[i].x);
    scratch.njobs = 0;
    for (auto &s : scratch.slot)
        drop(&s);
    release_recips();
}

static void *scratch_alloc(size_t n) {
    void *p = malloc(n);
    if (p == nullptr)
        math_error("Not enough memory");
    return p;
}

// 10^(2^i) from tenpowtable, filling missing entries by squaring.
static ZVALUE tenpow2(int i) {
    if (i > TEN_MAX)
        math_error("cannot compute 10^2^(TEN_MAX+1)");
    tenpowtable[0] = _ten_;
    for (int k = 1; k <= i; k++)
        if (tenpowtable[k].len == 0 || tenpowtable[k].digits == nullptr)
            zsquare(tenpowtable[k - 1], &tenpowtable[k]);
    return tenpowtable[i];
}

// ---- reciprocals and division by a power of ten

// z mod 2^m of a non-negative z.
static void zlowpart(ZVALUE z, long m, ZVALUE *res) {
    LEN n = (LEN)((m + 31) / 32);
    if (n >= z.len) {
        zcopy(z, res);
        return;
    }
    HALF *d = alloc(n);
    memcpy(d, z.digits, (size_t)n * sizeof(HALF));
    if (m % 32)
        d[n - 1] &= lowhalf[m % 32];
    n = zk_normlen(d, n);
    if (n == 1 && d[0] <= 1) {
        *res = d[0] ? _one_ : _zero_;
        free(d);
        return;
    }
    *res = ZVALUE{d, n, 0};
}

// z mod 2^64 - 1 of a non-negative z: a cheap fingerprint to check a division with.
static FULL zfingerprint(ZVALUE z) {
    unsigned __int128 sum = 0;
    for (LEN i = 0; i < z.len; i += 2) {
        FULL w = z.digits[i];
        if (i + 1 < z.len)
            w |= (FULL)z.digits[i + 1] << 32;
        sum += w;
    }
    FULL r = (FULL)sum + (FULL)(sum >> 64);
    if (r < (FULL)sum)
        r++;
    return r == MAXUFULL ? 0 : r;
}

static FULL mulmodm(FULL a, FULL b) {
    unsigned __int128 p = (unsigned __int128)a * b;
    FULL lo = (FULL)p, hi = (FULL)(p >> 64);
    FULL r = lo + hi;
    if (r < lo)
        r++;
    return r == MAXUFULL ? 0 : r;
}

static FULL addmodm(FULL a, FULL b) {
    FULL r = a + b;
    if (r < a)
        r++;
    return r == MAXUFULL ? 0 : r;
}

// Approximates floor(2^(2b) / P) for P of b bits to within a few units, into slot 0.
// Newton steps double the precision from one long division of the top bits: with
// Vh for the top h bits of P, c the next precision and k = c - h,
//   Vc = Vh 2^k + Vh (2^(2c-k) - Pc Vh) / 2^(2h),   Pc = the top c bits of P.
// Low zero bits of P (a power of ten has many) are kept out of the products.
static void reciprocal(ZVALUE P, long b) {
    ZVALUE *s = scratch.slot;
    long prec[64];
    int n = 0;
    for (long c = b;; c = c / 2 + 32) {
        prec[n++] = c;
        if (c <= RECIP_BASE_BITS)
            break;
    }
    long zeros = zlowbit(P);
    zshift(P, -zeros, &s[6]);  // P without its low zero bits
    long c = prec[--n];
    zshift(P, -(b - c), &s[1]);
    zbitvalue(2 * c, &s[2]);
    zquo(s[2], s[1], &s[0], 0);
    drop(&s[1]);
    drop(&s[2]);
    while (n > 0) {
        long h = c;
        c = prec[--n];
        long k = c - h;
        long cut = h > 32 ? h - 32 : 0;  // low bits of the error too small to matter
        long sh = (b - c) - zeros;       // Pc is s[6] shifted right by sh
        if (sh > 0) {
            zshift(s[6], -sh, &s[1]);
            zmul(s[1], s[0], &s[2]);     // Pc Vh
            drop(&s[1]);
        } else {
            zmul(s[6], s[0], &s[1]);
            zshift(s[1], -sh, &s[2]);    // Pc Vh
            drop(&s[1]);
        }
        zbitvalue(2 * c - k, &s[1]);
        zsub(s[1], s[2], &s[3]);         // the error term
        drop(&s[1]);
        drop(&s[2]);
        zshift(s[3], -cut, &s[1]);
        drop(&s[3]);
        zmul(s[0], s[1], &s[2]);
        drop(&s[1]);
        zshift(s[2], -(2 * h - cut), &s[1]);  // the correction
        drop(&s[2]);
        zshift(s[0], k, &s[2]);
        drop(&s[0]);
        zadd(s[2], s[1], &s[0]);
        drop(&s[1]);
        drop(&s[2]);
    }
    drop(&s[6]);
}

// s[1] = s[1] + d (d = +P or -P, or a power of two), through s[2].
static void addto1(ZVALUE d, bool subtract) {
    ZVALUE *s = scratch.slot;
    if (subtract)
        zsub(s[1], d, &s[2]);
    else
        zadd(s[1], d, &s[2]);
    drop(&s[1]);
    s[1] = s[2];
    s[2] = _zero_;
}

// q and r of x by P = 10^(2^j) for 0 <= x < P^2, into slots 0 and 1.
static void divpow(ZVALUE x, int j) {
    ZVALUE P = tenpow2(j);
    ZVALUE *s = scratch.slot;
    long b = zhighbit(P) + 1;
    long qbits = zhighbit(x) + 2 - b;  // the quotient has at most this many bits
    if (P.len < RECIP_MIN_LEN || qbits < 32 * RECIP_MIN_QUO) {
        zdiv(x, P, &s[0], &s[1], 0);
        return;
    }
    // Barrett: with V ~ 2^(b+c) / P to c bits, c a little above the quotient's
    // length, q = floor(floor(x / 2^(b-1)) V / 2^(c+1)) is within a few units of the
    // quotient. A full-length V is kept for the other divisions by P; a short
    // quotient (the top of a number) needs only a short V, either cut from the full
    // one or made for it alone.
    long c = qbits + 64 < b ? qbits + 64 : b;
    ZVALUE &full = scratch.recip[j];
    if (c == b && full.digits == nullptr) {
        reciprocal(P, b);
        full = s[0];
        s[0] = _zero_;
    }
    if (full.digits != nullptr) {
        zshift(full, -(b - c), &s[4]);
    } else {
        zshift(P, -(b - c), &s[5]);
        reciprocal(s[5], c);
        drop(&s[5]);
        s[4] = s[0];
        s[0] = _zero_;
    }
    zshift(x, -(b - 1), &s[2]);
    zmul(s[2], s[4], &s[3]);
    drop(&s[2]);
    drop(&s[4]);
    zshift(s[3], -(c + 1), &s[0]);
    drop(&s[3]);
    // The remainder x - qP lies within (-4P, 4P), so it follows from both sides
    // modulo 2^(b+3); there qP = ((q mod 2^m) 5^K mod 2^m) 2^K with K = 2^j and
    // m = b + 3 - K, a product of operands 30% shorter than q and P.
    long K = long(1) << j;
    long m = b + 3 - K;
    zshift(P, -K, &s[5]);  // 5^K
    zlowpart(s[0], m, &s[2]);
    zmul(s[2], s[5], &s[3]);
    drop(&s[2]);
    drop(&s[5]);
    zlowpart(s[3], m, &s[2]);
    drop(&s[3]);
    zshift(s[2], K, &s[3]);
    drop(&s[2]);
    zlowpart(x, b + 3, &s[2]);
    zsub(s[2], s[3], &s[1]);
    drop(&s[2]);
    drop(&s[3]);
    if (zhighbit(s[1]) >= b + 2) {
        zbitvalue(b + 3, &s[3]);
        addto1(s[3], ztest(s[1]) > 0);
        drop(&s[3]);
    }
    long adjust = 0;
    while (ztest(s[1]) < 0 && adjust > -8) {
        addto1(P, false);
        adjust--;
    }
    while (zrel(s[1], P) >= 0 && adjust < 8) {
        addto1(P, true);
        adjust++;
    }
    if (adjust != 0) {
        HALF a = (HALF)(adjust < 0 ? -adjust : adjust);
        ZVALUE az = {&a, 1, adjust < 0 ? 1 : 0};
        zadd(s[0], az, &s[2]);
        drop(&s[0]);
        s[0] = s[2];
        s[2] = _zero_;
    }
    // The range argument rests on the reciprocal's precision; a fingerprint of
    // x = qP + r makes sure, and a failure falls back to long division.
    if (ztest(s[1]) < 0 || zrel(s[1], P) >= 0 || ztest(s[0]) < 0 ||
        zfingerprint(x) != addmodm(mulmodm(zfingerprint(s[0]), zfingerprint(P)),
                                   zfingerprint(s[1]))) {
        drop(&s[0]);
        drop(&s[1]);
        zdiv(x, P, &s[0], &s[1], 0);
    }
}

// ---- decimal text of a magnitude

// Upper bound of the decimal digits of |z|.
static size_t decbound(ZVALUE z) {
    FULL bits = (FULL)zhighbit(z) + 1;
    return (size_t)(((unsigned __int128)bits * LOG10_2_SCALED) >> 64) + 1;
}

// Writes exactly w digits of x (below 10^w, w <= DEC_LEAF) with leading zeros.
static void leafdigits(ZVALUE x, char *out, size_t w) {
    HALF t[DEC_LEAF_WORDS];
    LEN n = zk_normlen(x.digits, x.len);
    memcpy(t, x.digits, (size_t)n * sizeof(HALF));
    char *p = out + w;
    while (p > out && (n > 1 || t[0] != 0)) {
        FULL r = 0;
        for (LEN i = n; i-- > 0;) {
            FULL cur = (r << 32) | t[i];
            t[i] = (HALF)(cur / TEN9);
            r = cur % TEN9;
        }
        n = zk_normlen(t, n);
        for (int k = 0; k < 9 && p > out; k++) {
            *--p = (char)('0' + r % 10);
            r /= 10;
        }
    }
    while (p > out)
        *--p = '0';
}

// Fills text[0, w) with the digits of x < 10^w by halving the width: the low part
// always takes 2^j digits for the largest 2^j < w, so every split divides by a
// tenpowtable entry and the quotient fits in the remaining w - 2^j digits.
static void decsplit(ZVALUE x, char *text, size_t w) {
    DecJob *jobs = scratch.jobs;
    jobs[0] = DecJob{x, 0, w, false};
    scratch.njobs = 1;
    while (scratch.njobs > 0) {
        DecJob &jb = jobs[scratch.njobs - 1];
        if (ziszero(jb.x) || jb.width <= DEC_LEAF) {
            if (ziszero(jb.x))
                memset(text + jb.pos, '0', jb.width);
            else
                leafdigits(jb.x, text + jb.pos, jb.width);
            if (jb.owned)
                zrelease(jb.x);
            scratch.njobs--;
            continue;
        }
        int j = 0;
        while ((size_t(2) << j) < jb.width)
            j++;
        size_t low = size_t(1) << j;
        DecJob old = jb;
        if (zabsrel(old.x, tenpow2(j)) < 0) {
            // nothing above the low part: it keeps x
            jb = DecJob{_zero_, old.pos, old.width - low, false};
            jobs[scratch.njobs++] = DecJob{old.x, old.pos + old.width - low, low, old.owned};
            continue;
        }
        divpow(old.x, j);
        jb = DecJob{scratch.slot[0], old.pos, old.width - low, true};
        jobs[scratch.njobs++] = DecJob{scratch.slot[1], old.pos + old.width - low, low, true};
        scratch.slot[0] = scratch.slot[1] = _zero_;
        if (old.owned)
            zrelease(old.x);
    }
}

// Decimal digits of |z| without leading zeros (at least one), NUL-terminated: in
// buf when room octets suffice, else in the conversion scratch. Sets *len.
static char *dectext(ZVALUE z, char *buf, size_t room, size_t *len) {
    z.sign = 0;
    size_t w = decbound(z);
    if (w > (size_t(1) << 31) && zabsrel(z, tenpow2(TEN_MAX)) >= 0)
        math_error("cannot compute 10^2^(TEN_MAX+1)");
    if (w > DEC_LEAF)
        scratch_release();  // what an interrupted conversion left
    char *text = buf;
    if (w >= room)
        text = scratch.text = (char *)scratch_alloc(w + 1);
    if (w <= DEC_LEAF)
        leafdigits(z, text, w);
    else
        decsplit(z, text, w);
    release_recips();
    text[w] = '\0';
    size_t lead = 0;
    while (lead + 1 < w && text[lead] == '0')
        lead++;
    *len = w - lead;
    return text + lead;
}

// Writes n octets of text through the channel.
static void putn(char *text, size_t n) {
    char saved = text[n];
    text[n] = '\0';
    math_str(text);
    text[n] = saved;
}

static void putchars(int c, long n) {
    for (long i = 0; i < n; i++)
        math_chr(c);
}

// z / 10^decimals with decimals digits after the point, right-aligned in width.
void zprintval(ZVALUE z, long decimals, long width) {
    char buf[DEC_LEAF + 2];
    size_t D;
    char *digits = dectext(z, buf, sizeof buf, &D);
    int neg = z.sign != 0 && !ziszero(z);
    long dec = decimals > 0 ? decimals : 0;
    long W = width > 0 ? width : 0;
    if (neg)
        W--;
    if (decimals > 0)
        W--;
    int leadzero = curconf()->leadzero;
    long shown = (size_t)dec < D ? (long)D : dec + (leadzero ? 1 : 0);
    if (W > shown)
        putchars(' ', W - shown);
    if (neg)
        math_chr('-');
    if (decimals > 0 && D <= (size_t)dec) {
        if (leadzero)
            math_chr('0');
        math_chr('.');
        putchars('0', dec - (long)D);
        putn(digits, D);
    } else if (decimals > 0) {
        putn(digits, D - (size_t)dec);
        math_chr('.');
        putn(digits + D - (size_t)dec, (size_t)dec);
    } else {
        putn(digits, D);
    }
    free(scratch.text);
    scratch.text = nullptr;
}

// ---- hexadecimal, octal and binary

namespace {
// Collects characters and hands them to the channel a block at a time.
struct TextOut {
    char buf[4096];
    size_t n = 0;
    void put(char c) {
        if (n == sizeof buf - 1)
            flush();
        buf[n++] = c;
    }
    void puts(const char *s) {
        while (*s)
            put(*s++);
    }
    void flush() {
        buf[n] = '\0';
        if (n)
            math_str(buf);
        n = 0;
    }
};
} // namespace

// Bits [pos, pos + n) of the magnitude, n <= 32.
static HALF zbits(ZVALUE z, long pos, int n) {
    LEN i = (LEN)(pos / 32);
    int off = (int)(pos % 32);
    FULL w = z.digits[i];
    if (i + 1 < z.len)
        w |= (FULL)z.digits[i + 1] << 32;
    return (HALF)((w >> off) & ((FULL(1) << n) - 1));
}

// Prints the digits of |z| in base 2^bits after prefix; a value below smallmax
// prints bare. The sign goes first.
static void zprintradix(ZVALUE z, int bits, HALF smallmax, const char *prefix) {
    TextOut out;
    if (z.sign && !ziszero(z))
        out.put('-');
    if (z.len == 1 && z.digits[0] <= smallmax) {
        out.put((char)('0' + z.digits[0]));
        out.flush();
        return;
    }
    out.puts(prefix);
    long nbits = zhighbit(z) + 1;
    for (long k = (nbits + bits - 1) / bits; k-- > 0;)
        out.put("0123456789abcdef"[zbits(z, k * bits, bits)]);
    out.flush();
}

// With a width the text is padded as a whole: to the left for a positive width,
// to the right for a negative one.
static void zprintpadded(ZVALUE z, long width, int bits, HALF smallmax, const char *prefix) {
    if (width == 0) {
        zprintradix(z, bits, smallmax, prefix);
        return;
    }
    math_divert();
    zprintradix(z, bits, smallmax, prefix);
    char *text = math_undivert();
    math_pad(text, width);
    free(text);
}

void zprintx(ZVALUE z, long width) {
    zprintpadded(z, width, 4, 9, "0x");
}

void zprinto(ZVALUE z, long width) {
    zprintpadded(z, width, 3, 7, "0");
}

void zprintb(ZVALUE z, long width) {
    zprintpadded(z, width, 1, 1, "0b");
}

// ---- abbreviated printing

// With more than limit digits: the leading digits rounded up, "...", and the last
// limit/2 digits. A negative z prints its sign and then its magnitude abbreviated,
// so that both ends describe the same digits.
void zprintlimit(ZVALUE z, long digits, long limit) {
    if (digits <= limit) {
        zprintval(z, 0, 0);
        return;
    }
    if (z.sign && !ziszero(z))
        math_chr('-');
    z.sign = 0;
    long h = limit / 2;
    ZVALUE p, part;
    ztenpow(digits - h, &p);
    zquo(z, p, &part, 1);
    zrelease(p);
    zprintval(part, 0, 0);
    zrelease(part);
    math_str("...");
    ztenpow(h, &p);
    zmod(z, p, &part, 0);
    zrelease(p);
    char buf[DEC_LEAF + 2];
    size_t D;
    char *text = dectext(part, buf, sizeof buf, &D);
    zrelease(part);
    if ((long)D < h)
        putchars('0', h - (long)D);
    putn(text, D);
    free(scratch.text);
    scratch.text = nullptr;
}

// ---- parsing

// The value of n <= DEC_LEAF decimal digits.
static void leafparse(const char *d, size_t n, ZVALUE *res) {
    HALF t[DEC_LEAF_WORDS];
    LEN len = 1;
    t[0] = 0;
    size_t chunk = n % 19 ? n % 19 : 19;
    for (size_t i = 0; i < n; i += chunk, chunk = 19) {
        FULL v = 0;
        for (size_t k = 0; k < chunk; k++)
            v = v * 10 + (FULL)(d[i + k] - '0');
        unsigned __int128 c = v;
        for (LEN k = 0; k < len; k++) {
            c += (unsigned __int128)t[k] * TEN19;
            t[k] = (HALF)c;
            c >>= 32;
        }
        while (c != 0) {
            t[len++] = (HALF)c;
            c >>= 32;
        }
        len = zk_normlen(t, len);
    }
    if (len <= 2) {
        utoz(len == 2 ? ((FULL)t[1] << 32 | t[0]) : t[0], res);
        return;
    }
    HALF *r = alloc(len);
    memcpy(r, t, (size_t)len * sizeof(HALF));
    *res = ZVALUE{r, len, 0};
}

// The value of the n decimal digits at d: leaves of DEC_LEAF digits from the low
// end, then pairs joined level by level as high * 10^(DEC_LEAF 2^level) + low.
static void decparse(const char *d, size_t n, ZVALUE *res) {
    if (n <= DEC_LEAF) {
        leafparse(d, n, res);
        return;
    }
    size_t m = (n + DEC_LEAF - 1) / DEC_LEAF;
    scratch.vals = (ZVALUE *)scratch_alloc(m * sizeof(ZVALUE));
    for (size_t i = 0; i < m; i++)
        scratch.vals[i] = _zero_;
    scratch.nvals = m;
    ZVALUE *v = scratch.vals;
    for (size_t i = 0; i < m; i++) {
        size_t end = n - i * DEC_LEAF;
        size_t start = end > DEC_LEAF ? end - DEC_LEAF : 0;
        leafparse(d + start, end - start, &v[i]);
    }
    ZVALUE *s = scratch.slot;
    for (int level = 0; m > 1; level++) {
        // high 10^K = (high 5^K) 2^K, a product with a third less of the power
        long K = long(DEC_LEAF) << level;
        zshift(tenpow2(DEC_LEAF_LOG + level), -K, &s[2]);
        for (size_t i = 0; i < m / 2; i++) {
            zmul(v[2 * i + 1], s[2], &s[1]);
            zshift(s[1], K, &s[0]);
            drop(&s[1]);
            zadd(s[0], v[2 * i], &s[1]);
            drop(&s[0]);
            drop(&v[2 * i]);
            drop(&v[2 * i + 1]);
            v[i] = s[1];
            s[1] = _zero_;
        }
        drop(&s[2]);
        if (m % 2) {
            v[m / 2] = v[m - 1];
            if (m / 2 != m - 1)
                v[m - 1] = _zero_;
        }
        m = (m + 1) / 2;
    }
    *res = v[0];
    v[0] = _zero_;
    free(scratch.vals);
    scratch.vals = nullptr;
    scratch.nvals = 0;
}

static int hexvalue(unsigned char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Digits in base 2^bits from start to end ("." skipped); a digit may exceed the
// base and then overlaps the next, as res = res 2^bits + v for each one implies.
static void radixparse(const char *start, const char *end, int bits, ZVALUE *res) {
    int64_t count = 0;
    for (const char *p = start; p < end; p++)
        count += *p != '.';
    LEN words = zchecklen((count * bits + 4) / 32 + 2);
    HALF *d = alloc(words);
    LEN k = 0;
    FULL acc = 0;
    int accbits = 0;
    for (const char *p = end; p-- > start;) {
        if (*p == '.')
            continue;
        acc += (FULL)hexvalue((unsigned char)*p) << accbits;
        accbits += bits;
        if (accbits >= 32) {
            d[k++] = (HALF)acc;
            acc >>= 32;
            accbits -= 32;
        }
    }
    while (acc != 0) {
        d[k++] = (HALF)acc;
        acc >>= 32;
    }
    if (k == 0)
        d[k++] = 0;
    LEN len = zk_normlen(d, k);
    if (len == 1 && d[0] <= 1) {
        HALF v = d[0];
        free(d);
        *res = v ? _one_ : _zero_;
        return;
    }
    *res = ZVALUE{d, len, 0};
}

void atoz(const char *s, ZVALUE *res) {
    *res = _zero_;
    if (s == nullptr)
        return;
    int neg = 0;
    if (*s == '+' || *s == '-')
        neg = *s++ == '-';
    int bits = 0;
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        bits = 4;
        s += 2;
    } else if (s[0] == '0' && (s[1] == 'b' || s[1] == 'B')) {
        bits = 1;
        s += 2;
    } else if (s[0] == '0' && s[1] >= '0' && s[1] <= '7') {
        bits = 3;
        s += 1;
    }
    ZVALUE z;
    if (bits) {
        const char *end = s;
        while (*end == '.' || hexvalue((unsigned char)*end) >= 0)
            end++;
        radixparse(s, end, bits, &z);
    } else {
        const char *end = s;
        size_t n = 0;
        for (; (*end >= '0' && *end <= '9') || *end == '.'; end++)
            n += *end != '.';
        const char *d = s;
        char local[DEC_LEAF];
        if (n > DEC_LEAF)
            scratch_release();  // what an interrupted conversion left
        if (n != (size_t)(end - s)) {
            // points inside the digits are skipped: parse a copy without them
            char *c = local;
            if (n > sizeof local)
                c = scratch.text = (char *)scratch_alloc(n);
            size_t k = 0;
            for (const char *p = s; p < end; p++)
                if (*p != '.')
                    c[k++] = *p;
            d = c;
        }
        decparse(d, n, &z);
        free(scratch.text);
        scratch.text = nullptr;
    }
    if (neg && !ziszero(z))
        z.sign = 1;
    *res = z;
}

} // namespace velk
