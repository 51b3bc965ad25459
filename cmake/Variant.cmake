# The program built once more, in a tree of its own under the build tree,
# with other settings: the Windows program, and the checks' sanitizer and
# valgrind builds. The target is <name>-program.
include(ExternalProject)

function(static_array_variant name program)
    ExternalProject_Add(${name}-program
        SOURCE_DIR ${PROJECT_SOURCE_DIR}
        BINARY_DIR ${CMAKE_BINARY_DIR}/${name}
        # Only the top tree cross-builds the Windows program, so an edit
        # cross-compiles main.cpp once.
        CMAKE_ARGS -DBUILD_TESTING=OFF -DSTATIC_ARRAY_WINDOWS=OFF
            -DCMAKE_COMPILE_WARNING_AS_ERROR=${CMAKE_COMPILE_WARNING_AS_ERROR} ${ARGN}
        BUILD_ALWAYS ON
        BUILD_BYPRODUCTS ${CMAKE_BINARY_DIR}/${name}/${program}
        INSTALL_COMMAND "")
endfunction()
