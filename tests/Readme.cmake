# The README's sample reports and its cl line, and its experiments run in a
# copy of the sources against this tree's program.
set(readme_exclude)
if(STATIC_ARRAY_SANITIZE)
    # LeakSanitizer will not run under ptrace, and says so in the output.
    list(APPEND readme_exclude "*/one_write_per_line")
endif()
static_array_tests(readme readme EXCLUDE ${readme_exclude}
    ARGS --strace=${STRACE} --clang=${CLANGXX} --clang-cl=${CLANG_CL})
