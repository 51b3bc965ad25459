# Every build of the program that one configure makes. The native program is
# CMakeLists.txt's own target, static-array. The others are the program built
# once more, each in a tree of its own under the build tree, with other
# settings; the target is <name>-program:
#   windows   the 32-bit x86 Windows console program, cross-built with
#             MinGW-w64 (STATIC_ARRAY_WINDOWS), which the tests run under
#             Wine and the zip carries;
#   sanitize  everything built with AddressSanitizer and UBSan, and
#   memcheck  a dynamic Debug build, for valgrind (both STATIC_ARRAY_CHECKS).
include(ExternalProject)

function(static_array_variant name program)
    ExternalProject_Add(${name}-program
        SOURCE_DIR ${PROJECT_SOURCE_DIR}
        BINARY_DIR ${CMAKE_BINARY_DIR}/${name}
        # Only the top tree cross-builds the Windows program, so an edit
        # cross-compiles main.cpp once.
        CMAKE_ARGS -DSTATIC_ARRAY_DEVELOPER_MODE=OFF -DSTATIC_ARRAY_WINDOWS=OFF
            -DCMAKE_COMPILE_WARNING_AS_ERROR=${CMAKE_COMPILE_WARNING_AS_ERROR} ${ARGN}
        BUILD_ALWAYS ON
        BUILD_BYPRODUCTS ${CMAKE_BINARY_DIR}/${name}/${program}
        INSTALL_COMMAND "")
endfunction()

# On Windows the native program is the Windows program.
if(STATIC_ARRAY_WINDOWS AND NOT CMAKE_CROSSCOMPILING AND NOT CMAKE_HOST_WIN32)
    if(MINGW_CXX)
        set(STATIC_ARRAY_WINDOWS_DIR ${CMAKE_BINARY_DIR}/windows)
        static_array_variant(windows static-array.exe
            -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/i686-w64-mingw32.cmake -DCMAKE_BUILD_TYPE=Release)
    endif()
endif()

if(STATIC_ARRAY_CHECKS AND NOT CMAKE_HOST_WIN32)
    set(STATIC_ARRAY_SANITIZE_PROGRAM ${CMAKE_BINARY_DIR}/sanitize/static-array)
    static_array_variant(sanitize static-array
        -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER} -DCMAKE_BUILD_TYPE=Debug -DSTATIC_ARRAY_SANITIZE=ON)
    # valgrind needs a dynamic program to see the heap.
    set(STATIC_ARRAY_MEMCHECK_PROGRAM ${CMAKE_BINARY_DIR}/memcheck/static-array)
    static_array_variant(memcheck static-array
        -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER} -DCMAKE_BUILD_TYPE=Debug -DSTATIC_ARRAY_LINKAGE=dynamic)
endif()
