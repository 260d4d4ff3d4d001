# SPDX-License-Identifier: BSD-3-Clause
# The plug-ins and their sources, relative to the repository: the one list
# that the CMake build (cmake/plugin.cmake, for every host and preset, the
# sanitizer build included) and the Octave package (package/assemble.cmake,
# its src/Makefile) build from.
#
#   LTISIM_PLUGINS             the plug-ins
#   <plug-in>_PLUGIN_SOURCES   the plug-in's own: compiled against its host
#   <plug-in>_PLUGIN_SHARED    knowing no host: compiled once for the
#                              plug-ins of every host and the module's core
#                              (the object library <plug-in>_objects)
#   <plug-in>_PLUGIN_KERNELS   the same, once per instruction set
#                              (cmake/simd_sets.cmake)
#   <plug-in>_PLUGIN_HELP      its help file, which lands beside it
# and, for every plug-in, the gateway's sources LTISIM_GATEWAY_SOURCES.
# __zohpair__ and __ltisim__ are internal: inst/zohpair.m and inst/ltisim.m
# check their arguments, then call them.
set(LTISIM_PLUGINS lagsim odesim __zohpair__ __ltisim__)
set(LTISIM_GATEWAY_SOURCES common/checks.cpp common/gateway.cpp common/pool.cpp
    host/interrupt.cpp)
set(lagsim_PLUGIN_SOURCES lagsim/entry.cpp lagsim/mex_main.cpp lagsim/zohpair.cpp)
set(lagsim_PLUGIN_SHARED lagsim/call.cpp lagsim/pair_check.cpp lagsim/propagation.cpp
    lagsim/plan.cpp lagsim/fast.cpp)
set(lagsim_PLUGIN_KERNELS lagsim/simd_kernels.cpp)
set(lagsim_PLUGIN_HELP lagsim/lagsim.m)
set(odesim_PLUGIN_SOURCES odesim/entry.cpp odesim/mex_main.cpp)
set(odesim_PLUGIN_SHARED odesim/call.cpp odesim/step_check.cpp odesim/fast.cpp)
set(odesim_PLUGIN_KERNELS odesim/simd_kernels.cpp)
set(odesim_PLUGIN_HELP odesim/odesim.m)
set(__zohpair___PLUGIN_SOURCES lagsim/zohpair_mex.cpp)
set(__zohpair___PLUGIN_SHARED lagsim/zohpair_call.cpp lagsim/zohpair.cpp)
set(__zohpair___PLUGIN_KERNELS)
set(__zohpair___PLUGIN_HELP lagsim/__zohpair__.m)
set(__ltisim___PLUGIN_SOURCES simulate/entry.cpp simulate/mex_main.cpp lagsim/zohpair.cpp)
set(__ltisim___PLUGIN_SHARED simulate/call.cpp simulate/grid.cpp simulate/kernels.cpp
    simulate/plan.cpp)
set(__ltisim___PLUGIN_KERNELS)
set(__ltisim___PLUGIN_HELP simulate/__ltisim__.m)

# What each plug-in reports through mexfilerequiredapiversion, unless the
# build says otherwise (CMakeLists.txt): release 2026a, API 730.
set(LTISIM_MEX_RELEASE_DEFAULT 0x2026A)
set(LTISIM_MEX_API_DEFAULT 0x7300000)
