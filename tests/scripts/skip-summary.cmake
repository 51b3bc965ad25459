# Run by ctest after the tests (CTEST_CUSTOM_POST_TEST): one line that names
# what the skipped cases of this run wanted, read from their output in LOG.
if(NOT EXISTS "${LOG}")
    return()
endif()
file(STRINGS "${LOG}" reasons REGEX "^[^\"]+; install it with: [^\"]+$")
list(REMOVE_DUPLICATES reasons)
if(reasons)
    list(JOIN reasons " | " reasons)
    message("Skipped for want of tools: ${reasons}")
endif()
