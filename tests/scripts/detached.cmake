# The words to put before a program that a script runs, so that it has no
# controlling terminal and titles none, whatever terminal runs the tests:
# setsid's new session, where there is a setsid (util-linux's, on Linux).
function(detached_launcher variable)
    find_program(SETSID setsid)
    if(SETSID)
        set(${variable} "${SETSID};--wait" PARENT_SCOPE)
    else()
        set(${variable} "" PARENT_SCOPE)
    endif()
endfunction()
