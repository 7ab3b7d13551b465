# croputils_differential, the same sources and flags in the native and the WebAssembly build.
add_executable(croputils_differential "${CMAKE_CURRENT_LIST_DIR}/DifferentialDriver.cpp")
zyrcam_target_defaults(croputils_differential)
target_link_libraries(croputils_differential PRIVATE zyrcam_croputils zyrcam_logstate zyrcam_ulog)
# (zyrcam_logstate brings the Android log.)
