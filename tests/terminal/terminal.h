// What the terminal's cases share: the part of the title that a stalled
// terminal takes in most of them.
#pragma once

#include <cstddef>

// ESC ] 0 ; and 6 characters.
constexpr std::size_t kPart = 10;
