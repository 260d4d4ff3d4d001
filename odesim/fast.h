// SPDX-License-Identifier: BSD-3-Clause
// The sweep as the entry point runs it: kernels with each stage's arithmetic
// applied to the product's sums before anything is stored, the state of a
// small system (up to eight states) held in registers, and vectors as wide
// as the processor offers, chosen once per call. The results are those of
// rksweep to the last bit, on every instruction set. Internal to the module.
#pragma once

#include "common/layout.h"
#include "common/simd/isa.h"
#include "odesim/sweep.h"

namespace odesim {

// Largest state count of the register kernels: up to it the entry point pads
// copies of the matrices for them. (Beyond eight, the five states a stage
// keeps live no longer fit the registers.)
constexpr int small_states = 8;

// Working memory of the fast sweep, carved from the call's block.
struct FastWork {
    // Register kernels (1 <= n <= small_states): A, B, C, D with their rows
    // padded with zeros to a multiple of four, column by column.
    double *A = nullptr, *B = nullptr, *C = nullptr, *D = nullptr;
    // The other kernel: states, products and increments of n doubles each,
    // D u of p doubles.
    double *xa = nullptr, *xb = nullptr, *Ax = nullptr, *Bu0 = nullptr, *Bum = nullptr,
           *Bu1 = nullptr, *k1 = nullptr, *k2 = nullptr, *k3 = nullptr, *Du = nullptr;
    double *um = nullptr;  // m: the midpoint input of foh
};

void place(ltisim::Layout &l, FastWork &w, int n, int m, int p);

// One sweep, as rksweep, on the instruction set isa (one that available()
// accepts). With states not null, row i of the L x n column-major states
// (states[i + r*L]) receives the state at t[i], the very x whose C x + D u
// is row i of y; y is the same to the bit either way. With L or n zero
// nothing is written to states, nor is it offset.
void fast_sweep(const System &s, const Samples &in, const double *x0, int method, double *y,
                const FastWork &w, ltisim::simd::Isa isa, double *states = nullptr);

// The kernels of each instruction set (odesim/fast_<set>.cpp), on the
// prepared work: the padded copies made when n is small.
#define LTISIM_ODESIM_KERNELS(isa)                                                            \
    namespace isa {                                                                           \
    void sweep(const System &s, const Samples &in, const double *x0, int method, double *y, \
               double *states, const FastWork &w);                                            \
    }
LTISIM_ODESIM_KERNELS(generic)
#if defined(LTISIM_SIMD_X86)
LTISIM_ODESIM_KERNELS(sse2)
LTISIM_ODESIM_KERNELS(avx2)
#elif defined(LTISIM_SIMD_ARM)
LTISIM_ODESIM_KERNELS(neon)
#endif
#undef LTISIM_ODESIM_KERNELS

}  // namespace odesim
