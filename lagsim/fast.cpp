// SPDX-License-Identifier: BSD-3-Clause
// The working memory of the runners, what they need prepared, and the
// table of kernels of each instruction set.
#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "common/pace.h"
#include "common/padded.h"
#include "lagsim/kernels.h"
#include "lagsim/plan.h"

namespace ltisim::lag {

using ltisim::pad_rows;

void place(ltisim::Layout &l, PropagationWork &w, int n, bool picked, bool registers)
{
    if (registers) {
        w.A = l.take<double>(static_cast<long long>(padded_rows(n)) * n);
        w.B = l.take<double>(padded_rows(n));
    } else {
        w.y = l.take<double>(n);
        for (double *&r : w.roll)
            r = l.take<double>(picked ? n : 0);
    }
}

void prepare(PropagationWork &w, const Plant &p, const double *u, int intervals,
             const ltisim::Interrupt &stop)
{
    const int n = p.n;
    if (w.A != nullptr) {
        pad_rows(w.A, p.A, n, n);
        pad_rows(w.B, p.B, n, 1);
    }
    w.skip_limit = skip_limit(p, u, intervals, stop);
}

SkipBound skip_bound(const Plant &p)
{
    const int n = p.n;
    // A y + B u is finite when A, B and u are and the sums cannot overflow:
    // each row of A y is at most R |y| (R the largest absolute row sum of A,
    // rounding aside), B u at most max|B| |u|. With |y| <= 2^999 / R and
    // max|B| |u| <= 2^999 every sum stays below 2^1001, far from overflow
    // even with the rounding of n terms. The limit on |y| is never past
    // DBL_MAX (where 2^999 / R overflows, R DBL_MAX < 2^999 anyway): an
    // infinite y must take the step, as 0 times infinity is NaN.
    double R = 0.0, Bmax = 0.0;
    bool all_finite = true;
    for (int r = 0; r < n; ++r) {
        double row = 0.0;
        for (int c = 0; c < n; ++c) {
            const double a = std::fabs(p.A[static_cast<std::ptrdiff_t>(c) * n + r]);
            all_finite = all_finite && a <= DBL_MAX;
            row = row + a;
        }
        R = row > R ? row : R;
        const double b = std::fabs(p.B[r]);
        all_finite = all_finite && b <= DBL_MAX;
        Bmax = b > Bmax ? b : Bmax;
    }
    if (!all_finite || !(R <= SkipBound::bound))
        return {};
    return {R > 0.0 ? std::min(SkipBound::bound / R, DBL_MAX) : SkipBound::bound, Bmax};
}

double skip_limit(const Plant &p, const double *u, int count, const ltisim::Interrupt &stop)
{
    const SkipBound b = skip_bound(p);
    if (b.y < 0.0)
        return -1.0;
    // The largest |u| and whether every u is finite, in one pass without a
    // branch: the bits of |u| (the sign cleared) order as the magnitudes do,
    // and those of an infinity or a NaN lie above every finite one.
    constexpr std::int64_t magnitude = 0x7fffffffffffffff, infinite = 0x7ff0000000000000;
    std::int64_t most[4] = {0, 0, 0, 0};
    ltisim::Pace<> pace(stop);
    for (int start = 0; start < count; start += 4096) {
        pace.charge(4096);
        const int end = count - start > 4096 ? start + 4096 : count;
        int i = start;
        for (; i + 4 <= end; i += 4)
            for (int k = 0; k < 4; ++k) {
                const std::int64_t m = std::bit_cast<std::int64_t>(u[i + k]) & magnitude;
                most[k] = m > most[k] ? m : most[k];
            }
        for (; i < end; ++i) {
            const std::int64_t m = std::bit_cast<std::int64_t>(u[i]) & magnitude;
            most[0] = m > most[0] ? m : most[0];
        }
    }
    const std::int64_t largest = std::max(std::max(most[0], most[1]), std::max(most[2], most[3]));
    if (largest >= infinite || !(b.B * std::bit_cast<double>(largest) <= SkipBound::bound))
        return -1.0;
    return b.y;
}

void place(ltisim::Layout &l, RecurrenceWork &w, int n, bool registers)
{
    if (registers) {
        const long long matrix = static_cast<long long>(padded_rows(n)) * n;
        w.A1 = l.take<double>(matrix);
        w.B1 = l.take<double>(padded_rows(n));
        w.A2 = l.take<double>(matrix);
        w.B2 = l.take<double>(padded_rows(n));
    } else {
        w.z = l.take<double>(n);
    }
}

}  // namespace ltisim::lag
