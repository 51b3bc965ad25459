# The Xvfb that start-display.cmake started, as PID_FILE names it: its
# process into `pid` (empty where there is no file), and whether it still
# runs into `running`. It is no child of the scripts, so it is read in
# /proc, where an ended one lingers as a zombie until whoever took it in
# reaps it, which may take seconds.
function(display_process pid running)
    set(${pid} "" PARENT_SCOPE)
    set(${running} OFF PARENT_SCOPE)
    if(NOT EXISTS "${PID_FILE}")
        return()
    endif()
    file(READ "${PID_FILE}" number)
    string(STRIP "${number}" number)
    set(${pid} "${number}" PARENT_SCOPE)
    set(state "")
    if(EXISTS "/proc/${number}/status")
        file(STRINGS "/proc/${number}/status" state REGEX "^(Name|State):")
    endif()
    if(state MATCHES "Name:[ \t]+Xvfb" AND NOT state MATCHES "State:[ \t]+[ZX]")
        set(${running} ON PARENT_SCOPE)
    endif()
endfunction()
