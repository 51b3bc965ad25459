# Checks the program's report with nothing but CMake, so that it runs on
# every host, Windows included:
#
#   cmake -DPROGRAM=static-array.exe -DRAND_MAX=32767 [-DLAUNCHER=wine] -P check-report.cmake
#
# It holds the run to the rule of a correct run in tests/support/checks.h,
# all but the generator's values, which need the C runtime's generator;
# report_script_test holds this script and that check to one table of
# faulty reports. The lines of a Windows program end with CR LF, which
# execute_process reads as LF.
if(NOT DEFINED PROGRAM OR NOT DEFINED RAND_MAX)
    message(FATAL_ERROR "usage: cmake -DPROGRAM=path -DRAND_MAX=N [-DLAUNCHER=words] -P check-report.cmake")
endif()

execute_process(COMMAND ${LAUNCHER} "${PROGRAM}" RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status STREQUAL "0")
    message(FATAL_ERROR "${PROGRAM} exited with status ${status}; standard error:\n${err}")
endif()
if(NOT err STREQUAL "")
    message(FATAL_ERROR "${PROGRAM} wrote to standard error:\n${err}")
endif()

string(REPLACE "\r\n" "\n" out "${out}")
if(NOT out MATCHES "\n$")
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
