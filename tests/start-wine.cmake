# Keeps one Wine server running until the cleanup test stops it, and makes
# the prefix when the build tree has none yet. Wine's own output goes to a log:
# its daemons would otherwise hold the test's output open.
set(log "${PREFIX}.log")
file(MAKE_DIRECTORY "${PREFIX}")
execute_process(COMMAND "${WINESERVER}" --persistent
    OUTPUT_FILE "${log}" ERROR_FILE "${log}" RESULT_VARIABLE result)
if(result EQUAL 0 AND NOT EXISTS "${PREFIX}/system.reg")
    execute_process(COMMAND "${WINE}" wineboot --init
        OUTPUT_FILE "${log}" ERROR_FILE "${log}" RESULT_VARIABLE result)
endif()
if(NOT result EQUAL 0)
    file(READ "${log}" output)
    message(FATAL_ERROR "Wine did not start (${result}):\n${output}")
endif()
