# The packages, made from this build tree as the package workflow makes
# them, then unpacked, run and rebuilt elsewhere by package_test.
if(NOT STATIC_ARRAY_WINDOWS OR NOT WINE)
    return() # Windows.cmake has said what is missing
endif()
# The rebuild must give this tree's bytes, so the cases hold only in a tree
# built as the package workflow builds: Release, default linkage, no sanitizer.
if(NOT CMAKE_BUILD_TYPE STREQUAL "Release" OR STATIC_ARRAY_SANITIZE OR NOT STATIC_ARRAY_LINKAGE STREQUAL "auto")
    message(STATUS "No package tests: this tree does not build the programs as the package workflow does "
                   "(a Release build with STATIC_ARRAY_LINKAGE=auto and no sanitizer)")
    return()
endif()

set(packages ${CMAKE_BINARY_DIR}/packages)
add_test(NAME packages.make
    COMMAND ${CMAKE_COMMAND} -DCPACK=${CMAKE_CPACK_COMMAND} -DCONFIG=${CMAKE_BINARY_DIR}/CPackConfig.cmake
        -DDIRECTORY=${packages} -P ${CMAKE_CURRENT_SOURCE_DIR}/make-packages.cmake)
set_tests_properties(packages.make PROPERTIES FIXTURES_SETUP packages TIMEOUT 300 LABELS packages)

find_program(OBJDUMP objdump)
static_array_tests(packages package
    ARGS --packages=${packages}/out --build=${CMAKE_BINARY_DIR} --source=${PROJECT_SOURCE_DIR}
         --objdump=${OBJDUMP} --windows-objdump=${MINGW_OBJDUMP} --wine=${wine_run} --wine=${WINE}
    # The rebuild elsewhere is a whole package workflow.
    PROPERTIES TIMEOUT 600)
# The cases need two fixtures, and gtest_discover_tests writes each property
# value as one word, so they are set once CTest has read the cases.
file(CONFIGURE OUTPUT package-fixtures.cmake
    CONTENT "set_tests_properties(\${packages_package_tests} PROPERTIES FIXTURES_REQUIRED \"packages;wine\")\n"
    @ONLY)
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_CURRENT_BINARY_DIR}/package-fixtures.cmake)
