# The packages, made from this build tree as the package workflow makes
# them, then unpacked, run and rebuilt elsewhere by package_test. The
# rebuild must give this tree's bytes, so the cases hold only in a tree
# built as the package workflow builds: Release, default linkage, no sanitizer.
# Who is warned that their archives are not everyone's bytes, in any tree.
if(CMAKE_HOST_UNIX)
    add_test(NAME packages.WarnsAPlainUserOnly COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
        -DDIRECTORY=${CMAKE_CURRENT_BINARY_DIR}/tmp/owner-warning -DUSERS=1000,0
        -P ${CMAKE_CURRENT_SOURCE_DIR}/scripts/owner-warning.cmake)
    set_tests_properties(packages.WarnsAPlainUserOnly PROPERTIES LABELS packages)
endif()

set(package_tests OFF)
if(NOT CMAKE_BUILD_TYPE STREQUAL "Release" OR STATIC_ARRAY_SANITIZE OR NOT STATIC_ARRAY_LINKAGE STREQUAL "auto")
    message(STATUS "No package tests: this tree does not build the programs as the package workflow does "
                   "(a Release build with STATIC_ARRAY_LINKAGE=auto and no sanitizer)")
    return()
endif()

set(packages ${CMAKE_BINARY_DIR}/packages)
add_test(NAME packages.make
    COMMAND ${CMAKE_COMMAND} -DCPACK=${CMAKE_CPACK_COMMAND} -DCONFIG=${CMAKE_BINARY_DIR}/CPackConfig.cmake
        -DDIRECTORY=${packages} -P ${CMAKE_CURRENT_SOURCE_DIR}/scripts/make-packages.cmake)
set_tests_properties(packages.make PROPERTIES FIXTURES_SETUP packages TIMEOUT 300 LABELS packages)
# What the packages' cases made, this tree's packages and the copy that
# made them again, goes once they are done.
add_test(NAME packages.remove COMMAND ${CMAKE_COMMAND} -E rm -rf ${packages})
add_test(NAME packages.remove-copy COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/reproduced)
set_tests_properties(packages.remove PROPERTIES FIXTURES_CLEANUP packages LABELS packages)
set_tests_properties(packages.remove-copy PROPERTIES FIXTURES_CLEANUP reproduced LABELS packages)

# Without the Windows program, this tree makes the tarball alone, and the
# package workflow's bytes are not its own.
set(package_exclude)
if(NOT STATIC_ARRAY_WINDOWS)
    set(package_exclude "Packages/Delivery.*/windows_zip" "Archives/*/windows_zip" "Reproducible.*")
endif()
set(package_tests ON)
