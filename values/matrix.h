// Matrices: arrays of values of up to MAXDIM dimensions with their elements stored
// in the record after the header, row-major; the container and element-wise
// operations, and the matrix algebra (products, powers, inverse, determinant,
// trace, transpose, cross and dot products, identity test). Operands are borrowed
// and results are new records, except for matfill, matreverse, matsort and
// matrandperm, which work in place. Misuse is a fatal error through math_error;
// matdet and mattrace return error values instead.
#pragma once

#include "values/list.h"

namespace velk {

constexpr int MAXDIM = 4;

struct MATRIX {
    long dim;           // dimensions, 0 to MAXDIM
    long size;          // elements: the product of the extents (1 for 0 dimensions)
    long min[MAXDIM];   // lower bound of each dimension
    long max[MAXDIM];   // upper bound of each dimension, inclusive
    // Bookkeeping of this implementation, before the elements.
    int holds;          // walks in progress that run script code (keep_hold)
    bool doomed;        // matfree came while held; the last hold frees the matrix
    VALUE table[];      // size elements
};

// Octets of a matrix record besides its elements (memsize).
constexpr long MATRECSIZE = (long)sizeof(MATRIX);

// ---- container (values/matrix.cpp)
MATRIX *matalloc(long size);   // elements null, protection bits clear
// A null-filled matrix with m's dimensions and bounds, kept (keep_result) until
// the caller has filled it and called keep_end.
MATRIX *matshaped(MATRIX *m);
MATRIX *matcopy(MATRIX *m);
void matfree(MATRIX *m);
VALUE *matindex(MATRIX *mp, long dim, VALUE *indices);
LIST *matindices(MATRIX *mp, long index);
int matsearch(MATRIX *m, VALUE *vp, long start, long end, ZVALUE *index);
int matrsearch(MATRIX *m, VALUE *vp, long start, long end, ZVALUE *index);
void matfill(MATRIX *m, VALUE *v1, VALUE *v2);
MATRIX *matinit(MATRIX *m, VALUE *v1, VALUE *v2);
int mattest(MATRIX *m);
int matcmp(MATRIX *m1, MATRIX *m2);
void matreverse(MATRIX *m);
void matsort(MATRIX *m);
void matrandperm(MATRIX *m);
void matsum(MATRIX *m, VALUE *vres);
void matprint(MATRIX *m, long max);

// ---- element-wise (values/matelem.cpp)
MATRIX *matneg(MATRIX *m);
MATRIX *matconj(MATRIX *m);
MATRIX *matint(MATRIX *m);
MATRIX *matfrac(MATRIX *m);
MATRIX *matround(MATRIX *m, VALUE *v2, VALUE *v3);
MATRIX *matbround(MATRIX *m, VALUE *v2, VALUE *v3);
MATRIX *matappr(MATRIX *m, VALUE *v2, VALUE *v3);
MATRIX *matmulval(MATRIX *m, VALUE *vp);
MATRIX *matquoval(MATRIX *m, VALUE *v2, VALUE *v3);
MATRIX *matmodval(MATRIX *m, VALUE *v2, VALUE *v3);
MATRIX *matscale(MATRIX *m, long n);
MATRIX *matshift(MATRIX *m, long n);
MATRIX *matadd(MATRIX *m1, MATRIX *m2);
MATRIX *matsub(MATRIX *m1, MATRIX *m2);

// ---- algebra (values/matalg.cpp, values/matdet.cpp)
MATRIX *matmul(MATRIX *m1, MATRIX *m2);
MATRIX *matsquare(MATRIX *m);
MATRIX *matpowi(MATRIX *m, NUMBER *q);
MATRIX *matinv(MATRIX *m);
// The inverse of a square 2-dimensional matrix of rationals by fraction-free
// elimination on integers, or null (nothing done) when some element is not a
// rational; a singular matrix is the fatal error "Matrix is not invertible".
MATRIX *matratinv(MATRIX *m);
VALUE matdet(MATRIX *m);
VALUE mattrace(MATRIX *m);
MATRIX *mattrans(MATRIX *m);
MATRIX *matcross(MATRIX *m1, MATRIX *m2);
VALUE matdot(MATRIX *m1, MATRIX *m2);
int matisident(MATRIX *m);

} // namespace velk
