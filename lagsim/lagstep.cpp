// SPDX-License-Identifier: BSD-3-Clause
// A base step that divides lagsim's grid, and its pair (ltisim/lagstep.h):
// inst/lagstep.m's rules and messages, in the same double operations, so
// that both give the same h to the bit. The grid comes from lagsim's own
// merge (lagsim/plan.h) rather than a copy of it.
#include "ltisim/lagstep.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <vector>

#include "common/checks.h"
#include "lagsim/plan.h"
#include "ltisim/zohpair.h"

namespace ltisim {
namespace {

using checks::Message;
using checks::Number;

const checks::Context context{"lagstep"};

// Octave's eps(x): the spacing of the doubles at |x| (x finite).
double spacing(double x)
{
    x = std::fabs(x);
    if (!(x >= DBL_MIN))
        return std::ldexp(1.0, -1074);
    return std::ldexp(1.0, std::ilogb(x) - 52);
}

// A count for a message's %llu.
unsigned long long count(std::size_t n)
{
    return static_cast<unsigned long long>(n);
}

[[noreturn]] void fail(const char *kind, const Message &message)
{
    checks::fail(context, kind, message);
}

[[noreturn]] void no_step(double d1, double d2, const char *why)
{
    fail("noStep", Message("the intervals %s and %s of the grid have no common base step: %s",
                           Number(d1).text, Number(d2).text, why));
}

// "Inf at (2,1)": the first element, column by column, that is not finite.
void finite(const MatrixView &x, const char *name)
{
    for (std::size_t j = 0; j < x.cols; ++j)
        for (std::size_t i = 0; i < x.rows; ++i)
            if (!std::isfinite(x(i, j)))
                fail("value", Message("%s must be finite, but it holds %s at (%llu,%llu)", name,
                                      Number(x(i, j)).text, count(i + 1), count(j + 1)));
}

// The checks of A and B that Octave's zohpair and lagstep share; true when B
// is a row of n values, one input.
bool check_system(const MatrixView &A, const MatrixView &B)
{
    if (A.rows != A.cols)
        fail("size", Message("A must be a real square matrix, but it is a %llux%llu double",
                             count(A.rows), count(A.cols)));
    const std::size_t n = A.rows;
    const bool row = n > 1 && B.rows == 1 && B.cols == n;
    if (!(B.rows == n || row)) {
        if (n > 1)
            fail("size", Message("B must be a real matrix with as many rows as A (%llu), or a row "
                                 "of %llu values, but it is a %llux%llu double",
                                 count(n), count(n), count(B.rows), count(B.cols)));
        fail("size", Message("B must be a real matrix with as many rows as A (%llu), but it is a "
                             "%llux%llu double",
                             count(n), count(B.rows), count(B.cols)));
    }
    finite(A, "A");
    finite(B, "B");
    return row;
}

void check_times(const MatrixView &t)
{
    if (!((t.rows == 1 || t.cols == 1) && t.size() >= 2))
        fail("size", Message("t must be a real vector of at least 2 sample times, but it is a "
                             "%llux%llu double",
                             count(t.rows), count(t.cols)));
    // lagsim's own limit: its grids count their points in an int.
    if (t.size() > static_cast<std::size_t>(INT_MAX) / 2)
        fail("size", Message("t must hold at most %d sample times, but it holds %llu", INT_MAX / 2,
                             count(t.size())));
    const double *v = t.data;
    const std::size_t N = t.size();
    for (std::size_t k = 0; k < N; ++k)
        if (!std::isfinite(v[k]))
            fail("value", Message("t must be finite and non-decreasing, but t(%llu) = %s",
                                  count(k + 1), Number(v[k]).text));
    for (std::size_t k = 1; k < N; ++k)
        if (v[k] - v[k - 1] < 0.0)
            fail("value",
                 Message("t must be finite and non-decreasing, but t(%llu) = %s follows "
                         "t(%llu) = %s",
                         count(k + 1), Number(v[k]).text, count(k), Number(v[k - 1]).text));
    for (std::size_t k = 1; k < N; ++k)
        if (v[k] - v[k - 1] == INFINITY)
            fail("value",
                 Message("t must have finite intervals, but t(%llu) - t(%llu) overflows to Inf",
                         count(k + 1), count(k)));
}

// The delay, checked as lagsim checks it against the grid; the index of the
// first sample time it reaches (0 without a delay).
int check_delay(double tau, const MatrixView &t)
{
    if (!(std::isfinite(tau) && tau >= 0.0))
        fail("value",
             Message("tau must be finite and not negative, but it is %s", Number(tau).text));
    if (tau == 0.0)
        return 0;
    const int N = static_cast<int>(t.size());
    const ltisim::Interrupt never;
    const int first = lag::first_delayed(t.data, N, tau, never);
    if (first == N)
        fail("value",
             Message("tau = %s is too large: no sample time reaches it (t(%d) = %s is the last)",
                     Number(tau).text, N, Number(t.data[N - 1]).text));
    if (t.data[0] - (t.data[first] - tau) > lag::merge_tolerance)
        fail("value", Message("t must start no later than the first delayed time: t(%d) - tau = %s "
                              "comes before t(1) = %s",
                              first + 1, Number(t.data[first] - tau).text, Number(t.data[0]).text));
    return first;
}

// The intervals of the grid lagsim runs on, each the difference of two
// points as lagsim forms it.
std::vector<double> grid_intervals(const MatrixView &t, double tau, int first)
{
    const double *v = t.data;
    const int N = static_cast<int>(t.size());
    std::vector<double> d;
    if (tau == 0.0) {
        d.reserve(static_cast<std::size_t>(N) - 1);
        for (int k = 1; k < N; ++k)
            d.push_back(v[k] - v[k - 1]);
        return d;
    }
    d.reserve(2 * static_cast<std::size_t>(N));
    // The merge reads an input beside the times; the times serve, unread here.
    lag::Merge merge(v, v, tau, N, first);
    lag::Merge::Point p;
    merge.next(p);
    for (double from = p.time; merge.next(p); from = p.time)
        d.push_back(p.time - from);
    return d;
}

// For r, the first convergent p/q of its continued fraction within tol of
// it with q <= qmax; q = 0 where there is none.
void fraction(double r, double tol, double qmax, double &p, double &q)
{
    p = 0.0;
    q = 0.0;
    double x = r, a = std::floor(x);
    double p0 = 1.0, q0 = 0.0, p1 = a, q1 = 1.0;
    for (;;) {
        if (std::fabs(r - p1 / q1) <= tol) {
            p = p1;
            q = q1;
            return;
        }
        if (!(x > a))
            return;
        x = 1.0 / (x - a);
        a = std::floor(x);
        const double p2 = a * p1 + p0, q2 = a * q1 + q0;
        p0 = p1;
        p1 = p2;
        q0 = q1;
        q1 = q2;
        if (!(q1 <= qmax))
            return;
    }
}

// Whole steps of each distinct interval du (ascending) for the longest
// common step: the ratio of each to the shortest as a fraction p/q
// (denominator up to 1000, within the rounding noise of the times), and the
// shortest taking the least common multiple of the denominators.
std::vector<double> step_counts(const std::vector<double> &du, double noise)
{
    const double d0 = du.front();
    const double limit = lag::max_steps + 0.5;
    const std::size_t U = du.size();
    std::vector<double> r(U), p(U), q(U);
    for (std::size_t j = 0; j < U; ++j) {
        r[j] = du[j] / d0;
        fraction(r[j], noise * (1.0 + r[j]) / d0, 1000.0, p[j], q[j]);
    }
    for (std::size_t j = 0; j < U; ++j)
        if (q[j] == 0.0)
            no_step(d0, du[j],
                    Message("their ratio %s is no fraction with a denominator up to 1000",
                            Number(r[j]).text)
                        .text());
    if (r.back() > limit)
        no_step(d0, du.back(),
                Message("the longer takes at least %s steps of the shorter, more than lagsim's "
                        "limit of %d whole steps in one interval",
                        Number(std::floor(r.back())).text, lag::max_steps)
                    .text());
    // The denominators in the order they first occur.
    std::int64_t Q = 1;
    std::vector<double> seen;
    for (std::size_t j = 0; j < U; ++j) {
        if (std::find(seen.begin(), seen.end(), q[j]) != seen.end())
            continue;
        seen.push_back(q[j]);
        Q = std::lcm(Q, static_cast<std::int64_t>(q[j]));
        const double most = static_cast<double>(Q) * r.back();
        if (most > limit)
            no_step(d0, du[j],
                    Message("the longest step that divides them and the other intervals takes %s "
                            "whole steps in the interval %s, more than lagsim's limit of %d",
                            Number(std::round(most)).text, Number(du.back()).text, lag::max_steps)
                        .text());
    }
    std::vector<double> m(U);
    for (std::size_t j = 0; j < U; ++j)
        m[j] = p[j] * (static_cast<double>(Q) / q[j]);
    return m;
}

// The longest h that gives each distinct interval du its count m of whole
// steps in lagsim's arithmetic, k = trunc(dt / h) and rem = dt - k h, with
// |rem| <= 1e-6 h; the short intervals must be such remainders themselves.
// min(du / m) is that h but for the rounding of the quotients: as it is
// where it splits them (binary fractions), else a few units in the last
// place less.
double common_step(const std::vector<double> &du, const std::vector<double> &m,
                   const std::vector<double> &shorts)
{
    const std::size_t U = du.size();
    std::size_t j0 = 0;
    double h0 = du[0] / m[0];
    for (std::size_t j = 1; j < U; ++j)
        if (du[j] / m[j] < h0) {
            h0 = du[j] / m[j];
            j0 = j;
        }
    double h = h0;
    std::size_t bad = U;
    double k_bad = 0.0, rem_bad = 0.0;
    for (const double ulps : {0.0, 1.0, 2.0, 4.0, 8.0, 16.0, 32.0}) {
        h = h0 - ulps * spacing(h0);
        bad = U;
        for (std::size_t j = 0; j < U; ++j) {
            const double k = std::trunc(du[j] / h);
            const double rem = du[j] - k * h;
            if (k != m[j] || std::fabs(rem) > 1e-6 * h) {
                bad = j;
                k_bad = k;
                rem_bad = rem;
                break;
            }
        }
        if (bad == U)
            break;
    }
    if (bad != U) {
        const double other = bad == j0 ? du[0] : du[j0];  // which h divides
        no_step(other, du[bad],
                Message("the step %s that divides the first splits the second into %.0f whole "
                        "steps and a remainder of %s, more than 1e-06 h",
                        Number(h).text, k_bad, Number(rem_bad).text)
                    .text());
    }
    double longest = -1.0, of = 0.0;
    for (const double s : shorts)
        if (std::fabs(s) > longest) {
            longest = std::fabs(s);
            of = s;
        }
    if (longest > 1e-6 * h)
        no_step(of, du[0],
                Message("the first is shorter than the base step %s of the others but longer than "
                        "1e-06 h, which lagsim would cross by an Euler step alone",
                        Number(h).text)
                    .text());
    return h;
}

// given false: the fewest steps.
LagStep step(MatrixView A, MatrixView B, MatrixView t, double tau, long long steps, bool given)
{
    const bool row = check_system(A, B);
    check_times(t);
    const int first = check_delay(tau, t);
    if (given && steps < 1)
        fail("value", Message("steps must be a positive whole number, but it is %lld", steps));

    // Intervals within the rounding of the times are no whole steps: a few
    // hundred units in the last place of the latest time.
    const double *v = t.data;
    const std::size_t N = t.size();
    const double noise = 256.0 * spacing(std::max(std::fabs(v[0]), std::fabs(v[N - 1])));
    double sampling = INFINITY;
    for (std::size_t k = 1; k < N; ++k) {
        const double dt = v[k] - v[k - 1];
        if (dt > noise && dt < sampling)
            sampling = dt;
    }
    if (sampling == INFINITY)
        fail("value", Message("t must advance by more than rounding, but its samples span %s",
                              Number(v[N - 1] - v[0]).text));

    // The distinct intervals that take whole steps, with the shortest
    // sampling interval, which counts the steps; and those that take none.
    const std::vector<double> d = grid_intervals(t, tau, first);
    std::vector<double> du{sampling}, shorts;
    for (const double x : d)
        (x > noise ? du : shorts).push_back(x);
    std::sort(du.begin(), du.end());
    du.erase(std::unique(du.begin(), du.end()), du.end());
    std::vector<double> m = step_counts(du, noise);
    const double fewest = m[static_cast<std::size_t>(
        std::find(du.begin(), du.end(), sampling) - du.begin())];
    if (given) {
        const long long f = static_cast<long long>(fewest);
        if (steps % f != 0)
            fail("value", Message("steps must be a multiple of %lld for this grid (%lld, %lld, "
                                  "%lld, ...: the shortest sampling interval %s takes %lld base "
                                  "steps at the fewest), but it is %lld",
                                  f, f, 2 * f, 3 * f, Number(sampling).text, f, steps));
        const double times = static_cast<double>(steps / f);
        for (double &x : m)
            x *= times;
        const std::size_t j =
            static_cast<std::size_t>(std::max_element(m.begin(), m.end()) - m.begin());
        if (m[j] > lag::max_steps)
            fail("value", Message("steps = %lld takes %.0f whole steps in the interval %s, more "
                                  "than lagsim's limit of %d",
                                  steps, m[j], Number(du[j]).text, lag::max_steps));
    }

    LagStep s;
    s.h = common_step(du, m, shorts);
    // One input given as a row: the pair of the column of the same values.
    ZohPair p = zohpair(A, row ? MatrixView(B.data, B.cols, 1) : B, s.h);
    s.Ad = std::move(p.Ad);
    s.Bd = row ? Matrix(1, B.cols, std::move(p.Bd.values)) : std::move(p.Bd);
    return s;
}

}  // namespace

LagStep lagstep(MatrixView A, MatrixView B, MatrixView t, double tau)
{
    return step(A, B, t, tau, 0, false);
}

LagStep lagstep(MatrixView A, MatrixView B, MatrixView t, double tau, long long steps)
{
    return step(A, B, t, tau, steps, true);
}

}  // namespace ltisim
