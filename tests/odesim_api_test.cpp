// SPDX-License-Identifier: BSD-3-Clause
// odesim's C++ API against its plug-in: every call, valid or not, comes to
// the same outputs and errors, word for word; outputs into the caller's
// memory are the owned ones; the caller's interrupt stops a call.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "ltisim/odesim.h"
#include "odesim/entry.h"
#include "tests/api_outcome.h"

namespace {

using ltisim::standalone::Array;
using ltisim::standalone::matrix;
using ltisim::standalone::scalar;
using testsupport::view;
using Vec = std::vector<double>;

// Serves as an input value and as the fill of output buffers: an element the call fails to write
// stays NaN and differs from a finite expected value.
const double nan = std::numeric_limits<double>::quiet_NaN();

// One call's arguments, held once so that plugin() and api() are given the same numbers.
struct Sweep {
    Array A, B, C, D, u;
    Vec t, x0;
    ltisim::Hold hold;
};

// Two states, two inputs, three outputs over eight uneven samples.
Sweep two_states(ltisim::Hold hold)
{
    Vec u(16), t(8);
    for (int k = 0; k < 8; ++k) {
        t[k] = 0.02 * k * k;
        u[k] = std::sin(0.9 * k);
        u[8 + k] = 1.0 - 0.1 * k;
    }
    return {matrix(2, 2, {-1.0, 0.4, -0.3, -2.0}),
            matrix(2, 2, {1.0, 0.0, 0.5, 2.0}),
            matrix(3, 2, {1.0, 0.0, 1.0, 0.0, 1.0, -1.0}),
            matrix(3, 2, {0.0, 0.0, 0.1, 0.0, 0.0, 0.0}),
            matrix(8, 2, u),
            t,
            {0.5, -0.25},
            hold};
}

// Two outputs are requested, so a successful outcome holds y, then x. t goes in as a column and x0
// as a row, the only shapes the entry point accepts, even when they are empty.
testsupport::Outcome plugin(const Sweep &s)
{
    return testsupport::plugin_outcome(ltisim::ode::mexFunction, 2,
                                       {s.A, s.B, s.C, s.D, s.u, matrix(s.t.size(), 1, s.t),
                                        matrix(1, s.x0.size(), s.x0),
                                        scalar(s.hold == ltisim::Hold::foh ? 1.0 : 0.0)});
}

testsupport::Outcome api(const Sweep &s)
{
    return testsupport::api_outcome([&](std::vector<ltisim::Warning> &warnings) {
        ltisim::OdesimResult r = ltisim::odesim(view(s.A), view(s.B), view(s.C), view(s.D),
                                                view(s.u), s.t, s.x0, s.hold, true);
        warnings = r.warnings;
        return std::vector<ltisim::Matrix>{r.y, r.x};
    });
}

TEST(Api, CallsComeToWhatThePluginGives)
{
    struct Case {
        const char *name;
        Sweep s;
        const char *id;  // of the error or first warning expected, "" for none
    };
    std::vector<Case> cases;
    for (const ltisim::Hold hold : {ltisim::Hold::zoh, ltisim::Hold::foh}) {
        const auto with = [&](const char *name, const char *id, auto change) {
            Sweep s = two_states(hold);
            change(s);
            cases.push_back({name, s, id});
        };
        with("two states", "", [](Sweep &) {});
        // One state of rate 100 (its own spectral radius, the same bound in
        // both) on 60 samples 0.02 apart: odesim:stepSize.
        with("a fast state", "odesim:stepSize", [](Sweep &s) {
            s.A = scalar(-100.0);
            s.B = matrix(1, 2, {1.0, 0.5});
            s.C = matrix(3, 1, {1.0, 0.0, -1.0});
            s.x0 = {0.5};
            s.u = matrix(60, 2, Vec(120, 1.0));
            s.t.resize(60);
            for (int k = 0; k < 60; ++k)
                s.t[k] = 0.02 * k;
        });
        with("t decreasing", "odesim:timeOrder", [](Sweep &s) { std::swap(s.t[2], s.t[3]); });
        with("no states", "", [](Sweep &s) {
            s.A = matrix(0, 0);
            s.B = matrix(0, 2);
            s.C = matrix(3, 0);
            s.x0.clear();
        });
        with("no samples", "", [](Sweep &s) {
            s.u = matrix(0, 2);
            s.t.clear();
        });
        with("a NaN input, carried through", "", [](Sweep &s) { s.u.data()[3] = nan; });
        with("B of three rows", "odesim:stateSpace", [](Sweep &s) { s.B = matrix(3, 2); });
        with("D of one column", "odesim:stateSpace", [](Sweep &s) { s.D = matrix(3, 1); });
        with("x0 of three states", "odesim:initialConditions",
             [](Sweep &s) { s.x0.push_back(1.0); });
        with("t one short", "odesim:samplingTimes", [](Sweep &s) { s.t.pop_back(); });
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const testsupport::Outcome expected = plugin(c.s), got = api(c.s);
        EXPECT_EQ(got, expected);
        const std::string id = expected.id.empty() && !expected.warnings.empty()
                                   ? expected.warnings[0].identifier()
                                   : expected.id;
        EXPECT_EQ(id, c.id) << expected.message;
        if (expected.id.empty()) {
            // Into the caller's memory: the same bits, with and without x.
            const testsupport::Output &Y = expected.outputs[0], &X = expected.outputs[1];
            Vec y(Y.bits.size(), nan), x(X.bits.size(), nan), y_only(Y.bits.size(), nan);
            const std::vector<ltisim::Warning> warnings =
                ltisim::odesim(y, x, view(c.s.A), view(c.s.B), view(c.s.C), view(c.s.D),
                               view(c.s.u), c.s.t, c.s.x0, c.s.hold);
            EXPECT_EQ(warnings, expected.warnings);
            ltisim::odesim(y_only, {}, view(c.s.A), view(c.s.B), view(c.s.C), view(c.s.D),
                           view(c.s.u), c.s.t, c.s.x0, c.s.hold);
            EXPECT_EQ(testsupport::bits(y), Y.bits);
            EXPECT_EQ(testsupport::bits(x), X.bits);
            EXPECT_EQ(testsupport::bits(y_only), Y.bits);
        }
    }
}

TEST(Api, OutputsOfAnotherSizeAreRefused)
{
    const Sweep s = two_states(ltisim::Hold::zoh);
    Vec y(24), x(16), y_short(23), x_long(17);
    // Each case pairs one wrong buffer with a right one, one double short or one over, so the
    // message must name the output at fault.
    const struct {
        Vec &y, &x;
        const char *message;
    } cases[] = {
        {y_short, x, "output 1 must hold 8 x 3 = 24 doubles: 23 given"},
        {y, x_long, "output 2 must hold 8 x 2 = 16 doubles: 17 given"},
    };
    for (const auto &c : cases) {
        const auto call = [&] {
            ltisim::odesim(c.y, c.x, view(s.A), view(s.B), view(s.C), view(s.D), view(s.u), s.t,
                           s.x0);
        };
        EXPECT_EQ(testsupport::expect_error(call, "odesim:outputs", c.message),
                  std::string("odesim: ") + c.message);
    }
}

TEST(Api, TheCallersInterruptStopsTheCall)
{
    // Eight states over 100 000 samples: several periods of the pacing.
    constexpr int n = 8, N = 100000;
    Vec A(n * n, 0.0), B(n, 1.0), C(n, 1.0), D{0.0}, x0(n, 0.0), u(N, 1.0), t(N);
    // The diagonal of a column-major matrix: A = -I, so every state decays on its own.
    for (int i = 0; i < n; ++i)
        A[i + i * n] = -1.0;
    // Steps of 1/8 are exact in binary, so the grid is perfectly even.
    for (int k = 0; k < N; ++k)
        t[k] = k * 0.125;
    const auto run = [&](const ltisim::Options &options) {
        // C needs row() to be taken as 1 x 8, while B passes as it is for a single column. The
        // options come from the helper that calls run.
        return ltisim::odesim({A.data(), n, n}, B, ltisim::MatrixView::row(C), {D.data(), 1, 1}, u,
                              t, x0, ltisim::Hold::foh, false, options);
    };
    testsupport::expect_caller_interrupt(run, [](const ltisim::OdesimResult &r) { return r.y.values; });
}

}  // namespace
