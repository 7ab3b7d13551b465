# Debian's header-only libraries (nlohmann-json3-dev, libcli11-dev) for the WebAssembly build.
# Their own package files point at /usr/include, which an Emscripten compile must not search (it
# holds the host's C library); each library's folder is linked into a folder of its own instead.
function(zyrcam_host_header_target target folder)
    if(TARGET ${target})
        return()
    endif()
    set(root "${CMAKE_BINARY_DIR}/wasm-host-headers/${folder}")
    if(NOT EXISTS "/usr/include/${folder}")
        message(FATAL_ERROR "/usr/include/${folder} not found: install the Debian package that "
                "holds it (cmake/debian-packages.sh)")
    endif()
    file(MAKE_DIRECTORY "${root}")
    file(CREATE_LINK "/usr/include/${folder}" "${root}/${folder}" SYMBOLIC)
    add_library(${target} INTERFACE IMPORTED GLOBAL)
    set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${root}")
endfunction()
