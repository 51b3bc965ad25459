// What the terminal's cases share: the part of the title that a stalled
// terminal takes in most of them, and of the close where it takes little.
#pragma once

#include <cstddef>

// ESC ] 0 ; and 6 characters.
constexpr std::size_t kPart = 10;
// The part of the close that a terminal with little room takes: ESC \ ESC.
constexpr std::size_t kPartOfTheClose = 3;
