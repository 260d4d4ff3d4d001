# SPDX-License-Identifier: BSD-3-Clause
# GNU Octave as a plug-in host: mkoctfile tells where its mex.h and
# libraries are. Plug-ins land in build/mex (cmake/plugin.cmake).
if(NOT LTISIM_OCTAVE)
  return()
endif()

find_program(LTISIM_MKOCTFILE NAMES mkoctfile)
if(NOT LTISIM_MKOCTFILE)
  message(FATAL_ERROR "mkoctfile not found: run scripts/install-deps build (Debian packages octave and "
                      "liboctave-dev), or configure with -DLTISIM_OCTAVE=OFF")
endif()

function(_ltisim_octave_config var out)
  execute_process(COMMAND ${LTISIM_MKOCTFILE} -p ${var}
                  OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "mkoctfile -p ${var} failed")
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

_ltisim_octave_config(OCTINCLUDEDIR LTISIM_OCTAVE_INCLUDE)
_ltisim_octave_config(OCTLIBDIR LTISIM_OCTAVE_LIBDIR)
set(LTISIM_MEX_DIR ${CMAKE_BINARY_DIR}/mex)
list(APPEND LTISIM_PLUGIN_HOSTS octave)
# The package's Octave functions beside the plug-ins, with their private
# helpers in private/ there.
file(GLOB _ltisim_octave_functions CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/inst
     ${PROJECT_SOURCE_DIR}/inst/*.m ${PROJECT_SOURCE_DIR}/inst/private/*.m)
foreach(function IN LISTS _ltisim_octave_functions)
  configure_file(${PROJECT_SOURCE_DIR}/inst/${function} ${LTISIM_MEX_DIR}/${function} COPYONLY)
endforeach()
