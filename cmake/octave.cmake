# GNU Octave plug-ins: each module's sources compiled against Octave's own
# mex.h into build/mex/<name>.mex, exporting only mexFunction and
# mexfilerequiredapiversion, with its help text <name>.m beside it.
if(NOT LTISIM_OCTAVE)
  return()
endif()

find_program(LTISIM_MKOCTFILE NAMES mkoctfile)
if(NOT LTISIM_MKOCTFILE)
  message(FATAL_ERROR "mkoctfile not found: run scripts/install-deps (Debian packages octave and "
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

function(ltisim_add_octave_mex name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "API;HELP" "SOURCES")
  set(target ${name}_mex)
  add_library(${target} MODULE ${arg_SOURCES})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${name}
    PREFIX ""
    SUFFIX ".mex"
    LIBRARY_OUTPUT_DIRECTORY ${LTISIM_MEX_DIR}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${target} PRIVATE
    ${PROJECT_SOURCE_DIR} ${LTISIM_OCTAVE_INCLUDE} ${LTISIM_OCTAVE_INCLUDE}/..)
  target_compile_definitions(${target} PRIVATE
    LTISIM_HOST_OCTAVE
    LTISIM_MEX_RELEASE=${LTISIM_MEX_RELEASE}
    LTISIM_MEX_API=${arg_API})
  target_link_directories(${target} PRIVATE ${LTISIM_OCTAVE_LIBDIR})
  target_link_libraries(${target} PRIVATE octinterp octave)
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    target_link_options(${target} PRIVATE
      -Wl,--version-script=${PROJECT_SOURCE_DIR}/host/exports.map -Wl,--no-undefined)
  endif()
  configure_file(${arg_HELP} ${LTISIM_MEX_DIR}/${name}.m COPYONLY)
endfunction()
