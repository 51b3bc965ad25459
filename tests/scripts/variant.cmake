# Writes main.cpp (IN) rewritten to OUT, as one of its variants:
#   newline     "\n" in place of std::endl: the README's own variant, whose
#               report reaches the system only at the last flush;
#   long-title  the title made long enough, at 100 characters or more,
#               that no fixed buffer of a few dozen bytes will ever hold it;
#   waiting     the README's copy that waits for Enter before it ends.
file(READ "${IN}" text)
set(before "${text}")
if(VARIANT STREQUAL "newline")
    string(REPLACE "std::endl" "\"\\n\"" text "${text}")
elseif(VARIANT STREQUAL "long-title")
    string(REGEX REPLACE "(SetConsoleTitleA\\(\"[^\"]*)\"\\)"
        "\\1: a title long enough that no fixed buffer of a few dozen bytes will ever hold it\")" text "${text}")
    string(REGEX MATCH "SetConsoleTitleA\\(\"([^\"]*)\"\\)" call "${text}")
    string(LENGTH "${CMAKE_MATCH_1}" length)
    if(length LESS 100)
        message(FATAL_ERROR "The long title is ${length} characters; the tests want 100 or more")
    endif()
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
