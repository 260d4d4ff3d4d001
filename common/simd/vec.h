// SPDX-License-Identifier: BSD-3-Clause
// Vectors of doubles for one instruction set, chosen by the macro LTISIM_ISA
// that the including file defines first (a set of cmake/simd_sets.cmake; the
// build compiles each such file with that set's flags). Everything here lives
// in namespace ltisim::simd::LTISIM_ISA, so that code built for one set never
// stands in for another's at link time.
//
//   V1  one double, in every set (here)
//   V2  two doubles, the narrow vector whose lanes broadcast cheaply, and
//   V4  four doubles, where the set has them: common/simd/sets/<set>.h,
//       with the set's Traits (its tuning) and from them
//   VW  the widest vector of the set (Traits::Wide)
//   VS  the vector of the register kernels (Traits::Register): the widest
//       whose lanes broadcast within a few cycles
//
// Each offers zero, set1 (broadcast a value), load and store (unaligned),
// gather and scatter (lane l from or to an array of its own), transpose
// (of width vectors), lane broadcast, within (every lane's magnitude at most
// a limit, or each lane's at most its own, NaN never), all_at_least (every
// lane of a at least that of b, NaN never), and the separately rounded
// IEEE +, *, / of each lane: no fused multiply-add, whatever the set. Each
// wider than one double names the vector of half its width (Half: V2 of V4,
// V1 of V2), which the products' last rows take.
//
// A set's Traits hold its tuning, which the kernels read:
//   Wide, Register, Lane  the widest vector (products across output rows,
//                         the sample-time checks), the register kernels'
//                         vector beyond two states (at most four doubles:
//                         their matrices' rows are padded to a multiple of
//                         four), the lane kernels'
//   lanes                 whether the set has lane kernels at all
//   register_states       the largest state count a register kernel holds
//                         (a state in a quarter of the register file)
//   lagsim_chains[n], odesim_chains[n]  vectors per lane group of n states,
//                         1 to 8: more independent chains where the chain
//                         from one sample to the next is short
// A new set is one entry in cmake/simd_sets.cmake and its header here.
#pragma once

#include <cstddef>

#include "common/inline.h"
#include "common/simd/isa.h"

#if !defined(LTISIM_ISA)
#error "define LTISIM_ISA (a set of cmake/simd_sets.cmake) before including common/simd/vec.h"
#endif

// A number of the set, for what must be a type of its own per set
// (common/pace.h).
#define LTISIM_ISA_ID(isa) (static_cast<int>(::ltisim::simd::Isa::isa) + 1)

namespace ltisim::simd::LTISIM_ISA {

struct V1 {
    static constexpr int width = 1;
    double v;
    static V1 zero() { return {0.0}; }
    static V1 set1(double x) { return {x}; }
    static V1 load(const double *p) { return {*p}; }
    void store(double *p) const { *p = v; }
    // Lane l from from[l][at], and lane l to to[l][at]: lanes of different
    // arrays, without a round trip through memory.
    static V1 gather(const double *const *from, std::ptrdiff_t at) { return {from[0][at]}; }
    void scatter(double *const *to, std::ptrdiff_t at) const { to[0][at] = v; }
    // Rows r[0 .. width-1] become the columns: a width x width transpose.
    static void transpose(V1 (&)[1]) {}
    template <int lane>
    static V1 lane_broadcast(V1 a)
    {
        static_assert(lane == 0);
        return a;
    }
    friend V1 operator+(V1 a, V1 b) { return {a.v + b.v}; }
    friend V1 operator*(V1 a, V1 b) { return {a.v * b.v}; }
    friend V1 operator/(V1 a, V1 b) { return {a.v / b.v}; }
    // |a| <= limit in every lane (false for a NaN lane).
    static bool within(V1 a, double limit) { return a.v <= limit && a.v >= -limit; }
    // |a| <= limit lane by lane, in every lane (false for a NaN lane).
    static bool within(V1 a, V1 limit) { return a.v <= limit.v && a.v >= -limit.v; }
    static bool all_at_least(V1 a, V1 b) { return a.v >= b.v; }
};

}  // namespace ltisim::simd::LTISIM_ISA

// The set's own vectors and traits: common/simd/sets/<set>.h.
#define LTISIM_SIMD_STRING_(text) #text
#define LTISIM_SIMD_STRING(text) LTISIM_SIMD_STRING_(text)
// clang-format off
#define LTISIM_SIMD_SET_HEADER(set) LTISIM_SIMD_STRING(common/simd/sets/set.h)
// clang-format on
#include LTISIM_SIMD_SET_HEADER(LTISIM_ISA)

namespace ltisim::simd::LTISIM_ISA {

// The set itself, and its vectors.
constexpr Isa isa = Isa::LTISIM_ISA;
using VW = Traits::Wide;
using VS = Traits::Register;

}  // namespace ltisim::simd::LTISIM_ISA
