# SPDX-License-Identifier: BSD-3-Clause
# MATLAB as a plug-in host, found by CMake's FindMatlab: lagsim and odesim
# built from the very sources of their Octave plug-ins against MATLAB's own
# mex.h (cmake/plugin.cmake), into build/matlab/<name>.<mexext> (.mexa64,
# .mexmaci64, .mexmaca64, .mexw64) with the help text <name>.m beside each.
#
#   LTISIM_MATLAB  AUTO (default): build them when MATLAB is found;
#                  ON: MATLAB is required; OFF: never.
#   Matlab_ROOT_DIR  the installation to use, when FindMatlab should not search.
#
# Each plug-in defines LTISIM_HOST_MATLAB (host/mex_api.h then includes
# MATLAB's mex.h), is compiled like every target here (-ffp-contract=off, MSVC
# /fp:precise, never fast-math) and targets the API of its cache variable,
# LTISIM_LAGSIM_MEX_API or LTISIM_ODESIM_MEX_API: 0x7300000 (API 730: 64-bit
# array sizes) or 0x7000000 (API 700: 32-bit array sizes, lagsim on macOS
# arm64).
#
# Who provides mexfilerequiredapiversion: this project's own definition in
# host/mex_exports.h, as for the Octave plug-ins, reporting
# LTISIM_MEX_RELEASE and the target's API value. MATLAB's mex command (and
# CMake's matlab_add_mex, which is why it is not used here) would also
# compile MATLAB's extern/version/c_mexapi_version.c into every plug-in:
# that defines the same symbol a second time (the link fails) and reports the
# release of whichever MATLAB did the build. Ours keeps one definition and
# one source of truth for the values, the cache variables that the
# plugin_exports test checks; the compile definitions below are derived from
# the same API value, so the API a plug-in reports is the one its code was
# compiled for.
option(LTISIM_MATLAB_INTERRUPT
       "MATLAB plug-ins answer Ctrl-C during long calls (MATLAB's interrupt query, from its libut)"
       OFF)
if(PROJECT_IS_TOP_LEVEL)
  set(_ltisim_matlab_default AUTO)
else()
  set(_ltisim_matlab_default OFF)
endif()
set(LTISIM_MATLAB "${_ltisim_matlab_default}" CACHE STRING
    "Build the MATLAB plug-ins build/matlab/*.mex*: AUTO (when MATLAB is found), ON or OFF")
set_property(CACHE LTISIM_MATLAB PROPERTY STRINGS AUTO ON OFF)
if(NOT LTISIM_MATLAB MATCHES "^(AUTO|ON|OFF)$")
  message(FATAL_ERROR "LTISIM_MATLAB must be AUTO, ON or OFF, not '${LTISIM_MATLAB}'")
endif()
if(LTISIM_MATLAB STREQUAL "OFF" OR (LTISIM_MATLAB STREQUAL "AUTO" AND CMAKE_CROSSCOMPILING))
  return()  # a cross build cannot link against this machine's MATLAB
endif()

# A cross build searches the installation that Matlab_ROOT_DIR names as it
# is, not under the toolchain's root (CMAKE_FIND_ROOT_PATH).
if(CMAKE_CROSSCOMPILING AND Matlab_ROOT_DIR)
  list(APPEND CMAKE_FIND_ROOT_PATH ${Matlab_ROOT_DIR})
endif()
if(LTISIM_MATLAB STREQUAL "ON")
  find_package(Matlab REQUIRED)
else()
  find_package(Matlab QUIET)
endif()
if(NOT Matlab_FOUND)
  message(STATUS "MATLAB not found: no MATLAB plug-ins (set Matlab_ROOT_DIR to build them)")
  return()
endif()

set(LTISIM_MATLAB_DIR ${CMAKE_BINARY_DIR}/matlab)

# The release of the MATLAB found, from its version: 9.N counts half years
# from R2016a (N = 0); YY.1 and YY.2 are R20YYa and R20YYb (R2023b on).
# The plug-ins report LTISIM_MEX_RELEASE; say so when the two differ.
unset(_year)
if(Matlab_VERSION_STRING MATCHES "^9\\.([0-9]+)")
  math(EXPR _year "2016 + ${CMAKE_MATCH_1} / 2")
  math(EXPR _second_half "${CMAKE_MATCH_1} % 2")
elseif(Matlab_VERSION_STRING MATCHES "^([2-9][0-9])\\.([12])")
  math(EXPR _year "2000 + ${CMAKE_MATCH_1}")
  math(EXPR _second_half "${CMAKE_MATCH_2} - 1")
endif()
if(DEFINED _year)
  if(_second_half)
    set(_found_release "0x${_year}B")
  else()
    set(_found_release "0x${_year}A")
  endif()
  math(EXPR _found "${_found_release}" OUTPUT_FORMAT HEXADECIMAL)
  math(EXPR _declared "${LTISIM_MEX_RELEASE}" OUTPUT_FORMAT HEXADECIMAL)
  if(NOT _found STREQUAL _declared)
    message(WARNING "MATLAB ${Matlab_VERSION_STRING} is release ${_found_release}, but the "
                    "plug-ins will report LTISIM_MEX_RELEASE = ${LTISIM_MEX_RELEASE}; configure "
                    "with -DLTISIM_MEX_RELEASE=${_found_release} to report the release they are "
                    "built with")
  endif()
endif()
if(Matlab_VERSION_STRING)
  set(_version " ${Matlab_VERSION_STRING}")
else()
  set(_version " (version unknown)")  # no matlab program to ask, as in a stand-in installation
endif()
message(STATUS "MATLAB${_version} at ${Matlab_ROOT_DIR}: plug-ins in "
               "${LTISIM_MATLAB_DIR} (.${Matlab_MEX_EXTENSION})")

if(LTISIM_MATLAB_INTERRUPT)
  get_filename_component(_matlab_libdir ${Matlab_MX_LIBRARY} DIRECTORY)
  find_library(LTISIM_MATLAB_UT_LIBRARY NAMES ut libut PATHS ${_matlab_libdir} NO_DEFAULT_PATH
               REQUIRED)
endif()

list(APPEND LTISIM_PLUGIN_HOSTS matlab)
