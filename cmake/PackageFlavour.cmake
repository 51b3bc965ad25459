# Read by cpack once for each generator. The zip is for Windows: the Windows
# program's tree, laid out flat, because a Windows user expects the exe next
# to its README. The tarball is the native program in the installed layout.
if(CPACK_GENERATOR STREQUAL "ZIP")
    if(NOT CPACK_STATIC_ARRAY_WINDOWS_DIR)
        message(FATAL_ERROR "The zip holds the Windows program, which needs STATIC_ARRAY_WINDOWS=ON "
                            "and the MinGW-w64 cross compiler: apt-get install g++-mingw-w64-i686")
    endif()
    set(CPACK_INSTALL_CMAKE_PROJECTS "${CPACK_STATIC_ARRAY_WINDOWS_DIR};static-array;ALL;/")
    set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-win32")
else()
    set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-${CPACK_STATIC_ARRAY_SYSTEM}")
endif()

# Every time stamp in the archives is the last commit's, unless the caller
# chose one. Zip keeps local times, so the zone is fixed too.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH} AND CPACK_STATIC_ARRAY_GIT)
    execute_process(COMMAND "${CPACK_STATIC_ARRAY_GIT}" log -1 --format=%ct
        WORKING_DIRECTORY "${CPACK_STATIC_ARRAY_SOURCE_DIR}"
        OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE result ERROR_QUIET)
    if(result EQUAL 0 AND commit_time MATCHES "^[0-9]+$")
        set(ENV{SOURCE_DATE_EPOCH} "${commit_time}")
    endif()
endif()
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    message(WARNING "No commit to take time stamps from and no SOURCE_DATE_EPOCH: "
                    "the archives carry the build's time and cannot be rebuilt byte for byte.")
endif()
set(ENV{TZ} UTC)

# Tar and zip record each file's owner, which is root only for root or under
# fakeroot: anyone else's archives are not the shared bytes.
if(CMAKE_HOST_UNIX)
    execute_process(COMMAND id -u OUTPUT_VARIABLE user OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT user STREQUAL "0")
        message(WARNING "Run as user ${user}, not as root nor under fakeroot: the archives record that user as "
                        "their files' owner, so their bytes are not everyone else's. For those: "
                        "fakeroot cmake --workflow --preset package")
    endif()
endif()
