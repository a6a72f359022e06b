// Modular powering over 64-bit limbs: digit conversion, Montgomery, Barrett and
// division remainders, and the fixed 4-bit window; the products are zlimb's.
// Nothing here allocates inside a power's loop: one scratch block per call.
#include "integer/zwide.h"
#include "integer/zkernel.h"

#include <cstdlib>
#include <cstring>

namespace velk {

void zw_fromdigits(LIMB *r, LEN k, const HALF *d, LEN n) {
    LEN used = zw_limbs(n);
    if (n > 0)
        zl_from_digits(r, d, n);
    if (k > used)
        memset(r + used, 0, (size_t)(k - used) * sizeof(LIMB));
}

void zw_finish(HALF *d, const LIMB *r, LEN k, ZVALUE *res) {
    zl_to_digits(d, r, 2 * k);
    res->len = zk_normlen(d, 2 * k);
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

// a -= m when a (k limbs plus the bits `over` above them) is not below m.
static inline void condsub(LIMB *a, LIMB over, const LIMB *m, LEN k) {
    if (over || zl_cmp(a, m, k) >= 0)
        zl_sub_n(a, a, m, k);
}

// ---- reductions

// Full Montgomery reduction by 2^(64k): the carry of step i waits in t[i] (which the
// step has cleared) and all of them are added in one pass at the end.
static inline void redc_full(LIMB *r, LIMB *t, const LIMB *m, LEN k, LIMB minv) {
    for (LEN i = 0; i < k; i++) {
        LIMB q = t[i] * minv;
        t[i] = zl_addmul_row(t + i, m, k, q);
    }
    LIMB over = zl_add_n(r, t + k, t, k);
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
        LIMB c = zl_addmul_row(t + i, m, k, q);
        zl_add_1(t + i + k, t + i + k, k + 1 - i, c);
    }
    LIMB over;
    if (h) {
        LIMB q = (HALF)((HALF)t[s] * (HALF)minv);
        LIMB c = zl_addmul_row(t + s, m, k, q);
        zl_add_1(t + s + k, t + s + k, k + 1 - s, c);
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

void zw_barrett(LIMB *r, LIMB *t, const LIMB *m, const LIMB *mu, LEN k, LIMB *w) {
    // q = floor(floor(t / B^(k-1)) * mu / B^(k+1)) from the partial products that
    // reach limb k-1 and up, a row per limb of mu; it falls short of floor(t / m) by
    // a few at most. Row j starts at limb max(j, k-1) of w and leaves its carry at
    // limb k+j+1, so w[k-1 .. 2k+1] is written before it is read.
    const LIMB *q1 = t + (k - 1);
    w[k + 1] = zl_mul_row(w + k - 1, q1 + k - 1, 2, mu[0]);
    for (LEN j = 1; j < k; j++) {
        LEN i0 = j >= k - 1 ? 0 : k - 1 - j;
        w[k + j + 1] = zl_addmul_row(w + i0 + j, q1 + i0, k + 1 - i0, mu[j]);
    }
    // The top limb of mu is 1 for a modulus whose top bit is set: its row is a sum.
    if (mu[k] == 1)
        w[2 * k + 1] = zl_add_n(w + k, w + k, q1, k + 1);
    else
        w[2 * k + 1] = zl_addmul_row(w + k, q1, k + 1, mu[k]);
    const LIMB *q = w + k + 1;
    // t - q*m is below a few m, so its low k + 1 limbs hold it whole.
    t[k] -= zl_submul_row(t, m, k, q[0]);
    for (LEN i = 1; i <= k; i++)
        if (q[i])
            zl_submul_row(t + i, m, k + 1 - i, q[i]);
    while (t[k] || zl_cmp(t, m, k) >= 0)
        t[k] -= zl_sub_n(t, t, m, k);
    if (r != t)
        memcpy(r, t, (size_t)k * sizeof(LIMB));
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

// Barrett remainders from mu = floor(2^(128k) / m); w is zw_barrett's 2k + 2 limbs
// of scratch besides t.
struct Barrett {
    const LIMB *m;
    LEN k;
    const LIMB *mu;
    LIMB *t, *w;
    void reduce(LIMB *r) { zw_barrett(r, t, m, mu, k, w); }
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
            u[2 * k] = zl_lshift(u, t, 2 * k, shift);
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
            if (top < zl_submul_1(uj, m, k, qhat))
                zl_add_n(uj, uj, m, k);
            uj[k] = 0;
        }
        if (shift) {
            zl_rshift(r, u, k, shift);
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
        zl_mul_basecase(red.t, a, k, b, k);
        red.reduce(r);
    }
    void sqr(LIMB *r, const LIMB *a) {
        zl_sqr_basecase(red.t, a, k);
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
            zl_lshift(nm, m, k, sh);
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
