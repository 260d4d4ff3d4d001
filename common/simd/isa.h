// SPDX-License-Identifier: BSD-3-Clause
// The instruction sets the kernels are built for, and the one a call runs on:
// chosen once per call from what the processor offers. Every set gives the
// same bits; they differ in speed only.
//
// Everything here comes from the one list, cmake/simd_sets.cmake: the whole
// list as LTISIM_SIMD_ALL_SETS(X) and the processor feature some sets need
// at run time as LTISIM_SIMD_FEATURES(X) (common/simd/set_list.h), and the sets of this build as
// LTISIM_SIMD_SETS(X) (common/simd/sets.h: X(generic) X(sse2) X(avx2) on
// x86-64, X(generic) X(neon) on AArch64, X(generic) elsewhere), from the
// least to the most preferred. Each set's vectors and tuning are
// common/simd/sets/<set>.h.
//
// LTISIM_SIMD=<set> in the environment asks for a set (the tests run every
// one); a set the processor or the build lacks is never used: the best
// available one runs instead.
#pragma once

#include <cstdlib>
#include <cstring>

#include "common/simd/set_list.h"
#include "common/simd/sets.h"

namespace ltisim::simd {

// Every set the kernels are written for.
#define LTISIM_SIMD_ENUM_(set) set,
enum class Isa { LTISIM_SIMD_ALL_SETS(LTISIM_SIMD_ENUM_) };
#undef LTISIM_SIMD_ENUM_

#if defined(__x86_64__) || defined(_M_X64)
#define LTISIM_SIMD_X86 1
#elif defined(__aarch64__)
#define LTISIM_SIMD_ARM 1
#endif

inline const char *name(Isa isa)
{
#define LTISIM_SIMD_NAME_(set)                                                                     \
    if (isa == Isa::set)                                                                           \
        return #set;
    LTISIM_SIMD_ALL_SETS(LTISIM_SIMD_NAME_)
#undef LTISIM_SIMD_NAME_
    return "generic";
}

// Whether this build has the set and this processor runs it: a set with a
// processor feature of its own where the processor reports it (where the
// compiler cannot ask, as MSVC, the build's word is taken), the others as
// part of their architecture (SSE2 of x86-64, Advanced SIMD of AArch64).
inline bool available(Isa isa)
{
    bool built = false;
#define LTISIM_SIMD_BUILT_(set) built = built || isa == Isa::set;
    LTISIM_SIMD_SETS(LTISIM_SIMD_BUILT_)
#undef LTISIM_SIMD_BUILT_
    if (!built)
        return false;
#if defined(__GNUC__) && defined(LTISIM_SIMD_X86)
#define LTISIM_SIMD_SUPPORTS_(set, feature)                                                        \
    if (isa == Isa::set) {                                                                         \
        __builtin_cpu_init();                                                                      \
        return __builtin_cpu_supports(feature);                                                    \
    }
    LTISIM_SIMD_FEATURES(LTISIM_SIMD_SUPPORTS_)
#undef LTISIM_SIMD_SUPPORTS_
#endif
    return true;
}

// The most preferred set available.
inline Isa best()
{
    Isa chosen = Isa::generic;
#define LTISIM_SIMD_BEST_(set) chosen = available(Isa::set) ? Isa::set : chosen;
    LTISIM_SIMD_SETS(LTISIM_SIMD_BEST_)
#undef LTISIM_SIMD_BEST_
    return chosen;
}

// The set LTISIM_SIMD names, when this build has it and the processor runs
// it; otherwise false.
inline bool asked_for(const char *asked, Isa &isa)
{
#define LTISIM_SIMD_ASKED_(set)                                                                    \
    if (std::strcmp(asked, #set) == 0 && available(Isa::set)) {                                    \
        isa = Isa::set;                                                                            \
        return true;                                                                               \
    }
    LTISIM_SIMD_ALL_SETS(LTISIM_SIMD_ASKED_)
#undef LTISIM_SIMD_ASKED_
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
// kernels() that of the set a call runs on (chosen where it is called: once
// per call, and handed down from there).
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
