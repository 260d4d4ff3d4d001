# SPDX-License-Identifier: BSD-3-Clause
# Native build with Debian's clang. clang contracts a * b + c into a fused
# multiply-add by default where the target has one; -ffp-contract=off from
# the top-level CMakeLists.txt turns that off here as for every compiler.
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
