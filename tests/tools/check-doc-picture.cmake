# Draws a picture of the docs again and compares it with the one in docs/, byte for byte, so that
# the docs show what the build draws.
#   cmake -DCROPUTIL=... -DEMULATOR=... -DPICTURE=docs/NAME.svg -DOUT=... -DARGS=a;b;c -P THIS
separate_arguments(emulator UNIX_COMMAND "${EMULATOR}")
execute_process(COMMAND ${emulator} ${CROPUTIL} ${ARGS} --svg ${OUT}
        RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
if(NOT EXISTS ${OUT})
    message(FATAL_ERROR "croputil ${ARGS} --svg drew nothing (exit status ${status})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${PICTURE} RESULT_VARIABLE differ)
if(differ)
    list(JOIN ARGS " " words)
    message(FATAL_ERROR "${PICTURE} is not what the build draws; draw it again with\n"
            "  croputil ${words} --svg ${PICTURE}")
endif()
