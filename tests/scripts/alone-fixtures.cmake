# alone.cmake, run on a copy of the sources whose main.cpp has one fault,
# the FIXTURE named: it must fail it, with the words that name the fault,
# so that alone.cmake cannot pass what it is there to catch. The tests
# register one case for each expect_failure below.
#   cmake -DFIXTURE=name -DCOMPILER=g++ -DSOURCE_DIR=... -DDIRECTORY=... -DWARNINGS=-Wall,-Werror
#         -DRAND_MAX=N -P alone-fixtures.cmake
set(faults "")

# A copy of the sources with `from` in `file` (main.cpp or
# terminal_title.h) replaced by `to`, run through alone.cmake as the copy
# `copy`, which must fail saying `expected`.
function(expect_failure name copy file from to expected)
    if(NOT name STREQUAL FIXTURE)
        return()
    endif()
    set(found ON PARENT_SCOPE)
    file(READ "${SOURCE_DIR}/${file}" text)
    string(FIND "${text}" "${from}" at)
    if(at EQUAL -1)
        set(faults "${faults}  ${name}: ${file} has no \"${from}\" to change\n" PARENT_SCOPE)
        return()
    endif()
    set(sources "${DIRECTORY}/${name}/sources")
    file(REMOVE_RECURSE "${DIRECTORY}/${name}")
    file(MAKE_DIRECTORY "${sources}")
    file(COPY "${SOURCE_DIR}/main.cpp" "${SOURCE_DIR}/terminal_title.h" DESTINATION "${sources}")
    string(REPLACE "${from}" "${to}" faulty "${text}")
    file(WRITE "${sources}/${file}" "${faulty}")
    execute_process(COMMAND "${CMAKE_COMMAND}" "-DCOMPILER=${COMPILER}" "-DSOURCE_DIR=${sources}"
            "-DDIRECTORY=${DIRECTORY}/${name}/alone" "-DWARNINGS=${WARNINGS}" "-DOLD_STANDARDS=${OLD_STANDARDS}"
            "-DRAND_MAX=${RAND_MAX}" "-DCOPY=${copy}" -P "${CMAKE_CURRENT_LIST_DIR}/alone.cmake"
        RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
    string(REGEX REPLACE "[ \n]+" " " words "${out}")
    if(result EQUAL 0)
        set(faults "${faults}  ${name}: alone.cmake passed it\n" PARENT_SCOPE)
    elseif(NOT words MATCHES "${expected}")
        set(faults "${faults}  ${name}: alone.cmake failed without saying \"${expected}\":\n${out}\n" PARENT_SCOPE)
    else()
        message(STATUS "${name}: alone.cmake fails it: ${expected}")
    endif()
endfunction()

# Built only without the header.
expect_failure(a_fallback_that_does_not_build alone main.cpp "void SetConsoleTitleA(const char * /*title*/) {}"
    "void SetConsoleTitleA(const char * /*title*/) { undeclared(); }" "main.cpp alone does not build")
# The strict warnings, -Wconversion among them: time_t does not fit an unsigned.
expect_failure(a_narrowing_conversion alone main.cpp "std::srand(static_cast<unsigned>(std::time(nullptr)));"
    "std::srand(std::time(nullptr));" "main.cpp alone does not build")
expect_failure(an_unused_variable alone main.cpp "int *p = getRandom();" "int *p = getRandom();\n    int unused = 0;"
    "main.cpp alone does not build")
# Built beside the header too.
expect_failure(a_warning_beside_the_header beside-its-header main.cpp "#include \"terminal_title.h\""
    "#include \"terminal_title.h\"\nstatic int unusedBesideTheHeader = 0;" "main.cpp beside-its-header does not build")
# The report checked.
expect_failure(a_wrong_report alone main.cpp "<< *(p + i) <<" "<< *(p + i) + 1 <<"
    "main.cpp alone, built with .* reports wrongly")

# main.cpp alone needs C++11 and no more: a digit separator is C++14's.
expect_failure(a_need_for_cpp14 alone main.cpp "static int r[10];" "static int r[1'0];"
    "main.cpp alone does not build with .* -std=c\\+\\+11")
# Below C++14 beside its header, one error, that names the fix: an #error
# lets the compiler go on through the header, with more errors after it.
expect_failure(a_header_that_errors_more_than_once beside-its-header terminal_title.h
    "#include \"terminal_title.h needs C++14 or newer: compile with -std=c++17\""
    "#error \"terminal_title.h needs C++14 or newer: compile with -std=c++17\""
    "stops with [0-9]+ errors, not the one that names -std=c\\+\\+17")

if(NOT found)
    message(FATAL_ERROR "No fixture ${FIXTURE}")
endif()
if(faults)
    message(FATAL_ERROR "alone.cmake let faulty sources pass:\n${faults}")
endif()
