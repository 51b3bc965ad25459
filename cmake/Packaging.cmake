# What a learner downloads, made by CPack: the Windows program in a zip and
# the native one in a tarball, both stripped, with the README, the licence
# and main.cpp, the lesson itself, and a SHA256SUMS beside them. The archives are reproducible: their
# time stamps are the commit's, not the clock's.
set(CPACK_PACKAGE_VENDOR "the static-array authors")
set(CPACK_STRIP_FILES ON)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
# A plain archive lists files in the order the file system returns them;
# one made from components lists each component's files sorted. With one
# component, every folder's entries come sorted, the same on every machine;
# CPack takes a lone component for none unless it is named here.
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL static-array)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_GENERATOR TGZ)
if(STATIC_ARRAY_WINDOWS_DIR)
    list(APPEND CPACK_GENERATOR ZIP)
endif()

# Read by cpack itself, so that they hold for every way of running it.
string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" CPACK_STATIC_ARRAY_SYSTEM)
set(CPACK_STATIC_ARRAY_WINDOWS_DIR "${STATIC_ARRAY_WINDOWS_DIR}")
set(CPACK_STATIC_ARRAY_SOURCE_DIR "${PROJECT_SOURCE_DIR}")
find_package(Git QUIET)
set(CPACK_STATIC_ARRAY_GIT "${GIT_EXECUTABLE}")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/PackageFlavour.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/PackageModes.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/PackageChecksums.cmake)

include(CPack)
