# A tool that this machine lacks is named once, at the end of the configure,
# with what installs it, and what needs it is skipped. CI skips nothing, so
# there a missing tool is an error.

# Sets `variable` to the program's path, or to "" where it is missing.
function(static_array_find_tool variable program package)
    find_program(${variable} ${program})
    if(NOT ${variable})
        set(${variable} "" PARENT_SCOPE)
        static_array_missing("${program}" "${package}")
    endif()
endfunction()

function(static_array_missing what)
    set_property(GLOBAL APPEND PROPERTY static_array_missing "${what}")
    set_property(GLOBAL APPEND PROPERTY static_array_missing_packages ${ARGN})
endfunction()

function(static_array_report_missing)
    get_property(missing GLOBAL PROPERTY static_array_missing)
    if(NOT missing)
        return()
    endif()
    list(REMOVE_DUPLICATES missing) # a tool looked for in two places
    get_property(packages GLOBAL PROPERTY static_array_missing_packages)
    list(REMOVE_DUPLICATES packages)
    set(install "apt-get install ${packages}")
    if("wine32" IN_LIST packages)
        set(install "dpkg --add-architecture i386 && apt-get update && ${install}")
    endif()
    list(JOIN missing ", " missing)
    string(REPLACE ";" " " install "${install}")
    if(DEFINED ENV{CI})
        message(FATAL_ERROR "Not found: ${missing}; CI skips nothing. Install them with: ${install}")
    endif()
    message(STATUS "Not found: ${missing}; what needs them is skipped. To have them: ${install}")
endfunction()
