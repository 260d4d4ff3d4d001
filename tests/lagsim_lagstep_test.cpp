// SPDX-License-Identifier: BSD-3-Clause
// ltisim::lagstep beside GNU Octave's lagstep (inst/lagstep.m): the same h to
// the bit on the grids of its own tests and a few more, the same errors word
// for word; and what h is for: every interval of lagsim's grid splits into
// whole steps and a negligible remainder, and lagsim with the pair is the
// exact response.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ltisim/lagsim.h"
#include "ltisim/lagstep.h"
#include "ltisim/zohpair.h"
#include "tests/api_outcome.h"

namespace {

using Vec = std::vector<double>;

// start + i * step for i = 0 .. count - 1: Octave's start:step:end, bit for
// bit, on the ranges below (checked there with isequal).
Vec range(int count, double step, double start = 0.0)
{
    Vec t(count);
    for (int i = 0; i < count; ++i)
        t[i] = start + i * step;
    return t;
}

Vec tenths(const std::vector<int> &k)
{
    Vec t;
    for (int i : k)
        t.push_back(i / 10.0);
    return t;
}

// The intervals of lagsim's grid, written out as its help states the merge:
// point by point, a shifted time within 1e-6 of a sample time is that time.
Vec lagsim_grid(const Vec &t, double tau)
{
    const int N = static_cast<int>(t.size());
    Vec points;
    if (tau == 0.0) {
        points = t;
    } else {
        int i = 0, k = 0;
        while (i < N && t[i] < tau)
            ++i;
        while (i < N) {
            const double s = t[i] - tau;
            if (k >= N || t[k] - s > 1e-6) {
                points.push_back(s);
                ++i;
            } else {
                points.push_back(t[k]);
                i += t[k] - s >= -1e-6;
                ++k;
            }
        }
    }
    Vec d;
    for (std::size_t j = 1; j < points.size(); ++j)
        d.push_back(points[j] - points[j - 1]);
    return d;
}

double bits(std::uint64_t b)
{
    double x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}

struct Grid {
    const char *name;
    Vec t;
    double tau;
    long long steps;     // 0: the fewest
    std::uint64_t h;     // Octave's lagstep, num2hex
    double hn;           // the step as written, which h is up to rounding
    // A sample time stands for a shifted time 8e-7 away: h is hn to 1e-9,
    // and the response is not the closed form at that time.
    bool moved = false;
};

const Vec repeated = tenths({0, 1, 2, 2, 3, 4, 4, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                             17, 18, 19, 20});

Vec near_pair()
{
    Vec t = tenths({0, 1, 2, 3});
    t.push_back(0.3 + 8e-7);
    for (int k = 4; k <= 10; ++k)
        t.push_back(k / 10.0);
    return t;
}

Vec ninths()
{
    Vec t;
    for (int k = 0; k <= 9; ++k)
        t.push_back(k / 9.0);
    return t;
}

const std::vector<Grid> grids = {
    {"0:0.1:10, tau 0.3", range(101, 0.1), 0.3, 0, 0x3fb9999999999980, 0.1},
    {"(0:9)/9", ninths(), 0.0, 0, 0x3fbc71c71c71c718, 1.0 / 9},
    {"0:0.125:10, tau 0.35: intervals 0.1 and 0.025", range(81, 0.125), 0.35, 0,
     0x3f99999999999980, 0.025},
    {"0:0.1:10, tau 0.33: intervals 0.03 and 0.07", range(101, 0.1), 0.33, 0, 0x3f847ae147ae1400,
     0.01},
    {"repeated times", repeated, 0.0, 0, 0x3fb9999999999990, 0.1},
    {"repeated times, tau 0.2", repeated, 0.2, 0, 0x3fb9999999999990, 0.1},
    {"repeated times, tau 0.25", repeated, 0.25, 0, 0x3fa9999999999980, 0.05},
    {"two times within the merge tolerance", near_pair(), 0.2, 0, 0x3eaad7f29abc0000, 8e-7,
     true},
    {"steps 5, the fewest", range(81, 0.125), 0.35, 5, 0x3f99999999999980, 0.025},
    {"steps 10", range(81, 0.125), 0.35, 10, 0x3f89999999999980, 0.0125},
    {"steps 7", {0, 0.5, 1}, 0.0, 7, 0x3fb2492492492492, 0.5 / 7},
    {"0:0.01:100, tau 1.234", range(10001, 0.01), 1.234, 0, 0x3f60624dd2f18000, 0.002},
    {"1e3 + (0:0.001:1)", [] {
         Vec t = range(1001, 0.001);
         for (double &x : t)
             x += 1e3;
         return t;
     }(), 0.0, 0, 0x3f50624dd2f00000, 0.001},
    {"(0:1000)*0.3, tau 0.7", range(1001, 0.3), 0.7, 0, 0x3fb9999999999000, 0.1},
    {"0:0.125:10, tau 0.3", range(81, 0.125), 0.3, 0, 0x3f99999999999955, 0.025},
};

ltisim::LagStep step(const Grid &g, ltisim::MatrixView A, ltisim::MatrixView B)
{
    return g.steps == 0 ? ltisim::lagstep(A, B, g.t, g.tau)
                        : ltisim::lagstep(A, B, g.t, g.tau, g.steps);
}

TEST(Lagstep, OctavesStepOnEachGridAndTheExactResponse)
{
    const ltisim::Matrix A(1, 1, {-1.0}), B(1, 1, {1.0});
    for (const Grid &g : grids) {
        SCOPED_TRACE(g.name);
        const ltisim::LagStep s = step(g, A, B);
        EXPECT_EQ(s.h, bits(g.h));
        // hn to within the rounding of the times (or the move).
        const double noise = 256 * std::ldexp(1.0, std::ilogb(g.t.back()) - 52);
        EXPECT_NEAR(s.h, g.hn, g.moved ? 1e-9 * g.hn : noise);

        // Each interval takes the count of steps of hn it should, and leaves
        // at most 1e-6 h.
        for (const double d : lagsim_grid(g.t, g.tau)) {
            const double k = std::trunc(d / s.h);
            ASSERT_EQ(k, std::round(d / g.hn)) << d;
            ASSERT_LE(std::fabs(d - k * s.h), 1e-6 * s.h) << d;
        }

        // The pair is zohpair's, and with it lagsim gives the delayed unit
        // step response of x' = -x + u: 1 - e^-(t - tau) from t = tau on.
        const ltisim::ZohPair p = ltisim::zohpair(A, B, s.h);
        EXPECT_EQ(s.Ad.values, p.Ad.values);
        EXPECT_EQ(s.Bd.values, p.Bd.values);
        if (g.moved)
            continue;
        const Vec u(g.t.size(), 1.0), x0{0.0};
        const ltisim::LagsimResult r = ltisim::lagsim(A, B, s.Ad, s.Bd, s.h, u, g.t, g.tau, x0);
        for (std::size_t k = 0; k < g.t.size(); ++k) {
            const double exact = g.t[k] >= g.tau ? -std::expm1(-(g.t[k] - g.tau - g.t[0])) : 0.0;
            // Rounding grows with the number of steps taken.
            ASSERT_NEAR(r.X.values[k], exact, 1e-14 * std::max(1.0, g.t.back() / 10))
                << "t = " << g.t[k];
        }
    }
}

// The grids where the step as written misses: some interval ends in an
// Euler step over a remainder of nearly a whole step.
TEST(Lagstep, TheStepAsWrittenLeavesRemainders)
{
    for (const std::size_t c : {0u, 2u, 3u}) {
        const Grid &g = grids[c];
        bool short_somewhere = false;
        for (const double d : lagsim_grid(g.t, g.tau))
            short_somewhere |= std::trunc(d / g.hn) != std::round(d / g.hn);
        EXPECT_TRUE(short_somewhere) << g.name;
    }
}

// Several states, and one input as a row (Bd then a row too).
TEST(Lagstep, PairOfASystemWithBAsARowOrAColumn)
{
    const Vec t = range(81, 0.125);
    const ltisim::Matrix A(2, 2, {0, -4, 1, -1}), column(2, 1, {0, 4}), row(1, 2, {0, 4});
    const ltisim::LagStep s = ltisim::lagstep(A, column, t, 0.35);
    EXPECT_EQ(s.h, bits(0x3f99999999999980));
    const ltisim::ZohPair p = ltisim::zohpair(A, column, s.h);
    EXPECT_EQ(s.Ad.values, p.Ad.values);
    EXPECT_EQ(s.Bd.values, p.Bd.values);
    const ltisim::LagStep r = ltisim::lagstep(A, row, t, 0.35);
    EXPECT_EQ(r.h, s.h);
    EXPECT_EQ(r.Ad.values, p.Ad.values);
    EXPECT_EQ(r.Bd.rows, 1u);
    EXPECT_EQ(r.Bd.cols, 2u);
    EXPECT_EQ(r.Bd.values, p.Bd.values);
}

// Octave's lagstep on the same calls gives these identifiers and messages
// (its err.message, which is what() here).
TEST(Lagstep, RefusesAsOctavesLagstep)
{
    const ltisim::Matrix one(1, 1, {1.0}), minus(1, 1, {-1.0}), I(2, 2, {1, 0, 0, 1});
    auto with_t = [&](Vec t, double tau, long long steps = 0) {
        return [=] {
            if (steps == 0)
                ltisim::lagstep(minus, one, t, tau);
            else
                ltisim::lagstep(minus, one, t, tau, steps);
        };
    };
    // 1e6 + (0:1/64:1), and a time 200 eps(1e6 + 1) after the last.
    Vec sixty_fourths = range(65, 1.0 / 64, 1e6);
    sixty_fourths.push_back(sixty_fourths.back() + 200 * std::ldexp(1.0, -33));
    Vec ratios{0, 1};
    for (double q : {997.0, 991.0, 983.0})
        ratios.push_back(ratios.back() + (1 + 1 / q));
    const double inf = INFINITY, nan = NAN;
    struct Case {
        std::function<void()> call;
        const char *id, *what;
    };
    const std::vector<Case> cases = {
        {with_t(range(101, 0.1), 0.1 * std::sqrt(2.0)), "lagstep:noStep",
         "lagstep: the intervals 0.041421356237307805 and 0.058578643762690064 of the grid have no "
         "common base step: their ratio 1.4142135623731427 is no fraction with a denominator up "
         "to 1000"},
        {with_t({0, 1, 1 + std::numbers::pi}, 0), "lagstep:noStep",
         "lagstep: the intervals 1 and 3.141592653589793 of the grid have no common base step: "
         "their ratio 3.141592653589793 is no fraction with a denominator up to 1000"},
        {with_t({0, 1e-8, 1}, 0), "lagstep:noStep",
         "lagstep: the intervals 1e-08 and 0.99999999 of the grid have no common base step: the "
         "longer takes at least 99999999 steps of the shorter, more than lagsim's limit of "
         "16777216 whole steps in one interval"},
        {with_t(ratios, 0), "lagstep:noStep",
         "lagstep: the intervals 1 and 1.0010172939979656 of the grid have no common base step: "
         "the longest step that divides them and the other intervals takes 972218568 whole steps "
         "in the interval 1.0010172939979656, more than lagsim's limit of 16777216"},
        {with_t({1e6, 1e6 + 0.01, 1e6 + (0.02 + 2e-8), 1e6 + 0.03}, 0), "lagstep:noStep",
         "lagstep: the intervals 0.009999979985877872 and 0.010000000009313226 of the grid have no "
         "common base step: the step 0.009999979985877816 that divides the first splits the "
         "second into 1 whole steps and a remainder of 2.002343540974394e-08, more than 1e-06 h"},
        {with_t({0, 0.1, 0.1 + 3e-7, 0.2}, 0), "lagstep:noStep",
         "lagstep: the intervals 2.999999999947489e-07 and 0.09999970000000001 of the grid have no "
         "common base step: the step 9.999999999824922e-08 that divides the first splits the "
         "second into 999997 whole steps and a remainder of 1.7507939542582562e-12, more than "
         "1e-06 h"},
        {with_t(sixty_fourths, 0), "lagstep:noStep",
         "lagstep: the intervals 2.3283064365386963e-08 and 0.015625 of the grid have no common "
         "base step: the first is shorter than the base step 0.015625 of the others but longer "
         "than 1e-06 h, which lagsim would cross by an Euler step alone"},
        {with_t(range(81, 0.125), 0.35, 4), "lagstep:value",
         "lagstep: steps must be a multiple of 5 for this grid (5, 10, 15, ...: the shortest "
         "sampling interval 0.125 takes 5 base steps at the fewest), but it is 4"},
        {with_t({0, 0.001, 0.002}, 0, 16777217), "lagstep:value",
         "lagstep: steps = 16777217 takes 16777217 whole steps in the interval 0.001, more than "
         "lagsim's limit of 16777216"},
        {with_t(range(11, 0.1), 0, -1), "lagstep:value",
         "lagstep: steps must be a positive whole number, but it is -1"},
        {with_t(range(81, 0.125), 20), "lagstep:value",
         "lagstep: tau = 20 is too large: no sample time reaches it (t(81) = 10 is the last)"},
        {with_t({0.5, 1, 2}, 0.2), "lagstep:value",
         "lagstep: t must start no later than the first delayed time: t(1) - tau = 0.3 comes "
         "before t(1) = 0.5"},
        {with_t(range(5, 1), -0.5), "lagstep:value",
         "lagstep: tau must be finite and not negative, but it is -0.5"},
        {with_t(range(5, 1), nan), "lagstep:value",
         "lagstep: tau must be finite and not negative, but it is NaN"},
        {with_t({2, 2, 2}, 0), "lagstep:value",
         "lagstep: t must advance by more than rounding, but its samples span 0"},
        {with_t({0, 1, 0.5}, 0), "lagstep:value",
         "lagstep: t must be finite and non-decreasing, but t(3) = 0.5 follows t(2) = 1"},
        {with_t({0, 1, -inf}, 0), "lagstep:value",
         "lagstep: t must be finite and non-decreasing, but t(3) = -Inf"},
        {with_t({0, 1, nan}, 0), "lagstep:value",
         "lagstep: t must be finite and non-decreasing, but t(3) = NaN"},
        {with_t({-1e308, 1e308}, 0), "lagstep:value",
         "lagstep: t must have finite intervals, but t(2) - t(1) overflows to Inf"},
        {with_t({1}, 0), "lagstep:size",
         "lagstep: t must be a real vector of at least 2 sample times, but it is a 1x1 double"},
        {[&] { ltisim::lagstep(minus, one, I, 0); }, "lagstep:size",
         "lagstep: t must be a real vector of at least 2 sample times, but it is a 2x2 double"},
        {[&] { ltisim::lagstep(I, ltisim::Matrix(1, 3, {1, 2, 3}), range(5, 1), 0); },
         "lagstep:size",
         "lagstep: B must be a real matrix with as many rows as A (2), or a row of 2 values, but "
         "it is a 1x3 double"},
        {[&] { ltisim::lagstep(I, Vec{1, 2, 3}, range(5, 1), 0); }, "lagstep:size",
         "lagstep: B must be a real matrix with as many rows as A (2), or a row of 2 values, but "
         "it is a 3x1 double"},
        {[&] { ltisim::lagstep(one, Vec{1, 2}, range(5, 1), 0); }, "lagstep:size",
         "lagstep: B must be a real matrix with as many rows as A (1), but it is a 2x1 double"},
        {[&] { ltisim::lagstep(ltisim::Matrix(1, 2, {1, nan}), one, range(5, 1), 0); },
         "lagstep:size", "lagstep: A must be a real square matrix, but it is a 1x2 double"},
        {[&] { ltisim::lagstep(one, Vec{inf}, range(5, 1), 0); }, "lagstep:value",
         "lagstep: B must be finite, but it holds Inf at (1,1)"},
        {[&] {
             ltisim::lagstep(ltisim::Matrix(2, 2, {1, 0, 0, nan}), Vec{1, 1}, range(5, 1), 0);
         },
         "lagstep:value", "lagstep: A must be finite, but it holds NaN at (2,2)"},
    };
    for (std::size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(k);
        const std::string what = cases[k].what;
        EXPECT_EQ(testsupport::expect_error(cases[k].call, cases[k].id,
                                            what.substr(std::string("lagstep: ").size())),
                  what);
    }
}

}  // namespace
