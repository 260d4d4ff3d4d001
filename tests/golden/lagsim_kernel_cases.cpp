// SPDX-License-Identifier: BSD-3-Clause
// Golden cases of lagsim's matrix kernel: the row-major operations, the
// factorisations, the inverse and the determinant, on the worked examples of
// their contracts and on random matrices from a fixed seed.
#include <string>
#include <vector>

#include "host/standalone.h"
#include "ltisim/lagsim_routines.h"
#include "tests/golden/golden.h"

using namespace ltisim::standalone;

namespace golden {
namespace {

// ---- Row-major matrix operations -------------------------------------------

void elementwise(Report &r, Random &rng)
{
    struct Shape {
        int rows, cols;
    };
    // The last two shapes have no elements, so the loops must do nothing and leave the destination
    // alone.
    for (const Shape s : {Shape{3, 4}, Shape{1, 5}, Shape{5, 1}, Shape{0, 3}, Shape{2, 0}}) {
        const std::size_t count = area(s.rows, s.cols);
        // Each operand has one element more than the shape covers. The calls further down that
        // write into a and b must leave that last value as drawn, and it is reported with the
        // rest.
        Vec a = rng.vec(count + 1), b = rng.vec(count + 1);
        const double factor = rng.uniform(-4.0, 4.0);
        r.begin("lagsim.elementwise/" + dims(s.rows, s.cols));
        // Each operation overwrites the same block in full, so an element it missed would still
        // show the previous result.
        Vec d = block(count);
        ltisim::lag::matcopy(d.data(), a.data(), s.rows, s.cols);
        r.values("matcopy", d);
        ltisim::lag::matscalprod(d.data(), a.data(), s.rows, s.cols, factor);
        r.values("matscalprod", d);
        ltisim::lag::matsum(d.data(), a.data(), b.data(), s.rows, s.cols);
        r.values("matsum", d);
        ltisim::lag::matsub(d.data(), a.data(), b.data(), s.rows, s.cols);
        r.values("matsub", d);
        // In place: the destination is an operand.
        ltisim::lag::matsum(a.data(), a.data(), b.data(), s.rows, s.cols);
        r.values("matsum-in-place", a);
        // This builds on the sum just stored in a: with a = 2 and b = 3, a has become 5 and b now
        // becomes 5 - 3 = 2. The order of the three in-place calls is therefore part of the
        // expected values.
        ltisim::lag::matsub(b.data(), a.data(), b.data(), s.rows, s.cols);
        r.values("matsub-in-place", b);
        ltisim::lag::matscalprod(a.data(), a.data(), s.rows, s.cols, factor);
        r.values("matscalprod-in-place", a);
    }
    // Scaling by 0 clears finite values to a signed zero and turns the rest
    // into NaN.
    r.begin("lagsim.matscalprod/zero-factor");
    // For example -1.5 * 0 is -0.0, 2.0 * 0 is +0.0 and inf * 0 is NaN. The last value is the
    // smallest positive subnormal. The literal 8 in the call must match the number of values.
    Vec special{-1.5, 2.0, -0.0, 0.0, inf, -inf, nan, 0x1p-1074};
    ltisim::lag::matscalprod(special.data(), special.data(), 1, 8, 0.0);
    r.values("dst", special);
}

void products(Report &r, Random &rng)
{
    struct Shape {
        int rows, inner, cols;
    };
    // With an inner dimension of 0 both factors are empty, yet the 4 x 3 result still has twelve
    // elements to fill, each the sum of no terms. The last two shapes have an empty result.
    for (const Shape s : {Shape{3, 5, 4}, Shape{1, 4, 4}, Shape{4, 1, 3}, Shape{6, 7, 9},
                          Shape{4, 0, 3}, Shape{0, 3, 2}, Shape{2, 3, 0}}) {
        const Vec lhs = rng.vec(area(s.rows, s.inner)), rhs = rng.vec(area(s.inner, s.cols));
        const std::size_t count = area(s.rows, s.cols);
        r.begin("lagsim.matprod/" + dims(s.rows, s.inner) + "." + dims(s.inner, s.cols));
        Vec d = block(count);
        ltisim::lag::matprod(d.data(), lhs.data(), rhs.data(), s.rows, s.inner, s.inner, s.cols);
        r.values("matprod", d);
        // scratch has the size of the product and is reported too, so what matprod_1 leaves in its
        // working space is part of the golden record.
        Vec d1 = block(count), scratch = block(count);
        ltisim::lag::matprod_1(d1.data(), lhs.data(), rhs.data(), s.rows, s.inner, s.inner, s.cols,
                               scratch.data());
        r.values("matprod_1", d1);
        r.values("scratch", scratch);
    }
    {
        // The destination may be either factor.
        r.begin("lagsim.matprod/aliased");
        const Vec P = rng.vec(9), Q = rng.vec(9);
        // The aliased calls overwrite these copies. P and Q stay as drawn, so both calls compute
        // the same product and differ only in which factor is lost.
        Vec lhs = P, rhs = Q;
        ltisim::lag::matprod(lhs.data(), lhs.data(), Q.data(), 3, 3, 3, 3);
        r.values("dst=lhs", lhs);
        ltisim::lag::matprod(rhs.data(), P.data(), rhs.data(), 3, 3, 3, 3);
        r.values("dst=rhs", rhs);
    }
    {
        // Terms that are all -0.0 sum to +0.0 from the +0.0 start.
        r.begin("lagsim.matprod/negative-zero-terms");
        // The terms are -0.0 * 1, 1 * -0.0 and -2 * 0, each -0.0. A sum that started from the
        // first term instead of +0.0 would come out as -0.0.
        const Vec lhs{-0.0, 1.0, -2.0}, rhs{1.0, -0.0, 0.0};
        Vec d = block(1), scratch = block(1);
        ltisim::lag::matprod_1(d.data(), lhs.data(), rhs.data(), 1, 3, 3, 1, scratch.data());
        r.values("dst", d);
    }
    {
        // x (1 x 2) times the host data of M = [a b; c d] is M.x.
        r.begin("lagsim.matprod_1/vector-times-host-matrix");
        // Host data is column-major, so M is [3 7; 5 11], but the routine reads it by rows as [3
        // 5; 7 11]. It gives 1 * 3 + 2 * 7 = 17 and 1 * 5 + 2 * 11 = 27, the same as M.x.
        const Vec x{1.0, 2.0}, M{3.0, 5.0, 7.0, 11.0};
        Vec d = block(2), scratch = block(2);
        ltisim::lag::matprod_1(d.data(), x.data(), M.data(), 1, 2, 2, 2, scratch.data());
        r.values("dst", d);
    }
}

void fills_and_transposes(Report &r, Random &rng)
{
    for (int n : {0, 1, 3}) {
        r.begin("lagsim.eye-zeros/" + std::to_string(n));
        Vec d = block(area(n, n));
        ltisim::lag::eye(d.data(), n);
        r.values("eye", d);
        // zeros is run on the block that eye has just filled, so a diagonal element it missed
        // would show as 1.
        ltisim::lag::zeros(d.data(), n);
        r.values("zeros", d);
    }
    {
        r.begin("lagsim.mattrans/2x3");
        // By rows this is [1 2 3; 4 5 6], whose transpose is stored as 1, 4, 2, 5, 3, 6. The
        // sentinel lies directly behind the matrix and changes if the routine writes past its end.
        Vec m{1, 2, 3, 4, 5, 6, sentinel};
        ltisim::lag::mattrans(m.data(), 2, 3);
        r.values("mat", m);
    }
    struct Shape {
        int rows, cols;
    };
    for (const Shape s : {Shape{4, 3}, Shape{1, 5}, Shape{5, 1}, Shape{0, 2}}) {
        r.begin("lagsim.mattrans/" + dims(s.rows, s.cols));
        const std::size_t count = area(s.rows, s.cols);
        Vec m = rng.vec(count);
        m.push_back(sentinel);
        // The copy is taken before m is transposed in place, so both variants start from the same
        // matrix with the same sentinel behind it.
        Vec m1 = m, scratch = block(count);
        ltisim::lag::mattrans(m.data(), s.rows, s.cols);
        r.values("mattrans", m);
        ltisim::lag::mattrans_1(m1.data(), s.rows, s.cols, scratch.data());
        r.values("mattrans_1", m1);
        r.values("scratch", scratch);
    }
}

void printing(Report &r, Random &rng)
{
    struct Case {
        const char *name;
        int rows, cols;
        Vec values;
    };
    // Only the random 3 x 3 case draws from rng. Two cases have no elements, one for want of
    // columns and one for want of rows.
    const Case cases[] = {
        {"1x2", 1, 2, {1.0, -0.5}},
        {"2x0", 2, 0, {}},
        {"0x3", 0, 3, {}},
        {"random-3x3", 3, 3, rng.vec(9, -100.0, 100.0)},
        {"wide-range",
         2,
         4,
         {1e22, 0x1p-30, 0.1, -0.0, 123456789.123456789, -2.5e-11, 0.00000000005, -0.99999999995}},
        // A NaN with its sign bit set is left out: how "%f" writes it is the
        // host's printf ("-nan", "nan", "-nan(ind)"), not disp's.
        {"non-finite", 1, 3, {inf, -inf, nan}},
    };
    for (const Case &c : cases) {
        r.begin(std::string("lagsim.disp/") + c.name);
        // The scope is opened afresh for each case, so that printed() gives the text of this
        // matrix only.
        ltisim::standalone::Scope scope;
        ltisim::lag::disp(c.values.data(), c.rows, c.cols);
        r.text("printed", scope.printed());
    }
}

// ---- Factorisations, inverse and determinant -------------------------------

// A random symmetric positive-definite matrix M.M^T + n I.
Vec spd(Random &rng, int n)
{
    const Vec M = rng.vec(area(n, n));
    Vec S(area(n, n));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            double s = i == j ? static_cast<double>(n) : 0.0;
            for (int l = 0; l < n; ++l)
                s = s +
                    M[static_cast<std::size_t>(i) * n + l] * M[static_cast<std::size_t>(j) * n + l];
            S[static_cast<std::size_t>(i) * n + j] = s;
        }
    return S;
}

void factorisations(Report &r, Random &rng)
{
    ltisim::standalone::Scope scope;
    struct Square {
        const char *name;
        int n;
        Vec m;
    };
    // The exact determinants of the fixed cases are 5, -2, 24 and -3, and that of the empty matrix
    // is 1 by convention.
    const Square dets[] = {
        {"order-1", 1, {5.0}},
        {"2x2", 2, {1, 2, 3, 4}},
        {"diagonal", 3, {2, 0, 0, 0, 3, 0, 0, 0, 4}},
        {"3x3", 3, {1, 2, 3, 4, 5, 6, 7, 8, 10}},
        {"order-0", 0, {}},
        {"random-6", 6, rng.vec(36)},
    };
    for (const Square &c : dets) {
        r.begin(std::string("lagsim.det/") + c.name);
        const double d = ltisim::lag::det(c.n, c.m.data());
        r.values("det", &d, 1);
    }

    // The first matrix has determinant 4 * 6 - 7 * 2 = 10, so its inverse is 0.6, -0.7, -0.2, 0.4.
    // The singular one has 1 * 4 - 2 * 2 = 0. The two pivot cases are multiples of the identity,
    // unusual only in how small their pivots are.
    const Square inverses[] = {
        {"4-7-2-6", 2, {4, 7, 2, 6}},
        {"order-1", 1, {3.0}},
        {"tiny", 1, {1e-17}},
        {"singular", 2, {1, 2, 2, 4}},
        {"pivot-1e-16", 2, {1e-16, 0, 0, 1e-16}},
        {"pivot-2e-16", 2, {2e-16, 0, 0, 2e-16}},
        {"random-5", 5, rng.vec(25)},
        {"random-8", 8, rng.vec(64, -10.0, 10.0)},
    };
    for (const Square &c : inverses) {
        r.begin(std::string("lagsim.matinv/") + c.name);
        // matinv works in place, so it gets a copy of the case with a sentinel behind the last
        // element.
        Vec m = c.m;
        m.push_back(sentinel);
        ltisim::lag::matinv(m.data(), c.n);
        r.values("mat", m);
    }

    struct Rect {
        const char *name;
        int rows, cols;
        Vec m;
    };
    // Matrices are given by rows. leading-zero-column has a first column of zeros and 1, 2, 3 in
    // its second; zero-column-after-pivot has zeros in its middle column. The two 1 x 1 cases
    // differ only in sign.
    const Rect qrs[] = {
        {"3", 1, 1, {3.0}},
        {"minus-3", 1, 1, {-3.0}},
        {"zero", 2, 2, {0, 0, 0, 0}},
        {"leading-zero-column", 3, 2, {0, 1, 0, 2, 0, 3}},
        {"zero-column-after-pivot", 3, 3, {1, 0, 2, 0, 0, 3, 0, 0, 4}},
        {"no-rows", 0, 2, {}},
        {"random-5x3", 5, 3, rng.vec(15)},
        {"random-3x5", 3, 5, rng.vec(15)},
        {"random-4x4", 4, 4, rng.vec(16, -5.0, 5.0)},
    };
    for (const Rect &c : qrs) {
        r.begin(std::string("lagsim.qr/") + c.name);
        // Q is square in the number of rows and R has the shape of the source, so this is the full
        // factorisation: 25 and 15 values for 5 x 3.
        Vec q = block(area(c.rows, c.rows)), rr = block(area(c.rows, c.cols));
        ltisim::lag::qr(q.data(), rr.data(), c.m.data(), c.rows, c.cols);
        r.values("Q", q);
        r.values("R", rr);
        // r_out may be src itself.
        Vec in_place = c.m;
        // Only R and the sentinel are reported from the in-place run; q2 merely gives it somewhere
        // to write Q.
        in_place.push_back(sentinel);
        Vec q2 = block(area(c.rows, c.rows));
        ltisim::lag::qr(q2.data(), in_place.data(), in_place.data(), c.rows, c.cols);
        r.values("R-in-place", in_place);
    }

    // For 4, 2, 2, 5 the factor has diagonal 2, 2 and off-diagonal 1. Replacing the second 2 by 99
    // alters only the element below the diagonal. With -1 as the last element the second radicand
    // is -1 - 1 = -2, so no real factor exists.
    const Square chols[] = {
        {"4-2-2-5", 2, {4, 2, 2, 5}},
        {"not-positive-definite", 2, {4, 2, 2, -1}},
        {"lower-triangle-ignored", 2, {4, 2, 99, 5}},
        {"order-1", 1, {2.0}},
        {"order-1-negative", 1, {-1.0}},
        {"nan-radicand", 2, {nan, 1, 1, 4}},
        {"random-spd-5", 5, spd(rng, 5)},
        {"random-spd-7", 7, spd(rng, 7)},
    };
    for (const Square &c : chols) {
        r.begin(std::string("lagsim.chol/") + c.name);
        const std::size_t nn = area(c.n, c.n);
        Vec d = block(nn);
        ltisim::lag::chol(d.data(), c.m.data(), c.n);
        r.values("chol", d);
        // Source and destination are the same array here, with a sentinel behind it, and the
        // working block is reported as well.
        Vec d1 = c.m, scratch = block(nn);
        d1.push_back(sentinel);
        ltisim::lag::chol_1(d1.data(), d1.data(), c.n, scratch.data());
        r.values("chol_1-in-place", d1);
        r.values("scratch", scratch);
    }
}

}  // namespace

void lagsim_kernel_cases(Report &r)
{
    // The seeds belong to the groups, not to their order in this list, so moving an entry does not
    // change the inputs of its cases.
    run_groups(r, {{elementwise, 0x1A65101},
                   {products, 0x1A65102},
                   {fills_and_transposes, 0x1A65103},
                   {printing, 0x1A65104},
                   {factorisations, 0x1A65105}});
}

}  // namespace golden
