# Compares the defined dynamic symbols of LIBRARY (demangled, as `nm -D --defined-only -C` lists
# them) with the checked-in list EXPECTED. Run as: cmake -DLIBRARY=... -DNM=... -DEXPECTED=... -P
#
# To accept a deliberate change of the interface, regenerate the list with -DUPDATE=ON.

foreach(var LIBRARY NM EXPECTED)
    if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
        message(FATAL_ERROR "CheckExportedSymbols: ${var} is not set")
    endif()
endforeach()

execute_process(
        COMMAND "${NM}" -D --defined-only -C "${LIBRARY}"
        OUTPUT_VARIABLE nm_output
        ERROR_VARIABLE nm_error
        RESULT_VARIABLE nm_result)
if(NOT nm_result EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${LIBRARY}: ${nm_error}")
endif()

# Each line is "<address> <type> <name>"; keep the type and the name.
string(REPLACE "\n" ";" lines "${nm_output}")
set(actual)
foreach(line IN LISTS lines)
    if(line MATCHES "^[0-9a-fA-F]+ ([A-Za-z]) (.+)$")
        list(APPEND actual "${CMAKE_MATCH_1} ${CMAKE_MATCH_2}")
    endif()
endforeach()
list(SORT actual)
list(JOIN actual "\n" actual_text)
set(actual_text "${actual_text}\n")

if(UPDATE)
    file(WRITE "${EXPECTED}" "${actual_text}")
    message(STATUS "Wrote ${EXPECTED}")
    return()
endif()

file(READ "${EXPECTED}" expected_text)
if(NOT actual_text STREQUAL expected_text)
    string(REPLACE "\n" ";" expected "${expected_text}")
    set(added)
    set(removed)
    foreach(symbol IN LISTS actual)
        if(NOT symbol IN_LIST expected)
            string(APPEND added "\n  + ${symbol}")
        endif()
    endforeach()
    foreach(symbol IN LISTS expected)
        if(NOT symbol STREQUAL "" AND NOT symbol IN_LIST actual)
            string(APPEND removed "\n  - ${symbol}")
        endif()
    endforeach()
    message(FATAL_ERROR "The exported symbols of ${LIBRARY} differ from ${EXPECTED}:"
            "${added}${removed}\nIf the change is deliberate, rerun with -DUPDATE=ON.")
endif()
message(STATUS "Exported symbols match ${EXPECTED}")
