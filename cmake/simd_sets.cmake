# SPDX-License-Identifier: BSD-3-Clause
# The instruction sets the kernels are built for: the one list of them, per
# target architecture, from the least to the most preferred, and the flags
# each needs. Read by cmake/simd.cmake (the CMake build) and by
# package/assemble.cmake (the Octave package's src/sources.mk).
#
# AVX2 is compiled without FMA (-mavx2 alone) and chosen at run time only
# where the processor has it. On Windows x64 the assembler is also told to
# turn aligned moves of 32-byte spills into unaligned ones: the stack there
# is only 16-byte aligned.
set(LTISIM_SIMD_ARCHS x86_64 aarch64 other)
set(LTISIM_SIMD_SETS_x86_64 generic sse2 avx2)
set(LTISIM_SIMD_SETS_aarch64 generic neon)
set(LTISIM_SIMD_SETS_other generic)
set(LTISIM_SIMD_ALL_SETS generic sse2 avx2 neon)
# Every set's kernels are compiled without GCC's basic-block vectoriser: the
# kernels choose their vectors themselves, and where a kernel keeps its
# state in scalars (one or two states) the vectoriser packed them into one
# register and put lane shuffles on the chain from one sample to the next
# (the two-stage recurrence at n = 2 ran 15% slower). It changes no result:
# it never reorders an operation.
set(LTISIM_SIMD_GCC_FLAGS_generic -fno-tree-slp-vectorize)
set(LTISIM_SIMD_GCC_FLAGS_sse2 -fno-tree-slp-vectorize)
set(LTISIM_SIMD_GCC_FLAGS_avx2 -mavx2 -fno-tree-slp-vectorize)
set(LTISIM_SIMD_GCC_FLAGS_neon -fno-tree-slp-vectorize)
set(LTISIM_SIMD_MINGW_FLAGS_avx2 -Wa,-muse-unaligned-vector-move)
set(LTISIM_SIMD_MSVC_FLAGS_avx2 /arch:AVX2)
