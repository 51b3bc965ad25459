# A check that cannot run here: prints why, as a case that skips does, and
# records it in RECORD for the summary at the end of the run; where the tree
# requires its tools (REQUIRED), it fails instead.
#   cmake -DREASON=text -DRECORD=file [-DREQUIRED=ON] -P skip.cmake
if(REQUIRED)
    message(FATAL_ERROR "This tree requires every tool that its cases use (STATIC_ARRAY_REQUIRE_TOOLS), "
                        "and skips nothing, but: ${REASON}")
endif()
message("Skipped: ${REASON}")
file(WRITE "${RECORD}" "${REASON}")
