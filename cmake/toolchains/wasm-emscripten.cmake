# WebAssembly build with Debian's emscripten package (3.1.6), wrapping Emscripten's own toolchain
# file.
#
#   cmake --preset wasm    (or -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/wasm-emscripten.cmake)
#
# What Debian's package needs on this system, so that nobody has to set it in a shell:
# - emcc's JavaScript optimizer (run by the link) loads Debian's node-acorn, which Node finds only
#   through NODE_PATH=/usr/share/nodejs; every link runs under `cmake -E env` with it.
# - Node 20's loader fetches the .wasm file with fetch(), which has no file: URLs; the modules are
#   linked with -sSINGLE_FILE=1 (the wasm embedded in the .js), which loads the same everywhere:
#   under Node, in a worker and in a page opened from file://.
# - Emscripten's ports (zlib among them) download at build time: none is used. The build has no
#   zlib, libzip or threads (the project's CMake leaves those parts out for Emscripten).

set(ZYRCAM_EMSCRIPTEN_ROOT "/usr/share/emscripten" CACHE PATH "Emscripten's installation")
include("${ZYRCAM_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake")

set(ZYRCAM_NODE_PATH "/usr/share/nodejs" CACHE PATH "Where Node finds Debian's node-acorn")
set(CMAKE_CXX_LINKER_LAUNCHER "${CMAKE_COMMAND};-E;env;NODE_PATH=${ZYRCAM_NODE_PATH}")
set(CMAKE_C_LINKER_LAUNCHER "${CMAKE_COMMAND};-E;env;NODE_PATH=${ZYRCAM_NODE_PATH}")

# Exceptions are caught (the tools and the assertion route need it); one file per module.
# Emscripten's libc++ has no floating-point to_chars/from_chars: web/compat/FloatCharconv.h gives
# them, in every compile of this build.
set(CMAKE_CXX_FLAGS_INIT
        "-fexceptions -include ${CMAKE_CURRENT_LIST_DIR}/../../web/compat/FloatCharconv.h")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fexceptions -sSINGLE_FILE=1 -sALLOW_MEMORY_GROWTH=1")
# Emscripten's file sets CMAKE_CROSSCOMPILING_EMULATOR to node: the tests run under Node.

# nlohmann-json and CLI11, header-only, from Debian's packages (cmake/wasm-packages).
set(nlohmann_json_DIR "${CMAKE_CURRENT_LIST_DIR}/../wasm-packages" CACHE PATH "" FORCE)
set(CLI11_DIR "${CMAKE_CURRENT_LIST_DIR}/../wasm-packages" CACHE PATH "" FORCE)
