// SPDX-License-Identifier: BSD-3-Clause
// The fast sweep's working memory, the padded copies of a small system, and
// the choice of kernels.
#include "odesim/fast.h"

#include <cstddef>
#include <initializer_list>

namespace odesim {
namespace {

// Rows of a padded copy: a multiple of four, which every vector width divides.
int padded(int count) { return (count + 3) / 4 * 4; }

bool small(int n) { return n >= 1 && n <= small_states; }

// dst (rows padded to padded(rows)) <- src (rows x cols), zeros in the
// padding.
void pad(double *dst, const double *src, int rows, int cols)
{
    const int stride = padded(rows);
    for (int c = 0; c < cols; ++c)
        for (int r = 0; r < stride; ++r)
            dst[static_cast<std::ptrdiff_t>(c) * stride + r] =
                r < rows ? src[static_cast<std::ptrdiff_t>(c) * rows + r] : 0.0;
}

}  // namespace

void place(ltisim::Layout &l, FastWork &w, int n, int m, int p)
{
    const long long N = n, M = m, P = p;
    if (small(n)) {
        w.A = l.take<double>(padded(n) * N);
        w.B = l.take<double>(padded(n) * M);
        w.C = l.take<double>(padded(p) * N);
        w.D = l.take<double>(padded(p) * M);
    } else {
        for (double **v : {&w.xa, &w.xb, &w.Ax, &w.Bu0, &w.Bum, &w.Bu1, &w.k1, &w.k2, &w.k3})
            *v = l.take<double>(N);
        w.Du = l.take<double>(P);
    }
    w.um = l.take<double>(M);
}

void fast_sweep(const System &s, const Samples &in, const double *x0, int method, double *y,
                const FastWork &w, ltisim::simd::Isa isa)
{
    if (small(s.n)) {
        pad(w.A, s.A, s.n, s.n);
        pad(w.B, s.B, s.n, s.m);
        pad(w.C, s.C, s.p, s.n);
        pad(w.D, s.D, s.p, s.m);
    }
    using ltisim::simd::Isa;
    switch (isa) {
#if defined(LTISIM_SIMD_X86)
    case Isa::sse2:
        return sse2::sweep(s, in, x0, method, y, w);
    case Isa::avx2:
        return avx2::sweep(s, in, x0, method, y, w);
#elif defined(LTISIM_SIMD_ARM)
    case Isa::neon:
        return neon::sweep(s, in, x0, method, y, w);
#endif
    default:
        return generic::sweep(s, in, x0, method, y, w);
    }
}

}  // namespace odesim
