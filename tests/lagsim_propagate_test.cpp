// SPDX-License-Identifier: BSD-3-Clause
// Stepped propagation: the exact examples, the layout check, the degenerate
// grids, and random systems against an independent re-derivation.
#include <gtest/gtest.h>

#include <vector>

#include "host/standalone.h"
#include "ltisim/lagsim_routines.h"
#include "tests/reference/lagsim.h"

using namespace ltisim::standalone;

namespace {

using Vec = std::vector<double>;
constexpr double sentinel = 1234.5;

// One state, A = -1, B = 1, base step 0.5: Ad = e^-0.5 and Bd = 1 - e^-0.5.
constexpr double lag_Ad = 0.6065306597126334;
constexpr double lag_Bd = 1.0 - lag_Ad;  // exact (Sterbenz)

Vec run(const Vec &A, const Vec &B, const Vec &Ad, const Vec &Bd, const Vec &u, double h,
        const Vec &t, const Vec &x0, std::size_t extra = 0)
{
    const int n = static_cast<int>(x0.size());
    const int N = static_cast<int>(t.size());
    Vec X(static_cast<std::size_t>(n) * N + extra, sentinel);
    ltisim::standalone::Scope scope;
    ltisim::lag::rk4(X.data(), A.data(), B.data(), Ad.data(), Bd.data(), u.data(), h, t.data(),
                     x0.data(), n, N);
    EXPECT_EQ(scope.live(), 0u) << "rk4 must free all of its working storage";
    return X;
}

struct LagCase {
    const char *name;
    double h;
    Vec t, u;
    double x0;
    Vec expected;
};

TEST(Propagate, FirstOrderLagExamples)
{
    const LagCase cases[] = {
        // Two whole steps per interval, remainder 0: the sampled step response.
        {"step response",
         0.5,
         {0, 1, 2, 3, 4},
         {1, 1, 1, 1, 1},
         0,
         {0, 0.6321205588285577, 0.8646647167633873, 0.950212931632136, 0.9816843611112658}},
        // Two whole steps and an Euler step of 0.19999999999999996.
        {"remainder", 0.5, {0, 1.2}, {1, 1}, 0, {0, 0.7056964470628462}},
        // h beyond every interval: only F_0 = I and G_0 = 0, pure Euler steps.
        {"no whole step", 5, {0, 1, 2}, {1, 1, 1}, 0, {0, 1, 1}},
        {"x0 decays", 0.5, {0, 1, 2}, {1, 1, 1}, 2, {2, 1.3678794411714423, 1.1353352832366128}},
    };
    for (const LagCase &c : cases) {
        const Vec X = run({-1}, {1}, {lag_Ad}, {lag_Bd}, c.u, c.h, c.t, {c.x0});
        EXPECT_EQ(X, c.expected) << c.name;
    }
}

TEST(Propagate, TwoStateLayout)
{
    // A = [0 1; -2 -3] in host layout, Ad = I, Bd = 0, h = 1: no whole step,
    // one Euler step of 0.5 from (1, 0) with u = 1 gives (1, -0.5).
    const Vec X = run({0, -2, 1, -3}, {0, 1}, {1, 0, 0, 1}, {0, 0}, {1, 1}, 1.0, {0, 0.5}, {1, 0});
    EXPECT_EQ(X, (Vec{1, 0, 1, -0.5}));
}

TEST(Propagate, DegenerateGrids)
{
    // N = 1: column 0 is x0 and nothing else is written.
    EXPECT_EQ(run({-1}, {1}, {lag_Ad}, {lag_Bd}, {7}, 0.5, {3}, {2}, 2),
              (Vec{2, sentinel, sentinel}));
    // N = 0: nothing is written.
    Vec X(2, sentinel);
    ltisim::lag::rk4(X.data(), nullptr, nullptr, nullptr, nullptr, nullptr, 0.5, nullptr, nullptr,
                     1, 0);
    EXPECT_EQ(X, Vec(2, sentinel));
}

TEST(Propagate, RandomSystemsMatchTheReference)
{
    ref::Random rng(20261215);
    for (int trial = 0; trial < 200; ++trial) {
        const int n = 1 + rng.below(5);
        // Longer grids now and then: more than 16 distinct whole-step counts.
        const int N = rng.below(5) == 0 ? 20 + rng.below(30) : 1 + rng.below(12);
        const double h = rng.below(4) == 0 ? 0.01 : rng.uniform(0.05, 0.7);
        Vec A(n * n), B(n), Ad(n * n), Bd(n), x0(n), u(N), t(N);
        for (double *v : {A.data(), Ad.data()})
            for (int i = 0; i < n * n; ++i)
                v[i] = rng.uniform(-1, 1);
        for (int i = 0; i < n; ++i) {
            B[i] = rng.uniform(-2, 2);
            Bd[i] = rng.uniform(-1, 1);
            x0[i] = rng.uniform(-3, 3);
        }
        // Times on a decimal grid (0.1, 0.3, 0.7 ... are not multiples of h in
        // binary) with repeated times now and then.
        t[0] = rng.uniform(-1, 1);
        for (int i = 0; i < N; ++i) {
            u[i] = rng.uniform(-5, 5);
            if (i > 0)
                t[i] = t[i - 1] + (rng.below(6) == 0 ? 0.0 : 0.1 * (1 + rng.below(10)));
        }
        const Vec X = run(A, B, Ad, Bd, u, h, t, x0);
        const Vec expected = ref::propagate(A, B, Ad, Bd, u, h, t, x0, n);
        for (std::size_t i = 0; i < X.size(); ++i)
            ASSERT_EQ(ref::bits(X[i]), ref::bits(expected[i]))
                << "trial " << trial << " element " << i << ": " << X[i] << " vs " << expected[i];
    }
}

TEST(Propagate, TableUpdates)
{
    // Ad = [1 1; 0 1] (host data 1, 0, 1, 1), src = Ad: src . Ad = [1 2; 0 1].
    const Vec Ad{1, 0, 1, 1}, Bd{1, 2};
    Vec F(4), scratch(6);
    ltisim::lag::fupdate_12(F.data(), Ad.data(), Ad.data(), 2, scratch.data());
    EXPECT_EQ(F, (Vec{1, 0, 2, 1}));
    // Ad . (1, 2) + Bd = (3, 2) + (1, 2).
    Vec G(2);
    ltisim::lag::gupdate_1(G.data(), Ad.data(), Bd.data(), Bd.data(), 2, scratch.data());
    EXPECT_EQ(G, (Vec{4, 4}));
}

}  // namespace
