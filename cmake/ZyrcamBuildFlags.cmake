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
