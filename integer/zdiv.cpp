// Integer division: quotient and remainder under the rounding bits, exact division,
// and division by a machine word.
#include "integer/zmath.h"
#include "integer/zkernel.h"
#include "integer/zlimb.h"

#include <cstdlib>
#include <cstring>

namespace velk {

// Hands d[0 .. n) out as res with the given sign, trimmed; a zero becomes _zero_ and
// d is freed.
static void settrim(ZVALUE *res, HALF *d, LEN n, int sign) {
    n = zk_normlen(d, n);
    if (n == 1 && d[0] == 0) {
        free(d);
        *res = _zero_;
        return;
    }
    *res = ZVALUE{d, n, sign};
}

// ---- division by one limb, with a precomputed reciprocal

// floor((2^128 - 1) / d) - 2^64 for a normalised d (top bit set).
static inline LIMB invert_limb(LIMB d) {
    return (LIMB)(~(DLIMB)0 / d);
}

// <u1, u0> / d for a normalised d and u1 < d: the quotient, the remainder in *r.
static inline LIMB div2by1(LIMB *r, LIMB u1, LIMB u0, LIMB d, LIMB v) {
    DLIMB q = (DLIMB)v * u1 + (((DLIMB)u1 << 64) | u0);
    LIMB q1 = (LIMB)(q >> 64) + 1, q0 = (LIMB)q;
    LIMB rem = u0 - q1 * d;
    if (rem > q0) {
        q1--;
        rem += d;
    }
    if (rem >= d) {
        q1++;
        rem -= d;
    }
    *r = rem;
    return q1;
}

namespace {

// A divisor below 2^64, shifted to set its top bit, with its reciprocal.
struct Word {
    LIMB d;    // normalised divisor
    LIMB v;    // its reciprocal
    int sh;    // the shift
    explicit Word(LIMB w) : d(w << __builtin_clzll(w)), v(invert_limb(d)), sh(__builtin_clzll(w)) {}
    // <r, x> / divisor with r below the divisor; the remainder replaces r.
    LIMB step(LIMB *r, LIMB x) const {
        LIMB u1 = sh ? (*r << sh) | (x >> (64 - sh)) : *r;
        LIMB rem, q = div2by1(&rem, u1, x << sh, d, v);
        *r = rem >> sh;
        return q;
    }
};

} // namespace

// <u1, u0> / d for u1 < d (d need not be normalised) by the machine's own division;
// the remainder in *r. Cheaper than a reciprocal for one or two steps.
static inline LIMB hwdiv(LIMB *r, LIMB u1, LIMB u0, LIMB d) {
#if defined(__x86_64__)
    LIMB q, rem;
    __asm__("divq %4" : "=a"(q), "=d"(rem) : "a"(u0), "d"(u1), "rm"(d));
    *r = rem;
    return q;
#else
    DLIMB u = ((DLIMB)u1 << 64) | u0;
    *r = (LIMB)(u % d);
    return (LIMB)(u / d);
#endif
}

// q[0 .. n) = a / w over digits, two at a time from the top; returns the remainder.
// q may be null when only the remainder is wanted.
static LIMB divrem_digits(HALF *q, const HALF *a, LEN n, LIMB w) {
    if (w == 1) {
        if (q)
            memcpy(q, a, (size_t)n * sizeof(HALF));
        return 0;
    }
    LIMB r = 0;
    LEN i = n;
    if (i & 1) {
        i--;
        r = a[i] % w;
        if (q)
            q[i] = (HALF)(a[i] / w);
    }
    if (i <= 4) {
        while (i > 0) {
            i -= 2;
            LIMB qq = hwdiv(&r, r, ((LIMB)a[i + 1] << 32) | a[i], w);
            if (q) {
                q[i] = (HALF)qq;
                q[i + 1] = (HALF)(qq >> 32);
            }
        }
        return r;
    }
    Word wd(w);
    while (i > 0) {
        i -= 2;
        LIMB qq = wd.step(&r, ((LIMB)a[i + 1] << 32) | a[i]);
        if (q) {
            q[i] = (HALF)qq;
            q[i + 1] = (HALF)(qq >> 32);
        }
    }
    return r;
}

// ---- long division on limbs

// The reciprocal of the normalised two-limb divisor <d1, d0> for div3by2.
static LIMB invert_3by2(LIMB d1, LIMB d0) {
    LIMB v = invert_limb(d1);
    LIMB p = d1 * v + d0;
    if (p < d0) {
        v--;
        if (p >= d1) {
            v--;
            p -= d1;
        }
        p -= d1;
    }
    DLIMB t = (DLIMB)v * d0;
    LIMB t1 = (LIMB)(t >> 64), t0 = (LIMB)t;
    p += t1;
    if (p < t1) {
        v--;
        if (p >= d1 && (p > d1 || t0 >= d0))
            v--;
    }
    return v;
}

// <n2, n1, n0> / <d1, d0> for <n2, n1> below the normalised <d1, d0>: the quotient
// limb, with the two-limb remainder in *r.
static inline LIMB div3by2(DLIMB *r, LIMB n2, LIMB n1, LIMB n0, LIMB d1, LIMB d0, LIMB v) {
    DLIMB q = (DLIMB)n2 * v + (((DLIMB)n2 << 64) | n1);
    LIMB q1 = (LIMB)(q >> 64), q0 = (LIMB)q;
    LIMB r1 = n1 - d1 * q1;
    DLIMB d = ((DLIMB)d1 << 64) | d0;
    DLIMB rem = (((DLIMB)r1 << 64) | n0) - d - (DLIMB)d0 * q1;
    q1++;
    if ((LIMB)(rem >> 64) >= q0) {
        q1--;
        rem += d;
    }
    if (rem >= d) {
        q1++;
        rem -= d;
    }
    *r = rem;
    return q1;
}

// Schoolbook division of np[0 .. nn) by the normalised dp[0 .. dn), dn >= 2: the low
// nn - dn quotient limbs go to qp, the remainder replaces np[0 .. dn), and the top
// quotient limb (0 or 1, set when np's top dn limbs reach dp) is returned.
static LIMB sbdiv(LIMB *qp, LIMB *np, long nn, const LIMB *dp, long dn, LIMB dinv) {
    const LIMB d1 = dp[dn - 1], d0 = dp[dn - 2];
    LIMB *top = np + nn - dn;
    LIMB qh = zl_cmp(top, dp, dn) >= 0;
    if (qh)
        zl_sub_n(top, top, dp, dn);
    for (long j = nn - dn - 1; j >= 0; j--) {
        LIMB *w = np + j;  // window w[0 .. dn], with w[1 .. dn] below dp
        LIMB n2 = w[dn], n1 = w[dn - 1], q;
        if (n2 == d1 && n1 == d0) {
            q = ~(LIMB)0;  // exact in this case
            zl_submul_1(w, dp, dn, q);
            w[dn] = 0;
        } else {
            DLIMB rem;
            q = div3by2(&rem, n2, n1, w[dn - 2], d1, d0, dinv);
            LIMB cy = zl_submul_1(w, dp, dn - 2, q);
            LIMB r0 = (LIMB)rem, r1 = (LIMB)(rem >> 64);
            LIMB b0 = r0 < cy;
            r0 -= cy;
            LIMB b1 = r1 < b0;
            r1 -= b0;
            w[dn - 2] = r0;
            w[dn - 1] = r1;
            w[dn] = 0;
            if (b1) {  // q was one too large
                q--;
                LIMB c = zl_add_n(w, w, dp, dn - 1);
                w[dn - 1] += d1 + c;
            }
        }
        qp[j] = q;
    }
    return qh;
}

// Divisor lengths (and quotient lengths) from which division recurses on halves.
constexpr long DC_DIV_LIMBS = 40;

namespace {

// Scratch of the recursive division: tp for the correcting products, [ws, we) for
// the products' own scratch.
struct DivScratch {
    LIMB *tp;
    LIMB *ws, *we;
};

} // namespace

static LIMB dcdiv_n(LIMB *qp, LIMB *np, const LIMB *dp, long n, LIMB dinv, const DivScratch &sc);

// np[0 .. dn + qn) by dp[0 .. dn) with qn <= dn: quotient to qp[0 .. qn), remainder
// in np[0 .. dn), the top quotient limb returned. A long quotient comes from the top
// 2qn limbs divided by the top qn limbs of the divisor, then corrected with the
// product of that quotient and the divisor's low dn - qn limbs.
static LIMB divtop(LIMB *qp, LIMB *np, long qn, const LIMB *dp, long dn, LIMB dinv,
                   const DivScratch &sc) {
    if (qn < DC_DIV_LIMBS)  // a short quotient: schoolbook costs only qn*dn
        return sbdiv(qp, np, dn + qn, dp, dn, dinv);
    LIMB qh = dcdiv_n(qp, np + dn - qn, dp + dn - qn, qn, dinv, sc);
    if (qn == dn)
        return qh;
    long lo = dn - qn;
    zl_mul(sc.tp, qp, qn, dp, lo, sc.ws, sc.we);
    LIMB cy = zl_sub_n(np, np, sc.tp, dn);
    if (qh)
        cy += zl_sub_n(np + qn, np + qn, dp, lo);
    while (cy) {  // at most twice: the estimate from the top limbs is never 3 too large
        qh -= zl_sub_1(qp, qp, qn, 1);
        cy -= zl_add_n(np, np, dp, dn);
    }
    return qh;
}

// np[0 .. 2n) by the normalised dp[0 .. n): quotient to qp[0 .. n), remainder in
// np[0 .. n), the top quotient limb returned. Both halves of the quotient come from
// divisions by the top half of the divisor, corrected with products.
static LIMB dcdiv_n(LIMB *qp, LIMB *np, const LIMB *dp, long n, LIMB dinv, const DivScratch &sc) {
    const long lo = n / 2, hi = n - lo;
    LIMB qh = hi < DC_DIV_LIMBS ? sbdiv(qp + lo, np + 2 * lo, 2 * hi, dp + lo, hi, dinv)
                                : dcdiv_n(qp + lo, np + 2 * lo, dp + lo, hi, dinv, sc);
    zl_mul(sc.tp, qp + lo, hi, dp, lo, sc.ws, sc.we);
    LIMB cy = zl_sub_n(np + lo, np + lo, sc.tp, n);
    if (qh)
        cy += zl_sub_n(np + n, np + n, dp, lo);
    while (cy) {
        qh -= zl_sub_1(qp + lo, qp + lo, hi, 1);
        cy -= zl_add_n(np + lo, np + lo, dp, n);
    }
    LIMB ql = lo < DC_DIV_LIMBS ? sbdiv(qp, np + hi, 2 * lo, dp + hi, lo, dinv)
                                : dcdiv_n(qp, np + hi, dp + hi, lo, dinv, sc);
    zl_mul(sc.tp, dp, hi, qp, lo, sc.ws, sc.we);
    cy = zl_sub_n(np, np, sc.tp, n);
    if (ql)
        cy += zl_sub_n(np + lo, np + lo, dp, hi);
    while (cy) {
        zl_sub_1(qp, qp, lo, 1);
        cy -= zl_add_n(np, np, dp, n);
    }
    return qh;
}

// np[0 .. nn) by the normalised dp[0 .. dn), dn >= 2, with np's top dn limbs below
// dp: quotient to qp[0 .. nn-dn), remainder in np[0 .. dn).
static void divlimbs(LIMB *qp, LIMB *np, long nn, const LIMB *dp, long dn, const DivScratch &sc) {
    LIMB dinv = invert_3by2(dp[dn - 1], dp[dn - 2]);
    long qn = nn - dn;
    if (dn < DC_DIV_LIMBS || qn < DC_DIV_LIMBS) {
        sbdiv(qp, np, nn, dp, dn, dinv);
        return;
    }
    // Quotient blocks of dn limbs from the top, the odd-sized block first.
    long first = qn % dn;
    if (first == 0)
        first = dn;
    long pos = qn - first;
    divtop(qp + pos, np + pos, first, dp, dn, dinv, sc);
    while (pos > 0) {
        pos -= dn;
        dcdiv_n(qp + pos, np + pos, dp, dn, dinv, sc);
    }
}

// Scratch limbs divlimbs needs beyond its operands for a dn-limb divisor.
static size_t divneed(long dn) {
    return (size_t)2 * dn + zl_mul_need(dn, dn);
}

// Magnitudes of a division: Q0 = floor(|a|/|b|) and R0 = |a| - Q0*|b| for a nonzero
// b, both fresh (or _zero_), with sign 0. One working array holds the normalised
// operands, the quotient and the scratch; results are copied out of it.
static void divmag(ZVALUE a, ZVALUE b, ZVALUE *q0, ZVALUE *r0) {
    if (zk_cmp(a.digits, a.len, b.digits, b.len) < 0) {
        *q0 = _zero_;
        zcopy(ZVALUE{a.digits, a.len, 0}, r0);
        return;
    }
    // Zero low digits of b only shift the problem: divide the digits above them and
    // take the low digits of a into the remainder unchanged.
    LEN k = 0;
    while (b.digits[k] == 0)
        k++;
    const HALF *ad = a.digits + k, *bd = b.digits + k;
    const LEN na = a.len - k, nb = b.len - k;
    HALF *qd = alloc(na - nb + 2);
    HALF *rd = alloc(b.len + 1);
    memcpy(rd, a.digits, (size_t)k * sizeof(HALF));
    if (nb <= 2) {
        LIMB w = nb == 2 ? ((LIMB)bd[1] << 32) | bd[0] : bd[0];
        LIMB r = divrem_digits(qd, ad, na, w);
        rd[k] = (HALF)r;
        rd[k + 1] = (HALF)(r >> 32);
        settrim(q0, qd, na - nb + 1, 0);
        settrim(r0, rd, b.len, 0);
        return;
    }
    const long an = (na + 1) / 2, dn = (nb + 1) / 2, un = an + 1, qn = un - dn;
    size_t total = (size_t)un + dn + qn + divneed(dn);
    HALF *work = alloc(zchecklen((int64_t)(2 * total + 2)));
    LIMB *u = (LIMB *)(((uintptr_t)work + 7) & ~(uintptr_t)7);
    LIMB *v = u + un, *q = v + dn;
    DivScratch sc{q + qn, q + qn + 2 * dn, u + total};
    zl_from_digits(u, ad, na);
    zl_from_digits(v, bd, nb);
    u[an] = 0;
    int sh = __builtin_clzll(v[dn - 1]);
    if (sh) {
        zl_lshift(v, v, dn, sh);
        u[an] = zl_lshift(u, u, an, sh);
    }
    divlimbs(q, u, un, v, dn, sc);
    if (sh)
        zl_rshift(u, u, dn, sh);
    zl_to_digits(qd, q, na - nb + 1);
    zl_to_digits(rd + k, u, nb);
    free(work);
    settrim(q0, qd, na - nb + 1, 0);
    settrim(r0, rd, b.len, 0);
}

int zdiv(ZVALUE a, ZVALUE b, ZVALUE *quo, ZVALUE *rem, long rnd) {
    if (ziszero(b))
        math_error("Division by zero in zdiv");
    const int s = a.sign ^ b.sign;
    ZVALUE q0, r0;
    divmag(a, b, &q0, &r0);
    if (ziszero(r0)) {
        q0.sign = ziszero(q0) ? 0 : s;
        *quo = q0;
        *rem = _zero_;
        return 0;
    }
    int o = (rnd & 8) ? (int)((q0.digits[0] & 1) ^ (rnd & 1)) : (int)(s ^ (rnd & 1));
    if (rnd & 2)
        o ^= s;
    if (rnd & 4)
        o ^= b.sign;
    if (rnd & 16) {
        // Compare 2*R0 with |b| as R0 with |b| - R0.
        ZVALUE babs = {b.digits, b.len, 0}, other;
        zsub(babs, r0, &other);
        int rel = zabsrel(r0, other);
        zrelease(other);
        if (rel)
            o = rel > 0;
    }
    if (o) {
        ZVALUE t;
        zadd(q0, _one_, &t);
        zrelease(q0);
        q0 = t;
        zsub(ZVALUE{b.digits, b.len, 0}, r0, &t);
        zrelease(r0);
        r0 = t;
    }
    q0.sign = ziszero(q0) ? 0 : s;
    r0.sign = a.sign ^ o;
    *quo = q0;
    *rem = r0;
    return r0.sign ? -1 : 1;
}

int zquo(ZVALUE a, ZVALUE b, ZVALUE *quo, long rnd) {
    ZVALUE r;
    int res = zdiv(a, b, quo, &r, rnd);
    zrelease(r);
    return b.sign ? -res : res;
}

int zmod(ZVALUE a, ZVALUE b, ZVALUE *rem, long rnd) {
    ZVALUE q;
    int res = zdiv(a, b, &q, rem, rnd);
    zrelease(q);
    return res;
}

// Exact quotient. The low zero digits of b drop out with as many of a; a divisor of
// one or two digits then takes a short division. Otherwise b is made odd (a shifted
// alike) and the quotient is produced from the low end: each step takes the quotient
// limb that clears the lowest limb of the working dividend. Long quotients by long
// divisors go through the long division instead. When b does not divide a the result
// is some integer of at most len(a) - len(b) + 1 digits, not a quotient.
void zequo(ZVALUE a, ZVALUE b, ZVALUE *res) {
    if (ziszero(a)) {
        *res = _zero_;
        return;
    }
    if (ziszero(b))
        math_error("Division by zero");
    if (zisone(b)) {
        zcopy(a, res);
        return;
    }
    if (zhighbit(a) < zhighbit(b))
        math_error("Bad call to zequo");
    const int sign = a.sign ^ b.sign;
    LEN k = 0;
    while (b.digits[k] == 0)
        k++;
    const HALF *ad = a.digits + k, *bd = b.digits + k;
    const LEN na = a.len - k, nb = b.len - k, nq = na - nb + 1;
    if (nb <= 2) {  // the floored quotient, which never has more than nq digits
        HALF *q = alloc(na);
        divrem_digits(q, ad, na, nb == 2 ? ((LIMB)bd[1] << 32) | bd[0] : bd[0]);
        settrim(res, q, nq, sign);
        return;
    }
    long an = (na + 1) / 2, dn = (nb + 1) / 2;
    if (an - dn >= 2 * DC_DIV_LIMBS && dn >= 2 * DC_DIV_LIMBS) {
        ZVALUE q, r;
        divmag(ZVALUE{a.digits, a.len, 0}, ZVALUE{b.digits, b.len, 0}, &q, &r);
        zrelease(r);
        q.sign = ziszero(q) ? 0 : sign;
        *res = q;
        return;
    }
    HALF *work = alloc(zchecklen((int64_t)2 * (an + dn) + 2));
    LIMB *u = (LIMB *)(((uintptr_t)work + 7) & ~(uintptr_t)7), *v = u + an;
    zl_from_digits(u, ad, na);
    zl_from_digits(v, bd, nb);
    int t = __builtin_ctzll(v[0]);
    if (t) {
        zl_rshift(u, u, an, t);
        zl_rshift(v, v, dn, t);
    }
    dn = zl_normlen(v, dn);
    const long qn = an - dn + 1;
    LIMB inv = zk_invert_odd((HALF)v[0]);
    inv *= 2 - v[0] * inv;  // one Newton step: 32 correct bits to 64
    HALF *qd = alloc(zchecklen((int64_t)2 * qn));
    LIMB *q = u;  // each quotient limb replaces the dividend limb it cleared
    for (long i = 0; i < qn; i++) {
        LIMB g = u[i] * inv;
        if (g) {
            long span = std::min(dn, an - i);
            LIMB cy = zl_submul_1(u + i, v, span, g);
            if (i + span < an)
                zl_sub_1(u + i + span, u + i + span, an - i - span, cy);
        }
        q[i] = g;
    }
    zl_to_digits(qd, q, std::min<long>(2 * qn, nq));
    free(work);
    settrim(res, qd, std::min<long>(2 * qn, nq), sign);
}

// Division by a machine word. Divisors below 2^32 truncate the quotient toward zero;
// larger ones floor it (through zdiv with rounding bits 0). Either way the result is
// a non-negative remainder: |z| mod |n| for small divisors, the floored one for large.
long zdivi(ZVALUE z, long n, ZVALUE *res) {
    if (n == 0)
        math_error("Division by zero");
    if (ziszero(z)) {
        *res = _zero_;
        return 0;
    }
    int sign = z.sign ^ (n < 0);
    FULL un = n < 0 ? FULL(0) - (FULL)n : (FULL)n;
    if (un == 1) {
        zcopy(z, res);
        res->sign = sign;
        return 0;
    }
    if (un < BASE) {
        HALF *q = alloc(z.len);
        LIMB r = divrem_digits(q, z.digits, z.len, un);
        settrim(res, q, z.len, sign);
        return (long)r;
    }
    ZVALUE zs = {z.digits, z.len, sign}, nz, r;
    utoz(un, &nz);
    zdiv(zs, nz, res, &r, 0);
    long rv = (long)ztou(r);
    zrelease(nz);
    zrelease(r);
    return rv;
}

long zmodi(ZVALUE z, long n) {
    if (n == 0)
        math_error("Division by zero");
    if (n < 0)
        math_error("Non-positive modulus");
    if (n == 1 || ziszero(z))
        return 0;
    if (zisone(z))
        return 1;
    if ((FULL)n < BASE) {
        LIMB f = divrem_digits(nullptr, z.digits, z.len, (LIMB)n);
        if (f == 0)
            return 0;
        return z.sign ? n - (long)f : (long)f;
    }
    ZVALUE nz, q, r;
    itoz(n, &nz);
    zdiv(z, nz, &q, &r, 0);
    long rv = (long)ztou(r);
    zrelease(nz);
    zrelease(q);
    zrelease(r);
    return rv;
}

} // namespace velk
