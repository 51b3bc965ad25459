# Run by ctest after the tests (CTEST_CUSTOM_POST_TEST): what the skipped
# cases of this run wanted, a tool or a system a line, from the reasons that each
# recorded in DIRECTORY, which ctest empties before the tests
# (CTEST_CUSTOM_PRE_TEST).
file(GLOB records "${DIRECTORY}/*")
set(reasons)
foreach(record IN LISTS records)
    file(READ "${record}" reason)
    string(REPLACE ";" "%3B" reason "${reason}") # a list's separator, in "...; install it with: ..."
    list(APPEND reasons "${reason}")
endforeach()
if(NOT reasons)
    return()
endif()
list(REMOVE_DUPLICATES reasons)
list(SORT reasons)
set(text "What the skipped cases wanted:")
foreach(reason IN LISTS reasons)
    string(REPLACE "%3B" ";" reason "${reason}")
    string(APPEND text "\n  ${reason}")
endforeach()
message("${text}")
