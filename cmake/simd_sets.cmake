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
# The processor feature a set needs beyond its architecture's baseline,
# tested at run time (GCC's and Clang's __builtin_cpu_supports name); none
# for the others. Each set's vectors and tuning are common/simd/sets/<set>.h.
set(LTISIM_SIMD_CPU_avx2 avx2)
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

# Writes <file>, the whole list for C++ (common/simd/isa.h reads it):
# LTISIM_SIMD_ALL_SETS(X) as X(<set>) for every set, in the order above, and
# LTISIM_SIMD_FEATURES(X) as X(<set>, "<processor feature>") for those that
# need one. The sets of one build (LTISIM_SIMD_SETS(X), from the least to
# the most preferred) are common/simd/sets.h, written apart by whoever knows
# the target: cmake/simd.cmake, or the package's src/Makefile.
function(ltisim_simd_write_set_list file)
  set(sets "")
  set(features "")
  foreach(set IN LISTS LTISIM_SIMD_ALL_SETS)
    string(APPEND sets " X(${set})")
    if(LTISIM_SIMD_CPU_${set})
      string(APPEND features " X(${set}, \"${LTISIM_SIMD_CPU_${set}}\")")
    endif()
  endforeach()
  file(CONFIGURE OUTPUT ${file} CONTENT
"// Written from cmake/simd_sets.cmake: every instruction set the kernels are
// written for, and the processor feature that some of them need at run time.
#pragma once
#define LTISIM_SIMD_ALL_SETS(X)${sets}
#define LTISIM_SIMD_FEATURES(X)${features}
")
endfunction()
