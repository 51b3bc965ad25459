# The checks that CI runs besides the plain tests: the report cases against a
# sanitizer build and under valgrind, strict warnings from GCC and Clang, and
# the linters. clang-tidy runs with each compile of this tree
# (CMAKE_CXX_CLANG_TIDY), and a finding fails the build.
if(NOT STATIC_ARRAY_CHECKS)
    return()
endif()

set(translation_units ${PROJECT_SOURCE_DIR}/main.cpp)
foreach(program IN LISTS test_programs)
    get_target_property(sources ${program} SOURCES)
    list(TRANSFORM sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    list(APPEND translation_units ${sources})
endforeach()
file(GLOB headers ${CMAKE_CURRENT_SOURCE_DIR}/support/*.h)
set(formatted ${translation_units} ${headers} ${PROJECT_SOURCE_DIR}/bench/reference.c)

static_array_variant(sanitize static-array
    -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER} -DCMAKE_BUILD_TYPE=Debug -DSTATIC_ARRAY_SANITIZE=ON)
static_array_native_tests(sanitize UNTRACED ARGS --program=${CMAKE_BINARY_DIR}/sanitize/static-array)

# valgrind needs a dynamic program to see the heap. Its runs take most of a
# second, so two of them never share one.
static_array_find_tool(VALGRIND valgrind valgrind)
static_array_variant(memcheck static-array
    -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER} -DCMAKE_BUILD_TYPE=Debug -DSTATIC_ARRAY_LINKAGE=dynamic)
static_array_native_tests(memcheck UNTRACED MEMCHECK
    EXCLUDE "Report.IsTheSameForTwoRunsInOneClockSecond"
    ARGS --program=${CMAKE_BINARY_DIR}/memcheck/static-array --memcheck --valgrind=${VALGRIND})

# A check that is one command of a tool, found as static_array_find_tool
# finds it into `variable`, with a line to print when it fails (ON_FAILURE).
# Where the tool is missing, the check is still listed, and skips itself
# saying what to install.
function(static_array_tool_check name variable tool package)
    cmake_parse_arguments(arg "" "ON_FAILURE" "COMMAND" ${ARGN})
    static_array_find_tool(${variable} ${tool} "${package}")
    if(${variable} AND arg_ON_FAILURE)
        add_test(NAME ${name}
            COMMAND sh -c "\"$0\" \"$@\" || { echo \"${arg_ON_FAILURE}\"; exit 1; }" ${${variable}} ${arg_COMMAND})
    elseif(${variable})
        add_test(NAME ${name} COMMAND ${${variable}} ${arg_COMMAND})
    else()
        string(REPLACE ";" " " package "${package}")
        add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -E echo "${tool} not found; install it with: apt-get install ${package}")
        set_tests_properties(${name} PROPERTIES SKIP_REGULAR_EXPRESSION "not found; install it with")
    endif()
    set_tests_properties(${name} PROPERTIES LABELS lint)
    set(${variable} "${${variable}}" PARENT_SCOPE)
endfunction()

# main.cpp alone, as a learner compiles it, with each compiler's strict warnings.
set(strict -std=c++17 -O2 -Wall -Wextra -Wpedantic -Wconversion -Wshadow -Werror)
static_array_tool_check(warnings.g++ GXX g++ g++
    COMMAND ${strict} -c ${PROJECT_SOURCE_DIR}/main.cpp -o ${CMAKE_CURRENT_BINARY_DIR}/strict-g++.o)
static_array_tool_check(warnings.clang++ CLANGXX clang++ "clang;libclang-rt-14-dev;llvm-14"
    COMMAND ${strict} -c ${PROJECT_SOURCE_DIR}/main.cpp -o ${CMAKE_CURRENT_BINARY_DIR}/strict-clang++.o)

# GoogleTest hands each case's record to its test through GetParam(), which
# cppcheck does not follow, so it takes their fields for unused.
static_array_tool_check(lint.cppcheck CPPCHECK cppcheck cppcheck
    COMMAND --quiet --error-exitcode=1 --inline-suppr --std=c++17
        --enable=warning,style,performance,portability --library=googletest
        --suppress=missingIncludeSystem --suppress=unusedStructMember:${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp
        -I ${PROJECT_SOURCE_DIR} -I ${CMAKE_CURRENT_SOURCE_DIR} ${translation_units})

# A finding says how to mend it, not only where it is.
static_array_tool_check(lint.clang-format CLANG_FORMAT clang-format clang-format
    COMMAND --dry-run --Werror ${formatted}
    ON_FAILURE "To fix: cmake --build ${CMAKE_BINARY_DIR} --target format")
if(CLANG_FORMAT)
    add_custom_target(format COMMAND ${CLANG_FORMAT} -i ${formatted} COMMENT "Formatting the sources in place")
endif()
