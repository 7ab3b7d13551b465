file(REMOVE_RECURSE
  "CMakeFiles/zyrcam_croputils.dir/CropUtils.cpp.o"
  "CMakeFiles/zyrcam_croputils.dir/CropUtils.cpp.o.d"
  "libzyrcam.croputils.pdb"
  "libzyrcam.croputils.so"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/zyrcam_croputils.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
