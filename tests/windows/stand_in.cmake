# SPDX-License-Identifier: BSD-3-Clause
# A stand-in MATLAB installation for Windows x64 and the MinGW toolchain,
# where no MATLAB is installed: extern/include/mex.h (tests/matlab-stub's,
# declaring the operations the modules call) and the import libraries
# extern/lib/win64/mingw64/libmx.lib and libmex.lib, made by dlltool from
# host/windows/libmx.def and libmex.def, which name the DLLs of the Windows
# host (host/windows). cmake/matlab.cmake then finds it as an installation and
# builds the MATLAB plug-ins (.mexw64) against it, as a Windows user's
# MinGW build links against MATLAB's own import libraries.
#
# Included by CMakeLists.txt before cmake/matlab.cmake when LTISIM_WINDOWS_HOST
# is on; sets Matlab_ROOT_DIR, Matlab_MEX_EXTENSION and LTISIM_MATLAB.
if(NOT (WIN32 AND MINGW AND CMAKE_SIZEOF_VOID_P EQUAL 8))
  message(FATAL_ERROR "LTISIM_WINDOWS_HOST needs the MinGW toolchain for Windows x64 "
                      "(cmake/toolchains/x86_64-w64-mingw32.cmake)")
endif()
if(NOT CMAKE_DLLTOOL)
  message(FATAL_ERROR "LTISIM_WINDOWS_HOST: no dlltool for the import libraries")
endif()
set(_stand_in ${CMAKE_BINARY_DIR}/matlab-stand-in)
configure_file(${PROJECT_SOURCE_DIR}/tests/matlab-stub/mex.h ${_stand_in}/extern/include/mex.h
               COPYONLY)
file(MAKE_DIRECTORY ${_stand_in}/extern/lib/win64/mingw64)
foreach(_lib mx mex)
  set(_def ${PROJECT_SOURCE_DIR}/host/windows/lib${_lib}.def)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_def})
  execute_process(
    COMMAND ${CMAKE_DLLTOOL} --input-def ${_def}
            --output-lib ${_stand_in}/extern/lib/win64/mingw64/lib${_lib}.lib
    RESULT_VARIABLE _status ERROR_VARIABLE _errors)
  if(NOT _status EQUAL 0)
    message(FATAL_ERROR "dlltool could not make lib${_lib}.lib from ${_def}: ${_errors}")
  endif()
endforeach()
set(Matlab_ROOT_DIR ${_stand_in} CACHE PATH "MATLAB installation root path" FORCE)
set(Matlab_MEX_EXTENSION mexw64 CACHE STRING "Extension of the MATLAB plug-ins" FORCE)
set(LTISIM_MATLAB ON CACHE STRING
    "Build the MATLAB plug-ins build/matlab/*.mex*: AUTO (when MATLAB is found), ON or OFF" FORCE)
