# Makes the tests' Wine prefix, then waits for the server that made it to
# go, so that the tests' own server finds the prefix free.
execute_process(COMMAND "${WINE}" wineboot --init
    OUTPUT_FILE "${PREFIX}.init.log" ERROR_FILE "${PREFIX}.init.log" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    file(READ "${PREFIX}.init.log" output)
    message(FATAL_ERROR "wine wineboot --init failed (${result}), saying:\n${output}")
endif()
execute_process(COMMAND "${WINESERVER}" --wait COMMAND_ERROR_IS_FATAL ANY)
