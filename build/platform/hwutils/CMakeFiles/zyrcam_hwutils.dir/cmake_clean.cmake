file(REMOVE_RECURSE
  "CMakeFiles/zyrcam_hwutils.dir/src/HwTransHelper.cpp.o"
  "CMakeFiles/zyrcam_hwutils.dir/src/HwTransHelper.cpp.o.d"
  "libzyrcam_hwutils.pdb"
  "libzyrcam_hwutils.so"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/zyrcam_hwutils.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
