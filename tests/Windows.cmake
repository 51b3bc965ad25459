# The home target, the 32-bit x86 Windows console program, put through the
# same report cases under Wine, and through the report script. Without its
# toolchain or Wine, the cases are listed still and skip themselves.
if(NOT STATIC_ARRAY_WINDOWS)
    return() # switched off on purpose
endif()
if(STATIC_ARRAY_WINDOWS_DIR)
    set(windows_program ${STATIC_ARRAY_WINDOWS_DIR}/static-array.exe)
else() # the top tree has said that the toolchain is missing
    set(windows_program "")
endif()

# Wine runs against a prefix of this build tree's own, quietly and with no
# display; the console window's case, against one of its own, whose server
# it starts with the display that it gives.
function(static_array_wine_run script prefix display)
    set(WINE_PREFIX ${prefix})
    set(WINE_HOME ${prefix}-home)
    set(WINE_DISPLAY ${display})
    configure_file(${CMAKE_CURRENT_SOURCE_DIR}/scripts/wine-run.in ${CMAKE_BINARY_DIR}/${script} @ONLY
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endfunction()
set(WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
static_array_wine_run(wine-run ${WINE_PREFIX} "unset DISPLAY WAYLAND_DISPLAY")
set(wine_run ${CMAKE_BINARY_DIR}/wine-run)
set(console_prefix ${CMAKE_BINARY_DIR}/wine-console-prefix)
static_array_wine_run(wine-console-run ${console_prefix} "")
set(wine_console_run ${CMAKE_BINARY_DIR}/wine-console-run)
static_array_find_tool(XVFB)
static_array_find_tool(XWININFO)
static_array_find_tool(XDOTOOL)

# The prefix is made once per build tree, while the rest builds; one server
# stays up while the tests run, so that each run of the program starts in a
# blink.
if(WINE)
    static_array_find_tool(WINESERVER)
endif()
if(WINE AND WINESERVER)
    add_custom_command(OUTPUT ${WINE_PREFIX}/system.reg
        COMMAND ${wine_run} ${CMAKE_COMMAND} -DWINE=${WINE} -DWINESERVER=${WINESERVER} -DPREFIX=${WINE_PREFIX}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/scripts/make-wine-prefix.cmake
        DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/scripts/wine-run.in
        COMMENT "Making the tests' Wine prefix")
    add_custom_target(wine-prefix ALL DEPENDS ${WINE_PREFIX}/system.reg)
    if(XVFB AND XWININFO AND windows_program)
        add_custom_command(OUTPUT ${console_prefix}/system.reg
            COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY ${wine_console_run} ${CMAKE_COMMAND} -DWINE=${WINE} -DWINESERVER=${WINESERVER}
                -DPREFIX=${console_prefix} -P ${CMAKE_CURRENT_SOURCE_DIR}/scripts/make-wine-prefix.cmake
            DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/scripts/wine-run.in
            COMMENT "Making the Wine prefix of the console window's case")
        add_custom_target(wine-console-prefix ALL DEPENDS ${console_prefix}/system.reg)
    endif()
    add_test(NAME windows.start-wine COMMAND ${wine_run} ${CMAKE_COMMAND}
        -DWINE=${WINE} -DWINESERVER=${WINESERVER} -DPREFIX=${WINE_PREFIX}
        -P ${CMAKE_CURRENT_SOURCE_DIR}/scripts/start-wine.cmake)
    add_test(NAME windows.stop-wine COMMAND ${wine_run} ${CMAKE_COMMAND}
        -DWINESERVER=${WINESERVER} -P ${CMAKE_CURRENT_SOURCE_DIR}/scripts/stop-wine.cmake)
    set_tests_properties(windows.start-wine PROPERTIES FIXTURES_SETUP wine TIMEOUT 300 LABELS windows)
    set_tests_properties(windows.stop-wine PROPERTIES FIXTURES_CLEANUP wine LABELS windows)
    if(windows_program)
        # The Microsoft C runtime's RAND_MAX.
        add_test(NAME windows.report-script COMMAND ${CMAKE_COMMAND} "-DLAUNCHER=${wine_run};${WINE}"
            -DPROGRAM=${windows_program} -DRAND_MAX=32767 -P ${check_report})
        set_tests_properties(windows.report-script PROPERTIES FIXTURES_REQUIRED wine LABELS "windows;report")
    endif()
endif()

set(windows_args --windows --program=${windows_program} --wine-run=${wine_run})
set(console_args --wine-console-run=${wine_console_run})
# Under a file-size limit, Wine would write its prefix's own files under it too.
static_array_tests(windows report EXCLUDE "Syscalls.*" "*/over_the_file_size_limit*" ARGS ${windows_args}
    PROPERTIES FIXTURES_REQUIRED wine)
static_array_tests(windows windows EXCLUDE "ConsoleWindow.*" ARGS ${windows_args}
    PROPERTIES FIXTURES_REQUIRED wine)
# The console window's case starts a server of its own, on a prefix of its
# own, and is the longest of the run, so it starts first and waits for no
# other server.
static_array_tests(windows windows ONLY "ConsoleWindow.*" LIST windows_console_tests
    ARGS ${windows_args} ${console_args} PROPERTIES COST 1000)
