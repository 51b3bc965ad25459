# Keeps one Wine server running until the cleanup test stops it, with the
# prefix made and Wine's own helper processes (services.exe, explorer.exe and
# the rest) already up, so that no test pays for their start or sees them in
# its trace. A server that is already up for this prefix is kept. Wine's own
# output goes to logs: its daemons would otherwise hold the test's output open.
file(MAKE_DIRECTORY "${PREFIX}")

# wineserver exits with 2, silently, when another server holds the prefix's lock.
execute_process(COMMAND "${WINESERVER}" --persistent
    OUTPUT_FILE "${PREFIX}.server.log" ERROR_FILE "${PREFIX}.server.log" RESULT_VARIABLE result)
if(NOT result EQUAL 0 AND NOT result EQUAL 2)
    file(READ "${PREFIX}.server.log" output)
    message(FATAL_ERROR "wineserver --persistent failed (${result}), saying:\n${output}")
endif()

# A server for a desktop on a display: the one that start-display.cmake
# named in DISPLAY_FILE. The desktop that wineboot starts ends a second
# after wineboot; a program that starts by then keeps it, and one that
# starts later starts a desktop of its own.
if(DISPLAY_FILE)
    file(READ "${DISPLAY_FILE}" display)
    set(ENV{DISPLAY} "${display}")
endif()

# Makes the prefix where there is none, and starts the helpers where they are not running.
execute_process(COMMAND "${WINE}" wineboot
    OUTPUT_FILE "${PREFIX}.boot.log" ERROR_FILE "${PREFIX}.boot.log" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    file(READ "${PREFIX}.boot.log" output)
    message(FATAL_ERROR "wine wineboot failed (${result}), saying:\n${output}")
endif()
