# Stops the Xvfb that start-display.cmake started, and waits until it has
# ended. It is no child of this script, so it is watched in /proc; ended is
# a zombie too, which whoever took it in may take seconds to reap.
if(NOT EXISTS "${PID_FILE}")
    return() # it never started
endif()
file(READ "${PID_FILE}" pid)
string(STRIP "${pid}" pid)
execute_process(COMMAND kill "${pid}" RESULT_VARIABLE result ERROR_QUIET)
foreach(try RANGE 1000)
    set(state "")
    if(EXISTS "/proc/${pid}/status")
        file(STRINGS "/proc/${pid}/status" state REGEX "^State:")
    endif()
    if(NOT state OR state MATCHES "^State:[ \t]+[ZX]")
        file(REMOVE "${PID_FILE}" "${DISPLAY_FILE}")
        return()
    endif()
    execute_process(COMMAND "${CMAKE_COMMAND}" -E sleep 0.01)
endforeach()
message(FATAL_ERROR "Xvfb (process ${pid}) was still running 10 s after SIGTERM")
