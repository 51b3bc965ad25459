# The summary that ends a ctest run, from the reasons that skipped cases
# recorded: sets of records, each summed up by skip-summary.cmake in a folder
# of its own under DIRECTORY, against what it must print.
#   cmake -DDIRECTORY=... -P skip-summary-cases.cmake
cmake_minimum_required(VERSION 3.25)
set(strace "strace not found; install it with: apt-get install strace")
set(tmux "tmux not found; install it with: apt-get install tmux")
set(faults "")

# Records `reasons`, a list of numbers of the variables reason_<n>, one a
# skipped case, sums them up, and holds the summary against `expected`.
function(expect_summary name expected)
    set(folder "${DIRECTORY}/${name}")
    file(REMOVE_RECURSE "${folder}")
    file(MAKE_DIRECTORY "${folder}")
    foreach(n IN LISTS ARGN)
        file(WRITE "${folder}/case-${n}" "${reason_${n}}")
    endforeach()
    execute_process(COMMAND "${CMAKE_COMMAND}" "-DDIRECTORY=${folder}"
            -P "${CMAKE_CURRENT_LIST_DIR}/skip-summary.cmake"
        OUTPUT_VARIABLE out ERROR_VARIABLE printed RESULT_VARIABLE result)
    if(NOT result EQUAL 0 OR NOT "${out}${printed}" STREQUAL "${expected}")
        set(faults "${faults}  ${name}: printed \"${out}${printed}\", not \"${expected}\"\n" PARENT_SCOPE)
    endif()
endfunction()

set(reason_1 "${strace}")
set(reason_2 "${strace}")
set(reason_3 "${tmux}")
set(header "What the skipped cases wanted:")
expect_summary(none "")
expect_summary(one "${header}\n  ${strace}\n" 1)
expect_summary(the_same_twice "${header}\n  ${strace}\n" 1 2)
expect_summary(two_a_line_each_sorted "${header}\n  ${strace}\n  ${tmux}\n" 3 1 2)

if(faults)
    message(FATAL_ERROR "The skip summary printed other than it should:\n${faults}")
endif()
message(STATUS "The skip summary: four sets of records, each summed up as it should be")
