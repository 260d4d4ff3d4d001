// SPDX-License-Identifier: BSD-3-Clause
// The exact simulator's response: closed forms to the bit where they are
// exact in binary, random MIMO systems with random delays against the
// independent long-double computation (tests/reference/simulate.h),
// lagsim where the two problems coincide, odesim converging to it at
// fourth order, discrete-time models against their recurrence, and pages
// that are their own calls to the bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

#include "ltisim/lagsim.h"
#include "ltisim/odesim.h"
#include "ltisim/simulate.h"
#include "ltisim/zohpair.h"
#include "tests/reference/simulate.h"
#include "tests/test_support.h"

namespace {

using ltisim::Hold;
using ltisim::Matrix;
using Vec = std::vector<double>;

std::vector<std::uint64_t> bits(const Vec &v)
{
    std::vector<std::uint64_t> b;
    for (double e : v)
        b.push_back(testsupport::bits(e));
    return b;
}

ltisim::SimulateSettings settings(std::span<const double> tin, std::span<const double> tout,
                                  Hold hold = Hold::zoh, double Ts = 0.0, bool states = true)
{
    ltisim::SimulateSettings s;
    s.input_delay = tin;
    s.output_delay = tout;
    s.hold = hold;
    s.Ts = Ts;
    s.states = states;
    return s;
}

Vec range(double t0, double dt, int L)
{
    Vec t(L);
    for (int k = 0; k < L; ++k)
        t[k] = t0 + dt * k;
    return t;
}

ltisim::SimulateResult run(const sref::Case &c, bool states = true)
{
    ltisim::SimulateSettings s;
    s.input_delay = c.tin;
    s.output_delay = c.tout;
    s.hold = c.foh ? Hold::foh : Hold::zoh;
    s.states = states;
    return ltisim::simulate(Matrix(c.n, c.n, c.A), Matrix(c.n, c.m, c.B), Matrix(c.p, c.n, c.C),
                            Matrix(c.p, c.m, c.D), Matrix(c.L, c.m, c.u), c.t, c.x0, s);
}

// A double integrator: zoh, a unit step delayed by 0.5 gives (t - 0.5)^2 / 2
// and the rate t - 0.5, to the bit (the pair of a nilpotent A with X^2 = 0
// is exact, every time is dyadic); foh, the ramp u = t delayed by 0.25
// gives x1 = (t - 0.25)^3 / 6, to the last place or so (its augmented
// matrix has X^2 != 0, and the Pade coefficients of X^2 are rounded); the
// output delayed by 0.75 reads x1 at t - 0.75.
TEST(SimulateClosedForms, DoubleIntegratorToTheBit)
{
    const Vec t = range(0.0, 0.25, 13);
    const Matrix A(2, 2, {0, 0, 1, 0}), B(2, 1, {0, 1}), C(1, 2, {1, 0}), D(1, 1, {0});
    struct Row {
        Hold hold;
        double tin, tout;
        bool ramp;
    };
    for (const Row &row : {Row{Hold::zoh, 0.5, 0.0, false}, Row{Hold::zoh, 0.5, 0.75, false},
                           Row{Hold::foh, 0.25, 0.0, true}, Row{Hold::foh, 0.25, 0.75, true}}) {
        Matrix u(13, 1);
        for (int k = 0; k < 13; ++k)
            u(k, 0) = row.ramp ? t[k] : 1.0;
        const Vec tin{row.tin}, tout{row.tout};
        const ltisim::SimulateResult r =
            ltisim::simulate(A, B, C, D, u, t, {}, settings(tin, tout, row.hold));
        for (int k = 0; k < 13; ++k) {
            const auto x1 = [&](double s) {
                const double d = std::max(s - row.tin, 0.0);
                return row.ramp ? d * d * d / 6 : d * d / 2;
            };
            const double rate = row.ramp ? std::pow(std::max(t[k] - row.tin, 0.0), 2) / 2
                                         : std::max(t[k] - row.tin, 0.0);
            SCOPED_TRACE(testing::Message()
                         << "tin " << row.tin << " tout " << row.tout << " k " << k);
            const auto same = [&](double got, double want) {
                if (row.hold == Hold::zoh)
                    EXPECT_EQ(got, want);
                else
                    EXPECT_NEAR(got, want, 1e-15 * std::max(1.0, std::fabs(want)));
            };
            same(r.x(k, 0), x1(t[k]));
            same(r.x(k, 1), rate);
            same(r.y(k, 0), t[k] - row.tout >= 0 ? x1(t[k] - row.tout) : 0.0);
        }
    }
}

// A first-order lag a / (s + a) with a delayed unit step: 1 - exp(-a (t - tau)),
// to a few units in the last place, on a grid that the delay does not divide.
TEST(SimulateClosedForms, FirstOrderLagWithInputDelay)
{
    const double a = 1.7, tau = 0.3141592653589793;
    const Vec t = range(0.0, 0.1, 101);
    const Matrix u(101, 1, Vec(101, 1.0));
    const Vec tin{tau};
    const ltisim::SimulateResult r =
        ltisim::simulate(Matrix(1, 1, {-a}), Matrix(1, 1, {a}), Matrix(1, 1, {1}),
                         Matrix(1, 1, {0}), u, t, {}, settings(tin, {}, Hold::zoh, 0.0, false));
    for (int k = 0; k < 101; ++k) {
        const double s = t[k] - tau;
        const double exact = s >= 0 ? -std::expm1(-a * s) : 0.0;
        EXPECT_NEAR(r.y(k, 0), exact, 8e-16) << "t = " << t[k];
    }
}

// Random well-scaled MIMO systems (n <= 8, m, p <= 3, ||A||_1 dt <= 5),
// random delays that are no multiple of the interval, uniform and uneven
// grids (repeated times among them), zoh and foh: within 1e-13 of the
// response's largest value.
TEST(SimulateReference, RandomSystemsWithinE13)
{
    testsupport::Random rng(20270105);
    double worst = 0;
    for (int trial = 0; trial < 1000; ++trial) {
        sref::Case c;
        c.n = 1 + rng.below(8);
        c.m = 1 + rng.below(3);
        c.p = 1 + rng.below(3);
        c.L = 2 + rng.below(40);
        c.foh = trial % 2 == 1;
        const bool uniform = trial % 4 < 2;
        c.t.resize(c.L);
        const double dt = rng.uniform(0.05, 2.0);
        c.t[0] = rng.uniform(-3.0, 3.0);
        for (int k = 1; k < c.L; ++k)
            c.t[k] = uniform ? c.t[0] + dt * k
                             : c.t[k - 1] + (rng.below(10) == 0 ? 0.0 : rng.uniform(0.1, 1.0) * dt);
        const double span = c.t[c.L - 1] - c.t[0];
        double largest = dt;
        for (int k = 1; k < c.L; ++k)
            largest = std::max(largest, c.t[k] - c.t[k - 1]);
        // A = (R - rho I) scaled to a 1-norm of 5 / the longest interval at most.
        Vec R(static_cast<std::size_t>(c.n) * c.n);
        for (double &e : R)
            e = rng.uniform(-1, 1);
        double rho = 0;
        for (int r = 0; r < c.n; ++r) {
            double s = 0;
            for (int l = 0; l < c.n; ++l)
                s += std::fabs(R[r + l * c.n]);
            rho = std::max(rho, s);
        }
        for (int r = 0; r < c.n; ++r)
            R[r + r * c.n] -= rng.uniform(0.0, 1.2) * rho;
        double norm = 0;
        for (int l = 0; l < c.n; ++l) {
            double s = 0;
            for (int r = 0; r < c.n; ++r)
                s += std::fabs(R[r + l * c.n]);
            norm = std::max(norm, s);
        }
        const double scale = rng.uniform(0.01, 5.0) / (norm * largest);
        c.A = R;
        for (double &e : c.A)
            e *= scale;
        const auto fill = [&](Vec &v, std::size_t count) {
            v.resize(count);
            for (double &e : v)
                e = rng.uniform(-1, 1);
        };
        fill(c.B, static_cast<std::size_t>(c.n) * c.m);
        fill(c.C, static_cast<std::size_t>(c.p) * c.n);
        fill(c.D, static_cast<std::size_t>(c.p) * c.m);
        fill(c.u, static_cast<std::size_t>(c.L) * c.m);
        fill(c.x0, static_cast<std::size_t>(c.n));
        c.tin.resize(c.m);
        c.tout.resize(c.p);
        for (double &d : c.tin)
            d = rng.below(4) == 0 ? 0.0 : rng.uniform(0.0, 0.7) * span;
        for (double &d : c.tout)
            d = rng.below(3) == 0 ? 0.0 : rng.uniform(0.0, 0.7) * span;

        const ltisim::SimulateResult r = run(c);
        const sref::Response ref = sref::simulate(c);
        const auto relative = [](const Vec &got, const sref::LVec &want) {
            long double big = 0, err = 0;
            for (std::size_t e = 0; e < want.size(); ++e) {
                big = std::max(big, std::fabs(want[e]));
                err = std::max(err, std::fabs(got[e] - want[e]));
            }
            return static_cast<double>(big > 0 ? err / big : err);
        };
        const double ey = relative(r.y.values, ref.y), ex = relative(r.x.values, ref.x);
        worst = std::max({worst, ey, ex});
        ASSERT_LE(std::max(ey, ex), 1e-13)
            << "trial " << trial << ": n " << c.n << " m " << c.m << " p " << c.p << " L " << c.L
            << (c.foh ? " foh" : " zoh") << (uniform ? " uniform" : " uneven") << ", y " << ey
            << ", x " << ex;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", worst);
    RecordProperty("worst_relative_error", text);
}

// lagsim solves the same problem for one input from x0 = 0 when its base
// step divides the grid and the delay: its state at t - tau of the
// undelayed system is the delayed system's state at t.
TEST(SimulateAgreement, LagsimWhereTheProblemsCoincide)
{
    const Matrix A(2, 2, {-0.5, 1.0, -2.0, -0.3}), B(2, 1, {0.5, 1.0});
    const double h = 0.125, tau = 0.375;
    const Vec t = range(0.0, h, 60);
    Matrix u(60, 1);
    for (int k = 0; k < 60; ++k)
        u(k, 0) = std::sin(0.3 * k) + 0.5;
    const ltisim::ZohPair pair = ltisim::zohpair(A, B, h);
    const Vec zero{0.0, 0.0};
    const ltisim::LagsimResult lag =
        ltisim::lagsim(A, B, pair.Ad, pair.Bd, h, ltisim::MatrixView::row(u.values),
                       ltisim::MatrixView::row(t), tau, ltisim::MatrixView::row(zero));
    const Vec tin{tau};
    const ltisim::SimulateResult r = ltisim::simulate(A, B, Matrix(1, 2, {1, 0}), Matrix(1, 1, {0}),
                                                      u, t, {}, settings(tin, {}));
    for (int k = 0; k < 60; ++k)
        for (int i = 0; i < 2; ++i)
            EXPECT_NEAR(r.x(k, i), lag.X(i, k), 1e-14) << "k " << k << " state " << i;
}

// odesim's one RK4 step per interval converges to the exact foh response
// of the same grid at fourth order: halving the interval divides the error
// by about 16.
TEST(SimulateAgreement, OdesimConvergesAtFourthOrder)
{
    const Matrix A(2, 2, {-1.0, 2.0, -3.0, -0.4}), B(2, 2, {1.0, 0.0, 0.5, 1.0});
    const Matrix C(1, 2, {1.0, -1.0}), D(1, 2, {0.0, 0.0});
    double previous = 0;
    for (int level = 0; level < 4; ++level) {
        const int L = 20 * (1 << level) + 1;
        const Vec t = range(0.0, 2.0 / (L - 1), L);
        Matrix u(L, 2);
        for (int k = 0; k < L; ++k) {
            u(k, 0) = std::sin(3 * t[k]);
            u(k, 1) = std::cos(t[k]);
        }
        const Vec x0{1.0, -0.5};
        const ltisim::OdesimResult ode = ltisim::odesim(A, B, C, D, u, t, x0, Hold::foh);
        const ltisim::SimulateResult r =
            ltisim::simulate(A, B, C, D, u, t, x0, settings({}, {}, Hold::foh));
        double error = 0;
        for (int k = 0; k < L; ++k)
            error = std::max(error, std::fabs(ode.y(k, 0) - r.y(k, 0)));
        if (level > 0) {
            const double ratio = previous / error;
            EXPECT_GT(ratio, 13.0) << "level " << level;
            EXPECT_LT(ratio, 19.0) << "level " << level;
        }
        previous = error;
    }
}

// Discrete time: the recurrence with delays in whole samples, to the bit.
TEST(SimulateDiscrete, RecurrenceToTheBit)
{
    testsupport::Random rng(7);
    for (int trial = 0; trial < 20; ++trial) {
        sref::Case c;
        c.n = 1 + rng.below(4);
        c.m = 1 + rng.below(3);
        c.p = 1 + rng.below(3);
        c.L = 1 + rng.below(30);
        const auto fill = [&](Vec &v, std::size_t count) {
            v.resize(count);
            for (double &e : v)
                e = rng.uniform(-1, 1);
        };
        fill(c.A, static_cast<std::size_t>(c.n) * c.n);
        fill(c.B, static_cast<std::size_t>(c.n) * c.m);
        fill(c.C, static_cast<std::size_t>(c.p) * c.n);
        fill(c.D, static_cast<std::size_t>(c.p) * c.m);
        fill(c.u, static_cast<std::size_t>(c.L) * c.m);
        fill(c.x0, static_cast<std::size_t>(c.n));
        c.t = range(0.0, 0.1, c.L);
        c.tin.assign(c.m, 0.0);
        c.tout.assign(c.p, 0.0);
        for (double &d : c.tin)
            d = rng.below(5);
        for (double &d : c.tout)
            d = rng.below(5);
        Vec y, x;
        sref::recurrence(c, y, x);
        const ltisim::SimulateSettings s = settings(c.tin, c.tout, Hold::zoh, 0.1);
        const ltisim::SimulateResult r =
            ltisim::simulate(Matrix(c.n, c.n, c.A), Matrix(c.n, c.m, c.B), Matrix(c.p, c.n, c.C),
                             Matrix(c.p, c.m, c.D), Matrix(c.L, c.m, c.u), c.t, c.x0, s);
        EXPECT_EQ(bits(r.y.values), bits(y)) << "trial " << trial;
        EXPECT_EQ(bits(r.x.values), bits(x)) << "trial " << trial;
    }
}

// Pages: A, u and the input delays paged, the rest shared; page k is its
// own call to the bit, on one thread and on several.
TEST(SimulatePages, EachPageIsItsOwnCall)
{
    const int K = 7, n = 2, m = 2, p = 2, L = 50;
    const Vec t = range(0.0, 0.1, L);
    Vec A(static_cast<std::size_t>(n) * n * K), u(static_cast<std::size_t>(L) * m * K),
        tin(static_cast<std::size_t>(m) * K);
    testsupport::Random rng(3);
    for (double &e : A)
        e = rng.uniform(-2, 1);
    for (double &e : u)
        e = rng.uniform(-1, 1);
    for (double &e : tin)
        e = rng.uniform(0, 0.5);
    const Matrix B(n, m, {1, 0, 0.5, 1}), C(p, n, {1, 0, 0, 1}), D(p, m, {0, 0.1, 0, 0});
    const Vec x0{0.5, -0.5}, tout{0.05, 0.0};
    for (Hold hold : {Hold::zoh, Hold::foh})
        for (int threads : {1, 3}) {
            ltisim::Options o;
            o.threads = threads;
            ltisim::SimulatePagesSettings s;
            s.input_delay = ltisim::PagesView(tin.data(), 1, m, K);
            s.output_delay = tout;
            s.hold = hold;
            s.states = true;
            const ltisim::SimulatePages r =
                ltisim::simulate_pages(ltisim::PagesView(A.data(), n, n, K), B, C, D,
                                       ltisim::PagesView(u.data(), L, m, K), t, x0, s, o);
            ASSERT_EQ(r.y.pages, static_cast<std::size_t>(K));
            for (int k = 0; k < K; ++k) {
                const Vec tink(tin.begin() + k * m, tin.begin() + (k + 1) * m);
                const ltisim::SimulateResult one =
                    ltisim::simulate(ltisim::MatrixView(A.data() + k * n * n, n, n), B, C, D,
                                     ltisim::MatrixView(u.data() + k * L * m, L, m), t, x0,
                                     settings(tink, tout, hold));
                const ltisim::MatrixView yk = r.y.page(k), xk = r.x.page(k);
                EXPECT_EQ(bits(Vec(yk.data, yk.data + L * p)), bits(one.y.values))
                    << "page " << k << " threads " << threads;
                EXPECT_EQ(bits(Vec(xk.data, xk.data + L * n)), bits(one.x.values))
                    << "page " << k << " threads " << threads;
            }
        }
}

}  // namespace
