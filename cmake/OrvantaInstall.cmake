include(CMakePackageConfigHelpers)

set(ORVANTA_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Orvanta)

install(TARGETS orvanta EXPORT OrvantaTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY include/orvanta DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT OrvantaTargets NAMESPACE Orvanta:: DESTINATION ${ORVANTA_CMAKE_DIR})

configure_package_config_file(cmake/OrvantaConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/OrvantaConfig.cmake
  INSTALL_DESTINATION ${ORVANTA_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/OrvantaConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES
  ${CMAKE_CURRENT_BINARY_DIR}/OrvantaConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/OrvantaConfigVersion.cmake
  DESTINATION ${ORVANTA_CMAKE_DIR})

# The .pc file finds its prefix relative to itself, so the package can be installed anywhere
# (cmake --install --prefix) and moved.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(ORVANTA_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH ORVANTA_PC_UP "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
  set(ORVANTA_PC_PREFIX "\${pcfiledir}/${ORVANTA_PC_UP}")
endif()
configure_file(cmake/orvanta.pc.in ${CMAKE_CURRENT_BINARY_DIR}/orvanta.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/orvanta.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
