// SPDX-License-Identifier: BSD-3-Clause
// Merge of the sample grid with the delay-shifted grid: the exact examples,
// the tolerance in both directions, and the error.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "host/standalone.h"
#include "ltisim/lagsim_routines.h"

using namespace ltisim::standalone;

namespace {

using Vec = std::vector<double>;
constexpr double sentinel = 1234.5;

struct Merge {
    int first = -1;
    int count = -1;
    Vec tm, um;
    std::vector<int> pick;
};

Merge merge(const Vec &t, const Vec &u, double tau)
{
    const int N = static_cast<int>(t.size());
    Vec um(2 * N, sentinel), tm(2 * N, sentinel);
    std::vector<int> pick(N, -7);
    Merge m;
    ltisim::lag::resample(um.data(), tm.data(), pick.data(), &m.first, &m.count, u.data(), tau,
                          t.data(), N);
    // Entries beyond what the merge reports keep the caller's values.
    for (int j = m.count; j < 2 * N; ++j) {
        EXPECT_EQ(tm[j], sentinel);
        EXPECT_EQ(um[j], sentinel);
    }
    for (int i = N - m.first; i < N; ++i)
        EXPECT_EQ(pick[i], -7);
    m.tm.assign(tm.begin(), tm.begin() + m.count);
    m.um.assign(um.begin(), um.begin() + m.count);
    m.pick.assign(pick.begin(), pick.begin() + (N - m.first));
    return m;
}

struct Case {
    const char *name;
    Vec t, u;
    double tau;
    int first;
    Vec tm, um;
    std::vector<int> pick;
};

TEST(Resample, Examples)
{
    const Vec u5{10, 20, 30, 40, 50};
    const Case cases[] = {
        {"shifted times between samples",
         {0, 1, 2, 3, 4},
         u5,
         1.5,
         2,
         {0, 0.5, 1, 1.5, 2, 2.5},
         {10, 10, 20, 20, 30, 30},
         {1, 3, 5}},
        {"every shifted time on a sample",
         {0, 1, 2, 3},
         {10, 20, 30, 40},
         1,
         1,
         {0, 1, 2},
         {10, 20, 30},
         {0, 1, 2}},
        // 0.3 - 0.1 = 0.19999999999999998 lies 2.8e-17 below 0.2: one point.
        {"within tolerance below",
         {0, 0.1, 0.2, 0.3},
         {10, 20, 30, 40},
         0.1,
         1,
         {0, 0.1, 0.2},
         {10, 20, 30},
         {0, 1, 2}},
        // t[0] < tau although the delay is within the tolerance.
        {"delay under the tolerance",
         {0, 1, 2},
         {10, 20, 30},
         5e-7,
         1,
         {0, 1, 2},
         {10, 20, 30},
         {1, 2}},
        {"delay equal to the last time", {0, 1, 2}, {10, 20, 30}, 2, 2, {0}, {10}, {0}},
        // A sample time equal to tau qualifies; one below it by 1e-12 does not.
        {"sample equal to tau", {0, 0.5, 1}, {10, 20, 30}, 0.5, 1, {0, 0.5}, {10, 20}, {0, 1}},
        {"sample just below tau",
         {0, 0.5 - 1e-12, 1},
         {10, 20, 30},
         0.5,
         2,
         {0, 0.5 - 1e-12},
         {10, 20},
         {1}},
    };
    for (const Case &c : cases) {
        const Merge m = merge(c.t, c.u, c.tau);
        EXPECT_EQ(m.first, c.first) << c.name;
        EXPECT_EQ(m.tm, c.tm) << c.name;
        EXPECT_EQ(m.um, c.um) << c.name;
        EXPECT_EQ(m.pick, c.pick) << c.name;
    }
}

TEST(Resample, ToleranceBoundary)
{
    // tau = t[2] = 2, so the one shifted time is exactly 0 and d = t[0].
    // A difference of exactly +/- the tolerance coincides (one point at the
    // sample time, with the sample's input); just beyond it does not.
    const double tol = ltisim::lag::merge_tolerance;
    const double beyond = std::nextafter(tol, 1.0);
    const struct {
        double t0;
        Vec tm, um;
        std::vector<int> pick;
    } cases[] = {
        {tol, {tol}, {10}, {0}},
        {-tol, {-tol}, {10}, {0}},
        {-beyond, {-beyond, 0}, {10, 10}, {1}},
    };
    for (const auto &c : cases) {
        const Merge m = merge({c.t0, 1, 2}, {10, 20, 30}, 2.0);
        EXPECT_EQ(m.first, 2);
        EXPECT_EQ(m.tm, c.tm) << c.t0;
        EXPECT_EQ(m.um, c.um) << c.t0;
        EXPECT_EQ(m.pick, c.pick) << c.t0;
    }
}

TEST(Resample, NoSampleReachesTheDelay)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double tau : {4.5, nan}) {
        const Vec t{0, 1, 2, 3, 4}, u(5, 1.0);
        try {
            merge(t, u, tau);
            ADD_FAILURE() << "no error for tau = " << tau;
        } catch (const ltisim::standalone::Error &e) {
            EXPECT_EQ(std::string(e.what()), "Time delay is too large");
        }
    }
    int first = -1, count = -1;
    EXPECT_THROW(
        ltisim::lag::resample(nullptr, nullptr, nullptr, &first, &count, nullptr, 1.0, nullptr, 0),
        ltisim::standalone::Error);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(count, -1);
}

}  // namespace
