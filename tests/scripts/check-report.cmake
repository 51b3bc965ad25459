# Checks the program's report with nothing but CMake, so that it runs on
# every host, Windows included:
#
#   cmake -DPROGRAM=static-array.exe -DRAND_MAX=32767 [-DLAUNCHER=wine] -P check-report.cmake
#
# It holds the run to the rule of a correct run in tests/support/report.h,
# all but the generator's values, which need the C runtime's generator;
# report_script_test holds this script and that check to one table of
# faulty reports. A Windows program, whose name ends in .exe, writes in
# text mode: each of its lines ends with CR LF, and any other program's
# with LF alone. The program runs with no controlling terminal where there
# is setsid, so that it titles none. Its report is kept beside it while it
# is read, byte by byte: execute_process and file(READ) drop each CR of a
# CR LF.
cmake_minimum_required(VERSION 3.25)
if(NOT DEFINED PROGRAM OR NOT DEFINED RAND_MAX)
    message(FATAL_ERROR "usage: cmake -DPROGRAM=path -DRAND_MAX=N [-DLAUNCHER=words] -P check-report.cmake")
endif()
include("${CMAKE_CURRENT_LIST_DIR}/detached.cmake")
detached_launcher(detached)

set(report "${PROGRAM}.report")
execute_process(COMMAND ${detached} ${LAUNCHER} "${PROGRAM}" RESULT_VARIABLE status OUTPUT_FILE "${report}"
    ERROR_VARIABLE err)
file(READ "${report}" out)
file(READ "${report}" bytes HEX)
file(REMOVE "${report}")
if(NOT status STREQUAL "0")
    message(FATAL_ERROR "${PROGRAM} exited with status ${status}; standard error:\n${err}")
endif()
if(NOT err STREQUAL "")
    message(FATAL_ERROR "${PROGRAM} wrote to standard error:\n${err}")
endif()

if(PROGRAM MATCHES "\\.[Ee][Xx][Ee]$")
    set(crlf ON)
    set(wrong_end "LF alone, not CR LF")
else()
    set(crlf OFF)
    set(wrong_end "CR LF, not LF alone")
endif()
string(REGEX MATCHALL ".." bytes "${bytes}")
set(number 0)
set(previous "")
foreach(byte IN LISTS bytes)
    if(byte STREQUAL "0a")
        math(EXPR number "${number} + 1")
        if((previous STREQUAL "0d" AND NOT crlf) OR (NOT previous STREQUAL "0d" AND crlf))
            message(FATAL_ERROR "line ${number} ends with ${wrong_end}")
        endif()
    endif()
    set(previous "${byte}")
endforeach()
if(NOT previous STREQUAL "0a")
    message(FATAL_ERROR "the report does not end with an end of line:\n${out}")
endif()

string(REGEX REPLACE "\n$" "" body "${out}")
string(REPLACE "\n" ";" lines "${body}")
list(LENGTH lines count)
if(NOT count EQUAL 20)
    message(FATAL_ERROR "expected 20 lines, got ${count}, in:\n${out}")
endif()

foreach(k RANGE 9)
    list(GET lines ${k} value)
    math(EXPR line "${k} + 1")
    if(NOT value MATCHES "^(0|[1-9][0-9]*)$")
        message(FATAL_ERROR "line ${line} is not a plain non-negative decimal number: \"${value}\"")
    endif()
    if(value GREATER RAND_MAX)
        message(FATAL_ERROR "line ${line} is ${value}, above RAND_MAX, ${RAND_MAX}")
    endif()
    math(EXPR labelled "${k} + 10")
    math(EXPR labelled_line "${k} + 11")
    list(GET lines ${labelled} text)
    set(expected "*(p + ${k}) : ${value}")
    if(NOT text STREQUAL expected)
        message(FATAL_ERROR "line ${labelled_line} is \"${text}\", expected \"${expected}\"")
    endif()
endforeach()
message(STATUS "${PROGRAM}: the report is 20 lines, and the second ten read back the first ten")
