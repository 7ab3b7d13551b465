
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/feature/common/croputils/CropUtils.cpp" "feature/common/croputils/CMakeFiles/zyrcam_croputils.dir/CropUtils.cpp.o" "gcc" "feature/common/croputils/CMakeFiles/zyrcam_croputils.dir/CropUtils.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/main/build/platform/ulog/CMakeFiles/zyrcam_ulog.dir/DependInfo.cmake"
  "/work/main/build/platform/hwutils/CMakeFiles/zyrcam_hwutils.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
