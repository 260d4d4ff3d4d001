// SPDX-License-Identifier: BSD-3-Clause
// Each instruction set of the build that this processor runs has odesim's
// kernels compiled for it (the list's names: tests/lagsim_sets_test.cpp).
#include <gtest/gtest.h>

#include "common/simd/isa.h"
#include "odesim/kernels.h"

namespace {

using ltisim::simd::Isa;

TEST(Sets, EachRunsItsOwnKernels)
{
#define SET_OF_THE_BUILD(name) Isa::name,
    for (const Isa isa : {LTISIM_SIMD_SETS(SET_OF_THE_BUILD)}) {
        if (ltisim::simd::available(isa)) {
            EXPECT_EQ(ltisim::ode::kernels(isa).set, isa) << ltisim::simd::name(isa);
        }
    }
#undef SET_OF_THE_BUILD
}

}  // namespace
