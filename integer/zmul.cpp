// Multiplication and squaring of integers: schoolbook loops for short operands, the
// three-product half split beyond the configured lengths, and the shared scratch buffer.
#include "integer/zmath.h"
#include "integer/zkernel.h"
#include "values/config.h"

#include <cstdlib>
#include <cstring>

namespace velk {

HALF *multempbuf = nullptr;
long multemplen = 0;
HALF *multempptr = nullptr;

// Split lengths below 2 would never shrink an operand; treat them as 2.
static LEN mulcut() {
    int m = curconf()->mul2;
    return m < 2 ? 2 : m;
}

static LEN sqcut() {
    int m = curconf()->sq2;
    return m < 2 ? 2 : m;
}

// TRUE when n digits can still be carved from the shared buffer at multempptr.
static bool room(size_t n) {
    if (multempbuf == nullptr || multempptr < multempbuf)
        return false;
    size_t used = (size_t)(multempptr - multempbuf);
    return used <= (size_t)multemplen && (size_t)multemplen - used >= n;
}

// Grows the shared buffer to at least n digits, dropping its old contents.
static HALF *growbuf(size_t n) {
    if (multempbuf != nullptr && (size_t)multemplen >= n)
        return multempbuf;
    free(multempbuf);
    multempbuf = nullptr;
    multemplen = 0;
    if (n > (size_t)4 * MAXLEN || (multempbuf = (HALF *)malloc((n + 101) * sizeof(HALF))) == nullptr)
        math_error("No memory for temp buffer");
    multemplen = (long)n + 100;
    return multempbuf;
}

HALF *ztempbuf(long n) {
    return growbuf(n < 0 ? 0 : (size_t)n);
}

// Scratch the product recursion needs for operands of la and lb digits. Each level
// reserves 2h + 1 digits; its sub-products are no longer than (h, h), or (h, lb) when
// the shorter operand has nothing above h. The levels recheck their room anyway.
static size_t mulneed(size_t la, size_t lb, size_t cut) {
    size_t need = 0;
    for (;;) {
        if (la < lb)
            std::swap(la, lb);
        if (lb < cut)
            return need;
        size_t h = (la + 1) / 2;
        need += 2 * h + 1;
        la = h;
        if (lb > h)
            lb = h;
    }
}

// The same for squaring: (3n + 3)/2 rounded up to 3hl + 1 per level, halving n.
static size_t sqneed(size_t n, size_t cut) {
    size_t need = 0;
    while (n >= cut) {
        size_t hl = n - n / 2;
        need += 3 * hl + 1;
        n = hl;
    }
    return need;
}

// out[0 .. la+lb) = a * b, quadratic. out must not overlap a or b.
static void mulschool(const HALF *a, LEN la, const HALF *b, LEN lb, HALF *out) {
    out[la] = zk_mul_1(out, a, la, b[0]);
    for (LEN j = 1; j < lb; j++)
        out[la + j] = b[j] ? zk_addmul_1(out + j, a, la, b[j]) : 0;
}

// Adds the n-digit s into out at position pos and carries through out[.. top).
static void addat(HALF *out, LEN top, LEN pos, const HALF *s, LEN n) {
    HALF c = zk_add(out + pos, out + pos, n, s, n);
    if (c && pos + n < top)
        zk_add_1(out + pos + n, out + pos + n, top - pos - n, c);
}

static void subat(HALF *out, LEN top, LEN pos, const HALF *s, LEN n) {
    HALF c = zk_sub(out + pos, out + pos, n, s, n);
    if (c && pos + n < top)
        zk_sub_1(out + pos + n, out + pos + n, top - pos - n, c);
}

// d[0 .. n) = |x - y| of two spans of at most n digits; TRUE when y > x.
static bool absdiff(HALF *d, const HALF *x, LEN xn, const HALF *y, LEN yn, LEN n) {
    bool neg = zk_cmp(x, xn, y, yn) < 0;
    if (neg) {
        std::swap(x, y);
        std::swap(xn, yn);
    }
    zk_sub(d, x, xn, y, yn);
    memset(d + xn, 0, (size_t)(n - xn) * sizeof(HALF));
    return neg;
}

// r[0 .. w) += s[0 .. n) modulo B^w (n <= w).
static void addmod(HALF *r, LEN w, const HALF *s, LEN n) {
    HALF c = zk_add(r, r, n, s, n);
    if (c && n < w)
        zk_add_1(r + n, r + n, w - n, c);
}

// r[0 .. w) = s[0 .. n) - r modulo B^w (n <= w).
static void rsubmod(HALF *r, LEN w, const HALF *s, LEN n) {
    for (LEN i = 0; i < w; i++)
        r[i] = ~r[i];
    zk_add_1(r, r, w, 1);
    addmod(r, w, s, n);
}

// out[0 .. la+lb) = a*b; the result length is la + lb less its zero top digit, for the
// trimmed lengths. Scratch comes from multempptr, checked level by level: a level
// that finds too little room multiplies by schoolbook instead of overrunning.
static LEN mulrec(const HALF *a, LEN na, const HALF *b, LEN nb, HALF *out, LEN cut) {
    na = zk_normlen(a, na);
    nb = zk_normlen(b, nb);
    if ((na == 1 && a[0] == 0) || (nb == 1 && b[0] == 0)) {
        out[0] = 0;
        return 1;
    }
    if (na < nb) {
        std::swap(a, b);
        std::swap(na, nb);
    }
    const LEN la = na, lb = nb, top = la + lb;
    const LEN h = (la + 1) / 2, w = 2 * h + 1;
    if (lb < cut || !room((size_t)w)) {
        mulschool(a, la, b, lb, out);
        return out[top - 1] ? top : top - 1;
    }
    HALF *scratch = multempptr;
    multempptr += w;
    LEN a0n = zk_normlen(a, h);
    if (lb <= h) {
        // B fits in the low half: a*b = A1*B*B^h + A0*B.
        LEN n0 = mulrec(a, a0n, b, lb, out, cut);
        memset(out + n0, 0, (size_t)(top - n0) * sizeof(HALF));
        LEN n1 = mulrec(a + h, la - h, b, lb, scratch, cut);
        addat(out, top, h, scratch, n1);
    } else {
        // a*b = P2*B^2h + (P0 + P2 -/+ P3)*B^h + P0 with P3 = |A1-A0|*|B1-B0|.
        LEN b0n = zk_normlen(b, h);
        bool nega = absdiff(out, a + h, la - h, a, a0n, h);
        bool negb = absdiff(out + h, b + h, lb - h, b, b0n, h);
        LEN n3 = mulrec(out, h, out + h, h, scratch, cut);
        memset(scratch + n3, 0, (size_t)(w - n3) * sizeof(HALF));
        LEN n0 = mulrec(a, a0n, b, b0n, out, cut);
        memset(out + n0, 0, (size_t)(2 * h - n0) * sizeof(HALF));
        LEN n2 = mulrec(a + h, la - h, b + h, lb - h, out + 2 * h, cut);
        memset(out + 2 * h + n2, 0, (size_t)(top - 2 * h - n2) * sizeof(HALF));
        // The middle term A0*B1 + A1*B0 lies in [0, B^w), so arithmetic modulo B^w
        // gives it exactly.
        if (nega == negb)
            rsubmod(scratch, w, out, 2 * h);
        else
            addmod(scratch, w, out, 2 * h);
        addmod(scratch, w, out + 2 * h, n2);
        addat(out, top, h, scratch, std::min(w, top - h));
    }
    multempptr = scratch;
    return out[top - 1] ? top : top - 1;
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

// out[0 .. 2n) = a^2 with a^2 = H^2*B^2hl + (L^2 + H^2 - (L-H)^2)*B^hl + L^2; all
// sums are taken modulo B^2n, where the square lies.
static LEN sqrrec(const HALF *a, LEN n, HALF *out, LEN cut) {
    n = zk_normlen(a, n);
    const LEN top = 2 * n, hl = n - n / 2, hh = n / 2;
    if (n < cut || !room((size_t)3 * hl + 1)) {
        sqrschool(a, n, out);
        return out[top - 1] ? top : top - 1;
    }
    HALF *scratch = multempptr;
    multempptr += 3 * hl + 1;
    LEN ln = zk_normlen(a, hl);
    LEN n0 = sqrrec(a, ln, out, cut);
    memset(out + n0, 0, (size_t)(2 * hl - n0) * sizeof(HALF));
    LEN n2 = sqrrec(a + hl, hh, out + 2 * hl, cut);
    memset(out + 2 * hl + n2, 0, (size_t)(top - 2 * hl - n2) * sizeof(HALF));
    memcpy(scratch, out, (size_t)2 * hl * sizeof(HALF));
    scratch[2 * hl] = 0;
    addmod(scratch, 2 * hl + 1, out + 2 * hl, n2);
    addat(out, top, hl, scratch, std::min(2 * hl + 1, top - hl));
    absdiff(scratch, a, ln, a + hl, hh, hl);
    LEN nd = sqrrec(scratch, hl, scratch + hl, cut);
    subat(out, top, hl, scratch + hl, std::min(nd, top - hl));
    multempptr = scratch;
    return out[top - 1] ? top : top - 1;
}

LEN zmulrec(const HALF *a, LEN na, const HALF *b, LEN nb, HALF *out) {
    return mulrec(a, na, b, nb, out, mulcut());
}

LEN zsquarerec(const HALF *a, LEN n, HALF *out) {
    return sqrrec(a, n, out, sqcut());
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
    LEN cut = mulcut();
    size_t need = mulneed((size_t)a.len, (size_t)b.len, (size_t)cut);
    if (need)
        growbuf(need);
    multempptr = multempbuf;
    HALF *d = alloc(zchecklen((int64_t)a.len + b.len + 2));
    LEN n = mulrec(a.digits, a.len, b.digits, b.len, d, cut);
    *res = ZVALUE{d, n, sign};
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
    LEN cut = sqcut();
    size_t need = sqneed((size_t)a.len, (size_t)cut);
    if (need)
        growbuf(need);
    multempptr = multempbuf;
    HALF *d = alloc(zchecklen((int64_t)2 * a.len + 4));
    LEN n = sqrrec(a.digits, a.len, d, cut);
    *res = ZVALUE{d, n, 0};
}

} // namespace velk
