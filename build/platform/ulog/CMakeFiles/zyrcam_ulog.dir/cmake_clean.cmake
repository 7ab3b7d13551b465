file(REMOVE_RECURSE
  "CMakeFiles/zyrcam_ulog.dir/src/EnvSettings.cpp.o"
  "CMakeFiles/zyrcam_ulog.dir/src/EnvSettings.cpp.o.d"
  "CMakeFiles/zyrcam_ulog.dir/src/ULogger.cpp.o"
  "CMakeFiles/zyrcam_ulog.dir/src/ULogger.cpp.o.d"
  "libzyrcam_ulog.pdb"
  "libzyrcam_ulog.so"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/zyrcam_ulog.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
