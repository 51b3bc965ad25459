# A static program needs no dynamic loader, and loading the C++ runtime is
# most of what a run this short costs. Not every toolchain ships static C
# libraries, so each step down is tried at configure time.
include(CheckCXXSourceCompiles)

function(static_array_choose_linkage target)
    set(probe "#include <iostream>\nint main() { std::cout << 1 << std::endl; }\n")
    set(linkage dynamic)
    if(NOT MSVC)
        set(CMAKE_REQUIRED_QUIET ON)
        set(CMAKE_REQUIRED_LINK_OPTIONS -static)
        check_cxx_source_compiles("${probe}" STATIC_ARRAY_LINKS_STATIC)
        set(CMAKE_REQUIRED_LINK_OPTIONS -static-libstdc++ -static-libgcc)
        check_cxx_source_compiles("${probe}" STATIC_ARRAY_LINKS_STATIC_RUNTIME)
        if(STATIC_ARRAY_LINKS_STATIC)
            set(linkage static)
            target_link_options(${target} PRIVATE -static)
        elseif(STATIC_ARRAY_LINKS_STATIC_RUNTIME)
            set(linkage "static C++ runtime")
            target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
        endif()
    endif()
    message(STATUS "static-array links: ${linkage}")
endfunction()
