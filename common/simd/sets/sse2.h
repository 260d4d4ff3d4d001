// SPDX-License-Identifier: BSD-3-Clause
// SSE2, part of every x86-64 processor: two doubles a vector.
// Included by common/simd/vec.h, in no other way.
#pragma once

#include "common/simd/sets/sse2_v2.h"
#include <array>

namespace ltisim::simd::LTISIM_ISA {

// The set's tuning (common/simd/vec.h).
struct Traits {
    using Wide = V2;
    using Register = V2;
    using Lane = V2;
    static constexpr bool lanes = true;
    // A state in a quarter of the register file: four of sixteen vectors.
    static constexpr int register_states = 8;
    static constexpr std::array<int, 9> lagsim_chains = {0, 4, 3, 2, 2, 1, 1, 1, 1};
    static constexpr std::array<int, 9> odesim_chains = {0, 4, 2, 2, 2, 1, 1, 1, 1};
};

}  // namespace ltisim::simd::LTISIM_ISA
