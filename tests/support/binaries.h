// What a delivered binary must be, as objdump shows it: the Windows
// program a standalone 32-bit console program with a 64-bit clock, and any
// program stripped of its debug information.
#pragma once

#include <gtest/gtest.h>

#include <string>

// `objdump -p` of a 32-bit x86 console program that needs only DLLs that
// every Windows has.
testing::AssertionResult isStandaloneWindowsConsoleProgram(const std::string &headers);

// `objdump -p` of a Windows program whose clock has 64 bits: it imports
// msvcrt.dll's _time64, not the 32-bit time or _time32, whose clock stops at
// 2038-01-19.
testing::AssertionResult readsA64BitClock(const std::string &headers);

// `objdump -h` of a binary with no debug information left in it.
testing::AssertionResult hasNoDebugSections(const std::string &sections);
