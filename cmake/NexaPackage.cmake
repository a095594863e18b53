# Install rules and the package a host builds against:
#   lib/libNexaFileUtil.so            the module
#   lib/NexaFileUtil/                 the stand-ins it links (kept apart, their
#                                     names are generic) and its language resources
#   include/NexaFileUtil/             the facade; records/ the shared records;
#                                     platform/NAME/ each stand-in's headers
#   lib/cmake/NexaFileUtil/           find_package(NexaFileUtil): NexaFileUtil::NexaFileUtil,
#                                     NexaFileUtil::Interface, NexaFileUtil::Records
#   lib/pkgconfig/NexaFileUtil.pc     the same for pkg-config
include(CMakePackageConfigHelpers)
set(NEXA_STANDIN_LIBDIR ${CMAKE_INSTALL_LIBDIR}/NexaFileUtil)
set(NEXA_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/NexaFileUtil)

get_property(nexa_standins GLOBAL PROPERTY NEXA_MODULE_PLATFORM_LIBS)
foreach(standin IN LISTS nexa_standins)
  get_target_property(folder ${standin} SOURCE_DIR)
  install(DIRECTORY ${folder}/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/NexaFileUtil/platform/${standin})
  set_target_properties(${standin} PROPERTIES INSTALL_RPATH "$ORIGIN")
endforeach()
install(TARGETS ${nexa_standins} EXPORT NexaFileUtilTargets LIBRARY DESTINATION ${NEXA_STANDIN_LIBDIR})

set_target_properties(NexaFileUtil PROPERTIES INSTALL_RPATH "$ORIGIN/NexaFileUtil")
set_target_properties(NexaFileUtilRecords PROPERTIES EXPORT_NAME Records)
set_target_properties(NexaFileUtilInterface PROPERTIES EXPORT_NAME Interface)
install(TARGETS NexaFileUtil NexaFileUtilInterface NexaFileUtilRecords EXPORT NexaFileUtilTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/NexaFileUtil DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  FILES_MATCHING PATTERN "*.h")
install(FILES ${CMAKE_BINARY_DIR}/bin/NexaFileUtilrc.res DESTINATION ${NEXA_STANDIN_LIBDIR} OPTIONAL)

install(EXPORT NexaFileUtilTargets NAMESPACE NexaFileUtil:: DESTINATION ${NEXA_PACKAGE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/NexaFileUtilConfig.cmake.in
  ${CMAKE_BINARY_DIR}/package/NexaFileUtilConfig.cmake INSTALL_DESTINATION ${NEXA_PACKAGE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/NexaFileUtilConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/package/NexaFileUtilConfig.cmake
  ${CMAKE_BINARY_DIR}/package/NexaFileUtilConfigVersion.cmake DESTINATION ${NEXA_PACKAGE_DIR})

# pkg-config: the facade's headers name the stand-ins', so both are on the
# path. The prefix is found from the file's own place, so any prefix serves.
file(RELATIVE_PATH NEXA_PC_PREFIX /root/${CMAKE_INSTALL_LIBDIR}/pkgconfig /root)
string(REGEX REPLACE "/$" "" NEXA_PC_PREFIX "${NEXA_PC_PREFIX}")
set(NEXA_PC_CFLAGS "-I\${includedir}/NexaFileUtil -I\${includedir}/NexaFileUtil/records")
set(NEXA_PC_LIBS "")
foreach(standin IN LISTS nexa_standins)
  string(APPEND NEXA_PC_CFLAGS " -I\${includedir}/NexaFileUtil/platform/${standin}")
  get_target_property(kind ${standin} TYPE)
  if(kind STREQUAL "SHARED_LIBRARY")
    string(APPEND NEXA_PC_LIBS " -l${standin}")
  endif()
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/NexaFileUtil.pc.in ${CMAKE_BINARY_DIR}/package/NexaFileUtil.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/package/NexaFileUtil.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
