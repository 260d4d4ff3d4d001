# SPDX-License-Identifier: BSD-3-Clause
# For the check scripts run with cmake -P: run(<command>...) runs a command,
# stops with its output when it fails, and leaves what it printed in
# `output`.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "${command}\n${out}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()
