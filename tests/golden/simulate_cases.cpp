// SPDX-License-Identifier: BSD-3-Clause
// Golden cases of the exact simulator through its C++ API: MIMO systems
// with a delay per input and output on uniform and uneven grids (repeated
// times among them), zoh and foh, a discrete-time model, and pages, on
// random inputs from a fixed seed.
#include <string>

#include "ltisim/simulate.h"
#include "tests/golden/golden.h"

namespace golden {
namespace {

void simulate(Report &r, Random &rng)
{
    for (int c = 0; c < 8; ++c) {
        const int n = 1 + rng.below(4), m = 1 + rng.below(3), p = 1 + rng.below(3);
        const int L = 5 + rng.below(20);
        const bool foh = c % 2 == 1, uneven = c % 4 >= 2, discrete = c == 7;
        Vec A = rng.vec(static_cast<std::size_t>(n) * n);
        for (int i = 0; i < n; ++i)
            A[static_cast<std::size_t>(i) * (n + 1)] -= 2.0;
        const Vec B = rng.vec(static_cast<std::size_t>(n) * m),
                  C = rng.vec(static_cast<std::size_t>(p) * n),
                  D = rng.vec(static_cast<std::size_t>(p) * m), u = rng.vec(area(L, m)),
                  x0 = rng.vec(static_cast<std::size_t>(n));
        Vec t(L), tin(m), tout(p);
        for (int k = 0; k < L; ++k)
            t[k] = !uneven  ? 0.1 * k
                   : k == 0 ? 0.0
                            : t[k - 1] + (rng.below(6) == 0 ? 0.0 : rng.uniform(0.05, 0.3));
        for (double &d : tin)
            d = discrete ? rng.below(3) : rng.uniform(0.0, 0.5);
        for (double &d : tout)
            d = discrete ? rng.below(3) : rng.below(2) * rng.uniform(0.0, 0.5);
        ltisim::SimulateSettings s;
        s.input_delay = tin;
        s.output_delay = tout;
        s.hold = foh ? ltisim::Hold::foh : ltisim::Hold::zoh;
        s.Ts = discrete ? 0.1 : 0.0;
        s.states = true;
        r.begin("ltisim.simulate/" + std::to_string(c) + (foh ? "-foh" : "-zoh") +
                (uneven ? "-uneven" : "") + (discrete ? "-discrete" : ""));
        const ltisim::SimulateResult res =
            ltisim::simulate(ltisim::MatrixView(A.data(), n, n), ltisim::MatrixView(B.data(), n, m),
                             ltisim::MatrixView(C.data(), p, n), ltisim::MatrixView(D.data(), p, m),
                             ltisim::MatrixView(u.data(), L, m), t, x0, s);
        r.values("y", res.y.values);
        r.values("x", res.x.values);
    }
    // Pages: A and the input delays paged.
    const int K = 3, n = 2, m = 2, L = 12;
    Vec A = rng.vec(static_cast<std::size_t>(n) * n * K), tin = rng.vec(m * K, 0.0, 0.4);
    for (int k = 0; k < K; ++k)
        A[k * 4] -= 2.0;
    const Vec B = rng.vec(4), C = rng.vec(4), D = rng.vec(4), u = rng.vec(area(L, m));
    Vec t(L);
    for (int k = 0; k < L; ++k)
        t[k] = 0.125 * k;
    ltisim::SimulatePagesSettings s;
    s.input_delay = ltisim::PagesView(tin.data(), 1, m, K);
    s.states = true;
    r.begin("ltisim.simulate/pages");
    const ltisim::SimulatePages res = ltisim::simulate_pages(
        ltisim::PagesView(A.data(), n, n, K), ltisim::MatrixView(B.data(), n, m),
        ltisim::MatrixView(C.data(), 2, n), ltisim::MatrixView(D.data(), 2, m),
        ltisim::MatrixView(u.data(), L, m), t, {}, s);
    r.values("y", res.y.values);
    r.values("x", res.x.values);
}

}  // namespace

void simulate_cases(Report &r) { run_groups(r, {{simulate, 0x51A07E}}); }

}  // namespace golden
