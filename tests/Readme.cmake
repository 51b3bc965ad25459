# The README's sample reports and its cl line, and its experiments run in a
# copy of the sources against this tree's program.
set(readme_exclude)
if(STATIC_ARRAY_SANITIZE)
    # LeakSanitizer will not run under ptrace, and says so in the output.
    list(APPEND readme_exclude "*/one_write_per_line")
endif()
# The Windows experiments run the Windows program under the tests' Wine,
# where this tree has the Windows program at all.
set(readme_properties)
if(NOT STATIC_ARRAY_WINDOWS)
    list(APPEND readme_exclude "*/*_on_windows")
elseif(WINE)
    set(readme_properties FIXTURES_REQUIRED wine)
endif()
static_array_tests(readme readme EXCLUDE ${readme_exclude}
    ARGS --build=${CMAKE_BINARY_DIR} --wine-run=${wine_run}
    PROPERTIES ${readme_properties})
