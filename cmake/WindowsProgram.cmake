# The program's home, a 32-bit x86 Windows console program, cross-built in a
# tree of its own beside the native one, so that one build can test and
# package both. Switched off, nothing looks for the cross compiler.
include(${CMAKE_CURRENT_LIST_DIR}/Variant.cmake)

option(STATIC_ARRAY_WINDOWS "Also cross-build the 32-bit Windows program, where MinGW-w64 is installed" ON)
if(STATIC_ARRAY_WINDOWS AND NOT CMAKE_CROSSCOMPILING)
    find_program(STATIC_ARRAY_MINGW_CXX i686-w64-mingw32-g++)
    if(STATIC_ARRAY_MINGW_CXX)
        set(STATIC_ARRAY_WINDOWS_DIR ${CMAKE_BINARY_DIR}/windows)
        static_array_variant(windows static-array.exe
            -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/i686-w64-mingw32.cmake -DCMAKE_BUILD_TYPE=Release)
    else()
        static_array_missing("the Windows cross toolchain (so no Windows program)" g++-mingw-w64-i686)
    endif()
endif()
