# SPDX-License-Identifier: BSD-3-Clause
# cmake --install: the public headers under <prefix>/include/ltisim, the two
# cores and the standalone host as static libraries, and a CMake package:
#
#   find_package(ltisim CONFIG REQUIRED)
#   target_link_libraries(app PRIVATE ltisim::lagsim_core ltisim::odesim_core
#                                     ltisim::standalone_host)
#
# The cores call the host operations of <host/mex_api.h>; a program links a
# host beside them (ltisim::standalone_host).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(_ltisim_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/ltisim)
install(TARGETS lagsim_core odesim_core ltisim_standalone_host EXPORT ltisimTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${LTISIM_INCLUDE_DIR} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT ltisimTargets NAMESPACE ltisim:: DESTINATION ${_ltisim_package_dir})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/ltisimConfig.cmake.in
  ${PROJECT_BINARY_DIR}/ltisimConfig.cmake INSTALL_DESTINATION ${_ltisim_package_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/ltisimConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/ltisimConfig.cmake ${PROJECT_BINARY_DIR}/ltisimConfigVersion.cmake
        DESTINATION ${_ltisim_package_dir})
