// Integer division: quotient and remainder under the rounding bits, exact division,
// and division by a machine word.
#include "integer/zmath.h"
#include "integer/zkernel.h"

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

// q[0 .. n) = a / d from the top; returns the remainder. q may alias a.
static HALF divrem_1(HALF *q, const HALF *a, LEN n, HALF d) {
    FULL rem = 0;
    for (LEN i = n; i-- > 0;) {
        rem = (rem << 32) | a[i];
        q[i] = (HALF)(rem / d);
        rem %= d;
    }
    return (HALF)rem;
}

static HALF mod_1(const HALF *a, LEN n, HALF d) {
    FULL rem = 0;
    for (LEN i = n; i-- > 0;)
        rem = ((rem << 32) | a[i]) % d;
    return (HALF)rem;
}

// Long division of a (na digits) by the normalised b (nb >= 2 digits, na >= nb):
// q[0 .. na-nb] = floor(a/b), r[0 .. nb) = a mod b. One 32-bit quotient digit per
// step, estimated from the top of the partial remainder and corrected at most twice
// before the multiply-back, and once after it.
static void longdiv(const HALF *a, LEN na, const HALF *b, LEN nb, HALF *q, HALF *r) {
    int s = __builtin_clz(b[nb - 1]);
    HALF *w = alloc(zchecklen((int64_t)na + nb + 1));
    HALF *u = w, *v = w + na + 1;
    if (s) {
        for (LEN i = nb - 1; i > 0; i--)
            v[i] = (b[i] << s) | (b[i - 1] >> (32 - s));
        v[0] = b[0] << s;
        u[na] = a[na - 1] >> (32 - s);
        for (LEN i = na - 1; i > 0; i--)
            u[i] = (a[i] << s) | (a[i - 1] >> (32 - s));
        u[0] = a[0] << s;
    } else {
        memcpy(v, b, (size_t)nb * sizeof(HALF));
        memcpy(u, a, (size_t)na * sizeof(HALF));
        u[na] = 0;
    }
    const HALF vtop = v[nb - 1], vnext = v[nb - 2];
    for (LEN j = na - nb; j >= 0; j--) {
        FULL num = ((FULL)u[j + nb] << 32) | u[j + nb - 1];
        FULL qhat, rhat;
        if (u[j + nb] >= vtop) {
            // The estimate would reach B; B - 1 is at most two too large.
            qhat = BASE - 1;
            rhat = num - qhat * vtop;
        } else {
            qhat = num / vtop;
            rhat = num % vtop;
        }
        while (rhat < BASE && qhat * vnext > ((rhat << 32) | u[j + nb - 2])) {
            qhat--;
            rhat += vtop;
        }
        HALF borrow = zk_submul_1(u + j, v, nb, (HALF)qhat);
        HALF top = u[j + nb];
        u[j + nb] = top - borrow;
        if (top < borrow) {
            qhat--;
            u[j + nb] += zk_add(u + j, u + j, nb, v, nb);
        }
        q[j] = (HALF)qhat;
    }
    if (s) {
        for (LEN i = 0; i + 1 < nb; i++)
            r[i] = (u[i] >> s) | (u[i + 1] << (32 - s));
        r[nb - 1] = u[nb - 1] >> s;
    } else {
        memcpy(r, u, (size_t)nb * sizeof(HALF));
    }
    free(w);
}

// Magnitudes of a division: Q0 = floor(|a|/|b|) and R0 = |a| - Q0*|b| for a nonzero
// b, both fresh (or _zero_), with sign 0.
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
    LEN na = a.len - k, nb = b.len - k;
    HALF *qd = alloc(na - nb + 1);
    HALF *rd = alloc(b.len);
    memcpy(rd, a.digits, (size_t)k * sizeof(HALF));
    if (nb == 1) {
        if (bd[0] == 1) {
            memcpy(qd, ad, (size_t)na * sizeof(HALF));
            rd[k] = 0;
        } else {
            rd[k] = divrem_1(qd, ad, na, bd[0]);
        }
    } else {
        longdiv(ad, na, bd, nb, qd, rd + k);
    }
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

// Exact quotient by Hensel division from the low end: b's powers of two are divided
// out of both operands first, then each step clears the lowest digit of the working
// dividend. When b does not divide a the result is some integer, not a quotient.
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
    ZVALUE ao, bo;
    long t = zlowbit(b);
    zshift(ZVALUE{a.digits, a.len, 0}, -t, &ao);
    zshift(ZVALUE{b.digits, b.len, 0}, -t, &bo);
    if (ao.len < bo.len || ziszero(ao)) {
        zrelease(ao);
        zrelease(bo);
        *res = _zero_;
        return;
    }
    LEN nq = ao.len - bo.len + 1;
    HALF *q = alloc(nq);
    if (bo.len == 1) {
        if (bo.digits[0] == 1)
            memcpy(q, ao.digits, (size_t)nq * sizeof(HALF));
        else
            divrem_1(q, ao.digits, ao.len, bo.digits[0]);
    } else {
        // ao may be a shared constant only when it is 0 or 1, handled above or too short.
        HALF *w = ao.digits;
        HALF inv = zk_invert_odd(bo.digits[0]);
        for (LEN i = 0; i < nq; i++) {
            HALF g = w[i] * inv;
            q[i] = g;
            if (g == 0)
                continue;
            LEN span = std::min(bo.len, ao.len - i);
            HALF borrow = zk_submul_1(w + i, bo.digits, span, g);
            if (i + span < ao.len)
                zk_sub_1(w + i + span, w + i + span, ao.len - i - span, borrow);
        }
    }
    zrelease(ao);
    zrelease(bo);
    settrim(res, q, nq, sign);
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
        HALF r = divrem_1(q, z.digits, z.len, (HALF)un);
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
        HALF f = mod_1(z.digits, z.len, (HALF)n);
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
