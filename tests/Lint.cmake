# The linters, and main.cpp alone compiled with each compiler's strict
# warnings, in trees with STATIC_ARRAY_CHECKS (the ci preset).
if(NOT STATIC_ARRAY_CHECKS)
    return()
endif()

set(translation_units ${PROJECT_SOURCE_DIR}/main.cpp)
foreach(program IN LISTS test_programs)
    get_target_property(sources ${program} SOURCES)
    list(TRANSFORM sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    list(APPEND translation_units ${sources})
endforeach()
file(GLOB headers ${CMAKE_CURRENT_SOURCE_DIR}/support/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*/*.h)
set(formatted ${translation_units} ${headers} ${PROJECT_SOURCE_DIR}/terminal_title.h
    ${PROJECT_SOURCE_DIR}/bench/reference.c)

# A check that is one command of a tool from the table of tools, with a
# line to print when it fails (ON_FAILURE). Where the tool is missing, the
# check is still listed, and skips itself saying what to install.
function(static_array_tool_check name tool)
    cmake_parse_arguments(arg "" "ON_FAILURE" "COMMAND" ${ARGN})
    if(${tool} AND arg_ON_FAILURE)
        add_test(NAME ${name}
            COMMAND sh -c "\"$0\" \"$@\" || { echo \"${arg_ON_FAILURE}\"; exit 1; }" ${${tool}} ${arg_COMMAND})
    elseif(${tool})
        add_test(NAME ${name} COMMAND ${${tool}} ${arg_COMMAND})
    else()
        get_property(description GLOBAL PROPERTY static_array_tool_${tool}_description)
        static_array_tool_install_line(install ${tool})
        static_array_skipping_case(${name} "${description} not found; install it with: ${install}")
    endif()
    set_tests_properties(${name} PROPERTIES LABELS lint)
endfunction()

# clang-tidy, on every source of the program and of the tests, with the
# flags that its target compiles it with. It takes seconds a source, so it
# is a target of its own, `lint`, that the build leaves out and the case
# lint.clang-tidy builds while the other cases run, first of them all.
# Each source is linted by the compile of a mirror target (CXX_CLANG_TIDY),
# whose compiler, once clang-tidy has passed the source, only preprocesses
# it (-E, which the launcher adds where clang-tidy does not see it): its
# output and header dependencies are what Ninja needs to lint again only
# what an edit touched.
if(CLANG_TIDY)
    add_custom_target(lint)
    # Ninja starts ready steps in the order that they were written, and the
    # lint ends with its last: so the concerns' sources, written last and
    # each some 6 to 13 s of one core, come first, then the support
    # library's in the order that it lists them, and none starts late.
    set(linted static-array ${test_programs})
    list(REVERSE linted)
    set(lint_commands "")
    foreach(target IN LISTS linted)
        get_target_property(sources ${target} SOURCES)
        get_target_property(directory ${target} SOURCE_DIR)
        list(FILTER sources INCLUDE REGEX "\\.cpp$")
        list(TRANSFORM sources PREPEND ${directory}/ REGEX "^[^/]")
        add_library(${target}-lint OBJECT EXCLUDE_FROM_ALL ${sources})
        foreach(property IN ITEMS INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS LINK_LIBRARIES)
            get_target_property(value ${target} ${property})
            if(value)
                set_property(TARGET ${target}-lint PROPERTY ${property} "${value}")
            endif()
        endforeach()
        set_target_properties(${target}-lint PROPERTIES CXX_CLANG_TIDY "${CLANG_TIDY};--quiet"
            CXX_COMPILER_LAUNCHER "sh;-c;\"$0\" \"$@\" -E")
        add_dependencies(lint ${target}-lint)
        get_target_property(tidy ${target}-lint CXX_CLANG_TIDY)
        get_target_property(launcher ${target}-lint CXX_COMPILER_LAUNCHER)
        string(APPEND lint_commands "${target}-lint: ${sources}\n  clang-tidy: ${tidy}\n  launcher: ${launcher}\n")
    endforeach()
    # What the lint runs on what, rewritten only when that changes.
    set(lint_record ${CMAKE_CURRENT_BINARY_DIR}/lint-commands.txt)
    file(CONFIGURE OUTPUT ${lint_record} CONTENT "${lint_commands}" @ONLY)
    add_test(NAME lint.clang-tidy
        COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target lint --parallel ${STATIC_ARRAY_JOBS})
    set_tests_properties(lint.clang-tidy PROPERTIES LABELS lint COST 10000)
    # And the lint can fail: a finding put in a copy of each kind of source
    # fails the compile that the lint runs for it, as build.ninja has it.
    # Each is a step of the lint, done again only where what it shows may
    # have changed: the lint's rules, what it runs on what, or the file.
    if(CMAKE_GENERATOR MATCHES "^Ninja")
        set(fixtures_script ${CMAKE_CURRENT_SOURCE_DIR}/scripts/lint-fixtures.cmake)
        set(shown)
        foreach(fixture_file IN ITEMS a_finding_in_the_program:main.cpp a_finding_in_its_header:terminal_title.h
                                      a_finding_in_a_support_source:tests/support/packages.cpp
                                      a_finding_in_a_concern_source:tests/report_script_test.cpp)
            string(REPLACE ":" ";" fixture_file "${fixture_file}")
            list(GET fixture_file 0 fixture)
            list(GET fixture_file 1 file)
            set(stamp ${CMAKE_CURRENT_BINARY_DIR}/lint-fixtures/${fixture}.failed-as-it-should)
            add_custom_command(OUTPUT ${stamp}
                COMMAND ${CMAKE_COMMAND} -DFIXTURE=${fixture} -DTREE=${CMAKE_BINARY_DIR} -DNINJA=${CMAKE_MAKE_PROGRAM}
                    -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DDIRECTORY=${CMAKE_CURRENT_BINARY_DIR}/tmp/lint-fixtures
                    -P ${fixtures_script}
                COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
                DEPENDS ${fixtures_script} ${PROJECT_SOURCE_DIR}/.clang-tidy ${CMAKE_CURRENT_SOURCE_DIR}/.clang-tidy
                    ${PROJECT_SOURCE_DIR}/${file} ${lint_record}
                COMMENT "Showing that the lint fails a finding in ${file}")
            list(APPEND shown ${stamp})
        endforeach()
        add_custom_target(lint-fixtures DEPENDS ${shown})
        add_dependencies(lint lint-fixtures)
    endif()
else()
    static_array_tool_check(lint.clang-tidy CLANG_TIDY) # listed, and skipped with what installs it
endif()

# main.cpp alone, as a learner compiles it, with each compiler's strict warnings.
set(strict_warnings ${static_array_strict_warnings} -Werror)
set(strict -std=c++17 -O2 ${strict_warnings})
static_array_tool_check(warnings.g++ GXX
    COMMAND ${strict} -c ${PROJECT_SOURCE_DIR}/main.cpp -o ${CMAKE_CURRENT_BINARY_DIR}/strict-g++.o)
static_array_tool_check(warnings.clang++ CLANGXX
    COMMAND ${strict} -c ${PROJECT_SOURCE_DIR}/main.cpp -o ${CMAKE_CURRENT_BINARY_DIR}/strict-clang++.o)

# main.cpp alone in an empty folder, and beside its header, with each
# compiler's default standard (clang 14's is C++14) and the same warnings,
# built and run.
list(JOIN strict_warnings "," warnings)
# Older than the header's C++14; a Mac's clang takes C++98 by default.
set(old_standards gnu++98,c++11)
foreach(compiler_name IN ITEMS GXX:g++ CLANGXX:clang++)
    string(REPLACE ":" ";" compiler_name "${compiler_name}")
    list(GET compiler_name 0 compiler)
    list(GET compiler_name 1 name)
    if(NOT ${compiler}) # where it is missing, warnings.${name} says so
        continue()
    endif()
    foreach(copy IN ITEMS alone beside-its-header)
        add_test(NAME alone.${name}.${copy} COMMAND ${CMAKE_COMMAND} -DCOMPILER=${${compiler}}
            -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DDIRECTORY=${CMAKE_CURRENT_BINARY_DIR}/tmp/alone-${name}-${copy}
            -DCOPY=${copy} -DWARNINGS=${warnings} -DOLD_STANDARDS=${old_standards} -DRAND_MAX=${rand_max}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/scripts/alone.cmake)
        set_tests_properties(alone.${name}.${copy} PROPERTIES LABELS lint)
    endforeach()
endforeach()
# And alone.cmake itself, on copies of main.cpp with a fault each: a case
# for each fixture that the script lists.
set(fixtures_script ${CMAKE_CURRENT_SOURCE_DIR}/scripts/alone-fixtures.cmake)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${fixtures_script})
file(STRINGS ${fixtures_script} fixtures REGEX "^expect_failure\\([a-z0-9_]+ ")
list(TRANSFORM fixtures REPLACE "^expect_failure\\(([a-z0-9_]+) .*" "\\1")
if(GXX)
    foreach(fixture IN LISTS fixtures)
        add_test(NAME alone.fixtures.${fixture} COMMAND ${CMAKE_COMMAND} -DFIXTURE=${fixture} -DCOMPILER=${GXX}
            -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DDIRECTORY=${CMAKE_CURRENT_BINARY_DIR}/tmp/alone-fixtures
            -DWARNINGS=${warnings} -DOLD_STANDARDS=${old_standards} -DRAND_MAX=${rand_max} -P ${fixtures_script})
        set_tests_properties(alone.fixtures.${fixture} PROPERTIES LABELS lint)
    endforeach()
endif()

# GoogleTest hands each case's record to its test through GetParam(), which
# cppcheck does not follow, so it takes their fields for unused.
static_array_tool_check(lint.cppcheck CPPCHECK
    COMMAND --quiet --error-exitcode=1 --inline-suppr --std=c++17
        --enable=warning,style,performance,portability --library=googletest
        --suppress=missingIncludeSystem --suppress=unusedStructMember:${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp
        -I ${PROJECT_SOURCE_DIR} -I ${CMAKE_CURRENT_SOURCE_DIR} ${translation_units})

# A finding says how to mend it, not only where it is.
static_array_tool_check(lint.clang-format CLANG_FORMAT
    COMMAND --dry-run --Werror ${formatted}
    ON_FAILURE "To fix: cmake --build ${CMAKE_BINARY_DIR} --target format")
if(CLANG_FORMAT)
    add_custom_target(format COMMAND ${CLANG_FORMAT} -i ${formatted} COMMENT "Formatting the sources in place")
endif()
