// Montgomery (REDC) arithmetic: the REDC record of an odd modulus and conversion,
// product, square and power of numbers held as x*R mod m, R = 2^(32*len).
#include "integer/zmath.h"
#include "integer/zkernel.h"
#include "integer/zwide.h"
#include "values/config.h"

#include <cstdlib>
#include <cstring>

namespace velk {

REDC *zredcalloc(ZVALUE m) {
    if (m.sign || ziseven(m))
        math_error("REDC requires positive odd modulus");
    REDC *rp = (REDC *)malloc(sizeof(REDC));
    if (rp == nullptr)
        math_error("Cannot allocate REDC structure");
    LEN L = m.len;
    rp->len = L;
    zcopy(m, &rp->modulus);

    // -m^(-1) mod R, lifted a digit at a time: buf starts as 1 and gains inv[i]*m*B^i,
    // inv[i] chosen to clear digit i, so that 1 + m*inv = 0 mod R in the end.
    HALF b = (HALF)0 - zk_invert_odd(m.digits[0]);  // m0 * b = -1 mod 2^32
    HALF *buf = alloc(L);
    HALF *inv = alloc(L);
    memset(buf, 0, (size_t)L * sizeof(HALF));
    buf[0] = 1;
    for (LEN i = 0; i < L; i++) {
        HALF d = buf[i] * b;
        inv[i] = d;
        if (d)
            zk_addmul_1(buf + i, m.digits, L - i, d);
    }
    free(buf);
    rp->inverse = ZVALUE{inv, zk_normlen(inv, L), 0};

    ZVALUE r;
    zbitvalue(32L * L, &r);
    zmod(r, m, &rp->redcone, 0);
    zrelease(r);
    return rp;
}

void zredcfree(REDC *rp) {
    if (rp == nullptr)
        return;
    zrelease(rp->modulus);
    zrelease(rp->inverse);
    zrelease(rp->redcone);
    free(rp);
}

// |z| reduced below m: z's own digits when already below, else a fresh remainder
// (*made set) that the caller releases.
static ZVALUE reducedmag(ZVALUE z, ZVALUE m, bool *made) {
    z.sign = 0;
    *made = false;
    if (zabsrel(z, m) < 0)
        return z;
    ZVALUE r;
    zmod(z, m, &r, 0);
    *made = true;
    return r;
}

// The REDC form's radix split into whole limbs and a possible half limb.
static LEN redcsteps(const REDC *rp) { return rp->len / 2; }
static int redchalf(const REDC *rp) { return rp->len & 1; }

// Scratch of n limbs: the caller's stack block when it is big enough, else the heap.
static LIMB *scratch(LIMB *stack, int64_t room, int64_t n) {
    return n <= room ? stack : zw_alloc(n);
}
static void freescratch(LIMB *stack, LIMB *mem) {
    if (mem != stack)
        free(mem);
}
constexpr int64_t STACKLIMBS = 128;  // covers moduli of 24 limbs, the usual REDC sizes

// res = x * y * R^(-1) mod m (y null: x^2) for magnitudes below m, by the limb kernels.
static void limbproduct(const REDC *rp, ZVALUE x, const ZVALUE *y, ZVALUE *res) {
    ZVALUE m = rp->modulus;
    LEN k = zw_limbs(rp->len);
    HALF *d = zw_resultdigits(k);
    LIMB stack[STACKLIMBS];
    LIMB *mem = scratch(stack, STACKLIMBS, 5 * (int64_t)k + 1);
    LIMB *ml = mem, *xl = ml + k, *yl = xl + k, *tl = yl + k;
    zw_fromdigits(ml, k, m.digits, m.len);
    zw_fromdigits(xl, k, x.digits, x.len);
    if (y) {
        zw_fromdigits(yl, k, y->digits, y->len);
        zl_mul_basecase(tl, xl, k, yl, k);
    } else {
        zl_sqr_basecase(tl, xl, k);
    }
    zw_redc(tl, tl, ml, k, zw_minv(ml[0]), redcsteps(rp), redchalf(rp));
    zw_finish(d, tl, k, res);
    freescratch(stack, mem);
}

void zredcencode(REDC *rp, ZVALUE z, ZVALUE *res) {
    ZVALUE m = rp->modulus;
    LEN L = rp->len;
    const CONFIG *c = curconf();
    if (L >= c->pow2)
        zlastmod(m);
    if (ziszero(z)) {
        *res = _zero_;
        return;
    }
    if (zisunit(z)) {
        if (!z.sign)
            zcopy(rp->redcone, res);
        else if (zisunit(m))
            *res = _zero_;
        else
            zsub(m, rp->redcone, res);
        return;
    }
    if (z.len == 1 && z.digits[0] == 2 && !z.sign) {
        ZVALUE two;
        zadd(rp->redcone, rp->redcone, &two);
        if (zrel(two, m) < 0) {
            *res = two;
        } else {
            zsub(two, m, res);
            zrelease(two);
        }
        return;
    }
    ZVALUE t;
    zshift(z, 32L * L, &t);
    if (L < c->pow2) {
        zmod(t, m, res, 0);
        zrelease(t);
        return;
    }
    if (zisunit(m)) {
        zrelease(t);
        *res = _zero_;
        return;
    }
    // Reduce the top 2L digits at a time in place with the cached reciprocal; the
    // digits a window leaves above its new length fall outside t's length.
    int neg = t.sign;
    t.sign = 0;
    while (zabsrel(t, m) >= 0) {
        LEN win = t.len < 2 * L ? t.len : 2 * L;
        ZVALUE v = {t.digits + (t.len - win), win, 0};
        zmod5(&v);
        t.len = zk_normlen(t.digits, t.len - win + v.len);
    }
    if (ziszero(t)) {
        zrelease(t);
        *res = _zero_;
        return;
    }
    if (neg) {
        zsub(m, t, res);
        zrelease(t);
        return;
    }
    // Hand out a trimmed array of the right size rather than the long shift buffer.
    zcopy(t, res);
    zrelease(t);
}

void zredcdecode(REDC *rp, ZVALUE z, ZVALUE *res) {
    ZVALUE m = rp->modulus;
    LEN L = rp->len;
    if (ziszero(z)) {
        *res = _zero_;
        return;
    }
    if (!zcmp(z, rp->redcone)) {
        *res = _one_;
        return;
    }
    ZVALUE hi = _zero_, lo = {z.digits, z.len, 0}, val;
    bool havehi = false;
    if (z.len > L) {
        ZVALUE h = {z.digits + L, z.len - L, 0};
        if (zabsrel(h, m) >= 0)
            zmod(h, m, &hi, 0);
        else
            zcopy(h, &hi);
        havehi = true;
        lo.len = zk_normlen(z.digits, L);
        if (ziszero(lo)) {
            val = hi;
            goto sign;
        }
    }
    if (L < curconf()->pow2) {
        LEN k = zw_limbs(L);
        HALF *d = zw_resultdigits(k);
        LIMB stack[STACKLIMBS];
        LIMB *mem = scratch(stack, STACKLIMBS, 3 * (int64_t)k + 1);
        LIMB *ml = mem, *tl = mem + k;
        zw_fromdigits(ml, k, m.digits, m.len);
        zw_fromdigits(tl, 2 * k, lo.digits, lo.len);
        zw_redc(tl, tl, ml, k, zw_minv(ml[0]), redcsteps(rp), redchalf(rp));
        zw_finish(d, tl, k, &val);
        freescratch(stack, mem);
    } else {
        // q = lo * inverse mod R; (lo + q*m) / R = floor(q*m / R) + 1 as lo is nonzero.
        ZVALUE p, q, qm;
        zmul(lo, rp->inverse, &p);
        q = ZVALUE{p.digits, p.len < L ? p.len : L, 0};
        q.len = zk_normlen(q.digits, q.len);
        zmul(q, m, &qm);
        zrelease(p);
        if (qm.len <= L) {
            val = _one_;
        } else {
            ZVALUE top = {qm.digits + L, qm.len - L, 0};
            zadd(top, _one_, &val);
        }
        zrelease(qm);
    }
    if (havehi) {
        ZVALUE s;
        zadd(val, hi, &s);
        zrelease(val);
        zrelease(hi);
        val = s;
    }
    if (zrel(val, m) >= 0) {
        ZVALUE s;
        zsub(val, m, &s);
        zrelease(val);
        val = s;
    }
sign:
    if (z.sign && !ziszero(val)) {
        zsub(m, val, res);
        zrelease(val);
        return;
    }
    *res = val;
}

void zredcmul(REDC *rp, ZVALUE a, ZVALUE b, ZVALUE *res) {
    ZVALUE m = rp->modulus;
    LEN L = rp->len;
    int neg = a.sign != b.sign;
    bool madea, madeb;
    ZVALUE x = reducedmag(a, m, &madea);
    ZVALUE y = reducedmag(b, m, &madeb);
    ZVALUE val;
    if (ziszero(x) || ziszero(y)) {
        val = _zero_;
        neg = 0;
    } else if (!zcmp(x, rp->redcone) || !zcmp(y, rp->redcone)) {
        zcopy(zcmp(x, rp->redcone) ? x : y, &val);
    } else if (L < curconf()->redc2) {
        limbproduct(rp, x, &y, &val);
    } else {
        ZVALUE p;
        zmul(x, y, &p);
        zredcdecode(rp, p, &val);
        zrelease(p);
    }
    if (madea)
        zrelease(x);
    if (madeb)
        zrelease(y);
    if (neg && !ziszero(val)) {
        zsub(m, val, res);
        zrelease(val);
        return;
    }
    *res = val;
}

void zredcsquare(REDC *rp, ZVALUE z, ZVALUE *res) {
    ZVALUE m = rp->modulus;
    LEN L = rp->len;
    bool made;
    ZVALUE x = reducedmag(z, m, &made);
    if (ziszero(x)) {
        *res = _zero_;
    } else if (!zcmp(x, rp->redcone)) {
        zcopy(x, res);
    } else if (L >= curconf()->redc2 || 3 * (int64_t)x.len < 2 * (int64_t)L) {
        ZVALUE p;
        zsquare(x, &p);
        zredcdecode(rp, p, res);
        zrelease(p);
    } else {
        limbproduct(rp, x, nullptr, res);
    }
    if (made)
        zrelease(x);
}

void zredcpower(REDC *rp, ZVALUE z, ZVALUE e, ZVALUE *res) {
    if (e.sign)
        math_error("Negative power in zredcpower");
    ZVALUE m = rp->modulus;
    if (zisunit(m)) {
        *res = _zero_;
        return;
    }
    bool made;
    ZVALUE x = reducedmag(z, m, &made);
    int neg = z.sign && zisodd(e);
    ZVALUE val;
    if (ziszero(x)) {
        if (ziszero(e))
            zcopy(rp->redcone, &val);
        else
            val = _zero_;
    } else if (!zcmp(x, rp->redcone)) {
        zcopy(rp->redcone, &val);
    } else if (ziszero(e)) {
        zcopy(rp->redcone, &val);
        neg = 0;
    } else {
        ZVALUE negone;  // m - redcone, the REDC form of -1, screened by its low digit first
        HALF low = m.digits[0] - rp->redcone.digits[0];
        bool isnegone = false;
        if (x.digits[0] == low) {
            zsub(m, rp->redcone, &negone);
            isnegone = !zcmp(x, negone);
            zrelease(negone);
        }
        if (isnegone) {
            if (ziseven(e) || z.sign)
                zcopy(rp->redcone, &val);
            else
                zsub(m, rp->redcone, &val);
            neg = 0;
        } else {
            // The limb window works with radix R' = 2^(64k); for an odd digit count
            // R' = R * 2^32, so x moves into R' form first and the result back after.
            LEN L = rp->len, k = zw_limbs(L);
            ZVALUE xw = x;
            bool madew = false;
            if (L & 1) {
                ZVALUE t;
                zshift(x, 32, &t);
                zmod(t, m, &xw, 0);
                zrelease(t);
                madew = true;
            }
            HALF *d = zw_resultdigits(k);
            LIMB *mem = zw_alloc(4 * (int64_t)k + 1);
            LIMB *ml = mem, *xl = ml + k, *tl = xl + k;
            zw_fromdigits(ml, k, m.digits, m.len);
            zw_fromdigits(xl, k, xw.digits, xw.len);
            zw_power(ZW_MONT, xl, xl, ml, nullptr, k, e);
            if (L & 1) {
                zw_fromdigits(tl, 2 * k, nullptr, 0);
                memcpy(tl, xl, (size_t)k * sizeof(LIMB));
                zw_redc(xl, tl, ml, k, zw_minv(ml[0]), 0, 1);
            }
            zw_finish(d, xl, k, &val);
            free(mem);
            if (madew)
                zrelease(xw);
        }
    }
    if (made)
        zrelease(x);
    if (neg && !ziszero(val)) {
        zsub(m, val, res);
        zrelease(val);
        return;
    }
    *res = val;
}

} // namespace velk
