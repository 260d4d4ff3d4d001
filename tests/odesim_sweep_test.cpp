// SPDX-License-Identifier: BSD-3-Clause
// The RK4 sweep: exact cases worked by hand, the pairing of states and
// inputs on each row, what zoh and foh read, empty counts, and random
// systems against an independent re-derivation of the step.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "ltisim/odesim_routines.h"
#include "tests/reference/odesim.h"

namespace {

using Vec = std::vector<double>;
constexpr double sentinel = 1234.5;
constexpr int zoh = 0, foh = 1;

// The working vectors, carved from one block filled with a sentinel that no
// result may depend on.
struct Work {
    Work(int n, int m, int p)
        : store(ltisim::ode::work_doubles(n, m, p), sentinel),
          w(ltisim::ode::carve_work(store.data(), n, m, p))
    {}
    Vec state(int n) const { return Vec(w.x, w.x + n); }
    Vec store;
    ltisim::ode::rkwork w;
};

Vec sweep(const oref::System &s, int method, Work &work)
{
    Vec y(static_cast<std::size_t>(s.L) * s.p, sentinel);
    auto ptr = [](const Vec &v) { return v.empty() ? nullptr : v.data(); };
    ltisim::ode::rksweep(ptr(s.A), ptr(s.B), ptr(s.C), ptr(s.D), ptr(s.u), ptr(s.t), ptr(s.x0), s.n,
                         s.m, s.p, s.L, method, y.empty() ? nullptr : y.data(), work.w);
    return y;
}

Vec sweep(const oref::System &s, int method)
{
    Work work(s.n, s.m, s.p);
    return sweep(s, method, work);
}

// x' = u, y = x + d u: a single integrator with feedthrough d.
oref::System integrator(const Vec &t, const Vec &u, double x0 = 0, double d = 0)
{
    oref::System s;
    s.n = s.m = s.p = 1;
    s.L = static_cast<int>(t.size());
    s.A = {0};
    s.B = {1};
    s.C = {1};
    s.D = {d};
    s.u = u;
    s.t = t;
    s.x0 = {x0};
    return s;
}

TEST(Sweep, SingleIntegratorIsRectangleOrTrapezoidRule)
{
    // Intervals 0.5, 1, 0.5 with inputs 1, 2, 4, 8. zoh adds u_i dt:
    // 0.5, 2, 2; foh adds (u_i + u_{i+1}) dt / 2: 0.75, 3, 3.
    const oref::System s = integrator({0, 0.5, 1.5, 2}, {1, 2, 4, 8});
    EXPECT_EQ(sweep(s, zoh), (Vec{0, 0.5, 2.5, 4.5}));
    EXPECT_EQ(sweep(s, foh), (Vec{0, 0.75, 3.75, 6.75}));
    // Any non-zero method is foh.
    EXPECT_EQ(sweep(s, -3), sweep(s, foh));
}

TEST(Sweep, EachRowPairsItsStateWithItsInput)
{
    // y_i = 10 u_i + x_i, the last row included, from x0 = 1.
    const oref::System s = integrator({0, 0.5, 1.5, 2}, {1, 2, 4, 8}, 1, 10);
    EXPECT_EQ(sweep(s, zoh), (Vec{11, 21.5, 43.5, 85.5}));
    EXPECT_EQ(sweep(s, foh), (Vec{11, 21.75, 44.75, 87.75}));
}

TEST(Sweep, OneStepOfDecayDividesBySix)
{
    // x' = -x/2 over dt = 1 from 1: k1 = -0.5, k2 = -0.375, k3 = -0.40625,
    // k4 = -0.296875; ((k1 + 2k2) + 2k3) + k4 = -2.359375 = -151/64, and
    // x1 = 1 + fl(-151/384). A product with a rounded 1/6 would end one ulp
    // higher.
    oref::System s;
    s.n = s.p = 1;
    s.L = 2;
    s.A = {-0.5};
    s.C = {1};
    s.t = {3, 4};
    s.x0 = {1};
    const Vec y = sweep(s, zoh);
    EXPECT_EQ(y[0], 1.0);
    EXPECT_EQ(y[1], 0x1.36aaaaaaaaaaap-1);
}

TEST(Sweep, GridsOfNoneOrOneSample)
{
    // L = 0: nothing is read or written; the state is x0.
    oref::System none = integrator({}, {}, 3);
    Work w0(1, 1, 1);
    EXPECT_TRUE(sweep(none, foh, w0).empty());
    EXPECT_EQ(w0.state(1), (Vec{3}));

    // L = 1: no step; the row is C x0 + D u_0 (2 states, 2 outputs).
    oref::System one;
    one.n = one.p = 2;
    one.m = 1;
    one.L = 1;
    one.A = {1, 2, 3, 4};
    one.B = {5, 6};
    one.C = {1, 0, 0, 2};  // diag(1, 2)
    one.D = {10, 20};
    one.u = {0.5};
    one.t = {7};
    one.x0 = {3, 4};
    EXPECT_EQ(sweep(one, foh), (Vec{8, 18}));
}

TEST(Sweep, ZohNeverStepsOnTheLastInput)
{
    // A NaN last input: zoh leaves the final state finite, foh does not.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const oref::System s = integrator({0, 1, 2}, {1, 1, nan});
    Work wz(1, 1, 1), wf(1, 1, 1);
    sweep(s, zoh, wz);
    sweep(s, foh, wf);
    EXPECT_EQ(wz.state(1), (Vec{2}));
    EXPECT_TRUE(std::isnan(wf.state(1)[0]));
}

TEST(Sweep, RepeatedAndBackwardTimes)
{
    // dt = 1, 0, -1.5, 0.5 with a unit input: each interval adds dt.
    const oref::System s = integrator({0, 1, 1, -0.5, 0}, {1, 1, 1, 1, 1});
    EXPECT_EQ(sweep(s, zoh), (Vec{0, 1, 1, -0.5, 0}));
    EXPECT_EQ(sweep(s, foh), (Vec{0, 1, 1, -0.5, 0}));
}

TEST(Sweep, NoStatesOrNoOutputs)
{
    // n = 0: row i is D u_i. u is 3 x 2, D = [1 10; -1 0].
    oref::System s;
    s.m = s.p = 2;
    s.L = 3;
    s.D = {1, -1, 10, 0};
    s.u = {1, 2, 3, 4, 5, 6};
    s.t = {0, 1, 2};
    EXPECT_EQ(sweep(s, foh), (Vec{41, 52, 63, -1, -2, -3}));

    // p = 0: nothing is written, the state is still integrated.
    oref::System q = integrator({0, 1, 3}, {1, 1, 1});
    q.p = 0;
    q.C.clear();
    q.D.clear();
    Work w(1, 1, 0);
    EXPECT_TRUE(sweep(q, zoh, w).empty());
    EXPECT_EQ(w.state(1), (Vec{3}));
}

TEST(Sweep, RandomSystemsMatchTheReferenceBitForBit)
{
    oref::Random rng(2024);
    for (int trial = 0; trial < 400; ++trial) {
        const oref::System s = oref::random_system(rng, trial < 300 ? 4 : 11, 8);
        for (int method : {zoh, foh}) {
            const Vec got = sweep(s, method);
            const Vec want = oref::simulate(s, method != zoh);
            ASSERT_EQ(got.size(), want.size());
            for (std::size_t e = 0; e < got.size(); ++e)
                ASSERT_EQ(oref::bits(got[e]), oref::bits(want[e]))
                    << "trial " << trial << (method ? " foh" : " zoh") << ", n " << s.n << " m "
                    << s.m << " p " << s.p << " L " << s.L << ", y[" << e << "]: " << got[e]
                    << " vs " << want[e];
        }
    }
}

}  // namespace
