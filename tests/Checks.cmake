# The checks that CI runs besides the plain tests: the report cases against a
# sanitizer build and under valgrind, strict warnings from GCC and Clang, and
# the linters.
if(NOT STATIC_ARRAY_CHECKS)
    return()
endif()

set(translation_units ${PROJECT_SOURCE_DIR}/main.cpp)
foreach(program IN LISTS test_programs)
    get_target_property(sources ${program} SOURCES)
    list(TRANSFORM sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    list(APPEND translation_units ${sources})
endforeach()
set(formatted ${translation_units} ${CMAKE_CURRENT_SOURCE_DIR}/process.h ${CMAKE_CURRENT_SOURCE_DIR}/report_checks.h
    ${PROJECT_SOURCE_DIR}/bench/reference.c)

static_array_variant(sanitize static-array
    -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER} -DCMAKE_BUILD_TYPE=Debug -DSTATIC_ARRAY_SANITIZE=ON)
add_dependencies(report_checks sanitize-program)
static_array_native_tests(sanitize UNTRACED ARGS --program=${CMAKE_BINARY_DIR}/sanitize/static-array)

# valgrind needs a dynamic program to see the heap. Its runs take most of a
# second, so two of them never share one.
find_program(VALGRIND valgrind)
if(VALGRIND)
    static_array_variant(memcheck static-array
        -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER} -DCMAKE_BUILD_TYPE=Debug -DSTATIC_ARRAY_LINKAGE=dynamic)
    add_dependencies(report_checks memcheck-program)
    static_array_native_tests(memcheck UNTRACED
        VALGRIND ${VALGRIND}
        EXCLUDE "Report.IsTheSameForTwoRunsInOneClockSecond"
        ARGS --program=${CMAKE_BINARY_DIR}/memcheck/static-array
             --launcher=${VALGRIND} --launcher=--quiet --launcher=--error-exitcode=99
             --launcher=--leak-check=full)
else()
    static_array_missing("valgrind" "valgrind")
endif()

# main.cpp alone, as a learner compiles it, with each compiler's strict warnings.
set(strict -std=c++17 -O2 -Wall -Wextra -Wpedantic -Wconversion -Wshadow -Werror)
set(strict_compilers g++ clang++)
set(strict_compiler_packages g++ clang)
foreach(compiler package IN ZIP_LISTS strict_compilers strict_compiler_packages)
    find_program(compiler_path ${compiler} NO_CACHE)
    if(compiler_path)
        add_test(NAME warnings.${compiler}
            COMMAND ${compiler_path} ${strict} -c ${PROJECT_SOURCE_DIR}/main.cpp
                -o ${CMAKE_CURRENT_BINARY_DIR}/strict-${compiler}.o)
        set_tests_properties(warnings.${compiler} PROPERTIES LABELS lint)
    else()
        static_array_missing("${compiler}" "${package}")
    endif()
    unset(compiler_path)
endforeach()

# clang-tidy runs with each compile of this tree (CMAKE_CXX_CLANG_TIDY), and
# a finding fails the build.
if(NOT CLANG_TIDY)
    static_array_missing("clang-tidy" "clang-tidy")
endif()

find_program(CPPCHECK cppcheck)
if(CPPCHECK)
    # GoogleTest hands each case's record to its test through GetParam(),
    # which cppcheck does not follow, so it takes their fields for unused.
    add_test(NAME lint.cppcheck
        COMMAND ${CPPCHECK} --quiet --error-exitcode=1 --inline-suppr --std=c++17
            --enable=warning,style,performance,portability --library=googletest
            --suppress=missingIncludeSystem --suppress=unusedStructMember:${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp
            -I ${PROJECT_SOURCE_DIR} ${translation_units})
    set_tests_properties(lint.cppcheck PROPERTIES LABELS lint)
else()
    static_array_missing("cppcheck" "cppcheck")
endif()

find_program(CLANG_FORMAT clang-format)
if(CLANG_FORMAT)
    add_custom_target(format COMMAND ${CLANG_FORMAT} -i ${formatted} COMMENT "Formatting the sources in place")
    # A finding says how to mend it, not only where it is.
    add_test(NAME lint.clang-format
        COMMAND sh -c "\"$0\" --dry-run --Werror \"$@\" || { echo \"To fix: cmake --build ${CMAKE_BINARY_DIR} --target format\"; exit 1; }"
            ${CLANG_FORMAT} ${formatted})
    set_tests_properties(lint.clang-format PROPERTIES LABELS lint)
else()
    static_array_missing("clang-format" "clang-format")
endif()
