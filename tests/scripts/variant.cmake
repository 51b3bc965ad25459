# Writes main.cpp (IN) rewritten to OUT, as one of its variants:
#   newline     "\n" in place of std::endl: the README's own variant, whose
#               report reaches the system only at the last flush;
#   long-title  TITLE as the console title;
#   waiting     the README's copy that waits for Enter before it ends.
file(READ "${IN}" text)
set(before "${text}")
if(VARIANT STREQUAL "newline")
    string(REPLACE "std::endl" "\"\\n\"" text "${text}")
elseif(VARIANT STREQUAL "long-title")
    string(REGEX REPLACE "SetConsoleTitleA\\(\"[^\"]*\"\\)" "SetConsoleTitleA(\"${TITLE}\")" text "${text}")
elseif(VARIANT STREQUAL "waiting")
    set(wait "    std::cin.get(); // the title stays until Enter\n")
    string(REPLACE "\n    return 0;\n" "\n${wait}    return 0;\n" text "${text}")
else()
    message(FATAL_ERROR "No variant ${VARIANT}")
endif()
if(text STREQUAL before)
    message(FATAL_ERROR "${IN} has nothing that the ${VARIANT} variant rewrites")
endif()
file(WRITE "${OUT}" "${text}")
