// SPDX-License-Identifier: BSD-3-Clause
// Lets a test program run on one instruction set: with LTISIM_SIMD naming a
// set this machine lacks, every test is skipped instead of silently running
// on another.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "common/simd/isa.h"

namespace {

class OneInstructionSet : public ::testing::Environment {
public:
    void SetUp() override
    {
        const char *asked = std::getenv("LTISIM_SIMD");
        if (asked != nullptr && std::strcmp(asked, ltisim::simd::name(ltisim::simd::choose())) != 0)
            GTEST_SKIP() << "instruction set " << asked << " not available here";
    }
};

const auto *registered = ::testing::AddGlobalTestEnvironment(new OneInstructionSet);

}  // namespace
