# Compares the ABI of LIBRARY with the libabigail baseline BASELINE and fails on any difference,
# compatible ones (an added function) included. Run as:
#   cmake -DABIDIFF=... -DBASELINE=... -DLIBRARY=... -P CheckAbi.cmake

foreach(var ABIDIFF BASELINE LIBRARY)
    if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
        message(FATAL_ERROR "CheckAbi: ${var} is not set")
    endif()
endforeach()

execute_process(
        COMMAND "${ABIDIFF}" --no-show-locs --fail-no-debug-info "${BASELINE}" "${LIBRARY}"
        OUTPUT_VARIABLE report
        ERROR_VARIABLE report
        RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "The ABI of ${LIBRARY} differs from ${BASELINE} (abidiff status "
            "${result}):\n${report}\nIf the change is deliberate, refresh the baseline from a Debug "
            "build:\n  cmake --preset debug && cmake --build --preset debug --target "
            "croputils_abi_baseline")
endif()
message(STATUS "ABI matches ${BASELINE}")
