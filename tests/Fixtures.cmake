# The fixtures that cases of any concern may require, each a setup and the
# cleanup that undoes it (a row of tests/CMakeLists.txt names them in
# FIXTURES), each defined where its tools are; a case whose tool is missing
# skips, saying so.
#   display       Xvfb's display, named in ${display_file}, for a case that
#                 opens windows (support/display.h)
#   wine          the tests' Wine prefix's server, with its helpers up
#   wine-console  the console window's own server, on a copy of that
#                 prefix, whose desktop is on the display
# Each setup keeps what an earlier one left running (ctest --repeat runs it
# for each run of a case, and the cleanup once), and each cleanup waits
# until what it stops has gone.

if(XVFB)
    set(display_pid ${display_file}.pid)
    add_test(NAME fixture.start-display COMMAND ${CMAKE_COMMAND} -DXVFB=${XVFB} -DDISPLAY_FILE=${display_file}
        -DPID_FILE=${display_pid} -P ${CMAKE_CURRENT_SOURCE_DIR}/scripts/start-display.cmake)
    add_test(NAME fixture.stop-display COMMAND ${CMAKE_COMMAND} -DDISPLAY_FILE=${display_file}
        -DPID_FILE=${display_pid} -P ${CMAKE_CURRENT_SOURCE_DIR}/scripts/stop-display.cmake)
    set_tests_properties(fixture.start-display PROPERTIES FIXTURES_SETUP display LABELS fixture)
    set_tests_properties(fixture.stop-display PROPERTIES FIXTURES_CLEANUP display LABELS fixture)
    if(XWININFO)
        # The setup replaces an Xvfb that died and left its files.
        add_test(NAME fixture.display-replaces-a-dead-server COMMAND ${CMAKE_COMMAND} -DXVFB=${XVFB}
            -DXWININFO=${XWININFO} -DDIRECTORY=${CMAKE_CURRENT_BINARY_DIR}/tmp/display-restart
            -P ${CMAKE_CURRENT_SOURCE_DIR}/scripts/display-restart.cmake)
        set_tests_properties(fixture.display-replaces-a-dead-server PROPERTIES LABELS fixture)
    endif()
endif()

# Wine runs against a prefix of this build tree's own, quietly and with no
# display; the console window's case, against one of its own, whose server
# has its desktop on the display.
function(static_array_wine_run script prefix display)
    set(WINE_PREFIX ${prefix})
    set(WINE_HOME ${prefix}-home)
    set(WINE_DISPLAY ${display})
    configure_file(${CMAKE_CURRENT_SOURCE_DIR}/scripts/wine-run.in ${CMAKE_BINARY_DIR}/${script} @ONLY
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endfunction()
set(wine_prefix ${CMAKE_BINARY_DIR}/wine-prefix)
set(wine_run ${CMAKE_BINARY_DIR}/wine-run)
set(console_prefix ${CMAKE_BINARY_DIR}/wine-console-prefix)
set(wine_console_run ${CMAKE_BINARY_DIR}/wine-console-run)
if(NOT WINE OR NOT WINESERVER)
    return()
endif()
static_array_wine_run(wine-run ${wine_prefix} "unset DISPLAY WAYLAND_DISPLAY")
static_array_wine_run(wine-console-run ${console_prefix} "")

# The prefix is made once per build tree, while the rest builds, and the
# console window's is a copy of it; one server stays up for each while the
# tests run, so that each run of the program starts in a blink.
add_custom_command(OUTPUT ${wine_prefix}.made
    COMMAND ${wine_run} ${CMAKE_COMMAND} -DWINE=${WINE} -DWINESERVER=${WINESERVER} -DPREFIX=${wine_prefix}
        -P ${CMAKE_CURRENT_SOURCE_DIR}/scripts/make-wine-prefix.cmake
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/scripts/wine-run.in ${CMAKE_CURRENT_SOURCE_DIR}/scripts/make-wine-prefix.cmake
        ${CMAKE_CURRENT_SOURCE_DIR}/scripts/stop-wine.cmake
    COMMENT "Making the tests' Wine prefix")
add_custom_target(wine-prefix ALL DEPENDS ${wine_prefix}.made)
add_test(NAME fixture.start-wine COMMAND ${wine_run} ${CMAKE_COMMAND}
    -DWINE=${WINE} -DWINESERVER=${WINESERVER} -DPREFIX=${wine_prefix}
    -P ${CMAKE_CURRENT_SOURCE_DIR}/scripts/start-wine.cmake)
add_test(NAME fixture.stop-wine COMMAND ${wine_run} ${CMAKE_COMMAND}
    -DWINESERVER=${WINESERVER} -P ${CMAKE_CURRENT_SOURCE_DIR}/scripts/stop-wine.cmake)
set_tests_properties(fixture.start-wine PROPERTIES FIXTURES_SETUP wine TIMEOUT 300 LABELS fixture)
set_tests_properties(fixture.stop-wine PROPERTIES FIXTURES_CLEANUP wine LABELS fixture)
# And that cleanup ends what outlived a server, and only that.
add_test(NAME fixture.stop-wine-ends-what-outlived-the-server COMMAND ${CMAKE_COMMAND}
    -DDIRECTORY=${CMAKE_CURRENT_BINARY_DIR}/tmp/stop-wine-fixtures -P ${CMAKE_CURRENT_SOURCE_DIR}/scripts/stop-wine-fixtures.cmake)
set_tests_properties(fixture.stop-wine-ends-what-outlived-the-server PROPERTIES LABELS fixture)

if(NOT XVFB)
    return()
endif()
add_custom_command(OUTPUT ${console_prefix}.made
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${console_prefix}
    COMMAND cp -R -P ${wine_prefix} ${console_prefix}
    COMMAND ${CMAKE_COMMAND} -E touch ${console_prefix}.made
    DEPENDS ${wine_prefix}.made
    COMMENT "Copying the tests' Wine prefix for the console window's server")
add_custom_target(wine-console-prefix ALL DEPENDS ${console_prefix}.made)
# make, unlike Ninja, builds another target's output only through the target.
add_dependencies(wine-console-prefix wine-prefix)
add_test(NAME fixture.start-wine-console COMMAND ${wine_console_run} ${CMAKE_COMMAND}
    -DWINE=${WINE} -DWINESERVER=${WINESERVER} -DPREFIX=${console_prefix} -DDISPLAY_FILE=${display_file}
    -P ${CMAKE_CURRENT_SOURCE_DIR}/scripts/start-wine.cmake)
add_test(NAME fixture.stop-wine-console COMMAND ${wine_console_run} ${CMAKE_COMMAND}
    -DWINESERVER=${WINESERVER} -P ${CMAKE_CURRENT_SOURCE_DIR}/scripts/stop-wine.cmake)
set_tests_properties(fixture.start-wine-console PROPERTIES FIXTURES_SETUP wine-console
    FIXTURES_REQUIRED display TIMEOUT 300 LABELS fixture)
# The server's desktop goes before its display does.
set_tests_properties(fixture.stop-wine-console PROPERTIES FIXTURES_CLEANUP wine-console
    FIXTURES_REQUIRED display LABELS fixture)
