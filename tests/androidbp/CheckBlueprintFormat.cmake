# Every Android.bp of the tree parses with Blueprint's own parser and is formatted as Blueprint's
# formatter formats it: bpfmt exits 0 and its diff is empty.
#
#   cmake -DBPFMT=<bpfmt> -DSOURCE_DIR=<tree> -P CheckBlueprintFormat.cmake

if(NOT BPFMT)
    message(FATAL_ERROR "bpfmt not found: install Debian's blueprint-tools package")
endif()
file(GLOB_RECURSE blueprints RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*/Android.bp")
list(FILTER blueprints EXCLUDE REGEX "^build[^/]*/")
if(EXISTS "${SOURCE_DIR}/Android.bp")
    list(APPEND blueprints Android.bp)
endif()
if(NOT blueprints)
    message(FATAL_ERROR "no Android.bp under ${SOURCE_DIR}")
endif()
list(SORT blueprints)
execute_process(COMMAND "${BPFMT}" -d ${blueprints}
        WORKING_DIRECTORY "${SOURCE_DIR}"
        RESULT_VARIABLE result
        OUTPUT_VARIABLE diff
        ERROR_VARIABLE errors)
if(NOT result EQUAL 0 OR NOT errors STREQUAL "" OR NOT diff STREQUAL "")
    message(FATAL_ERROR "bpfmt (exit ${result}) ${errors}${diff}"
            "Format with: bpfmt -w <file> (from the source tree)")
endif()
list(LENGTH blueprints count)
message(STATUS "${count} Android.bp files parse and are formatted as bpfmt formats them")
