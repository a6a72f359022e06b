// copystod: copying items between blocks, named blocks, strings, octet texts,
// numbers, files, matrices and lists. Every check comes before the first write, so
// a refused copy leaves the destination as it was; only a short file transfer may
// leave part of its data behind.
#include "engine/engine.h"   // ownstring
#include "values/block.h"
#include "values/matrix.h"
#include "values/str.h"
#include "host/files.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace velk {

// ---- sources and destinations

static BLOCK *blockof(VALUE *v) {
    return v->type == V_NBLK ? v->v_nblock->blk : v->v_block;
}

// Source bounds of the unclamped rows: ssi within the source, a negative num the
// rest of it. Sets *n; returns an error number, or -1 when there is nothing to copy.
static int bounds(long len, long ssi, long num, long *n) {
    if (ssi > len)
        return E_COPY_SRCIDX;
    if (num < 0)
        num = len - ssi;
    if (num == 0)
        return -1;
    if (num > len - ssi)
        return E_COPY_COUNT;
    *n = num;
    return 0;
}

// The clamped rows: the count cut to what both sides hold, never below 0.
static long clamp(long num, long srcleft, long dstleft) {
    long n = num < 0 || num > srcleft ? srcleft : num;
    if (n > dstleft)
        n = dstleft;
    return n < 0 ? 0 : n;
}

// Writing n octets into a block at dsi (negative: append at datalen). First the
// checks, which change nothing; then the growth, the storage zero-filled.
struct BLKWRITE {
    BLOCK *blk;
    long at;      // first octet written
    long end;     // one past the last
};

static int blkwrite(BLOCK *blk, long dsi, long n, bool norelocate, BLKWRITE *w) {
    long at = dsi < 0 ? blk->datalen : dsi;
    if (at > INT_MAX || n > INT_MAX - at)
        return E_COPY_DSTIDX;
    long end = at + n;
    if (end <= 0)
        return E_COPY_DSTIDX;
    if (end >= blk->maxsize && norelocate)
        return E_COPY_NORELOC;
    *w = BLKWRITE{blk, at, end};
    return 0;
}

static OCTET *blkgrow(BLKWRITE *w, const char *oom) {
    BLOCK *blk = w->blk;
    if (w->end >= blk->maxsize) {
        long size = (long)blk->chunksize * (w->end / blk->chunksize + 1);
        OCTET *data = size > INT_MAX ? nullptr : (OCTET *)realloc(blk->data, (size_t)size + 1);
        if (data == nullptr)
            math_error("%s", oom);
        memset(data + blk->maxsize, 0, (size_t)(size + 1 - blk->maxsize));
        blk->data = data;
        blk->maxsize = (int)size;
    }
    return blk->data + w->at;
}

static void blkdone(BLKWRITE *w) {
    if (w->end > w->blk->datalen)
        w->blk->datalen = (int)w->end;
}

// A source inside the destination's storage follows it when the storage moves.
static const OCTET *rebase(const OCTET *p, const OCTET *olddata, long oldsize, BLOCK *blk) {
    if (olddata != nullptr && p >= olddata && p <= olddata + oldsize)
        return blk->data + (p - olddata);
    return p;
}

// Copies octets src[0..n) into the block, growing it as needed.
static int toblock(const OCTET *src, long n, BLOCK *blk, long dsi, bool norelocate,
                   const char *oom) {
    BLKWRITE w;
    if (int e = blkwrite(blk, dsi, n, norelocate, &w))
        return e;
    const OCTET *olddata = blk->data;
    long oldsize = blk->maxsize;
    OCTET *dst = blkgrow(&w, oom);
    memmove(dst, rebase(src, olddata, oldsize, blk), (size_t)n);
    blkdone(&w);
    return 0;
}

// The clamped rows into a string: octets srclen - ssi on from base + ssi.
static int tostring(const OCTET *base, long srclen, long ssi, long num, VALUE *dst, long dsi) {
    if (dsi < 0)
        dsi = 0;
    long n = clamp(num, srclen - ssi, dst->v_str->len - dsi);
    if (n == 0)
        return 0;
    // Strings are shared: the destination value gets a record of its own before
    // any of its octets change. The source may lie in the old record, which other
    // holders keep alive.
    STRING *s = ownstring(dst);
    memmove(s->text + dsi, base + ssi, (size_t)n);
    return 0;
}

// ---- elements of matrices and lists

struct ELEMS {
    long count;
    VALUE *table;   // matrices: contiguous elements
    LIST *list;     // lists: walked
};

static ELEMS elemsof(VALUE *v) {
    if (v->type == V_MATRIX)
        return ELEMS{v->v_mat->size, v->v_mat->table, nullptr};
    return ELEMS{v->v_list->count, nullptr, v->v_list};
}

// Calls fn(i, element) for the elements from..from+n-1.
template <class F>
static void eachof(const ELEMS &e, long from, long n, F fn) {
    if (e.table) {
        for (long i = 0; i < n; i++)
            fn(i, &e.table[from + i]);
        return;
    }
    LISTELEM *ep = n > 0 ? listelement(e.list, from) : nullptr;
    for (long i = 0; i < n; i++, ep = ep->next)
        fn(i, &ep->value);
}

// Scratch space for n items of size octets, ended with keep_end: a fatal error
// while it is filled leaves it to the reset after the jump, not leaked.
static void *scratch(long n, size_t size, const char *oom) {
    void *t = nullptr;
    if ((size_t)n <= (SIZE_MAX - sizeof(void *)) / size)
        t = keep_scratch((long)(((size_t)n * size + sizeof(void *) - 1) / sizeof(void *)));
    if (t == nullptr)
        math_error("%s", oom);
    return t;
}

static VALUE *tempvalues(long n, const char *oom) {
    return (VALUE *)scratch(n, sizeof(VALUE), oom);
}

// Puts n made values into the destination's elements from dsi, each keeping its
// old protection bits; the values are the caller's temporaries, ended here.
static int toelems(VALUE *made, long n, VALUE *dst, long dsi) {
    ELEMS d = elemsof(dst);
    eachof(d, dsi, n, [&](long i, VALUE *v) {
        uint16_t bits = v->subtype;
        freevalue(v);
        *v = made[i];
        v->subtype |= bits;
    });
    keep_end();
    return 0;
}

static int dstelems(VALUE *dst, long dsi, long n, long *at) {
    if (dsi < 0)
        dsi = 0;
    long count = elemsof(dst).count;
    if (dsi > count || n > count - dsi)
        return E_COPY_DSTIDX;
    *at = dsi;
    return 0;
}

// ---- the rows

static int copyblk2blk(BLOCK *src, long ssi, long num, BLOCK *dst, long dsi, bool noreloc) {
    long n;
    if (int e = bounds(src->datalen, ssi, num, &n))
        return e < 0 ? 0 : e;
    BLKWRITE w;
    if (int e = blkwrite(dst, dsi, n, noreloc, &w))
        return e;
    OCTET *to = blkgrow(&w, "Out of memory for block-to-block copy");
    memmove(to, src->data + ssi, (size_t)n);   // src->data read after the growth
    blkdone(&w);
    return 0;
}

static int copyblk2num(BLOCK *src, long ssi, long num, VALUE *dst, long dsi) {
    long n;
    if (int e = bounds(src->datalen, ssi, num, &n))
        return e < 0 ? 0 : e;
    NUMBER *q = dst->v_num;
    ZVALUE old = q->num;
    if (dsi < 0)
        dsi = old.len;
    if (dsi > MAXLEN)
        zchecklen(dsi);
    int64_t len = dsi + (n + 3) / 4;
    if (len < old.len)
        len = old.len;
    LEN newlen = zchecklen(len);
    // New digits always: the old ones may be shared constants or another's record.
    ZVALUE z;
    z.digits = alloc(newlen);
    z.len = newlen;
    z.sign = old.sign;
    memcpy(z.digits, old.digits, sizeof(HALF) * (size_t)old.len);
    memset(z.digits + old.len, 0, sizeof(HALF) * (size_t)(newlen - old.len));
    memcpy((OCTET *)z.digits + 4 * dsi, src->data + ssi, (size_t)n);
    ztrim(&z);
    if (ziszero(z))
        z.sign = 0;
    NUMBER *r;
    if (zisunit(q->den)) {
        r = qfromz(z);
    } else {
        ZVALUE num2, den2;
        zreduce(z, q->den, &num2, &den2);
        zrelease(z);
        r = qfromparts(num2, den2);
    }
    qrelease(q);
    dst->v_num = r;
    return 0;
}

static int copyblk2mat(BLOCK *src, long ssi, long num, VALUE *dst, long dsi) {
    long n, at;
    if (int e = bounds(src->datalen, ssi, num, &n))
        return e < 0 ? 0 : e;
    if (int e = dstelems(dst, dsi, n, &at))
        return e;
    VALUE *made = tempvalues(n, "Out of memory for block-to-matrix copy");
    for (long i = 0; i < n; i++) {
        made[i].type = V_RATIONAL;
        made[i].subtype = 0;
        made[i].v_num = itoq(src->data[ssi + i]);
    }
    return toelems(made, n, dst, at);
}

// Standard output and error take the text up to its first NUL, with a NUL after it.
static int totext(long id, const OCTET *p, long len) {
    long n = (long)strnlen((const char *)p, (size_t)len);
    char *text = (char *)malloc((size_t)n + 1);
    if (text == nullptr)
        math_error("Out of memory for block-to-file copy");
    memcpy(text, p, (size_t)n);
    text[n] = '\0';
    int rc = idfputstr(id, text);
    free(text);
    return rc == 0 ? 0 : E_COPY_WRITE;
}

// Octets to a file id open for writing: at dsi when it is not negative, else where
// the stream stands, switching from reading as the file table does.
static int tofile(const OCTET *p, long len, long ssi, long num, long id, long dsi) {
    FILEIO *f = findid(id, 1);
    if (f == nullptr)
        return E_COPY_FILEOPEN;
    long n;
    if (int e = bounds(len, ssi, num, &n))
        return e < 0 ? 0 : e;
    if (id == 1 || id == 2)
        return totext(id, p + ssi, len - ssi);
    if (dsi >= 0 ? fseeko(f->fp, (off_t)dsi, SEEK_SET) != 0 : filewrite(f) != 0)
        return E_COPY_SEEK;
    f->action = 'w';
    if (fwrite(p + ssi, 1, (size_t)n, f->fp) != (size_t)n)
        return E_COPY_WRITE;
    if (fflush(f->fp) != 0)
        return E_COPY_WRITE;
    return 0;
}

static int copystr2blk(STRING *s, long ssi, long num, BLOCK *dst, long dsi, bool noreloc) {
    if (ssi >= s->len)
        return E_COPY_SRCIDX;
    long n;
    if (int e = bounds(s->len, ssi, num, &n))
        return e < 0 ? 0 : e;
    BLKWRITE w;
    if (int e = blkwrite(dst, dsi, n + 1, noreloc, &w))
        return e;
    OCTET *to = blkgrow(&w, "Out of memory for string-to-block copy");
    memcpy(to, s->text + ssi, (size_t)n);
    to[n] = 0;
    blkdone(&w);
    return 0;
}

// An octet's text runs to the next NUL: the string's own, or a block's guard octet
// at the latest.
static int copyostr2blk(const OCTET *p, long ssi, long num, BLOCK *dst, long dsi, bool noreloc) {
    long len = (long)strlen((const char *)p) + 1;
    if (ssi > len)
        return E_COPY_SRCIDX;
    long n = clamp(num, len - ssi, LONG_MAX);
    if (n == 0)
        return 0;
    return toblock(p + ssi, n, dst, dsi, noreloc, "Out of memory for string-to-block copy");
}

static int copynum2blk(NUMBER *q, long ssi, long num, BLOCK *dst, long dsi, bool noreloc) {
    long n;
    if (int e = bounds(q->num.len, ssi, num, &n))
        return e < 0 ? 0 : e;
    return toblock((const OCTET *)(q->num.digits + ssi), 4 * n, dst, dsi, noreloc,
                   "Out of memory for num-to-block copy");
}

// Every element is converted before an octet is written: a refused element leaves
// the block as it was. Octets the conversion keeps (a null element) come from the
// destination's storage, zero past it.
static int copymat2blk(VALUE *src, long ssi, long num, BLOCK *dst, long dsi, bool noreloc) {
    ELEMS s = elemsof(src);
    long n;
    if (int e = bounds(s.count, ssi, num, &n))
        return e < 0 ? 0 : e;
    BLKWRITE w;
    if (int e = blkwrite(dst, dsi, n, noreloc, &w))
        return e;
    const char *oom = "Out of memory for matrix-to-block copy";
    OCTET *t = (OCTET *)scratch(n, 1, oom);
    memset(t, 0, (size_t)n);
    long have = dst->maxsize - w.at;
    if (have > n)
        have = n;
    if (have > 0)
        memcpy(t, dst->data + w.at, (size_t)have);
    eachof(s, ssi, n, [&](long i, VALUE *v) { copy2octet(v, &t[i]); });
    OCTET *to = blkgrow(&w, oom);
    memcpy(to, t, (size_t)n);
    keep_end();
    blkdone(&w);
    return 0;
}

static int copyelems(VALUE *src, long ssi, long num, VALUE *dst, long dsi, const char *oom) {
    ELEMS s = elemsof(src);
    long n, at;
    if (int e = bounds(s.count, ssi, num, &n))
        return e < 0 ? 0 : e;
    if (int e = dstelems(dst, dsi, n, &at))
        return e;
    VALUE *made = tempvalues(n, oom);
    eachof(s, ssi, n, [&](long i, VALUE *v) { copyvalue(v, &made[i]); });
    return toelems(made, n, dst, at);
}

static int copyfile2blk(long id, long ssi, long num, BLOCK *dst, long dsi, bool noreloc) {
    FILEIO *f = id > 2 ? findid(id, 0) : nullptr;
    if (f == nullptr)
        return E_COPY_FILEOPEN;
    flushwrites(f);
    ZVALUE z;
    if (get_open_siz(f->fp, &z) != 0)
        return E_COPY_SEEK;
    bool big = zge31b(z);
    long size = big ? 0 : (long)z.digits[0];
    zrelease(z);
    if (big)
        return E_COPY_COUNT;
    long n;
    if (int e = bounds(size, ssi, num, &n))
        return e < 0 ? 0 : e;
    BLKWRITE w;
    if (int e = blkwrite(dst, dsi, n, noreloc, &w))
        return e;
    if (fseeko(f->fp, (off_t)ssi, SEEK_SET) != 0)
        return E_COPY_SEEK;
    f->action = 'r';
    OCTET *to = blkgrow(&w, "Out of memory for block-to-block copy");
    size_t got = fread(to, 1, (size_t)n, f->fp);
    w.end = w.at + (long)got;
    blkdone(&w);
    return got == (size_t)n ? 0 : E_COPY_READ;
}

// ---- the engine

static bool validsource(int16_t t) {
    switch (t) {
    case V_RATIONAL: case V_STRING: case V_MATRIX: case V_LIST: case V_FILE:
    case V_OCTET: case V_OCTET_BLOCK: case V_NBLK:
        return true;
    default:
        return false;
    }
}

static bool validdest(int16_t t) {
    return t != V_OCTET && validsource(t);
}

int copystod(VALUE *src, long ssi, long num, VALUE *dst, long dsi) {
    if (src->subtype & V_NOCOPYFROM)
        return E_COPY_NOCOPYFROM;
    if (dst->subtype & V_NOCOPYTO)
        return E_COPY_NOCOPYTO;
    if (!validsource(src->type))
        return E_COPY_SRCTYPE;
    if (src->type == V_NBLK) {
        if (src->v_nblock->subtype & V_NOCOPYFROM)
            return E_COPY_NBLKFROM;
        if (src->v_nblock->blk->data == nullptr)
            return E_COPY_SRCFREED;
    }
    if (!validdest(dst->type))
        return E_COPY_DSTTYPE;
    bool noreloc = (dst->subtype & V_NORELOCATE) != 0;
    if (dst->type == V_NBLK) {
        if (dst->v_nblock->subtype & V_NOCOPYTO)
            return E_COPY_NBLKTO;
        if (dst->v_nblock->blk->data == nullptr)
            return E_COPY_DSTFREED;
        noreloc = noreloc || (dst->v_nblock->subtype & V_NORELOCATE);
    }
    if (ssi < 0)
        return E_COPY_SRCNEG;
    bool toblk = dst->type == V_OCTET_BLOCK || dst->type == V_NBLK;
    switch (src->type) {
    case V_OCTET_BLOCK:
    case V_NBLK: {
        BLOCK *b = blockof(src);
        if (toblk)
            return copyblk2blk(b, ssi, num, blockof(dst), dsi, noreloc);
        switch (dst->type) {
        case V_RATIONAL:
            return copyblk2num(b, ssi, num, dst, dsi);
        case V_STRING:
            return tostring(b->data, b->datalen, ssi, num, dst, dsi);
        case V_MATRIX:
            return copyblk2mat(b, ssi, num, dst, dsi);
        case V_FILE:
            return tofile(b->data, b->datalen, ssi, num, dst->v_file, dsi);
        }
        break;
    }
    case V_STRING: {
        STRING *s = src->v_str;
        if (toblk)
            return copystr2blk(s, ssi, num, blockof(dst), dsi, noreloc);
        if (dst->type == V_STRING)
            return tostring((const OCTET *)s->text, s->len, ssi, num, dst, dsi);
        if (dst->type == V_FILE) {
            if (ssi >= s->len)
                return E_COPY_SRCIDX;
            return tofile((const OCTET *)s->text, s->len, ssi, num, dst->v_file, dsi);
        }
        break;
    }
    case V_OCTET: {
        const OCTET *p = src->v_octet;
        if (toblk)
            return copyostr2blk(p, ssi, num, blockof(dst), dsi, noreloc);
        if (dst->type == V_STRING)
            return tostring(p, (long)strlen((const char *)p), ssi, num, dst, dsi);
        break;
    }
    case V_RATIONAL:
        if (toblk)
            return copynum2blk(src->v_num, ssi, num, blockof(dst), dsi, noreloc);
        break;
    case V_MATRIX:
        if (toblk)
            return copymat2blk(src, ssi, num, blockof(dst), dsi, noreloc);
        if (dst->type == V_MATRIX)
            return copyelems(src, ssi, num, dst, dsi, "Out of memory for mat-to-mat copy");
        if (dst->type == V_LIST)
            return copyelems(src, ssi, num, dst, dsi, "Out of memory for matrix-to-list copy");
        break;
    case V_LIST:
        if (dst->type == V_MATRIX)
            return copyelems(src, ssi, num, dst, dsi, "Out of memory for list-to-matrix copy");
        if (dst->type == V_LIST)
            return copyelems(src, ssi, num, dst, dsi, "Out of memory for list-to-list copy");
        break;
    case V_FILE:
        if (toblk)
            return copyfile2blk(src->v_file, ssi, num, blockof(dst), dsi, noreloc);
        break;
    }
    return E_COPY_PAIR;
}

} // namespace velk
