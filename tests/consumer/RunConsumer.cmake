# Run by the croputils_consumer test: install BUILD_DIR into WORK_DIR/prefix, then build and run
# PROJECT_DIR's programs (the library, and the platform headers' libraries) through
# find_package(ZyrcamCropUtils) and through pkg-config.
file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "failed (${status}): ${ARGN}\n${out}\n${err}")
    endif()
    set(out "${out}" PARENT_SCOPE)
endfunction()

run(${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}")

# CMake package.
run(${CMAKE_COMMAND} -S "${PROJECT_DIR}" -B "${WORK_DIR}/cmake-build" -G "${GENERATOR}"
    "-DCMAKE_PREFIX_PATH=${prefix}" "-DCMAKE_CXX_COMPILER=${CXX}")
run(${CMAKE_COMMAND} --build "${WORK_DIR}/cmake-build")
run("${WORK_DIR}/cmake-build/croputils_consumer")
message(STATUS "CMake package consumer: ${out}")
run("${WORK_DIR}/cmake-build/platform_consumer")
message(STATUS "CMake package, platform headers: ${out}")
run("${WORK_DIR}/cmake-build/liblog_consumer")
message(STATUS "CMake package, Android::log: ${out}")

# pkg-config, the way a Makefile would call it.
find_program(PKG_CONFIG pkg-config REQUIRED)
set(ENV{PKG_CONFIG_PATH} "")
file(GLOB_RECURSE pc_files "${prefix}/*/zyrcam-croputils.pc")
list(LENGTH pc_files found)
if(NOT found EQUAL 1)
    message(FATAL_ERROR "expected one installed zyrcam-croputils.pc, found: ${pc_files}")
endif()
get_filename_component(pc_dir "${pc_files}" DIRECTORY)
set(ENV{PKG_CONFIG_PATH} "${pc_dir}")
run("${PKG_CONFIG}" --variable=libdir zyrcam-croputils)
string(STRIP "${out}" libdir)
file(REAL_PATH "${libdir}" libdir)
file(REAL_PATH "${prefix}" real_prefix)
if(NOT IS_DIRECTORY "${libdir}" OR NOT libdir MATCHES "^${real_prefix}/")
    message(FATAL_ERROR "pkg-config's libdir '${libdir}' is not the installed library directory")
endif()
file(MAKE_DIRECTORY "${WORK_DIR}/pkg-config-build")
run(make -C "${PROJECT_DIR}" -f pkg-config.mk "CXX=${CXX}" "OUT=${WORK_DIR}/pkg-config-build"
    "PKG_CONFIG=${PKG_CONFIG}" --no-print-directory)
run("${WORK_DIR}/pkg-config-build/croputils_consumer")
message(STATUS "pkg-config consumer: ${out}")
run("${WORK_DIR}/pkg-config-build/platform_consumer")
message(STATUS "pkg-config, platform headers: ${out}")
run("${WORK_DIR}/pkg-config-build/liblog_consumer")
message(STATUS "pkg-config, liblog: ${out}")
