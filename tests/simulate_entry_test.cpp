// SPDX-License-Identifier: BSD-3-Clause
// The exact simulator's call: every refusal with its identifier and
// message, word for word, through the plug-in's gateway and the C++ API
// alike; the warning of a delay longer than the grid; the caller's
// interrupt; the sub-intervals and pairs of a grid whose lengths are known.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "host/standalone.h"
#include "ltisim/simulate.h"
#include "simulate/entry.h"
#include "simulate/plan.h"
#include "tests/api_outcome.h"

namespace {

using ltisim::standalone::Array;
using ltisim::standalone::matrix;
using ltisim::standalone::scalar;
using Vec = std::vector<double>;

const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

// Two states, two inputs, two outputs, six samples.
std::vector<Array> valid()
{
    return {matrix(2, 2, {-1.0, 0.5, -0.25, -2.0}),
            matrix(2, 2, {1.0, 0.0, 0.5, 1.0}),
            matrix(2, 2, {1.0, 0.0, 0.0, 1.0}),
            matrix(2, 2, {0.0, 0.0, 0.25, 0.0}),
            matrix(6, 2, {1, 1, 1, 1, 1, 1, 0, 0.5, 1, 0.5, 0, -0.5}),
            matrix(6, 1, {0, 0.25, 0.5, 0.75, 1.0, 1.25}),
            matrix(1, 2, {0.5, -0.5}),
            matrix(1, 2, {0.1, 0.25}),
            matrix(1, 2, {0.0, 0.05}),
            scalar(0),
            scalar(0)};
}

struct Refusal {
    int arg;  // the argument replaced (-1: none)
    Array with;
    const char *id, *message;
};

TEST(SimulateEntry, RefusalsNameTheArgument)
{
    const Array A3 = ltisim::standalone::make(ltisim::standalone::mxDOUBLE_CLASS, {2, 2, 3});
    const Array u2 = ltisim::standalone::make(ltisim::standalone::mxDOUBLE_CLASS, {6, 2, 2});
    const std::vector<Refusal> table = {
        {0, ltisim::standalone::make(ltisim::standalone::mxSINGLE_CLASS, {2, 2}), "ltisim:class",
         "argument 1 (A) must be a real double array; a single array was given"},
        {0, matrix(2, 3), "ltisim:size", "argument 1 (A) must be square: 2 x 3 given"},
        {1, matrix(3, 2), "ltisim:size",
         "argument 2 (B) must be n x m with n = 2 (the rows of A): 3 x 2 given"},
        {2, matrix(2, 3), "ltisim:size",
         "argument 3 (C) must be p x n with n = 2 (the columns of A): 2 x 3 given"},
        {3, matrix(2, 1), "ltisim:size",
         "argument 4 (D) must be p x m = 2 x 2 (the rows of C by the columns of B): 2 x 1 given"},
        {5, matrix(2, 3), "ltisim:size",
         "argument 6 (t) must be a vector of sample times: 2 x 3 given"},
        {4, matrix(5, 2), "ltisim:size",
         "argument 5 (u) must be L x m = 6 x 2 (the times of t by the columns of B): 5 x 2 given"},
        {6, matrix(1, 3), "ltisim:size",
         "argument 7 (x0) must be a vector of n = 2 values (the rows of A), or empty for zeros: "
         "1 x 3 given"},
        {7, matrix(1, 3), "ltisim:size",
         "argument 8 (InputDelay) must be empty, a scalar or a vector of m = 2 values (the "
         "columns of B): 1 x 3 given"},
        {8, matrix(3, 1), "ltisim:size",
         "argument 9 (OutputDelay) must be empty, a scalar or a vector of p = 2 values (the rows "
         "of C): 3 x 1 given"},
        {9, matrix(1, 2), "ltisim:size",
         "argument 10 (method) must be a scalar, 0 (zoh) or 1 (foh): 1 x 2 given"},
        {10, matrix(0, 0), "ltisim:size",
         "argument 11 (Ts) must be a scalar, 0 (continuous time) or the sample time of a "
         "discrete-time model: 0 x 0 given"},
        {9, scalar(2), "ltisim:value", "argument 10 (method) must be 0 (zoh) or 1 (foh): 2 given"},
        {10, scalar(-1), "ltisim:value",
         "argument 11 (Ts) must be 0 (continuous time) or a positive finite sample time: -1 "
         "given"},
        {10, scalar(nan), "ltisim:value",
         "argument 11 (Ts) must be 0 (continuous time) or a positive finite sample time: NaN "
         "given"},
        {5, matrix(6, 1, {0, 0.25, nan, 0.75, 1, 1.25}), "ltisim:value",
         "argument 6 (t) must be finite: t(3) = NaN"},
        {5, matrix(6, 1, {0, 0.25, 0.5, 0.2, 1, 1.25}), "ltisim:value",
         "argument 6 (t) must be non-decreasing: t(4) = 0.2 comes after t(3) = 0.5"},
        {0, matrix(2, 2, {-1, inf, 0, -1}), "ltisim:value",
         "argument 1 (A) must be finite: A(2,1) = Inf"},
        {1, matrix(2, 2, {1, 0, 0, nan}), "ltisim:value",
         "argument 2 (B) must be finite: B(2,2) = NaN"},
        {7, matrix(1, 2, {0.1, -0.5}), "ltisim:value",
         "argument 8 (InputDelay) must be finite and not negative: InputDelay(2) = -0.5"},
        {8, matrix(1, 2, {inf, 0}), "ltisim:value",
         "argument 9 (OutputDelay) must be finite and not negative: OutputDelay(1) = Inf"},
        {0, A3, "ltisim:pages",
         "argument 1 (A) has 3 pages and argument 5 (u) has 2: every paged argument must have "
         "the same number of pages K"},
        {5, ltisim::standalone::make(ltisim::standalone::mxDOUBLE_CLASS, {6, 1, 2}),
         "ltisim:dimensions",
         "argument 6 (t) must be a matrix (two dimensions): a 6 x 1 x 2 array was given"},
    };
    for (const Refusal &r : table) {
        std::vector<Array> args = valid();
        args[r.arg] = r.with;
        if (std::string(r.id) == "ltisim:pages")
            args[4] = u2;
        const ltisim::standalone::CallResult c =
            ltisim::standalone::call(ltisim::sim::mexFunction, 1, args);
        EXPECT_FALSE(c.ok) << r.message;
        EXPECT_EQ(c.error_id, r.id);
        EXPECT_EQ(c.error, r.message);
    }
    // Discrete time: whole samples (and A need not be finite: no pair is made).
    std::vector<Array> args = valid();
    args[10] = scalar(0.1);
    args[7] = matrix(1, 2, {1, 0.5});
    ltisim::standalone::CallResult c = ltisim::standalone::call(ltisim::sim::mexFunction, 1, args);
    EXPECT_EQ(c.error_id, "ltisim:value");
    EXPECT_EQ(c.error, "argument 8 (InputDelay) of a discrete-time model must be whole samples: "
                       "InputDelay(2) = 0.5");
    // Counts.
    args = valid();
    args.pop_back();
    c = ltisim::standalone::call(ltisim::sim::mexFunction, 1, args);
    EXPECT_EQ(c.error_id, "ltisim:arguments");
    EXPECT_EQ(c.error, "expected 11 arguments (A, B, C, D, u, t, x0, InputDelay, OutputDelay, "
                       "method, Ts), but 10 were given");
    c = ltisim::standalone::call(ltisim::sim::mexFunction, 3, valid());
    EXPECT_EQ(c.error_id, "ltisim:outputs");
    EXPECT_EQ(c.error, "gives at most 2 outputs (y, x), but 3 were requested");
}

// The API comes to the plug-in's outputs and errors, word for word.
TEST(SimulateEntry, ApiIsThePlugin)
{
    const std::vector<Array> args = valid();
    const auto v = [&](int i) { return testsupport::view(args[i]); };
    const Vec t = args[5].values(), x0 = args[6].values(), tin = args[7].values(),
              tout = args[8].values();
    for (double method : {0.0, 1.0}) {
        std::vector<Array> a = args;
        a[9] = scalar(method);
        ltisim::SimulateSettings s;
        s.input_delay = tin;
        s.output_delay = tout;
        s.hold = method == 1.0 ? ltisim::Hold::foh : ltisim::Hold::zoh;
        s.states = true;
        EXPECT_EQ(testsupport::plugin_outcome(ltisim::sim::mexFunction, 2, a),
                  testsupport::api_outcome([&](std::vector<ltisim::Warning> &w) {
                      ltisim::SimulateResult r =
                          ltisim::simulate(v(0), v(1), v(2), v(3), v(4), t, x0, s);
                      w = r.warnings;
                      return std::vector<ltisim::Matrix>{r.y, r.x};
                  }));
    }
    const Vec bad{0.1, -1.0};
    ltisim::SimulateSettings s;
    s.input_delay = bad;
    testsupport::expect_error(
        [&] { ltisim::simulate(v(0), v(1), v(2), v(3), v(4), t, x0, s); }, "ltisim:value",
        "argument 8 (InputDelay) must be finite and not negative: InputDelay(2) = -1");
    testsupport::expect_error(
        [&] {
            ltisim::simulate(v(0), v(1), v(2), v(0), v(4), t, Vec{1, 2, 3});
        },
        "ltisim:size",
        "argument 7 (x0) must be a vector of n = 2 values (the rows of A), or empty for zeros: "
        "1 x 3 given");
}

// A delay longer than the whole grid runs, and says so once per argument.
TEST(SimulateEntry, DelayLongerThanTheGridWarns)
{
    std::vector<Array> args = valid();
    args[7] = matrix(1, 2, {2.0, 3.0});
    args[8] = matrix(1, 1, {1.5});
    const ltisim::standalone::CallResult c =
        ltisim::standalone::call(ltisim::sim::mexFunction, 1, args);
    ASSERT_TRUE(c.ok) << c.error;
    ASSERT_EQ(c.warnings.size(), 2u);
    EXPECT_EQ(c.warnings[0].identifier, "ltisim:delay");
    EXPECT_EQ(c.warnings[0].message, "InputDelay(1) = 2 is longer than the whole grid (1.25 from "
                                     "t(1) to t(L)): that input never acts");
    EXPECT_EQ(c.warnings[1].message, "OutputDelay(1) = 1.5 is longer than the whole grid (1.25 "
                                     "from t(1) to t(L)): that output is zero throughout");
    for (double y : c.outputs[0].values())
        EXPECT_EQ(y, 0.0);
}

// The caller's interrupt is asked while a long grid is planned and run.
TEST(SimulateEntry, CallerInterrupt)
{
    const int L = 300000;
    Vec t(L), u(2 * static_cast<std::size_t>(L));
    for (int k = 0; k < L; ++k) {
        t[k] = 0.01 * k;
        u[k] = std::sin(0.001 * k);
        u[L + k] = 1.0;
    }
    const ltisim::Matrix A(2, 2, {-1.0, 0.5, -0.25, -2.0}), B(2, 2, {1.0, 0.0, 0.5, 1.0});
    const Vec tin{0.013, 0.027};
    testsupport::expect_caller_interrupt(
        [&](const ltisim::Options &o) {
            ltisim::SimulateSettings s;
            s.input_delay = tin;
            return ltisim::simulate(A, B, A, B, ltisim::MatrixView(u.data(), L, 2), t, {}, s, o);
        },
        [](const ltisim::SimulateResult &r) { return r.y.values; });
}

// The run's counts: on t = k / 4 with input delays 1/16 and 1/8 every interval
// splits into 1/16, 1/16 and 1/8: 3 sub-intervals per interval and 2 pairs;
// an output 1/16 late adds t(k) - 1/16 = t(k-1) + 3/16 instead of a third
// input's point; delays that are multiples of the interval add none.
TEST(SimulatePlan, SubIntervalsAndPairs)
{
    Vec t(9), u(18, 1.0);
    for (int k = 0; k < 9; ++k)
        t[k] = 0.25 * k;
    const Vec A{-1, 0, 0, -2}, B{1, 0, 0, 1};
    struct Row {
        Vec tin, tout;
        std::size_t steps, pairs;
    };
    for (const Row &row :
         {Row{{0.0625, 0.125}, {0.0, 0.0}, 24, 2}, Row{{0.0625, 0.0625}, {0.0625, 0.0}, 24, 2},
          Row{{0.0, 0.0}, {}, 8, 1}, Row{{0.25, 0.5}, {0.75}, 8, 1}}) {
        ltisim::sim::Problem p;
        p.A = A.data();
        p.B = B.data();
        p.C = A.data();
        p.D = B.data();
        p.u = u.data();
        p.t = t.data();
        p.tin = row.tin.data();
        p.tin_count = 2;
        p.tout = row.tout.data();
        p.tout_count = static_cast<int>(row.tout.size());
        p.n = p.m = p.p = 2;
        p.L = 9;
        const ltisim::Interrupt never;
        ltisim::sim::Simulation s(p, never);
        std::vector<unsigned char> block(s.bytes());
        Vec y(18);
        s.run(block.data(), y.data(), nullptr);
        EXPECT_EQ(s.steps(), row.steps);
        EXPECT_EQ(s.pairs(), row.pairs);
    }
}

}  // namespace
