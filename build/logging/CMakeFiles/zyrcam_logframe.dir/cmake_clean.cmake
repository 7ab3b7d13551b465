file(REMOVE_RECURSE
  "CMakeFiles/zyrcam_logframe.dir/LogFrame.cpp.o"
  "CMakeFiles/zyrcam_logframe.dir/LogFrame.cpp.o.d"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/zyrcam_logframe.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
