# Writes main.cpp (IN) rewritten to OUT, as one of its variants:
#   newline     "\n" in place of std::endl: the README's own variant, whose
#               report reaches the system only at the last flush;
#   long-title  TITLE as the console title.
file(READ "${IN}" text)
if(VARIANT STREQUAL "newline")
    string(REPLACE "std::endl" "\"\\n\"" text "${text}")
elseif(VARIANT STREQUAL "long-title")
    string(REGEX REPLACE "SetConsoleTitleA\\(\"[^\"]*\"\\)" "SetConsoleTitleA(\"${TITLE}\")" text "${text}")
else()
    message(FATAL_ERROR "No variant ${VARIANT}")
endif()
file(WRITE "${OUT}" "${text}")
