// SPDX-License-Identifier: BSD-3-Clause
// The instruction sets the kernels are built for, and the one a call runs on:
// chosen once per call from what the processor offers. Every set gives the
// same bits; they differ in speed only.
//
// LTISIM_SIMD=generic|sse2|avx2|neon in the environment asks for a set (the
// tests run every one); a set the processor or the build lacks is never
// used: the best available one runs instead.
#pragma once

#include <cstdlib>
#include <cstring>

namespace ltisim::simd {

enum class Isa { generic, sse2, avx2, neon };

#if defined(__x86_64__) || defined(_M_X64)
#define LTISIM_SIMD_X86 1
#elif defined(__aarch64__)
#define LTISIM_SIMD_ARM 1
#endif

inline const char *name(Isa isa)
{
    switch (isa) {
    case Isa::sse2: return "sse2";
    case Isa::avx2: return "avx2";
    case Isa::neon: return "neon";
    default: return "generic";
    }
}

// Whether this build has the set and this processor runs it.
inline bool available(Isa isa)
{
    switch (isa) {
    case Isa::generic:
        return true;
#if defined(LTISIM_SIMD_X86)
    case Isa::sse2:
        return true;  // part of x86-64
    case Isa::avx2:
#if defined(__GNUC__)
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2");
#else
        return false;
#endif
#elif defined(LTISIM_SIMD_ARM)
    case Isa::neon:
        return true;  // part of AArch64
#endif
    default:
        return false;
    }
}

inline Isa best()
{
#if defined(LTISIM_SIMD_X86)
    return available(Isa::avx2) ? Isa::avx2 : Isa::sse2;
#elif defined(LTISIM_SIMD_ARM)
    return Isa::neon;
#else
    return Isa::generic;
#endif
}

// The set a call runs on.
inline Isa choose()
{
    if (const char *asked = std::getenv("LTISIM_SIMD")) {
        constexpr Isa sets[] = {Isa::generic, Isa::sse2, Isa::avx2, Isa::neon};
        for (Isa isa : sets)
            if (std::strcmp(asked, name(isa)) == 0 && available(isa))
                return isa;
    }
    return best();
}

}  // namespace ltisim::simd
