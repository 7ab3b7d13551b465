# Runs croputil with ARGS (joined with '|') and checks: exit status STATUS; the last line of standard
# output equal to LAST_LINE (a regular expression when it is ".*"), or standard output empty when
# LAST_LINE is not given; standard error matching the regular expression STDERR when given, and
# not matching STDERR_LACKS when given.
# FORKS: the run needs fork(). ZYRCAM_TEST_NO_FORK means what it means to the C++ tests
# (tests/support/ForkAvailability.h): unset, empty or "0" is fork() working, anything else not.
set(no_fork "$ENV{ZYRCAM_TEST_NO_FORK}")
if(FORKS AND NOT no_fork STREQUAL "" AND NOT no_fork STREQUAL "0")
    message("croputil test skipped: needs fork()")
    return()
endif()
# The arguments come joined with '|', which none of them holds.
string(REPLACE "|" ";" ARGS "${ARGS}")
# EMULATOR: the cross build's CMAKE_CROSSCOMPILING_EMULATOR (empty on the host).
execute_process(COMMAND ${EMULATOR} "${CROPUTIL}" ${ARGS}
        RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(failures "")
if(NOT status STREQUAL STATUS)
    string(APPEND failures "exit status ${status}, expected ${STATUS}\n")
endif()
if(LAST_LINE STREQUAL "")
    if(NOT out STREQUAL "")
        string(APPEND failures "standard output should be empty\n")
    endif()
elseif(NOT LAST_LINE STREQUAL ".*")
    string(REGEX REPLACE "\n$" "" trimmed "${out}")
    string(REGEX REPLACE "^.*\n" "" last "${trimmed}")
    if(NOT last STREQUAL LAST_LINE)
        string(APPEND failures "last line '${last}', expected '${LAST_LINE}'\n")
    endif()
endif()
if(NOT STDERR STREQUAL "")
    string(REPLACE "\n" " " flat_err "${err}")
    if(NOT flat_err MATCHES "${STDERR}")
        string(APPEND failures "standard error does not match '${STDERR}'\n")
    endif()
endif()
if(NOT STDERR_LACKS STREQUAL "")
    string(REPLACE "\n" " " flat_err "${err}")
    if(flat_err MATCHES "${STDERR_LACKS}")
        string(APPEND failures "standard error matches '${STDERR_LACKS}'\n")
    endif()
endif()
if(NOT failures STREQUAL "")
    message(FATAL_ERROR "croputil ${ARGS}\n${failures}--- stdout:\n${out}--- stderr:\n${err}")
endif()
