# SPDX-License-Identifier: BSD-3-Clause
# Native build with the system's GNU C++ compiler, named explicitly so that
# a CXX set in the environment cannot swap it.
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
