// SPDX-License-Identifier: BSD-3-Clause
// Golden cases of odesim: the vector kernel, the sweep and the entry point,
// on the worked examples of their contracts and on random systems from a
// fixed seed.
#include <string>
#include <vector>

#include "host/standalone.h"
#include "ltisim/odesim_routines.h"
#include "tests/golden/golden.h"

using namespace ltisim::standalone;

namespace golden {
namespace {

using ltisim::standalone::Array;

// ---- Column-major vector kernel --------------------------------------------

void row_moves(Report &r, Random &rng)
{
    struct Case {
        const char *name;
        std::uint32_t nrows, ncols;
        int row;
    };
    // Rows count from 0, so row 5 of 6 is the last one. In a column-major 4 x 3 matrix row 2 sits
    // at 2, 6 and 10. With no columns there is nothing to move in either direction.
    const Case cases[] = {
        {"4x3-row-2", 4, 3, 2},
        {"1x5-row-0", 1, 5, 0},
        {"6x1-row-5", 6, 1, 5},
        {"3x0", 3, 0, 1},
    };
    for (const Case &c : cases) {
        r.begin(std::string("odesim.rows/") + c.name);
        const Vec mat = rng.vec(area(c.nrows, c.ncols));
        Vec vect = block(c.ncols);
        ltisim::ode::lignetovect(vect.data(), mat.data(), c.nrows, c.ncols, c.row);
        r.values("lignetovect", vect);
        // The whole matrix is reported after the row is written, so a change to another row, or to
        // the sentinel behind the last column, shows.
        Vec target = mat;
        target.push_back(sentinel);
        const Vec source = rng.vec(c.ncols);
        ltisim::ode::vecttoligne(target.data(), c.nrows, c.ncols, c.row, source.data());
        r.values("vecttoligne", target);
    }
}

void elementwise(Report &r, Random &rng)
{
    struct Shape {
        std::uint32_t nrows, ncols;
    };
    for (const Shape s : {Shape{3, 4}, Shape{7, 1}, Shape{1, 6}, Shape{0, 3}, Shape{3, 0}}) {
        r.begin("odesim.elementwise/" + dims(s.nrows, s.ncols));
        const std::size_t count = area(s.nrows, s.ncols);
        Vec a = rng.vec(count), b = rng.vec(count);
        const double factor = rng.uniform(-4.0, 4.0);
        Vec d = block(count);
        ltisim::ode::scal(d.data(), a.data(), s.nrows, s.ncols, factor);
        r.values("scal", d);
        ltisim::ode::divscal(d.data(), a.data(), s.nrows, s.ncols, factor);
        r.values("divscal", d);
        ltisim::ode::sum(d.data(), a.data(), b.data(), s.nrows, s.ncols);
        r.values("sum", d);
        // The calls from here on reuse their operands, and their order matters: a must take b
        // before b is doubled, and a then goes through both scalings.
        ltisim::ode::sum(a.data(), a.data(), b.data(), s.nrows, s.ncols);
        r.values("sum-in-place", a);
        ltisim::ode::sum(b.data(), b.data(), b.data(), s.nrows, s.ncols);
        r.values("sum-doubled", b);
        ltisim::ode::scal(a.data(), a.data(), s.nrows, s.ncols, factor);
        r.values("scal-in-place", a);
        // 1/6 has no exact double, so dividing by 6 and multiplying by a rounded reciprocal can
        // differ in the last bit. This case pins down which of the two is done.
        ltisim::ode::divscal(a.data(), a.data(), s.nrows, s.ncols, 6.0);
        r.values("divscal-by-6-in-place", a);
    }
    r.begin("odesim.elementwise/special");
    // By the IEEE rules -1.5 / 0 is -inf, inf / 0 stays inf, and 0 / 0 is NaN. Dividing by -0.0
    // instead flips the sign of each infinity, which tells the last two calls apart.
    const Vec special{-1.5, 2.0, -0.0, 0.0, inf, -inf, nan, 0x1p-1074};
    Vec d = block(special.size());
    ltisim::ode::scal(d.data(), special.data(), 8, 1, 0.0);
    r.values("scal-by-0", d);
    ltisim::ode::divscal(d.data(), special.data(), 8, 1, 0.0);
    r.values("divscal-by-0", d);
    ltisim::ode::divscal(d.data(), special.data(), 8, 1, -0.0);
    r.values("divscal-by-minus-0", d);
}

void products(Report &r, Random &rng)
{
    struct Shape {
        // Both factors share ninner. stride is the distance between the starts of neighbouring
        // columns in b as well as in res.
        std::uint32_t nrows, ninner, stride, ncols;
    };
    // With stride 5 and 3 rows, elements 3 and 4 of res lie between the columns and must keep
    // their initial values. With 17 rows and stride 4 the result columns overlap, so what is
    // reported depends on the order in which they are written.
    for (const Shape s : {Shape{3, 3, 3, 1}, Shape{1, 4, 4, 1}, Shape{8, 8, 8, 1},
                          Shape{9, 5, 5, 1}, Shape{17, 4, 4, 3}, Shape{3, 3, 5, 2},
                          Shape{4, 0, 4, 2}, Shape{0, 3, 3, 2}, Shape{2, 3, 3, 0}}) {
        r.begin("odesim.prod/" + dims(s.nrows, s.ninner) + "-stride" + std::to_string(s.stride) +
                "-cols" + std::to_string(s.ncols));
        const Vec a = rng.vec(area(s.nrows, s.ninner));
        // b and res hold their columns `stride` apart.
        const std::size_t span = s.ncols == 0 ? 0 : area(s.stride, s.ncols - 1) + s.nrows;
        const Vec b = rng.vec(s.ncols == 0 ? 0 : area(s.stride, s.ncols - 1) + s.ninner);
        Vec res = block(span);
        ltisim::ode::prod(res.data(), a.data(), b.data(), s.nrows, s.ninner, s.stride, s.ncols);
        r.values("res", res);
    }
    r.begin("odesim.prod/negative-zero-terms");
    // Each of the three terms is -0.0, so the sign of the result tells whether the sum began at
    // +0.0 or at the first term.
    const Vec a{-0.0, 1.0, -2.0}, b{1.0, -0.0, 0.0};
    Vec res = block(1);
    ltisim::ode::prod(res.data(), a.data(), b.data(), 1, 3, 3, 1);
    r.values("res", res);
}

// ---- RK4 sweep -------------------------------------------------------------

struct System {
    std::string name;
    // A is n x n, B n x m, C p x n and D p x m; u has L rows of m, t has L values and x0 has n.
    // Any of the four sizes may be 0, which leaves the matrices that use it empty.
    int n = 0, m = 0, p = 0, L = 0;
    Vec A, B, C, D, u, t, x0;
};

// n, m, p in 0 .. maxdim, L in 0 .. maxlen, entries in [-1, 1), times that
// mostly increase, with the odd repeated or backward step.
System random_system(Random &rng, const std::string &name, int maxdim, int maxlen)
{
    System s;
    s.name = name;
    // The sizes are drawn before the matrices because they decide how many values each matrix
    // takes from rng. Changing a limit therefore changes everything drawn after it.
    s.n = rng.below(maxdim + 1);
    s.m = rng.below(maxdim + 1);
    s.p = rng.below(maxdim + 1);
    s.L = rng.below(maxlen + 1);
    // The first factor is widened before multiplying, so the product is not formed in int.
    const auto count = [](int r, int c) { return static_cast<std::size_t>(r) * c; };
    s.A = rng.vec(count(s.n, s.n));
    s.B = rng.vec(count(s.n, s.m));
    s.C = rng.vec(count(s.p, s.n));
    s.D = rng.vec(count(s.p, s.m));
    s.u = rng.vec(count(s.L, s.m));
    s.x0 = rng.vec(count(1, s.n));
    double now = rng.uniform(-1.0, 1.0);
    for (int i = 0; i < s.L; ++i) {
        s.t.push_back(now);
        const int kind = rng.below(10);
        // Of the ten kinds, 0 repeats the time, 1 steps back by less than 0.3, and the rest step
        // forward by less than 0.5. Kind 0 takes no second draw. The step computed after the last
        // sample is dropped.
        now = now + (kind == 0 ? 0.0 : kind == 1 ? -rng.uniform(0.0, 0.3) : rng.uniform(0.0, 0.5));
    }
    return s;
}

std::vector<System> systems(Random &rng)
{
    // Matrices are column-major and follow the field order A, B, C, D, u, t, x0. The first system
    // integrates u = t: with u interpolated linearly the output reaches 2, with u held over each
    // step 0.5 * (0 + 0.5 + 1 + 1.5) = 1.5. The no-inputs grid has a repeated time and a backward
    // step.
    std::vector<System> list{
        {"integrator-ramp",
         1,
         1,
         1,
         5,
         {0},
         {1},
         {1},
         {0},
         {0, 0.5, 1, 1.5, 2},
         {0, 0.5, 1, 1.5, 2},
         {0}},
        {"no-samples", 2, 1, 1, 0, {0, 1, -1, 0}, {0, 1}, {1, 0}, {0}, {}, {}, {1, 2}},
        {"one-sample",
         2,
         1,
         2,
         1,
         {0, 1, -1, 0},
         {0, 1},
         {1, 0, 0, 1},
         {0.5, -0.5},
         {3},
         {0},
         {1, 2}},
        {"no-states", 0, 2, 2, 3, {}, {}, {}, {1, 2, 3, 4}, {1, 2, 3, 4, 5, 6}, {0, 1, 2}, {}},
        {"no-outputs", 2, 1, 0, 3, {0, 1, -1, 0}, {0, 1}, {}, {}, {1, 1, 1}, {0, 1, 2}, {1, 0}},
        {"no-inputs",
         2,
         0,
         1,
         4,
         {0, 1, -1, -0.5},
         {},
         {1, 1},
         {},
         {},
         {0, 0.25, 0.25, 0.125},
         {1, 0}},
    };
    for (int i = 0; i < 12; ++i)
        list.push_back(random_system(rng, "random-" + std::to_string(i), 4, 12));
    // The call with limits of 0 supplies little more than the name, but it still draws from rng,
    // so replacing it would change the matrices below.
    System large = random_system(rng, "random-large", 0, 0);
    // The value counts below follow from these sizes and must change with them: 11 * 11 = 121, 11
    // * 3 = 33, 9 * 11 = 99, 9 * 3 = 27 and 40 * 3 = 120. The step 0.03125 is a power of two, so
    // all time differences are exactly equal.
    large.n = 11;
    large.m = 3;
    large.p = 9;
    large.L = 40;
    large.A = rng.vec(121);
    large.B = rng.vec(33);
    large.C = rng.vec(99);
    large.D = rng.vec(27);
    large.u = rng.vec(120);
    large.x0 = rng.vec(11);
    large.t.clear();
    for (int i = 0; i < large.L; ++i)
        large.t.push_back(0.03125 * i);
    list.push_back(large);
    return list;
}

// The systems of the sweep and entry-point groups, from their own seed.
std::vector<System> systems()
{
    // A new generator on each call gives the same systems each time, whatever the calling group
    // has drawn before.
    Random rng(0x0DE5115);
    return systems(rng);
}

void sweep(Report &r, Random &)
{
    // The group's own generator stays unused. Each system runs with both methods, and each run
    // gets fresh working memory.
    for (const System &s : systems())
        for (int method : {0, 1}) {
            r.begin("odesim.rksweep/" + s.name + (method == 0 ? "-zoh" : "-foh"));
            const auto p = static_cast<std::size_t>(s.p);
            // Working vectors start as sentinels: each must be written before
            // it is read.
            Vec work(ltisim::ode::work_doubles(s.n, s.m, s.p), sentinel);
            // w divides up the memory of work, which must therefore outlive it. Both calls must
            // get the same n, m and p, or the pieces would not match the size allocated.
            const ltisim::ode::rkwork w = ltisim::ode::carve_work(work.data(), s.n, s.m, s.p);
            Vec y = block(static_cast<std::size_t>(s.L) * p);
            ltisim::ode::rksweep(s.A.data(), s.B.data(), s.C.data(), s.D.data(), s.u.data(),
                                 s.t.data(), s.x0.data(), s.n, s.m, s.p, s.L, method, y.data(), w);
            r.values("y", y);
            // The final state is read from the working memory after the sweep, which covers
            // systems without outputs, where y is empty.
            r.values("x", w.x, static_cast<std::size_t>(s.n));
        }
}

// ---- Entry point -----------------------------------------------------------

std::vector<Array> args_of(const System &s)
{
    const auto sz = [](int v) { return static_cast<std::size_t>(v); };
    // This order gives the positions 1 to 7 that with() replaces; the method, if there is one, is
    // appended as the eighth argument. t goes in as a column and x0 as a row.
    return {ltisim::standalone::matrix(sz(s.n), sz(s.n), s.A),
            ltisim::standalone::matrix(sz(s.n), sz(s.m), s.B),
            ltisim::standalone::matrix(sz(s.p), sz(s.n), s.C),
            ltisim::standalone::matrix(sz(s.p), sz(s.m), s.D),
            ltisim::standalone::matrix(sz(s.L), sz(s.m), s.u),
            ltisim::standalone::matrix(sz(s.L), 1, s.t),
            ltisim::standalone::matrix(1, sz(s.n), s.x0)};
}

std::vector<Array> plus(std::vector<Array> args, std::initializer_list<Array> more)
{
    // args is a copy, so the base list can be extended again for the next call.
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

std::vector<Array> with(std::vector<Array> args, int position, Array value)
{
    // position counts from 1; the caller's list is not altered.
    args[static_cast<std::size_t>(position - 1)] = std::move(value);
    return args;
}

void entry(Report &r, Random &rng, MexFunction entry)
{
    const std::vector<System> list = systems();
    using ltisim::standalone::make;
    using ltisim::standalone::matrix;
    using ltisim::standalone::scalar;
    struct Call {
        std::string name;
        int nlhs;
        std::vector<Array> args;
    };
    const std::vector<Array> ramp = args_of(list[0]);
    std::vector<Call> calls{
        {"ramp-zoh", 1, ramp},
        {"ramp-foh", 1, plus(ramp, {scalar(1)})},
        {"method-0.5", 1, plus(ramp, {scalar(0.5)})},
        {"method-minus-0.9", 1, plus(ramp, {scalar(-0.9)})},
        {"method-minus-3", 1, plus(ramp, {scalar(-3)})},
        {"method-nan", 1, plus(ramp, {scalar(nan)})},
        {"method-infinite", 1, plus(ramp, {scalar(-inf)})},
        {"method-1e300", 1, plus(ramp, {scalar(1e300)})},
        {"nine-arguments", 1, plus(ramp, {scalar(1), make(mxCELL_CLASS, {1, 1})})},
        {"no-output", 0, ramp},
        {"two-outputs", 2, ramp},
        {"x0-1x1", 1, with(ramp, 7, scalar(0.25))},
    };
    for (std::size_t i = 1; i < list.size(); ++i) {
        calls.push_back({list[i].name + "-zoh", 1, args_of(list[i])});
        calls.push_back({list[i].name + "-foh", 1, plus(args_of(list[i]), {scalar(2)})});
    }

    // Refused calls: the six fixed messages in their order, then our own.
    const System big{"",           2,          1,          1,          4,
                     rng.vec(4),   rng.vec(2), rng.vec(2), rng.vec(1), rng.vec(4),
                     {0, 1, 2, 3}, rng.vec(2)};
    const std::vector<Array> good = args_of(big);
    const std::size_t wide = 3000000000u, k = 65536;
    const Call refused[] = {
        {"three-outputs", 3, good},
        {"three-outputs-two-arguments", 3, {good[0], good[1]}},
        {"six-arguments", 1, std::vector<Array>(good.begin(), good.begin() + 6)},
        {"method-empty", 1, plus(with(good, 1, matrix(3, 2)), {matrix(0, 0)})},
        {"method-1x2", 1, plus(good, {ltisim::standalone::row({0, 1})})},
        {"A-not-square", 1, with(good, 1, matrix(3, 2))},
        {"D-columns", 1, with(good, 4, matrix(1, 3))},
        {"u-columns", 1, with(good, 5, matrix(4, 3))},
        {"x0-column", 1, with(good, 7, matrix(2, 1))},
        {"t-row", 1, with(good, 6, matrix(1, 4))},
        {"t-too-short", 1, with(good, 6, matrix(3, 1))},
        {"int32-B", 1, with(good, 2, make(mxINT32_CLASS, {2, 1}))},
        {"complex-u", 1, with(good, 5, make(mxDOUBLE_CLASS, {4, 1}, mxCOMPLEX))},
        {"sparse-t", 1, with(good, 6, make(mxDOUBLE_CLASS, {4, 1}, mxREAL, true, 1))},
        {"logical-method", 1, plus(good, {make(mxLOGICAL_CLASS, {1, 1})})},
        {"3e9-inputs",
         1,
         {matrix(0, 0), matrix(0, wide), matrix(0, 0), matrix(0, wide), matrix(0, wide),
          matrix(0, 1), matrix(1, 0)}},
        {"y-too-large",
         1,
         {matrix(0, 0), matrix(0, 0), matrix(k, 0), matrix(k, 0), matrix(k, 0), matrix(k, 1),
          matrix(1, 0)}},
    };
    for (const Call &c : refused)
        calls.push_back(c);

    for (const Call &c : calls) {
        r.begin("odesim.mexFunction/" + c.name);
        show(r, ltisim::standalone::call(entry, c.nlhs, c.args));
    }
}

// The entry point on systems of every state count its kernels treat apart:
// one to eight states in registers, more through memory in blocks of vectors
// with their narrower tails; odd and even input and output counts; and
// values that are not finite.
void entry_kernels(Report &r, Random &rng, MexFunction entry)
{
    for (const int n : {5, 6, 7, 8, 9, 13, 37}) {
        System s = random_system(rng, "kernels-n" + std::to_string(n), 5, 0);
        s.n = n;
        s.m = 1 + rng.below(5);
        s.p = 1 + rng.below(5);
        s.L = 25;
        const auto count = [](int a, int b) { return static_cast<std::size_t>(a) * b; };
        // Stable enough over the grid: a diagonal of -1 and small couplings.
        s.A = rng.vec(count(n, n), -0.5 / n, 0.5 / n);
        for (int d = 0; d < n; ++d)
            s.A[count(d, n) + d] = -1.0;
        s.B = rng.vec(count(n, s.m));
        s.C = rng.vec(count(s.p, n));
        s.D = rng.vec(count(s.p, s.m));
        s.u = rng.vec(count(s.L, s.m));
        s.x0 = rng.vec(count(1, n));
        s.t.clear();
        for (int i = 0; i < s.L; ++i)
            s.t.push_back(0.0625 * i + (i % 7 == 3 ? 0.01 : 0.0));
        for (const int method : {0, 1}) {
            r.begin("odesim.mexFunction/" + s.name + (method == 0 ? "-zoh" : "-foh"));
            show(r,
                 ltisim::standalone::call(entry, 1,
                                          plus(args_of(s), {ltisim::standalone::scalar(method)})));
        }
    }
    // An infinite input from the fifth sample on and a NaN in C: they spread
    // as the IEEE operations spread them, the same on every path.
    for (const int n : {3, 12}) {
        System s = random_system(rng, "nonfinite-n" + std::to_string(n), 3, 0);
        s.n = n;
        s.m = 2;
        s.p = 3;
        s.L = 6;
        s.A = rng.vec(static_cast<std::size_t>(n) * n, -0.2, 0.2);
        s.B = rng.vec(static_cast<std::size_t>(n) * 2);
        s.C = rng.vec(static_cast<std::size_t>(3) * n);
        s.D = rng.vec(6);
        s.u = rng.vec(12);
        s.u[4] = inf;
        s.C[2] = nan;
        s.x0 = rng.vec(static_cast<std::size_t>(n));
        s.t = {0, 0.5, 1, 1.5, 2, 2.5};
        for (const int method : {0, 1}) {
            r.begin("odesim.mexFunction/" + s.name + (method == 0 ? "-zoh" : "-foh"));
            show(r,
                 ltisim::standalone::call(entry, 1,
                                          plus(args_of(s), {ltisim::standalone::scalar(method)})));
        }
    }
}

}  // namespace

void odesim_cases(Report &r, const Entries &e)
{
    if (e.routines)
        run_groups(r, {{row_moves, 0x0DE5111},
                       {elementwise, 0x0DE5112},
                       {products, 0x0DE5113},
                       {sweep, 0x0DE5114}});
    run_groups(r, e.odesim, {{entry, 0x0DE5116}, {entry_kernels, 0x0DE5117}});
}

}  // namespace golden
