# A check that cannot run here: prints why, as a case that skips does, and
# records it in RECORD for the summary at the end of the run.
#   cmake -DREASON=text -DRECORD=file -P skip.cmake
message("${REASON}")
file(WRITE "${RECORD}" "${REASON}")
