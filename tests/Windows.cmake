# The home target, the 32-bit x86 Windows console program: its report
# script under Wine, and the README's copy of it that waits for Enter, for
# the console window's case. Without its toolchain or Wine, the cases are
# listed still and skip themselves.
set(windows_program "")
set(console_args "")
if(NOT STATIC_ARRAY_WINDOWS OR NOT STATIC_ARRAY_WINDOWS_DIR)
    return() # switched off on purpose, or the top tree has said that the toolchain is missing
endif()
set(windows_program ${STATIC_ARRAY_WINDOWS_DIR}/static-array.exe)

if(WINE AND WINESERVER)
    # The Microsoft C runtime's RAND_MAX.
    add_test(NAME windows.report-script COMMAND ${CMAKE_COMMAND} "-DLAUNCHER=${wine_run};${WINE}"
        -DPROGRAM=${windows_program} -DRAND_MAX=32767 -P ${check_report})
    set_tests_properties(windows.report-script PROPERTIES FIXTURES_REQUIRED wine LABELS "windows;report")
endif()

set(waiting ${CMAKE_CURRENT_BINARY_DIR}/waiting)
static_array_variant_source(${waiting}.cpp waiting)
add_custom_command(OUTPUT ${waiting}.exe
    COMMAND ${MINGW_CXX} -std=c++17 -static ${waiting}.cpp -o ${waiting}.exe
    DEPENDS ${waiting}.cpp
    COMMENT "Building the waiting copy of the Windows program")
add_custom_target(waiting-copy ALL DEPENDS ${waiting}.exe)
set(console_args --waiting=${waiting}.exe --wine-console-run=${wine_console_run})
