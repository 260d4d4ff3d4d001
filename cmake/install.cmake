# SPDX-License-Identifier: BSD-3-Clause
# cmake --install: the public headers under <prefix>/include/ltisim, the
# libraries, a CMake package and a pkg-config file:
#
#   find_package(ltisim CONFIG REQUIRED)
#   target_link_libraries(app PRIVATE ltisim::ltisim)     # both simulators
#
#   ltisim::lagsim_core      lagsim: the C++ API and every documented routine
#   ltisim::odesim_core      odesim: the same
#   ltisim::common           what both share (the checks, compiled once)
#   ltisim::standalone_host  the host operations the documented routines
#                            call (mxCalloc, mxFree, ...): link it when you
#                            call them; the C++ API needs no host
#   ltisim::ltisim           all of the above
#
#   pkg-config --cflags --libs ltisim
include(CMakePackageConfigHelpers)

add_library(ltisim INTERFACE)
target_link_libraries(ltisim INTERFACE lagsim_core odesim_core ltisim_common ltisim_standalone_host)
add_library(ltisim::ltisim ALIAS ltisim)

set(_ltisim_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/ltisim)
install(TARGETS ltisim ltisim_common lagsim_core odesim_core ltisim_standalone_host
        EXPORT ltisimTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/ltisim ${PROJECT_BINARY_DIR}/include/ltisim
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT ltisimTargets NAMESPACE ltisim:: DESTINATION ${_ltisim_package_dir})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/ltisimConfig.cmake.in
  ${PROJECT_BINARY_DIR}/ltisimConfig.cmake INSTALL_DESTINATION ${_ltisim_package_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/ltisimConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/ltisimConfig.cmake ${PROJECT_BINARY_DIR}/ltisimConfigVersion.cmake
        DESTINATION ${_ltisim_package_dir})

# pkg-config: the same libraries, in link order. The file finds the prefix
# from where it lies (${pcfiledir}, <prefix>/<libdir>/pkgconfig), so that an
# install to another prefix (cmake --install --prefix, DESTDIR, a copied
# tree) points at itself; an absolute libdir or includedir stays as given.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(LTISIM_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
  set(LTISIM_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
else()
  file(RELATIVE_PATH _ltisim_up "/root/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/root")
  string(REGEX REPLACE "/$" "" _ltisim_up "${_ltisim_up}")
  set(LTISIM_PC_PREFIX "\${pcfiledir}/${_ltisim_up}")
  set(LTISIM_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
endif()
if(IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(LTISIM_PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
else()
  set(LTISIM_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/ltisim.pc.in ${PROJECT_BINARY_DIR}/ltisim.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/ltisim.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
