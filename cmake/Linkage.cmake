# A static program needs no dynamic loader, and loading the C++ runtime is
# most of what a run this short costs. Not every toolchain ships static C
# libraries, so each step down is tried at configure time.
include(CheckCXXSourceCompiles)

set(STATIC_ARRAY_LINKAGE auto CACHE STRING "auto: as static as the toolchain allows; dynamic: never static")
set_property(CACHE STATIC_ARRAY_LINKAGE PROPERTY STRINGS auto dynamic)

function(static_array_choose_linkage target)
    set(linkage dynamic)
    if(APPLE)
        # Apple supports no static program and ships no static libc: the
        # program links the system's libc and libc++, and holds so little
        # of its own that -dead_strip would take nothing out.
        set(linkage "dynamic, the system's libc and libc++, as on every Apple system")
    elseif(STATIC_ARRAY_LINKAGE STREQUAL "auto" AND NOT STATIC_ARRAY_SANITIZE AND NOT MSVC)
        set(probe "#include <iostream>\nint main() { std::cout << 1 << std::endl; }\n")
        set(CMAKE_REQUIRED_QUIET ON)
        set(CMAKE_REQUIRED_LINK_OPTIONS -static)
        check_cxx_source_compiles("${probe}" STATIC_ARRAY_LINKS_STATIC)
        set(CMAKE_REQUIRED_LINK_OPTIONS -static-libstdc++ -static-libgcc)
        check_cxx_source_compiles("${probe}" STATIC_ARRAY_LINKS_STATIC_RUNTIME)
        if(STATIC_ARRAY_LINKS_STATIC)
            set(linkage static)
            target_link_options(${target} PRIVATE -static)
        elseif(STATIC_ARRAY_LINKS_STATIC_RUNTIME)
            set(linkage "static C++ runtime, dynamic C library")
            target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
        endif()
    endif()
    if(linkage MATCHES "^static")
        # Most of a static C++ runtime is never called; leaving it out
        # means fewer pages to map at start.
        target_compile_options(${target} PRIVATE -ffunction-sections -fdata-sections)
        target_link_options(${target} PRIVATE -Wl,--gc-sections)
    endif()
    if(MSVC)
        # MSVC links its runtime as CMAKE_MSVC_RUNTIME_LIBRARY says.
        if(CMAKE_MSVC_RUNTIME_LIBRARY MATCHES "DLL")
            set(linkage "the runtime DLLs (/MD)")
        else()
            set(linkage "the static runtime (/MT)")
        endif()
    endif()
    message(STATUS "static-array links: ${linkage}")
endfunction()
