# Settings shared by the arm64 (aarch64-linux-gnu) toolchain files: Debian's cross sysroot for the C
# and C++ runtime, the multiarch arm64 packages (liblog, GoogleTest) installed beside the host's, and
# qemu-user to run the tests.
#
# Needs the Debian packages qemu-user, binutils-aarch64-linux-gnu, g++-aarch64-linux-gnu (the
# sysroot, libstdc++ and the start files), and after
# `dpkg --add-architecture arm64`: android-liblog-dev:arm64, libgtest-dev:arm64, libzip-dev:arm64
# and zlib1g-dev:arm64.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(ZYRCAM_AARCH64_SYSROOT /usr/aarch64-linux-gnu)
set(ZYRCAM_AARCH64_MULTIARCH_LIBDIR /usr/lib/aarch64-linux-gnu)

# Packages are looked up in the cross sysroot and in the host's /usr, where the multiarch
# directories lib/aarch64-linux-gnu and include/aarch64-linux-gnu hold the arm64 files; programs
# (qemu, objdump, abidiff) come from the host.
set(CMAKE_FIND_ROOT_PATH "${ZYRCAM_AARCH64_SYSROOT}" /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

if(EXISTS /usr/include/aarch64-linux-gnu)
    include_directories(SYSTEM /usr/include/aarch64-linux-gnu)
endif()

set(CMAKE_NM /usr/bin/aarch64-linux-gnu-nm CACHE FILEPATH "nm that reads arm64 objects")
set(CMAKE_OBJDUMP /usr/bin/aarch64-linux-gnu-objdump CACHE FILEPATH "objdump for arm64 objects")

# The tests run under qemu-user. -L makes the emulated loader the cross sysroot's, and the library
# path makes libc and libstdc++ the sysroot's too: the loader's default paths would find the
# multiarch libc6:arm64 first, a different build of glibc than the loader, and with that pair
# pthread_create and fork() never return. liblog lies in the multiarch directory's android/ folder.
# Without qemu-aarch64, or with -DCMAKE_CROSSCOMPILING_EMULATOR= (empty), the tree still configures
# and builds; only running the tests needs the emulator.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
    find_program(ZYRCAM_QEMU_AARCH64 qemu-aarch64)
    if(ZYRCAM_QEMU_AARCH64)
        set(CMAKE_CROSSCOMPILING_EMULATOR
                "${ZYRCAM_QEMU_AARCH64}"
                -L "${ZYRCAM_AARCH64_SYSROOT}"
                -E "LD_LIBRARY_PATH=${ZYRCAM_AARCH64_SYSROOT}/lib:${ZYRCAM_AARCH64_MULTIARCH_LIBDIR}/android")
    endif()
endif()
