# Finds Android's liblog:
# - for an Android build (CMAKE_SYSTEM_NAME Android, the NDK's toolchain file), the NDK's own: its
#   sysroot holds <android/log.h> and liblog.so for the API level built for, on the paths the
#   toolchain file searches;
# - elsewhere, as Debian's android-liblog-dev installs it: headers under <include>/android
#   (included as <android/log.h>) and the library as liblog.so.0 in the multiarch directory's
#   android/ folder.
#
# Defines the imported target Android::log.

if(TARGET Android::log)
    set(AndroidLog_FOUND TRUE)
    return()
endif()

if(CMAKE_SYSTEM_NAME STREQUAL "Android")
    find_path(AndroidLog_INCLUDE_DIR
            NAMES android/log.h
            DOC "Directory that holds android/log.h")
    find_library(AndroidLog_LIBRARY
            NAMES log
            DOC "The NDK's liblog")
    set(_androidlog_missing "the NDK's sysroot has no liblog: check the NDK and ANDROID_PLATFORM")
else()
    set(_androidlog_hints)
    if(CMAKE_LIBRARY_ARCHITECTURE)
        list(APPEND _androidlog_hints "/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/android")
    endif()
    foreach(_root IN LISTS CMAKE_FIND_ROOT_PATH CMAKE_SYSROOT)
        if(CMAKE_LIBRARY_ARCHITECTURE)
            list(APPEND _androidlog_hints "${_root}/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/android")
        endif()
    endforeach()
    find_path(AndroidLog_INCLUDE_DIR
            NAMES android/log.h
            PATH_SUFFIXES android
            DOC "Directory that holds android/log.h")
    find_library(AndroidLog_LIBRARY
            NAMES liblog.so.0 log
            HINTS ${_androidlog_hints}
            PATH_SUFFIXES android
            DOC "Android's liblog")
    set(_androidlog_missing "install Debian's android-liblog-dev package")
    unset(_androidlog_hints)
endif()

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(AndroidLog
        REQUIRED_VARS AndroidLog_LIBRARY AndroidLog_INCLUDE_DIR
        REASON_FAILURE_MESSAGE "${_androidlog_missing}")

if(AndroidLog_FOUND)
    add_library(Android::log SHARED IMPORTED)
    set_target_properties(Android::log PROPERTIES
            IMPORTED_LOCATION "${AndroidLog_LIBRARY}"
            IMPORTED_NO_SONAME FALSE
            INTERFACE_INCLUDE_DIRECTORIES "${AndroidLog_INCLUDE_DIR}")
    get_filename_component(AndroidLog_LIBRARY_DIR "${AndroidLog_LIBRARY}" DIRECTORY)
endif()
mark_as_advanced(AndroidLog_INCLUDE_DIR AndroidLog_LIBRARY)
unset(_androidlog_missing)
