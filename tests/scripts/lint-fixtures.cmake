# The lint itself, on a copy of the sources with one finding put in the
# file that FIXTURE names: the compile that the lint target runs for that
# file (its mirror's, with the project's .clang-tidy files and the lint's
# own launcher), read from the tree's build.ninja, must fail, naming the
# finding. So a .clang-tidy without its WarningsAsErrors, a launcher that
# loses clang-tidy's status, or a program or a concern left out of the
# lint's mirrors fails here, as no finding in the real sources would show.
#   cmake -DFIXTURE=name -DTREE=build-tree -DNINJA=ninja -DSOURCE_DIR=... -DDIRECTORY=... -P lint-fixtures.cmake
cmake_minimum_required(VERSION 3.25)

# Each fixture: the file that gets the finding, the source whose lint
# compile reads it (a header is linted through what includes it), and
# whether the finding is added to the file or replaces it: clang-tidy
# takes seconds over a concern's source, for GoogleTest's headers, and the
# finding alone goes through the same compile, checks and launcher.
set(a_finding_in_the_program main.cpp main.cpp added)
set(a_finding_in_its_header terminal_title.h main.cpp added)
set(a_finding_in_a_support_source tests/support/packages.cpp tests/support/packages.cpp added)
set(a_finding_in_a_concern_source tests/report_script_test.cpp tests/report_script_test.cpp alone)
if(NOT DEFINED ${FIXTURE})
    message(FATAL_ERROR "No fixture ${FIXTURE}")
endif()
list(GET ${FIXTURE} 0 file)
list(GET ${FIXTURE} 1 linted)
list(GET ${FIXTURE} 2 placed)

set(copy "${DIRECTORY}/${FIXTURE}/sources")
set(work "${DIRECTORY}/${FIXTURE}/tree")
file(REMOVE_RECURSE "${DIRECTORY}/${FIXTURE}")
file(MAKE_DIRECTORY "${copy}" "${work}")
file(GLOB entries LIST_DIRECTORIES true "${SOURCE_DIR}/*" "${SOURCE_DIR}/.clang-*")
list(FILTER entries EXCLUDE REGEX "/(out|build[^/]*|\\.git)$")
file(COPY ${entries} DESTINATION "${copy}")
# A null pointer written as 0, which modernize-use-nullptr finds.
set(finding "inline int *unlinted() { return 0; }\n")
file(READ "${copy}/${file}" text)
if(placed STREQUAL "alone")
    set(faulty "${finding}")
elseif(file MATCHES "\\.h$")
    string(REPLACE "namespace terminal_title {\n" "namespace terminal_title {\n\n${finding}" faulty "${text}")
else()
    set(faulty "${text}\n${finding}")
endif()
if(faulty STREQUAL text)
    message(FATAL_ERROR "${file} has nowhere to put the finding")
endif()
file(WRITE "${copy}/${file}" "${faulty}")

execute_process(COMMAND "${NINJA}" -C "${TREE}" -t commands lint OUTPUT_VARIABLE commands COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE ";" "\\;" commands "${commands}")
string(REPLACE "\n" ";" commands "${commands}")
set(lint_command "")
foreach(command IN LISTS commands)
    if(command MATCHES "--tidy=" AND command MATCHES "--source=${SOURCE_DIR}/${linted} ")
        set(lint_command "${command}")
    endif()
endforeach()
if(NOT lint_command)
    message(FATAL_ERROR "the lint target runs clang-tidy on no ${linted}: its target is not among the lint's "
                        "mirrors (tests/Lint.cmake)")
endif()
string(REPLACE "${SOURCE_DIR}/" "${copy}/" lint_command "${lint_command}")
if(NOT lint_command MATCHES " -o ([^ ]+)")
    message(FATAL_ERROR "no object in the lint's command: ${lint_command}")
endif()
get_filename_component(object_folder "${work}/${CMAKE_MATCH_1}" DIRECTORY)
file(MAKE_DIRECTORY "${object_folder}")
execute_process(COMMAND sh -c "${lint_command}" WORKING_DIRECTORY "${work}"
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(result EQUAL 0)
    message(FATAL_ERROR "the lint's compile of ${linted} passed a finding in ${file}:\n${lint_command}\n${out}")
endif()
if(NOT out MATCHES "${copy}/${file}:[0-9]+:[0-9]+: error: use nullptr \\[modernize-use-nullptr,-warnings-as-errors\\]")
    message(FATAL_ERROR "the lint's compile of ${linted} failed, but not on the finding in ${file}:\n${out}")
endif()
message(STATUS "the lint fails the finding in ${file}, as an error")
