# The installed tree and its CMake package (find_package(zun)): the module
# in lib/zun, zunhost, the public headers and zun::host. Each target names
# its own install rule; this file writes the package around them.
include(CMakePackageConfigHelpers)

set(ZUN_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/zun)
install(EXPORT zun NAMESPACE zun:: FILE zunTargets.cmake DESTINATION ${ZUN_PACKAGE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/zunConfig.cmake.in
  ${CMAKE_BINARY_DIR}/zunConfig.cmake INSTALL_DESTINATION ${ZUN_PACKAGE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/zunConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/zunConfig.cmake ${CMAKE_BINARY_DIR}/zunConfigVersion.cmake
  DESTINATION ${ZUN_PACKAGE_DIR})
