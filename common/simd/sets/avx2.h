// SPDX-License-Identifier: BSD-3-Clause
// AVX2 without FMA (-mavx2 alone): four doubles a vector, SSE2's two beside.
// Included by common/simd/vec.h, in no other way.
#pragma once

#include <array>

#include "common/simd/sets/avx2_v4.h"

namespace ltisim::simd::LTISIM_ISA {

// The set's tuning (common/simd/vec.h).
struct Traits {
    using Wide = V4;
    using Register = V4;
    using Lane = V4;
    static constexpr bool lanes = true;
    // A state in a quarter of the register file: four of sixteen vectors.
    static constexpr int register_states = 16;
    static constexpr std::array<int, 9> lagsim_chains = {0, 4, 3, 2, 2, 1, 1, 1, 1};
    static constexpr std::array<int, 9> odesim_chains = {0, 8, 2, 3, 2, 1, 1, 1, 1};
};

}  // namespace ltisim::simd::LTISIM_ISA
