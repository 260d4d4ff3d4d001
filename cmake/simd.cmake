# SPDX-License-Identifier: BSD-3-Clause
# The instruction sets of this build (cmake/simd_sets.cmake has the one list
# of them), and everything that takes them from there:
#   - common/simd/sets.h (written into the build tree) gives them to C++ as
#     LTISIM_SIMD_SETS(X), for the kernel tables and the run-time choice
#     (common/simd/isa.h), and common/simd/set_list.h the whole list;
#   - simd_sets.txt (in the build tree) names them, one a line, for the
#     scripts;
#   - ltisim_simd_sources compiles a module's kernel file once per set;
#   - the tests and the golden check run once per set (LTISIM_SIMD_SETS).
include(${CMAKE_CURRENT_LIST_DIR}/simd_sets.cmake)
foreach(set IN LISTS LTISIM_SIMD_ALL_SETS)
  if(MSVC)
    set(LTISIM_SIMD_FLAGS_${set} ${LTISIM_SIMD_MSVC_FLAGS_${set}})
  else()
    set(LTISIM_SIMD_FLAGS_${set} ${LTISIM_SIMD_GCC_FLAGS_${set}})
    if(MINGW AND LTISIM_SIMD_FLAGS_${set})
      list(APPEND LTISIM_SIMD_FLAGS_${set} ${LTISIM_SIMD_MINGW_FLAGS_${set}})
    endif()
  endif()
endforeach()

if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|x64)$")
  set(LTISIM_SIMD_ARCH x86_64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
  set(LTISIM_SIMD_ARCH aarch64)
else()
  set(LTISIM_SIMD_ARCH other)
endif()
set(LTISIM_SIMD_SETS ${LTISIM_SIMD_SETS_${LTISIM_SIMD_ARCH}})

# The list for C++, in the build tree's include folder of generated headers.
set(LTISIM_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
list(TRANSFORM LTISIM_SIMD_SETS PREPEND "X(" OUTPUT_VARIABLE _ltisim_sets)
list(TRANSFORM _ltisim_sets APPEND ")")
list(JOIN _ltisim_sets " " _ltisim_sets)
file(CONFIGURE OUTPUT ${LTISIM_GENERATED_DIR}/common/simd/sets.h CONTENT
"// Written by cmake/simd.cmake: the instruction sets of this build, from
// the least to the most preferred.
#pragma once
#define LTISIM_SIMD_SETS(X) ${_ltisim_sets}
")
ltisim_simd_write_set_list(${LTISIM_GENERATED_DIR}/common/simd/set_list.h)
list(JOIN LTISIM_SIMD_SETS "\n" _ltisim_sets)
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/simd_sets.txt CONTENT "${_ltisim_sets}\n")
include_directories(${LTISIM_GENERATED_DIR})

# The kernels of <kernel file> (a .cpp that builds on common/simd/vec.h and
# is compiled only this way), once per set: one generated source per set,
# compiled with its flags.
#
#   ltisim_simd_sources(<variable> <kernel file>)
function(ltisim_simd_sources out kernels)
  get_filename_component(stem ${kernels} NAME_WE)
  get_filename_component(kernels ${kernels} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${kernels})
  set(sources)
  foreach(set IN LISTS LTISIM_SIMD_SETS)
    set(source ${CMAKE_CURRENT_BINARY_DIR}/${stem}_${set}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT
"// Written by cmake/simd.cmake: ${relative} for the ${set} instruction set.
#define LTISIM_ISA ${set}
#include \"${relative}\"
")
    if(LTISIM_SIMD_FLAGS_${set})
      set_source_files_properties(${source} PROPERTIES COMPILE_OPTIONS "${LTISIM_SIMD_FLAGS_${set}}")
    endif()
    list(APPEND sources ${source})
  endforeach()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()
