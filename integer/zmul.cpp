// Multiplication and squaring of integers: schoolbook loops for short operands, the
// three-product half split from the configured lengths on, a five-product third split
// for long ones, and the shared scratch buffer all of them draw from.
#include "integer/zmath.h"
#include "integer/zkernel.h"
#include "integer/zlimb.h"
#include "values/config.h"

#include <cstdlib>
#include <cstring>

namespace velk {

HALF *multempbuf = nullptr;
long multemplen = 0;
HALF *multempptr = nullptr;

// The configured split lengths count limbs, the unit the kernels work in; lengths
// below 2 would never shrink an operand and count as 2.
static long mulcut() {
    int m = curconf()->mul2;
    return m < 2 ? 2 : m;
}

static long sqcut() {
    int m = curconf()->sq2;
    return m < 2 ? 2 : m;
}

// Grows the shared buffer to at least n digits, dropping its old contents.
static HALF *growbuf(size_t n) {
    if (multempbuf != nullptr && (size_t)multemplen >= n)
        return multempbuf;
    free(multempbuf);
    multempbuf = nullptr;
    multemplen = 0;
    if (n > ((size_t)1 << 40) || (multempbuf = (HALF *)malloc((n + 101) * sizeof(HALF))) == nullptr)
        math_error("No memory for temp buffer");
    multemplen = (long)n + 100;
    return multempbuf;
}

HALF *ztempbuf(long n) {
    return growbuf(n < 0 ? 0 : (size_t)n);
}

// ---- 32-bit schoolbook loops: the fallback of the digit-array cores when the shared
// buffer has no room for limb copies.

// out[0 .. la+lb) = a * b, quadratic. out must not overlap a or b.
static void mulschool(const HALF *a, LEN la, const HALF *b, LEN lb, HALF *out) {
    out[la] = zk_mul_1(out, a, la, b[0]);
    for (LEN j = 1; j < lb; j++)
        out[la + j] = b[j] ? zk_addmul_1(out + j, a, la, b[j]) : 0;
}

// out[0 .. 2n) = a^2: cross products once, doubled, then the squares on the diagonal.
static void sqrschool(const HALF *a, LEN n, HALF *out) {
    memset(out, 0, (size_t)2 * n * sizeof(HALF));
    for (LEN i = 0; i + 1 < n; i++)
        out[i + n] = a[i] ? zk_addmul_1(out + 2 * i + 1, a + i + 1, n - i - 1, a[i]) : 0;
    HALF hi = 0;
    for (LEN i = 0; i < 2 * n; i++) {
        HALF d = out[i];
        out[i] = (d << 1) | hi;
        hi = d >> 31;
    }
    FULL c = 0;
    for (LEN i = 0; i < n; i++) {
        FULL sq = (FULL)a[i] * a[i];
        c += (FULL)out[2 * i] + (HALF)sq;
        out[2 * i] = (HALF)c;
        c = (c >> 32) + out[2 * i + 1] + (sq >> 32);
        out[2 * i + 1] = (HALF)c;
        c >>= 32;
    }
}

// ---- limb products

namespace {

// Lengths in limbs: the shorter operand from which products split in two, and the
// length from which they split in three; the same for squares.
struct Cuts {
    long kara, toom, sqkara, sqtoom;
};

} // namespace

// Where the five-product split starts to beat the three-product one.
constexpr long TOOM3_LIMBS = 400;
constexpr long TOOM3_SQR_LIMBS = 400;

static Cuts getcuts() {
    Cuts c;
    c.kara = mulcut();
    c.toom = std::max(TOOM3_LIMBS, 3 * c.kara);
    c.sqkara = sqcut();
    c.sqtoom = std::max(TOOM3_SQR_LIMBS, 3 * c.sqkara);
    return c;
}

// d[0 .. xn) = |x - y| for xn >= yn (y taken as zero above yn); TRUE when y > x.
static bool absdiff(LIMB *d, const LIMB *x, long xn, const LIMB *y, long yn) {
    bool neg = false;
    if (zl_normlen(x + yn - 1, xn - yn + 1) == 1)  // nothing of x above yn
        neg = zl_cmp(x, y, yn) < 0;
    if (neg) {
        zl_sub_n(d, y, x, yn);
        memset(d + yn, 0, (size_t)(xn - yn) * sizeof(LIMB));
    } else {
        zl_sub(d, x, xn, y, yn);
    }
    return neg;
}

// r[pos .. total) += x[0 .. xn); limbs of x that would land past total are zero.
static void addin(LIMB *r, long total, long pos, const LIMB *x, long xn) {
    xn = zl_normlen(x, xn);
    if (xn > total - pos)
        xn = total - pos;
    zl_add(r + pos, r + pos, total - pos, x, xn);
}

static void mul(LIMB *r, const LIMB *a, long an, const LIMB *b, long bn, LIMB *ws, LIMB *we,
                const Cuts &c);
static void sqr(LIMB *r, const LIMB *a, long n, LIMB *ws, LIMB *we, const Cuts &c);

// The shorter operand has nothing above the longer one's half: multiply it by slices
// of the longer one as long as itself, adding each product in.
static void mulchunks(LIMB *r, const LIMB *a, long an, const LIMB *b, long bn, LIMB *ws, LIMB *we,
                      const Cuts &c) {
    LIMB *tmp = ws, *next = ws + 2 * bn;
    mul(r, a, bn, b, bn, next, we, c);
    for (long done = bn; done < an;) {
        long len = std::min(bn, an - done);
        mul(tmp, a + done, len, b, bn, next, we, c);
        LIMB cy = zl_add_n(r + done, r + done, tmp, bn);
        zl_add_1(r + done + bn, tmp + bn, len, cy);
        done += len;
    }
}

// r[0 .. total) holds P0 in its low 2n limbs and P2 above them (at least n limbs);
// adds (P0 + P2 - D)*B^n, D = vm1 or -vm1 (2n limbs), the middle term of a split
// product. Each half of P0 + P2 is formed once: with P0 = <L0, H0> and P2 = <L2, H2>,
// limbs n .. 2n receive L0 + H0 + L2 and limbs 2n .. 3n receive H0 + L2 + H2.
static void karamid(LIMB *r, long n, long total, const LIMB *vm1, bool subtract) {
    LIMB *x = r + n, *y = r + 2 * n;
    long hi = total - 3 * n;  // limbs of H2
    LIMB c2 = zl_add_n(y, x, y, n);           // H0 + L2
    LIMB c1 = c2 + zl_add_n(x, y, r, n);       // + L0
    c2 += zl_add(y, y, n, r + 3 * n, hi);      // + H2
    long c3 = (long)c2;
    if (subtract)
        c3 -= (long)zl_sub_n(x, x, vm1, 2 * n);
    else
        c3 += (long)zl_add_n(x, x, vm1, 2 * n);
    zl_add_1(y, y, total - 2 * n, c1);
    if (c3 > 0)
        zl_add_1(r + 3 * n, r + 3 * n, hi, (LIMB)c3);
    else if (c3 < 0)
        zl_sub_1(r + 3 * n, r + 3 * n, hi, 1);
}

// a*b = P2*B^2n + (P0 + P2 - (A0-A1)(B0-B1))*B^n + P0 with n = ceil(an/2), for
// bn > n.
static void kara(LIMB *r, const LIMB *a, long an, const LIMB *b, long bn, LIMB *ws, LIMB *we,
                 const Cuts &c) {
    const long n = an - an / 2, s = an - n, t = bn - n;
    LIMB *da = ws, *db = ws + n, *vm1 = ws + 2 * n, *next = vm1 + 2 * n;
    bool na = absdiff(da, a, n, a + n, s);
    bool nb = absdiff(db, b, n, b + n, t);
    mul(vm1, da, n, db, n, next, we, c);
    mul(r, a, n, b, n, next, we, c);
    mul(r + 2 * n, a + n, s, b + n, t, next, we, c);
    karamid(r, n, an + bn, vm1, na == nb);
}

static void karasqr(LIMB *r, const LIMB *a, long len, LIMB *ws, LIMB *we, const Cuts &c) {
    const long n = len - len / 2, s = len - n;
    LIMB *da = ws, *vm1 = ws + n, *next = vm1 + 2 * n;
    absdiff(da, a, n, a + n, s);
    sqr(vm1, da, n, next, we, c);
    sqr(r, a, n, next, we, c);
    sqr(r + 2 * n, a + n, s, next, we, c);
    karamid(r, n, 2 * len, vm1, true);
}

// Values of A0 + A1 x + A2 x^2 (parts of k, k and s limbs) at 1, -1 and 2, each in
// k + 1 limbs; the one at -1 as a magnitude, with TRUE returned when it is negative.
static bool eval3(const LIMB *a, long k, long s, LIMB *e1, LIMB *em1, LIMB *e2) {
    e1[k] = zl_add(e1, a, k, a + 2 * k, s);
    bool neg = e1[k] == 0 && zl_cmp(e1, a + k, k) < 0;
    if (neg) {
        zl_sub_n(em1, a + k, e1, k);
        em1[k] = 0;
    } else {
        em1[k] = e1[k] - zl_sub_n(em1, e1, a + k, k);
    }
    e1[k] += zl_add_n(e1, e1, a + k, k);
    // 2*(A0 + A1 + 2*A2) - A0
    e2[k] = e1[k] + zl_add(e2, e1, k, a + 2 * k, s);
    zl_lshift(e2, e2, k + 1, 1);
    zl_sub(e2, e2, k + 1, a, k);
    return neg;
}

// Coefficients c1, c2, c3 of the product polynomial from its values v1, v(-1), v2 (w
// limbs each, v(-1) a magnitude with sign vm1neg) and c0 = r[0 .. 2k), c4 = r[4k ..
// 4k+st), then r += c1*B^k + c2*B^2k + c3*B^3k; r[2k .. 4k) must be zero on entry.
// Every intermediate is non-negative, since all coefficients are.
static void interp3(LIMB *r, long total, long k, LIMB *v1, LIMB *vm1, LIMB *v2, bool vm1neg,
                    long w, long st) {
    const LIMB *v0 = r, *vinf = r + 4 * k;
    if (vm1neg)  // v2 - v(-1) = 3(c1 + c2 + 3c3 + 5c4)
        zl_add_n(v2, v2, vm1, w);
    else
        zl_sub_n(v2, v2, vm1, w);
    zl_divexact_by3(v2, v2, w);
    if (vm1neg)  // (v1 - v(-1))/2 = c1 + c3
        zl_add_n(vm1, v1, vm1, w);
    else
        zl_sub_n(vm1, v1, vm1, w);
    zl_rshift(vm1, vm1, w, 1);
    zl_sub(v1, v1, w, v0, 2 * k);  // c1 + c2 + c3 + c4
    zl_sub_n(v2, v2, v1, w);       // 2c3 + 4c4
    zl_rshift(v2, v2, w, 1);
    zl_sub(v2, v2, w, vinf, st);
    zl_sub(v2, v2, w, vinf, st);   // c3
    zl_sub_n(v1, v1, vm1, w);
    zl_sub(v1, v1, w, vinf, st);   // c2
    zl_sub_n(vm1, vm1, v2, w);     // c1
    addin(r, total, k, vm1, w);
    addin(r, total, 2 * k, v1, w);
    addin(r, total, 3 * k, v2, w);
}

// Five products of third-size parts at the points 0, 1, -1, 2 and infinity.
static void toom3(LIMB *r, const LIMB *a, long an, const LIMB *b, long bn, LIMB *ws, LIMB *we,
                  const Cuts &c) {
    const long k = (an + 2) / 3, s = an - 2 * k, t = bn - 2 * k, k1 = k + 1, w = 2 * k + 2;
    LIMB *ea1 = ws, *eam1 = ea1 + k1, *ea2 = eam1 + k1;
    LIMB *eb1 = ea2 + k1, *ebm1 = eb1 + k1, *eb2 = ebm1 + k1;
    LIMB *v1 = eb2 + k1, *vm1 = v1 + w, *v2 = vm1 + w, *next = v2 + w;
    bool sa = eval3(a, k, s, ea1, eam1, ea2);
    bool sb = eval3(b, k, t, eb1, ebm1, eb2);
    mul(v1, ea1, k1, eb1, k1, next, we, c);
    mul(vm1, eam1, k1, ebm1, k1, next, we, c);
    mul(v2, ea2, k1, eb2, k1, next, we, c);
    mul(r, a, k, b, k, next, we, c);
    mul(r + 4 * k, a + 2 * k, s, b + 2 * k, t, next, we, c);
    memset(r + 2 * k, 0, (size_t)2 * k * sizeof(LIMB));
    interp3(r, an + bn, k, v1, vm1, v2, sa != sb, w, s + t);
}

static void toom3sqr(LIMB *r, const LIMB *a, long n, LIMB *ws, LIMB *we, const Cuts &c) {
    const long k = (n + 2) / 3, s = n - 2 * k, k1 = k + 1, w = 2 * k + 2;
    LIMB *e1 = ws, *em1 = e1 + k1, *e2 = em1 + k1;
    LIMB *v1 = e2 + k1, *vm1 = v1 + w, *v2 = vm1 + w, *next = v2 + w;
    eval3(a, k, s, e1, em1, e2);
    sqr(v1, e1, k1, next, we, c);
    sqr(vm1, em1, k1, next, we, c);
    sqr(v2, e2, k1, next, we, c);
    sqr(r, a, k, next, we, c);
    sqr(r + 4 * k, a + 2 * k, s, next, we, c);
    memset(r + 2 * k, 0, (size_t)2 * k * sizeof(LIMB));
    interp3(r, 2 * n, k, v1, vm1, v2, false, w, 2 * s);
}

namespace {
enum class Alg { base, chunks, kara, toom3 };
}

// The algorithm for an an-by-bn product (an >= bn) and the scratch its level takes.
static Alg mulalg(long an, long bn, const Cuts &c, size_t *reserve) {
    if (bn < c.kara) {
        *reserve = 0;
        return Alg::base;
    }
    if (bn <= an - an / 2) {  // the split below needs part of b above the half
        *reserve = (size_t)2 * bn;
        return Alg::chunks;
    }
    long k = (an + 2) / 3;
    if (bn >= c.toom && bn > 2 * k) {
        *reserve = (size_t)12 * k + 12;
        return Alg::toom3;
    }
    *reserve = (size_t)4 * (an - an / 2);
    return Alg::kara;
}

static Alg sqralg(long n, const Cuts &c, size_t *reserve) {
    if (n < c.sqkara) {
        *reserve = 0;
        return Alg::base;
    }
    long k = (n + 2) / 3;
    if (n >= c.sqtoom && n > 2 * k) {
        *reserve = (size_t)9 * k + 9;
        return Alg::toom3;
    }
    *reserve = (size_t)3 * (n - n / 2);
    return Alg::kara;
}

static void mul(LIMB *r, const LIMB *a, long an, const LIMB *b, long bn, LIMB *ws, LIMB *we,
                const Cuts &c) {
    if (an < bn) {
        std::swap(a, b);
        std::swap(an, bn);
    }
    size_t reserve;
    Alg alg = mulalg(an, bn, c, &reserve);
    if (alg != Alg::base && (size_t)(we - ws) < reserve)
        alg = Alg::base;
    switch (alg) {
    case Alg::base: zl_mul_basecase(r, a, an, b, bn); break;
    case Alg::chunks: mulchunks(r, a, an, b, bn, ws, we, c); break;
    case Alg::kara: kara(r, a, an, b, bn, ws, we, c); break;
    case Alg::toom3: toom3(r, a, an, b, bn, ws, we, c); break;
    }
}

static void sqr(LIMB *r, const LIMB *a, long n, LIMB *ws, LIMB *we, const Cuts &c) {
    size_t reserve;
    Alg alg = sqralg(n, c, &reserve);
    if (alg != Alg::base && (size_t)(we - ws) < reserve)
        alg = Alg::base;
    switch (alg) {
    case Alg::kara: karasqr(r, a, n, ws, we, c); break;
    case Alg::toom3: toom3sqr(r, a, n, ws, we, c); break;
    default: zl_sqr_basecase(r, a, n); break;
    }
}

// Scratch of the whole recursion: each level's reserve plus that of its largest
// sub-product, whose lengths bound those of the others.
static size_t mulneed(long an, long bn, const Cuts &c) {
    size_t need = 0;
    for (;;) {
        if (an < bn)
            std::swap(an, bn);
        size_t reserve;
        Alg alg = mulalg(an, bn, c, &reserve);
        need += reserve;
        switch (alg) {
        case Alg::base: return need;
        case Alg::chunks: an = bn; break;
        case Alg::kara: an = bn = an - an / 2; break;
        case Alg::toom3: an = bn = (an + 2) / 3 + 1; break;
        }
    }
}

static size_t sqrneed(long n, const Cuts &c) {
    size_t need = 0;
    for (;;) {
        size_t reserve;
        Alg alg = sqralg(n, c, &reserve);
        need += reserve;
        switch (alg) {
        case Alg::kara: n = n - n / 2; break;
        case Alg::toom3: n = (n + 2) / 3 + 1; break;
        default: return need;
        }
    }
}

void zl_mul(LIMB *r, const LIMB *a, long an, const LIMB *b, long bn, LIMB *ws, LIMB *wend) {
    mul(r, a, an, b, bn, ws, wend, getcuts());
}

size_t zl_mul_need(long an, long bn) {
    return mulneed(an, bn, getcuts());
}

// ---- the shared buffer as limb scratch

// The limb-aligned span of the shared buffer from multempptr to its end; empty when
// there is no buffer.
static void limbspan(LIMB **ws, LIMB **we) {
    *ws = *we = nullptr;
    if (multempbuf == nullptr || multempptr < multempbuf || multempptr > multempbuf + multemplen)
        return;
    uintptr_t lo = ((uintptr_t)multempptr + sizeof(LIMB) - 1) & ~(uintptr_t)(sizeof(LIMB) - 1);
    uintptr_t hi = (uintptr_t)(multempbuf + multemplen) & ~(uintptr_t)(sizeof(LIMB) - 1);
    if (lo >= hi)
        return;
    *ws = (LIMB *)lo;
    *we = (LIMB *)hi;
}

// Digits of the buffer that hold `limbs` limbs whatever the alignment of multempptr.
static size_t digits_for(size_t limbs) {
    return 2 * limbs + 2;
}

// out[0 .. na+nb) = a*b through limb copies in the buffer at multempptr; FALSE, with
// nothing written, when the buffer lacks the room.
static bool limbmul(const HALF *a, LEN na, const HALF *b, LEN nb, HALF *out, const Cuts &c) {
    long an = (na + 1) / 2, bn = (nb + 1) / 2;
    LIMB *ws, *we;
    limbspan(&ws, &we);
    size_t need = (size_t)2 * (an + bn) + mulneed(an, bn, c);
    if (ws == nullptr || (size_t)(we - ws) < need)
        return false;
    LIMB *la = ws, *lb = la + an, *lr = lb + bn;
    zl_from_digits(la, a, na);
    zl_from_digits(lb, b, nb);
    mul(lr, la, an, lb, bn, lr + an + bn, we, c);
    zl_to_digits(out, lr, (long)na + nb);
    return true;
}

static bool limbsqr(const HALF *a, LEN na, HALF *out, const Cuts &c) {
    long n = (na + 1) / 2;
    LIMB *ws, *we;
    limbspan(&ws, &we);
    size_t need = (size_t)3 * n + sqrneed(n, c);
    if (ws == nullptr || (size_t)(we - ws) < need)
        return false;
    LIMB *la = ws, *lr = la + n;
    zl_from_digits(la, a, na);
    sqr(lr, la, n, lr + 2 * n, we, c);
    zl_to_digits(out, lr, 2 * (long)na);
    return true;
}

LEN zmulrec(const HALF *a, LEN na, const HALF *b, LEN nb, HALF *out) {
    na = zk_normlen(a, na);
    nb = zk_normlen(b, nb);
    if ((na == 1 && a[0] == 0) || (nb == 1 && b[0] == 0)) {
        out[0] = 0;
        return 1;
    }
    if (!limbmul(a, na, b, nb, out, getcuts())) {
        if (na >= nb)
            mulschool(a, na, b, nb, out);
        else
            mulschool(b, nb, a, na, out);
    }
    return zk_normlen(out, na + nb);
}

LEN zsquarerec(const HALF *a, LEN n, HALF *out) {
    n = zk_normlen(a, n);
    if (!limbsqr(a, n, out, getcuts()))
        sqrschool(a, n, out);
    return zk_normlen(out, 2 * n);
}

// The magnitude of an integer of one or two digits.
static inline DLIMB word(ZVALUE z) {
    return z.len > 1 ? ((FULL)z.digits[1] << 32) | z.digits[0] : z.digits[0];
}

// A product of two words as a fresh integer of at most total digits.
static void wordproduct(DLIMB p, LEN total, int sign, ZVALUE *res) {
    HALF *d = alloc(total);
    FULL lo = (FULL)p, hi = (FULL)(p >> 64);
    d[0] = (HALF)lo;
    d[1] = (HALF)(lo >> 32);
    if (total > 2) {
        d[2] = (HALF)hi;
        if (total > 3)
            d[3] = (HALF)(hi >> 32);
    }
    *res = ZVALUE{d, zk_normlen(d, total), sign};
}

void zmul(ZVALUE a, ZVALUE b, ZVALUE *res) {
    if (ziszero(a) || ziszero(b)) {
        *res = _zero_;
        return;
    }
    int sign = a.sign ^ b.sign;
    if (zisunit(a) || zisunit(b)) {
        zcopy(zisunit(a) ? b : a, res);
        res->sign = sign;
        return;
    }
    if (a.len <= 2 && b.len <= 2) {
        wordproduct(word(a) * word(b), a.len + b.len, sign, res);
        return;
    }
    LEN total = zchecklen((int64_t)a.len + b.len);
    Cuts c = getcuts();
    long an = (a.len + 1) / 2, bn = (b.len + 1) / 2;
    growbuf(digits_for((size_t)2 * (an + bn) + mulneed(an, bn, c)));
    multempptr = multempbuf;
    HALF *d = alloc(total);
    limbmul(a.digits, a.len, b.digits, b.len, d, c);
    *res = ZVALUE{d, zk_normlen(d, total), sign};
}

void zsquare(ZVALUE a, ZVALUE *res) {
    if (ziszero(a)) {
        *res = _zero_;
        return;
    }
    if (zisunit(a)) {
        *res = _one_;
        return;
    }
    if (a.len <= 2) {
        wordproduct(word(a) * word(a), 2 * a.len, 0, res);
        return;
    }
    LEN total = zchecklen((int64_t)2 * a.len);
    Cuts c = getcuts();
    long n = (a.len + 1) / 2;
    growbuf(digits_for((size_t)3 * n + sqrneed(n, c)));
    multempptr = multempbuf;
    HALF *d = alloc(total);
    limbsqr(a.digits, a.len, d, c);
    *res = ZVALUE{d, zk_normlen(d, total), 0};
}

} // namespace velk
