# SPDX-License-Identifier: BSD-3-Clause
# Builds the MATLAB plug-ins (lagsim, odesim, __zohpair__) against the
# stand-in installation MATLAB_ROOT in BINARY_DIR, checks their exports and,
# with DRIVER, runs lagsim and odesim against the stand-in host in LIBDIR:
# see CMakeLists.txt here.
include(${SOURCE_DIR}/cmake/run_checked.cmake)

file(REMOVE_RECURSE ${BINARY_DIR})
run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BINARY_DIR} -DCMAKE_CXX_COMPILER=${CXX}
    -DLTISIM_MATLAB=ON -DMatlab_ROOT_DIR=${MATLAB_ROOT} -DLTISIM_OCTAVE=OFF -DLTISIM_TESTS=OFF
    -DLTISIM_GOLDEN=OFF -DLTISIM_WERROR=ON -DLTISIM_MEX_RELEASE=${RELEASE}
    -DLTISIM_LAGSIM_MEX_API=0x7000000 -DLTISIM_ODESIM_MEX_API=0x7300000)
run(${CMAKE_COMMAND} --build ${BINARY_DIR} --target lagsim_matlab odesim_matlab __zohpair___matlab)
foreach(plugin lagsim:0x7000000 odesim:0x7300000 __zohpair__:0x7000000)
  string(REPLACE ":" ";" plugin ${plugin})
  list(GET plugin 0 name)
  list(GET plugin 1 api)
  if(NOT EXISTS ${BINARY_DIR}/matlab/${name}.m)
    message(FATAL_ERROR "no help file ${BINARY_DIR}/matlab/${name}.m")
  endif()
  run(${PLUGIN_EXPORTS} ${BINARY_DIR}/matlab/${name}.mexa64 ${RELEASE} ${api})
  message(STATUS "${name}.mexa64: exports and API ${api} as expected")
  if(DRIVER AND NOT name STREQUAL "__zohpair__")
    # The host's libraries where the loader looks, as in a MATLAB session.
    run(${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${LIBDIR}
        ${DRIVER} ${BINARY_DIR}/matlab/${name}.mexa64 ${GOLDEN} ${RELEASE} ${api})
    string(REGEX MATCH "plugin_driver: imports from [^\n]*" imports "${output}")
    message(STATUS "${name}.mexa64: golden lines and ensembles as expected; ${imports}")
    # A host of the other variant alone cannot bind the plug-in's entry points.
    if(api STREQUAL "0x7000000")
      set(other 730)
      set(own _700)
    else()
      set(other 700)
      set(own _730)
    endif()
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${ONE_VARIANT_DIR}${other}:${LIBDIR}
              ${DRIVER} ${BINARY_DIR}/matlab/${name}.mexa64 ${GOLDEN} ${RELEASE} ${api}
      RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
    string(REGEX MATCH "undefined symbol: mx[A-Za-z]+${own}" refusal "${out}")
    if(status EQUAL 0 OR NOT refusal)
      message(FATAL_ERROR "${name}.mexa64 on a host of API ${other} alone: expected a load "
                          "failure on an entry point ${own}, got status ${status}:\n${out}")
    endif()
    message(STATUS "${name}.mexa64 on a host of API ${other} alone: not loaded (${refusal})")
  endif()
endforeach()
