// The matrix builtins: results against a table made with Python's fractions
// (data/matrix_refs.txt, by data/gen_matrix_refs.py), dimensions, bounds and index
// lists, filling, and the refusals with their error numbers, compared at full width.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "aggtest.h"
#include "support/reftable.h"
#include "values/assoc.h"
#include "values/matrix.h"
#include "values/object.h"

using namespace velk;
using namespace velktest;

namespace {

// Splits on whitespace with stream extraction, so runs of spaces count as one break, and an empty
// or all-blank string gives an empty vector.
std::vector<std::string> words(const char *s) {
    std::istringstream in(s);
    std::vector<std::string> w;
    std::string x;
    while (in >> x)
        w.push_back(x);
    return w;
}

// "lo:hi,lo:hi" and the elements in storage order.
VALUE matof(const char *shape, const char *elems) {
    // Each comma-separated dimension becomes a (lo, hi) pair. For example, "1:2,0:2" gives {1,2}
    // and {0,2}, which is two rows of three.
    std::vector<std::pair<long, long>> bounds;
    std::istringstream in(shape);
    std::string dim;
    while (std::getline(in, dim, ',')) {
        // The search starts at index 1, so the first character always belongs to the lower bound.
        // For "1:2", c = 1, and the substrings on either side give 1 and 2.
        size_t c = dim.find(':', 1);
        bounds.push_back({std::stol(dim.substr(0, c)), std::stol(dim.substr(c + 1))});
    }
    std::vector<VALUE> vs;
    for (auto &w : words(elems))
        vs.push_back(vnum(w.c_str()));
    // The element count should match the product of the dimension sizes, because the elements fill
    // storage in order.
    return vmat(bounds, vs);
}

// Each row: the operation, the shape, the elements, the second operand's elements
// (none for a single operand) and the result.
TEST(MatrixBuiltins, AgainstFractions) {
    // Each row is read from the reference file. r.c(i) gives column i as a C string and r[i] gives
    // it as a std::string.
    for (const RefRow &r : reftable("builtins/data/matrix_refs.txt", 5)) {
        const char *op = r.c(0), *shape = r.c(1);
        SCOPED_TRACE(r.where + ": " + op + " " + shape);
        Args a{matof(shape, r.c(2))};
        // An empty fourth column marks a single-operand operation. Otherwise the second operand is
        // built with the same shape as the first.
        if (!r[3].empty())
            a.v.push_back(matof(shape, r.c(3)));
        std::string want = r[4];
        // The table writes the cross product as bare elements. For example, "0 0 1" is turned into
        // "mat[0:2](0,0,1)".
        if (r[0] == "cp") {   // a new vector with bounds 0 to 2
            for (char &c : want)
                c = c == ' ' ? ',' : c;
            want = "mat[0:2](" + want + ")";
        }
        EXPECT_EQ(calltxt(op, a), want);
    }
}

TEST(MatrixBuiltins, DimensionsBoundsTransposeAndIdentity) {
    // Rows run 1..2 and columns 0..2 over 1 2 3 / 4 5 6. A lambda is used so that each case gets
    // its own fresh matrix.
    auto M23 = [] { return matof("1:2,0:2", "1 2 3 4 5 6"); };
    struct CASE {
        const char *name;
        std::vector<VALUE> args;
        std::string want;
    };
    // Some expected values can be traced by hand. matsum is 1+…+6 = 21. mattrans swaps the bounds
    // and reads down the columns to give 1,4,2,5,3,6. dp gives 1·4+2·5+3·6 = 32. indices 4 gives
    // row 1+4/3 = 2 and column 0+4%3 = 1. 9/2 maps to the same place, and 6 is past the last
    // position, 5.
    std::vector<CASE> cases = {
        {"matdim", {M23()}, "2"},
        {"matdim", {matof("0:0", "7")}, "1"},
        {"matdim", {vint(1)}, "err 10149"},
        {"matmax", {M23(), vint(2)}, "2"},
        {"matmax", {M23(), vint(1)}, "2"},
        {"matmin", {M23(), vint(1)}, "1"},
        {"matmin", {M23(), vint(2)}, "0"},
        {"matmax", {M23(), vint(3)}, "err 10162"},
        {"matmax", {M23(), vnum("4294967297")}, "err 10162"},
        {"matmax", {M23(), vnum("18446744073709551617")}, "err 10162"},
        {"matmax", {M23(), vint(0)}, "err 10161"},
        {"matmax", {M23(), vnum("-4294967295")}, "err 10161"},
        {"matmax", {M23(), vnum("3/2")}, "err 10161"},
        {"matmax", {vints({1}), vint(1)}, "err 10160"},
        {"matmin", {M23(), vnum("4294967297")}, "err 10159"},
        {"matmin", {M23(), vint(-1)}, "err 10158"},
        {"matmin", {vstr("m"), vint(1)}, "err 10157"},
        {"matsum", {M23()}, "21"},
        {"matsum", {vint(1)}, "err 10150"},
        {"mattrace", {vint(1)}, "err 10239"},
        {"mattrace", {M23()}, "err 10241"},
        {"mattrace", {matof("0:1,0:1,0:1", "1 2 3 4 5 6 7 8")}, "err 10240"},
        {"mattrace", {matof("0:2", "1 2 3")}, "6"},
        {"mattrans", {M23()}, "mat[0:2,1:2](1,4,2,5,3,6)"},
        {"mattrans", {matof("5:6", "1 2")}, "mat[5:6](1,2)"},
        {"mattrans", {vint(1)}, "err 10152"},
        {"mattrans", {matof("0:1,0:1,0:1", "1 2 3 4 5 6 7 8")}, "err 10153"},
        {"det", {matof("0:1,0:1", "0 1 1 0")}, "-1"},
        {"det", {matof("0:1,0:1", "1 2 3 4")}, "-2"},
        {"det", {matof("0:2", "2 3 4")}, "24"},
        {"det", {vint(1)}, "err 10154"},
        {"det", {M23()}, "err 10156"},
        {"det", {matof("0:1,0:1,0:1", "1 2 3 4 5 6 7 8")}, "err 10155"},
        {"isident", {matof("0:1,0:1", "1 0 0 1")}, "1"},
        {"isident", {matof("0:1,0:1", "1 0 1 1")}, "0"},
        {"isident", {vint(1)}, "0"},
        {"cp", {matof("0:2", "1 0 0"), matof("5:7", "0 1 0")}, "mat[0:2](0,0,1)"},
        {"cp", {matof("0:2", "1 0 0"), vint(1)}, "err 10163"},
        {"cp", {matof("0:2", "1 0 0"), M23()}, "err 10164"},
        {"cp", {matof("0:3", "1 0 0 0"), matof("0:3", "1 0 0 0")}, "err 10165"},
        {"dp", {matof("0:2", "1 2 3"), matof("1:3", "4 5 6")}, "32"},
        {"dp", {vint(1), matof("0:2", "1 2 3")}, "err 10166"},
        {"dp", {M23(), M23()}, "err 10167"},
        {"dp", {matof("0:2", "1 2 3"), matof("0:1", "1 2")}, "err 10168"},
        {"indices", {M23(), vint(4)}, "list(2,1)"},
        {"indices", {M23(), vnum("9/2")}, "list(2,1)"},
        {"indices", {M23(), vint(6)}, "null"},
        {"indices", {M23(), vint(-1)}, "null"},
        {"indices", {M23(), vnum("2147483647")}, "null"},
        {"indices", {M23(), vnum("2147483648")}, "err 10334"},
        {"indices", {M23(), vnum("-2147483648")}, "err 10334"},
        {"indices", {M23(), vnum("2147483648/3")}, "err 10334"},
        {"indices", {M23(), vstr("1")}, "err 10334"},
        {"indices", {vints({1}), vint(0)}, "err 10333"},
    };
    // calltxt returns either the result's text or "err N" for an error value.
    for (CASE &c : cases) {
        Args a;
        a.v = c.args;
        EXPECT_EQ(calltxt(c.name, a), c.want) << c.name << " " << c.want;
    }
    // An association's index values by position.
    VALUE A = vnull();
    // The association is assembled by hand: it is allocated, then its type is set on an otherwise
    // null value.
    A.v_assoc = assocalloc(0);
    A.type = V_ASSOC;
    VALUE keys[2] = {vstr("k"), vint(3)};
    *associndex(A.v_assoc, 1, 2, keys) = vint(1);
    freevalue(&keys[0]);
    freevalue(&keys[1]);
    // Position 0 yields the key list of the only element. Position 1 is past the end, so it gives
    // null.
    Args ai{vaddr(&A), vint(0)};
    EXPECT_EQ(calltxt("indices", ai), "list(\"k\",3)");
    Args an{vaddr(&A), vint(1)};
    EXPECT_EQ(calltxt("indices", an), "null");
    freevalue(&A);
    // An object's element count.
    long ex = addelement("a");
    ASSERT_EQ(defineobject("one", &ex, 1), 0);
    VALUE O = vnull();
    O.v_obj = objalloc(findobjtype("one"));
    O.type = V_OBJECT;
    Args od{vaddr(&O)};
    EXPECT_EQ(calltxt("matdim", od), "1");
    freevalue(&O);
}

TEST(MatrixBuiltins, Matfill) {
    // All fill calls share this one matrix, so each expectation sees what the previous call left
    // in it.
    VALUE M = matof("0:1,0:1", "1 2 3 4");
    VALUE x = vstr("x");
    // The matrix is always passed by address. The returned string holds both the builtin's result
    // and the matrix's text afterwards.
    auto fill = [&](std::vector<VALUE> rest) {
        Args a{vaddr(&M)};
        for (VALUE &v : rest)
            a.v.push_back(v);
        std::string got = calltxt("matfill", a);
        return got + " " + txt(&M);
    };
    EXPECT_EQ(fill({vint(0)}), "null mat[0:1,0:1](0,0,0,0)");
    // The second value goes on the diagonal, storage positions 0 and 3, and the first value fills
    // everything else.
    EXPECT_EQ(fill({vint(0), vaddr(&x)}), "null mat[0:1,0:1](\"x\",0,0,\"x\")");
    // The fill value may be one of the matrix's own elements.
    EXPECT_EQ(fill({vaddr(&M.v_mat->table[0])}),
              "null mat[0:1,0:1](\"x\",\"x\",\"x\",\"x\")");
    // Once x is marked no-assign-from, the fill is refused with 10238 and the matrix keeps its
    // previous contents.
    x.subtype = V_NOASSIGNFROM;
    EXPECT_EQ(fill({vint(1), vaddr(&x)}), "err 10238 mat[0:1,0:1](\"x\",\"x\",\"x\",\"x\")");
    EXPECT_EQ(fill({vaddr(&x)}), "err 10238 mat[0:1,0:1](\"x\",\"x\",\"x\",\"x\")");
    // Marking the target no-copy-to gives 10237, and again nothing is changed.
    M.subtype = V_NOCOPYTO;
    EXPECT_EQ(fill({vint(1)}), "err 10237 mat[0:1,0:1](\"x\",\"x\",\"x\",\"x\")");
    // A matrix passed by value rather than by address gives 10147. A list passed by address gives
    // 10148.
    Args notaddr{matof("0:0", "1"), vint(1)};
    EXPECT_EQ(calltxt("matfill", notaddr), "err 10147");
    VALUE L = vints({1});
    Args notmat{vaddr(&L), vint(1)};
    EXPECT_EQ(calltxt("matfill", notmat), "err 10148");
    freevalue(&L);
    freevalue(&M);
    freevalue(&x);
}

} // namespace
