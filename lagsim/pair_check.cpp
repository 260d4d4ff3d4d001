// SPDX-License-Identifier: BSD-3-Clause
// The check of a delayed call's discrete pair against zohpair's
// (lagsim/pair_check.h).
#include "lagsim/pair_check.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>

#include "common/layout.h"
#include "common/pace.h"
#include "ltisim/lagsim_routines.h"

namespace ltisim::lag {
namespace {

// ---- What the check and the call cost --------------------------------------
// Estimates in nanoseconds, fitted to zohpair_1 and the C++ API's calls on
// one core of the project's machine for n = 1 .. 128 (bench/check_cost,
// which make bench runs, shows the result): a call takes the host's own
// time, 0.5 us, and 2 + 0.3 n + 0.05 n^2 per interval and page, its tables
// 0.05 n^3 per whole step of every plant; zohpair 0.1 us and 0.3 n^2 (n + m)
// for each of its products, the solve counted as one and a half. zohpair does not use the
// vector lanes the propagation does, hence its larger share per operation.

// zohpair's products for ||A h||_1 = norm: two to five by its degree, six
// and one per squaring for the largest (the thresholds of lagsim/zohpair.cpp,
// rounded: an estimate).
double zohpair_products(double norm)
{
    if (norm <= 0.015)
        return 2;
    if (norm <= 0.25)
        return 3;
    if (norm <= 0.95)
        return 4;
    if (norm <= 2.09)
        return 5;
    double products = 6;
    for (double x = norm; x > 2.68 && x <= DBL_MAX && products < 1100; x *= 0.5)
        ++products;
    return products;
}

double zohpair_cost(int n, int m, double norm)
{
    const double nn = static_cast<double>(n) * n;
    return 100.0 + 0.3 * nn * (n + m) * (zohpair_products(norm) + 1.5);
}

double call_cost(int n, int K, const CallWork &w, double overhead)
{
    const double nd = n;
    return overhead + 500.0 +
           static_cast<double>(K) * static_cast<double>(w.intervals) *
               (2.0 + 0.3 * nd + 0.05 * nd * nd) +
           0.05 * nd * nd * nd * w.kmax;
}

// ---- The comparison --------------------------------------------------------

// Doubles of scratch a call keeps on its stack (16 KB: up to 12 states).
constexpr std::size_t small_scratch = 2048;

// The 1-norm of the n x cols block P (largest column sum of magnitudes); NaN
// when P holds one.
double norm1(const double *P, int n, int cols)
{
    double largest = 0.0;
    for (int j = 0; j < cols; ++j) {
        double sum = 0.0;
        for (int i = 0; i < n; ++i)
            sum += std::fabs(P[static_cast<std::ptrdiff_t>(j) * n + i]);
        if (!(sum <= largest))
            largest = sum;
    }
    return largest;
}

// ||X - E||_1 / ||E||_1 for n x cols blocks (NaN when X holds one).
double relative_off(const double *X, const double *E, int n, int cols)
{
    double largest = 0.0;
    for (int j = 0; j < cols; ++j) {
        double sum = 0.0;
        for (int i = 0; i < n; ++i) {
            const std::ptrdiff_t k = static_cast<std::ptrdiff_t>(j) * n + i;
            sum += std::fabs(X[k] - E[k]);
        }
        if (!(sum <= largest))
            largest = sum;
    }
    return largest / std::max(norm1(E, n, cols), DBL_MIN);
}

bool finite(const double *P, std::ptrdiff_t count)
{
    for (std::ptrdiff_t k = 0; k < count; ++k)
        if (!(std::fabs(P[k]) <= DBL_MAX))
            return false;
    return true;
}

}  // namespace

PairCheck check_pairs(const PairOperands &p, double h, const CallWork &work, CallHost &host,
                      const ltisim::Interrupt &stop)
{
    PairCheck r;
    const int n = p.n;
    const bool paged = p.A_paged || p.B_paged || p.Ad_paged || p.Bd_paged;
    r.needed = paged ? p.K : 1;
    if (n <= 0 || n > pair_max_states || r.needed <= 0)
        return r;
    const std::ptrdiff_t nn = static_cast<std::ptrdiff_t>(n) * n;
    const auto at = [](const double *data, bool paged, std::ptrdiff_t size, int k) {
        return paged ? data + size * k : data;
    };

    // The pages the budget admits: a shared A takes one zohpair (of B, or of
    // the identity when B is paged, whose Bd is then that times each page's
    // B) and each page a comparison; a paged A a zohpair per page.
    const double norm = norm1(p.A, n, n) * h;
    const bool shared_A = !p.A_paged;
    const int m = shared_A && p.B_paged ? n : 1;
    const double once = shared_A ? zohpair_cost(n, m, norm) : 0.0;
    const double per_page = (shared_A ? 0.0 : zohpair_cost(n, 1, norm)) +
                            (shared_A && p.B_paged ? 2.5 : 0.5) * static_cast<double>(nn);
    const double budget =
        pair_budget * call_cost(n, p.K, work, host.call_overhead) / std::max(work.threads, 1) -
        once;
    if (!(budget >= per_page))
        return r;
    const int pages = static_cast<int>(std::min<double>(r.needed, budget / per_page));

    // Scratch: zohpair's, the exact pair (E, G: n x m), a page's Bd from G,
    // the identity; on the stack for a small system, so that whether the
    // check runs changes no block the call takes.
    const std::size_t doubles = zohpair_scratch(n, m) + static_cast<std::size_t>(nn) * 2 +
                                static_cast<std::size_t>(n) * (m + 1);
    double local[small_scratch];
    double *scratch = local;
    if (doubles > small_scratch) {
        scratch = static_cast<double *>(host.take(doubles * sizeof(double)));
        if (scratch == nullptr)
            return r;
    }
    double *const E = scratch + zohpair_scratch(n, m);
    double *const G = E + nn;
    double *const Bd = G + static_cast<std::ptrdiff_t>(n) * m;
    double *const I = Bd + n;  // the identity, n x n, for a shared A and paged B
    bool have_exact = false;
    ltisim::Pace<> pace(stop);
    for (int k = 0; k < pages && r.page < 0; ++k) {
        pace.charge(static_cast<long long>(per_page) + 1);
        const double *A = at(p.A, p.A_paged, nn, k), *B = at(p.B, p.B_paged, n, k);
        if (!finite(A, nn) || !finite(B, n))
            continue;
        if (!shared_A || !have_exact) {
            const double *from = B;
            if (m == n) {
                for (std::ptrdiff_t e = 0; e < nn; ++e)
                    I[e] = e % (n + 1) == 0 ? 1.0 : 0.0;
                from = I;
            }
            zohpair_1(E, G, A, from, n, m, h, scratch);
            have_exact = shared_A;
        }
        if (!finite(E, nn) || !finite(G, static_cast<std::ptrdiff_t>(n) * m))
            continue;
        const double *exact_Bd = G;
        if (m == n) {
            // Bd = G B, each element a sum in ascending order.
            for (int i = 0; i < n; ++i) {
                double sum = 0.0;
                for (int l = 0; l < n; ++l)
                    sum += G[static_cast<std::ptrdiff_t>(l) * n + i] * B[l];
                Bd[i] = sum;
            }
            exact_Bd = Bd;
        }
        const double tolerance = pair_tolerance * std::max(1.0, norm1(A, n, n) * h);
        const double Ad_off = relative_off(at(p.Ad, p.Ad_paged, nn, k), E, n, n);
        const double Bd_off = relative_off(at(p.Bd, p.Bd_paged, n, k), exact_Bd, n, 1);
        if (!(Ad_off <= tolerance && Bd_off <= tolerance))
            r = {r.needed, r.checked, paged ? k + 1 : 0, Ad_off, Bd_off, tolerance};
    }
    r.checked = pages;
    if (scratch != local)
        host.give_back(scratch);
    return r;
}

}  // namespace ltisim::lag
