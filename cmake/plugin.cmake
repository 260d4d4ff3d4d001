# SPDX-License-Identifier: BSD-3-Clause
# One recipe for a plug-in, whatever its host:
#
#   ltisim_add_plugin(<name> HOST <octave|matlab> API <value> [HELP <help.m>]
#                     [DIR <folder>] [TARGET <target>] [SOURCES <files>...])
#
# builds the module <name> from SOURCES, by default the sources that
# cmake/plugin_sources.cmake lists for it (its own and the gateway's, with
# the objects of <name>_objects: its shared sources and kernels), against
# the host's own mex.h, into the
# host's plug-in folder with the help file (HELP, by default the one the
# list names), if any, beside it:
#   octave  target <name>_mex,    build/mex/<name>.mex
#   matlab  target <name>_matlab, build/matlab/<name>.<mexext>
# (or into DIR, as target TARGET: a second build of a plug-in, for the
# other API variant).
# Every plug-in exports mexFunction and mexfilerequiredapiversion only (the
# version script host/exports.map on Linux, an exported-symbols list on
# macOS, the __declspec(dllexport) of host/mex_exports.h on Windows) and
# reports LTISIM_MEX_RELEASE and its API value through
# mexfilerequiredapiversion. The hosts are found by cmake/octave.cmake and
# cmake/matlab.cmake, which list themselves in LTISIM_PLUGIN_HOSTS.

set(LTISIM_PLUGIN_HOSTS "")
find_package(Threads REQUIRED)
include(${CMAKE_CURRENT_LIST_DIR}/plugin_sources.cmake)

# The symbols a macOS plug-in exports.
set(_ltisim_exports_list ${CMAKE_BINARY_DIR}/plugin-exports.txt)
file(WRITE ${_ltisim_exports_list} "_mexFunction\n_mexfilerequiredapiversion\n")

# The object library <name>_objects: the sources of plug-in <name> that know
# no host and its kernels once per instruction set, compiled once for its
# plug-ins (every host) and for the module's core, which takes them as
# $<TARGET_OBJECTS:<name>_objects>. Compiled as the core's own sources are
# (position-independent, default visibility: what the core's public
# functions among them, such as ltisim::zohpair, need); a plug-in still
# exports its two functions alone, by its version script, exported-symbols
# list or __declspec(dllexport).
#
#   ltisim_plugin_objects(<name>)
function(ltisim_plugin_objects name)
  list(TRANSFORM ${name}_PLUGIN_SHARED PREPEND ${PROJECT_SOURCE_DIR}/ OUTPUT_VARIABLE sources)
  foreach(kernels IN LISTS ${name}_PLUGIN_KERNELS)
    ltisim_simd_sources(generated ${PROJECT_SOURCE_DIR}/${kernels})
    list(APPEND sources ${generated})
  endforeach()
  add_library(${name}_objects OBJECT ${sources})
  target_include_directories(${name}_objects PRIVATE ${PROJECT_SOURCE_DIR} ${LTISIM_INCLUDE_DIRS})
  target_compile_features(${name}_objects PRIVATE cxx_std_20)
endfunction()

function(ltisim_add_plugin name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "HOST;API;HELP;DIR;TARGET" "SOURCES")
  math(EXPR api "${arg_API}" OUTPUT_FORMAT HEXADECIMAL)
  if(arg_HOST STREQUAL "octave")
    set(target ${name}_mex)
    set(dir ${CMAKE_BINARY_DIR}/mex)
    set(suffix .mex)
    set(definitions LTISIM_HOST_OCTAVE)
    set(includes ${LTISIM_OCTAVE_INCLUDE} ${LTISIM_OCTAVE_INCLUDE}/..)
    set(libraries octinterp octave)
    set(libdirs ${LTISIM_OCTAVE_LIBDIR})
  elseif(arg_HOST STREQUAL "matlab")
    set(target ${name}_matlab)
    set(dir ${CMAKE_BINARY_DIR}/matlab)
    set(suffix .${Matlab_MEX_EXTENSION})
    # The array-size variant of the API the plug-in reports: 730 as MATLAB's
    # `mex -R2017b` compiles (64-bit sizes), 700 as `mex -compatibleArrayDims`.
    if(api STREQUAL "0x7300000")
      set(definitions MX_COMPAT_64 MATLAB_MEXCMD_RELEASE=R2017b)
    elseif(api STREQUAL "0x7000000")
      set(definitions MX_COMPAT_32)
    else()
      message(FATAL_ERROR "${name}: API ${arg_API} is not one this build knows how to compile "
                          "for (0x7300000 or 0x7000000)")
    endif()
    if(WIN32)
      set(export_attribute "__declspec(dllexport)")
    else()
      set(export_attribute "__attribute__((visibility(\"default\")))")
    endif()
    list(APPEND definitions LTISIM_HOST_MATLAB MATLAB_MEX_FILE
         "DLL_EXPORT_SYM=${export_attribute}")
    set(includes ${Matlab_INCLUDE_DIRS})
    set(libraries ${Matlab_MEX_LIBRARY} ${Matlab_MX_LIBRARY})
    if(LTISIM_MATLAB_INTERRUPT)
      list(APPEND definitions LTISIM_MATLAB_INTERRUPT)
      list(APPEND libraries ${LTISIM_MATLAB_UT_LIBRARY})
    endif()
    get_filename_component(libdirs ${Matlab_MX_LIBRARY} DIRECTORY)
  else()
    message(FATAL_ERROR "ltisim_add_plugin(${name}): HOST must be octave or matlab, not "
                        "'${arg_HOST}'")
  endif()
  if(arg_DIR)
    set(dir ${arg_DIR})
  endif()
  if(arg_TARGET)
    set(target ${arg_TARGET})
  endif()

  if(NOT arg_HELP AND ${name}_PLUGIN_HELP)
    set(arg_HELP ${PROJECT_SOURCE_DIR}/${${name}_PLUGIN_HELP})
  endif()
  if(NOT arg_SOURCES)
    list(TRANSFORM ${name}_PLUGIN_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/ OUTPUT_VARIABLE arg_SOURCES)
    list(APPEND arg_SOURCES $<TARGET_OBJECTS:${name}_objects>)
    list(TRANSFORM LTISIM_GATEWAY_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/ OUTPUT_VARIABLE gateway)
    list(APPEND arg_SOURCES ${gateway})
  endif()
  add_library(${target} MODULE ${arg_SOURCES})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${name}
    PREFIX ""
    SUFFIX ${suffix}
    # A generator expression keeps multi-configuration generators from
    # adding a per-configuration folder.
    LIBRARY_OUTPUT_DIRECTORY $<1:${dir}>
    RUNTIME_OUTPUT_DIRECTORY $<1:${dir}>
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include)
  # The host's headers are not ours to keep free of warnings (LTISIM_WERROR).
  target_include_directories(${target} SYSTEM PRIVATE ${includes})
  target_compile_definitions(${target} PRIVATE ${definitions}
    LTISIM_MEX_RELEASE=${LTISIM_MEX_RELEASE} LTISIM_MEX_API=${arg_API})
  target_link_libraries(${target} PRIVATE ${libraries} Threads::Threads)
  if(APPLE)
    target_link_options(${target} PRIVATE "LINKER:-exported_symbols_list,${_ltisim_exports_list}")
  elseif(UNIX)
    target_link_directories(${target} PRIVATE ${libdirs})
    target_link_options(${target} PRIVATE
      "LINKER:--version-script=${PROJECT_SOURCE_DIR}/host/exports.map" "LINKER:--no-undefined"
      "LINKER:-rpath-link,${libdirs}")
  endif()
  if(arg_HELP)
    configure_file(${arg_HELP} ${dir}/${name}.m COPYONLY)
  endif()
endfunction()
