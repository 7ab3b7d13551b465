# Install rules: headers, the three libraries, a CMake package and a pkg-config file.
include(CMakePackageConfigHelpers)

set(ZYRCAM_CMAKE_INSTALL_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/ZyrcamCropUtils")

install(TARGETS zyrcam_types zyrcam_ulog zyrcam_hwutils zyrcam_croputils
        EXPORT ZyrcamCropUtilsTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# Each component's include/ folder holds exactly its public headers.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/feature/common/croputils/include/croputils
        ${PROJECT_SOURCE_DIR}/types/zyrcam
        ${PROJECT_SOURCE_DIR}/platform/ulog/include/zyrcam
        ${PROJECT_SOURCE_DIR}/platform/hwutils/include/zyrcam
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        FILES_MATCHING PATTERN "*.h")
install(FILES ${PROJECT_BINARY_DIR}/feature/common/croputils/include/croputils/CropUtilsVersion.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/croputils)

install(EXPORT ZyrcamCropUtilsTargets
        NAMESPACE Zyrcam::
        DESTINATION ${ZYRCAM_CMAKE_INSTALL_DIR})
configure_package_config_file(
        ${PROJECT_SOURCE_DIR}/cmake/ZyrcamCropUtilsConfig.cmake.in
        ${PROJECT_BINARY_DIR}/ZyrcamCropUtilsConfig.cmake
        INSTALL_DESTINATION ${ZYRCAM_CMAKE_INSTALL_DIR})
write_basic_package_version_file(
        ${PROJECT_BINARY_DIR}/ZyrcamCropUtilsConfigVersion.cmake
        COMPATIBILITY SameMajorVersion)
install(FILES
        ${PROJECT_BINARY_DIR}/ZyrcamCropUtilsConfig.cmake
        ${PROJECT_BINARY_DIR}/ZyrcamCropUtilsConfigVersion.cmake
        ${PROJECT_SOURCE_DIR}/cmake/FindAndroidLog.cmake
        DESTINATION ${ZYRCAM_CMAKE_INSTALL_DIR})

# The prefix is found from the .pc file's own place, so that it holds whatever prefix the tree is
# installed to; an absolute library directory leaves nothing to relocate.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
    set(ZYRCAM_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
    file(RELATIVE_PATH _zyrcam_pc_up "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
    string(REGEX REPLACE "/$" "" _zyrcam_pc_up "${_zyrcam_pc_up}")
    set(ZYRCAM_PC_PREFIX "\${pcfiledir}/${_zyrcam_pc_up}")
endif()
# Android's liblog where this build found it (Debian: headers in /usr/include/android, the library
# in the multiarch directory's android/ folder, which the loader does not search): a program that
# calls liblog itself gets its include folder, the library and the run path from the .pc too.
get_filename_component(_zyrcam_log_dir "${AndroidLog_LIBRARY}" DIRECTORY)
get_filename_component(_zyrcam_log_name "${AndroidLog_LIBRARY}" NAME)
set(ZYRCAM_PC_ANDROID_LOG_CFLAGS "-I${AndroidLog_INCLUDE_DIR}")
set(ZYRCAM_PC_ANDROID_LOG_LIBS "-L${_zyrcam_log_dir} -Wl,-rpath,${_zyrcam_log_dir} -l:${_zyrcam_log_name}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/zyrcam-croputils.pc.in
        ${PROJECT_BINARY_DIR}/zyrcam-croputils.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/zyrcam-croputils.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
