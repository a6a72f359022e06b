// 64-bit limb kernels for modular powering: schoolbook products and squares,
// Montgomery, Barrett and division remainders, and the fixed 4-bit window.
// Nothing here allocates inside a power's loop: one scratch block per call.
#include "integer/zwide.h"

#include <cstdlib>
#include <cstring>

namespace velk {

typedef unsigned __int128 DLIMB;

void zw_fromdigits(LIMB *r, LEN k, const HALF *d, LEN n) {
    LEN i = 0;
    for (; 2 * i + 1 < n; i++)
        r[i] = (LIMB)d[2 * i] | ((LIMB)d[2 * i + 1] << 32);
    if (2 * i < n) {
        r[i] = d[2 * i];
        i++;
    }
    for (; i < k; i++)
        r[i] = 0;
}

LEN zw_todigits(HALF *d, const LIMB *r, LEN k) {
    for (LEN i = 0; i < k; i++) {
        d[2 * i] = (HALF)r[i];
        d[2 * i + 1] = (HALF)(r[i] >> 32);
    }
    LEN n = 2 * k;
    while (n > 1 && d[n - 1] == 0)
        n--;
    return n;
}

void zw_finish(HALF *d, const LIMB *r, LEN k, ZVALUE *res) {
    res->len = zw_todigits(d, r, k);
    res->sign = 0;
    if (res->len == 1 && d[0] <= 1) {
        res->digits = d[0] ? _oneval_ : _zeroval_;
        free(d);
    } else {
        res->digits = d;
    }
}

LIMB *zw_alloc(int64_t n) {
    if (n < 1)
        n = 1;
    if (n > (int64_t)MAXLEN * 8)
        math_error("Not enough memory");
    LIMB *p = (LIMB *)malloc((size_t)n * sizeof(LIMB));
    if (p == nullptr)
        math_error("Not enough memory");
    return p;
}

LIMB zw_minv(LIMB m0) {
    LIMB x = m0;  // correct to 3 bits for odd m0; each step doubles that
    for (int i = 0; i < 5; i++)
        x *= 2 - m0 * x;
    return (LIMB)0 - x;
}

// ---- span kernels

static inline LIMB mul_1(LIMB *r, const LIMB *a, LEN n, LIMB b) {
    LIMB c = 0;
#pragma GCC unroll 4
    for (LEN i = 0; i < n; i++) {
        DLIMB t = (DLIMB)a[i] * b + c;
        r[i] = (LIMB)t;
        c = (LIMB)(t >> 64);
    }
    return c;
}

static inline LIMB addmul_1(LIMB *r, const LIMB *a, LEN n, LIMB b) {
    LIMB c = 0;
#pragma GCC unroll 4
    for (LEN i = 0; i < n; i++) {
        DLIMB t = (DLIMB)a[i] * b + r[i] + c;
        r[i] = (LIMB)t;
        c = (LIMB)(t >> 64);
    }
    return c;
}

static inline LIMB add_n(LIMB *r, const LIMB *a, const LIMB *b, LEN n) {
    LIMB c = 0;
    for (LEN i = 0; i < n; i++) {
        DLIMB t = (DLIMB)a[i] + b[i] + c;
        r[i] = (LIMB)t;
        c = (LIMB)(t >> 64);
    }
    return c;
}

static inline LIMB sub_n(LIMB *r, const LIMB *a, const LIMB *b, LEN n) {
    LIMB borrow = 0;
    for (LEN i = 0; i < n; i++) {
        LIMB ai = a[i], bi = b[i];
        LIMB d = ai - bi;
        LIMB b1 = ai < bi;
        r[i] = d - borrow;
        borrow = b1 | (d < borrow);
    }
    return borrow;
}

static inline int cmp_n(const LIMB *a, const LIMB *b, LEN n) {
    for (LEN i = n; i-- > 0;)
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    return 0;
}

// a -= m when a (k limbs plus the bits `over` above them) is not below m.
static inline void condsub(LIMB *a, LIMB over, const LIMB *m, LEN k) {
    if (over || cmp_n(a, m, k) >= 0)
        sub_n(a, a, m, k);
}

void zw_mul(LIMB *r, const LIMB *a, const LIMB *b, LEN k) {
    r[k] = mul_1(r, a, k, b[0]);
    for (LEN i = 1; i < k; i++)
        r[k + i] = addmul_1(r + i, a, k, b[i]);
}

void zw_sqr(LIMB *r, const LIMB *a, LEN k) {
    if (k == 1) {
        DLIMB s = (DLIMB)a[0] * a[0];
        r[0] = (LIMB)s;
        r[1] = (LIMB)(s >> 64);
        return;
    }
    // Cross products once, at r[1 .. 2k-1).
    r[0] = 0;
    r[k] = mul_1(r + 1, a + 1, k - 1, a[0]);
    for (LEN i = 1; i < k - 1; i++)
        r[k + i] = addmul_1(r + 2 * i + 1, a + i + 1, k - 1 - i, a[i]);
    r[2 * k - 1] = 0;
    // Double them and add the squares in one pass.
    LIMB hb = 0, c = 0;
    for (LEN i = 0; i < k; i++) {
        DLIMB s = (DLIMB)a[i] * a[i];
        LIMB lo = r[2 * i], hi = r[2 * i + 1];
        LIMB d0 = (lo << 1) | hb;
        LIMB d1 = (hi << 1) | (lo >> 63);
        hb = hi >> 63;
        DLIMB t = (DLIMB)d0 + (LIMB)s + c;
        r[2 * i] = (LIMB)t;
        t = (DLIMB)d1 + (LIMB)(s >> 64) + (LIMB)(t >> 64);
        r[2 * i + 1] = (LIMB)t;
        c = (LIMB)(t >> 64);
    }
}

// ---- reductions

// Full Montgomery reduction by 2^(64k): the carry of step i waits in t[i] (which the
// step has cleared) and all of them are added in one pass at the end.
static inline void redc_full(LIMB *r, LIMB *t, const LIMB *m, LEN k, LIMB minv) {
    for (LEN i = 0; i < k; i++) {
        LIMB q = t[i] * minv;
        t[i] = addmul_1(t + i, m, k, q);
    }
    LIMB over = add_n(r, t + k, t, k);
    condsub(r, over, m, k);
}

void zw_redc(LIMB *r, LIMB *t, const LIMB *m, LEN k, LIMB minv, LEN s, int h) {
    if (s == k && !h) {
        redc_full(r, t, m, k, minv);
        return;
    }
    t[2 * k] = 0;
    for (LEN i = 0; i < s; i++) {
        LIMB q = t[i] * minv;
        LIMB c = addmul_1(t + i, m, k, q);
        for (LEN j = i + k; c && j <= 2 * k; j++) {
            t[j] += c;
            c = t[j] < c;
        }
    }
    LIMB over;
    if (h) {
        LIMB q = (HALF)((HALF)t[s] * (HALF)minv);
        LIMB c = addmul_1(t + s, m, k, q);
        for (LEN j = s + k; c && j <= 2 * k; j++) {
            t[j] += c;
            c = t[j] < c;
        }
        // t[s] now ends in 32 zero bits: shift the value down by them.
        for (LEN i = 0; i < k; i++)
            r[i] = (t[s + i] >> 32) | (t[s + i + 1] << 32);
        over = t[s + k] >> 32;
    } else {
        memmove(r, t + s, (size_t)k * sizeof(LIMB));
        over = t[s + k];
    }
    condsub(r, over, m, k);
}

namespace {

// One reduction strategy of the window: mul and sqr leave a value below m in r
// (r may alias an operand). t is 2k + 2 limbs of scratch for the product.
struct Mont {
    const LIMB *m;
    LEN k;
    LIMB minv;
    LIMB *t;
    void reduce(LIMB *r) { redc_full(r, t, m, k, minv); }
};

// Barrett (quotient estimate from mu = floor(2^(128k) / m)); q is k + 1 limbs and
// w 2k + 2 limbs of scratch besides t.
struct Barrett {
    const LIMB *m;
    LEN k;
    const LIMB *mu;
    LIMB *t, *w;
    void reduce(LIMB *r) {
        // q3 = floor(floor(t / B^(k-1)) * mu / B^(k+1)), from the partial products
        // that reach limb k-1 and up; it falls short of floor(t / m) by a few at most.
        const LIMB *q1 = t + (k - 1);
        memset(w, 0, (size_t)(2 * k + 2) * sizeof(LIMB));
        for (LEN i = 0; i <= k; i++) {
            LEN j0 = i >= k - 1 ? 0 : k - 1 - i;
            w[i + k + 1] = addmul_1(w + i + j0, mu + j0, k + 1 - j0, q1[i]);
        }
        const LIMB *q3 = w + k + 1;
        // r' = (t - q3*m) mod B^(k+1), built in t's low limbs.
        LIMB *p = w;  // low k + 1 limbs of q3 * m, below q3 in w
        p[k] = mul_1(p, m, k, q3[0]);
        for (LEN i = 1; i <= k; i++)
            if (q3[i])
                addmul_1(p + i, m, k + 1 - i, q3[i]);
        sub_n(t, t, p, k + 1);
        while (t[k] || cmp_n(t, m, k) >= 0) {
            LIMB b = sub_n(t, t, m, k);
            t[k] -= b;
        }
        memcpy(r, t, (size_t)k * sizeof(LIMB));
    }
};

// Schoolbook remainder with the divisor shifted to set its top bit; u is 2k + 1
// limbs of scratch besides t.
struct Divide {
    const LIMB *m;  // normalised divisor
    LEN k;
    int shift;
    LIMB *t, *u;
    void reduce(LIMB *r) {
        if (shift) {
            u[2 * k] = t[2 * k - 1] >> (64 - shift);
            for (LEN i = 2 * k - 1; i > 0; i--)
                u[i] = (t[i] << shift) | (t[i - 1] >> (64 - shift));
            u[0] = t[0] << shift;
        } else {
            memcpy(u, t, (size_t)(2 * k) * sizeof(LIMB));
            u[2 * k] = 0;
        }
        LIMB d1 = m[k - 1], d0 = k > 1 ? m[k - 2] : 0;
        for (LEN j = k; j >= 0; j--) {
            LIMB *uj = u + j;
            LIMB top = uj[k], next = uj[k - 1];
            LIMB below = k > 1 ? uj[k - 2] : 0;
            // Estimate from the top two limbs, refined by the third: at most one too big.
            LIMB qhat, rhat;
            bool big = false;
            if (top >= d1) {  // top == d1, since the running remainder is below m
                qhat = ~(LIMB)0;
                rhat = next + d1;
                big = rhat < d1;
            } else {
                DLIMB num = ((DLIMB)top << 64) | next;
                qhat = (LIMB)(num / d1);
                rhat = (LIMB)(num % d1);
            }
            while (!big && (DLIMB)qhat * d0 > (((DLIMB)rhat << 64) | below)) {
                qhat--;
                rhat += d1;
                big = rhat < d1;
            }
            // uj[0..k] -= qhat * m, adding m back once when that went below zero.
            LIMB c = 0, borrow = 0;
            for (LEN i = 0; i < k; i++) {
                DLIMB p = (DLIMB)qhat * m[i] + c;
                c = (LIMB)(p >> 64);
                LIMB lo = (LIMB)p;
                LIMB x = uj[i];
                LIMB d = x - lo;
                LIMB b1 = x < lo;
                uj[i] = d - borrow;
                borrow = b1 | (d < borrow);
            }
            LIMB sub = c + borrow;  // c <= 2^64 - 2, so no overflow
            if (top < sub)
                add_n(uj, uj, m, k);
            uj[k] = 0;
        }
        if (shift) {
            for (LEN i = 0; i < k - 1; i++)
                r[i] = (u[i] >> shift) | (u[i + 1] << (64 - shift));
            r[k - 1] = u[k - 1] >> shift;
        } else {
            memcpy(r, u, (size_t)k * sizeof(LIMB));
        }
    }
};

template <class RED>
struct Ops {
    RED &red;
    LEN k;
    void mul(LIMB *r, const LIMB *a, const LIMB *b) {
        zw_mul(red.t, a, b, k);
        red.reduce(r);
    }
    void sqr(LIMB *r, const LIMB *a) {
        zw_sqr(red.t, a, k);
        red.reduce(r);
    }
};

// The fixed 4-bit window. Entry 0 (one) is never multiplied in, so it is not kept;
// the accumulator starts as "one" and takes its first factor by copying.
template <class OPS>
void window(OPS &ops, LIMB *res, const LIMB *base, ZVALUE e, LIMB *table) {
    LEN k = ops.k;
    LIMB *entry[16];
    bool filled[16] = {};
    for (int i = 0; i < 16; i++)
        entry[i] = table + (size_t)i * k;
    memcpy(entry[1], base, (size_t)k * sizeof(LIMB));
    filled[1] = true;

    // A power-of-two entry is the square of the one below it, stored once.
    auto fillpow = [&](int j) {
        for (int p = 2; p <= j; p <<= 1)
            if (!filled[p]) {
                ops.sqr(entry[p], entry[p / 2]);
                filled[p] = true;
            }
    };
    auto fill = [&](int n) {
        if (filled[n])
            return;
        if ((n & (n - 1)) == 0) {
            fillpow(n);
            return;
        }
        const LIMB *run = (n & 1) ? entry[1] : nullptr;
        for (int j = 2; j <= 8 && j <= n; j <<= 1) {
            fillpow(j);
            if (n & j) {
                if (run)
                    ops.mul(entry[n], run, entry[j]);
                else
                    memcpy(entry[n], entry[j], (size_t)k * sizeof(LIMB));
                run = entry[n];
            }
        }
        filled[n] = true;
    };

    bool one = true;
    LIMB *acc = res;
    HALF top = e.digits[e.len - 1];
    int shift = 28;
    while (shift > 0 && (top >> shift) == 0)
        shift -= 4;
    for (LEN d = e.len - 1; d >= 0; d--) {
        HALF digit = e.digits[d];
        for (; shift >= 0; shift -= 4) {
            int n = (int)((digit >> shift) & 15);
            if (n) {
                fill(n);
                if (one)
                    memcpy(acc, entry[n], (size_t)k * sizeof(LIMB));
                else
                    ops.mul(acc, acc, entry[n]);
                one = false;
            }
            if ((d > 0 || shift > 0) && !one)
                for (int s = 0; s < 4; s++)
                    ops.sqr(acc, acc);
        }
        shift = 28;
    }
}

} // namespace

void zw_power(ZWKIND kind, LIMB *res, const LIMB *base, const LIMB *m, const LIMB *mu,
              LEN k, ZVALUE e) {
    // table (16k) | t (2k+2) | w or u (2k+2) | normalised divisor (k) | base copy (k)
    int64_t kk = k;
    LIMB *mem = zw_alloc(16 * kk + 2 * (2 * kk + 2) + 2 * kk);
    LIMB *table = mem;
    LIMB *t = table + 16 * kk;
    LIMB *w = t + 2 * kk + 2;
    LIMB *nm = w + 2 * kk + 2;
    LIMB *b = nm + kk;
    memcpy(b, base, (size_t)k * sizeof(LIMB));
    switch (kind) {
    case ZW_MONT: {
        Mont red{m, k, zw_minv(m[0]), t};
        Ops<Mont> ops{red, k};
        window(ops, res, b, e, table);
        break;
    }
    case ZW_BARRETT: {
        Barrett red{m, k, mu, t, w};
        Ops<Barrett> ops{red, k};
        window(ops, res, b, e, table);
        break;
    }
    case ZW_DIVIDE: {
        int sh = __builtin_clzll(m[k - 1]);
        if (sh) {
            for (LEN i = k - 1; i > 0; i--)
                nm[i] = (m[i] << sh) | (m[i - 1] >> (64 - sh));
            nm[0] = m[0] << sh;
        } else {
            memcpy(nm, m, (size_t)k * sizeof(LIMB));
        }
        Divide red{nm, k, sh, t, w};
        Ops<Divide> ops{red, k};
        window(ops, res, b, e, table);
        break;
    }
    }
    free(mem);
}

} // namespace velk
