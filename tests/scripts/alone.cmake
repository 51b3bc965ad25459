# main.cpp as a learner who has only it compiles it: copied alone into an
# empty folder, and then with terminal_title.h beside it, each built with
# the compiler's own default standard and WARNINGS (a comma-separated
# list), run, and its report checked.
#   cmake -DCOMPILER=g++ -DSOURCE_DIR=... -DDIRECTORY=... -DWARNINGS=-Wall,-Werror -DRAND_MAX=N -P alone.cmake
string(REPLACE "," ";" warnings "${WARNINGS}")
if(NOT warnings)
    message(FATAL_ERROR "no WARNINGS to build main.cpp with")
endif()
file(REMOVE_RECURSE "${DIRECTORY}")
foreach(copy IN ITEMS alone beside-its-header)
    set(folder "${DIRECTORY}/${copy}")
    file(MAKE_DIRECTORY "${folder}")
    file(COPY "${SOURCE_DIR}/main.cpp" DESTINATION "${folder}")
    if(copy STREQUAL "beside-its-header")
        file(COPY "${SOURCE_DIR}/terminal_title.h" DESTINATION "${folder}")
    endif()
    execute_process(COMMAND "${COMPILER}" ${warnings} main.cpp -o static-array
        WORKING_DIRECTORY "${folder}" RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "main.cpp ${copy} does not build with ${COMPILER} and its default standard:\n${out}")
    endif()
    execute_process(COMMAND "${CMAKE_COMMAND}" "-DPROGRAM=${folder}/static-array" "-DRAND_MAX=${RAND_MAX}"
            -P "${CMAKE_CURRENT_LIST_DIR}/check-report.cmake"
        RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "main.cpp ${copy}, built with ${COMPILER}, reports wrongly:\n${out}")
    endif()
    message(STATUS "main.cpp ${copy}: built with ${COMPILER}'s default standard, its report checked")
endforeach()
