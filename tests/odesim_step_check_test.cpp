// SPDX-License-Identifier: BSD-3-Clause
// The step-size check's parts: the lower bound of the spectral radius never
// exceeds it (so odesim:stepSize never fires for a step within the limit),
// and comes close for the spectra it is built for; the scan of t finds the
// first decreasing sample and the first longest interval.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "odesim/step_check.h"

namespace {

using Vec = std::vector<double>;

// Matrices whose spectrum is exact by construction: block upper triangular
// (column-major), each diagonal block 1 x 1 (a real eigenvalue) or
// [a b; -b a] (a +- ib), the blocks above the diagonal large, so that the
// norm of A says nothing about its spectral radius rho.
struct Known {
    const char *name;
    int n;
    Vec A;
    double rho;
    double least;  // the bound with k up to 64 must reach at least this
};

TEST(StepCheck, TheBoundOfTheSpectralRadiusNeverExceedsIt)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double pair = std::sqrt(0.25 + 9.0);  // |-0.5 +- 3i|
    const Known cases[] = {
        // Real eigenvalues -1, -2.5, -0.2: even traces add positive terms,
        // within a factor 3^(-1/64) of rho.
        {"real, triangular", 3, {-1, 0, 0, 7, -2.5, 0, -3, 11, -0.2}, 2.5, 2.5 * 0.98},
        // -4 beside the pair -0.5 +- 3i: the real one dominates.
        {"real beside a pair", 3, {-0.5, -3, 0, 3, -0.5, 0, 50, -20, -4}, 4.0, 4.0 * 0.98},
        // The pair dominates -1; its traces' cosines cannot all cancel.
        {"a dominant pair", 3, {-0.5, -3, 0, 3, -0.5, 0, 9, 9, -1}, pair, pair * 0.5},
        // rho 1 and a norm of 10^4: a Jordan-like block.
        {"far from normal", 2, {-1, 0, 1e4, -1}, 1.0, 0.99},
        {"the same at 1e300", 2, {-1e300, 0, 1e304, -1e300}, 1e300, 0.99e300},
        {"the same at 1e-300", 2, {-1e-300, 0, 1e-296, -1e-300}, 1e-300, 0.99e-300},
        // Cube roots of unity: every trace of a power of 2 is 0, and the
        // bound, which may fall short, falls to 0.
        {"a cyclic permutation", 3, {0, 1, 0, 0, 0, 1, 1, 0, 0}, 1.0, 0.0},
        {"nilpotent", 2, {0, 0, 1, 0}, 0.0, 0.0},
        {"not finite", 2, {-1, 0, nan, -1}, 1.0, 0.0},
    };
    for (const Known &c : cases) {
        std::vector<double> scratch(4 * c.n * c.n);
        for (int powers = 0; powers <= 6; ++powers) {
            const double bound =
                ltisim::ode::spectral_radius_bound(c.A.data(), c.n, powers, scratch.data());
            EXPECT_LE(bound, c.rho) << c.name << ", powers " << powers;
            EXPECT_GE(bound, 0.0) << c.name;
            if (powers == 6) {
                EXPECT_GE(bound, c.least) << c.name;
            }
        }
    }
    // A scalar rate: |tr A| / n is exact.
    const double rate = -100;
    EXPECT_EQ(ltisim::ode::spectral_radius_bound(&rate, 1, 0, nullptr), 100.0);
}

TEST(StepCheck, TheScanOfTimesFindsTheFirstOfEach)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const ltisim::Interrupt never;
    const struct {
        const char *name;
        Vec t;
        int decreasing, longest;
    } cases[] = {
        {"increasing", {0, 1, 3, 4, 6}, -1, 1},  // 2 first at interval 1, again at 3
        {"a step back", {0, 1, 0.5, 2}, 2, 2},   // 0.5 back, then 1.5
        {"a step back is the longest", {0, 1, -3, -2}, 2, 1},
        {"a NaN passed over", {0, 1, nan, 5, 5.5}, -1, 0},
        {"repeated times", {2, 2, 2}, -1, 0},
        {"one sample", {1}, -1, -1},
        {"none", {}, -1, -1},
    };
    for (const auto &c : cases) {
        const ltisim::ode::TimeScan r =
            ltisim::ode::scan_times(c.t.data(), static_cast<int>(c.t.size()), never);
        EXPECT_EQ(r.decreasing, c.decreasing) << c.name;
        EXPECT_EQ(r.longest, c.longest) << c.name;
    }
    // Across blocks of the scan (of 4096 intervals): interval 6000 is 3
    // long, in the second block; interval 9000, in the third, steps 10 back,
    // the longest, and the rest follow 1 apart.
    Vec t(10000);
    for (int i = 0; i < 10000; ++i)
        t[i] = i <= 6000 ? i : i <= 9000 ? i + 2 : i - 9;
    const ltisim::ode::TimeScan r = ltisim::ode::scan_times(t.data(), 10000, never);
    EXPECT_EQ(r.longest, 9000);
    EXPECT_EQ(r.decreasing, 9001);
}

}  // namespace
