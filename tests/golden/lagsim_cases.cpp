// SPDX-License-Identifier: BSD-3-Clause
// Golden cases of lagsim's simulation: propagation tables, stepped
// propagation, the grid merge, the discretisations, the response driver and
// the entry point, on the worked examples of their contracts and on random
// systems from a fixed seed.
#include <string>
#include <utility>
#include <vector>

#include "common/layout.h"
#include "common/simd/isa.h"
#include "host/standalone.h"
#include "lagsim/kernels.h"
#include "lagsim/rk4_close.h"
#include "ltisim/lagsim_routines.h"
#include "tests/golden/golden.h"

using namespace ltisim::standalone;

namespace golden {
namespace {

using ltisim::standalone::Array;

// A hexadecimal literal fixes every bit of the value, about 0.60653, whereas a run-time std::exp
// may differ in the last place from one library to another and so move the golden results.
constexpr double e_half = 0x1.368b2fc6f960ap-1;  // e^-0.5, correctly rounded

// A random n x n state matrix, comfortably stable: diagonal in [-3, -1),
// off-diagonal entries in [-0.3, 0.3).
Vec stable(Random &rng, int n)
{
    // All n * n entries are drawn first and the diagonal is then overwritten, so each diagonal
    // entry costs two draws; skipping the first would shift every later value taken from rng. For
    // n = 4 the three other entries of a row sum to at most 0.9 in magnitude, less than the
    // diagonal's 1, which by Gershgorin's theorem keeps the eigenvalues in the left half-plane.
    Vec A = rng.vec(area(n, n), -0.3, 0.3);
    for (int i = 0; i < n; ++i)
        A[static_cast<std::size_t>(i) * n + i] = rng.uniform(-3.0, -1.0);
    return A;
}

// Sample times from 0, each step drawn from [0, span).
Vec grid(Random &rng, int N, double span)
{
    // The running time is stored before it is advanced, so the first sample is exactly 0 and the
    // times never decrease. The step drawn after the last sample goes unused but still counts as a
    // draw from rng. N = 0 gives an empty grid.
    Vec t(static_cast<std::size_t>(N));
    double now = 0.0;
    for (double &e : t) {
        e = now;
        now = now + rng.uniform(0.0, span);
    }
    return t;
}

// Widens the dimensions to the host's size type and hands v on in the order it stands. Host
// matrices are column-major, so {0, -2, 1, -3} as 2 x 2 is [0 1; -2 -3]. Neither dimension may be
// negative, since it would convert to a huge size.
Array hostmat(int rows, int cols, const Vec &v)
{
    return ltisim::standalone::matrix(static_cast<std::size_t>(rows),
                                      static_cast<std::size_t>(cols), v);
}

// ---- Stepped propagation ---------------------------------------------------

void table_steps(Report &r, Random &rng)
{
    // The first loop takes one step of each update on its own, and the second runs a whole chain
    // of them through build_tables.
    for (int n : {1, 3, 4}) {
        r.begin("lagsim.update/" + std::to_string(n));
        const std::size_t nn = area(n, n);
        // Declarators are initialised from left to right, so the draws come in the order Ad, F, G,
        // Bd. Reordering the names changes the inputs of this case and of those after it in the
        // group.
        const Vec Ad = rng.vec(nn, -0.6, 0.6), F = rng.vec(nn), G = rng.vec(n), Bd = rng.vec(n);
        Vec dst = block(nn), scratch = block(nn);
        ltisim::lag::fupdate_12(dst.data(), Ad.data(), F.data(), n, scratch.data());
        r.values("fupdate_12", dst);
        // gupdate_1 is given three vectors of n as working space, where fupdate_12 is given one n
        // x n block.
        Vec g = block(n), scratch3 = block(3 * static_cast<std::size_t>(n));
        ltisim::lag::gupdate_1(g.data(), Ad.data(), G.data(), Bd.data(), n, scratch3.data());
        r.values("gupdate_1", g);
    }
    for (int kmax : {0, 1, 6}) {
        const int n = 3;
        r.begin("lagsim.build_tables/n3-kmax" + std::to_string(kmax));
        // Counts run from 0 to kmax inclusive, hence one entry more than kmax; kmax = 0 still
        // gives one entry.
        const std::size_t nn = area(n, n), entries = static_cast<std::size_t>(kmax) + 1;
        const Vec Ad = rng.vec(nn, -0.6, 0.6), Bd = rng.vec(n);
        // Every count from 0 to kmax kept: the whole chain, in the tables'
        // own layout, then entry by entry into F and G.
        std::vector<int> counts(entries);
        for (int k = 0; k <= kmax; ++k)
            counts[static_cast<std::size_t>(k)] = k;
        // steps holds a bare pointer into counts, so counts must stay alive and must not grow
        // until build_tables has returned.
        ltisim::lag::Steps steps;
        steps.counts = counts.data();
        steps.distinct = kmax + 1;
        steps.kmax = kmax;
        ltisim::lag::Tables tables;
        const ltisim::lag::Kernels &kernels = ltisim::lag::kernels();
        // One description of the layout serves both passes: measure() gets the size of the block
        // from it, and carve() then places the tables in that block. Two separate descriptions
        // could disagree and put a table past the end of memory.
        const auto lay = [&](ltisim::Layout &l) {
            ltisim::lag::place(l, tables, steps, n, kernels.registers(n));
        };
        std::vector<unsigned char> memory(ltisim::measure(lay));
        ltisim::carve(memory.data(), lay);
        // The first two pointers are null, so the build has to work from Ad and Bd alone. This is
        // the library's Plant, not the struct of the same name further down.
        kernels.build_tables(steps, ltisim::lag::Plant{nullptr, nullptr, Ad.data(), Bd.data(), n},
                             tables, ltisim::Interrupt{});
        // F and G collect the entries without padding, so that the report does not depend on how
        // the tables space them. The sentinel behind G's last entry is reported along with it.
        Vec F = block(entries * nn), G(entries * n, 0.0);
        G.push_back(sentinel);
        for (std::size_t k = 0; k < entries; ++k)
            for (int c = 0; c < n; ++c)
                for (int row = 0; row < n; ++row) {
                    // Columns lie tables.stride apart in the table but n apart in F. With n = 3
                    // and a stride of 4, column 2, row 1 is read at 2 * 4 + 1 = 9 and stored at 2
                    // * 3 + 1 = 7 of its entry.
                    F[k * nn + static_cast<std::size_t>(c * n + row)] =
                        tables.entryF(static_cast<int>(k), n)[c * tables.stride + row];
                    // An entry of G is a single vector of n, so it is copied during the first
                    // column only.
                    if (c == 0)
                        G[k * n + static_cast<std::size_t>(row)] =
                            tables.entryG(static_cast<int>(k))[row];
                }
        r.values("F", F);
        r.values("G", G);
    }
    struct Shape {
        int rows, cols;
    };
    for (const Shape s : {Shape{4, 1}, Shape{3, 2}, Shape{6, 6}}) {
        r.begin("lagsim.rk4_close/" + dims(s.rows, s.cols));
        const std::size_t count = area(s.rows, s.cols);
        const Vec K1 = rng.vec(count), K4 = rng.vec(count);
        // y, K2 and K3 are not const because rk4_close receives them as writable. All three are
        // reported afterwards beside d, so a change to any of them shows.
        Vec y = rng.vec(count), K2 = rng.vec(count), K3 = rng.vec(count), d = block(count);
        // The scalar is the only draw in this argument list. A second one would make the order of
        // the draws unspecified, as C++ does not order the evaluation of function arguments.
        ltisim::lag::rk4_close(y.data(), d.data(), K1.data(), K2.data(), K3.data(), K4.data(),
                               s.rows, s.cols, rng.uniform(-0.5, 0.5));
        r.values("y", y);
        r.values("d", d);
        r.values("K2", K2);
        r.values("K3", K3);
    }
}

// A single-input system on a grid, as rk4 and local_rk4 take it.
struct Plant {
    std::string name;
    int n;
    // A and Ad hold n * n values in host order, B and Bd hold n, and u holds one value per sample.
    Vec A, B, Ad, Bd, u;
    double h;
    Vec t, x0;
    // Outside the aggregate lists used below, so it stays 0 until a caller assigns it.
    double tau = 0.0;
    // The sample count comes from t alone. u must have the same length, which nothing here checks.
    int N() const { return static_cast<int>(t.size()); }
};

// A random plant of order n on N samples, with (Ad, Bd) the RK4
// discretisation of (A, B) for its base step.
Plant random_plant(Random &rng, const std::string &name, int n, int N, double h, double span)
{
    // The draws come in the order A, B, u, t, x0. The discretisation between them takes none, so
    // it does not disturb the sequence.
    Plant p;
    p.name = name;
    p.n = n;
    p.A = stable(rng, n);
    p.B = rng.vec(n);
    // c2d_det writes through raw pointers, so both outputs need their full size beforehand.
    p.Ad.assign(area(n, n), 0.0);
    p.Bd.assign(static_cast<std::size_t>(n), 0.0);
    // The single step length is passed as a list of one, hence its address and the count of 1.
    ltisim::lag::c2d_det(p.Ad.data(), p.Bd.data(), p.A.data(), p.B.data(), &h, n, 1);
    p.u = rng.vec(static_cast<std::size_t>(N), -2.0, 2.0);
    p.h = h;
    p.t = grid(rng, N, span);
    p.x0 = rng.vec(n);
    return p;
}

// One state, A = -1, B = 1, and the exact discrete pair for a base step of
// 0.5, which is h unless another is given.
Plant first_order(const std::string &name, Vec t, Vec u, double x0, double h = 0.5)
{
    // Ad and Bd do not follow h: a caller passing h = 5.0 still gets the pair for 0.5, about
    // 0.60653 and 0.39347. The pair is exact rather than RK4's, whose Ad for this system would be
    // 1 - 0.5 + 0.125 - 0.02083 + 0.0026 = 0.60677.
    return Plant{name,         1, {-1.0},       {1.0}, {e_half}, {1.0 - e_half},
                 std::move(u), h, std::move(t), {x0}};
}

std::vector<Plant> rk4_plants(Random &rng)
{
    // The intervals are chosen for how they divide by h. 1.2 / 0.5 leaves two whole steps and 0.2.
    // 0.3 / 0.1 evaluates to 2.9999999999999996, which truncates to 2. 0.7 / 0.01 rounds to 70,
    // yet 70 * 0.01 rounds just above 0.7, so the remainder is about -1.1e-16. In two-states the
    // interval 0.5 holds no whole step of 1.0, and its Ad is the identity with Bd zero.
    std::vector<Plant> plants{
        first_order("step-response", {0, 1, 2, 3, 4}, {1, 1, 1, 1, 1}, 0.0),
        first_order("remainder", {0, 1.2}, {1, 1}, 0.0),
        first_order("h-beyond-intervals", {0, 1, 2}, {1, 1, 1}, 0.0, 5.0),
        first_order("quotient-below-3", {0, 0.3}, {1, 1}, 0.0, 0.1),
        first_order("negative-remainder", {0, 0.7}, {1, 1}, 0.0, 0.01),
        first_order("one-sample", {0}, {1}, 0.25),
        Plant{"two-states",
              2,
              {0, -2, 1, -3},
              {0, 1},
              {1, 0, 0, 1},
              {0, 0},
              {1, 1},
              1.0,
              {0, 0.5},
              {1, 0}},
    };
    // With steps below 0.6 and h = 0.125 an interval holds 0 to 4 whole base steps; with 0.2 and
    // 0.03125 it holds 0 to 6. Both values of h are powers of two and therefore exact.
    plants.push_back(random_plant(rng, "random-n4", 4, 15, 0.125, 0.6));
    plants.push_back(random_plant(rng, "random-n6", 6, 12, 0.03125, 0.2));
    return plants;
}

void propagation(Report &r, Random &rng)
{
    for (const Plant &p : rk4_plants(rng)) {
        r.begin("lagsim.rk4/" + p.name);
        ltisim::standalone::Scope scope;
        // One state vector of n values for each of the N samples.
        Vec X = block(area(p.n, p.N()));
        ltisim::lag::rk4(X.data(), p.A.data(), p.B.data(), p.Ad.data(), p.Bd.data(), p.u.data(),
                         p.h, p.t.data(), p.x0.data(), p.n, p.N());
        r.values("X", X);
    }
}

// ---- Sample-grid merge -----------------------------------------------------

void merge(Report &r, Random &rng)
{
    struct Case {
        const char *name;
        Vec t;
        double tau;
    };
    // The delays are chosen for where the shifted samples fall. At 1.5 they lie between samples,
    // and at 1.0 they land exactly on them. With tau = 0.1, 0.2 + 0.1 gives 0.30000000000000004,
    // the next double above the sample 0.3. The other cases take tau to the edge of the grid, past
    // it, to NaN, or leave the grid empty.
    std::vector<Case> cases{
        {"tau-1.5", {0, 1, 2, 3, 4}, 1.5},
        {"coinciding", {0, 1, 2, 3}, 1.0},
        {"within-tolerance", {0, 0.1, 0.2, 0.3}, 0.1},
        {"tau-below-tolerance", {0, 1, 2}, 5e-7},
        {"tau-last-sample", {0, 1, 2}, 2.0},
        {"tau-just-above-sample", {0, 1, 2}, 1.0 + 1e-12},
        {"tau-beyond-grid", {0, 1, 2}, 3.0},
        {"tau-nan", {0, 1, 2}, nan},
        {"no-samples", {}, 1.0},
    };
    // The grid is drawn first because the range of tau depends on its last sample.
    Vec t = grid(rng, 20, 0.4);
    cases.push_back({"random", t, rng.uniform(0.0, t.back())});
    for (const Case &c : cases) {
        r.begin(std::string("lagsim.resample/") + c.name);
        const int N = static_cast<int>(c.t.size());
        // This call stands outside the try, so an exception from it would leave the whole group.
        // Its answer is reported even for cases that resample then refuses.
        const int first = ltisim::lag::first_delayed(c.t.data(), N, c.tau, ltisim::Interrupt{});
        r.ints("first_delayed", &first, 1);
        // u is drawn before resample can throw, so a refused case uses up as many draws as an
        // accepted one and the cases after it keep their inputs.
        const Vec u = rng.vec(c.t.size());
        // N samples and N delayed samples make at most 2N points when none coincide.
        Vec um = block(2 * c.t.size()), tm = block(2 * c.t.size());
        // pick, f and count start at -1, so anything resample leaves unwritten can be told from an
        // index or a count. The extra entry also keeps pick non-empty when N = 0.
        std::vector<int> pick(c.t.size() + 1, -1);
        int f = -1, count = -1;
        ltisim::standalone::Scope scope;
        try {
            ltisim::lag::resample(um.data(), tm.data(), pick.data(), &f, &count, u.data(), c.tau,
                                  c.t.data(), N);
        } catch (const ltisim::standalone::Error &e) {
            r.text("error", e.what());
            // After a refusal only the message counts; the output arrays are left out of the
            // report.
            continue;
        }
        r.ints("first", &f, 1);
        r.ints("count", &count, 1);
        r.ints("pick", pick.data(), pick.size());
        r.values("tm", tm);
        r.values("um", um);
    }
}

// ---- Discretisation --------------------------------------------------------

void discretisation(Report &r, Random &rng)
{
    ltisim::standalone::Scope scope;
    struct Case {
        const char *name;
        int n;
        Vec A, B, hlist;
    };
    // The random matrices are drawn while this list is built, from top to bottom, so a new random
    // case belongs after the existing ones. The fixed cases add zero and negative steps, a system
    // without states, and an empty step list, for which all outputs are empty.
    const Case cases[] = {
        {"first-order", 1, {-1.0}, {1.0}, {0.5, 1.0}},
        {"two-states", 2, {0, -2, 1, -3}, {0, 1}, {0.1}},
        {"zero-and-negative-steps", 2, {0.5, -1, 2, -3}, {1, -1}, {0.0, -0.25}},
        {"no-states", 0, {}, {}, {0.5, 1.0}},
        {"no-steps", 2, {1, 2, 3, 4}, {1, 1}, {}},
        {"random-4", 4, rng.vec(16, -2.0, 2.0), rng.vec(4), {0.1, 0.25, -0.05, 0.0, 0.7}},
        {"random-7", 7, rng.vec(49), rng.vec(7), {0.01, 0.03125}},
    };
    for (const Case &c : cases) {
        r.begin(std::string("lagsim.c2d/") + c.name);
        const int nh = static_cast<int>(c.hlist.size());
        const std::size_t nn = area(c.n, c.n);
        // One Ad and one Bd per step length: random-4 with its five steps needs 16 * 5 = 80 and 4
        // * 5 = 20 values. B.size() equals n.
        Vec Ad = block(nn * c.hlist.size()), Bd = block(c.B.size() * c.hlist.size());
        ltisim::lag::c2d_det1(Ad.data(), Bd.data(), c.A.data(), c.B.data(), c.hlist.data(), c.n,
                              nh);
        r.values("c2d_det1-Ad", Ad);
        r.values("c2d_det1-Bd", Bd);
        // The second routine gets the same inputs but blocks of its own, so nothing left by the
        // first can pass for its result. The two are reported side by side and not compared here.
        Vec Ad2 = block(nn * c.hlist.size()), Bd2 = block(c.B.size() * c.hlist.size());
        ltisim::lag::c2d_det(Ad2.data(), Bd2.data(), c.A.data(), c.B.data(), c.hlist.data(), c.n,
                             nh);
        r.values("c2d_det-Ad", Ad2);
        r.values("c2d_det-Bd", Bd2);
    }
}

// ---- Response driver -------------------------------------------------------

void response(Report &r, Random &rng)
{
    ltisim::standalone::Scope scope;
    struct Driven {
        Plant p;
        // Passed to local_rk4 as a pointer and a length. In each case below the entries ascend and
        // stay under the sample count.
        std::vector<int> resets;
    };
    // In short-and-backward the intervals are 1e-7, then about -0.25, then 1.25, which is two
    // whole steps of 0.5 and 0.25 over. h-not-positive passes a base step of -0.5.
    std::vector<Driven> direct{
        {first_order("whole-steps", {0, 1, 2, 3}, {1, 1, 1, 1}, 2.0), {0}},
        {first_order("remainder-1e-6", {0, 0.5, 1.0}, {1, 1, 1}, 0.0), {}},
        {first_order("h-not-positive", {0, 0.25, 0.75}, {1, -1, 1}, 1.0, -0.5), {1}},
        {first_order("short-and-backward", {0, 1e-7, -0.25, 1.0}, {1, 1, 1, 1}, 0.5), {2}},
        {random_plant(rng, "random-n4", 4, 14, 0.125, 0.7), {0, 3, 4, 9}},
    };
    // The case is patched by its position, so remainder-1e-6 must stay second in the list. Only
    // the first interval carries the extra 1e-6; the second is 0.5 again, up to rounding.
    direct[1].p.t[1] = 0.5 + 1e-6;  // a remainder just at the merge limit
    direct[1].p.t[2] = 1.0 + 1e-6;
    for (const Driven &d : direct) {
        const Plant &p = d.p;
        r.begin("lagsim.local_rk4/" + p.name);
        Vec X = block(area(p.n, p.N()));
        ltisim::lag::local_rk4(X.data(), p.A.data(), p.B.data(), p.Ad.data(), p.Bd.data(),
                               p.u.data(), p.h, p.t.data(), p.x0.data(), p.n, p.N(),
                               d.resets.data(), static_cast<int>(d.resets.size()));
        r.values("X", X);
    }

    std::vector<Plant> delayed{
        first_order("tau-0", {0, 1, 2, 3}, {1, 1, 1, 1}, 2.0),
        first_order("tau-0.5", {0, 1, 2, 3}, {1, 1, 1, 1}, 2.0),
        first_order("tau-too-large", {0, 1, 2, 3}, {1, 1, 1, 1}, 2.0),
        first_order("tau-nan", {0, 1, 2, 3}, {1, 1, 1, 1}, 2.0),
        random_plant(rng, "random-n3", 3, 16, 0.0625, 0.3),
    };
    // The delays are also assigned by position, and tau-0 keeps the default of 0. 3.5 lies beyond
    // the last sample at 3, while the random delay lies within its own grid.
    delayed[1].tau = 0.5;
    delayed[2].tau = 3.5;
    delayed[3].tau = nan;
    delayed[4].tau = rng.uniform(0.0, delayed[4].t.back());
    for (const Plant &p : delayed) {
        r.begin("lagsim.local_response/" + p.name);
        Vec X = block(area(p.n, p.N()));
        try {
            ltisim::lag::local_response(X.data(), p.A.data(), p.B.data(), p.Ad.data(), p.Bd.data(),
                                        p.u.data(), p.h, p.tau, p.t.data(), p.x0.data(), p.n,
                                        p.N());
        } catch (const ltisim::standalone::Error &e) {
            r.text("error", e.what());
        }
        // X is reported after a refusal too, so the golden record shows what the call had written
        // to it before throwing.
        r.values("X", X);
    }
}

// ---- Entry point -----------------------------------------------------------

// The nine arguments of a delayed-input call; t as a row.
std::vector<Array> nine(const Plant &p)
{
    // The order here fixes the one-based positions that the entry cases replace: 5 is h, 6 is u, 7
    // is t and 8 is tau.
    const int n = p.n, N = p.N();
    return {hostmat(n, n, p.A),
            hostmat(n, 1, p.B),
            hostmat(n, n, p.Ad),
            hostmat(n, 1, p.Bd),
            ltisim::standalone::scalar(p.h),
            hostmat(1, N, p.u),
            hostmat(1, N, p.t),
            ltisim::standalone::scalar(p.tau),
            hostmat(n, 1, p.x0)};
}

void entry(Report &r, Random &rng, MexFunction entry)
{
    struct Call {
        std::string name;
        int nlhs;
        std::vector<Array> args;
    };
    const Vec five{0, 1, 2, 3, 4}, ones5(5, 1.0);
    auto plant = [&](const char *name, Vec t, Vec u, double x0, double tau) {
        Plant p = first_order(name, std::move(t), std::move(u), x0);
        p.tau = tau;
        return p;
    };
    auto with = [](std::vector<Array> args, int position, Array value) {
        args[static_cast<std::size_t>(position - 1)] = std::move(value);
        return args;
    };
    const std::vector<Array> good = nine(plant("", five, ones5, 0.0, 1.5));

    std::vector<Call> calls{
        {"tau-0", 2, nine(plant("", five, ones5, 0.0, 0.0))},
        {"tau-1.5", 2, good},
        {"tau-1.5-ramp", 2, nine(plant("", five, {10, 20, 30, 40, 50}, 0.0, 1.5))},
        {"x0-2-tau-0", 2, nine(plant("", {0, 1, 2}, {1, 1, 1}, 2.0, 0.0))},
        {"x0-2-tau-5e-7", 2, nine(plant("", {0, 1, 2}, {1, 1, 1}, 2.0, 5e-7))},
        {"tau-minus-0", 2, nine(plant("", five, ones5, 0.0, -0.0))},
        {"one-output", 1, good},
        {"no-output", 0, good},
        {"t-column", 2, with(good, 7, ltisim::standalone::column({0, 1, 2, 3, 4}))},
        {"t-1x1", 2, nine(plant("", {0}, {1}, 0.5, 0.0))},
        {"recurrence",
         1,
         {ltisim::standalone::scalar(0.5), ltisim::standalone::scalar(1),
          ltisim::standalone::scalar(2), ltisim::standalone::scalar(0),
          ltisim::standalone::row({1, 1, 1}), ltisim::standalone::scalar(1)}},
        {"recurrence-empty-u",
         1,
         {ltisim::standalone::scalar(0.5), ltisim::standalone::scalar(1),
          ltisim::standalone::scalar(2), ltisim::standalone::scalar(0),
          ltisim::standalone::matrix(0, 0), ltisim::standalone::scalar(1)}},
        {"seven-arguments",
         1,
         {ltisim::standalone::scalar(0.5), ltisim::standalone::scalar(1),
          ltisim::standalone::scalar(2), ltisim::standalone::scalar(0),
          ltisim::standalone::row({1, 1, 1}), ltisim::standalone::scalar(1),
          ltisim::standalone::scalar(7)}},
    };
    for (int i = 0; i < 3; ++i) {
        Plant p = random_plant(rng, "", 3 + i, 10 + 4 * i, 0.0625, 0.3);
        p.tau = i == 0 ? 0.0 : rng.uniform(0.0, p.t.back());
        calls.push_back({"random-" + std::to_string(i), 2, nine(p)});
    }
    {
        const int n = 4, N = 9;
        std::vector<Array> args{hostmat(n, n, rng.vec(16, -0.5, 0.5)),
                                hostmat(n, 1, rng.vec(4)),
                                hostmat(n, n, rng.vec(16, -0.5, 0.5)),
                                hostmat(1, n, rng.vec(4)),
                                hostmat(N, 1, rng.vec(N)),
                                hostmat(1, n, rng.vec(4))};
        calls.push_back({"random-recurrence", 1, args});
    }

    // Refused calls: the fixed message and our own, whose numbers the
    // host's formatting writes.
    using ltisim::standalone::make;
    using ltisim::standalone::scalar;
    const std::size_t big = std::size_t{1} << 31;
    const Call refused[] = {
        {"too-many-outputs", 3, good},
        {"five-arguments", 1, std::vector<Array>(good.begin(), good.begin() + 5)},
        {"int32-B", 2, with(good, 2, make(mxINT32_CLASS, {1, 1}))},
        {"complex-h", 2, with(good, 5, make(mxDOUBLE_CLASS, {1, 1}, mxCOMPLEX))},
        {"sparse-u", 2, with(good, 6, make(mxDOUBLE_CLASS, {1, 5}, mxREAL, true, 1))},
        {"t-too-many-rows", 2, with(good, 7, make(mxDOUBLE_CLASS, {big, 0}))},
        {"A-not-square", 2, with(good, 1, ltisim::standalone::matrix(1, 2))},
        {"B-too-long", 2, with(good, 2, ltisim::standalone::row({1, 2}))},
        {"h-empty", 2, with(good, 5, ltisim::standalone::matrix(1, 0))},
        {"u-too-short", 2, with(good, 6, ltisim::standalone::row({1, 1, 1, 1}))},
        {"h-zero", 2, with(good, 5, scalar(0))},
        {"h-nan", 2, with(good, 5, scalar(nan))},
        {"h-negative-zero", 2, with(good, 5, scalar(-0.0))},
        {"t-decreasing", 2, with(good, 7, ltisim::standalone::row({0, 1, 3, 2.5, 4}))},
        {"t-nan", 2, with(good, 7, ltisim::standalone::row({0, 1, nan, 3, 4}))},
        {"t-negative-nan", 2, with(good, 7, ltisim::standalone::row({0, 1, -nan, 3, 4}))},
        {"t-infinite", 2, with(good, 7, ltisim::standalone::row({0, 1, 2, 3, -inf}))},
        {"t-decreasing-fraction", 2, with(good, 7, ltisim::standalone::row({0, 0.1, 0.1 + 0.2, 0.3, 4}))},
        {"tau-negative", 2, with(good, 8, scalar(-0.1))},
        {"tau-too-large", 2, with(good, 8, scalar(4.5))},
        {"tau-nan", 2, with(good, 8, scalar(nan))},
        {"grid-starts-late", 2, with(good, 7, ltisim::standalone::row({1, 2, 3, 4, 5}))},
        {"h-too-small", 2, with(good, 5, scalar(1e-8))},
        {"h-far-too-small", 2, with(good, 5, scalar(1e-300))},
        // 300 intervals of 1 to 300 base steps: 300 table entries of 1000
        // states, 2.4 GB.
        {"working-memory-too-large", 2, [] {
             Vec t(301, 0.0);
             for (std::size_t i = 1; i < t.size(); ++i)
                 t[i] = t[i - 1] + static_cast<double>(i);
             return std::vector<Array>{
                 ltisim::standalone::matrix(1000, 1000), ltisim::standalone::matrix(1000, 1), ltisim::standalone::matrix(1000, 1000),
                 ltisim::standalone::matrix(1000, 1), scalar(1), ltisim::standalone::matrix(1, 301, Vec(301, 1.0)),
                 ltisim::standalone::matrix(1, 301, t), scalar(0), ltisim::standalone::matrix(1000, 1)};
         }()},
        {"merged-grid-steps-back", 2,
         with(nine(plant("", {0, 1 + 8e-7, 2, 2 + 2e-7}, {1, 1, 1, 1}, 0.0, 1.0)), 5,
              scalar(1e-7))},
    };
    for (const Call &c : refused)
        calls.push_back(c);

    for (const Call &c : calls) {
        r.begin("lagsim.mexFunction/" + c.name);
        show(r, ltisim::standalone::call(entry, c.nlhs, c.args));
    }
}

}  // namespace

void lagsim_cases(Report &r, const Entries &e)
{
    if (e.routines)
        run_groups(r, {{table_steps, 0x1A65201},
                       {propagation, 0x1A65202},
                       {merge, 0x1A65203},
                       {discretisation, 0x1A65204},
                       {response, 0x1A65205}});
    run_groups(r, e.lagsim, {{entry, 0x1A65206}});
}

}  // namespace golden
