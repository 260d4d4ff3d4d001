// SPDX-License-Identifier: BSD-3-Clause
// The instruction sets the kernels are built for, and the one a call runs on:
// chosen once per call from what the processor offers. Every set gives the
// same bits; they differ in speed only.
//
// The sets of this build come from one list, cmake/simd_sets.cmake, which writes
// it into common/simd/sets.h as LTISIM_SIMD_SETS(X): X(generic) X(sse2)
// X(avx2) on x86-64, X(generic) X(neon) on AArch64, X(generic) elsewhere,
// from the least to the most preferred.
//
// LTISIM_SIMD=generic|sse2|avx2|neon in the environment asks for a set (the
// tests run every one); a set the processor or the build lacks is never
// used: the best available one runs instead.
#pragma once

#include <cstdlib>
#include <cstring>

#include "common/simd/sets.h"

namespace ltisim::simd {

// Every set the kernels are written for.
enum class Isa { generic, sse2, avx2, neon };

#if defined(__x86_64__) || defined(_M_X64)
#define LTISIM_SIMD_X86 1
#elif defined(__aarch64__)
#define LTISIM_SIMD_ARM 1
#endif

inline const char *name(Isa isa)
{
    switch (isa) {
    case Isa::sse2:
        return "sse2";
    case Isa::avx2:
        return "avx2";
    case Isa::neon:
        return "neon";
    default:
        return "generic";
    }
}

// Whether this build has the set and this processor runs it.
inline bool available(Isa isa)
{
    bool built = false;
#define LTISIM_SIMD_BUILT(set) built = built || isa == Isa::set;
    LTISIM_SIMD_SETS(LTISIM_SIMD_BUILT)
#undef LTISIM_SIMD_BUILT
    if (!built)
        return false;
#if defined(LTISIM_SIMD_X86) && defined(__GNUC__)
    if (isa == Isa::avx2) {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2");
    }
#endif
    return true;  // generic everywhere; SSE2 part of x86-64, Advanced SIMD of AArch64
}

// The most preferred set available.
inline Isa best()
{
    Isa chosen = Isa::generic;
#define LTISIM_SIMD_BEST(set) chosen = available(Isa::set) ? Isa::set : chosen;
    LTISIM_SIMD_SETS(LTISIM_SIMD_BEST)
#undef LTISIM_SIMD_BEST
    return chosen;
}

// The set LTISIM_SIMD names, when this build has it and the processor runs
// it; otherwise false.
inline bool asked_for(const char *asked, Isa &isa)
{
    constexpr Isa sets[] = {Isa::generic, Isa::sse2, Isa::avx2, Isa::neon};
    for (Isa set : sets)
        if (std::strcmp(asked, name(set)) == 0 && available(set)) {
            isa = set;
            return true;
        }
    return false;
}

// The set a call runs on.
inline Isa choose()
{
    Isa isa;
    if (const char *asked = std::getenv("LTISIM_SIMD"); asked != nullptr && asked_for(asked, isa))
        return isa;
    return best();
}

}  // namespace ltisim::simd

// In a module's namespace, after its struct Kernels: one table per set of
// this build, defined in the module's kernels file compiled for that set as
// <set>::kernels; kernels(set) gives that of a set available() accepts and
// kernels() that of the set a call runs on.
#define LTISIM_SIMD_DECLARE_KERNELS_(set)                                                          \
    namespace set {                                                                                \
    extern const Kernels kernels;                                                                  \
    }
#define LTISIM_SIMD_KERNELS_OF_(name)                                                              \
    if (set == ::ltisim::simd::Isa::name)                                                          \
        return name::kernels;
#define LTISIM_SIMD_KERNEL_TABLES                                                                  \
    LTISIM_SIMD_SETS(LTISIM_SIMD_DECLARE_KERNELS_)                                                 \
    inline const Kernels &kernels(::ltisim::simd::Isa set)                                         \
    {                                                                                              \
        LTISIM_SIMD_SETS(LTISIM_SIMD_KERNELS_OF_)                                                  \
        return generic::kernels;                                                                   \
    }                                                                                              \
    inline const Kernels &kernels() { return kernels(::ltisim::simd::choose()); }
