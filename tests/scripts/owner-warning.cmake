# The packages' settings, read as cpack reads them, by builders whom `id -u`
# names in USERS: only one who is not root, nor under fakeroot, is warned
# that the archives record them as their files' owner, and told what gives
# everyone's bytes. A folder of DIRECTORY's for each holds the `id` it gets.
#   cmake -DSOURCE_DIR=... -DDIRECTORY=... -DUSERS=1000,0 -P owner-warning.cmake
string(REPLACE "," ";" users "${USERS}")
set(warning "Run as user ([0-9]+), not as root nor under fakeroot")
foreach(user IN LISTS users)
    set(bin "${DIRECTORY}/user-${user}")
    file(MAKE_DIRECTORY "${bin}")
    file(WRITE "${bin}/id" "#!/bin/sh\necho ${user}\n")
    file(CHMOD "${bin}/id" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E env "PATH=${bin}:$ENV{PATH}" SOURCE_DATE_EPOCH=0
            "${CMAKE_COMMAND}" -DCPACK_GENERATOR=TGZ -DCPACK_PACKAGE_NAME=static-array
            -DCPACK_PACKAGE_VERSION=0 -DCPACK_STATIC_ARRAY_SYSTEM=linux
            -P "${SOURCE_DIR}/cmake/PackageFlavour.cmake"
        RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "the packages' settings failed for user ${user}:\n${out}")
    endif()
    string(REGEX MATCH "${warning}" warned "${out}")
    if(user STREQUAL "0" AND warned)
        message(FATAL_ERROR "root is warned as a plain user:\n${out}")
    elseif(NOT user STREQUAL "0" AND NOT CMAKE_MATCH_1 STREQUAL user)
        message(FATAL_ERROR "user ${user} is not warned that the archives record them:\n${out}")
    elseif(NOT user STREQUAL "0" AND NOT out MATCHES "fakeroot cmake --workflow --preset package")
        message(FATAL_ERROR "user ${user} is not told how to build everyone's bytes:\n${out}")
    endif()
    message(STATUS "user ${user}: warned as it should be, or not")
endforeach()
