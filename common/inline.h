// SPDX-License-Identifier: BSD-3-Clause
// LTISIM_INLINE: inlined into its caller whatever the optimiser thinks. The
// kernels count on their helpers leaving no call on the dependency chain.
#pragma once

#if defined(_MSC_VER) && !defined(__clang__)
#define LTISIM_INLINE __forceinline
#define LTISIM_INLINE_LAMBDA
#else
#define LTISIM_INLINE inline __attribute__((always_inline))
// The same for a lambda, after its parameters: [&](auto i) LTISIM_INLINE_LAMBDA { ... }
#define LTISIM_INLINE_LAMBDA __attribute__((always_inline))
#endif
