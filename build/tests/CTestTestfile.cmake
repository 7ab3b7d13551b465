# CMake generated Testfile for 
# Source directory: /work/main/tests
# Build directory: /work/main/build/tests
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/main/build/tests/croputils_tests[1]_include.cmake")
include("/work/main/build/tests/logframe_tests[1]_include.cmake")
include("/work/main/build/tests/ulog_tests[1]_include.cmake")
include("/work/main/build/tests/hwutils_tests[1]_include.cmake")
add_test([=[croputils_exported_symbols]=] "/usr/bin/cmake" "-DLIBRARY=/work/main/build/feature/common/croputils/libzyrcam.croputils.so" "-DNM=/usr/bin/nm" "-DEXPECTED=/work/main/tests/exported-symbols.txt" "-P" "/work/main/cmake/CheckExportedSymbols.cmake")
set_tests_properties([=[croputils_exported_symbols]=] PROPERTIES  _BACKTRACE_TRIPLES "/work/main/tests/CMakeLists.txt;63;add_test;/work/main/tests/CMakeLists.txt;0;")
