# SPDX-License-Identifier: BSD-3-Clause
# Builds examples/cpp twice, against an installed prefix (find_package) and
# within a project that adds ltisim with add_subdirectory, runs it and
# checks what it prints; and docs/cpp.md names every installed header.
#   cmake -DSOURCE_DIR=... -DBUILD_DIR=... -DWORK_DIR=... -DCXX=... -P check.cmake
include(${SOURCE_DIR}/cmake/run_checked.cmake)

include(${CMAKE_CURRENT_LIST_DIR}/expected.cmake)

# The README's C++ lines are the example's own: its ```cpp block, line by
# line without the indentation, is a run of consecutive lines of main.cpp.
function(stripped_lines text out)
  string(STRIP "${text}" text)
  string(REPLACE ";" "\\;" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(kept "\n")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    string(APPEND kept "${line}\n")
  endforeach()
  set(${out} "${kept}" PARENT_SCOPE)
endfunction()
file(READ ${SOURCE_DIR}/README.md readme)
file(READ ${SOURCE_DIR}/examples/cpp/main.cpp example)
if(NOT readme MATCHES "```cpp\n([^`]*)```")
  message(FATAL_ERROR "README.md shows no ```cpp block of examples/cpp/main.cpp")
endif()
stripped_lines("${CMAKE_MATCH_1}" shown)
stripped_lines("${example}" code)
string(FIND "${code}" "${shown}" found)
if(found EQUAL -1)
  message(FATAL_ERROR "README.md's ```cpp block is not a run of lines of examples/cpp/main.cpp:\n${shown}")
endif()

file(REMOVE_RECURSE ${WORK_DIR})
# 1. cmake --install into a fresh prefix, then find_package from there.
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/prefix)
foreach(file include/ltisim/lagsim.h include/ltisim/odesim.h include/ltisim/ltisim.h
             include/ltisim/version.h)
  if(NOT EXISTS ${WORK_DIR}/prefix/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
# docs/cpp.md's table names every installed header.
file(READ ${SOURCE_DIR}/docs/cpp.md cpp_doc)
file(GLOB headers RELATIVE ${WORK_DIR}/prefix/include ${WORK_DIR}/prefix/include/ltisim/*.h)
foreach(header IN LISTS headers)
  string(FIND "${cpp_doc}" "`<${header}>`" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "docs/cpp.md does not list the installed header <${header}>")
  endif()
endforeach()
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/examples/cpp -B ${WORK_DIR}/installed
    -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_PREFIX_PATH=${WORK_DIR}/prefix -DCMAKE_BUILD_TYPE=Release)
run(${CMAKE_COMMAND} --build ${WORK_DIR}/installed)
run(${WORK_DIR}/installed/ltisim_example)
if(NOT output STREQUAL expected)
  message(FATAL_ERROR "installed prefix: the example printed\n${output}\nnot\n${expected}")
endif()
message(STATUS "find_package(ltisim) from an installed prefix: the expected values")

# 2. ltisim as a subproject.
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/cpp_example/consumer -B ${WORK_DIR}/subproject
    -DCMAKE_CXX_COMPILER=${CXX} -DLTISIM_SOURCE_DIR=${SOURCE_DIR} -DCMAKE_BUILD_TYPE=Release)
run(${CMAKE_COMMAND} --build ${WORK_DIR}/subproject -j 2)
run(${WORK_DIR}/subproject/example/ltisim_example)
if(NOT output STREQUAL expected)
  message(FATAL_ERROR "subproject: the example printed\n${output}\nnot\n${expected}")
endif()
message(STATUS "add_subdirectory(ltisim): the expected values")

# 3. A user's own MEX gateway: the host's mex.h beside every public header.
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/cpp_example/gateway -B ${WORK_DIR}/gateway
    -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_PREFIX_PATH=${WORK_DIR}/prefix
    "-DMEX_INCLUDE=${SOURCE_DIR}/tests/matlab-stub\;${SOURCE_DIR}")
run(${CMAKE_COMMAND} --build ${WORK_DIR}/gateway)
message(STATUS "a user's gateway with <mex.h> and the public headers compiles")

# 4. The checks are compiled once: one definition across the installed
# libraries.
file(GLOB libraries ${WORK_DIR}/prefix/lib*/*.a)
set(definitions 0)
foreach(library IN LISTS libraries)
  execute_process(COMMAND ${NM} -C --defined-only ${library} OUTPUT_VARIABLE symbols
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} ${library} failed")
  endif()
  string(REGEX MATCHALL "ltisim::checks::fail\\(" found "${symbols}")
  list(LENGTH found count)
  math(EXPR definitions "${definitions} + ${count}")
endforeach()
if(NOT definitions EQUAL 1)
  message(FATAL_ERROR "the checks are defined ${definitions} times in ${libraries}")
endif()
message(STATUS "one copy of the checks in the installed libraries")
