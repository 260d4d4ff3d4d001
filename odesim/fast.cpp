// SPDX-License-Identifier: BSD-3-Clause
// The fast sweep's working memory, the padded copies of a small system, and
// the choice of kernels.
#include "odesim/fast.h"

#include "common/padded.h"

#include <cstddef>
#include <initializer_list>

namespace odesim {
namespace {

bool small(int n) { return n >= 1 && n <= small_states; }

}  // namespace

void place(ltisim::Layout &l, FastWork &w, int n, int m, int p)
{
    const long long N = n, M = m, P = p;
    if (small(n)) {
        w.A = l.take<double>(ltisim::padded_rows(n) * N);
        w.B = l.take<double>(ltisim::padded_rows(n) * M);
        w.C = l.take<double>(ltisim::padded_rows(p) * N);
        w.D = l.take<double>(ltisim::padded_rows(p) * M);
    } else {
        for (double **v : {&w.xa, &w.xb, &w.Ax, &w.Bu0, &w.Bum, &w.Bu1, &w.k1, &w.k2, &w.k3})
            *v = l.take<double>(N);
        w.Du = l.take<double>(P);
    }
    w.um = l.take<double>(M);
}

void fast_sweep(const System &s, const Samples &in, const double *x0, int method, double *y,
                const FastWork &w, ltisim::simd::Isa isa, double *states)
{
    if (small(s.n)) {
        ltisim::pad_rows(w.A, s.A, s.n, s.n);
        ltisim::pad_rows(w.B, s.B, s.n, s.m);
        ltisim::pad_rows(w.C, s.C, s.p, s.n);
        ltisim::pad_rows(w.D, s.D, s.p, s.m);
    }
    using ltisim::simd::Isa;
    switch (isa) {
#if defined(LTISIM_SIMD_X86)
    case Isa::sse2:
        return sse2::sweep(s, in, x0, method, y, states, w);
    case Isa::avx2:
        return avx2::sweep(s, in, x0, method, y, states, w);
#elif defined(LTISIM_SIMD_ARM)
    case Isa::neon:
        return neon::sweep(s, in, x0, method, y, states, w);
#endif
    default:
        return generic::sweep(s, in, x0, method, y, states, w);
    }
}

}  // namespace odesim
