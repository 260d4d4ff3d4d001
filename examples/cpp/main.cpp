// SPDX-License-Identifier: BSD-3-Clause
// A first-order lag with an input delay (lagsim) and a system of two inputs
// (odesim), through the C++ API of ltisim: views in, results out, no host.
#include <cstdio>
#include <vector>

#include <ltisim/lagsim.h>
#include <ltisim/odesim.h>
#include <ltisim/version.h>

int main()
{
    // x' = -x + u(t - 1.5), unit step, base step 0.5: e^-0.5 and 1 - e^-0.5.
    const ltisim::Matrix a(1, 1, {-1.0}), ad(1, 1, {0.6065306597126334});
    const std::vector<double> b{1.0}, bd{1.0 - 0.6065306597126334}, x0{0.0};
    const std::vector<double> u{1, 1, 1, 1, 1}, t{0, 1, 2, 3, 4};
    const ltisim::LagsimResult lag = ltisim::lagsim(a, b, ad, bd, 0.5, u, t, 1.5, x0);
    std::printf("ltisim %s\nlagsim X:", LTISIM_VERSION);
    for (double v : lag.X.values)
        std::printf(" %.16g", v);

    // Two integrators, x1' = u1 and x2' = u2, y = x1 + x2, ramps on a first-order hold.
    const ltisim::Matrix A(2, 2), B(2, 2, {1, 0, 0, 1}), C(1, 2, {1, 1}), D(1, 2);
    const ltisim::Matrix U(3, 2, {0, 1, 2, 0, 2, 4});  // u1 = t, u2 = 2 t
    const std::vector<double> ts{0, 1, 2}, z0{0, 0};
    const ltisim::OdesimResult r = ltisim::odesim(A, B, C, D, U, ts, z0, ltisim::Hold::foh);
    std::printf("\nodesim y:");
    for (double v : r.y.values)
        std::printf(" %.16g", v);
    std::printf("\n");

    // A bad call: an error with the plug-in's identifier and message.
    try {
        ltisim::lagsim(a, b, ad, bd, -0.5, u, t, 1.5, x0);
    } catch (const ltisim::Error &e) {
        std::printf("%s (%s)\n", e.what(), e.identifier().c_str());
    }
}
