// Matrices as containers: allocation, copy and release, indexing, index lists,
// search, fill, truth, comparison, reversal, random permutation and printing.
#include "values/matrix.h"
#include "engine/engine.h"

#include <cstdint>
#include <cstdlib>

namespace velk {

// Every element null, so that a release at any point frees only what was stored.
MATRIX *matalloc(long size) {
    // The bound keeps the byte count of the header plus size elements within size_t, and a
    // negative size is refused too; math_error is fatal, so no caller ever sees a partial record.
    if (size < 0 || (size_t)size > (SIZE_MAX - sizeof(MATRIX)) / sizeof(VALUE))
        math_error("Cannot get memory to allocate matrix of size %ld", size);
    // calloc also zeroes the header, so dim, every bound, holds and doomed start at 0 and the
    // caller sets the shape.
    MATRIX *m = (MATRIX *)calloc(1, sizeof(MATRIX) + (size_t)size * sizeof(VALUE));
    if (m == nullptr)
        math_error("Cannot get memory to allocate matrix of size %ld", size);
    m->size = size;
    return m;
}

// A null-filled matrix with m's dimensions and bounds, kept until the caller has
// filled it (keep_end).
MATRIX *matshaped(MATRIX *m) {
    MATRIX *res = matalloc(m->size);
    res->dim = m->dim;
    // All MAXDIM bounds are copied, not just the first dim, so unused slots match m's.
    for (int i = 0; i < MAXDIM; i++) {
        res->min[i] = m->min[i];
        res->max[i] = m->max[i];
    }
    // The matrix is registered so that a fatal error while filling it releases it; every caller
    // pairs this with one keep_end.
    keep_result(V_MATRIX, res);
    return res;
}

MATRIX *matcopy(MATRIX *m) {
    MATRIX *res = matshaped(m);
    for (long i = 0; i < m->size; i++)
        copyvalue(&m->table[i], &res->table[i]);
    // The copy stays kept until every element is copied, so a failing copyvalue leaks nothing.
    keep_end();
    return res;
}

void matfree(MATRIX *m) {
    if (m->holds > 0) {
        // A walk that runs script code still reads the table, so the release waits for the last
        // hold to end.
        m->doomed = true;
        return;
    }
    // Slots can still be null when a partly filled matrix is freed, and those are skipped.
    for (long i = 0; i < m->size; i++)
        if (m->table[i].type != V_NULL)
            freevalue(&m->table[i]);
    free(m);
}

static long extent(const MATRIX *m, int i) {
    return m->max[i] - m->min[i] + 1;
}

// The digits are looked at before anything is converted: only a one-digit
// integer below 2^31 can lie inside the bounds.
VALUE *matindex(MATRIX *mp, long dim, VALUE *indices) {
    for (;;) {
        if (dim < 0)
            math_error("Negative dimension %ld for matrix", dim);
        // Fewer indices than this matrix's dimensions cannot reach an element.
        if (dim < mp->dim)
            math_error("Indexing a %ldd matrix as a %ldd matrix", mp->dim, dim);
        long pos = 0;
        for (int i = 0; i < mp->dim; i++) {
            VALUE *vp = indices++;
            if (vp->type != V_RATIONAL)
                math_error("Non-numeric index for matrix");
            NUMBER *q = vp->v_num;
            if (!qisint(q))
                math_error("Non-integral index for matrix");
            if (q->num.len > 1 || q->num.digits[0] >= ((HALF)1 << 31))
                math_error("Index out of bounds for matrix");
            long index = qtoi(q);
            if (index < mp->min[i] || index > mp->max[i])
                math_error("Index out of bounds for matrix");
            // Row-major offset: with bounds [1:2, 0:2], the index (2, 1) gives pos = 1, then 1 * 3
            // + 1 = 4.
            pos = pos * extent(mp, i) + (index - mp->min[i]);
        }
        // Indices left over descend into the element, which must itself be a matrix; for example,
        // three indices on a 2-d matrix whose elements are 1-d matrices.
        dim -= mp->dim;
        VALUE *vp = &mp->table[pos];
        if (dim == 0)
            return vp;
        if (vp->type != V_MATRIX)
            math_error("Non-matrix argument for matindex");
        mp = vp->v_mat;
    }
}

LIST *matindices(MATRIX *mp, long index) {
    // A position outside the storage gives null, not an error.
    if (index < 0 || index >= mp->size)
        return nullptr;
    LIST *lp = listalloc();
    keep_result(V_LIST, lp);
    // Remainders are peeled off from the last dimension backward and each is inserted at the
    // front, so the list reads in dimension order: in a 2 by 3 matrix with 0 lower bounds,
    // position 4 gives 1 (carrying 1), then 1, so the list is (1, 1).
    for (long i = mp->dim - 1; i >= 0; i--) {
        long e = extent(mp, (int)i);
        VALUE v;
        v.type = V_RATIONAL;
        v.subtype = 0;
        v.v_num = itoq(index % e + mp->min[i]);
        insertlistfirst(lp, &v);
        qrelease(v.v_num);
        index /= e;
    }
    keep_end();
    return lp;
}

// Searches hold the matrix: "accept" may release it, and the table stays put
// until the walk ends.
static int search(MATRIX *m, VALUE *vp, long start, long end, ZVALUE *index, bool back) {
    // end is exclusive; the result is 0 with the position in *index when an element is accepted,
    // and 1 when none is.
    if (start < 0 || end > m->size)
        math_error(back ? "This should not happen in call to matrsearch"
                        : "This should not happen in call to matsearch");
    keep_hold(V_MATRIX, m);
    for (long pos = back ? end - 1 : start; back ? pos >= start : pos < end; pos += back ? -1 : 1)
        if (acceptvalue(&m->table[pos], vp)) {
            keep_end();
            itoz(pos, index);
            return 0;
        }
    keep_end();
    return 1;
}

int matsearch(MATRIX *m, VALUE *vp, long start, long end, ZVALUE *index) {
    return search(m, vp, start, end, index, false);
}

int matrsearch(MATRIX *m, VALUE *vp, long start, long end, ZVALUE *index) {
    return search(m, vp, start, end, index, true);
}

// The fill values are copied before any element is released, since either may be
// an element of m itself.
void matfill(MATRIX *m, VALUE *v1, VALUE *v2) {
    VALUE fill, diag;
    copyvalue(v1, &fill);
    bool diagonal = v2 != nullptr && m->dim == 2;
    if (diagonal)
        copyvalue(v2, &diag);
    // i / cols == i % cols tests row equal to column in a 2-d matrix; for example, in 2 by 3, i =
    // 4 is row 1, column 1. With any other dimension count, v2 is ignored.
    long cols = m->dim == 2 ? extent(m, 1) : 1;
    for (long i = 0; i < m->size; i++) {
        VALUE *e = &m->table[i];
        freevalue(e);
        copyvalue(diagonal && i / cols == i % cols ? &diag : &fill, e);
    }
    freevalue(&fill);
    if (diagonal)
        freevalue(&diag);
}

MATRIX *matinit(MATRIX *m, VALUE *v1, VALUE *v2) {
    if (v2 != nullptr && (m->dim != 2 || extent(m, 0) != extent(m, 1)))
        math_error("Filling diagonals of non-square matrix");
    MATRIX *res = matshaped(m);
    long cols = m->dim == 2 ? extent(m, 1) : 1;
    for (long i = 0; i < m->size; i++)
        copyvalue(v2 != nullptr && i / cols == i % cols ? v2 : v1, &res->table[i]);
    keep_end();
    return res;
}

int mattest(MATRIX *m) {
    keep_hold(V_MATRIX, m);
    int r = 0;
    // The first element that tests true ends the walk; the result is 0 only when every element
    // tests false.
    for (long i = 0; r == 0 && i < m->size; i++)
        r = testvalue(&m->table[i]);
    keep_end();
    return r;
}

int matcmp(MATRIX *m1, MATRIX *m2) {
    if (m1 == m2)
        return 0;
    if (m1->dim != m2->dim || m1->size != m2->size)
        return 1;
    // Only extents are compared, not bounds, so [1:2] and [0:1] with equal elements compare equal.
    // The result is 0 for equal and 1 for different.
    for (int i = 0; i < m1->dim; i++)
        if (extent(m1, i) != extent(m2, i))
            return 1;
    keep_hold(V_MATRIX, m1);
    keep_hold(V_MATRIX, m2);
    int r = 0;
    for (long i = 0; r == 0 && i < m1->size; i++)
        r = comparevalue(&m1->table[i], &m2->table[i]);
    keep_end();
    keep_end();
    return r != 0;
}

void matreverse(MATRIX *m) {
    VALUE *a = m->table, *b = m->table + m->size - 1;
    // Whole element records are swapped in storage order, so nothing is copied or released.
    for (; a < b; a++, b--) {
        VALUE t = *a;
        *a = *b;
        *b = t;
    }
}

void matrandperm(MATRIX *m) {
    for (long p = 0; m->size - p >= 2; p++) {
        // Position p swaps with one j places ahead, j drawn by irand from the count still
        // unplaced; j of 0 leaves it where it is.
        long j = irand(m->size - p);
        if (j > 0) {
            VALUE t = m->table[p];
            m->table[p] = m->table[p + j];
            m->table[p + j] = t;
        }
    }
}

void matprint(MATRIX *m, long max) {
    if (m->dim == 0)
        math_str("mat [");
    for (int i = 0; i < m->dim; i++) {
        // A newline goes before the header only when elements may be listed.
        const char *prefix = i > 0 ? "," : max > 0 ? "\nmat [" : "mat [";
        if (m->min[i] == 0)
            math_fmt("%s%ld", prefix, extent(m, i));
        else
            math_fmt("%s%ld:%ld", prefix, m->min[i], m->max[i]);
    }
    long nonzero = 0;
    for (long i = 0; i < m->size; i++)
        nonzero += !(m->table[i].type == V_RATIONAL && qiszero(m->table[i].v_num));
    math_fmt("] (%ld element%s, %ld nonzero)", m->size, m->size == 1 ? "" : "s", nonzero);
    long size = m->size;   // the matrix may be gone once the walk ends
    long n = size < max ? size : max;
    if (n < 1)
        return;
    math_str(":\n");
    keep_hold(V_MATRIX, m);
    long idx[MAXDIM];
    for (int i = 0; i < MAXDIM; i++)
        idx[i] = m->min[i];
    for (long k = 0; k < n; k++) {
        if (m->dim == 0)
            math_str("\t [");
        for (int i = 0; i < m->dim; i++)
            math_fmt("%s%ld", i ? "," : "\t [", idx[i]);
        math_str("] = ");
        printvalue(&m->table[k], PRINT_BRIEF | PRINT_QUOTED);
        math_chr('\n');
        // The indices advance like an odometer, carrying into earlier dimensions when one passes
        // its upper bound: 2 by 2 prints (0,0), (0,1), (1,0), (1,1).
        for (long i = m->dim - 1; i >= 0 && ++idx[i] > m->max[i]; i--)
            idx[i] = m->min[i];
    }
    keep_end();
    if (size > max)
        math_str("  ...\n");
}

} // namespace velk
