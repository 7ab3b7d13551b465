# arm64 cross build with clang 14, over the same cross sysroot, GCC runtime and binutils as
# aarch64-gcc.cmake (clang finds the GCC cross installation for its target by itself, and links
# with aarch64-linux-gnu-ld). Needs clang-14 and g++-aarch64-linux-gnu.
#
#   cmake --preset arm64-clang  (or -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-clang.cmake)

set(CMAKE_C_COMPILER clang-14)
set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_C_COMPILER_TARGET aarch64-linux-gnu)
set(CMAKE_CXX_COMPILER_TARGET aarch64-linux-gnu)

include("${CMAKE_CURRENT_LIST_DIR}/aarch64-common.cmake")
