// Modular arithmetic: squares, least residues and congruence modulo m, powers with
// their three reductions, the reciprocal cache with zmod5, and remainders modulo
// h*2^n + r.
#include "integer/zmath.h"
#include "integer/zkernel.h"
#include "integer/zwide.h"
#include "values/config.h"

#include <cstdlib>
#include <cstring>

namespace velk {

int havelastmod = FALSE;
ZVALUE lastmod = {_zeroval_, 1, 0};
ZVALUE lastmodinv = {_zeroval_, 1, 0};
REDC *powermodredc = nullptr;

// floor(2^(128k) / lastmod) in k + 1 limbs for the limb-wise Barrett power, made on
// first use and dropped with the rest of the reciprocal cache.
static LIMB *lastmodmu = nullptr;

// Keeps one modulus and its reciprocal floor(B^(2*len)/m), B = 2^32, in the process-wide cache,
// taking a private copy so the caller may release m afterwards. A call with the modulus already
// cached costs one zcmp. A call with a different modulus first drops the old entries, the limb
// constant among them.
void zlastmod(ZVALUE m) {
    if (havelastmod && zcmp(lastmod, m)) {
        zrelease(lastmod);
        zrelease(lastmodinv);
        free(lastmodmu);
        // Pointing the cache at the shared zero leaves nothing that refers to freed digits if the
        // recomputation below stops with a fatal error. Clearing havelastmod makes the next call
        // rebuild the cache.
        lastmod = lastmodinv = _zero_;
        lastmodmu = nullptr;
        havelastmod = FALSE;
    }
    if (havelastmod)
        return;
    ZVALUE p, inv, copy;
    // 2^(64*len) is B^(2*len). For a two-digit m this gives lastmodinv = floor(2^128 / m).
    zbitvalue(64L * m.len, &p);
    zquo(p, m, &inv, 0);
    zrelease(p);
    zcopy(m, &copy);
    lastmod = copy;
    lastmodinv = inv;
    havelastmod = TRUE;
}

// The Barrett constant of the cached modulus, or null when it would need k + 2
// limbs (lastmod a power of 2^64).
static const LIMB *lastmodlimbmu(LEN k) {
    // The constant follows lastmod, since zlastmod frees it whenever the modulus changes, so no
    // check against k is needed here.
    if (lastmodmu)
        return lastmodmu;
    ZVALUE mu;
    bool made = false;
    // When lastmod.len == 2k, 2^(128k) equals 2^(64*len), so the reciprocal already cached is
    // reused without a division.
    if (lastmod.len == 2 * k) {
        mu = lastmodinv;  // the same number when the modulus fills its top limb's digits
    } else {
        ZVALUE p;
        zbitvalue(128L * k, &p);
        zquo(p, lastmod, &mu, 0);
        zrelease(p);
        made = true;
    }
    // If mu needs more than 2(k+1) digits, lastmodmu stays null. The caller then powers by
    // division, and the next call repeats this work.
    if (mu.len <= 2 * (k + 1)) {
        lastmodmu = zw_alloc(k + 1);
        zw_fromdigits(lastmodmu, k + 1, mu.digits, mu.len);
    }
    if (made)
        zrelease(mu);
    return lastmodmu;
}

static bool nonpositive(ZVALUE m) {
    return m.sign || ziszero(m);
}

// A value that is known to lie below m (fewer digits, or as many with a smaller top digit).
static bool plainlybelow(ZVALUE a, ZVALUE m) {
    // The test compares magnitudes only and is a sufficient test, not an exact one. With equal
    // lengths and equal top digits it answers false even when a < m.
    return a.len < m.len || (a.len == m.len && a.digits[a.len - 1] < m.digits[m.len - 1]);
}

void zsquaremod(ZVALUE z, ZVALUE m, ZVALUE *res) {
    if (nonpositive(m))
        math_error("Mod of non-positive integer");
    if (ziszero(z) || zisunit(m)) {
        *res = _zero_;
        return;
    }
    if (m.len == 1) {
        HALF d = m.digits[0];
        FULL v;
        // For a d that is not a power of two, z is reduced first, so g < d < 2^32 and g*g fits in
        // a FULL. For d = 2^j, z^2 mod 2^j depends only on the low digit, and the sign does not
        // matter. Example: d = 8, low digit 13 gives 169 & 7 = 1.
        if (d & (d - 1)) {
            FULL g = (FULL)zmodi(z, (long)d);
            v = g * g % d;
        } else {
            v = ((FULL)z.digits[0] * z.digits[0]) & (d - 1);
        }
        utoz(v, res);
        return;
    }
    ZVALUE sq;
    zsquare(z, &sq);
    // A square already below m is returned as it is, with no copy.
    if (plainlybelow(sq, m)) {
        *res = sq;
        return;
    }
    zmod(sq, m, res, 0);
    zrelease(sq);
}

// Gives the residue of least magnitude, x or x - m. In a tie (x = m/2) the positive one is chosen.
void zminmod(ZVALUE z, ZVALUE m, ZVALUE *res) {
    if (nonpositive(m))
        math_error("Mod of non-positive integer");
    if (ziszero(z) || zisunit(m)) {
        *res = _zero_;
        return;
    }
    if (m.len == 1 && m.digits[0] == 2) {
        *res = zisodd(z) ? _one_ : _zero_;
        return;
    }
    // With at least two fewer digits, |z| < B^(m.len-2) <= m/B, well below m/2, so z, negative or
    // not, is already the answer.
    if (z.len < m.len - 1) {
        zcopy(z, res);
        return;
    }
    ZVALUE x;
    int sign;
    bool made = false;
    int rel = zabsrel(z, m);
    if (rel == 0) {
        *res = _zero_;
        return;
    }
    if (rel < 0) {
        // These are z's digits lent as |z|; made stays false so they are never released here.
        x = ZVALUE{z.digits, z.len, 0};
        sign = z.sign;
    } else {
        zmod(z, m, &x, 0);
        made = true;
        sign = 0;
        if (x.len < m.len - 1) {
            *res = x;
            return;
        }
    }
    ZVALUE y;
    zsub(m, x, &y);
    rel = zrel(x, y);
    if (rel < 0) {
        zrelease(y);
        if (made) {
            *res = x;
        } else {
            zcopy(z, res);
        }
        return;
    }
    if (made)
        zrelease(x);
    // For x > m - x, the answer is x - m, so y takes the sign opposite to the working sign. For a
    // negative z with |z| < m this gives m - |z|, which is positive.
    if (rel > 0 && !ziszero(y))
        y.sign = !sign;
    *res = y;
}

int zcmpmod(ZVALUE a, ZVALUE b, ZVALUE m) {
    if (nonpositive(m))
        math_error("Non-positive modulus in zcmpmod");
    // Modulo 2 only parities matter, and a sign does not change one.
    if (m.len == 1 && m.digits[0] == 2)
        return (int)((a.digits[0] + b.digits[0]) & 1);
    if (a.sign == b.sign && a.len == b.len && a.digits[0] == b.digits[0] && !zcmp(a, b))
        return 0;
    ZVALUE ta = _zero_, tb = _zero_;  // values made here, released at the end
    // Two negatives are congruent exactly when their magnitudes are. a and b are copies, so
    // clearing their signs is local.
    if (a.sign && b.sign) {
        a.sign = b.sign = 0;
    } else {
        // Adding m to a negative value whose magnitude is plainly below m gives a non-negative
        // representative of the same class.
        if (a.sign && plainlybelow(a, m)) {
            zadd(a, m, &ta);
            a = ta;
        }
        if (b.sign && plainlybelow(b, m)) {
            zadd(b, m, &tb);
            b = tb;
        }
    }
    int result;
    if (!zcmp(a, b)) {
        result = 0;
    } else if (!a.sign && !b.sign && zrel(a, m) < 0 && zrel(b, m) < 0) {
        result = 1;
    } else {
        ZVALUE d;
        zsub(a, b, &d);
        d.sign = 0;
        int rel = zrel(d, m);
        // Once signs are dropped, |a - b| strictly between 0 and m cannot be a multiple of m. Only
        // when |a - b| exceeds m is the division needed.
        if (rel < 0) {
            result = 1;
        } else if (rel == 0) {
            result = 0;
        } else {
            ZVALUE r;
            zmod(d, m, &r, 0);
            result = !ziszero(r);
            zrelease(r);
        }
        zrelease(d);
    }
    zrelease(ta);
    zrelease(tb);
    return result;
}

// res = base^e mod m through the limb kernels; base is reduced, e > 0.
static void limbpower(ZWKIND kind, ZVALUE base, ZVALUE e, ZVALUE m, const LIMB *mu,
                      ZVALUE *res) {
    LEN k = zw_limbs(m.len);
    HALF *d = zw_resultdigits(k);
    // A single allocation holds the k-limb modulus and base. bl is both the input and the output
    // of zw_power.
    LIMB *mem = zw_alloc(2 * (int64_t)k);
    LIMB *ml = mem, *bl = mem + k;
    zw_fromdigits(ml, k, m.digits, m.len);
    zw_fromdigits(bl, k, base.digits, base.len);
    zw_power(kind, bl, bl, ml, mu, k, e);
    zw_finish(d, bl, k, res);
    free(mem);
}

void zpowermod(ZVALUE z, ZVALUE e, ZVALUE m, ZVALUE *res) {
    if (nonpositive(m))
        math_error("Non-positive modulus in zpowermod");
    if (e.sign)
        math_error("Negative power in zpowermod");
    // The modulus-1 test comes before the zero-exponent test, so z^0 mod 1 is 0, while 0^0 with m
    // > 1 is 1.
    if ((ziszero(z) && !ziszero(e)) || zisunit(m)) {
        *res = _zero_;
        return;
    }
    if (ziszero(e)) {
        *res = _one_;
        return;
    }
    if (m.len == 1 && m.digits[0] == 2) {
        *res = zisodd(z) ? _one_ : _zero_;
        return;
    }
    // Covers 1^e and (-1)^even. (-1)^odd continues and reduces to m - 1.
    if (zisone(z) || (zisunit(z) && z.sign && ziseven(e))) {
        *res = _one_;
        return;
    }
    ZVALUE base = z;
    bool made = false;
    // Floor rounding with m > 0 puts base in [0, m). Example: z = -3, m = 7 gives 4.
    if (z.sign || zabsrel(z, m) >= 0) {
        zmod(z, m, &base, 0);
        made = true;
    }
    // e > 0 here, so a reduced base of 0 or 1 is its own power.
    if (zisunit(base) || ziszero(base)) {
        *res = zisunit(base) ? _one_ : _zero_;
        if (made)
            zrelease(base);
        return;
    }
    const CONFIG *c = curconf();
    LEN len = m.len;
    // pow2 is tested first, so a long odd modulus uses Barrett, not REDC. The REDC record survives
    // between calls and is rebuilt only when the modulus changes.
    if (len >= c->pow2) {
        zlastmod(m);
        const LIMB *mu = lastmodlimbmu(zw_limbs(len));
        limbpower(mu ? ZW_BARRETT : ZW_DIVIDE, base, e, m, mu, res);
    } else if (len < c->redc2 && zisodd(m)) {
        if (powermodredc && zcmp(powermodredc->modulus, m)) {
            zredcfree(powermodredc);
            powermodredc = nullptr;
        }
        if (!powermodredc)
            powermodredc = zredcalloc(m);
        ZVALUE enc, pow;
        zredcencode(powermodredc, base, &enc);
        zredcpower(powermodredc, enc, e, &pow);
        zrelease(enc);
        zredcdecode(powermodredc, pow, res);
        zrelease(pow);
    } else {
        limbpower(ZW_DIVIDE, base, e, m, nullptr, res);
    }
    if (made)
        zrelease(base);
}

// Reduces a non-negative z of at most twice lastmod's digits modulo lastmod, in place,
// by a Barrett quotient estimate from lastmodinv and at most two corrections.
void zmod5(ZVALUE *zp) {
    if (!havelastmod)
        math_error("Bad call to zmod5!!!");
    ZVALUE z = *zp;
    // z is taken as non-negative, and a value already below the modulus is left untouched.
    if (zrel(z, lastmod) < 0)
        return;
    LEN L = lastmod.len, n = z.len;
    if (n - L > L)
        math_error("Bad call to zmod5!!!");
    // q = floor(floor(z / B^(L-1)) * floor(lastmodinv / B^(2L-n)) / B^(n-L+1))
    ZVALUE q = _zero_, prod;
    // The quotient uses only floor(z/B^(L-1)) and lastmodinv without its low 2L-n digits. Example:
    // L = 2, n = 3 gives drop = 1, top = digits 1..2 and cut = 2.
    LEN drop = 2 * L - n;
    ZVALUE top = {z.digits + (L - 1), n - L + 1, 0};
    ZVALUE inv = {lastmodinv.digits + drop, lastmodinv.len - drop, 0};
    inv.len = zk_normlen(inv.digits, inv.len);
    zmul(top, inv, &prod);
    LEN cut = n - L + 1;
    HALF *qd = nullptr;
    if (prod.len > cut) {
        q.len = prod.len - cut;
        qd = prod.digits + cut;
    }
    LEN w = n == L ? L : L + 1;  // the remainder fits in w digits
    // The subtraction writes into z's digits in place, and a shared constant must never be
    // written.
    if (zisshared(z.digits)) {
        // Never write into the shared constants: work on a private copy.
        HALF *d = alloc(n);
        memcpy(d, z.digits, (size_t)n * sizeof(HALF));
        z.digits = d;
    }
    if (qd) {
        // z -= q * lastmod over the low w digits only.
        HALF *p = alloc(w);
        memset(p, 0, (size_t)w * sizeof(HALF));
        // Row i adds qd[i]*lastmod shifted by i digits, truncated at w. With a full row, the carry
        // lands at i+L, which earlier rows never touched, so it cannot overflow.
        for (LEN i = 0; i < q.len && i < w; i++) {
            LEN cnt = w - i < L ? w - i : L;
            HALF carry = zk_addmul_1(p + i, lastmod.digits, cnt, qd[i]);
            if (i + cnt < w)
                p[i + cnt] += carry;
        }
        // q*lastmod <= z, so working modulo B^w is exact while the difference fits in w digits.
        // z's digits above w are dropped.
        zk_sub(z.digits, z.digits, w, p, w);
        free(p);
        z.len = zk_normlen(z.digits, w);
    }
    zrelease(prod);
    for (int subs = 0; zabsrel(z, lastmod) >= 0; subs++) {
        if (subs == 2) {
            *zp = z;
            math_error("Too many subtractions in zmod5");
        }
        zk_sub(z.digits, z.digits, z.len, lastmod.digits, lastmod.len);
        z.len = zk_normlen(z.digits, z.len);
    }
    *zp = z;
}

void zhnrmod(ZVALUE v, ZVALUE h, ZVALUE n, ZVALUE r, ZVALUE *res) {
    if (h.sign || ziszero(h))
        math_error("h must be > 0");
    if (n.sign || ziszero(n))
        math_error("n must be > 0");
    if (n.len > 1 || n.digits[0] >= TOPHALF)
        math_error("n must be < 2^31");
    if (r.len > 1 || r.digits[0] > 1)
        math_error("r must be -1, 0 or 1");
    long rv = r.sign ? -(long)r.digits[0] : (long)r.digits[0];

    // Powers of two in h move into the exponent: h*2^n + r = hh*2^bits + r with hh odd. Example: h
    // = 12, n = 3 gives k = 2, hh = 3, bits = 5.
    long k = zlowbit(h);
    long bits = (long)n.digits[0] + k;
    ZVALUE hh;  // odd part of h
    zshift(h, -k, &hh);
    ZVALUE mod;  // hh * 2^bits + r
    {
        ZVALUE t, rr;
        zshift(hh, bits, &t);
        itoz(rv, &rr);
        zadd(t, rr, &mod);
        zrelease(t);
        zrelease(rr);
    }
    // A modulus of at most two digits with the top bit clear fits a long, so zmodi gives the
    // result directly.
    if (mod.len == 1 || (mod.len == 2 && !(mod.digits[1] & TOPHALF))) {
        long mv = ztoi(mod);
        itoz(zmodi(v, mv), res);
        zrelease(hh);
        zrelease(mod);
        return;
    }
    bool hone = zisone(hh);
    ZVALUE t;
    zcopy(v, &t);
    // hh*2^bits is congruent to -r, so q*2^bits with q = qq*hh + qr becomes qr*2^bits - r*qq. Each
    // pass shrinks |t| until it is at most the modulus.
    do {
        if (ziszero(t) || zhighbit(t) + 1 < bits)
            break;
        // |t| = q * 2^bits + lo, both carrying t's sign
        ZVALUE q, lo;
        zshift(t, -bits, &q);
        {
            ZVALUE qs;
            zshift(q, bits, &qs);
            zsub(t, qs, &lo);
            zrelease(qs);
        }
        ZVALUE nt;
        if (hone) {
            if (rv == 1)
                zsub(lo, q, &nt);
            else if (rv == 0)
                zcopy(lo, &nt);
            else
                zadd(lo, q, &nt);
        } else {
            ZVALUE qq, qr, hi, sum;
            zdiv(q, hh, &qq, &qr, 0);
            zshift(qr, bits, &hi);
            zadd(lo, hi, &sum);
            if (rv == 1)
                zsub(sum, qq, &nt);
            else if (rv == 0)
                zcopy(sum, &nt);
            else
                zadd(sum, qq, &nt);
            zrelease(qq);
            zrelease(qr);
            zrelease(hi);
            zrelease(sum);
        }
        zrelease(q);
        zrelease(lo);
        zrelease(t);
        t = nt;
    } while (zabsrel(t, mod) > 0);
    // A negative t with |t| <= mod is moved into [0, mod), and t equal to mod becomes 0.
    if (t.sign) {
        ZVALUE s;
        zadd(t, mod, &s);
        zrelease(t);
        t = s;
    } else if (!zcmp(t, mod)) {
        zrelease(t);
        t = _zero_;
    }
    zrelease(hh);
    zrelease(mod);
    *res = t;
}

} // namespace velk
