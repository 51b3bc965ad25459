# main.cpp as a learner who has only it compiles it: copied alone into an
# empty folder, or with terminal_title.h beside it (COPY), built with
# the compiler's own default standard and WARNINGS (a comma-separated
# list), run, and its report checked. Then with each of OLD_STANDARDS
# (older than the header's C++14; a Mac's clang takes C++98 by default):
# alone, main.cpp builds from C++11 on; beside its header, it builds, or
# the compiler stops with the one error that names the fix.
#   cmake -DCOMPILER=g++ -DSOURCE_DIR=... -DDIRECTORY=... -DWARNINGS=-Wall,-Werror -DRAND_MAX=N
#         -DCOPY=alone|beside-its-header [-DOLD_STANDARDS=gnu++98,c++11] -P alone.cmake
string(REPLACE "," ";" warnings "${WARNINGS}")
string(REPLACE "," ";" old_standards "${OLD_STANDARDS}")
if(NOT warnings)
    message(FATAL_ERROR "no WARNINGS to build main.cpp with")
endif()
if(NOT COPY MATCHES "^(alone|beside-its-header)$")
    message(FATAL_ERROR "COPY is \"${COPY}\", not alone or beside-its-header")
endif()
file(REMOVE_RECURSE "${DIRECTORY}")

# Builds main.cpp in `folder` with the flags after it; `result` and `out` as execute_process gives them.
function(build_lesson folder)
    execute_process(COMMAND "${COMPILER}" ${ARGN} main.cpp -o static-array
        WORKING_DIRECTORY "${folder}" RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
    set(result "${result}" PARENT_SCOPE)
    set(out "${out}" PARENT_SCOPE)
endfunction()

function(check_report folder what)
    execute_process(COMMAND "${CMAKE_COMMAND}" "-DPROGRAM=${folder}/static-array" "-DRAND_MAX=${RAND_MAX}"
            -P "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/check-report.cmake"
        RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "main.cpp ${what}, built with ${COMPILER}, reports wrongly:\n${out}")
    endif()
endfunction()

set(copy "${COPY}")
set(folder "${DIRECTORY}/${copy}")
file(MAKE_DIRECTORY "${folder}")
file(COPY "${SOURCE_DIR}/main.cpp" DESTINATION "${folder}")
if(copy STREQUAL "beside-its-header")
    file(COPY "${SOURCE_DIR}/terminal_title.h" DESTINATION "${folder}")
endif()
build_lesson("${folder}" ${warnings})
if(NOT result EQUAL 0)
    message(FATAL_ERROR "main.cpp ${copy} does not build with ${COMPILER} and its default standard:\n${out}")
endif()
check_report("${folder}" "${copy}")
message(STATUS "main.cpp ${copy}: built with ${COMPILER}'s default standard, its report checked")
# Linked as a learner links it, dynamically, it takes its C++ runtime's
# pages from the address space: the failure line must need no more.
if(CMAKE_HOST_SYSTEM_NAME STREQUAL "Linux")
    execute_process(COMMAND "${CMAKE_COMMAND}" "-DPROGRAM=${folder}/static-array" "-DDIRECTORY=${folder}-address-space"
            -P "${CMAKE_CURRENT_LIST_DIR}/address-space.cmake"
        RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "main.cpp ${copy}, built with ${COMPILER}, loses its failure line under an "
                            "address-space limit:\n${out}")
    endif()
    string(STRIP "${out}" out)
    message("${out}")
endif()

if(copy STREQUAL "alone")
    # main.cpp alone builds from C++11 on, whichever OLD_STANDARDS are
    # given; older ones libstdc++ does not take (a Mac's libc++ may).
    file(REMOVE "${folder}/static-array")
    build_lesson("${folder}" -std=c++11 ${warnings})
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "main.cpp alone does not build with ${COMPILER} -std=c++11:\n${out}")
    endif()
    check_report("${folder}" "alone, -std=c++11")
    message(STATUS "main.cpp alone: built with -std=c++11, its report checked")
    foreach(standard IN LISTS old_standards)
        if(standard MATCHES "98$")
            build_lesson("${folder}" -std=${standard})
            if(result EQUAL 0)
                message(FATAL_ERROR "main.cpp alone builds with ${COMPILER} -std=${standard}, older than the "
                                    "C++11 that it needs, with libstdc++")
            endif()
            message(STATUS "main.cpp alone, -std=${standard}: does not build, as C++11 is its floor")
        endif()
    endforeach()
    return()
endif()

foreach(standard IN LISTS old_standards)
    file(REMOVE "${folder}/static-array")
    build_lesson("${folder}" -std=${standard})
    if(result EQUAL 0)
        check_report("${folder}" "beside its header, -std=${standard}")
        message(STATUS "main.cpp beside its header: built with -std=${standard}, its report checked")
        continue()
    endif()
    string(REGEX MATCHALL "error:[^\n]*" errors "${out}")
    list(LENGTH errors count)
    if(NOT count EQUAL 1 OR NOT errors MATCHES "-std=c\\+\\+17")
        message(FATAL_ERROR "main.cpp beside its header, with ${COMPILER} -std=${standard}, stops with "
                            "${count} errors, not the one that names -std=c++17:\n${out}")
    endif()
    message(STATUS "main.cpp beside its header, -std=${standard}: one error, naming the fix: ${errors}")
endforeach()
