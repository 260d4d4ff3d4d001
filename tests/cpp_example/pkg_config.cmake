# SPDX-License-Identifier: BSD-3-Clause
# The C++ user's path: the libraries alone (preset lib, which looks for
# neither Octave nor GoogleTest), cmake --install into a prefix that is not
# the configured one, the whole tree moved elsewhere, and examples/cpp
# built by the compiler alone with `pkg-config --cflags --libs ltisim` from
# there. The flags must name the moved tree (no path of the configured
# prefix or of the first install), and the program must print what the
# CMake builds of the example print.
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -DCXX=... -DPKG_CONFIG=... -P pkg_config.cmake
include(${SOURCE_DIR}/cmake/run_checked.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/expected.cmake)

if(NOT PKG_CONFIG)
  message(FATAL_ERROR "no pkg-config program (scripts/install-deps test installs pkgconf)")
endif()

file(REMOVE_RECURSE ${WORK_DIR})
set(build ${WORK_DIR}/build)
run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${build} --preset lib -DCMAKE_CXX_COMPILER=${CXX})
file(STRINGS ${build}/CMakeCache.txt looked_up REGEX "^(LTISIM_MKOCTFILE|LTISIM_OCTAVE_CLI|GTest_DIR|Matlab_ROOT_DIR)[:=]")
if(looked_up)
  message(FATAL_ERROR "the library-only build looked for what it does not need: ${looked_up}")
endif()
run(${CMAKE_COMMAND} --build ${build} -j 4)
file(GLOB plugins ${build}/mex/* ${build}/matlab/*)
if(plugins)
  message(FATAL_ERROR "the library-only build built plug-ins: ${plugins}")
endif()
file(STRINGS ${build}/CMakeCache.txt configured REGEX "^CMAKE_INSTALL_PREFIX:")
string(REGEX REPLACE "^[^=]*=" "" configured "${configured}")

run(${CMAKE_COMMAND} --install ${build} --prefix ${WORK_DIR}/first)
file(GLOB_RECURSE pc_files ${WORK_DIR}/first/*/ltisim.pc)
list(LENGTH pc_files count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one ltisim.pc in ${WORK_DIR}/first, found: ${pc_files}")
endif()
file(RELATIVE_PATH pc_dir ${WORK_DIR}/first ${pc_files})
get_filename_component(pc_dir ${pc_dir} DIRECTORY)
file(RENAME ${WORK_DIR}/first ${WORK_DIR}/moved)

# Only this file: no PKG_CONFIG_LIBDIR of the system, which could hold
# another ltisim.pc.
set(ENV{PKG_CONFIG_LIBDIR} ${WORK_DIR}/moved/${pc_dir})
unset(ENV{PKG_CONFIG_PATH})
execute_process(COMMAND ${PKG_CONFIG} --cflags --libs ltisim RESULT_VARIABLE status
                OUTPUT_VARIABLE flags ERROR_VARIABLE problem OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "pkg-config --cflags --libs ltisim failed: ${problem}")
endif()
message(STATUS "pkg-config --cflags --libs ltisim: ${flags}")
foreach(stale ${configured} ${WORK_DIR}/first)
  string(FIND "${flags}" "${stale}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the flags name ${stale}, not the moved tree: ${flags}")
  endif()
endforeach()
string(FIND "${flags}" "${WORK_DIR}/moved" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the flags do not name the moved tree ${WORK_DIR}/moved: ${flags}")
endif()

separate_arguments(flags UNIX_COMMAND "${flags}")
run(${CXX} ${SOURCE_DIR}/examples/cpp/main.cpp -o ${WORK_DIR}/ltisim_example ${flags})
run(${WORK_DIR}/ltisim_example)
if(NOT output STREQUAL expected)
  message(FATAL_ERROR "built with pkg-config's flags, the example printed\n${output}\nnot\n${expected}")
endif()
message(STATUS "built with pkg-config's flags from a moved install: the expected values")
