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
#   inst/            the plug-ins' help files (<name>.m in the folder of the
#                    CMakeLists.txt that adds the plug-in: lagsim/lagsim.m,
#                    odesim/odesim.m, lagsim/__zohpair__.m), and the Octave
#                    functions of inst/ with their helpers in inst/private/
#   src/             package/src/Makefile, sources.mk (below), and the
#                    plug-ins' sources at their paths in this tree, with
#                    every header of their folders, common/ and
#                    host/exports.map
#
# The plug-ins' sources and definitions are asked of CMake itself: a
# configure of this tree in <folder>/package/query with a query of CMake's
# file API, whose answer lists what the targets <plug-in>_mex (lagsim_mex,
# odesim_mex, __zohpair___mex) compile. Kernel files (<prefix>_<instruction set>.cpp, cmake/simd.cmake)
# are listed by prefix, and every instruction set's file is packaged, so
# that src/Makefile compiles those of the machine that installs. Needs
# CMake and what a configure with the Octave plug-ins needs (a C++ compiler
# and mkoctfile); no earlier build.
cmake_minimum_required(VERSION 3.21)

# The plug-ins; __zohpair__ is internal (zohpair.m calls it), so INDEX does
# not list it, as it lists no function named __<name>__.
set(plugins lagsim odesim __zohpair__)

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

# --- The plug-ins' sources, from CMake's file API --------------------------
set(query_dir ${build_dir}/package/query)
set(api ${query_dir}/.cmake/api/v1)
file(REMOVE_RECURSE ${api}/reply)
file(WRITE ${api}/query/client-ltisim-package/codemodel-v2 "")
message(STATUS "package: the plug-ins' sources from a CMake configure in ${query_dir}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${source_dir} -B ${query_dir}
          -DLTISIM_OCTAVE=ON -DLTISIM_TESTS=OFF -DLTISIM_GOLDEN=OFF
  RESULT_VARIABLE status
  OUTPUT_FILE ${query_dir}.log ERROR_FILE ${query_dir}.log)
if(NOT status EQUAL 0)
  file(READ ${query_dir}.log log)
  message(FATAL_ERROR "package: the configure in ${query_dir} failed (${status}); its output "
    "(${query_dir}.log):\n${log}")
endif()

file(GLOB index ${api}/reply/index-*.json)
list(LENGTH index count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "package: expected one reply index in ${api}/reply, found ${count}")
endif()
file(READ ${index} json)
string(JSON codemodel_file GET "${json}" reply client-ltisim-package codemodel-v2 jsonFile)
file(READ ${api}/reply/${codemodel_file} codemodel)
string(JSON target_count LENGTH "${codemodel}" configurations 0 targets)
math(EXPR last "${target_count} - 1")
foreach(i RANGE ${last})
  string(JSON name GET "${codemodel}" configurations 0 targets ${i} name)
  string(JSON file GET "${codemodel}" configurations 0 targets ${i} jsonFile)
  set(target_file_${name} ${file})
endforeach()

set(isas generic sse2 avx2 neon)
string(JOIN "|" isa_pattern ${isas})
set(src_files "")           # what src/ holds, relative to the tree
set(makefile_lists "")      # the lines of sources.mk
foreach(plugin IN LISTS plugins)
  if(NOT DEFINED target_file_${plugin}_mex)
    message(FATAL_ERROR "package: the configure in ${query_dir} has no target ${plugin}_mex")
  endif()
  file(READ ${api}/reply/${target_file_${plugin}_mex} target)
  string(JSON folder_${plugin} GET "${target}" paths source)

  set(sources "")
  set(kernels "")
  string(JSON source_count LENGTH "${target}" sources)
  math(EXPR last "${source_count} - 1")
  foreach(i RANGE ${last})
    string(JSON path GET "${target}" sources ${i} path)
    if(IS_ABSOLUTE "${path}")
      message(FATAL_ERROR
        "package: ${plugin}_mex compiles ${path}, which is outside ${source_dir}")
    endif()
    if(path MATCHES "^(.+)_(${isa_pattern})\\.cpp$")
      # One kernel file: package every instruction set's, list the prefix once.
      set(prefix ${CMAKE_MATCH_1})
      if(NOT prefix IN_LIST kernels)
        list(APPEND kernels ${prefix})
        foreach(isa IN LISTS isas)
          if(NOT EXISTS ${source_dir}/${prefix}_${isa}.cpp)
            message(FATAL_ERROR "package: ${prefix}_${isa}.cpp is missing: every "
              "kernel has a file per instruction set")
          endif()
          list(APPEND src_files ${prefix}_${isa}.cpp)
        endforeach()
      endif()
    else()
      list(APPEND sources ${path})
      list(APPEND src_files ${path})
    endif()
  endforeach()

  # One set of definitions for the plug-in's every file (src/Makefile has no
  # other); CMake's own <target>_EXPORTS is not the project's.
  string(JSON group_count LENGTH "${target}" compileGroups)
  math(EXPR last "${group_count} - 1")
  unset(definitions)
  foreach(g RANGE ${last})
    set(group_definitions "")
    string(JSON define_count ERROR_VARIABLE none LENGTH "${target}" compileGroups ${g} defines)
    if(define_count GREATER 0)
      math(EXPR last_define "${define_count} - 1")
      foreach(d RANGE ${last_define})
        string(JSON define GET "${target}" compileGroups ${g} defines ${d} define)
        if(NOT define MATCHES "_EXPORTS$")
          list(APPEND group_definitions -D${define})
        endif()
      endforeach()
    endif()
    if(NOT DEFINED definitions)
      set(definitions "${group_definitions}")
    elseif(NOT definitions STREQUAL group_definitions)
      message(FATAL_ERROR "package: ${plugin}_mex compiles its files with different definitions "
        "(${definitions} and ${group_definitions}); src/Makefile has one set per plug-in")
    endif()
  endforeach()
  if(NOT "-DLTISIM_HOST_OCTAVE" IN_LIST definitions)
    message(FATAL_ERROR
      "package: ${plugin}_mex is not compiled for Octave (no LTISIM_HOST_OCTAVE)")
  endif()

  list(JOIN sources " " sources)
  list(JOIN kernels " " kernels)
  list(JOIN definitions " " definitions)
  string(APPEND makefile_lists
    "${plugin}_SOURCES = ${sources}\n"
    "${plugin}_KERNELS = ${kernels}\n"
    "${plugin}_DEFINES = ${definitions}\n")
endforeach()

# Every header the sources may include: those of their folders, all of
# common/, and the version script of the link.
set(folders "")
foreach(file IN LISTS src_files)
  get_filename_component(folder ${file} DIRECTORY)
  list(APPEND folders ${folder})
endforeach()
list(REMOVE_DUPLICATES folders)
foreach(folder IN LISTS folders)
  file(GLOB headers RELATIVE ${source_dir}
       ${source_dir}/${folder}/*.h ${source_dir}/${folder}/*.inc)
  list(APPEND src_files ${headers})
endforeach()
file(GLOB_RECURSE headers RELATIVE ${source_dir} ${source_dir}/common/*)
list(APPEND src_files ${headers} host/exports.map)
list(REMOVE_DUPLICATES src_files)
list(SORT src_files)

# --- The functions: the plug-ins (help files) and inst/*.m -----------------
set(functions ${plugins})
set(inst_files "")
foreach(plugin IN LISTS plugins)
  set(help ${folder_${plugin}}/${plugin}.m)
  if(NOT EXISTS ${source_dir}/${help})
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

# INDEX lists each function once, and nothing else; internal functions
# (__<name>__) are not listed.
file(STRINGS ${source_dir}/package/INDEX index_lines)
set(indexed "")
foreach(line IN LISTS index_lines)
  if(line MATCHES "^[ \t]+(.*)$")
    string(REGEX MATCHALL "[^ \t]+" names "${CMAKE_MATCH_1}")
    list(APPEND indexed ${names})
  endif()
endforeach()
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
  "# The plug-ins' sources, kernel prefixes and definitions, from the CMake\n"
  "# build's targets (package/assemble.cmake).\n"
  "PLUGINS = ${plugin_list}\n" ${makefile_lists})
foreach(file IN LISTS src_files)
  get_filename_component(folder ${file} DIRECTORY)
  file(COPY ${source_dir}/${file} DESTINATION ${top}/src/${folder})
endforeach()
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
