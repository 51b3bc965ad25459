# The README's sample reports, and its experiments run in a copy of the
# sources against this tree's program, each where its tools are at hand.
set(readme_exclude)
find_program(CLANGXX clang++)
if(NOT CLANGXX)
    static_array_missing("clang++" "clang")
    list(APPEND readme_exclude "*/without_static")
endif()
if(NOT STRACE)
    list(APPEND readme_exclude "*/one_write_per_line") # skipped.strace says why
elseif(STATIC_ARRAY_SANITIZE)
    # LeakSanitizer will not run under ptrace, and says so in the output.
    list(APPEND readme_exclude "*/one_write_per_line")
endif()
static_array_tests(readme readme EXCLUDE ${readme_exclude} ARGS --source=${PROJECT_SOURCE_DIR})
