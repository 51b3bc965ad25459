# Every tool that the build or the tests look for, each named once with the
# Debian packages that bring it. A tool that is missing is named once, at the
# end of the configure, with the line that installs it, and what needs it is
# skipped; with STATIC_ARRAY_REQUIRE_TOOLS (the ci preset) it is an error.
#
#   static_array_tool(VARIABLE "what it is" PROGRAMS names... PACKAGES packages... [FORMULAE formulae...])
#
# FORMULAE are Homebrew's, for the tools that a Mac's build and tests use.

option(STATIC_ARRAY_REQUIRE_TOOLS "Stop the configure where a tool that the tests use is missing, as CI does" OFF)

function(static_array_tool variable description)
    cmake_parse_arguments(arg "" "" "PROGRAMS;PACKAGES;FORMULAE" ${ARGN})
    set_property(GLOBAL PROPERTY static_array_tool_${variable}_description "${description}")
    set_property(GLOBAL PROPERTY static_array_tool_${variable}_programs ${arg_PROGRAMS})
    if(APPLE)
        set_property(GLOBAL PROPERTY static_array_tool_${variable}_packages ${arg_FORMULAE})
    else()
        set_property(GLOBAL PROPERTY static_array_tool_${variable}_packages ${arg_PACKAGES})
    endif()
    set_property(GLOBAL APPEND PROPERTY static_array_tools ${variable}) # the table's tools, in order
endfunction()

static_array_tool(GTEST "GoogleTest, so no tests" PACKAGES libgtest-dev FORMULAE googletest)
static_array_tool(NINJA "ninja" PROGRAMS ninja PACKAGES ninja-build FORMULAE ninja)
static_array_tool(STRACE "strace" PROGRAMS strace PACKAGES strace)
static_array_tool(TMUX "tmux" PROGRAMS tmux PACKAGES tmux FORMULAE tmux)
static_array_tool(OBJDUMP "objdump" PROGRAMS objdump PACKAGES binutils)
static_array_tool(UNZIP "unzip" PROGRAMS unzip PACKAGES unzip)
static_array_tool(GXX "g++" PROGRAMS g++ PACKAGES g++)
# Clang with its sanitizer runtime, and the symbolizer that names source lines.
static_array_tool(CLANGXX "clang++" PROGRAMS clang++ PACKAGES clang libclang-rt-14-dev llvm-14)
static_array_tool(CLANG_CL "clang-cl" PROGRAMS clang-cl clang-cl-14 PACKAGES clang)
static_array_tool(MINGW_CXX "the Windows cross toolchain (so no Windows program)"
    PROGRAMS i686-w64-mingw32-g++ PACKAGES g++-mingw-w64-i686)
static_array_tool(MINGW_OBJDUMP "the Windows cross toolchain" PROGRAMS i686-w64-mingw32-objdump
    PACKAGES g++-mingw-w64-i686)
static_array_tool(WINE "wine" PROGRAMS wine PACKAGES wine wine32)
static_array_tool(WINESERVER "wineserver" PROGRAMS wineserver PACKAGES wine)
# A display for Wine's console window, what reads its windows' names, and
# what types at them.
static_array_tool(XVFB "Xvfb" PROGRAMS Xvfb PACKAGES xvfb)
static_array_tool(XWININFO "xwininfo" PROGRAMS xwininfo PACKAGES x11-utils)
static_array_tool(XDOTOOL "xdotool" PROGRAMS xdotool PACKAGES xdotool)
static_array_tool(VALGRIND "valgrind" PROGRAMS valgrind PACKAGES valgrind)
static_array_tool(CLANG_TIDY "clang-tidy" PROGRAMS clang-tidy PACKAGES clang-tidy)
static_array_tool(CLANG_FORMAT "clang-format" PROGRAMS clang-format PACKAGES clang-format)
static_array_tool(CPPCHECK "cppcheck" PROGRAMS cppcheck PACKAGES cppcheck)

# The line that installs `packages`, into `variable`: Homebrew's on a Mac,
# Debian's elsewhere. wine32 is a package of the i386 architecture, which
# dpkg must be told of first.
function(static_array_install_line variable)
    list(REMOVE_DUPLICATES ARGN)
    list(JOIN ARGN " " packages)
    if(APPLE)
        set(${variable} "brew install ${packages}" PARENT_SCOPE)
        return()
    endif()
    set(line "apt-get install ${packages}")
    if("wine32" IN_LIST ARGN)
        set(line "dpkg --add-architecture i386 && apt-get update && ${line}")
    endif()
    set(${variable} "${line}" PARENT_SCOPE)
endfunction()

# The line that installs the tool, into `variable`.
function(static_array_tool_install_line variable tool)
    get_property(packages GLOBAL PROPERTY static_array_tool_${tool}_packages)
    static_array_install_line(line ${packages})
    set(${variable} "${line}" PARENT_SCOPE)
endfunction()

# Sets `variable` to the tool's path, or to "" where it is missing.
function(static_array_find_tool variable)
    get_property(programs GLOBAL PROPERTY static_array_tool_${variable}_programs)
    if(NOT programs)
        message(FATAL_ERROR "No tool ${variable} in cmake/Tools.cmake")
    endif()
    find_program(${variable} NAMES ${programs})
    if(NOT ${variable})
        set(${variable} "" PARENT_SCOPE)
        static_array_missing(${variable})
    endif()
endfunction()

# Ninja, where it is the generator and nothing has named its program yet:
# called before project(), where CMake would otherwise stop with a message
# that names nothing to install. Visual Studio brings its own on Windows.
function(static_array_require_ninja)
    if(NOT CMAKE_GENERATOR MATCHES "^Ninja" OR CMAKE_MAKE_PROGRAM OR CMAKE_HOST_WIN32)
        return()
    endif()
    static_array_find_tool(NINJA)
    if(NOT NINJA)
        static_array_tool_install_line(install NINJA)
        message(FATAL_ERROR "Not found: ninja, which the ${CMAKE_GENERATOR} generator of this configure builds "
                            "with. Install it with: ${install}")
    endif()
endfunction()

function(static_array_missing tool)
    set_property(GLOBAL APPEND PROPERTY static_array_missing ${tool})
endfunction()

function(static_array_report_missing)
    get_property(missing GLOBAL PROPERTY static_array_missing)
    if(NOT missing)
        return()
    endif()
    list(REMOVE_DUPLICATES missing) # a tool looked for in two places
    set(names)
    set(packages)
    foreach(tool IN LISTS missing)
        get_property(description GLOBAL PROPERTY static_array_tool_${tool}_description)
        get_property(tool_packages GLOBAL PROPERTY static_array_tool_${tool}_packages)
        list(APPEND names "${description}")
        list(APPEND packages ${tool_packages})
    endforeach()
    list(REMOVE_DUPLICATES names)
    list(JOIN names ", " names)
    static_array_install_line(install ${packages})
    if(STATIC_ARRAY_REQUIRE_TOOLS)
        message(FATAL_ERROR "Not found: ${names}; this build skips nothing (STATIC_ARRAY_REQUIRE_TOOLS). "
                            "Install them with: ${install}")
    endif()
    message(STATUS "Not found: ${names}; what needs them is skipped. To have them: ${install}")
endfunction()
