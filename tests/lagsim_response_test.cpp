// SPDX-License-Identifier: BSD-3-Clause
// Response driver with a Runge-Kutta remainder step: the worked examples, the
// split of an interval into whole steps and a remainder, the reset list, the
// delay error, and random systems against an independent re-derivation.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "host/standalone.h"
#include "ltisim/lagsim_routines.h"
#include "tests/reference/lagsim.h"

using namespace ltisim::standalone;

namespace {

using Vec = std::vector<double>;
using Ints = std::vector<int>;
constexpr double sentinel = 1234.5;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// One state, A = -1, B = 1, base step 0.5: Ad = e^-0.5 and Bd = 1 - e^-0.5.
constexpr double lag_Ad = 0.6065306597126334;
constexpr double lag_Bd = 1.0 - lag_Ad;

struct System {
    Vec A, B, Ad, Bd;
};
const System lag{{-1}, {1}, {lag_Ad}, {lag_Bd}};
// An integrator x' = u whose discrete pair adds 10 u per whole base step:
// whole steps and the Runge-Kutta step (which adds about rem * u) are told
// apart by the result.
const System marked{{0}, {1}, {1}, {10}};
// The exact integrator for h = 0.5: the state is x0 plus the time since the
// last reset, for u = 1.
const System integrator{{0}, {1}, {1}, {0.5}};

Vec run_rk4(const System &s, const Vec &u, double h, const Vec &t, const Vec &x0,
            const Ints &resets, int nresets, std::size_t extra = 0)
{
    const int n = static_cast<int>(x0.size());
    const int N = static_cast<int>(t.size());
    Vec X(static_cast<std::size_t>(n) * N + extra, sentinel);
    ltisim::standalone::Scope scope;
    ltisim::lag::local_rk4(X.data(), s.A.data(), s.B.data(), s.Ad.data(), s.Bd.data(), u.data(), h,
                           t.data(), x0.data(), n, N, resets.data(), nresets);
    EXPECT_EQ(scope.live(), 0u) << "local_rk4 must free its working storage";
    EXPECT_EQ(scope.bad_frees(), 0u);
    return X;
}

Vec run_response(const System &s, const Vec &u, double h, double tau, const Vec &t, const Vec &x0)
{
    const int n = static_cast<int>(x0.size());
    const int N = static_cast<int>(t.size());
    Vec X(static_cast<std::size_t>(n) * N, sentinel);
    ltisim::standalone::Scope scope;
    ltisim::lag::local_response(X.data(), s.A.data(), s.B.data(), s.Ad.data(), s.Bd.data(),
                                u.data(), h, tau, t.data(), x0.data(), n, N);
    EXPECT_EQ(scope.live(), 0u) << "local_response must free its working storage";
    EXPECT_EQ(scope.bad_frees(), 0u);
    return X;
}

TEST(Response, FirstOrderLagExamples)
{
    const Vec t{0, 1, 2, 3}, u{1, 1, 1, 1};
    // No delay: one whole step and a Runge-Kutta step of 0.5 per interval;
    // interval 0 starts from rest, so x0 = 2 shows in column 0 only.
    EXPECT_EQ(run_response(lag, u, 0.5, 0.0, t, {2}),
              (Vec{2, 0.6319748861639489, 0.8645575155859617, 0.950153764255286}));
    EXPECT_EQ(run_response(lag, u, 0.5, -0.0, t, {2}),
              (Vec{2, 0.6319748861639489, 0.8645575155859617, 0.950153764255286}));
    // tau = 0.5: merged grid (0, 0.5, ..., 2.5), pick = (1, 3, 5), first = 1.
    // Column 1 still carries x0; columns 2 and 3 are one interval from rest.
    EXPECT_EQ(run_response(lag, u, 0.5, 0.5, t, {2}),
              (Vec{sentinel, 1.6067708333333335, 0.6318291558159722, 0.6318291558159722}));
}

TEST(Response, WholeStepsAndRemainder)
{
    struct Case {
        const char *name;
        double h;
        Vec t;
        double expected;  // 10 per whole step, about the remainder for the RK step
    };
    const Case cases[] = {
        {"exact multiple: one step fewer, RK over h", 0.5, {0, 1}, 10.5},
        {"ordinary remainder", 0.5, {0, 1.2}, 20.2},
        {"remainder of exactly 1e-6 is kept", 1.25e-6, {0, 2.25e-6}, 10.000001},
        {"shorter than h", 0.5, {0, 0.3}, 0.3},
        // Corrected count -1: no whole step, RK over the whole interval.
        {"shorter than 1e-6", 0.5, {0, 5e-7}, 5e-7},
        {"zero length", 0.5, {4, 4}, 0},
        // A base step that is not positive and finite: no whole step anywhere.
        {"h = 0", 0.0, {0, 1.2}, 1.2},
        {"h < 0", -0.5, {0, 1.2}, 1.2},
        {"h NaN", nan, {0, 1.2}, 1.2},
        {"h infinite", inf, {0, 1.2}, 1.2},
    };
    for (const Case &c : cases) {
        const Vec X = run_rk4(marked, {1, 1}, c.h, c.t, {0}, {}, 0);
        EXPECT_EQ(X, (Vec{0, c.expected})) << c.name;
    }
}

TEST(Response, ResetListIsReadInOrderAndNeverPastItsLength)
{
    // Integrator, x0 = 100, unit steps: without resets the state is 100 + t.
    // The storage behind each list holds entries that would match if read.
    struct Case {
        Ints storage;
        int length;
        Vec expected;
    };
    const Case cases[] = {
        {{0, 1, 2}, 0, {100, 101, 102, 103}},
        {{0, 1, 2}, 1, {100, 1, 2, 3}},
        {{0, 1, 2}, 2, {100, 1, 1, 2}},
        {{1, 2}, 1, {100, 101, 1, 2}},
        {{2}, 1, {100, 101, 102, 1}},
        {{0, 0, 0}, 3, {100, 1, 2, 3}},  // a later zero never matches
    };
    for (const Case &c : cases) {
        const Vec X =
            run_rk4(integrator, {1, 1, 1, 1}, 0.5, {0, 1, 2, 3}, {100}, c.storage, c.length);
        EXPECT_EQ(X, c.expected) << "reset list of length " << c.length;
    }
    // The zero start scales the running stage vector by 0.0: a non-finite
    // state survives a reset.
    const Vec X = run_rk4(integrator, {1, 1, 1}, 0.5, {0, 1, 2}, {inf}, {1}, 1);
    EXPECT_TRUE(std::isnan(X[2]));
}

TEST(Response, MergedIntervalBelowOneMicrosecond)
{
    // Steps of 2e-6 and 3e-6 with tau = 1e-6 merge into (0, 2e-6, 4e-6, 7e-6,
    // 8e-6) with pick = (0, 2, 3, 4); the last interval is 9.999999999999997e-07,
    // whose corrected count would be -1. It gets one RK step over its length.
    // With the integrator each output is the time since its reset.
    const Vec X =
        run_response(integrator, {1, 1, 1, 1, 1}, 0.5, 1e-6, {0, 2e-6, 4e-6, 7e-6, 9e-6}, {3});
    EXPECT_EQ(X, (Vec{sentinel, 3, 4e-06, 3e-06, 9.999999999999997e-07}));
}

TEST(Response, DegenerateCallsAndTheDelayError)
{
    // N = 1: column 0 is x0 and nothing else is written.
    EXPECT_EQ(run_rk4(lag, {7}, 0.5, {3}, {2}, {0}, 1, 2), (Vec{2, sentinel, sentinel}));
    Vec X(2, sentinel);
    ltisim::lag::local_rk4(X.data(), nullptr, nullptr, nullptr, nullptr, nullptr, 0.5, nullptr,
                           nullptr, 1, 0, nullptr, 0);
    EXPECT_EQ(X, Vec(2, sentinel));

    // No sample time reaches the delay: the error, and X untouched.
    const Vec t{0, 1, 2, 3}, u{1, 1, 1, 1}, x0{2};
    for (double tau : {3.5, nan}) {
        Vec Y(4, sentinel);
        ltisim::standalone::Scope scope;
        try {
            ltisim::lag::local_response(Y.data(), lag.A.data(), lag.B.data(), lag.Ad.data(),
                                        lag.Bd.data(), u.data(), 0.5, tau, t.data(), x0.data(), 1,
                                        4);
            ADD_FAILURE() << "tau = " << tau << " must raise";
        } catch (const ltisim::standalone::Error &e) {
            EXPECT_EQ(std::string(e.what()), "Time delay is too large");
        }
        EXPECT_EQ(Y, Vec(4, sentinel));
    }
}

// ---- Random systems against an independent re-derivation -------------------

System random_system(ref::Random &rng, int n)
{
    System s{Vec(n * n), Vec(n), Vec(n * n), Vec(n)};
    for (int i = 0; i < n * n; ++i) {
        s.A[i] = rng.uniform(-1, 1);
        s.Ad[i] = rng.uniform(-0.7, 0.7);
    }
    for (int i = 0; i < n; ++i) {
        s.B[i] = rng.uniform(-2, 2);
        s.Bd[i] = rng.uniform(-1, 1);
    }
    return s;
}

void expect_same_bits(const Vec &got, const Vec &want, int trial)
{
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(ref::bits(got[i]), ref::bits(want[i]))
            << "trial " << trial << " element " << i << ": " << got[i] << " vs " << want[i];
}

TEST(Response, RandomPropagationMatchesTheReference)
{
    ref::Random rng(4242);
    for (int trial = 0; trial < 200; ++trial) {
        const int n = 1 + rng.below(4);
        const int N = 1 + rng.below(10);
        const double h = rng.below(3) == 0 ? 0.1 : rng.uniform(0.05, 0.6);
        const System s = random_system(rng, n);
        Vec x0(n), u(N), t(N);
        for (double &v : x0)
            v = rng.uniform(-3, 3);
        // Decimal steps, whole multiples of h (remainder near 0 or just
        // negative) and steps of a few microseconds.
        t[0] = rng.uniform(-1, 1);
        for (int i = 0; i < N; ++i) {
            u[i] = rng.uniform(-5, 5);
            if (i == 0)
                continue;
            switch (rng.below(3)) {
            case 0:
                t[i] = t[i - 1] + 0.1 * (1 + rng.below(10));
                break;
            case 1:
                t[i] = t[i - 1] + h * (1 + rng.below(3));
                break;
            default:
                t[i] = t[i - 1] + 2e-6 * (1 + rng.below(3));
                break;
            }
        }
        Ints resets;
        for (int i = 0; i + 1 < N; ++i)
            if (rng.below(3) == 0)
                resets.push_back(i);
        const Vec X = run_rk4(s, u, h, t, x0, resets, static_cast<int>(resets.size()));
        expect_same_bits(X, ref::local_rk4(s.A, s.B, s.Ad, s.Bd, u, h, t, x0, resets), trial);
    }
}

TEST(Response, RandomDelayedResponseMatchesTheReference)
{
    ref::Random rng(777);
    for (int trial = 0; trial < 150; ++trial) {
        const int n = 1 + rng.below(3);
        const int N = 2 + rng.below(8);
        const double h = rng.uniform(0.05, 0.4);
        const System s = random_system(rng, n);
        Vec x0(n), u(N), t(N);
        for (double &v : x0)
            v = rng.uniform(-3, 3);
        t[0] = 0;
        for (int i = 0; i < N; ++i) {
            u[i] = rng.uniform(-5, 5);
            if (i > 0)
                t[i] = t[i - 1] + 0.1 * (1 + rng.below(6));
        }
        const double tau = rng.below(4) == 0 ? 0.0 : 0.1 * (1 + rng.below(8));
        if (tau > t[N - 1])
            continue;

        Vec expected(static_cast<std::size_t>(n) * N, sentinel);
        if (tau == 0) {
            expected = ref::local_rk4(s.A, s.B, s.Ad, s.Bd, u, h, t, x0, {0});
        } else {
            // The merge itself is resample's; the driver's part is the
            // propagation over it and the choice of columns.
            Vec um(2 * N), tm(2 * N);
            Ints pick(N);
            int first = 0, count = 0;
            ltisim::lag::resample(um.data(), tm.data(), pick.data(), &first, &count, u.data(), tau,
                                  t.data(), N);
            um.resize(count);
            tm.resize(count);
            pick.resize(N - first);
            const Vec Xm = ref::local_rk4(s.A, s.B, s.Ad, s.Bd, um, h, tm, x0, pick);
            for (int i = 0; i < N - first; ++i)
                for (int c = 0; c < n; ++c)
                    expected[(first + i) * n + c] = Xm[pick[i] * n + c];
        }
        expect_same_bits(run_response(s, u, h, tau, t, x0), expected, trial);
    }
}

}  // namespace
