# The tools' C++ sources follow the project's .clang-format: clang-format --dry-run --Werror over
# the C++ files of tools/ that git tracks (every one under tools/ without git). Prints
# "SKIPPED: ..." where clang-format is missing, which the test takes as a skip.
# -DSOURCE_DIR=... -DCLANG_FORMAT=... (empty when not found) -DGIT=...
if(NOT CLANG_FORMAT)
    message("SKIPPED: clang-format not found (Debian's clang-format); the tools' format is not checked")
    return()
endif()
set(files "")
if(GIT)
    execute_process(COMMAND "${GIT}" ls-files -- "tools/*.cpp" "tools/*.h"
                    WORKING_DIRECTORY "${SOURCE_DIR}" OUTPUT_VARIABLE listed RESULT_VARIABLE status
                    ERROR_QUIET)
    if(status EQUAL 0 AND listed)
        string(REPLACE "\n" ";" files "${listed}")
        list(FILTER files EXCLUDE REGEX "^$")
    endif()
endif()
if(NOT files)
    file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/tools/*.cpp"
         "${SOURCE_DIR}/tools/*.h")
endif()
list(LENGTH files count)
if(count EQUAL 0)
    message(FATAL_ERROR "no C++ files found under ${SOURCE_DIR}/tools")
endif()
execute_process(COMMAND "${CLANG_FORMAT}" --dry-run --Werror ${files}
                WORKING_DIRECTORY "${SOURCE_DIR}" RESULT_VARIABLE status ERROR_VARIABLE problems)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${problems}\nThe files above differ from .clang-format: run "
            "clang-format -i on them (from ${SOURCE_DIR}).")
endif()
message("${count} files of tools/ follow .clang-format")
