# macOS for the target in CMAKE_CXX_COMPILER_TARGET (aarch64-macos or
# x86_64-macos), through zig-c++ beside this file. It checks that the program
# compiles and links against macOS's own headers and CMake's Apple path is
# taken; zig links with its own linker and its own libc++, not Apple's, and
# nothing built here runs.
set(CMAKE_SYSTEM_NAME Darwin)
if(CMAKE_CXX_COMPILER_TARGET MATCHES "^aarch64")
    set(CMAKE_SYSTEM_PROCESSOR arm64)
else()
    set(CMAKE_SYSTEM_PROCESSOR x86_64)
endif()
set(CMAKE_CXX_COMPILER ${CMAKE_CURRENT_LIST_DIR}/zig-c++)
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CMAKE_CXX_COMPILER_TARGET)
