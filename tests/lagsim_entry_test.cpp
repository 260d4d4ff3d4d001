// SPDX-License-Identifier: BSD-3-Clause
// The plug-in's entry point through the standalone host: both call forms,
// their exact examples, output slots, and the checks that keep a bad call
// from reading or writing outside what it was given.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "common/pace.h"
#include "host/standalone.h"
#include "lagsim/entry.h"
#include "ltisim/lagsim_routines.h"
#include "ltisim/zohpair.h"
#include "tests/reference/lagsim.h"

using namespace ltisim::standalone;

namespace {

using ltisim::standalone::Array;
using Vec = std::vector<double>;
using Args = std::vector<Array>;

constexpr double lag_Ad = 0.6065306597126334;  // e^-0.5
constexpr double lag_Bd = 1.0 - lag_Ad;
const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

Array rowv(const Vec &v) { return ltisim::standalone::matrix(1, v.size(), v); }

// The first-order lag of the examples, with the given grid, input, delay and
// initial state.
Args lag(const Vec &t, const Vec &u, double tau, double x0 = 0)
{
    using ltisim::standalone::scalar;
    return {scalar(-1), scalar(1), scalar(lag_Ad), scalar(lag_Bd), scalar(0.5),
            rowv(u),    rowv(t),   scalar(tau),    scalar(x0)};
}

// A 1 x 1 x K array, one value per page.
Array one_per_page(const Vec &v)
{
    Array a = ltisim::standalone::make(mxDOUBLE_CLASS, {1, 1, v.size()});
    std::copy(v.begin(), v.end(), a.data());
    return a;
}

// The same lag with the base step h and its exact pair (e^-h, 1 - e^-h).
Args lag_h(const Vec &t, const Vec &u, double tau, double h)
{
    using ltisim::standalone::scalar;
    return {scalar(-1), scalar(1), scalar(std::exp(-h)), scalar(-std::expm1(-h)), scalar(h),
            rowv(u),    rowv(t),   scalar(tau),          scalar(0)};
}

// x' = -x + u in each of 16 states, on N samples 0.5 apart, h = 0.5 and
// twice the pair's Ad.
Args sixteen_states(int N)
{
    using ltisim::standalone::matrix;
    using ltisim::standalone::scalar;
    Vec A(256, 0.0), Ad(256, 0.0), t(N);
    for (int i = 0; i < 16; ++i) {
        A[i * 17] = -1;
        Ad[i * 17] = 2 * lag_Ad;
    }
    for (int i = 0; i < N; ++i)
        t[i] = 0.5 * i;
    return {matrix(16, 16, A), matrix(16, 1, Vec(16, 1.0)), matrix(16, 16, Ad),
            matrix(16, 1, Vec(16, lag_Bd)), scalar(0.5), rowv(Vec(N, 1.0)), rowv(t), scalar(0),
            matrix(16, 1, Vec(16, 0.0))};
}

ltisim::standalone::CallResult run(int nlhs, const Args &args)
{
    ltisim::standalone::CallResult r =
        ltisim::standalone::call(ltisim::lag::mexFunction, nlhs, args);
    EXPECT_FALSE(r.stored_beyond_slots);
    EXPECT_FALSE(r.modified_arguments);
    EXPECT_FALSE(r.error_after_store);
    EXPECT_EQ(r.bad_frees, 0u);
    return r;
}

struct DelayCase {
    const char *name;
    Vec t, u;
    double tau, x0;
    Vec X, U;  // X left empty: not checked
};

TEST(Entry, DelayedExamples)
{
    const Vec t5{0, 1, 2, 3, 4}, ones5(5, 1.0);
    const DelayCase cases[] = {
        {"no delay",
         t5,
         ones5,
         0,
         0,
         {0, 0.6321205588285577, 0.8646647167633873, 0.950212931632136, 0.9816843611112658},
         ones5},
        {"delay 1.5",
         t5,
         ones5,
         1.5,
         0,
         {0, 0, 0.3934693402873666, 0.7768698398515701, 0.9179150013761012},
         {0, 0, 1, 1, 1}},
        {"delayed input values", t5, {10, 20, 30, 40, 50}, 1.5, 0, {}, {0, 0, 10, 20, 30}},
        {"x0, no delay",
         {0, 1, 2},
         {1, 1, 1},
         0,
         2,
         {2, 1.3678794411714423, 1.1353352832366128},
         {1, 1, 1}},
        // Below the merge tolerance, but t[0] < tau: sample 0 has no delayed state.
        {"x0, delay 5e-7",
         {0, 1, 2},
         {1, 1, 1},
         5e-7,
         2,
         {0, 1.3678794411714423, 1.1353352832366128},
         {0, 1, 1}},
        {"minus zero is no delay",
         {0, 1, 2},
         {1, 1, 1},
         -0.0,
         2,
         {2, 1.3678794411714423, 1.1353352832366128},
         {1, 1, 1}},
    };
    for (const DelayCase &c : cases) {
        const ltisim::standalone::CallResult r = run(2, lag(c.t, c.u, c.tau, c.x0));
        ASSERT_TRUE(r.ok) << c.name << ": " << r.error;
        EXPECT_EQ(r.outputs[0].rows(), 1u) << c.name;
        if (!c.X.empty()) {
            EXPECT_EQ(r.outputs[0].values(), c.X) << c.name;
        }
        EXPECT_EQ(r.outputs[1].rows(), c.t.size()) << c.name;
        EXPECT_EQ(r.outputs[1].cols(), 1u) << c.name;
        EXPECT_EQ(r.outputs[1].values(), c.U) << c.name;
    }
}

TEST(Entry, SampleTimesAsRowColumnOrScalar)
{
    Args as_row = lag({0, 1, 2, 3, 4}, Vec(5, 1.0), 1.5);
    Args as_column = as_row;
    as_column[6] = ltisim::standalone::column({0, 1, 2, 3, 4});
    const ltisim::standalone::CallResult a = run(2, as_row), b = run(2, as_column);
    ASSERT_TRUE(a.ok && b.ok);
    EXPECT_EQ(a.outputs[0].values(), b.outputs[0].values());
    EXPECT_EQ(a.outputs[1].values(), b.outputs[1].values());

    // Of a matrix with several rows, the first column.
    Args as_matrix = as_row;
    as_matrix[6] = ltisim::standalone::matrix(5, 2, {0, 1, 2, 3, 4, 9, 9, 9, 9, 9});
    const ltisim::standalone::CallResult c = run(2, as_matrix);
    ASSERT_TRUE(c.ok) << c.error;
    EXPECT_EQ(c.outputs[0].values(), a.outputs[0].values());

    // A 1 x 1 t: N = 1, X is the single column x0.
    const ltisim::standalone::CallResult d = run(2, lag({3}, {1}, 0, 2));
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(d.outputs[0].values(), (Vec{2}));
    EXPECT_EQ(d.outputs[1].values(), (Vec{1}));
}

TEST(Entry, OutputSlots)
{
    const Args args = lag({0, 1, 2}, {1, 1, 1}, 0.5);
    for (int nlhs : {0, 1}) {
        const ltisim::standalone::CallResult r = run(nlhs, args);
        ASSERT_TRUE(r.ok) << r.error;
        ASSERT_EQ(r.outputs.size(), 1u);  // U is created only when asked for
        EXPECT_EQ(r.outputs[0].cols(), 3u);
    }
    const ltisim::standalone::CallResult empty = run(2, lag({}, {}, 0));
    ASSERT_TRUE(empty.ok) << empty.error;
    EXPECT_EQ(empty.outputs[0].rows(), 1u);
    EXPECT_EQ(empty.outputs[0].cols(), 0u);
    EXPECT_EQ(empty.outputs[1].rows(), 0u);
    EXPECT_EQ(empty.outputs[1].cols(), 1u);
}

TEST(Entry, RecurrenceForm)
{
    using ltisim::standalone::scalar;
    const Args six{scalar(0.5), scalar(1), scalar(2), scalar(0), rowv({1, 1, 1}), scalar(1)};
    for (int extra : {0, 1, 2, 4}) {  // 6, 7, 8 and 10 arguments: the first six are read
        Args args = six;
        for (int i = 0; i < extra; ++i)
            args.push_back(ltisim::standalone::make(mxCELL_CLASS, {1, 1}));
        const ltisim::standalone::CallResult r = run(1, args);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.outputs[0].values(), (Vec{1.5, 2.5, 3.5})) << args.size() << " arguments";
        EXPECT_EQ(r.unfreed, 0u);  // the recurrence frees its scratch
    }
    Args no_input = six;
    no_input[4] = ltisim::standalone::matrix(0, 0);
    const ltisim::standalone::CallResult r = run(1, no_input);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.outputs[0].rows(), 1u);
    EXPECT_EQ(r.outputs[0].cols(), 0u);

    // Two states, layout: z = A1 z + B1 u with A1 = [0 1; 2 0] (host data
    // 0, 2, 1, 0): from x0 = (1, 3), u = 1, B1 = (1, 0) gives (4, 2); then
    // z = A2 z + B2 u with A2 = I, B2 = (0, -1) gives (4, 1), and the next
    // first stage (2, 8).
    const Args two{ltisim::standalone::matrix(2, 2, {0, 2, 1, 0}),
                   ltisim::standalone::column({1, 0}),
                   ltisim::standalone::matrix(2, 2, {1, 0, 0, 1}),
                   ltisim::standalone::row({0, -1}),
                   rowv({1, 1}),
                   ltisim::standalone::column({1, 3})};
    const ltisim::standalone::CallResult t = run(1, two);
    ASSERT_TRUE(t.ok) << t.error;
    EXPECT_EQ(t.outputs[0].values(), (Vec{4, 2, 2, 8}));
}

// Random delayed calls against the reference: grids of whole and half
// steps, delays that put the shifted times strictly between samples, so
// that the merged grid is the sorted union of both.
TEST(Entry, RandomDelayedCallsMatchTheReference)
{
    ref::Random rng(7);
    for (int trial = 0; trial < 100; ++trial) {
        const int n = 1 + rng.below(4);
        const int N = 2 + rng.below(10);
        const double h = 0.1 * (1 + rng.below(5));
        Vec A(n * n), B(n), Ad(n * n), Bd(n), x0(n), u(N), t(N);
        for (int i = 0; i < n * n; ++i) {
            A[i] = rng.uniform(-1, 1);
            Ad[i] = rng.uniform(-1, 1);
        }
        for (int i = 0; i < n; ++i) {
            B[i] = rng.uniform(-1, 1);
            Bd[i] = rng.uniform(-1, 1);
            x0[i] = rng.uniform(-1, 1);
        }
        for (int i = 0; i < N; ++i) {
            u[i] = rng.uniform(-2, 2);
            t[i] = 0.5 * i;
        }
        const double tau = rng.below(3) == 0 ? 0.0 : 0.25 + 0.5 * rng.below(N - 1);
        const Args args{ltisim::standalone::matrix(n, n, A),
                        ltisim::standalone::matrix(n, 1, B),
                        ltisim::standalone::matrix(n, n, Ad),
                        ltisim::standalone::matrix(n, 1, Bd),
                        ltisim::standalone::scalar(h),
                        rowv(u),
                        rowv(t),
                        ltisim::standalone::scalar(tau),
                        ltisim::standalone::matrix(n, 1, x0)};
        const ltisim::standalone::CallResult r = run(2, args);
        ASSERT_TRUE(r.ok) << r.error;

        // Reference: merged grid = sorted union of t and t[i] - tau for
        // t[i] >= tau, input held from the last sample at or before each point.
        std::vector<std::pair<double, int>> points;  // time, output sample or -1
        for (int i = 0; i < N; ++i)
            points.push_back({t[i], -1});
        if (tau != 0.0)
            for (int i = 0; i < N; ++i)
                if (t[i] >= tau)
                    points.push_back({t[i] - tau, i});
        std::stable_sort(points.begin(), points.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        // Merged points stop at the last shifted time.
        while (tau != 0.0 && points.back().second < 0)
            points.pop_back();
        Vec tm, um;
        for (const auto &[time, sample] : points) {
            int k = 0;
            while (k + 1 < N && t[k + 1] <= time)
                ++k;
            tm.push_back(time);
            um.push_back(u[k]);
        }
        const Vec Xm = ref::propagate(A, B, Ad, Bd, um, h, tm, x0, n);
        Vec X(n * N, 0.0), U(N, 0.0);
        for (std::size_t j = 0; j < points.size(); ++j) {
            const int i = tau == 0.0 ? static_cast<int>(j) : points[j].second;
            if (i < 0)
                continue;
            std::copy(Xm.begin() + j * n, Xm.begin() + (j + 1) * n, X.begin() + i * n);
            U[i] = um[j];
        }
        const Vec gotX = r.outputs[0].values(), gotU = r.outputs[1].values();
        for (int i = 0; i < n * N; ++i)
            ASSERT_EQ(ref::bits(gotX[i]), ref::bits(X[i]))
                << "trial " << trial << " X[" << i << "]";
        EXPECT_EQ(gotU, U) << "trial " << trial;
    }
}

// Calls that run but probably not as meant warn, once per kind, by an
// identifier; their results are those of the call as read.
TEST(Entry, LikelyMistakesWarnOnceAndChangeNothing)
{
    using ltisim::standalone::matrix;
    using ltisim::standalone::scalar;
    const Args good = lag({0, 1, 2, 3, 4}, Vec(5, 1.0), 1.5);
    const auto with = [](Args args, std::initializer_list<std::pair<int, Array>> changes) {
        for (const auto &[position, value] : changes)
            args[position - 1] = value;
        return args;
    };
    // t = k / 10 in doubles: 0.4 - 0.30000000000000004 = 0.09999999999999998,
    // three steps of 0.025 and an Euler step of nearly a fourth.
    const Vec tenths{
        0, 0.1, 0.2, 0.30000000000000004, 0.4, 0.5, 0.6000000000000001, 0.7000000000000001};
    const Args six{scalar(0.5), scalar(1), scalar(2), scalar(0), rowv({1, 1, 1}), scalar(1)};
    const struct {
        const char *name;
        Args args;
        Args same;                 // a call without the mistake and the same results
        const char *id;            // nullptr: no warning
        const char *message = "";  // the whole message, or its start when it ends with "..."
    } cases[] = {
        {"several h and tau",
         with(good, {{5, rowv({0.5, 1, 2})}, {8, ltisim::standalone::column({1.5, 2})}}), good,
         "lagsim:nonScalar",
         "h is 1 x 3, only h(1) = 0.5 is used; tau is 2 x 1, only tau(1) = 1.5 is used: one call "
         "takes one base step and one delay; for several delays give one per page (reshape (tau, "
         "1, 1, [])), for several base steps call lagsim once for each"},
        {"matrix t and u",
         with(good,
              {{7, matrix(5, 2, {0, 1, 2, 3, 4, 9, 9, 9, 9, 9})}, {6, matrix(5, 2, Vec(10, 1.0))}}),
         good, "lagsim:matrixSamples",
         "t is 5 x 2, its first column is read as N = 5 samples; u is 5 x 2, its first 5 values "
         "in column order are read as the N = 5 samples: give the samples as a row or a column"},
        {"matrix u of the recurrence", with(six, {{5, matrix(2, 3, Vec(6, 1.0))}}),
         with(six, {{5, rowv({1, 1})}}), "lagsim:matrixSamples",
         "u is 2 x 3, its first column is read as N = 2 samples: give the samples as a row or a "
         "column"},
        {"seven arguments",
         [&] {
             Args a = six;
             a.push_back(scalar(7));
             return a;
         }(),
         six, "lagsim:argumentCount",
         "7 arguments given: read as the recurrence X = lagsim (A1, B1, A2, B2, u, x0), arguments "
         "7 and later ignored; the delayed form takes 9 arguments (A, B, Ad, Bd, h, u, t, tau, "
         "x0)"},
        {"dt / h a rounding short",
         lag_h(tenths, Vec(8, 1.0), 0, 0.025),
         {},
         "lagsim:stepRounding",
         "the interval from 0.30000000000000004 to 0.4 is 0.09999999999999998 long: 3 whole steps "
         "of h = 0.025 and an Euler step of 0.024999999999999967, where the rounding of the times "
         "took one whole step away; [h, Ad, Bd] = lagstep (A, B, t, tau) gives a base step that "
         "divides every interval"},
        {"on the merged grid",
         lag_h({0, 0.125, 0.25, 0.375, 0.5}, Vec(5, 1.0), 0.35, 0.025),
         {},
         "lagsim:stepRounding",
         "the interval from 0.025000000000000022 to 0.125 (of the sample times merged with the "
         "shifted times t - tau) is 0.09999999999999998 long: 3 whole steps..."},
        // 0.1 - 3 * 0.03 = 0.1 - 0.09, exact: 0.010000000000000009, a third of h.
        {"a remainder",
         lag_h(tenths, Vec(8, 1.0), 0, 0.03),
         {},
         "lagsim:remainder",
         "the interval from 0 to 0.1 is 0.1 long: 3 whole steps of h = 0.03 and an Euler step "
         "over the remainder 0.010000000000000009, more than 1e-06 h, so the states from there "
         "on are only first-order accurate; [h, Ad, Bd] = lagstep (A, B, t, tau) gives a base "
         "step that divides every interval"},
        // h divides the sample intervals 0.125 but not the delay's: the shifted
        // time 0.375 - 0.3 = 0.07500000000000001 leaves 2 steps and 0.0125.
        {"a remainder of the merged grid",
         lag_h({0, 0.125, 0.25, 0.375, 0.5}, Vec(5, 1.0), 0.3, 0.03125),
         {},
         "lagsim:remainder",
         "the interval from 0 to 0.07500000000000001 (of the sample times merged with the shifted "
         "times t - tau) is 0.07500000000000001 long: 2 whole steps of h = 0.03125 and an Euler "
         "step over the remainder 0.012500000000000011, more than 1e-06 h..."},
        {"a remainder on page 2's grid",
         with(lag_h({0, 0.125, 0.25, 0.375, 0.5}, Vec(5, 1.0), 0, 0.03125),
              {{8, one_per_page({0.25, 0.3})}}),
         {},
         "lagsim:remainder",
         "the interval from 0 to 0.07500000000000001 (of the sample times merged with the shifted "
         "times t - tau, tau = 0.3 of page 2) is 0.07500000000000001 long..."},
        // Twice the pair's Ad; a Bd of 2h, off by (e^-h - e^-2h) / (1 - e^-h) = e^-h.
        {"Ad doubled",
         with(lag_h({0, 1, 2, 3, 4}, Vec(5, 1.0), 1.5, 0.5), {{3, scalar(2 * lag_Ad)}}),
         {},
         "lagsim:pairMismatch",
         "(Ad, Bd) is not the exact pair of (A, B) for h = 0.5: Ad is off by 1 and Bd by..."},
        {"Bd of 2h",
         with(lag_h({0, 1, 2, 3, 4}, Vec(5, 1.0), 1.5, 0.5), {{4, scalar(-std::expm1(-1.0))}}),
         {},
         "lagsim:pairMismatch",
         "(Ad, Bd) is not the exact pair of (A, B) for h = 0.5: Ad is off by 0 and Bd by "
         "0.60653065971263..."},
        {"one page's Bd of 2h",
         [&] {
             Vec Bd(64, lag_Bd);
             Bd[40] = -std::expm1(-1.0);
             Vec t(400);
             for (int i = 0; i < 400; ++i)
                 t[i] = 0.5 * i;
             return with(lag_h(t, Vec(400, 1.0), 0, 0.5),
                         {{4, one_per_page(Bd)}});
         }(),
         {},
         "lagsim:pairMismatch",
         "page 41: (Ad, Bd) is not the exact pair of (A, B) for h = 0.5: Ad is off by 0 and Bd "
         "by 0.60653065971263..."},
        // The pair check costs one zohpair, 16 states' some 7 us: skipped for a
        // call of 3 samples, made for one of 20000.
        {"a wrong pair of 16 states, 3 samples", sixteen_states(3), {}, nullptr},
        {"a wrong pair of 16 states, 20000 samples",
         sixteen_states(20000),
         {},
         "lagsim:pairMismatch",
         "(Ad, Bd) is not the exact pair of (A, B) for h = 0.5: Ad is off by 1 and Bd by..."},
        // Valid calls that must not warn: h a hair shorter leaves remainders
        // of 4e-9 h; lagstep's step for t = k / 10 and tau = 0.3 (its help's
        // example), 0.09999999999999964, with its pair; binary steps.
        {"h a hair shorter", lag_h(tenths, Vec(8, 1.0), 0, 0.025 * (1 - 1e-9)), {}, nullptr},
        {"lagstep's h",
         lag_h({0, 0.1, 0.2, 0.30000000000000004, 0.4, 0.5, 0.6000000000000001,
                0.7000000000000001, 0.8, 0.9, 1},
               Vec(11, 1.0), 0.3, 0.09999999999999964),
         {},
         nullptr},
        {"binary steps", lag_h({0, 1, 2, 3, 4}, Vec(5, 1.0), 1.5, 0.125), {}, nullptr},
        {"zohpair's pair of two states",
         [&] {
             const Vec A{0, -4, 1, -1}, B{0, 4};
             const ltisim::ZohPair p = ltisim::zohpair({A.data(), 2, 2}, {B.data(), 2, 1}, 0.05);
             return Args{matrix(2, 2, A),      matrix(2, 1, B),
                         matrix(2, 2, p.Ad.values), matrix(2, 1, p.Bd.values),
                         scalar(0.05),          rowv(Vec(5, 1.0)),
                         rowv({0, 0.25, 0.5, 0.75, 1}), scalar(0.5),
                         matrix(2, 1, {0, 0})};
         }(),
         {},
         nullptr},
    };
    for (const auto &c : cases) {
        const int nlhs = c.args.size() == 9 ? 2 : 1;
        const ltisim::standalone::CallResult r = run(nlhs, c.args);
        ASSERT_TRUE(r.ok) << c.name << ": " << r.error;
        if (c.id == nullptr) {
            EXPECT_TRUE(r.warnings.empty()) << c.name << ": " << r.warnings[0].message;
            continue;
        }
        ASSERT_EQ(r.warnings.size(), 1u) << c.name;  // once, however many intervals or arguments
        EXPECT_EQ(r.warnings[0].identifier, c.id) << c.name;
        const std::string expected = c.message;
        if (expected.ends_with("...")) {
            EXPECT_EQ(r.warnings[0].message.rfind(expected.substr(0, expected.size() - 3), 0), 0u)
                << c.name << ": " << r.warnings[0].message;
        } else {
            EXPECT_EQ(r.warnings[0].message, expected) << c.name;
        }
        if (c.same.empty())
            continue;
        const ltisim::standalone::CallResult same = run(nlhs, c.same);
        ASSERT_TRUE(same.ok) << same.error;
        EXPECT_TRUE(same.warnings.empty()) << c.name;
        for (std::size_t o = 0; o < r.outputs.size(); ++o)
            EXPECT_EQ(r.outputs[o].values(), same.outputs[o].values()) << c.name;
    }
}

TEST(Entry, RecurrenceGivesOneOutput)
{
    using ltisim::standalone::scalar;
    const ltisim::standalone::CallResult r =
        run(2, {scalar(0.5), scalar(1), scalar(2), scalar(0), rowv({1, 1, 1}), scalar(1)});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error_id, "lagsim:outputs");
    EXPECT_EQ(r.error,
              "six-argument form (A1, B1, A2, B2, u, x0): it gives one output, X: 2 requested");
}

// A malformed call: which argument to replace, with what, and a fragment of
// the message expected.
struct Bad {
    const char *name;
    int position;  // 1-based; 0 leaves the arguments alone
    Array value;
    const char *message;
    int nlhs = 2;
};

TEST(Entry, MalformedCallsFailCleanly)
{
    using ltisim::standalone::make;
    using ltisim::standalone::scalar;
    const Args good = lag({0, 1, 2, 3, 4}, Vec(5, 1.0), 1.5);
    const Bad cases[] = {
        {"single A", 1, make(mxSINGLE_CLASS, {1, 1}),
         "argument 1 (A) must be a real double array; a single array was given"},
        {"int32 B", 2, make(mxINT32_CLASS, {1, 1}),
         "argument 2 (B) must be a real double array; an int32 array"},
        {"logical Ad", 3, make(mxLOGICAL_CLASS, {1, 1}),
         "argument 3 (Ad) must be a real double array; a logical array"},
        {"char Bd", 4, make(mxCHAR_CLASS, {1, 1}),
         "(Bd) must be a real double array; a char array"},
        {"complex h", 5, make(mxDOUBLE_CLASS, {1, 1}, mxCOMPLEX),
         "(h) must be a real double array; a complex double array"},
        {"sparse u", 6, make(mxDOUBLE_CLASS, {1, 5}, mxREAL, true, 1),
         "(u) must be a real double array; a sparse double array"},
        {"cell t", 7, make(mxCELL_CLASS, {1, 5}), "(t) must be a real double array; a cell array"},
        {"struct tau", 8, make(mxSTRUCT_CLASS, {1, 1}),
         "(tau) must be a real double array; a struct array"},
        {"uint8 x0", 9, make(mxUINT8_CLASS, {1, 1}),
         "(x0) must be a real double array; a uint8 array"},
        {"t too many rows", 7, make(mxDOUBLE_CLASS, {std::size_t{1} << 31, 0}),
         "argument 7 (t) is too large: 2147483648 x 0 given, at most 2147483647 rows"},
        {"t without columns", 7, ltisim::standalone::matrix(5, 0),
         "argument 7 (t) must hold its samples as a row, a column or the first column of a matrix: "
         "5 x 0 given"},
        {"A not square", 1, ltisim::standalone::matrix(1, 2),
         "argument 1 (A) must be a square state matrix: 1 x 2 given"},
        {"B too long", 2, rowv({1, 2}),
         "argument 2 (B) must hold n = 1 values as a row or a column: 1 x 2 given"},
        {"Ad wrong size", 3, ltisim::standalone::matrix(2, 2),
         "argument 3 (Ad) must be 1 x 1 like A: 2 x 2 given"},
        {"Bd empty", 4, ltisim::standalone::matrix(0, 0), "argument 4 (Bd) must hold n = 1 values"},
        {"h empty", 5, ltisim::standalone::matrix(1, 0), "argument 5 (h) must not be empty"},
        {"u too short", 6, rowv({1, 1, 1, 1}),
         "argument 6 (u) must hold at least N = 5 values, one per sample time: 1 x 4 given"},
        {"tau empty", 8, ltisim::standalone::matrix(0, 1), "argument 8 (tau) must not be empty"},
        {"x0 too long", 9, ltisim::standalone::column({0, 0}),
         "argument 9 (x0) must hold n = 1 values"},
        {"h zero", 5, scalar(0), "argument 5 (h) must be a positive finite base step: 0 given"},
        {"h negative", 5, scalar(-0.5), "positive finite base step: -0.5 given"},
        {"h infinite", 5, scalar(inf), "positive finite base step: Inf given"},
        {"h NaN", 5, scalar(nan), "positive finite base step: NaN given"},
        {"t decreasing", 7, rowv({0, 1, 3, 2.5, 4}),
         "argument 7 (t) must be finite and non-decreasing: t(4) = 2.5 follows t(3) = 3"},
        {"t NaN", 7, rowv({0, 1, nan, 3, 4}),
         "argument 7 (t) must be finite and non-decreasing: t(3) = NaN"},
        {"t NaN, sign bit set", 7, rowv({0, 1, -nan, 3, 4}), "non-decreasing: t(3) = NaN"},
        {"t infinite", 7, rowv({0, 1, 2, 3, inf}), "t(5) = Inf"},
        {"tau negative", 8, scalar(-1), "argument 8 (tau) must not be negative: -1 given"},
        {"tau too large", 8, scalar(4.5), "Time delay is too large"},
        {"tau NaN", 8, scalar(nan), "Time delay is too large"},
        {"tau infinite", 8, scalar(inf), "Time delay is too large"},
        {"grid starts late", 7, rowv({1, 2, 3, 4, 5}),
         "argument 7 (t) must start at or before t(2) - tau = 0.5 (to within 1e-06): sample 2, the "
         "first at or after tau, reports the state at that time of the input's axis; t(1) = 1 "
         "given"},
        {"h too small", 5, scalar(1e-8),
         "argument 5 (h) = 1e-08 is too small: an interval of 0.5 needs 50000000 whole base steps, "
         "at most 16777216"},
        {"h far too small", 5, scalar(1e-300),
         "argument 5 (h) = 1e-300 is too small: an interval of 0.5 needs"},
        {"three outputs", 0, Array(), "at most two outputs (X, U) can be requested: 3 requested",
         3},
    };
    for (const Bad &c : cases) {
        Args args = good;
        if (c.position > 0)
            args[c.position - 1] = c.value;
        const ltisim::standalone::CallResult r = run(c.nlhs, args);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_NE(r.error.find(c.message), std::string::npos)
            << c.name << ": got \"" << r.error << "\"";
    }
    for (int count : {0, 1, 5}) {
        const ltisim::standalone::CallResult r = run(1, Args(good.begin(), good.begin() + count));
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find("expected 9 arguments (A, B, Ad, Bd, h, u, t, tau, x0) or 6 (A1, "
                               "B1, A2, B2, u, x0): " +
                               std::to_string(count) + " given"),
                  std::string::npos)
            << r.error;
    }
}

// The sample times are checked a block of 4096 at a time in vectors, and a
// failing block searched: a fault at every lane of a vector, at the ends of
// a block and at the very end must be found and named, whichever kind.
TEST(Entry, EveryFaultOfLongSampleTimesIsNamed)
{
    const int N = 10001;
    Vec t(N), u(N, 1.0);
    for (int i = 0; i < N; ++i)
        t[i] = 0.5 * i;
    const struct {
        double value;
        const char *text;
    } kinds[] = {{nan, "NaN"}, {inf, "Inf"}, {-inf, "-Inf"}, {-1.0, ""}};
    for (const int at : {0, 1, 2, 3, 4, 5, 4095, 4096, 4097, 8192, N - 2, N - 1})
        for (const auto &k : kinds) {
            if (at == 0 && k.value == -1.0)
                continue;  // nothing comes before t(1)
            Vec bad = t;
            bad[at] = k.value;
            const ltisim::standalone::CallResult r = run(1, lag(bad, u, 0.0));
            const std::string where = "t(" + std::to_string(at + 1) + ") = ";
            const std::string want =
                k.value == -1.0 ? where + "-1 follows t(" + std::to_string(at) + ")"
                                : where + k.text;
            EXPECT_NE(r.error.find("must be finite and non-decreasing: " + want), std::string::npos)
                << "t(" << at + 1 << ") = " << k.value << ": got \"" << r.error << "\"";
        }
}

TEST(Entry, MalformedRecurrenceCallsFailCleanly)
{
    using ltisim::standalone::scalar;
    const Args good{scalar(0.5), scalar(1), scalar(2), scalar(0), rowv({1, 1, 1}), scalar(1)};
    const Bad cases[] = {
        {"A1 not square", 1, ltisim::standalone::matrix(2, 3),
         "argument 1 (A1) must be a square state matrix: 2 x 3 given"},
        {"B1 wrong length", 2, rowv({1, 2}), "argument 2 (B1) must hold n = 1 values"},
        {"A2 wrong size", 3, ltisim::standalone::matrix(2, 2),
         "argument 3 (A2) must be 1 x 1 like A1: 2 x 2 given"},
        {"B2 matrix", 4, ltisim::standalone::matrix(2, 2),
         "argument 4 (B2) must hold n = 1 values"},
        {"single u", 5, ltisim::standalone::make(mxSINGLE_CLASS, {1, 3}),
         "argument 5 (u) must be a real double array; a single array"},
        {"u without columns", 5, ltisim::standalone::matrix(3, 0),
         "argument 5 (u) must hold its samples as a row, a column or the first column of a matrix: "
         "3 x 0 given"},
        {"x0 wrong length", 6, ltisim::standalone::matrix(0, 0),
         "argument 6 (x0) must hold n = 1 values"},
    };
    for (const Bad &c : cases) {
        Args args = good;
        args[c.position - 1] = c.value;
        const ltisim::standalone::CallResult r = run(1, args);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_NE(r.error.find(c.message), std::string::npos)
            << c.name << ": got \"" << r.error << "\"";
    }
}

TEST(Entry, StepAndMemoryLimits)
{
    using ltisim::standalone::matrix;
    using ltisim::standalone::scalar;
    // Intervals of 1 to m base steps of h = 1: m distinct whole-step counts,
    // each a table entry of n x n + n doubles.
    const auto steps_1_to = [](int m) {
        Vec t(static_cast<std::size_t>(m) + 1, 0.0);
        for (std::size_t i = 1; i < t.size(); ++i)
            t[i] = t[i - 1] + static_cast<double>(i);
        return t;
    };
    const struct {
        const char *name;
        std::size_t n;
        double h;
        Vec t;
        const char *message;  // empty: accepted
    } cases[] = {
        // 300 entries of 1000 states: 2.4 GB.
        {"tables beyond 2 GiB", 1000, 1, steps_1_to(300),
         "the grid's intervals take 300 distinct whole-step counts of h = 1 (from 1 to 300), "
         "whose tables for n = 1000 states make the call need 2402412848 bytes of working "
         "memory, at most 2147483648; a base step that splits the intervals into fewer distinct "
         "counts needs fewer (lagstep finds one for most grids)"},
        // A long interval is one table entry, however long: 4 x 10^6 steps
        // of two states once took tables of 183 MiB.
        {"one long interval", 2, 0.25e-6, {0, 1}, ""},
        // The step limit holds whatever the memory, no state at all included.
        {"steps beyond 2^24",
         0,
         1e-8,
         {0, 1},
         "argument 5 (h) = 1e-08 is too small: an interval of 1 needs 100000000 whole base "
         "steps, at most 16777216"},
    };
    for (const auto &c : cases) {
        const std::size_t n = c.n, N = c.t.size();
        const Args args{matrix(n, n),      matrix(n, 1), matrix(n, n),
                        matrix(n, 1),      scalar(c.h),  matrix(1, N, Vec(N, 1.0)),
                        matrix(1, N, c.t), scalar(0),    matrix(n, 1)};
        const ltisim::standalone::CallResult r = run(2, args);
        if (*c.message == '\0') {
            EXPECT_TRUE(r.ok) << c.name << ": " << r.error;
        } else {
            EXPECT_EQ(r.error, c.message) << c.name;
        }
    }
}

TEST(Entry, MergedGridSteppingBackIsRefused)
{
    // t(2) = 1 + 8e-7 coincides with the shifted time 1 of t(3) = 2, and the
    // shifted time 1 + 2e-7 of t(4) follows it: the merged grid steps back by
    // 6e-7, which a base step of 1e-7 would turn into a negative step count.
    using ltisim::standalone::scalar;
    Args args = lag({0, 1 + 8e-7, 2, 2 + 2e-7}, {1, 1, 1, 1}, 1.0);
    args[4] = scalar(1e-7);
    const ltisim::standalone::CallResult r = run(2, args);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("argument 5 (h) = 1e-07 is too small for this delay"), std::string::npos)
        << r.error;
    // With h above the tolerance the backward step is a short Euler step.
    args[4] = scalar(0.5);
    EXPECT_TRUE(run(2, args).ok);
}

}  // namespace

namespace {

TEST(Entry, ErrorsCarryIdentifiersAndNameTheirForm)
{
    using ltisim::standalone::make;
    using ltisim::standalone::scalar;
    const Args good = lag({0, 1, 2, 3, 4}, Vec(5, 1.0), 1.5);
    const Args six{scalar(0.5), scalar(1), scalar(2), scalar(0), rowv({1, 1, 1}), scalar(1)};
    const auto with = [](Args args, int position, Array value) {
        args[position - 1] = std::move(value);
        return args;
    };
    const struct {
        const char *id;
        Args args;
        const char *message;  // its start, when checked
    } cases[] = {
        {"lagsim:delayTooLarge", with(good, 8, scalar(4.5)), "Time delay is too large"},
        {"lagsim:class", with(good, 2, make(mxINT8_CLASS, {1, 1})), "argument 2 (B)"},
        {"lagsim:dimensions", with(good, 7, make(mxDOUBLE_CLASS, {1, 5, 2})),
         "argument 7 (t) must be a matrix (two dimensions): a 1 x 5 x 2 array was given"},
        {"lagsim:size", with(good, 3, ltisim::standalone::matrix(2, 2)), "argument 3 (Ad)"},
        {"lagsim:value", with(good, 5, scalar(-1)), "argument 5 (h)"},
        {"lagsim:steps", with(good, 5, scalar(1e-9)), "argument 5 (h)"},
        {"lagsim:arguments", Args(good.begin(), good.begin() + 2), "expected 9 arguments"},
        {"lagsim:size", with(six, 2, rowv({1, 2})),
         "six-argument form (A1, B1, A2, B2, u, x0): argument 2 (B1) must hold n = 1 values"},
        {"lagsim:size", Args(good.begin(), good.begin() + 7),
         "7 arguments, read as the six-argument form (A1, B1, A2, B2, u, x0): argument 6 (x0) "
         "must hold n = 1 values"},
    };
    for (const auto &c : cases) {
        const ltisim::standalone::CallResult r = run(1, c.args);
        EXPECT_FALSE(r.ok) << c.id;
        EXPECT_EQ(r.error_id, c.id) << r.error;
        EXPECT_EQ(r.error.rfind(c.message, 0), 0u) << r.error;
    }
    // A step back of the merged grid is named by its (positive) length.
    Args back = lag({0, 1 + 8e-7, 2, 2 + 2e-7}, {1, 1, 1, 1}, 1.0);
    back[4] = scalar(1e-7);
    const ltisim::standalone::CallResult r = run(2, back);
    EXPECT_EQ(r.error_id, "lagsim:steps");
    EXPECT_NE(r.error.find("step back by 5.999999999062311e-07, and a step back must be shorter "
                           "than h"),
              std::string::npos)
        << r.error;
}

// Stops a call at its first question whether the user interrupted it.
bool stop_now(void *asked)
{
    ++*static_cast<int *>(asked);
    return true;
}

TEST(Entry, InterruptedCallsLeaveNothingBehind)
{
    using ltisim::standalone::scalar;
    // Long enough to ask: a long grid with a delay, a long table chain, a
    // long recurrence.
    const int N = 200000;
    Vec t(N), u(N, 1.0);
    for (int i = 0; i < N; ++i)
        t[i] = i / 64.0;
    Args delayed = lag(t, u, 0.3);
    delayed[4] = scalar(1.0 / 1024);
    const std::size_t n = 16;
    Vec Ad(n * n, 0.0), diagonal(n * n, 0.0);
    for (std::size_t i = 0; i < n; ++i)
        Ad[i * n + i] = diagonal[i * n + i] = 0.5;
    const Args chain{ltisim::standalone::matrix(n, n, diagonal),
                     ltisim::standalone::matrix(n, 1, Vec(n, 1.0)),
                     ltisim::standalone::matrix(n, n, Ad),
                     ltisim::standalone::matrix(n, 1, Vec(n, 0.25)),
                     scalar(5e-5),
                     rowv({1, 1}),
                     rowv({0, 1}),
                     scalar(0),
                     ltisim::standalone::matrix(n, 1)};
    const Args recurrence{scalar(0.5), scalar(1), scalar(0.5), scalar(0), rowv(u), scalar(1)};
    for (const Args *args : std::vector<const Args *>{&delayed, &chain, &recurrence}) {
        const int nlhs = args == &recurrence ? 1 : 2;
        const ltisim::standalone::CallResult fresh = run(nlhs, *args);
        ASSERT_TRUE(fresh.ok) << fresh.error;
        int asked = 0;
        const ltisim::standalone::InterruptHook before =
            ltisim::standalone::set_interrupt_check({stop_now, &asked});
        const ltisim::standalone::CallResult stopped = run(nlhs, *args);
        ltisim::standalone::set_interrupt_check(before);
        EXPECT_EQ(asked, 1);
        EXPECT_TRUE(stopped.interrupted);
        EXPECT_EQ(stopped.error_id, "ltisim:interrupted");
        EXPECT_TRUE(stopped.outputs.empty());
        // The next call gives exactly what a fresh one gives.
        const ltisim::standalone::CallResult again = run(nlhs, *args);
        ASSERT_TRUE(again.ok) << again.error;
        for (std::size_t o = 0; o < fresh.outputs.size(); ++o) {
            if (!fresh.outputs[o])
                continue;
            const Vec a = fresh.outputs[o].values(), b = again.outputs[o].values();
            ASSERT_EQ(a.size(), b.size());
            for (std::size_t e = 0; e < a.size(); ++e)
                ASSERT_EQ(ref::bits(a[e]), ref::bits(b[e])) << e;
        }
    }
}

// Stops a call at the question number `stop_at` (counting from 1).
struct StopAt {
    int asked = 0;
    int stop_at = 1;
};
bool stop_at(void *context)
{
    StopAt &s = *static_cast<StopAt *>(context);
    return ++s.asked == s.stop_at;
}

// The checks and the plan of a long grid ask too, before any memory is
// taken and before the tables: 1.2 million samples are several periods of
// the pacing in the check of t (four units a sample, a question each
// period) and in the plan (eight an interval).
TEST(Entry, ChecksAndPlanAskWhetherInterrupted)
{
    const int N = 1200000;
    const auto in_checks = static_cast<int>(4LL * N / ltisim::Pace<>::period);
    Vec t(N), u(N, 1.0);
    for (int i = 0; i < N; ++i)
        t[i] = i / 64.0;
    Args args = lag(t, u, 0.3);
    args[4] = ltisim::standalone::scalar(1.0 / 1024);
    for (const auto &[stop, blocks] : {std::pair{1, 0u}, std::pair{in_checks + 1, 1u}}) {
        StopAt s{0, stop};
        const ltisim::standalone::InterruptHook before =
            ltisim::standalone::set_interrupt_check({stop_at, &s});
        const ltisim::standalone::CallResult r = run(2, args);
        ltisim::standalone::set_interrupt_check(before);
        EXPECT_TRUE(r.interrupted) << "question " << stop;
        EXPECT_EQ(r.unfreed, blocks) << "question " << stop;  // 0: in the checks, 1: planning
        EXPECT_TRUE(r.outputs.empty());
    }
}

}  // namespace
