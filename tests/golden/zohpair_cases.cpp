// SPDX-License-Identifier: BSD-3-Clause
// Golden cases of the zero-order-hold pair: each Pade degree, the squarings
// up to ||A h||_1 = 50, a pivoting solve, the integrators, and the empty
// shapes, on random matrices from a fixed seed.
#include <cmath>
#include <string>

#include "ltisim/lagsim_routines.h"
#include "tests/golden/golden.h"

namespace golden {
namespace {

// Runs zohpair_1 into sentinel-ended blocks and reports them, with the
// scratch's sentinel past its end.
void pair(Report &r, const std::string &name, const Vec &A, const Vec &B, int n, int m, double h)
{
    r.begin("ltisim.zohpair_1/" + name);
    const std::size_t doubles = ltisim::lag::zohpair_scratch(n, m);
    Vec Ad = block(area(n, n)), Bd = block(area(n, m)), scratch = block(doubles);
    ltisim::lag::zohpair_1(Ad.data(), Bd.data(), A.data(), B.data(), n, m, h, scratch.data());
    r.values("Ad", Ad);
    r.values("Bd", Bd);
    r.values("scratch-end", &scratch[doubles], 1);
}

// The largest column sum of magnitudes of the column-major n x n matrix A.
double norm1(const Vec &A, int n)
{
    double largest = 0.0;
    for (int j = 0; j < n; ++j) {
        double sum = 0.0;
        for (int i = 0; i < n; ++i)
            sum = sum + std::fabs(A[static_cast<std::size_t>(j) * n + i]);
        if (sum > largest)
            largest = sum;
    }
    return largest;
}

void zohpair(Report &r, Random &rng)
{
    // The help file's first-order lag, and a system of two states and two
    // inputs at ||A h||_1 = 2.5 (degree 13), both pinned in zohpair.m too.
    pair(r, "lag", {-0.5}, {0.5}, 1, 1, 0.03125);
    pair(r, "two-states", {-1.0, 1.5, 0.5, -0.25}, {1.0, -2.0, 0.0, 0.75}, 2, 2, 1.0);

    // Random A, with h such that ||A h||_1 is near the target: degrees 3, 5,
    // 7, 9 and 13, then 1, 3 and 5 squarings.
    struct Random_case {
        const char *name;
        int n, m;
        double norm;
    };
    const Random_case cases[] = {
        {"degree-3", 3, 2, 0.01},    {"degree-5", 3, 2, 0.2},     {"degree-7", 3, 2, 0.8},
        {"degree-9", 3, 2, 2.0},     {"degree-13", 3, 2, 2.5},    {"squarings-1", 3, 2, 5.0},
        {"squarings-3", 4, 1, 20.0}, {"squarings-5", 6, 2, 50.0}, {"n10-m3", 10, 3, 4.0},
        {"no-inputs", 4, 0, 1.0},
    };
    for (const Random_case &c : cases) {
        const Vec A = rng.vec(area(c.n, c.n), -1.0, 1.0);
        const Vec B = rng.vec(area(c.n, c.m), -2.0, 2.0);
        const double h = c.norm / norm1(A, c.n);
        pair(r, std::string(c.name), A, B, c.n, c.m, h);
    }

    // [0 0; 2.5 0] h: q(X) has its largest first-column element below the
    // diagonal, so the solve swaps rows.
    pair(r, "pivoting", {0.0, 2.5, 0.0, 0.0}, {1.0, -0.5}, 2, 1, 1.0);

    // Integrators: A = 0, and the double integrator with 0 and 2 squarings.
    pair(r, "zero-A", Vec(4, 0.0), rng.vec(4), 2, 2, 0.1);
    pair(r, "double-integrator", {0.0, 0.0, 1.0, 0.0}, {0.0, 1.0}, 2, 1, 0.375);
    pair(r, "double-integrator-8", {0.0, 0.0, 1.0, 0.0}, {0.0, 1.0}, 2, 1, 8.0);

    // No states: nothing written.
    pair(r, "no-states", {}, {}, 0, 2, 0.5);
}

}  // namespace

void zohpair_cases(Report &r) { run_groups(r, {{zohpair, 0x20A9A1}}); }

}  // namespace golden
