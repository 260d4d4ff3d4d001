# SPDX-License-Identifier: BSD-3-Clause
# Assembles the Octave package, what `make package` runs:
#
#   cmake [-DBUILD_DIR=<folder>] -P package/assemble.cmake
#
# writes <folder>/ltisim-<version>.tar.gz (default folder: build/ of this
# tree; the version is the one of project() in CMakeLists.txt) and prints
# its full path as the last line. The tarball holds one folder, ltisim/:
#
#   DESCRIPTION      package/DESCRIPTION.in with the version and today's date
#                    (SOURCE_DATE_EPOCH's, when set)
#   INDEX NEWS       package/INDEX, package/NEWS
#   COPYING          the repository's COPYING
#   post_install.m   moves each plug-in's help file beside it
#   inst/            the plug-ins' help files (lagsim/lagsim.m,
#                    odesim/odesim.m, lagsim/__zohpair__.m) and the Octave
#                    functions of inst/ with their helpers in inst/private/
#   src/             package/src/Makefile, sources.mk (below), and the
#                    plug-ins' sources at their paths in this tree, with
#                    every header of their folders, common/, host/, the
#                    public headers and host/exports.map; the kernel files'
#                    sources for every instruction set (<stem>_<set>.cpp,
#                    written here as cmake/simd.cmake writes them), and
#                    the whole list of sets (generated/common/simd/
#                    set_list.h); the version header include/ltisim/version.h
#
# The plug-ins' sources are the one list of cmake/plugin_sources.cmake, the
# instruction sets the one list of cmake/simd_sets.cmake: sources.mk
# carries both, and src/Makefile compiles the sets of the machine that
# installs. Needs CMake alone; no configure and no earlier build.
cmake_minimum_required(VERSION 3.21)

get_filename_component(source_dir "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
if(NOT BUILD_DIR)
  set(BUILD_DIR ${source_dir}/build)
endif()
get_filename_component(build_dir "${BUILD_DIR}" ABSOLUTE)

file(READ ${source_dir}/CMakeLists.txt top)
if(NOT top MATCHES "project\\(ltisim VERSION ([0-9]+\\.[0-9]+\\.[0-9]+)[ )]")
  message(FATAL_ERROR
    "package: no `project(ltisim VERSION x.y.z` in ${source_dir}/CMakeLists.txt")
endif()
set(version ${CMAKE_MATCH_1})

# What the package cannot do without; checked before anything is built.
if(NOT EXISTS ${source_dir}/COPYING)
  message(FATAL_ERROR "package: ${source_dir}/COPYING is missing. The package's "
    "licence text (BSD-3-Clause) is copied from it, and pkg refuses a package without "
    "COPYING: add it at the repository root and run make package again.")
endif()
file(READ ${source_dir}/package/NEWS news)
string(REPLACE "." "\\." version_pattern ${version})
if(NOT news MATCHES "ltisim ${version_pattern}")
  message(FATAL_ERROR "package: package/NEWS has no entry for ltisim ${version}: "
    "say what this version offers there, then run make package again.")
endif()

# --- The plug-ins' sources: the one list of cmake/plugin_sources.cmake ----
include(${source_dir}/cmake/plugin_sources.cmake)
include(${source_dir}/cmake/simd_sets.cmake)
set(plugins ${LTISIM_PLUGINS})
set(src_files ${LTISIM_GATEWAY_SOURCES})  # what src/ holds, relative to the tree
set(kernel_files "")                      # kernel files, compiled once per set
set(makefile_lists "")                    # the lines of sources.mk
foreach(plugin IN LISTS plugins)
  set(kernels "")
  foreach(file IN LISTS ${plugin}_PLUGIN_KERNELS)
    get_filename_component(folder ${file} DIRECTORY)
    get_filename_component(stem ${file} NAME_WE)
    list(APPEND kernels ${folder}/${stem})
    list(APPEND kernel_files ${file})
  endforeach()
  # The package builds each plug-in whole: its own sources and the shared ones.
  set(sources ${${plugin}_PLUGIN_SOURCES} ${${plugin}_PLUGIN_SHARED})
  list(APPEND src_files ${sources})
  list(JOIN sources " " sources)
  list(JOIN LTISIM_GATEWAY_SOURCES " " gateway)
  list(JOIN kernels " " kernels)
  string(APPEND makefile_lists
    "${plugin}_SOURCES = ${sources} ${gateway}\n"
    "${plugin}_KERNELS = ${kernels}\n"
    "${plugin}_DEFINES = -DLTISIM_HOST_OCTAVE -DLTISIM_MEX_RELEASE=${LTISIM_MEX_RELEASE_DEFAULT} "
    "-DLTISIM_MEX_API=${LTISIM_MEX_API_DEFAULT}\n")
endforeach()
foreach(arch IN LISTS LTISIM_SIMD_ARCHS)
  list(JOIN LTISIM_SIMD_SETS_${arch} " " sets)
  string(APPEND makefile_lists "ISAS_${arch} = ${sets}\n")
endforeach()
foreach(set IN LISTS LTISIM_SIMD_ALL_SETS)
  list(JOIN LTISIM_SIMD_GCC_FLAGS_${set} " " flags)
  list(JOIN LTISIM_SIMD_MINGW_FLAGS_${set} " " mingw)
  string(APPEND makefile_lists "FLAGS_${set} = ${flags}\nMINGW_FLAGS_${set} = ${mingw}\n")
endforeach()
foreach(file IN LISTS src_files kernel_files)
  if(NOT EXISTS ${source_dir}/${file})
    message(FATAL_ERROR "package: ${file}, listed in cmake/plugin_sources.cmake, is missing")
  endif()
endforeach()

# Every header the sources may include: those of their folders, all of
# common/ and host/, the public headers (include/ltisim), and the version
# script of the link.
set(folders "")
foreach(file IN LISTS src_files kernel_files)
  get_filename_component(folder ${file} DIRECTORY)
  list(APPEND folders ${folder})
endforeach()
list(APPEND folders common common/simd common/simd/sets host include/ltisim)
list(REMOVE_DUPLICATES folders)
foreach(folder IN LISTS folders)
  file(GLOB headers RELATIVE ${source_dir}
       ${source_dir}/${folder}/*.h ${source_dir}/${folder}/*.inc)
  list(APPEND src_files ${headers})
endforeach()
list(APPEND src_files ${kernel_files} host/exports.map)
list(REMOVE_DUPLICATES src_files)
list(SORT src_files)

# --- The functions: the plug-ins (help files) and inst/*.m -----------------
set(functions ${plugins})
set(inst_files "")
foreach(plugin IN LISTS plugins)
  set(help ${${plugin}_PLUGIN_HELP})
  if(NOT help OR NOT EXISTS ${source_dir}/${help})
    message(FATAL_ERROR "package: ${help}, the help file of ${plugin}, is missing")
  endif()
  list(APPEND inst_files ${help})
endforeach()
file(GLOB octave_functions RELATIVE ${source_dir} ${source_dir}/inst/*.m)
foreach(file IN LISTS octave_functions)
  get_filename_component(name ${file} NAME_WE)
  list(APPEND functions ${name})
  list(APPEND inst_files ${file})
endforeach()
# Their private helpers, in inst/private/ (pkg copies inst/ whole).
file(GLOB private_files RELATIVE ${source_dir} ${source_dir}/inst/private/*.m)

# INDEX lists each function once, and nothing else.
file(STRINGS ${source_dir}/package/INDEX index_lines)
set(indexed "")
foreach(line IN LISTS index_lines)
  if(line MATCHES "^[ \t]+(.*)$")
    string(REGEX MATCHALL "[^ \t]+" names "${CMAKE_MATCH_1}")
    list(APPEND indexed ${names})
  endif()
endforeach()
# Internal functions (__<name>__) are not listed.
set(unindexed ${functions})
list(FILTER unindexed EXCLUDE REGEX "^__.*__$")
list(REMOVE_ITEM unindexed ${indexed})
set(unknown ${indexed})
list(REMOVE_ITEM unknown ${functions})
if(unindexed OR unknown)
  string(REPLACE ";" ", " functions "${functions}")
  string(REPLACE ";" ", " unindexed "${unindexed}")
  string(REPLACE ";" ", " unknown "${unknown}")
  message(FATAL_ERROR "package: package/INDEX does not match the package's functions "
    "(${functions}): not listed: [${unindexed}], listed but not in the package: "
    "[${unknown}]")
endif()

# --- The package folder and the tarball ------------------------------------
set(stage ${build_dir}/package/stage)
set(top ${stage}/ltisim)
file(REMOVE_RECURSE ${stage})
file(MAKE_DIRECTORY ${top}/inst ${top}/src)

string(TIMESTAMP date "%Y-%m-%d" UTC)   # SOURCE_DATE_EPOCH's date when set
configure_file(${source_dir}/package/DESCRIPTION.in ${top}/DESCRIPTION @ONLY)
file(COPY ${source_dir}/package/INDEX ${source_dir}/package/NEWS
          ${source_dir}/package/post_install.m ${source_dir}/COPYING
     DESTINATION ${top})
file(COPY ${source_dir}/package/src/Makefile DESTINATION ${top}/src)
string(REPLACE ";" " " plugin_list "${plugins}")
file(WRITE ${top}/src/sources.mk
  "# The plug-ins' sources, kernel files and definitions, and the instruction\n"
  "# sets of each architecture with their flags, from cmake/plugin_sources.cmake\n"
  "# and cmake/simd_sets.cmake (package/assemble.cmake).\n"
  "PLUGINS = ${plugin_list}\n" ${makefile_lists})
foreach(file IN LISTS src_files)
  get_filename_component(folder ${file} DIRECTORY)
  file(COPY ${source_dir}/${file} DESTINATION ${top}/src/${folder})
endforeach()
# The whole list of sets for the C++ (src/Makefile writes the target's
# sets.h beside it).
ltisim_simd_write_set_list(${top}/src/generated/common/simd/set_list.h)
foreach(file IN LISTS kernel_files)
  get_filename_component(folder ${file} DIRECTORY)
  get_filename_component(stem ${file} NAME_WE)
  foreach(set IN LISTS LTISIM_SIMD_ALL_SETS)
    file(WRITE ${top}/src/${folder}/${stem}_${set}.cpp
      "// Written by package/assemble.cmake: ${file} for the ${set} instruction set.\n"
      "#define LTISIM_ISA ${set}\n#include \"${file}\"\n")
  endforeach()
endforeach()
set(PROJECT_VERSION ${version})
string(REPLACE "." ";" parts ${version})
list(GET parts 0 PROJECT_VERSION_MAJOR)
list(GET parts 1 PROJECT_VERSION_MINOR)
list(GET parts 2 PROJECT_VERSION_PATCH)
configure_file(${source_dir}/cmake/version.h.in ${top}/src/include/ltisim/version.h @ONLY)
foreach(file IN LISTS inst_files)
  file(COPY ${source_dir}/${file} DESTINATION ${top}/inst)
endforeach()
foreach(file IN LISTS private_files)
  file(COPY ${source_dir}/${file} DESTINATION ${top}/inst/private)
endforeach()

set(tarball ${build_dir}/ltisim-${version}.tar.gz)
file(REMOVE ${tarball})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar czf ${tarball} ltisim
                WORKING_DIRECTORY ${stage} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "package: could not write ${tarball}")
endif()
list(LENGTH src_files count)
list(LENGTH functions function_count)
message(STATUS "package: ltisim ${version}: ${function_count} functions, ${count} files in src/")
execute_process(COMMAND ${CMAKE_COMMAND} -E echo ${tarball})
