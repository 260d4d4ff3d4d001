# SPDX-License-Identifier: BSD-3-Clause
# Cross build for Windows x64 with Debian's g++-mingw-w64-x86-64, its POSIX thread
# model (std::thread for the ensembles' workers; winpthreads linked statically); the
# programs run under wine64 (Debian installs it as /usr/lib/wine/wine64).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Self-contained executables and libraries, plug-ins among them: no MinGW
# run-time DLL (libstdc++, libgcc, winpthreads) to find at run time, which a
# Windows machine would lack.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
find_program(LTISIM_WINE64 NAMES wine64 wine PATHS /usr/lib/wine /usr/lib64/wine)
if(LTISIM_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${LTISIM_WINE64})
endif()
# The environment of every test the emulator runs: wine keeps its prefix in
# the build tree, is quiet, and stays headless (no display, and no offer to
# install Mono or Gecko into a new prefix).
set(LTISIM_EMULATOR_ENVIRONMENT
    "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix;WINEDEBUG=-all;WINEDLLOVERRIDES=mscoree,mshtml=;DISPLAY=")
