// SPDX-License-Identifier: BSD-3-Clause
// The bound of the spectral radius and the step-size check
// (odesim/step_check.h).
#include "odesim/step_check.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>

#include "common/pace.h"
#include "common/pool.h"

namespace ltisim::ode {
namespace {

constexpr double unit = 0x1p-53;  // unit roundoff
// Powers at most: k = 2^6, past which the bound gains little.
constexpr int max_powers = 6;
// Largest orders for k = 2 and for the squarings: each is one stretch of
// work without a word with the host (up to some 15 ms), which would keep
// Ctrl-C waiting for larger ones.
constexpr int max_trace_states = 4096;
constexpr int max_squaring_states = 300;
// Share of a page's sweep the check may take.
constexpr double step_budget = 0.03;
// Doubles of scratch a call keeps on its stack (8 KB: A of up to 16 states).
constexpr std::size_t small_scratch = 1024;

// The power of two 2^e at or above the largest |P[k]| over count elements
// (0 when they are all zero, -1 when one is not finite).
int scale_of(const double *P, std::ptrdiff_t count, bool &finite)
{
    double largest = 0.0;
    finite = true;
    for (std::ptrdiff_t k = 0; k < count; ++k) {
        const double a = std::fabs(P[k]);
        if (!(a <= DBL_MAX))
            finite = false;
        largest = std::max(largest, a);
    }
    int e = 0;
    if (largest > 0.0 && finite)
        std::frexp(largest, &e);  // largest < 2^e
    return e;
}

// (v / n)^(1/k) 2^(E / k) for k = 2^j, by j correctly rounded square roots
// and exact scalings: no library power, so the same bits everywhere.
double root(double v, int n, long long E, int j)
{
    const long long k = 1LL << j;
    long long q = E / k, r = E % k;
    if (r < 0) {
        r += k;
        --q;
    }
    double x = std::ldexp(v / n, static_cast<int>(r));
    for (int i = 0; i < j; ++i)
        x = std::sqrt(x);
    return std::ldexp(x, static_cast<int>(q));
}

// C = X Y for n x n column-major matrices, each element a sum in ascending
// order of the inner index, column by column.
void product(double *C, const double *X, const double *Y, int n)
{
    const std::ptrdiff_t un = n;
    for (std::ptrdiff_t j = 0; j < un; ++j) {
        double *c = C + j * un;
        for (std::ptrdiff_t i = 0; i < un; ++i)
            c[i] = 0.0;
        for (std::ptrdiff_t l = 0; l < un; ++l) {
            const double y = Y[j * un + l];
            const double *x = X + l * un;
            for (std::ptrdiff_t i = 0; i < un; ++i)
                c[i] = c[i] + x[i] * y;
        }
    }
}

}  // namespace

TimeScan scan_times(const double *t, int L, const ltisim::Interrupt &stop)
{
    // Chunk by chunk: a pass without branches finds the chunk's largest and
    // smallest dt, four of each side by side so that no comparison waits on
    // the one before it (a NaN dt is passed over by both); the longest |dt|
    // is the larger of the one and minus the other. Only a chunk with a
    // longer interval than any before it, or the first negative dt, is
    // searched again for where.
    constexpr int chunk = 64;
    TimeScan r;
    double longest = -1.0;
    ltisim::Pace<> pace(stop);
    for (int start = 0; start + 1 < L; start += chunk) {
        pace.charge(2 * chunk);
        const int end = L - 1 - start > chunk ? start + chunk : L - 1;  // intervals start .. end-1
        double hi[4] = {0.0, 0.0, 0.0, 0.0}, lo[4] = {0.0, 0.0, 0.0, 0.0};
        int i = start;
        for (; i + 4 <= end; i += 4)
            for (int l = 0; l < 4; ++l) {
                const double dt = t[i + l + 1] - t[i + l];
                hi[l] = dt > hi[l] ? dt : hi[l];
                lo[l] = dt < lo[l] ? dt : lo[l];
            }
        for (; i < end; ++i) {
            const double dt = t[i + 1] - t[i];
            hi[0] = dt > hi[0] ? dt : hi[0];
            lo[0] = dt < lo[0] ? dt : lo[0];
        }
        double most = 0.0, least = 0.0;
        for (int l = 0; l < 4; ++l) {
            most = hi[l] > most ? hi[l] : most;
            least = lo[l] < least ? lo[l] : least;
        }
        most = -least > most ? -least : most;
        if (most > longest) {
            longest = most;
            for (int j = start; j < end; ++j)
                if (std::fabs(t[j + 1] - t[j]) == most) {
                    r.longest = j;
                    break;
                }
        }
        if (least < 0.0 && r.decreasing < 0)
            for (int j = start; j < end; ++j)
                if (t[j + 1] < t[j]) {
                    r.decreasing = j + 1;
                    break;
                }
    }
    return r;
}

double spectral_radius_bound(const double *A, int n, int powers, double *scratch)
{
    if (n <= 0)
        return 0.0;
    const std::ptrdiff_t nn = static_cast<std::ptrdiff_t>(n) * n;
    // A rounded sum of c terms is off by at most gamma(c) times the sum of
    // their magnitudes; terms that underflow add at most 2^-1074 each,
    // which `floor` covers with room to spare.
    const auto gamma = [](double c) { return 1.01 * c * unit; };
    const double floor = static_cast<double>(nn) * 0x1p-1000;
    double best = 0.0;

    // k = 1: tr A, from the diagonal alone (n operations); the first term
    // adds to +0.0 exactly.
    double tr = 0.0, mag = 0.0;
    for (int i = 0; i < n; ++i) {
        tr += A[static_cast<std::ptrdiff_t>(i) * (n + 1)];
        mag += std::fabs(A[static_cast<std::ptrdiff_t>(i) * (n + 1)]);
    }
    double v = std::fabs(tr) - gamma(n - 1) * mag - floor;
    if (v > 0.0 && mag <= DBL_MAX)
        best = v / n;

    if (powers < 1)
        return best;
    bool finite;
    const int e0 = scale_of(A, nn, finite);
    if (!finite)
        return 0.0;
    const double down = std::ldexp(1.0, -e0);  // A 2^-e0: every |element| below 1
    // k = 2: tr A^2 = sum over i, j of a_ij a_ji, without forming A^2.
    tr = 0.0;
    mag = 0.0;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const double term = (A[static_cast<std::ptrdiff_t>(j) * n + i] * down) *
                                (A[static_cast<std::ptrdiff_t>(i) * n + j] * down);
            tr += term;
            mag += std::fabs(term);
        }
    v = std::fabs(tr) - gamma(static_cast<double>(nn) + 1) * mag - floor;
    if (v > 0.0)
        best = std::max(best, root(v, n, 2LL * e0, 1));

    // k = 2^j, j >= 2: S = A^k 2^-E and P >= |A|^k 2^-E by squaring, each
    // rescaled by a power of two that keeps P's elements at most 1. S is off
    // from the exact power by at most err P: with S = T + D, |D| <= err P,
    // the rounded S S is off by |D| (|T| + |S|) + gamma(n) |S| |S| <=
    // (2 err + err^2 + gamma(n) (1 + err)^2) P P, P P itself rounded down by
    // at most gamma(n).
    if (powers < 2 || scratch == nullptr)
        return best;
    double *S = scratch, *P = S + nn, *S2 = P + nn, *P2 = S2 + nn;
    for (std::ptrdiff_t k = 0; k < nn; ++k) {
        S[k] = A[k] * down;
        P[k] = std::fabs(S[k]);
    }
    // A^2 first (its trace bounded above already), then k = 4 .. 2^squarings.
    long long E = e0;
    double err = 0.0;
    const double g = gamma(n);
    for (int j = 1; j <= std::min(powers, max_powers); ++j) {
        product(S2, S, S, n);
        product(P2, P, P, n);
        err = (2 * err + err * err + g * (1 + err) * (1 + err)) * (1 + 2 * g);
        std::swap(S, S2);
        std::swap(P, P2);
        const int f = scale_of(P, nn, finite);
        if (!finite)
            return best;
        double largest = 0.0;
        for (std::ptrdiff_t k = 0; k < nn; ++k)
            largest = std::max(largest, P[k]);
        if (largest == 0.0)  // A nilpotent
            return best;
        const double rescale = std::ldexp(1.0, -f);
        for (std::ptrdiff_t k = 0; k < nn; ++k) {
            S[k] *= rescale;
            P[k] *= rescale;
        }
        E = 2 * E + f;
        if (j < 2)  // k = 2 is bounded above without rounding of a product
            continue;
        tr = 0.0;
        mag = 0.0;
        for (int i = 0; i < n; ++i) {
            tr += S[static_cast<std::ptrdiff_t>(i) * (n + 1)];
            mag += P[static_cast<std::ptrdiff_t>(i) * (n + 1)];
        }
        v = std::fabs(tr) - (err + gamma(n)) * mag * (1 + gamma(n)) - floor;
        if (v > 0.0)
            best = std::max(best, root(v, n, E, j));
    }
    return best;
}

StepCheck check_step_size(const double *A, bool A_paged, int n, int m, int p, int K,
                          const double *t, int L, int longest, CallHost &host,
                          const ltisim::Interrupt &stop)
{
    StepCheck r;
    r.interval = longest;
    if (r.interval < 0 || n <= 0 || K <= 0)
        return r;
    r.dt = std::fabs(t[r.interval + 1] - t[r.interval]);
    if (!(r.dt > 0.0))
        return r;
    // Costs in nanoseconds, fitted to the C++ API's calls and to the bound
    // on one core of the project's machine for n = 1 .. 128 (bench/check_cost,
    // which make bench runs, shows the result): a call takes the host's own
    // time, 0.3 us, and per interval and page 15 + 1.5 n + 0.13 n (n + m) +
    // 0.03 p (n + m); the bound 30 + n for k = 1, 20 + 0.9 n^2 more for
    // k = 2, and 150 + n^3 / 2 for each squaring (of A and of |A|). Each
    // page's bound may take a few per cent of the call's share of that
    // page, on the threads it runs on. (The scan of t is the time-order
    // check's, made anyway.)
    const double nd = n, md = m, pd = p;
    const int pages = A_paged ? K : 1;
    const double interval = 15 + 1.5 * nd + 0.13 * nd * (nd + md) + 0.03 * pd * (nd + md);
    const double sweep = interval * (L - 1) * K;
    const int threads = K > 1 ? std::max(1, ltisim::threads_for(host.threads, K, sweep / K)) : 1;
    double budget = step_budget * (host.call_overhead + 300 + sweep) / threads / pages;
    const double first = 30 + nd, traces = 20 + 0.9 * nd * nd,
                 squaring = 150 + 0.5 * nd * nd * nd;
    // k = 1 (n operations and the check's own few tens of nanoseconds),
    // else no check; k = 2 within the budget; then k = 2^j after j
    // squarings, two at least (A^2 alone adds nothing to k = 2).
    if (budget < first)
        return r;
    budget -= first;
    int powers = 0;
    if (budget >= traces && n <= max_trace_states) {
        const double j = (budget - traces) / squaring;
        powers = j >= 2 && n <= max_squaring_states
                     ? static_cast<int>(std::min<double>(max_powers, j))
                     : 1;
    }
    // On the stack for a small A, so that whether the squarings run changes
    // no block the call takes.
    double local[small_scratch];
    double *scratch = local;
    const std::size_t doubles = 4 * static_cast<std::size_t>(n) * n;
    if (powers >= 2 && doubles > small_scratch) {
        scratch = static_cast<double *>(host.take(doubles * sizeof(double)));
        if (scratch == nullptr)
            powers = 1;
    }
    ltisim::Pace<> pace(stop);
    const std::ptrdiff_t nn = static_cast<std::ptrdiff_t>(n) * n;
    for (int k = 0; k < pages; ++k) {
        pace.charge(static_cast<long long>(2 * nd * nd * (1 + 2 * nd * powers)));
        const double rho = spectral_radius_bound(A + k * nn, n, powers, scratch);
        if (r.dt * rho > step_accuracy_limit) {
            r.page = A_paged ? k + 1 : 0;
            r.rho = rho;
            break;
        }
    }
    if (scratch != local && scratch != nullptr)
        host.give_back(scratch);
    return r;
}

}  // namespace ltisim::ode
