# Fails when the arm64 disassembly of LIBRARY holds a fused multiply-add or multiply-subtract
# (scalar fmadd, fmsub, fnmadd, fnmsub; vector fmla, fmls). Their single rounding gives other
# results than the separately rounded product and sum the library computes on x86-64, so one of
# them means -ffp-contract=off was lost, even where a test's numbers happen to agree.
# Run as: cmake -DLIBRARY=... -DOBJDUMP=... -P FusedMultiplyAddTest.cmake

foreach(var LIBRARY OBJDUMP)
    if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
        message(FATAL_ERROR "FusedMultiplyAddTest: ${var} is not set")
    endif()
endforeach()

execute_process(
        COMMAND "${OBJDUMP}" --disassemble --no-show-raw-insn --demangle "${LIBRARY}"
        OUTPUT_VARIABLE listing
        ERROR_VARIABLE objdump_error
        RESULT_VARIABLE objdump_result)
if(NOT objdump_result EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} failed on ${LIBRARY}: ${objdump_error}")
endif()

# A listing without a single float multiply is not the library's arm64 code.
if(NOT listing MATCHES "[ \t]fmul[ \t]")
    message(FATAL_ERROR "No fmul in the disassembly of ${LIBRARY}: not an arm64 build of it?")
endif()

string(REPLACE "\n" ";" lines "${listing}")
set(function "")
set(findings "")
foreach(line IN LISTS lines)
    if(line MATCHES "^[0-9a-f]+ <(.*)>:$")
        set(function "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^ *[0-9a-f]+:[ \t]+(fmadd|fmsub|fnmadd|fnmsub|fmla|fmls)[ \t]")
        string(STRIP "${line}" instruction)
        string(APPEND findings "\n  ${function}: ${instruction}")
    endif()
endforeach()
if(NOT findings STREQUAL "")
    message(FATAL_ERROR "Fused multiply-add in ${LIBRARY} (built without -ffp-contract=off?):"
            "${findings}")
endif()
message(STATUS "No fused multiply-add in ${LIBRARY}")
