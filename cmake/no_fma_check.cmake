# SPDX-License-Identifier: BSD-3-Clause
# Fails when the disassembly of any of FILES holds a fused multiply-add: the
# x86 vfmadd/vfmsub/vfnmadd/vfnmsub family (FMA3 and FMA4) or the AArch64
# fmla/fmls/fmadd/fmsub/fnmadd/fnmsub family. Every result of the modules is
# defined with separately rounded products and sums.
#   cmake -DOBJDUMP=... -DFILES="a;b" -P no_fma_check.cmake
set(pattern "[ \t](vfn?m(add|sub)[a-z0-9]*|vfmaddsub[a-z0-9]*|vfmsubadd[a-z0-9]*|fml[as]|fn?madd|fn?msub)[ \t]")
set(inspected 0)
foreach(file IN LISTS FILES)
  execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${file}
                  OUTPUT_VARIABLE listing ERROR_VARIABLE problem RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -d ${file} failed: ${problem}")
  endif()
  string(REGEX MATCH "${pattern}[^\n]*" found "${listing}")
  if(found)
    message(FATAL_ERROR "${file} holds a fused multiply-add: ${found}")
  endif()
  string(REGEX MATCHALL "\n +[0-9a-f]+:" lines "${listing}")
  list(LENGTH lines count)
  math(EXPR inspected "${inspected} + ${count}")
  message(STATUS "${file}: ${count} instructions, no fused multiply-add")
endforeach()
if(inspected EQUAL 0)
  message(FATAL_ERROR "no instructions inspected")
endif()
