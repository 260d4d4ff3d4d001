# SPDX-License-Identifier: BSD-3-Clause
# Builds the MATLAB plug-ins (lagsim, odesim, __zohpair__) against the
# stand-in installation MATLAB_ROOT in BINARY_DIR and checks their exports:
# see CMakeLists.txt here.
include(${SOURCE_DIR}/cmake/run_checked.cmake)

file(REMOVE_RECURSE ${BINARY_DIR})
run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BINARY_DIR} -DCMAKE_CXX_COMPILER=${CXX}
    -DLTISIM_MATLAB=ON -DMatlab_ROOT_DIR=${MATLAB_ROOT} -DLTISIM_OCTAVE=OFF -DLTISIM_TESTS=OFF
    -DLTISIM_WERROR=ON -DLTISIM_MEX_RELEASE=${RELEASE}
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
endforeach()
