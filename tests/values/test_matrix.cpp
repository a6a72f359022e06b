// Matrices as containers: null elements from matalloc, indexing into nested
// matrices, index lists, the add and sub bound rule, comparison, fill, printing,
// the refusal texts, element errors past errmax, searches whose script code
// releases the matrix, and the random permutation against a replay of its draws.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "values/vtest.h"
#include "support/confcopy.h"
#include "support/errstate.h"

using namespace velk;
using namespace velktest;

namespace {

// Builds a number value by formatting n as decimal text and parsing it with vnum, so negative n
// works too.
VALUE num(long n) {
    return vnum(std::to_string(n).c_str());
}

// Returns n consecutive numbers starting at from; for example nums(100, 4) gives 100, 101, 102,
// 103.
std::vector<VALUE> nums(long from, long n) {
    std::vector<VALUE> v;
    for (long i = 0; i < n; i++)
        v.push_back(num(from + i));
    return v;
}

TEST(Matrix, AllocationGivesNullElementsAndRefusesHugeSizes) {
    // Every element of a fresh 1000-element matrix must read as V_NULL with subtype 0.
    MATRIX *m = matalloc(1000);
    for (long i = 0; i < 1000; i++) {
        EXPECT_EQ(m->table[i].type, V_NULL);
        EXPECT_EQ(m->table[i].subtype, 0);
    }
    VALUE v = vtyped(V_MATRIX, m);
    freevalue(&v);   // releases only what was stored: nothing
    // Both a size too large to allocate and a negative size end in fatal, and the text carries the
    // requested size as given.
    EXPECT_EQ(fatal([] { matalloc(LONG_MAX / 8); }),
              "Cannot get memory to allocate matrix of size " + std::to_string(LONG_MAX / 8));
    EXPECT_EQ(fatal([] { matalloc(-1); }), "Cannot get memory to allocate matrix of size -1");
}

TEST(Matrix, IndexingAndIndexLists) {
    // The inner 1-d matrix has bounds 0..3 and holds 100..103. It replaces element 6 of the 3x3
    // matrix with bounds 1..3, which is row-major offset (3-1)*3 + (1-1) for index [3,1].
    VALUE inner = vmat({{0, 3}}, nums(100, 4));
    std::vector<VALUE> elems = nums(0, 9);
    // The number at slot 6 is released before the matrix value overwrites it, so it is not leaked.
    freevalue(&elems[6]);
    elems[6] = inner;
    VALUE m = vmat({{1, 3}, {1, 3}}, elems);
    VALUE i31[] = {num(3), num(1), num(2)}, bad[] = {vnum("1/2"), vstr("x"), num(-1)};
    EXPECT_EQ(matindex(m.v_mat, 2, i31), &m.v_mat->table[6]);
    EXPECT_EQ(qtoi(matindex(m.v_mat, 3, i31)->v_num), 102);   // m[3,1][2]
    struct {
        long n;
        std::vector<VALUE *> idx;
        std::string want;
    } cases[] = {
        {2, {&i31[2], &i31[1]}, "<returned>"},
        {1, {&i31[0]}, "Indexing a 2d matrix as a 1d matrix"},
        {-1, {}, "Negative dimension -1 for matrix"},
        {2, {&bad[2], &i31[1]}, "Index out of bounds for matrix"},
        {2, {&i31[1], &i31[1]}, "<returned>"},
        {2, {&bad[0], &i31[1]}, "Non-integral index for matrix"},
        {2, {&bad[1], &i31[1]}, "Non-numeric index for matrix"},
        {3, {&i31[1], &i31[1], &i31[1]}, "Non-matrix argument for matindex"},
        {3, {&i31[0], &i31[1], &bad[2]}, "Index out of bounds for matrix"},   // inner 0..3
    };
    // Each case copies its indices into a four-slot array. "<returned>" means matindex came back
    // without a fatal. The three-index case [1,1,...] fails because m[1,1] holds the number 0, not
    // a matrix. [3,1,-1] reaches the inner matrix and then fails its 0..3 bounds.
    for (auto &c : cases) {
        VALUE idx[4];
        for (size_t k = 0; k < c.idx.size(); k++)
            idx[k] = *c.idx[k];
        EXPECT_EQ(fatal([&] { matindex(m.v_mat, c.n, idx); }), c.want) << c.n;
    }
    // digits are checked before conversion: 2^64 + 2 is not 2
    VALUE huge[] = {vnum("18446744073709551618"), num(1)};
    // If the value were first cut to a 64-bit word it would become 2, which is inside 1..3, so the
    // expected refusal shows the full value is checked.
    EXPECT_EQ(fatal([&] { matindex(m.v_mat, 2, huge); }), "Index out of bounds for matrix");
    VALUE four = num(4), zero = num(0);
    VALUE one[] = {four, zero};
    // m1 has bounds 1..2 by 0..2. Offset 4 is row 4/3 = 1 and column 4%3 = 1, which add to the
    // lower bounds to give list(2,1). Offsets 6 and -1 lie outside the six elements and give
    // nullptr.
    VALUE m1 = vmat({{1, 2}, {0, 2}}, nums(0, 6));
    LIST *l = matindices(m1.v_mat, 4);
    VALUE lv = vtyped(V_LIST, l);
    EXPECT_EQ(estr(&lv), "list(2,1)");
    EXPECT_EQ(matindices(m1.v_mat, 6), nullptr);
    EXPECT_EQ(matindices(m1.v_mat, -1), nullptr);
    (void)one;
    for (VALUE *v : {&m, &m1, &lv, &huge[0], &huge[1], &four, &zero, &bad[0], &bad[1], &bad[2]})
        freevalue(v);
    for (VALUE &v : i31)
        freevalue(&v);
}

// The cases show the bound rule for add and sub. Sizes must match in each dimension. When lower
// bounds differ, one of them must be 0 and the result takes the other: [0:2]+[5:7] gives [5:7].
// Two different nonzero lower bounds are refused.
TEST(Matrix, AddAndSubBounds) {
    struct {
        std::initializer_list<std::pair<long, long>> a, b;
        std::string want;
    } cases[] = {
        {{{0, 2}}, {{5, 7}}, "mat[5:7]={2,4,6}"},
        {{{1, 3}}, {{0, 2}}, "mat[1:3]={2,4,6}"},
        {{{1, 3}}, {{2, 4}}, "Incompatible matrix bounds for add"},
        {{{0, 2}}, {{0, 3}}, "Incompatible matrix bounds for add"},
        {{{0, 2}}, {{0, 0}, {0, 2}}, "Incompatible matrix dimensions for add"},
    };
    for (auto &c : cases) {
        VALUE a = vmat(c.a, nums(1, 3)), b = vmat(c.b, nums(1, 4)), r = vnull();
        std::string msg = fatal([&] { addvalue(&a, &b, &r); });
        EXPECT_EQ(msg == "<returned>" ? estr(&r) : msg, c.want);
        // Subtraction follows the same rule, so a refused add must give the same text with its
        // last three characters "add" replaced by "sub". Successful cases check only the sum.
        std::string sub = fatal([&] { VALUE t; subvalue(&a, &b, &t); freevalue(&t); });
        if (msg != "<returned>") {
            std::string want = c.want;
            want.replace(want.size() - 3, 3, "sub");
            EXPECT_EQ(sub, want);
        }
        for (VALUE *v : {&a, &b, &r})
            freevalue(v);
    }
}

TEST(Matrix, CompareFillInitAndReverse) {
    VALUE a = vmat({{1, 3}}, nums(1, 3)), b = vmat({{0, 2}}, nums(1, 3)),
          c = vmat({{0, 0}, {0, 2}}, nums(1, 3)), d = vmat({{0, 2}}, nums(2, 3));
    // matcmp gives 0 for equal matrices and 1 otherwise. c differs from a in dimension count, and
    // d differs only in its values.
    EXPECT_EQ(matcmp(a.v_mat, b.v_mat), 0);   // lower bounds are not compared
    EXPECT_EQ(matcmp(a.v_mat, c.v_mat), 1);
    EXPECT_EQ(matcmp(a.v_mat, d.v_mat), 1);
    EXPECT_EQ(matcmp(a.v_mat, a.v_mat), 0);
    matreverse(b.v_mat);
    EXPECT_EQ(estr(&b), "mat[3]={3,2,1}");
    // fill with one of the matrix's own elements
    VALUE sq = vmat({{0, 2}, {1, 3}}, nums(1, 9));
    // e points at the centre element, 5. Off-diagonal slots get 5 and the diagonal gets table[0],
    // which is 1, even though both sources live inside the matrix being filled.
    VALUE *e = &sq.v_mat->table[4];
    matfill(sq.v_mat, e, &sq.v_mat->table[0]);
    EXPECT_EQ(estr(&sq), "mat[3,1:3]={1,5,5,5,1,5,5,5,1}");
    matfill(a.v_mat, &a.v_mat->table[2], &a.v_mat->table[0]);   // diagonal ignored for 1 dimension
    EXPECT_EQ(estr(&a), "mat[1:3]={3,3,3}");
    VALUE x = vstr("x"), y = num(0);
    // matinit returns a new matrix shaped like sq, with y in every off-diagonal slot and x on the
    // diagonal. The refusal on the 1x3 c shows that a diagonal value needs a square matrix, while
    // a null diagonal does not.
    VALUE init = vtyped(V_MATRIX, matinit(sq.v_mat, &y, &x));
    EXPECT_EQ(estr(&init), "mat[3,1:3]={\"x\",0,0,0,\"x\",0,0,0,\"x\"}");
    EXPECT_EQ(fatal([&] { matinit(c.v_mat, &y, &x); }), "Filling diagonals of non-square matrix");
    VALUE plain = vtyped(V_MATRIX, matinit(c.v_mat, &x, nullptr));
    EXPECT_EQ(estr(&plain), "mat[1,3]={\"x\",\"x\",\"x\"}");
    for (VALUE *v : {&a, &b, &c, &d, &sq, &x, &y, &init, &plain})
        freevalue(v);
}

// The cases fix several print rules. maxprint caps the element lines, and "  ..." marks the rest.
// A cap of 0 prints only the header, with no leading newline. A dimension with lower bound 0
// prints as its size, any other as lo:hi, so 2:2 stays. Only the number 0 is counted as zero: NULL
// and strings count as nonzero. A nested matrix prints just its header.
TEST(Matrix, PrintedForms) {
    ConfCopy cc;
    StandIns s;
    struct {
        VALUE m;
        long max;
        std::string want;
    } cases[] = {
        {vmat({}, {num(7)}), 16, "mat [] (1 element, 1 nonzero):\n\t [] = 7\n"},
        {vmat({}, {num(0)}), 0, "mat [] (1 element, 0 nonzero)"},
        {vmat({{0, 1}, {0, 2}}, {num(1), num(0), vstr("s"), vnull()}), 16,
         "\nmat [2,3] (6 elements, 5 nonzero):\n\t [0,0] = 1\n\t [0,1] = 0\n\t [0,2] = \"s\"\n"
         "\t [1,0] = NULL\n\t [1,1] = NULL\n\t [1,2] = NULL\n"},
        {vmat({{1, 3}}, nums(0, 3)), 2, "\nmat [1:3] (3 elements, 2 nonzero):\n\t [1] = 0\n\t [2] = 1\n  ...\n"},
        {vmat({{1, 3}}, nums(0, 3)), 0, "mat [1:3] (3 elements, 2 nonzero)"},
        {vmat({{-1, 0}, {2, 2}, {0, 0}, {5, 6}}, nums(1, 4)), 3,
         "\nmat [-1:0,2:2,1,5:6] (4 elements, 4 nonzero):\n\t [-1,2,0,5] = 1\n\t [-1,2,0,6] = 2\n"
         "\t [0,2,0,5] = 3\n  ...\n"},
        {vmat({{0, 0}}, {vmat({{0, 1}}, nums(1, 2))}), 16,
         "\nmat [1] (1 element, 1 nonzero):\n\t [0] = mat [2] (2 elements, 2 nonzero)\n"},
    };
    for (auto &c : cases) {
        // Each case sets its own element cap on the ConfCopy configuration before printing.
        cc.c.maxprint = c.max;
        EXPECT_EQ(printed(&c.m, 0), c.want);
        freevalue(&c.m);
    }
}

// Division and modulus by zero are fatal. So are search ranges starting below 0 or ending past the
// three elements. The last check confirms a stays unchanged afterwards.
TEST(Matrix, Refusals) {
    VALUE a = vmat({{0, 2}}, nums(1, 3)), z = num(0), n = vnull();
    ZVALUE pos;
    struct {
        std::function<void()> fn;
        const char *want;
    } cases[] = {
        {[&] { matquoval(a.v_mat, &z, &n); }, "Division by zero"},
        {[&] { matmodval(a.v_mat, &z, &n); }, "Division by zero"},
        {[&] { matsearch(a.v_mat, &z, -1, 2, &pos); }, "This should not happen in call to matsearch"},
        {[&] { matrsearch(a.v_mat, &z, 0, 4, &pos); }, "This should not happen in call to matrsearch"},
    };
    for (auto &c : cases)
        EXPECT_EQ(fatal(c.fn), c.want);
    EXPECT_EQ(estr(&a), "mat[3]={1,2,3}");
    for (VALUE *v : {&a, &z})
        freevalue(v);
}

// Element errors count against errmax: the 21st error is fatal, the operand stays
// as it was, and the part-made result is released by the reset after the jump.
TEST(Matrix, ElementErrorsPastErrmaxLeakNothing) {
    ConfCopy cc;
    std::vector<VALUE> elems;
    // The 50 strings sit at odd indices. matint gives an error for each one, so the 21st error
    // comes at element 41. That is past errmax 20, with the integer parts of elements 0, 2, ...,
    // 40 already made.
    for (long i = 0; i < 100; i++)
        elems.push_back(i % 2 ? vstr("s") : vnum("7/2"));
    VALUE m = vmat({{0, 99}}, elems);
    std::string before = estr(&m);
    ErrState saved;
    errmax = 20;
    errcount = 0;
    Live live0 = live();
    EXPECT_EQ(fatal([&] { matint(m.v_mat); }), "Error 10012 caused errcount to exceed errmax");
    EXPECT_EQ(errcount, 21);
    EXPECT_GT(live().numbers, live0.numbers);   // the integer parts made so far
    // Only nest_reset releases the part-built result, so the live count must drop back to its
    // earlier level.
    nest_reset();
    EXPECT_EQ(live().numbers, live0.numbers);
    EXPECT_EQ(estr(&m), before);
    // the same through a list
    errcount = 0;
    // The same shape as a list. listquo by 2 fails on each string and stops on the 21st with error
    // 10040.
    VALUE l = vlist(nums(0, 0));
    for (long i = 0; i < 100; i++) {
        VALUE v = i % 2 ? vstr("s") : vnum("7/2");
        insertlistlast(l.v_list, &v);
        freevalue(&v);
    }
    VALUE two = num(2), none = vnull();
    live0 = live();
    EXPECT_EQ(fatal([&] { listquo(l.v_list, &two, &none); }), "Error 10040 caused errcount to exceed errmax");
    nest_reset();
    EXPECT_EQ(live().numbers, live0.numbers);
    for (VALUE *v : {&m, &l, &two})
        freevalue(v);
}

// Global, so the script function can release the matrix while a search or print is still walking
// it.
VALUE held;
TEST(Matrix, SearchAndPrintHoldTheMatrixAgainstScriptCode) {
    StandIns s;
    // The script function compares its two arguments, frees the held matrix on its first call, and
    // returns 1 or 0.
    s.functions["accept"] = [](VALUE **args, int) {
        bool eq = comparevalue(args[0], args[1]) == 0;
        if (held.type == V_MATRIX) {
            freevalue(&held);
            held = vnull();
        }
        return vnum(eq ? "1" : "0");
    };
    ZVALUE pos;
    for (bool reverse : {false, true}) {
        VALUE key = num(3);
        held = vmat({{0, 4}}, nums(0, 5));
        Live before = live();
        // The search over elements 0..4 for 3 must still find position 3 after the first
        // comparison has dropped the matrix.
        int r = reverse ? matrsearch(held.v_mat, &key, 0, 5, &pos) : matsearch(held.v_mat, &key, 0, 5, &pos);
        EXPECT_EQ(r, 0);
        EXPECT_EQ(pos.digits[0], 3u);
        zrelease(pos);
        EXPECT_EQ(held.type, V_NULL);
        // The five element numbers are gone afterwards, so the search kept the matrix alive only
        // until it finished.
        EXPECT_EQ(live().numbers, before.numbers - 5);
        freevalue(&key);
    }
    ConfCopy cc;
    // Printing element 1, a list, calls this function, which frees the matrix. Element 2 must
    // still print, so print holds its own reference.
    s.functions["list_print"] = [](VALUE **, int) {
        if (held.type == V_MATRIX) {
            freevalue(&held);
            held = vnull();
        }
        math_str("L");
        return vnull();
    };
    held = vmat({{0, 2}}, {num(1), vlist({num(2)}), num(3)});
    VALUE m = vtyped(V_MATRIX, held.v_mat);
    EXPECT_EQ(printed(&m, 0), "\nmat [3] (3 elements, 3 nonzero):\n\t [0] = 1\n\t [1] = L\n\t [2] = 3\n");
    EXPECT_EQ(held.type, V_NULL);
}

TEST(Matrix, RandomPermutationReplaysItsDraws) {
    for (long n : {1L, 2L, 3L, 50L}) {
        VALUE m = vmat({{0, n - 1}}, nums(0, n));
        std::vector<long> model;
        for (long i = 0; i < n; i++)
            model.push_back(i);
        // The generator state is copied before the permutation, then restored so its draws can be
        // replayed.
        RAND *saved = randcopy(&randstate);
        matrandperm(m.v_mat);
        // zsetrand returns the state it replaces, here the one matrandperm advanced, and that
        // state is freed.
        randfree(zsetrand(saved));
        // The replay draws irand(n-p) for each p while at least two slots remain, swapping when
        // the draw is nonzero. For n = 3 that is irand(3) then irand(2), and for n = 1 nothing is
        // drawn.
        for (long p = 0; n - p >= 2; p++) {
            long j = irand(n - p);
            if (j > 0)
                std::swap(model[p], model[p + j]);
        }
        randfree(saved);
        for (long i = 0; i < n; i++)
            EXPECT_EQ(qtoi(m.v_mat->table[i].v_num), model[i]) << n;
        freevalue(&m);
    }
}

TEST(Matrix, ElementWiseOperators) {
    ConfCopy cc;
    VALUE m = vmat({{1, 2}, {0, 1}}, {vnum("7/2"), vnum("-5/3"), vcom("1", "2"), num(4)});
    // The first element is marked V_NOCHANGE, and each result must come back with subtype 0, so no
    // operator copies it.
    m.v_mat->table[0].subtype = V_NOCHANGE;
    VALUE two = num(2), none = vnull(), tenth = vnum("1/10");
    struct {
        std::function<MATRIX *()> fn;
        const char *want;
    } cases[] = {
        {[&] { return matneg(m.v_mat); }, "mat[1:2,2]={-7/2,5/3,-1-2i,-4}"},
        {[&] { return matconj(m.v_mat); }, "mat[1:2,2]={7/2,-5/3,1-2i,4}"},
        {[&] { return matint(m.v_mat); }, "mat[1:2,2]={3,-1,1+2i,4}"},
        {[&] { return matfrac(m.v_mat); }, "mat[1:2,2]={1/2,-2/3,0,0}"},
        {[&] { return matmulval(m.v_mat, &two); }, "mat[1:2,2]={7,-10/3,2+4i,8}"},
        {[&] { return matquoval(m.v_mat, &two, &none); }, "mat[1:2,2]={1,0,1i,2}"},
        {[&] { return matscale(m.v_mat, 0); }, "mat[1:2,2]={7/2,-5/3,1+2i,4}"},
        {[&] { return matscale(m.v_mat, -1); }, "mat[1:2,2]={7/4,-5/6,1/2+1i,2}"},
        {[&] { return matshift(m.v_mat, 1); }, "mat[1:2,2]={error(10031),error(10031),2+4i,8}"},
        {[&] { return matappr(m.v_mat, &tenth, &none); }, "mat[1:2,2]={7/2,-17/10,1+2i,4}"},
    };
    ErrState saved;
    // With errmax at -1, the shift's errors stay as error(10031) elements in the result instead of
    // ending in a fatal.
    errmax = -1;
    for (auto &c : cases) {
        VALUE r = vtyped(V_MATRIX, c.fn());
        EXPECT_EQ(estr(&r), c.want);
        EXPECT_EQ(r.v_mat->table[0].subtype, 0);
        freevalue(&r);
    }
    for (VALUE *v : {&m, &two, &tenth})
        freevalue(v);
}

} // namespace
