# Compiler settings shared by every target of the project.
#
# Results must be bit-identical on x86-64 and arm64, so floating-point contraction is off (arm64
# compilers fuse a + b * c into one instruction by default) and fast-math is never used.

add_library(zyrcam_build_flags INTERFACE)
target_compile_features(zyrcam_build_flags INTERFACE cxx_std_17)
target_compile_options(zyrcam_build_flags INTERFACE
        -ffp-contract=off
        -fno-fast-math
        -Wall -Wextra
        $<$<BOOL:${ZYRCAM_WERROR}>:-Werror>
        # Log lines carry the source path: record it relative to the source tree, so it is the same
        # in every build directory and on every machine.
        "-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=")

# Sanitizers, for every target: "address,undefined" (AddressSanitizer with UndefinedBehaviorSanitizer,
# including float-to-int casts out of range, which -fsanitize=undefined leaves out on GCC) or
# "thread". Any finding ends the test with an error instead of printing and going on.
set(ZYRCAM_SANITIZE "" CACHE STRING "Sanitizers to build with: address,undefined, thread, or empty")
set_property(CACHE ZYRCAM_SANITIZE PROPERTY STRINGS "" "address,undefined" "thread")
if(ZYRCAM_SANITIZE STREQUAL "address,undefined")
    set(_zyrcam_sanitize_flags
            -fsanitize=address,undefined,float-cast-overflow,signed-integer-overflow
            -fno-sanitize-recover=all)
elseif(ZYRCAM_SANITIZE STREQUAL "thread")
    set(_zyrcam_sanitize_flags -fsanitize=thread)
elseif(NOT ZYRCAM_SANITIZE STREQUAL "")
    message(FATAL_ERROR "ZYRCAM_SANITIZE is \"${ZYRCAM_SANITIZE}\"; expected \"address,undefined\", "
            "\"thread\" or nothing")
endif()
if(DEFINED _zyrcam_sanitize_flags)
    target_compile_options(zyrcam_build_flags INTERFACE ${_zyrcam_sanitize_flags}
            -fno-omit-frame-pointer)
    target_link_options(zyrcam_build_flags INTERFACE ${_zyrcam_sanitize_flags})
    unset(_zyrcam_sanitize_flags)
endif()

# The fuzz targets link libFuzzer themselves; everything they call is instrumented for its coverage
# feedback.
if(ZYRCAM_BUILD_FUZZERS)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "ZYRCAM_BUILD_FUZZERS needs clang (libFuzzer); "
                "CMAKE_CXX_COMPILER is ${CMAKE_CXX_COMPILER}")
    endif()
    target_compile_options(zyrcam_build_flags INTERFACE -fsanitize=fuzzer-no-link)
endif()

# Hidden visibility with explicit exports, C++17 without extensions, position-independent code.
function(zyrcam_target_defaults target)
    target_link_libraries(${target} PRIVATE $<BUILD_INTERFACE:zyrcam_build_flags>)
    set_target_properties(${target} PROPERTIES
            CXX_EXTENSIONS OFF
            CXX_VISIBILITY_PRESET hidden
            VISIBILITY_INLINES_HIDDEN ON
            POSITION_INDEPENDENT_CODE ON)
endfunction()

# A shared library that exports only what its linker version script lists.
function(zyrcam_export_map target map_file)
    target_link_options(${target} PRIVATE "LINKER:--version-script=${map_file}")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${map_file}")
endfunction()
