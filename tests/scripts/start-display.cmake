# Starts Xvfb on a display that it finds free, in the background, and
# writes that display's name (":N") to DISPLAY_FILE once it takes clients,
# and its process to PID_FILE, for stop-display.cmake. Its output goes to
# DISPLAY_FILE.log: a server that held the test's output open would keep
# CTest waiting. -noreset: Xvfb would otherwise reset as its last client
# goes, and refuse the next one meanwhile.

# An Xvfb that an earlier start left running is kept: ctest --repeat runs
# this again for each run of a case, and the cleanup once.
include("${CMAKE_CURRENT_LIST_DIR}/display-process.cmake")
display_process(pid running)
if(running AND EXISTS "${DISPLAY_FILE}")
    return()
endif()
file(REMOVE "${DISPLAY_FILE}" "${PID_FILE}")
set(number_file "${DISPLAY_FILE}.number")
file(REMOVE "${number_file}")
execute_process(
    COMMAND sh -c "\"$1\" -displayfd 3 -nolisten tcp -noreset 3> \"$2\" > \"$3\" 2>&1 < /dev/null & echo $! > \"$4\""
        sh "${XVFB}" "${number_file}" "${DISPLAY_FILE}.log" "${PID_FILE}"
    COMMAND_ERROR_IS_FATAL ANY)
# Xvfb writes the number, and a newline, when it is ready.
foreach(try RANGE 1000)
    if(EXISTS "${number_file}")
        file(READ "${number_file}" number)
        if(number MATCHES "^([0-9]+)\n$")
            file(WRITE "${DISPLAY_FILE}" ":${CMAKE_MATCH_1}")
            return()
        endif()
    endif()
    execute_process(COMMAND "${CMAKE_COMMAND}" -E sleep 0.01)
endforeach()
file(READ "${DISPLAY_FILE}.log" log)
message(FATAL_ERROR "Xvfb named no display within 10 s, saying:\n${log}")
