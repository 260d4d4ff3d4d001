// SPDX-License-Identifier: BSD-3-Clause
// lagsim's C++ API against its plug-in: every call, valid or not, comes to
// the same outputs, warnings and errors, word for word; outputs into the
// caller's memory are the owned ones; the caller's interrupt stops a call.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "lagsim/entry.h"
#include "ltisim/lagsim.h"
#include "ltisim/zohpair.h"
#include "tests/api_outcome.h"

namespace {

using ltisim::standalone::Array;
using ltisim::standalone::matrix;
using ltisim::standalone::scalar;
using testsupport::view;
using Vec = std::vector<double>;

// Serves as an input value and as the filling of output buffers, where an element the call leaves
// unwritten shows up unless the expected result is NaN there too.
const double nan = std::numeric_limits<double>::quiet_NaN();

// The arguments of one delayed call, held once so that the plug-in and the C++ API are given the
// same data. h and tau are plain doubles because the API takes them so; for the plug-in they are
// wrapped as scalars.
struct Delayed {
    Array A, B, Ad, Bd;
    double h;
    Array u, t;
    double tau;
    Array x0;
};

// Two states, the exact pair of the base step h, sample times 0.3 apart
// (every interval ends in a remainder: lagsim:remainder), a delay that
// merges the grids.
Delayed two_states(double h = 0.25)
{
    // Stored by columns: A is [-1 0.5; 0 -2].
    const Vec A{-1.0, 0.0, 0.5, -2.0}, B{1.0, 0.5};
    // The pair belongs to this h only. A case that needs another valid step must pass it to
    // two_states, as changing d.h afterwards would leave Ad and Bd of the old one.
    const ltisim::ZohPair p = ltisim::zohpair({A.data(), 2, 2}, {B.data(), 2, 1}, h);
    Vec u(11), t(11);
    for (int k = 0; k < 11; ++k) {
        // With h = 0.25 an interval of 0.3 is one whole step and a remainder of 0.05; the last
        // time is 3.0.
        t[k] = 0.3 * k;
        u[k] = std::sin(0.7 * k) + 1.0;
    }
    // The values follow the order of the fields. The delay 0.45 is one and a half sample
    // intervals, so delayed sample times fall between the undelayed ones: 0.45 lies between 0.3
    // and 0.6.
    return {matrix(2, 2, A),
            matrix(2, 1, B),
            matrix(2, 2, p.Ad.values),
            matrix(2, 1, p.Bd.values),
            h,
            matrix(1, 11, u),
            matrix(11, 1, t),
            0.45,
            matrix(2, 1, {0.1, -0.2})};
}

// Nine arguments make this the delayed form; the recurrence test calls the same mexFunction with
// six.
testsupport::Outcome plugin(const Delayed &d)
{
    return testsupport::plugin_outcome(
        ltisim::lag::mexFunction, 2,
        {d.A, d.B, d.Ad, d.Bd, scalar(d.h), d.u, d.t, scalar(d.tau), d.x0});
}

testsupport::Outcome api(const Delayed &d)
{
    // The warnings leave through the reference and the matrices through the return value, with X
    // before U to match the order of the plug-in's outputs.
    return testsupport::api_outcome([&](std::vector<ltisim::Warning> &warnings) {
        ltisim::LagsimResult r = ltisim::lagsim(view(d.A), view(d.B), view(d.Ad), view(d.Bd), d.h,
                                                view(d.u), view(d.t), d.tau, view(d.x0));
        warnings = r.warnings;
        return std::vector<ltisim::Matrix>{r.X, r.U};
    });
}

TEST(Api, DelayedCallsComeToWhatThePluginGives)
{
    struct Case {
        const char *name;
        Delayed d;
        const char *id;  // of the warning or error expected, "" for none
    };
    std::vector<Case> cases;
    const auto with = [&](const char *name, const char *id, auto change) {
        Delayed d = two_states();
        change(d);
        cases.push_back({name, d, id});
    };
    with("merged grids", "lagsim:remainder", [](Delayed &) {});
    with("no delay", "lagsim:remainder", [](Delayed &d) { d.tau = 0.0; });
    with("x0 a row, t a row", "lagsim:remainder", [](Delayed &d) {
        d.x0 = matrix(1, 2, {0.1, -0.2});
        d.t = matrix(1, 11, d.t.values());
    });
    with("u a matrix", "lagsim:matrixSamples", [](Delayed &d) {
        Vec u = d.u.values();
        u.push_back(5.0);
        d.u = matrix(2, 6, u);
    });
    {
        // 0.3 / 0.1 rounds to just below 3 whole steps.
        Delayed d = two_states(0.1);
        d.t = matrix(3, 1, {0.0, 0.3, 0.6});
        d.u = matrix(3, 1, {1.0, 2.0, 3.0});
        d.tau = 0.0;
        cases.push_back({"interval short of whole steps", d, "lagsim:stepRounding"});
    }
    with("h zero", "lagsim:value", [](Delayed &d) { d.h = 0.0; });
    with("h not a number", "lagsim:value", [](Delayed &d) { d.h = nan; });
    with("negative delay", "lagsim:value", [](Delayed &d) { d.tau = -0.1; });
    with("delay beyond the grid", "lagsim:delayTooLarge", [](Delayed &d) { d.tau = 10.0; });
    with("times out of order", "lagsim:value", [](Delayed &d) {
        Vec t = d.t.values();
        std::swap(t[3], t[4]);
        d.t = matrix(11, 1, t);
    });
    with("a NaN input, carried through", "lagsim:remainder", [](Delayed &d) {
        Vec u = d.u.values();
        u[5] = nan;
        d.u = matrix(1, 11, u);
    });
    with("fewer inputs than times", "lagsim:size",
         [](Delayed &d) { d.u = matrix(1, 10, Vec(10, 1.0)); });
    with("B of three rows", "lagsim:size", [](Delayed &d) { d.B = matrix(3, 1, {1, 2, 3}); });
    with("Ad not square", "lagsim:size", [](Delayed &d) { d.Ad = matrix(2, 1, {1, 2}); });
    with("x0 of one state", "lagsim:size", [](Delayed &d) { d.x0 = scalar(0.0); });

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const testsupport::Outcome expected = plugin(c.d), got = api(c.d);
        EXPECT_EQ(got, expected);
        const std::string id = expected.id.empty() && !expected.warnings.empty()
                                   ? expected.warnings[0].identifier()
                                   : expected.id;
        EXPECT_EQ(id, c.id) << expected.message;
        if (expected.id.empty()) {
            // Into the caller's memory: the same bits, the same warnings.
            const testsupport::Output &X = expected.outputs[0], &U = expected.outputs[1];
            Vec x(X.bits.size(), nan), u(U.bits.size(), nan);
            const std::vector<ltisim::Warning> warnings =
                ltisim::lagsim(x, u, view(c.d.A), view(c.d.B), view(c.d.Ad), view(c.d.Bd), c.d.h,
                               view(c.d.u), view(c.d.t), c.d.tau, view(c.d.x0));
            EXPECT_EQ(testsupport::bits(x), X.bits);
            EXPECT_EQ(testsupport::bits(u), U.bits);
            EXPECT_EQ(warnings, expected.warnings);
            // X alone.
            Vec x_only(X.bits.size(), nan);
            ltisim::lagsim(x_only, {}, view(c.d.A), view(c.d.B), view(c.d.Ad), view(c.d.Bd), c.d.h,
                           view(c.d.u), view(c.d.t), c.d.tau, view(c.d.x0));
            EXPECT_EQ(testsupport::bits(x_only), X.bits);
        }
    }
}

TEST(Api, RecurrenceComesToWhatThePluginGives)
{
    const Vec A1{0.9, 0.1, -0.2, 0.8}, B1{1.0, 0.25}, A2{0.5, 0.0, 0.3, 0.7}, B2{0.0, 1.0};
    const Vec u{1.0, -2.0, 0.5, 3.0, 0.0}, x0{1.0, -1.0};
    // Only A2 and u vary between the cases; the other arguments are built alike for each.
    const struct {
        const char *name;
        Array A2, u;
        const char *id;
    } cases[] = {
        {"valid", matrix(2, 2, A2), matrix(5, 1, u), ""},
        {"u a row", matrix(2, 2, A2), matrix(1, 5, u), ""},
        {"A2 not square", matrix(2, 1, {1, 2}), matrix(5, 1, u), "lagsim:size"},
        {"a NaN input, carried through", matrix(2, 2, A2), matrix(5, 1, {1, 2, nan, 4, 5}), ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Array a1 = matrix(2, 2, A1), b1 = matrix(2, 1, B1), b2 = matrix(2, 1, B2),
                    start = matrix(2, 1, x0);
        const testsupport::Outcome expected = testsupport::plugin_outcome(
            ltisim::lag::mexFunction, 1, {a1, b1, c.A2, b2, c.u, start});
        EXPECT_EQ(expected.id, c.id) << expected.message;
        EXPECT_EQ(testsupport::api_outcome([&](std::vector<ltisim::Warning> &warnings) {
                      ltisim::RecurrenceResult r = ltisim::lagsim_recurrence(
                          view(a1), view(b1), view(c.A2), view(b2), view(c.u), view(start));
                      warnings = r.warnings;
                      return std::vector<ltisim::Matrix>{r.X};
                  }),
                  expected);
        if (expected.id.empty()) {
            // Two states by five samples make ten doubles.
            Vec X(10, nan);
            ltisim::lagsim_recurrence(X, view(a1), view(b1), view(c.A2), view(b2), view(c.u),
                                      view(start));
            EXPECT_EQ(testsupport::bits(X), expected.outputs[0].bits);
        }
    }
}

TEST(Api, OutputsOfAnotherSizeAreRefused)
{
    const Delayed d = two_states();
    // Each case has one wrong buffer: X is one short of 22 beside a U of the right 11, then X1 is
    // right and U1 is one too long. The message can therefore name only that output.
    Vec X(21), U(11), X1(2 * 11), U1(12);
    const auto into = [&](Vec &x, Vec &u) {
        ltisim::lagsim(x, u, view(d.A), view(d.B), view(d.Ad), view(d.Bd), d.h, view(d.u),
                       view(d.t), d.tau, view(d.x0));
    };
    const struct {
        Vec &x, &u;
        const char *message;
    } cases[] = {
        {X, U, "output 1 must hold 2 x 11 = 22 doubles: 21 given"},
        {X1, U1, "output 2 must hold 11 x 1 = 11 doubles: 12 given"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(testsupport::expect_error([&] { into(c.x, c.u); }, "lagsim:outputs", c.message),
                  std::string("lagsim: ") + c.message);
}

TEST(Api, TheCallersInterruptStopsTheCall)
{
    // Eight states over 100 000 samples: several periods of the pacing.
    constexpr int n = 8, N = 100000;
    Vec A(n * n, 0.0), Ad(n * n, 0.0), B(n, 1.0), Bd(n, 0.1), x0(n, 0.0), u(N, 1.0), t(N);
    for (int i = 0; i < n; ++i) {
        A[i + i * n] = -1.0;
        Ad[i + i * n] = 0.9;
    }
    // Each interval equals the step 0.125, and multiples of it are exact in binary, so no
    // remainders arise; the delay of 0.25 is two steps.
    for (int k = 0; k < N; ++k)
        t[k] = k * 0.125;
    // Leaves the options open, so that the helper can run the same call with options of its
    // choosing; the second function hands it the numbers of a result.
    const auto run = [&](const ltisim::Options &options) {
        return ltisim::lagsim({A.data(), n, n}, B, {Ad.data(), n, n}, Bd, 0.125, u, t, 0.25, x0,
                              options);
    };
    testsupport::expect_caller_interrupt(run, [](const ltisim::LagsimResult &r) { return r.X.values; });
}

}  // namespace
