// pmodm127: 2^(2^127 - 1) modulo a positive integer, by repeated squaring with a
// Barrett reduction whose reciprocal is cached here, apart from the modular
// arithmetic's own cache. The squarings run on the integer layer's kernels, as
// its own modular powers do.
#include "builtins/custom/custom.h"
#include "integer/zkernel.h"
#include "integer/zwide.h"

#include <cstdlib>
#include <cstring>

namespace velk {

ZVALUE pmodm127_lastmod = {_zeroval_, 1, 0};
ZVALUE pmodm127_lastmodinv = {_zeroval_, 1, 0};
int pmodm127_havelastmod = 0;

// The reciprocal as the limb reduction takes it, floor(2^(128k) / modulus) in
// k + 1 limbs for a modulus of k limbs; null when that needs more limbs (the
// modulus a power of 2^64). Made and dropped with the cache.
static LIMB *pmodm127_mu = nullptr;

// 2^255, never written.
static HALF p255digits[8] = {0, 0, 0, 0, 0, 0, 0, 0x80000000};
static const ZVALUE p255 = {p255digits, 8, 0};

// Like the modular arithmetic's Barrett reduction, on pmodm127's cache; a value
// below the modulus is left alone, and one of more than twice the modulus's
// digits is divided instead.
void zmod5_or_zmod(ZVALUE *zp) {
    if (!pmodm127_havelastmod)
        math_error("Bad call to zmod5_or_zmod!!!");
    ZVALUE z = *zp;
    const ZVALUE m = pmodm127_lastmod, inv = pmodm127_lastmodinv;
    if (zrel(z, m) < 0)
        return;
    LEN L = m.len, n = z.len;
    if (n > 2 * L) {
        ZVALUE r;
        zmod(z, m, &r, 0);
        zrelease(z);
        *zp = r;
        return;
    }
    if (zisshared(z.digits)) {
        // Never written in place: a private copy (zcopy would share it again).
        HALF *d = alloc(n);
        memcpy(d, z.digits, size_t(n) * sizeof(HALF));
        z.digits = d;
    }
    // q = floor(floor(z / B^(L-1)) * floor(inv / B^(2L-n)) / B^(n-L+1)) is at
    // most two below the true quotient, so z - q m is below 3m < B^(L+1) and
    // its low digits are enough. Both factors are views into z and inv.
    LEN drop = 2 * L - n;
    ZVALUE top = {z.digits + (L - 1), n - L + 1, 0};
    ZVALUE invtop = {inv.digits + drop, zk_normlen(inv.digits + drop, inv.len - drop), 0};
    ZVALUE prod, qm;
    zmul(top, invtop, &prod);
    LEN cut = n - L + 1;
    LEN w = n == L ? L : L + 1;
    if (prod.len > cut) {
        ZVALUE q = {prod.digits + cut, prod.len - cut, 0};
        zmul(q, m, &qm);
        zk_sub(z.digits, z.digits, w, qm.digits, qm.len < w ? qm.len : w);
        zrelease(qm);
        z.len = zk_normlen(z.digits, w);
    }
    zrelease(prod);
    for (int subs = 0; zrel(z, m) >= 0; subs++) {
        if (subs == 2) {
            *zp = z;
            math_error("Too many subtractions in zmod5_or_zmod");
        }
        zk_sub(z.digits, z.digits, z.len, m.digits, m.len);
        z.len = zk_normlen(z.digits, z.len);
    }
    *zp = z;
}

// A new modulus replaces the cached one, reciprocals and all.
static void pmodm127_cache(ZVALUE q) {
    if (pmodm127_havelastmod && zcmp(pmodm127_lastmod, q) == 0)
        return;
    if (pmodm127_havelastmod) {
        pmodm127_havelastmod = 0;
        zrelease(pmodm127_lastmod);
        zrelease(pmodm127_lastmodinv);
        pmodm127_lastmod = pmodm127_lastmodinv = _zero_;
        free(pmodm127_mu);
        pmodm127_mu = nullptr;
    }
    ZVALUE p, inv, copy;
    zbitvalue(64L * q.len, &p);
    zquo(p, q, &inv, 0);
    zrelease(p);
    zcopy(q, &copy);
    pmodm127_lastmod = copy;
    pmodm127_lastmodinv = inv;
    pmodm127_havelastmod = 1;

    // With an even digit count the limb reciprocal is the same number.
    LEN k = zw_limbs(q.len);
    ZVALUE mu = inv;
    if (q.len % 2) {
        zbitvalue(128L * k, &p);
        zquo(p, q, &mu, 0);
        zrelease(p);
    }
    if (mu.len <= 2 * (k + 1)) {
        pmodm127_mu = zw_alloc(k + 1);
        zw_fromdigits(pmodm127_mu, k + 1, mu.digits, mu.len);
    }
    if (mu.digits != inv.digits)
        zrelease(mu);
}

// r = 2^(2e + 1) mod m from r = 2^e mod m, each step as the ZVALUE operations
// give it; for the moduli the limb loop cannot take.
static ZVALUE pmodm127_digits(ZVALUE r) {
    for (int i = 0; i < 119; i++) {
        ZVALUE sq;
        zmod5_or_zmod(&r);
        zsquare(r, &sq);
        zrelease(r);
        zshift(sq, 1, &r);
        zrelease(sq);
    }
    zmod5_or_zmod(&r);
    return r;
}

// The same steps over limbs, with no allocation inside the loop: square, reduce
// (Barrett), then double and subtract the modulus once when that reaches it.
static void pmodm127_limbs(ZVALUE r, ZVALUE *res) {
    const ZVALUE m = pmodm127_lastmod;
    LEN k = zw_limbs(m.len);
    bool split = k >= curconf()->sq2;
    size_t need = split ? zl_mul_need(k, k) : 0;
    HALF *d = zw_resultdigits(k);
    LIMB *ml = zw_alloc(int64_t(k) * 6 + 4 + int64_t(need));
    LIMB *rl = ml + k, *t = rl + k, *w = t + 2 * k + 1, *ws = w + 2 * k + 2;
    zw_fromdigits(ml, k, m.digits, m.len);
    zw_fromdigits(rl, k, r.digits, r.len);
    for (int i = 0; i < 119; i++) {
        if (split)
            zl_mul(t, rl, k, rl, k, ws, ws + need);
        else
            zl_sqr_basecase(t, rl, k);
        zw_barrett(rl, t, ml, pmodm127_mu, k, w);
        if (zl_lshift(rl, rl, k, 1) || zl_cmp(rl, ml, k) >= 0)
            zl_sub_n(rl, rl, ml, k);
    }
    zw_finish(d, rl, k, res);
    free(ml);
}

VALUE c_pmodm127(const char *, int, VALUE **vals) {
    VALUE *v = vals[0];
    if (v->type != V_RATIONAL)
        math_error("Non-numeric argument for pmodm127");
    NUMBER *q = v->v_num;
    if (!qisint(q))
        math_error("Non-integer argument for pmodm127");
    if (qisneg(q) || qiszero(q))
        math_error("argument for pmodm127 <= 0");
    pmodm127_cache(q->num);
    // Each step takes 2^e to 2^(2e + 1): from e = 2^8 - 1, 119 of them reach
    // e = 2^127 - 1.
    ZVALUE r;
    zcopy(p255, &r);
    if (pmodm127_mu != nullptr) {
        zmod5_or_zmod(&r);
        ZVALUE res;
        pmodm127_limbs(r, &res);
        zrelease(r);
        r = res;
    } else {
        r = pmodm127_digits(r);
    }
    VALUE res{};
    res.type = V_RATIONAL;
    res.v_num = qfromz(r);
    return res;
}

} // namespace velk
