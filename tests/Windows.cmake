# The home target, the 32-bit x86 Windows console program, put through the
# same report cases under Wine.
if(NOT STATIC_ARRAY_WINDOWS)
    return() # switched off on purpose
endif()
find_program(MINGW_OBJDUMP i686-w64-mingw32-objdump)
find_program(WINE wine)
find_program(WINESERVER wineserver)
if(NOT STATIC_ARRAY_WINDOWS_DIR OR NOT MINGW_OBJDUMP)
    static_array_missing("Windows cross toolchain" "g++-mingw-w64-i686")
    return()
endif()
if(NOT WINE OR NOT WINESERVER)
    static_array_missing("Wine" "wine wine32 (after dpkg --add-architecture i386 and apt-get update)")
    return()
endif()
add_dependencies(report_checks windows-program)

# Wine runs against a prefix of this build tree's own, quietly and with no display.
set(WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
configure_file(wine-run.in ${CMAKE_BINARY_DIR}/wine-run @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(wine_run ${CMAKE_BINARY_DIR}/wine-run)

# The prefix is made once per build tree; one server stays up while the tests
# run, so that each run of the program starts in a blink.
add_test(NAME windows.start-wine COMMAND ${wine_run} ${CMAKE_COMMAND}
    -DWINE=${WINE} -DWINESERVER=${WINESERVER} -DPREFIX=${WINE_PREFIX} -P ${CMAKE_CURRENT_SOURCE_DIR}/start-wine.cmake)
add_test(NAME windows.stop-wine COMMAND ${wine_run} ${CMAKE_COMMAND}
    -DWINESERVER=${WINESERVER} -P ${CMAKE_CURRENT_SOURCE_DIR}/stop-wine.cmake)
set_tests_properties(windows.start-wine PROPERTIES FIXTURES_SETUP wine TIMEOUT 300 LABELS windows)
set_tests_properties(windows.stop-wine PROPERTIES FIXTURES_CLEANUP wine LABELS windows)

set(windows_args --windows --program=${STATIC_ARRAY_WINDOWS_DIR}/static-array.exe
    --windows-objdump=${MINGW_OBJDUMP} --launcher=${wine_run} --launcher=${WINE})
static_array_tests(windows report EXCLUDE "Syscalls.*" ARGS ${windows_args} PROPERTIES FIXTURES_REQUIRED wine)
static_array_tests(windows windows ARGS ${windows_args} PROPERTIES FIXTURES_REQUIRED wine)
