# Every tool that the build or the tests use, each a row: its variable, what
# it is, the programs that may be it, the Debian packages that bring it, and
# which trees use it (FOR):
#   tests          every tree with the tests (STATIC_ARRAY_DEVELOPER_MODE)
#   windows        the Windows program's cross-build (STATIC_ARRAY_WINDOWS)
#   windows-tests  both: the Windows program's own cases
#   checks         the sanitizer, valgrind and lint trees (STATIC_ARRAY_CHECKS)
# FORMULAE are Homebrew's: a Mac looks only for the tools that have them.
#
#   static_array_tool(VARIABLE "what it is" FOR use [PROGRAMS names...] PACKAGES packages... [FORMULAE formulae...])
#
# static_array_find_tools() finds, in one loop, each tool that this tree
# uses, and writes the tests' table of them; a tool that is missing is named
# once, at the end of the configure, with the line that installs it, and
# what needs it is skipped; with STATIC_ARRAY_REQUIRE_TOOLS (the ci preset)
# it is an error.

option(STATIC_ARRAY_REQUIRE_TOOLS "Stop the configure where a tool that the tests use is missing, as CI does" OFF)

function(static_array_tool variable description)
    cmake_parse_arguments(arg "" "FOR" "PROGRAMS;PACKAGES;FORMULAE" ${ARGN})
    if(NOT arg_FOR MATCHES "^(tests|windows|windows-tests|checks)$")
        message(FATAL_ERROR "cmake/Tools.cmake: ${variable} is FOR \"${arg_FOR}\", not tests, windows, "
                            "windows-tests or checks")
    endif()
    set_property(GLOBAL PROPERTY static_array_tool_${variable}_description "${description}")
    set_property(GLOBAL PROPERTY static_array_tool_${variable}_for ${arg_FOR})
    set_property(GLOBAL PROPERTY static_array_tool_${variable}_programs ${arg_PROGRAMS})
    set_property(GLOBAL PROPERTY static_array_tool_${variable}_formulae ${arg_FORMULAE})
    set_property(GLOBAL PROPERTY static_array_tool_${variable}_debian ${arg_PACKAGES})
    if(APPLE)
        set_property(GLOBAL PROPERTY static_array_tool_${variable}_packages ${arg_FORMULAE})
    else()
        set_property(GLOBAL PROPERTY static_array_tool_${variable}_packages ${arg_PACKAGES})
    endif()
    set_property(GLOBAL APPEND PROPERTY static_array_tools ${variable}) # the table's tools, in order
endfunction()

# GoogleTest is a package that find_package finds, not a program.
static_array_tool(GTEST "GoogleTest, so no tests" FOR tests PACKAGES libgtest-dev FORMULAE googletest)
static_array_tool(NINJA "ninja" FOR tests PROGRAMS ninja PACKAGES ninja-build FORMULAE ninja)
static_array_tool(STRACE "strace" FOR tests PROGRAMS strace PACKAGES strace)
static_array_tool(TMUX "tmux" FOR tests PROGRAMS tmux PACKAGES tmux FORMULAE tmux)
static_array_tool(OBJDUMP "objdump" FOR tests PROGRAMS objdump PACKAGES binutils)
static_array_tool(UNZIP "unzip" FOR tests PROGRAMS unzip PACKAGES unzip)
static_array_tool(GXX "g++" FOR tests PROGRAMS g++ PACKAGES g++)
# Clang with its sanitizer runtime, and the symbolizer that names source lines.
static_array_tool(CLANGXX "clang++" FOR tests PROGRAMS clang++ PACKAGES clang libclang-rt-14-dev llvm-14)
static_array_tool(CLANG_CL "clang-cl" FOR tests PROGRAMS clang-cl clang-cl-14 PACKAGES clang)
# A display for the windows that some cases read, and what reads their names.
static_array_tool(XVFB "Xvfb" FOR tests PROGRAMS Xvfb PACKAGES xvfb)
static_array_tool(XWININFO "xwininfo" FOR tests PROGRAMS xwininfo PACKAGES x11-utils)
static_array_tool(XTERM "xterm" FOR tests PROGRAMS xterm PACKAGES xterm)
static_array_tool(MINGW_CXX "the Windows cross toolchain (so no Windows program)" FOR windows
    PROGRAMS i686-w64-mingw32-g++ PACKAGES g++-mingw-w64-i686)
static_array_tool(MINGW_OBJDUMP "the Windows cross toolchain" FOR windows-tests PROGRAMS i686-w64-mingw32-objdump
    PACKAGES g++-mingw-w64-i686)
static_array_tool(WINE "wine" FOR windows-tests PROGRAMS wine PACKAGES wine wine32)
static_array_tool(WINESERVER "wineserver" FOR windows-tests PROGRAMS wineserver PACKAGES wine)
# What types at the Windows program's console window.
static_array_tool(XDOTOOL "xdotool" FOR windows-tests PROGRAMS xdotool PACKAGES xdotool)
static_array_tool(VALGRIND "valgrind" FOR checks PROGRAMS valgrind PACKAGES valgrind)
static_array_tool(CLANG_TIDY "clang-tidy" FOR checks PROGRAMS clang-tidy PACKAGES clang-tidy)
static_array_tool(CLANG_FORMAT "clang-format" FOR checks PROGRAMS clang-format PACKAGES clang-format)
static_array_tool(CPPCHECK "cppcheck" FOR checks PROGRAMS cppcheck PACKAGES cppcheck)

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
    set(line "apt-get install -y --no-install-recommends ${packages}")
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

# Every tool that this tree uses, found into its variable ("" where it is
# missing), and written to `table` for the tests, a row a tool with tabs
# between: its variable, whether this tree found it (found, missing, or
# unused: not looked for here, with the trees that use it), its path, the
# line that installs it, what it is, and its Debian packages and Homebrew
# formulae, each a list with spaces. A Windows host's tests are the report
# script alone, which needs none.
function(static_array_find_tools table)
    set(uses)
    if(STATIC_ARRAY_DEVELOPER_MODE)
        list(APPEND uses tests)
    endif()
    if(STATIC_ARRAY_WINDOWS AND NOT CMAKE_CROSSCOMPILING)
        list(APPEND uses windows)
        if(STATIC_ARRAY_DEVELOPER_MODE)
            list(APPEND uses windows-tests)
        endif()
    endif()
    if(STATIC_ARRAY_CHECKS)
        list(APPEND uses checks)
    endif()
    get_property(tools GLOBAL PROPERTY static_array_tools)
    set(rows "")
    foreach(tool IN LISTS tools)
        get_property(used_for GLOBAL PROPERTY static_array_tool_${tool}_for)
        get_property(programs GLOBAL PROPERTY static_array_tool_${tool}_programs)
        get_property(formulae GLOBAL PROPERTY static_array_tool_${tool}_formulae)
        set(state "unused, for ${used_for} trees")
        set(path "")
        if(used_for IN_LIST uses AND programs AND NOT CMAKE_HOST_WIN32 AND (formulae OR NOT APPLE))
            static_array_find_tool(${tool})
            set(path "${${tool}}")
            set(state missing)
            if(path)
                set(state found)
            endif()
        endif()
        set(${tool} "${path}" PARENT_SCOPE)
        static_array_tool_install_line(install ${tool})
        get_property(description GLOBAL PROPERTY static_array_tool_${tool}_description)
        get_property(debian GLOBAL PROPERTY static_array_tool_${tool}_debian)
        list(JOIN debian " " debian)
        list(JOIN formulae " " formulae)
        string(APPEND rows "${tool}\t${state}\t${path}\t${install}\t${description}\t${debian}\t${formulae}\n")
    endforeach()
    file(WRITE "${table}" "${rows}")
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
