// SPDX-License-Identifier: BSD-3-Clause
// The working memory of the runners, what they need prepared, and the choice
// of the kernels of one instruction set.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>

#include "common/pace.h"
#include "common/padded.h"
#include "lagsim/plan.h"

namespace lagsim {

using ltisim::pad_rows;

void place(ltisim::Layout &l, PropagationWork &w, int n, bool picked)
{
    if (small(n)) {
        w.A = l.take<double>(static_cast<long long>(padded_rows(n)) * n);
        w.B = l.take<double>(padded_rows(n));
    }
    if (through_memory(n)) {
        w.y = l.take<double>(n);
        for (double *&r : w.roll)
            r = l.take<double>(picked ? n : 0);
    }
}

void prepare(PropagationWork &w, const Plant &p, const double *u, int intervals)
{
    const int n = p.n;
    if (small(n)) {
        pad_rows(w.A, p.A, n, n);
        pad_rows(w.B, p.B, n, 1);
    }
    // A y + B u is finite when A, B and u are and the sums cannot overflow:
    // each row of A y is at most R |y| (R the largest absolute row sum of A,
    // rounding aside), B u at most max|B| max|u|. With |y| <= 2^999 / R and
    // max|B| max|u| <= 2^999 every sum stays below 2^1001, far from overflow
    // even with the rounding of n terms. The limit on |y| is never past
    // DBL_MAX (where 2^999 / R overflows, R DBL_MAX < 2^999 anyway): an
    // infinite y must take the step, as 0 times infinity is NaN.
    w.skip_limit = -1.0;
    const double bound = std::ldexp(1.0, 999);
    double R = 0.0, Bmax = 0.0, Umax = 0.0;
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
    // The largest |u| and whether every u is finite, in one pass that a
    // compiler can vectorise: a NaN or an infinity makes `worst` infinite.
    double worst = 0.0;
    ltisim::Pace<> pace;
    for (int start = 0; start < intervals; start += 4096) {
        pace.charge(4096);
        const int end = intervals - start > 4096 ? start + 4096 : intervals;
        for (int i = start; i < end; ++i) {
            const double a = std::fabs(u[i]);
            Umax = a > Umax ? a : Umax;
            worst = (a <= DBL_MAX) ? worst : HUGE_VAL;
        }
    }
    if (!all_finite || worst != 0.0 || !(R <= bound && Bmax * Umax <= bound))
        return;
    w.skip_limit = R > 0.0 ? std::min(bound / R, DBL_MAX) : bound;
}

void place(ltisim::Layout &l, RecurrenceWork &w, int n)
{
    if (small(n)) {
        const long long matrix = static_cast<long long>(padded_rows(n)) * n;
        w.A1 = l.take<double>(matrix);
        w.B1 = l.take<double>(padded_rows(n));
        w.A2 = l.take<double>(matrix);
        w.B2 = l.take<double>(padded_rows(n));
    }
    if (through_memory(n))
        w.z = l.take<double>(n);
}

void build_tables(const Steps &s, const Plant &p, const Tables &t, ltisim::simd::Isa isa)
{
    using ltisim::simd::Isa;
    switch (isa) {
#if defined(LTISIM_SIMD_X86)
    case Isa::sse2: return sse2::build_tables(s, p, t);
    case Isa::avx2: return avx2::build_tables(s, p, t);
#elif defined(LTISIM_SIMD_ARM)
    case Isa::neon: return neon::build_tables(s, p, t);
#endif
    default: return generic::build_tables(s, p, t);
    }
}

void propagate(const Steps &s, const Plant &p, const Tables &t, const double *u,
               const double *x0, const Trajectory &out, const PropagationWork &w,
               ltisim::simd::Isa isa)
{
    using ltisim::simd::Isa;
    switch (isa) {
#if defined(LTISIM_SIMD_X86)
    case Isa::sse2: return sse2::propagate(s, p, t, u, x0, out, w);
    case Isa::avx2: return avx2::propagate(s, p, t, u, x0, out, w);
#elif defined(LTISIM_SIMD_ARM)
    case Isa::neon: return neon::propagate(s, p, t, u, x0, out, w);
#endif
    default: return generic::propagate(s, p, t, u, x0, out, w);
    }
}

void recurrence(const Recurrence &r, const double *u, int N, const double *x0, double *X,
                const RecurrenceWork &w, ltisim::simd::Isa isa)
{
    if (small(r.n)) {
        pad_rows(w.A1, r.A1, r.n, r.n);
        pad_rows(w.B1, r.B1, r.n, 1);
        pad_rows(w.A2, r.A2, r.n, r.n);
        pad_rows(w.B2, r.B2, r.n, 1);
    }
    using ltisim::simd::Isa;
    switch (isa) {
#if defined(LTISIM_SIMD_X86)
    case Isa::sse2: return sse2::recurrence(r, u, N, x0, X, w);
    case Isa::avx2: return avx2::recurrence(r, u, N, x0, X, w);
#elif defined(LTISIM_SIMD_ARM)
    case Isa::neon: return neon::recurrence(r, u, N, x0, X, w);
#endif
    default: return generic::recurrence(r, u, N, x0, X, w);
    }
}

}  // namespace lagsim
