# Writes main.cpp with "\n" in place of std::endl to OUT: the README's own
# variant, whose report reaches the system only at the last flush.
file(READ "${IN}" text)
string(REPLACE "std::endl" "\"\\n\"" text "${text}")
file(WRITE "${OUT}" "${text}")
