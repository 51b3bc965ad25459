# The program's home, a 32-bit x86 Windows console program, cross-built in a
# tree of its own beside the native one, so that one build can test and
# package both. On by default where the cross compiler is installed.
include(${CMAKE_CURRENT_LIST_DIR}/Variant.cmake)

find_program(STATIC_ARRAY_MINGW_CXX i686-w64-mingw32-g++)
if(STATIC_ARRAY_MINGW_CXX)
    set(default ON)
else()
    set(default OFF)
endif()
option(STATIC_ARRAY_WINDOWS "Also cross-build the 32-bit Windows program (needs MinGW-w64)" ${default})
unset(default)

if(STATIC_ARRAY_WINDOWS AND NOT CMAKE_CROSSCOMPILING)
    if(NOT STATIC_ARRAY_MINGW_CXX)
        message(FATAL_ERROR "The Windows program needs the MinGW-w64 cross compiler: apt-get install g++-mingw-w64-i686")
    endif()
    set(STATIC_ARRAY_WINDOWS_DIR ${CMAKE_BINARY_DIR}/windows)
    static_array_variant(windows static-array.exe
        -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/i686-w64-mingw32.cmake -DCMAKE_BUILD_TYPE=Release)
endif()
