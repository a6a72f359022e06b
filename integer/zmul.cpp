// Multiplication and squaring of integers: schoolbook loops for short operands, the
// three-product half split from the configured lengths on, the choice among it, the
// Toom-Cook splits (ztoom.cpp) and the transforms (zntt.cpp) for longer ones, and the
// shared scratch buffer all of them draw from.
#include "integer/zmath.h"
#include "integer/zkernel.h"
#include "integer/zmulsplit.h"
#include "values/config.h"

#include <climits>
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

// Where each split starts to beat the one before, in limbs, as measured here; the
// configured half-split lengths raise them when they are larger.
constexpr long TOOM3_LIMBS = 150;
constexpr long TOOM3_SQR_LIMBS = 120;
constexpr long TOOM4_LIMBS = 250;
constexpr long TOOM4_SQR_LIMBS = 250;
constexpr long TOOM6_LIMBS = 450;
constexpr long TOOM6_SQR_LIMBS = 450;
constexpr long NTT_LIMBS = 3500;
constexpr long NTT_SQR_LIMBS = 3500;

MulCuts zl_mulcuts() {
    MulCuts c;
    c.kara = mulcut();
    c.toom3 = std::max(TOOM3_LIMBS, 3 * c.kara);
    c.toom4 = std::max(TOOM4_LIMBS, c.toom3);
    c.toom6 = std::max(TOOM6_LIMBS, c.toom4);
    c.ntt = std::max(NTT_LIMBS, c.toom6);
    c.sqkara = sqcut();
    c.sqtoom3 = std::max(TOOM3_SQR_LIMBS, 3 * c.sqkara);
    c.sqtoom4 = std::max(TOOM4_SQR_LIMBS, c.sqtoom3);
    c.sqtoom6 = std::max(TOOM6_SQR_LIMBS, c.sqtoom4);
    c.sqntt = std::max(NTT_SQR_LIMBS, c.sqtoom6);
    return c;
}

// The shorter operand has nothing above the longer one's half: multiply it by slices
// of the longer one as long as itself, adding each product in.
static void mulchunks(LIMB *r, const LIMB *a, long an, const LIMB *b, long bn, LIMB *ws, LIMB *we,
                      const MulCuts &c) {
    LIMB *tmp = ws, *next = ws + 2 * bn;
    zl_mulrec(r, a, bn, b, bn, next, we, c);
    for (long done = bn; done < an;) {
        long len = std::min(bn, an - done);
        zl_mulrec(tmp, a + done, len, b, bn, next, we, c);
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
                 const MulCuts &c) {
    const long n = an - an / 2, s = an - n, t = bn - n;
    LIMB *da = ws, *db = ws + n, *vm1 = ws + 2 * n, *next = vm1 + 2 * n;
    bool na = zl_absdiff(da, a, n, a + n, s);
    bool nb = zl_absdiff(db, b, n, b + n, t);
    zl_mulrec(vm1, da, n, db, n, next, we, c);
    zl_mulrec(r, a, n, b, n, next, we, c);
    zl_mulrec(r + 2 * n, a + n, s, b + n, t, next, we, c);
    karamid(r, n, an + bn, vm1, na == nb);
}

static void karasqr(LIMB *r, const LIMB *a, long len, LIMB *ws, LIMB *we, const MulCuts &c) {
    const long n = len - len / 2, s = len - n;
    LIMB *da = ws, *vm1 = ws + n, *next = vm1 + 2 * n;
    zl_absdiff(da, a, n, a + n, s);
    zl_sqrrec(vm1, da, n, next, we, c);
    zl_sqrrec(r, a, n, next, we, c);
    zl_sqrrec(r + 2 * n, a + n, s, next, we, c);
    karamid(r, n, 2 * len, vm1, true);
}

namespace {
enum class Alg { base, chunks, kara, toom3, toom4, toom6, ntt };
}

// The algorithm for an an-by-bn product (an >= bn) and the scratch its level takes.
static Alg mulalg(long an, long bn, const MulCuts &c, size_t *reserve) {
    if (bn < c.kara) {
        *reserve = 0;
        return Alg::base;
    }
    // a transform takes the whole product unless b is far shorter, when products of
    // b by slices of a keep the scratch in proportion to b
    if (bn >= c.ntt && an <= 8 * bn && (*reserve = zl_ntt_need(an, bn, false)) != 0)
        return Alg::ntt;
    if (bn <= an - an / 2) {  // the splits below need part of b above the half
        *reserve = (size_t)2 * bn;
        return Alg::chunks;
    }
    long k = zl_toom6_part(an);
    if (bn >= c.toom6 && bn > 5 * k) {
        *reserve = zl_toom6_mul_reserve(k);
        return Alg::toom6;
    }
    k = zl_toom4_part(an);
    if (bn >= c.toom4 && bn > 3 * k) {
        *reserve = zl_toom4_mul_reserve(k);
        return Alg::toom4;
    }
    k = zl_toom3_part(an);
    if (bn >= c.toom3 && bn > 2 * k) {
        *reserve = zl_toom3_mul_reserve(k);
        return Alg::toom3;
    }
    *reserve = (size_t)4 * (an - an / 2);
    return Alg::kara;
}

static Alg sqralg(long n, const MulCuts &c, size_t *reserve) {
    if (n < c.sqkara) {
        *reserve = 0;
        return Alg::base;
    }
    if (n >= c.sqntt && (*reserve = zl_ntt_need(n, n, true)) != 0)
        return Alg::ntt;
    long k = zl_toom6_part(n);
    if (n >= c.sqtoom6 && n > 5 * k) {
        *reserve = zl_toom6_sqr_reserve(k);
        return Alg::toom6;
    }
    k = zl_toom4_part(n);
    // Below its own cut Toom-4 still wins where its parts need one half split to
    // reach the schoolbook loops and Toom-3's would need two, whose squares would be
    // too short for the loops' speed.
    bool shallow = n >= c.sqtoom3 && k + 1 < 2 * c.sqkara && zl_toom3_part(n) + 1 >= 2 * c.sqkara;
    if ((n >= c.sqtoom4 || shallow) && n > 3 * k) {
        *reserve = zl_toom4_sqr_reserve(k);
        return Alg::toom4;
    }
    k = zl_toom3_part(n);
    if (n >= c.sqtoom3 && n > 2 * k) {
        *reserve = zl_toom3_sqr_reserve(k);
        return Alg::toom3;
    }
    *reserve = (size_t)3 * (n - n / 2);
    return Alg::kara;
}

// The cuts with the transforms left out: what a product falls back on when the
// tables of roots cannot be had. Its levels check their room as any other.
static MulCuts without_ntt(const MulCuts &c) {
    MulCuts d = c;
    d.ntt = d.sqntt = LONG_MAX;
    return d;
}

void zl_mulrec(LIMB *r, const LIMB *a, long an, const LIMB *b, long bn, LIMB *ws, LIMB *we,
               const MulCuts &c) {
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
    case Alg::toom3: zl_toom3_mul(r, a, an, b, bn, ws, we, c); break;
    case Alg::toom4: zl_toom4_mul(r, a, an, b, bn, ws, we, c); break;
    case Alg::toom6: zl_toom6_mul(r, a, an, b, bn, ws, we, c); break;
    case Alg::ntt:
        if (!zl_ntt_mul(r, a, an, b, bn, ws, we))
            zl_mulrec(r, a, an, b, bn, ws, we, without_ntt(c));
        break;
    }
}

void zl_sqrrec(LIMB *r, const LIMB *a, long n, LIMB *ws, LIMB *we, const MulCuts &c) {
    size_t reserve;
    Alg alg = sqralg(n, c, &reserve);
    if (alg != Alg::base && (size_t)(we - ws) < reserve)
        alg = Alg::base;
    switch (alg) {
    case Alg::kara: karasqr(r, a, n, ws, we, c); break;
    case Alg::toom3: zl_toom3_sqr(r, a, n, ws, we, c); break;
    case Alg::toom4: zl_toom4_sqr(r, a, n, ws, we, c); break;
    case Alg::toom6: zl_toom6_sqr(r, a, n, ws, we, c); break;
    case Alg::ntt:
        if (!zl_ntt_mul(r, a, n, a, n, ws, we))
            zl_sqrrec(r, a, n, ws, we, without_ntt(c));
        break;
    default: zl_sqr_basecase(r, a, n); break;
    }
}
// Scratch of the whole recursion: each level's reserve plus that of its largest
// sub-product, whose lengths bound those of the others.
static size_t mulneed(long an, long bn, const MulCuts &c) {
    size_t need = 0;
    for (;;) {
        if (an < bn)
            std::swap(an, bn);
        size_t reserve;
        Alg alg = mulalg(an, bn, c, &reserve);
        need += reserve;
        switch (alg) {
        case Alg::base:
        case Alg::ntt: return need;
        case Alg::chunks: an = bn; break;
        case Alg::kara: an = bn = an - an / 2; break;
        case Alg::toom3: an = bn = zl_toom3_part(an) + 1; break;
        case Alg::toom4: an = bn = zl_toom4_part(an) + 1; break;
        case Alg::toom6: an = bn = zl_toom6_part(an) + 1; break;
        }
    }
}

static size_t sqrneed(long n, const MulCuts &c) {
    size_t need = 0;
    for (;;) {
        size_t reserve;
        Alg alg = sqralg(n, c, &reserve);
        need += reserve;
        switch (alg) {
        case Alg::kara: n = n - n / 2; break;
        case Alg::toom3: n = zl_toom3_part(n) + 1; break;
        case Alg::toom4: n = zl_toom4_part(n) + 1; break;
        case Alg::toom6: n = zl_toom6_part(n) + 1; break;
        default: return need;
        }
    }
}

void zl_mul(LIMB *r, const LIMB *a, long an, const LIMB *b, long bn, LIMB *ws, LIMB *wend) {
    zl_mulrec(r, a, an, b, bn, ws, wend, zl_mulcuts());
}

size_t zl_mul_need(long an, long bn) {
    return mulneed(an, bn, zl_mulcuts());
}

void zl_sqr(LIMB *r, const LIMB *a, long n, LIMB *ws, LIMB *wend) {
    zl_sqrrec(r, a, n, ws, wend, zl_mulcuts());
}

size_t zl_sqr_need(long n) {
    return sqrneed(n, zl_mulcuts());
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

// The length of the n-digit number in r without its zero top digits, at least 1; read
// from the limbs, since a digit just copied out by wide stores reads back slowly.
static LEN topdigits(const LIMB *r, LEN n) {
    while (n > 1 && (HALF)(r[(n - 1) / 2] >> ((n - 1) % 2 * 32)) == 0)
        n--;
    return n;
}

// out[0 .. na+nb) = a*b through limb copies in the buffer at multempptr, returning
// the length of the product without zero top digits; 0, with nothing written, when
// the buffer lacks the room.
static LEN limbmul(const HALF *a, LEN na, const HALF *b, LEN nb, HALF *out, const MulCuts &c) {
    long an = (na + 1) / 2, bn = (nb + 1) / 2;
    LIMB *ws, *we;
    limbspan(&ws, &we);
    size_t need = (size_t)2 * (an + bn) + mulneed(an, bn, c);
    if (ws == nullptr || (size_t)(we - ws) < need)
        return 0;
    LIMB *la = ws, *lb = la + an, *lr = lb + bn;
    zl_from_digits(la, a, na);
    zl_from_digits(lb, b, nb);
    zl_mulrec(lr, la, an, lb, bn, lr + an + bn, we, c);
    zl_to_digits(out, lr, (long)na + nb);
    return topdigits(lr, na + nb);
}

static LEN limbsqr(const HALF *a, LEN na, HALF *out, const MulCuts &c) {
    long n = (na + 1) / 2;
    LIMB *ws, *we;
    limbspan(&ws, &we);
    size_t need = (size_t)3 * n + sqrneed(n, c);
    if (ws == nullptr || (size_t)(we - ws) < need)
        return 0;
    LIMB *la = ws, *lr = la + n;
    zl_from_digits(la, a, na);
    zl_sqrrec(lr, la, n, lr + 2 * n, we, c);
    zl_to_digits(out, lr, 2 * (long)na);
    return topdigits(lr, 2 * na);
}

LEN zmulrec(const HALF *a, LEN na, const HALF *b, LEN nb, HALF *out) {
    na = zk_normlen(a, na);
    nb = zk_normlen(b, nb);
    if ((na == 1 && a[0] == 0) || (nb == 1 && b[0] == 0)) {
        out[0] = 0;
        return 1;
    }
    if (LEN len = limbmul(a, na, b, nb, out, zl_mulcuts()))
        return len;
    if (na >= nb)
        mulschool(a, na, b, nb, out);
    else
        mulschool(b, nb, a, na, out);
    return zk_normlen(out, na + nb);
}

LEN zsquarerec(const HALF *a, LEN n, HALF *out) {
    n = zk_normlen(a, n);
    if (LEN len = limbsqr(a, n, out, zl_mulcuts()))
        return len;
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

// Operands up to this many limbs that the schoolbook loops take have their limb
// copies on the stack: no scratch to size, no shared buffer to grow.
constexpr long STACK_LIMBS = 48;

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
    long an = (a.len + 1) / 2, bn = (b.len + 1) / 2;
    if (an <= STACK_LIMBS && bn <= STACK_LIMBS && std::min(an, bn) < mulcut()) {
        LIMB la[STACK_LIMBS], lb[STACK_LIMBS], lr[2 * STACK_LIMBS];
        zl_from_digits(la, a.digits, a.len);
        zl_from_digits(lb, b.digits, b.len);
        if (an >= bn)
            zl_mul_basecase(lr, la, an, lb, bn);
        else
            zl_mul_basecase(lr, lb, bn, la, an);
        HALF *d = alloc(total);
        zl_to_digits(d, lr, total);
        *res = ZVALUE{d, topdigits(lr, total), sign};
        return;
    }
    MulCuts c = zl_mulcuts();
    growbuf(digits_for((size_t)2 * (an + bn) + mulneed(an, bn, c)));
    multempptr = multempbuf;
    HALF *d = alloc(total);
    *res = ZVALUE{d, limbmul(a.digits, a.len, b.digits, b.len, d, c), sign};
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
    long n = (a.len + 1) / 2;
    if (n <= STACK_LIMBS && n < sqcut()) {
        LIMB la[STACK_LIMBS], lr[2 * STACK_LIMBS];
        zl_from_digits(la, a.digits, a.len);
        zl_sqr_basecase(lr, la, n);
        HALF *d = alloc(total);
        zl_to_digits(d, lr, total);
        *res = ZVALUE{d, topdigits(lr, total), 0};
        return;
    }
    MulCuts c = zl_mulcuts();
    growbuf(digits_for((size_t)3 * n + sqrneed(n, c)));
    multempptr = multempbuf;
    HALF *d = alloc(total);
    *res = ZVALUE{d, limbsqr(a.digits, a.len, d, c), 0};
}

} // namespace velk
