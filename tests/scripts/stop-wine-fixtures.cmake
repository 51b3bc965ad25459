# The Wine fixtures' cleanup, on stand-ins for what can outlive a server,
# in a prefix of their own whose wineserver has gone (`true` stands in for
# it): it must end a process whose environment names the prefix, and a
# Wine program working in the prefix that reads as having no environment,
# as one does in the middle of an exec; and it must leave any other program
# working there, as a shell that someone opened in it.
#   cmake -DDIRECTORY=... -P stop-wine-fixtures.cmake
cmake_minimum_required(VERSION 3.25)
set(prefix "${DIRECTORY}/prefix")
file(REMOVE_RECURSE "${DIRECTORY}")
file(MAKE_DIRECTORY "${prefix}/drive_c/windows" "${DIRECTORY}/bin")
find_program(SLEEP sleep REQUIRED)
find_program(TRUE true REQUIRED)
# A program named as Wine's loader is.
file(COPY_FILE "${SLEEP}" "${DIRECTORY}/bin/wine")
file(CHMOD "${DIRECTORY}/bin/wine" PERMISSIONS OWNER_READ OWNER_EXECUTE)

# start(variable folder program env-arguments...): program, run by env
# with those arguments for 300 s in folder, its id in variable once it is
# that program, no longer the shell or env that started it.
function(start variable folder program)
    list(JOIN ARGN " " arguments)
    execute_process(COMMAND sh -c "cd '${folder}' && exec env ${arguments} '${program}' 300 > /dev/null 2>&1 & echo $!"
        OUTPUT_VARIABLE pid OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    file(REAL_PATH "${program}" expected)
    foreach(try RANGE 500)
        execute_process(COMMAND readlink "/proc/${pid}/exe" OUTPUT_VARIABLE running OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(running STREQUAL expected)
            set(${variable} ${pid} PARENT_SCOPE)
            set_property(GLOBAL APPEND PROPERTY started ${pid})
            return()
        endif()
        execute_process(COMMAND "${CMAKE_COMMAND}" -E sleep 0.02)
    endforeach()
    get_property(started GLOBAL PROPERTY started)
    execute_process(COMMAND kill -KILL ${pid} ${started} ERROR_QUIET)
    message(FATAL_ERROR "process ${pid} was not ${program} within 10 s, but ${running}")
endfunction()
# running(variable pid): whether it runs (a zombie that init has yet to
# reap has ended).
function(running variable pid)
    set(${variable} OFF PARENT_SCOPE)
    if(EXISTS "/proc/${pid}/stat")
        file(READ "/proc/${pid}/stat" stat)
        if(NOT stat MATCHES "\\) Z ")
            set(${variable} ON PARENT_SCOPE)
        endif()
    endif()
endfunction()
# ended(variable pid): whether it has ended within 10 s, for a process that
# SIGKILL has reached is a moment dying.
function(ended variable pid)
    foreach(try RANGE 500)
        running(up ${pid})
        if(NOT up)
            set(${variable} ON PARENT_SCOPE)
            return()
        endif()
        execute_process(COMMAND "${CMAKE_COMMAND}" -E sleep 0.02)
    endforeach()
    set(${variable} OFF PARENT_SCOPE)
endfunction()

start(named "${DIRECTORY}" "${SLEEP}" "'WINEPREFIX=${prefix}'")
start(execing "${prefix}/drive_c/windows" "${DIRECTORY}/bin/wine" -i)
start(shell "${prefix}/drive_c" "${SLEEP}" -i)
execute_process(COMMAND env "WINEPREFIX=${prefix}" "${CMAKE_COMMAND}" "-DWINESERVER=${TRUE}"
    -P "${CMAKE_CURRENT_LIST_DIR}/stop-wine.cmake" RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)

set(faults "")
if(NOT result EQUAL 0)
    string(APPEND faults "\n  the cleanup failed (${result}): ${output}")
endif()
set(named_is "whose environment names the prefix")
set(execing_is "a Wine program working in the prefix with no environment")
foreach(process IN ITEMS named execing)
    ended(gone ${${process}})
    if(NOT gone)
        string(APPEND faults "\n  it left process ${${process}}, ${${process}_is}")
    endif()
endforeach()
running(up ${shell})
if(NOT up)
    string(APPEND faults "\n  it ended process ${shell}, which is no Wine program, for working in the prefix")
endif()
get_property(started GLOBAL PROPERTY started)
execute_process(COMMAND kill -KILL ${started} ERROR_QUIET)
if(faults)
    message(FATAL_ERROR "The Wine fixtures' cleanup, in ${prefix}:${faults}")
endif()
message(STATUS "The cleanup ended the prefix's two processes, and left the shell working in it")
