# Test of `cmake --install`: installs the build tree into a scratch prefix, then imports the package
# from where the install put it, with nothing of the build tree on the path.
#
#   cmake -DBUILD_DIR=... -DPREFIX=... -DPYTHON_DIR=<relative to the prefix> -DPYTHON=... -P InstallCheck.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
        OUTPUT_QUIET RESULT_VARIABLE installed)
if(NOT installed EQUAL 0)
    message(FATAL_ERROR "cmake --install ${BUILD_DIR} --prefix ${PREFIX} failed: ${installed}")
endif()
execute_process(
        COMMAND "${CMAKE_COMMAND}" -E env "PYTHONPATH=${PREFIX}/${PYTHON_DIR}"
                "${PYTHON}" -c "import zyrcam_croputils as zc; print(zc.__file__); print(zc.refine_out_of_bound(0, 0, (1920, 1080), zc.MRect(-8, 4, 100, 50)))"
        WORKING_DIRECTORY "${PREFIX}"  # not the build tree, which python -c would put first on the path
        OUTPUT_VARIABLE output RESULT_VARIABLE imported)
if(NOT imported EQUAL 0 OR NOT output MATCHES "^${PREFIX}/${PYTHON_DIR}/zyrcam_croputils/__init__.py\n\\{0,4-100x50\\}\n$")
    message(FATAL_ERROR "the installed package did not import and run from ${PREFIX}/${PYTHON_DIR}: ${output}")
endif()
