# Once the README's install line has run, every Debian package that
# cmake/Tools.cmake names for a tool is installed: a name that is no package,
# or not the one the install line brings (ninja for ninja-build), fails here
# rather than in the line that a missing tool's configure prints.
#   cmake -P .ci/tool-packages.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/Tools.cmake)
get_property(tools GLOBAL PROPERTY static_array_tools)
set(faults "")
set(checked 0)
foreach(tool IN LISTS tools)
    get_property(packages GLOBAL PROPERTY static_array_tool_${tool}_packages)
    foreach(package IN LISTS packages)
        execute_process(COMMAND dpkg-query --show "--showformat=\${db:Status-Status}" ${package}
            OUTPUT_VARIABLE status RESULT_VARIABLE result ERROR_QUIET)
        if(NOT result EQUAL 0 OR NOT status STREQUAL "installed")
            string(APPEND faults "  ${tool}: ${package} is not an installed package\n")
        endif()
        math(EXPR checked "${checked} + 1")
    endforeach()
endforeach()
if(faults)
    message(FATAL_ERROR "cmake/Tools.cmake names packages that the README's install line did not install:\n"
                        "${faults}")
endif()
message(STATUS "cmake/Tools.cmake: its ${checked} package names are installed packages")
