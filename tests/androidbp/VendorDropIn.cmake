# The vendor drop-in as docs/integrating-into-a-vendor-tree.md gives it: tools/vendor-drop-in.sh
# writes the tracked files into a new folder outside the clone, and Soong's module factories
# (soongcheck, built by android_bp_soong_factories) must accept that folder as a vendor tree would
# read it, every Android.bp in it. No build may leave Android.bp copies in the clone either (a
# build folder's copy of the tree is read by Soong, whatever the folder is named): every
# Android.bp in the clone must be tracked.
#
#   cmake -DSOURCE_DIR=<clone> -DCHECKER=<soongcheck> -DOUTPUT=<json> -P VendorDropIn.cmake
execute_process(COMMAND git -C "${SOURCE_DIR}" ls-files --others -z -- "*Android.bp" "Android.bp"
        OUTPUT_VARIABLE untracked RESULT_VARIABLE status)
string(REPLACE "\n" "" untracked "${untracked}")
if(NOT status EQUAL 0 OR NOT untracked STREQUAL "")
    string(REPLACE "\0" "\n  " untracked "${untracked}")
    message(FATAL_ERROR "Android.bp files in the clone that git does not track, which Soong would "
            "read as second definitions (a build's copy of the tree?):\n  ${untracked}")
endif()

execute_process(COMMAND mktemp -d OUTPUT_VARIABLE scratch OUTPUT_STRIP_TRAILING_WHITESPACE)
set(drop_in "${scratch}/vendor/zyrcam/croputils")
execute_process(COMMAND "${SOURCE_DIR}/tools/vendor-drop-in.sh" "${drop_in}"
        RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
    file(REMOVE_RECURSE "${scratch}")
    message(FATAL_ERROR "tools/vendor-drop-in.sh failed (${status}):\n${out}${err}")
endif()
message(STATUS "${out}")

file(GLOB_RECURSE copied RELATIVE "${drop_in}" LIST_DIRECTORIES false "${drop_in}/*")
execute_process(COMMAND git -C "${SOURCE_DIR}" ls-files OUTPUT_VARIABLE tracked)
string(REGEX REPLACE "\n$" "" tracked "${tracked}")
string(REPLACE "\n" ";" tracked "${tracked}")
set(extra ${copied})
list(REMOVE_ITEM extra ${tracked})
if(extra)
    file(REMOVE_RECURSE "${scratch}")
    message(FATAL_ERROR "the drop-in holds files that git does not track: ${extra}")
endif()

execute_process(COMMAND "${CHECKER}" -source-dir "${drop_in}" -output "${OUTPUT}"
        RESULT_VARIABLE status)
file(REMOVE_RECURSE "${scratch}")
if(NOT status EQUAL 0)
    message(FATAL_ERROR "Soong rejected the Android.bp files of the drop-in")
endif()
