# The program under an address-space limit (ulimit -v, in KiB): from the
# smallest limit that lets its report through to a file, to 64 KiB above
# it, each run whose report goes to /dev/full must say why in one line on
# standard error and exit with 1, as it does with room to spare. That line
# needs no memory, which at these limits is what has run out.
#   cmake -DPROGRAM=path -DDIRECTORY=folder -P address-space.cmake
cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/detached.cmake")
detached_launcher(detached)
file(MAKE_DIRECTORY "${DIRECTORY}")
set(report "${DIRECTORY}/report")

# Runs the program under `limit` (KiB, or "unlimited") with its report to `output`.
function(run_limited limit output)
    execute_process(COMMAND ${detached} sh -c "ulimit -v \"$1\" && exec \"$2\" > \"$3\"" sh ${limit}
            "${PROGRAM}" "${output}"
        RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
    set(result "${result}" PARENT_SCOPE)
    set(errors "${errors}" PARENT_SCOPE)
endfunction()

# Whether the whole report got through under `limit`.
function(gets_through limit variable)
    run_limited(${limit} "${report}")
    set(through OFF)
    if(result STREQUAL "0" AND EXISTS "${report}")
        file(STRINGS "${report}" lines)
        list(LENGTH lines count)
        if(count EQUAL 20)
            set(through ON)
        endif()
    endif()
    set(${variable} ${through} PARENT_SCOPE)
endfunction()

run_limited(unlimited /dev/full)
set(expected "${errors}")
string(STRIP "${expected}" line)
if(NOT result STREQUAL "1" OR NOT expected MATCHES "^static-array: could not write the report: [^\n]+\n$")
    message(FATAL_ERROR "with no limit, a report to /dev/full ends with ${result}, saying:\n${errors}")
endif()

# The smallest limit that lets the report through, by halving.
set(low 64)
set(high 1048576)
gets_through(${high} through)
if(NOT through)
    message(FATAL_ERROR "the report does not get through under an address-space limit of ${high} KiB")
endif()
math(EXPR gap "${high} - ${low}")
while(gap GREATER 1)
    math(EXPR middle "(${low} + ${high}) / 2")
    gets_through(${middle} through)
    if(through)
        set(high ${middle})
    else()
        set(low ${middle})
    endif()
    math(EXPR gap "${high} - ${low}")
endwhile()

math(EXPR last "${high} + 64")
set(faults "")
foreach(limit RANGE ${high} ${last})
    run_limited(${limit} /dev/full)
    if(NOT result STREQUAL "1" OR NOT errors STREQUAL expected)
        string(APPEND faults "  at ${limit} KiB: ${result}, saying: ${errors}\n")
    endif()
endforeach()
if(faults)
    message(FATAL_ERROR "a report to /dev/full under the limits from ${high} KiB, the smallest that lets the "
                        "report through to a file, to ${last} KiB, did not end with status 1 and the line "
                        "\"${line}\":\n${faults}")
endif()
message(STATUS "from ${high} to ${last} KiB: each run said \"${line}\" and exited with 1")
