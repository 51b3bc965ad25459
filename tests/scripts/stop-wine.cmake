# Stops this prefix's Wine server, and its helpers with it, and waits until it
# has gone, so that a fixture started next gets a server of its own. No
# server is as good as a stopped one: --kill then says 1.
execute_process(COMMAND "${WINESERVER}" --kill RESULT_VARIABLE result ERROR_VARIABLE output)
if(NOT result EQUAL 0 AND NOT result EQUAL 1)
    message(FATAL_ERROR "wineserver --kill failed (${result}): ${output}")
endif()
execute_process(COMMAND "${WINESERVER}" --wait RESULT_VARIABLE result ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "wineserver --wait failed (${result}): ${output}")
endif()
