# Compiles each test source of SOURCE's tests/ in a Linux tree (TREE, configured with
# CMAKE_EXPORT_COMPILE_COMMANDS) once more, with the same flags, for TARGET
# against macOS's own headers through COMPILER (zig-c++), with GoogleTest's
# headers from GTEST (a folder that holds gtest/ and gmock/ alone, so that
# no other Linux header is seen), side by side with NINJA. Objects go to OUT.
#   cmake -DSOURCE=... -DTREE=... -DTARGET=aarch64-macos -DCOMPILER=... -DGTEST=... -DNINJA=... -DOUT=...
#         -P test-sources.cmake
file(READ "${TREE}/compile_commands.json" commands)
string(JSON count LENGTH "${commands}")
math(EXPR last "${count} - 1")
# One Ninja rule a source, so that they compile side by side.
set(rules "rule compile\n  command = $command\n  description = $source for ${TARGET}\n")
set(compiled 0)
foreach(i RANGE ${last})
    string(JSON source GET "${commands}" ${i} file)
    string(JSON command GET "${commands}" ${i} command)
    string(FIND "${source}" "${SOURCE}/tests/" in_tests)
    if(NOT in_tests EQUAL 0)
        continue()
    endif()
    get_filename_component(name "${source}" NAME)
    set(object "${OUT}/${TARGET}/${i}-${name}.o")
    # The Linux compiler's word, then its flags, the object named anew.
    string(FIND "${command}" " " flags_at)
    string(SUBSTRING "${command}" ${flags_at} -1 flags)
    set(command "\"${COMPILER}\" --target=${TARGET} -isystem \"${GTEST}\"${flags}")
    string(REGEX REPLACE " -o [^ ]+ " " -o \"${object}\" " command "${command}")
    string(REPLACE "$" "$$" command "${command}")
    string(APPEND rules "build ${object}: compile\n  command = ${command}\n  source = ${name}\n")
    math(EXPR compiled "${compiled} + 1")
endforeach()
if(compiled EQUAL 0)
    message(FATAL_ERROR "${TREE}/compile_commands.json names no test source")
endif()
file(WRITE "${OUT}/${TARGET}.ninja" "${rules}")
execute_process(COMMAND "${NINJA}" -C "${OUT}" -f "${TARGET}.ninja" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "The tests do not compile for ${TARGET} against macOS's headers")
endif()
message(STATUS "${TARGET}: ${compiled} test sources compile against macOS's headers")
