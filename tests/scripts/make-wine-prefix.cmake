# Makes the tests' Wine prefix, then stops the server that made it, so that
# the tests' own server finds the prefix free. Stopped, not waited for: it
# would stay for seconds with the helpers that it started, and it saves the
# registry as it stops.
execute_process(COMMAND "${WINE}" wineboot --init
    OUTPUT_FILE "${PREFIX}.init.log" ERROR_FILE "${PREFIX}.init.log" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    file(READ "${PREFIX}.init.log" output)
    message(FATAL_ERROR "wine wineboot --init failed (${result}), saying:\n${output}")
endif()
include("${CMAKE_CURRENT_LIST_DIR}/stop-wine.cmake")
file(TOUCH "${PREFIX}.made")
