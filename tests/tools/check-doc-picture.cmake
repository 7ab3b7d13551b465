# Draws a picture of the docs again and compares it with the one in docs/, so that the docs show
# what the build draws: byte for byte, but for the source line of an assertion's site
# ("{#350:feature/...}"), which moves with every edit of the library's source.
#   cmake -DCROPUTIL=... -DEMULATOR=... -DPICTURE=docs/NAME.svg -DOUT=... -DARGS=a;b;c -P THIS
separate_arguments(emulator UNIX_COMMAND "${EMULATOR}")
execute_process(COMMAND ${emulator} ${CROPUTIL} ${ARGS} --svg ${OUT}
        RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
if(NOT EXISTS ${OUT})
    message(FATAL_ERROR "croputil ${ARGS} --svg drew nothing (exit status ${status})")
endif()
file(READ ${OUT} drawn)
file(READ ${PICTURE} kept)
string(REGEX REPLACE "{#[0-9]+:" "{#LINE:" drawn "${drawn}")
string(REGEX REPLACE "{#[0-9]+:" "{#LINE:" kept "${kept}")
if(NOT drawn STREQUAL kept)
    list(JOIN ARGS " " words)
    message(FATAL_ERROR "${PICTURE} is not what the build draws; draw it again with\n"
            "  croputil ${words} --svg ${PICTURE}")
endif()
