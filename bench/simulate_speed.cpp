// SPDX-License-Identifier: BSD-3-Clause
// The exact simulator's time per sample through the C++ API: n = m = p = 2,
// L = 100000, a uniform grid with two different input delays (zoh and
// foh), a grid where every interval differs, and an ensemble of 64 pages
// per trajectory; each run's sub-intervals and pairs beside it. Best of
// several runs.
//
//     build/bench/simulate_speed
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "ltisim/simulate.h"
#include "simulate/plan.h"

namespace {

using Vec = std::vector<double>;
using Clock = std::chrono::steady_clock;

template <typename Run>
double best_seconds(Run run, int repeats)
{
    double best = 1e300;
    for (int r = 0; r < repeats; ++r) {
        const auto start = Clock::now();
        run();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

}  // namespace

int main()
{
    const int L = 100000, K = 64;
    const ltisim::Matrix A(2, 2, {-1.0, 0.5, -0.25, -2.0}), B(2, 2, {1.0, 0.0, 0.5, 1.0});
    const ltisim::Matrix C(2, 2, {1.0, 0.0, 0.0, 1.0}), D(2, 2, {0.0, 0.0, 0.0, 0.0});
    Vec uniform(L), uneven(L), u(2 * static_cast<std::size_t>(L));
    double s = 0;
    for (int k = 0; k < L; ++k) {
        uniform[k] = 0.01 * k;
        uneven[k] = s;
        s += 0.01 * (1.0 + 0.5 * std::sin(1.7 * k));
        u[k] = std::sin(0.001 * k);
        u[L + k] = std::cos(0.0007 * k);
    }
    const Vec tin{0.0123, 0.0371};
    const ltisim::MatrixView uv(u.data(), L, 2);
    std::printf("%-48s %10s %10s %8s\n", "case", "ns/sample", "steps", "pairs");
    struct Case {
        const char *name;
        const Vec &t;
        ltisim::Hold hold;
    };
    for (const Case &c :
         {Case{"uniform, two input delays, zoh", uniform, ltisim::Hold::zoh},
          Case{"uniform, two input delays, foh", uniform, ltisim::Hold::foh},
          Case{"every interval differs, two input delays, zoh", uneven, ltisim::Hold::zoh},
          Case{"every interval differs, two input delays, foh", uneven, ltisim::Hold::foh}}) {
        ltisim::SimulateSettings settings;
        settings.input_delay = tin;
        settings.hold = c.hold;
        const double seconds =
            best_seconds([&] { ltisim::simulate(A, B, C, D, uv, c.t, {}, settings); }, 60);
        ltisim::sim::Problem p;
        p.A = A.data();
        p.B = B.data();
        p.C = C.data();
        p.D = D.data();
        p.u = u.data();
        p.t = c.t.data();
        p.tin = tin.data();
        p.tin_count = 2;
        p.n = p.m = p.p = 2;
        p.L = L;
        p.foh = c.hold == ltisim::Hold::foh;
        const ltisim::Interrupt never;
        ltisim::sim::Simulation plan(p, never);
        std::vector<unsigned char> block(plan.bytes());
        Vec y(2 * static_cast<std::size_t>(L));
        plan.run(block.data(), y.data(), nullptr);
        std::printf("%-48s %10.2f %10zu %8zu\n", c.name, seconds * 1e9 / L, plan.steps(),
                    plan.pairs());
    }
    // An ensemble: A paged, one page per trajectory, every core.
    Vec pages(4 * static_cast<std::size_t>(K));
    for (int k = 0; k < K; ++k) {
        pages[4 * k] = -1.0 - 0.01 * k;
        pages[4 * k + 1] = 0.5;
        pages[4 * k + 2] = -0.25;
        pages[4 * k + 3] = -2.0;
    }
    ltisim::SimulatePagesSettings ps;
    ps.input_delay = tin;
    const double seconds = best_seconds(
        [&] {
            ltisim::simulate_pages(ltisim::PagesView(pages.data(), 2, 2, K), B, C, D, uv, uniform,
                                   {}, ps);
        },
        5);
    std::printf("%-48s %10.2f\n", "ensemble of 64, per trajectory, every core",
                seconds * 1e9 / L / K);
    return 0;
}
