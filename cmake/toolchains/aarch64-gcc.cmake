# arm64 cross build with Debian's GCC cross compiler (package g++-aarch64-linux-gnu).
#
#   cmake --preset arm64-gcc    (or -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-gcc.cmake)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

include("${CMAKE_CURRENT_LIST_DIR}/aarch64-common.cmake")
