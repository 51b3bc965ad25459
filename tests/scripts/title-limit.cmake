# main.cpp with titles of LENGTHS characters, each compiled against
# terminal_title.h with COMPILER: one of at most 1024 characters compiles,
# a longer one is refused with the stand-in's message, never built into a
# title that no terminal takes in one write.
# SYSROOT, where the build has one, is the SDK that CMake compiles against:
# a Mac's compiler inside Xcode finds none of its own.
#   cmake -DCOMPILER=g++ [-DSYSROOT=...] -DSOURCE_DIR=... -DDIRECTORY=... -DLENGTHS=1024,1025,70000 -P title-limit.cmake
set(sysroot)
if(SYSROOT)
    set(sysroot -isysroot "${SYSROOT}")
endif()
file(READ "${SOURCE_DIR}/main.cpp" lesson)
file(MAKE_DIRECTORY "${DIRECTORY}")
string(REPLACE "," ";" lengths "${LENGTHS}")
foreach(length IN LISTS lengths)
    string(REPEAT "t" ${length} title)
    string(REGEX REPLACE "SetConsoleTitleA\\(\"[^\"]*\"\\)" "SetConsoleTitleA(\"${title}\")" text "${lesson}")
    set(source "${DIRECTORY}/title-${length}.cpp")
    file(WRITE "${source}" "${text}")
    execute_process(COMMAND "${COMPILER}" ${sysroot} -std=c++17 -fsyntax-only -I "${SOURCE_DIR}" "${source}"
        RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(length LESS_EQUAL 1024 AND NOT result EQUAL 0)
        message(FATAL_ERROR "a title of ${length} characters does not compile:\n${out}")
    elseif(length GREATER 1024 AND result EQUAL 0)
        message(FATAL_ERROR "a title of ${length} characters compiles, past the limit of 1024")
    elseif(length GREATER 1024 AND NOT out MATCHES "a console title off Windows is at most 1024 characters")
        message(FATAL_ERROR "a title of ${length} characters is refused without the stand-in's message:\n${out}")
    endif()
    message(STATUS "a title of ${length} characters: as the limit says")
endforeach()
