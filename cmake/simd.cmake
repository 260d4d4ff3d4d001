# SPDX-License-Identifier: BSD-3-Clause
# The kernels of a module, once per instruction set the target architecture
# has: <prefix>_generic.cpp everywhere, <prefix>_sse2.cpp and
# <prefix>_avx2.cpp on x86-64 (the latter compiled with -mavx2: AVX2 without
# FMA, chosen at run time only where the processor has it),
# <prefix>_neon.cpp on AArch64. common/simd/isa.h makes the same choice.
#
#   ltisim_simd_sources(<variable> <prefix>)
function(ltisim_simd_sources out prefix)
  set(sources ${prefix}_generic.cpp)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|x64)$")
    list(APPEND sources ${prefix}_sse2.cpp ${prefix}_avx2.cpp)
    if(MSVC)
      set(avx2 /arch:AVX2)
    else()
      set(avx2 -mavx2)
      if(MINGW)
        # Windows x64 keeps its stack 16-byte aligned: let the assembler
        # turn aligned moves of 32-byte spills into unaligned ones.
        list(APPEND avx2 -Wa,-muse-unaligned-vector-move)
      endif()
    endif()
    set_source_files_properties(${prefix}_avx2.cpp PROPERTIES COMPILE_OPTIONS "${avx2}")
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
    list(APPEND sources ${prefix}_neon.cpp)
  endif()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()
