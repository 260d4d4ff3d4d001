// SPDX-License-Identifier: BSD-3-Clause
// Zero-order-hold discretisation by one RK4 step: the worked examples for both
// methods, their bit-for-bit agreement, the independence of the step sizes,
// and the scratch accounting.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "host/standalone.h"
#include "ltisim/lagsim_routines.h"
#include "tests/reference/lagsim.h"

using namespace ltisim::standalone;

namespace {

using Vec = std::vector<double>;
using C2d = void (*)(double *, double *, const double *, const double *, const double *, int, int);
// Fills the outputs before a call, so an element the routine leaves alone can be recognised
// afterwards.
constexpr double sentinel = 1234.5;

// Pairs each routine with a label that the failure messages print, since the loops over both would
// otherwise not tell which one failed.
struct Method {
    const char *name;
    C2d run;
};
const Method methods[] = {{"c2d_det1", ltisim::lag::c2d_det1}, {"c2d_det", ltisim::lag::c2d_det}};

// One block per step size, back to back: block k starts at k * n * n in Ad and at k * n in Bd.
struct Blocks {
    Vec Ad, Bd;
};

// Both outputs sized for the blocks plus `extra` sentinels at the end.
Blocks discretise(C2d run, const Vec &A, const Vec &B, const Vec &hlist, int n,
                  std::size_t extra = 0)
{
    const std::size_t nh = hlist.size();
    // nh is a std::size_t, so both products are computed in that type. With nh = 2, n = 0 and
    // extra = 1 each vector is a single sentinel.
    Blocks out{Vec(nh * n * n + extra, sentinel), Vec(nh * n + extra, sentinel)};
    ltisim::standalone::Scope scope;
    run(out.Ad.data(), out.Bd.data(), A.data(), B.data(), hlist.data(), n, static_cast<int>(nh));
    EXPECT_EQ(scope.live(), 0u) << "the scratch must be freed";
    EXPECT_EQ(scope.bad_frees(), 0u);
    return out;
}

TEST(C2d, WorkedExamples)
{
    for (const Method &m : methods) {
        // x' = -x + u: Ad = 1 - h + h^2/2 - h^3/6 + h^4/24, Bd = h (1 - h/2 + h^2/6 - h^3/24).
        const Blocks lag = discretise(m.run, {-1}, {1}, {0.5, 1}, 1);
        // Compared with ==, not a tolerance, so a reordering of the arithmetic that changes the
        // last bit fails here. For h = 1 the sum is 1 - 1 + 1/2 - 1/6 + 1/24 = 0.375.
        EXPECT_EQ(lag.Ad, (Vec{0.6067708333333334, 0.375})) << m.name;
        EXPECT_EQ(lag.Bd, (Vec{0.39322916666666663, 0.625})) << m.name;

        // A holds the host data of [0 1; -2 -3]; read column-major, Ad is the
        // fourth-order approximation of e^(0.1 A).
        const Blocks two = discretise(m.run, {0, -2, 1, -3}, {0, 1}, {0.1}, 2);
        EXPECT_EQ(two.Ad, (Vec{0.9909416666666667, -0.17220833333333335, 0.08610416666666668,
                               0.7326291666666667}))
            << m.name;
        // Bd[1] equals Ad[2] above: the first row of A is (0 1), so integrating the lower right
        // entry of the exponential gives the upper right one.
        EXPECT_EQ(two.Bd, (Vec{0.004529166666666667, 0.08610416666666668})) << m.name;
    }
}

TEST(C2d, EmptyCallsWriteNothing)
{
    for (const Method &m : methods) {
        // nh = 0 and nh < 0: nothing computed or written.
        for (int nh : {0, -3}) {
            Vec Ad(4, sentinel), Bd(2, sentinel);
            const Vec A{1, 2, 3, 4}, B{1, 1}, hlist{0.5};
            ltisim::standalone::Scope scope;
            // Called directly because discretise takes nh from the length of hlist, which can't be
            // negative. hlist still holds a value, so a routine that ignored nh would overwrite
            // the sentinels.
            m.run(Ad.data(), Bd.data(), A.data(), B.data(), hlist.data(), 2, nh);
            EXPECT_EQ(Ad, Vec(4, sentinel)) << m.name;
            EXPECT_EQ(Bd, Vec(2, sentinel)) << m.name;
            EXPECT_EQ(scope.live(), 0u);
        }
        // n = 0: the loop runs over the step sizes but writes nothing.
        const Blocks none = discretise(m.run, {}, {}, {0.5, 1}, 0, 1);
        EXPECT_EQ(none.Ad, Vec{sentinel}) << m.name;
        EXPECT_EQ(none.Bd, Vec{sentinel}) << m.name;
    }
}

// Random A, B and step sizes (negative ones and 0 included).
struct Problem {
    int n;
    Vec A, B, hlist;
};

// The draws come in a fixed order from the caller's generator, so changing that order or adding a
// draw changes the problems of all later trials.
Problem random_problem(ref::Random &rng)
{
    Problem p;
    p.n = 1 + rng.below(5);
    const int nh = 1 + rng.below(5);
    p.A.resize(p.n * p.n);
    p.B.resize(p.n);
    for (double &v : p.A)
        v = rng.uniform(-1, 1);
    for (double &v : p.B)
        v = rng.uniform(-2, 2);
    // Exact zeros are mixed in on purpose: a uniform draw would hardly ever give one, and the h =
    // 0 checks below skip every other step size.
    for (int k = 0; k < nh; ++k)
        p.hlist.push_back(rng.below(5) == 0 ? 0.0 : rng.uniform(-1, 1));
    return p;
}

TEST(C2d, BothMethodsAgreeBitForBit)
{
    ref::Random rng(31337);
    for (int trial = 0; trial < 300; ++trial) {
        const Problem p = random_problem(rng);
        const Blocks one = discretise(ltisim::lag::c2d_det1, p.A, p.B, p.hlist, p.n);
        const Blocks two = discretise(ltisim::lag::c2d_det, p.A, p.B, p.hlist, p.n);
        // Comparing bit patterns is stricter than ==, which would let 0.0 and -0.0 pass as equal.
        for (std::size_t i = 0; i < one.Ad.size(); ++i)
            ASSERT_EQ(ref::bits(one.Ad[i]), ref::bits(two.Ad[i])) << "trial " << trial;
        for (std::size_t i = 0; i < one.Bd.size(); ++i)
            ASSERT_EQ(ref::bits(one.Bd[i]), ref::bits(two.Bd[i])) << "trial " << trial;
    }
}

TEST(C2d, EachBlockDependsOnlyOnItsStepSize)
{
    ref::Random rng(99);
    for (int trial = 0; trial < 100; ++trial) {
        const Problem p = random_problem(rng);
        const int n = p.n;
        const std::size_t nh = p.hlist.size();
        const std::size_t nn = static_cast<std::size_t>(n) * n;
        // Running the same steps in reverse order gives each one different predecessors, so
        // anything carried over from one step size to the next shows up as a difference.
        const Vec reversed(p.hlist.rbegin(), p.hlist.rend());
        for (const Method &m : methods) {
            const Blocks fwd = discretise(m.run, p.A, p.B, p.hlist, n);
            const Blocks bwd = discretise(m.run, p.A, p.B, reversed, n);
            for (std::size_t k = 0; k < nh; ++k) {
                // The block of the same step size in the reversed run: with nh = 4, block 1 is
                // matched with block 2.
                const std::size_t r = nh - 1 - k;
                for (std::size_t i = 0; i < nn; ++i)
                    ASSERT_EQ(ref::bits(fwd.Ad[k * nn + i]), ref::bits(bwd.Ad[r * nn + i]))
                        << m.name << " trial " << trial;
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ(ref::bits(fwd.Bd[k * n + i]), ref::bits(bwd.Bd[r * n + i]))
                        << m.name << " trial " << trial;
            }
            // h = 0: exactly the identity and a zero input vector.
            for (std::size_t k = 0; k < nh; ++k) {
                if (p.hlist[k] != 0.0)
                    continue;
                for (int i = 0; i < n; ++i) {
                    for (int j = 0; j < n; ++j)
                        ASSERT_EQ(fwd.Ad[k * nn + i * n + j], i == j ? 1.0 : 0.0) << m.name;
                    // Bd must be positive zero to the bit, while the comparison of Ad above goes
                    // by value and would accept -0.0.
                    ASSERT_EQ(ref::bits(fwd.Bd[k * n + i]), ref::bits(0.0)) << m.name;
                }
            }
        }
    }
}

TEST(C2d, ApproximatesTheDegreeFourTaylorPolynomials)
{
    // Phi = sum_{j<=4} (hA)^j / j!, J = h sum_{j<=3} (hA)^j / (j+1)!, Bd = B.J,
    // all row-major; the RK4 step reproduces them up to rounding.
    ref::Random rng(5);
    for (int trial = 0; trial < 50; ++trial) {
        const Problem p = random_problem(rng);
        const int n = p.n;
        // One routine is enough here, as the bit-for-bit test ties the other to it.
        const Blocks got = discretise(ltisim::lag::c2d_det, p.A, p.B, p.hlist, n);
        for (std::size_t k = 0; k < p.hlist.size(); ++k) {
            const double h = p.hlist[k];
            // ref::matmul is column-major; (hA)^j is the same either way.
            Vec hA(n * n), power(n * n, 0.0), Phi(n * n, 0.0), J(n * n, 0.0);
            for (int i = 0; i < n * n; ++i)
                hA[i] = h * p.A[i];
            for (int i = 0; i < n; ++i)
                power[i * n + i] = 1.0;
            double factorial = 1.0;
            // At the top of each pass power is (hA)^j and factorial is j!. For j = 2, Phi gains
            // power / 2 and J gains h * power / 6. J stops at j = 3 because integration raises the
            // degree by one, so its last term already carries h^4.
            for (int j = 0; j <= 4; ++j) {
                for (int i = 0; i < n * n; ++i) {
                    Phi[i] += power[i] / factorial;
                    if (j <= 3)
                        J[i] += h * power[i] / (factorial * (j + 1));
                }
                power = ref::matmul(power, hA, n);
                factorial *= j + 1;
            }
            // The reference sums its terms in a different order from an RK4 step, so the results
            // are compared within a tolerance rather than by bits.
            for (int i = 0; i < n * n; ++i)
                EXPECT_NEAR(got.Ad[k * n * n + i], Phi[i], 1e-12) << "trial " << trial;
            // B multiplies from the left because the flat data is read row-major here, which
            // transposes A. In the host's column-major reading the same sum is J times the column
            // B.
            for (int j = 0; j < n; ++j) {
                double g = 0.0;
                for (int l = 0; l < n; ++l)
                    g += p.B[l] * J[l * n + j];
                EXPECT_NEAR(got.Bd[k * n + j], g, 1e-12) << "trial " << trial;
            }
        }
    }
}

TEST(C2d, ScratchIsTakenOncePerCall)
{
    const Vec A{0.5, -1, 2, 0.25}, B{1, -1};
    for (const Method &m : methods) {
        std::size_t taken[2];
        const Vec lists[2] = {{0.1}, {0.1, 0.2, -0.3, 0.4}};
        for (int c = 0; c < 2; ++c) {
            // Sized for n = 2: four values of Ad and two of Bd per step size.
            Vec Ad(lists[c].size() * 4), Bd(lists[c].size() * 2);
            ltisim::standalone::Scope scope;
            m.run(Ad.data(), Bd.data(), A.data(), B.data(), lists[c].data(), 2,
                  static_cast<int>(lists[c].size()));
            taken[c] = scope.taken();
            EXPECT_EQ(scope.live(), 0u) << m.name;
        }
        // One step size and four must take the same amount; scratch taken inside the loop over the
        // steps would make the second count larger. No fixed amount is required, so the routines
        // may change how much they take.
        EXPECT_EQ(taken[0], taken[1]) << m.name << ": scratch taken per step size";
    }
}

}  // namespace
