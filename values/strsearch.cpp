// String search in a window: Knuth-Morris-Pratt in either direction, linear in the
// window whatever the pattern, with the same first (or last) occurrence as trying
// every position in turn.
#include "values/strindex.h"

#include <cstdlib>
#include <cstring>

namespace velk {

typedef unsigned char OCTET;

// The text and pattern as seen from one end: forward as stored, backward mirrored,
// so one matcher finds the first occurrence and, mirrored, the last.
template <bool Back>
struct VIEW {
    const OCTET *p;
    long n;
    OCTET operator[](long i) const { return Back ? p[n - 1 - i] : p[i]; }
};

// Next position from i holding c, or n.
template <bool Back>
static long skipto(const VIEW<Back> &t, long i, OCTET c) {
    if (!Back) {
        const void *q = memchr(t.p + i, c, (size_t)(t.n - i));
        return q ? (const OCTET *)q - t.p : t.n;
    }
    while (i < t.n && t[i] != c)
        i++;
    return i;
}

// Position of the first occurrence of pat in txt (both seen through the view), or -1.
// fail[i] is the length of the longest proper border of pat[0..i].
template <bool Back>
static long kmp(const VIEW<Back> &txt, const VIEW<Back> &pat, long *fail) {
    long m = pat.n, n = txt.n;
    fail[0] = 0;
    for (long i = 1, k = 0; i < m; i++) {
        while (k > 0 && pat[i] != pat[k])
            k = fail[k - 1];
        if (pat[i] == pat[k])
            k++;
        fail[i] = k;
    }
    OCTET first = pat[0];
    for (long i = 0, j = 0; i < n; i++) {
        if (j == 0) {
            i = skipto(txt, i, first);
            if (i >= n)
                break;
        }
        OCTET c = txt[i];
        while (j > 0 && c != pat[j])
            j = fail[j - 1];
        if (c == pat[j] && ++j == m)
            return i - m + 1;
    }
    return -1;
}

// Without room for the border table: every position in turn, quadratic at worst but
// giving the same answer.
template <bool Back>
static long brute(const VIEW<Back> &txt, const VIEW<Back> &pat) {
    for (long i = 0; i + pat.n <= txt.n; i++) {
        long j = 0;
        while (j < pat.n && txt[i + j] == pat[j])
            j++;
        if (j == pat.n)
            return i;
    }
    return -1;
}

template <bool Back>
static long findin(const OCTET *t, long n, const OCTET *p, long m) {
    VIEW<Back> txt{t, n}, pat{p, m};
    long small[256];
    long *fail = m <= 256 ? small : (long *)malloc(sizeof(long) * (size_t)m);
    if (fail == nullptr)
        return brute(txt, pat);
    long r = kmp(txt, pat, fail);
    if (fail != small)
        free(fail);
    return r;
}

// Narrows the window to the positions an occurrence may start at; false when none.
static bool window(const STRING *s, long m, long *start, long *end) {
    if (*start < 0)
        *start = 0;
    if (*end > s->len)
        *end = s->len;
    return *end >= m && *start <= *end - m;
}

// The first occurrence in the window, or with back the last one.
static int search(const STRING *s, const STRING *pattern, long start, long end, ZVALUE *index,
                  bool back) {
    long m = pattern->len;
    if (!window(s, m, &start, &end))
        return -1;
    long pos = start;
    if (m > 0) {
        const OCTET *t = (const OCTET *)s->text + start, *p = (const OCTET *)pattern->text;
        long r = back ? findin<true>(t, end - start, p, m) : findin<false>(t, end - start, p, m);
        if (r < 0)
            return -1;
        pos = back ? end - r - m : start + r;
    }
    itoz(pos, index);
    return 0;
}

int stringsearch(const STRING *s, const STRING *pattern, long start, long end, ZVALUE *index) {
    return search(s, pattern, start, end, index, false);
}

int stringrsearch(const STRING *s, const STRING *pattern, long start, long end, ZVALUE *index) {
    return search(s, pattern, start, end, index, true);
}

} // namespace velk
