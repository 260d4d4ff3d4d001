// SPDX-License-Identifier: BSD-3-Clause
// The instruction sets of the build, from its one list (cmake/simd_sets.cmake):
// each has its name, is asked for by that name alone, and runs lagsim's
// kernels compiled for it (odesim's: tests/odesim_sets_test.cpp).
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "common/simd/isa.h"
#include "lagsim/kernels.h"

namespace {

using ltisim::simd::Isa;

struct Built {
    Isa isa;
    const char *name;
};
#define SET_OF_THE_BUILD(set) {Isa::set, #set},
constexpr Built built[] = {LTISIM_SIMD_SETS(SET_OF_THE_BUILD)};
#undef SET_OF_THE_BUILD

TEST(Sets, EachIsNamedAskedForByItsNameAndRunsItsOwnKernels)
{
    std::set<std::string> names;
    Isa preferred = Isa::generic;  // the last the processor runs: the list goes up in preference
    for (const Built &b : built) {
        SCOPED_TRACE(b.name);
        EXPECT_STREQ(ltisim::simd::name(b.isa), b.name);
        names.insert(b.name);
        Isa isa = Isa::generic;
        const bool available = ltisim::simd::available(b.isa);
        EXPECT_EQ(ltisim::simd::asked_for(b.name, isa), available);
        if (!available)
            continue;
        EXPECT_EQ(isa, b.isa);
        EXPECT_EQ(ltisim::lag::kernels(b.isa).set, b.isa);
        preferred = b.isa;
    }
    EXPECT_EQ(ltisim::simd::best(), preferred);
    EXPECT_EQ(names.size(), sizeof built / sizeof built[0]);
    EXPECT_EQ(std::string(built[0].name), "generic");
    EXPECT_TRUE(ltisim::simd::available(Isa::generic));
}

TEST(Sets, NamesOutsideTheListAreRefused)
{
    for (const char *asked : {"", "GENERIC", "avx", "avx22", "sse2 ", "native"}) {
        SCOPED_TRACE(asked);
        Isa isa = Isa::generic;
        EXPECT_FALSE(ltisim::simd::asked_for(asked, isa));
    }
}

}  // namespace
