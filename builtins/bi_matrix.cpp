// Matrix builtins: dimensions and bounds, sums, trace, transpose, determinant,
// identity test, cross and dot products, index lists of matrices and
// associations, and filling a matrix variable.
#include "builtins/biagg.h"
#include "values/assoc.h"
#include "values/matrix.h"
#include "values/object.h"

namespace velk {

enum : int {
    E_MATFILL1 = 10147, E_MATFILL2 = 10148, E_MATDIM = 10149, E_MATSUM = 10150,
    E_MATTRANS1 = 10152, E_MATTRANS2 = 10153, E_DET1 = 10154,
    E_MATMIN1 = 10157, E_MATMIN2 = 10158, E_MATMIN3 = 10159,
    E_MATMAX1 = 10160, E_MATMAX2 = 10161, E_MATMAX3 = 10162,
    E_CP1 = 10163, E_CP2 = 10164, E_CP3 = 10165, E_DP1 = 10166, E_DP2 = 10167, E_DP3 = 10168,
    E_MATFILL3 = 10237, E_MATFILL4 = 10238, E_MATTRACE1 = 10239,
    E_INDICES1 = 10333, E_INDICES2 = 10334,
};

VALUE bi_matdim(VALUE *m) {
    if (m->type == V_MATRIX)
        return numvalue(m->v_mat->dim);
    if (m->type == V_OBJECT)
        return numvalue(m->v_obj->actions->count);
    return errorresult(E_MATDIM);
}

// The bound of dimension n (from 1) of a matrix, lower or upper.
static VALUE bound(VALUE *m, VALUE *n, bool upper, const int (&err)[3]) {
    if (m->type != V_MATRIX)
        return errorresult(err[0]);
    long d;
    if (!intin(n, 1, SATPOS, &d))
        return errorresult(err[1]);
    MATRIX *mp = m->v_mat;
    if (d > mp->dim)
        return errorresult(err[2]);
    return numvalue(upper ? mp->max[d - 1] : mp->min[d - 1]);
}

VALUE bi_matmax(VALUE *m, VALUE *n) {
    static const int err[3] = {E_MATMAX1, E_MATMAX2, E_MATMAX3};
    return bound(m, n, true, err);
}

VALUE bi_matmin(VALUE *m, VALUE *n) {
    static const int err[3] = {E_MATMIN1, E_MATMIN2, E_MATMIN3};
    return bound(m, n, false, err);
}

VALUE bi_matsum(VALUE *m) {
    if (m->type != V_MATRIX)
        return errorresult(E_MATSUM);
    VALUE r;
    matsum(m->v_mat, &r);
    return r;
}

VALUE bi_mattrace(VALUE *m) {
    if (m->type != V_MATRIX)
        return errorresult(E_MATTRACE1);
    return mattrace(m->v_mat);
}

VALUE bi_mattrans(VALUE *m) {
    if (m->type != V_MATRIX)
        return errorresult(E_MATTRANS1);
    // Only matrices of at most two dimensions are transposed; more give E_MATTRANS2.
    if (m->v_mat->dim > 2)
        return errorresult(E_MATTRANS2);
    return valueof(mattrans(m->v_mat));
}

VALUE bi_det(VALUE *m) {
    if (m->type != V_MATRIX)
        return errorresult(E_DET1);
    return matdet(m->v_mat);
}

VALUE bi_isident(VALUE *m) {
    return numvalue(m->type == V_MATRIX && matisident(m->v_mat));
}

// The checks cp and dp share: both matrices, both one-dimensional; 0 or the
// number of the failed check's error.
static int vectors(VALUE *a, VALUE *b, const int (&err)[3]) {
    if (a->type != V_MATRIX || b->type != V_MATRIX)
        return err[0];
    if (a->v_mat->dim != 1 || b->v_mat->dim != 1)
        return err[1];
    return 0;
}

VALUE bi_cp(VALUE *a, VALUE *b) {
    static const int err[3] = {E_CP1, E_CP2, E_CP3};
    int e = vectors(a, b, err);
    // The cross product needs exactly three elements in each vector. Dimensions are checked first,
    // so a 3x3 matrix gets E_CP2, not E_CP3.
    if (e == 0 && (a->v_mat->size != 3 || b->v_mat->size != 3))
        e = E_CP3;
    return e ? errorresult(e) : valueof(matcross(a->v_mat, b->v_mat));
}

VALUE bi_dp(VALUE *a, VALUE *b) {
    static const int err[3] = {E_DP1, E_DP2, E_DP3};
    int e = vectors(a, b, err);
    // The dot product only needs equal sizes; 4 against 5 gives E_DP3.
    if (e == 0 && a->v_mat->size != b->v_mat->size)
        e = E_DP3;
    return e ? errorresult(e) : matdot(a->v_mat, b->v_mat);
}

// The index values of the element at the integer part of i, or null outside.
VALUE bi_indices(VALUE *x, VALUE *i) {
    // The index is checked before x, so a bad index gets E_INDICES2 even when x is also wrong.
    if (i->type != V_RATIONAL || zge31b(i->v_num->num))
        return errorresult(E_INDICES2);
    if (x->type != V_MATRIX && x->type != V_ASSOC)
        return errorresult(E_INDICES1);
    NUMBER *q = i->v_num;
    // pos starts as the numerator's low digit. A fraction is divided by the denominator's low
    // digit, truncating, and the sign is applied last, so 7/2 gives 3 and -7/2 gives -3. A
    // denominator that passes zge32b gives 0.
    long pos = (long)q->num.digits[0];
    if (qisfrac(q))
        pos = zge32b(q->den) ? 0 : pos / (long)q->den.digits[0];
    if (q->num.sign)
        pos = -pos;
    LIST *lp = x->type == V_MATRIX ? matindices(x->v_mat, pos) : associndices(x->v_assoc, pos);
    // matindices or associndices returning no list makes the result null.
    return lp ? valueof(lp) : nullresult();
}

VALUE bi_matfill(int count, VALUE **vals) {
    if (vals[0]->type != V_ADDRESS)
        return errorresult(E_MATFILL1);
    VALUE *var = vals[0]->v_addr;
    // The target must be a variable's address. Its V_NOCOPYTO flag is tested before its type, so a
    // protected non-matrix gets E_MATFILL3.
    if (var->subtype & V_NOCOPYTO)
        return errorresult(E_MATFILL3);
    if (var->type != V_MATRIX)
        return errorresult(E_MATFILL2);
    // The fill value and the optional third value are read through addresses. Either one flagged
    // V_NOASSIGNFROM stops the fill before matfill changes the matrix.
    VALUE *v = vals[1]->type == V_ADDRESS ? vals[1]->v_addr : vals[1];
    VALUE *d = nullptr;
    if (count > 2)
        d = vals[2]->type == V_ADDRESS ? vals[2]->v_addr : vals[2];
    if ((v->subtype & V_NOASSIGNFROM) || (d != nullptr && (d->subtype & V_NOASSIGNFROM)))
        return errorresult(E_MATFILL4);
    matfill(var->v_mat, v, d);
    return nullresult();
}

} // namespace velk
