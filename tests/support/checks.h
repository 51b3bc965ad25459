// What the tests of the program share: what a correct run looks like, how a
// run is traced, and what a delivered binary must be.
#pragma once

#include "support/process.h"
#include "support/settings.h"

#include <gtest/gtest.h>

#include <ctime>
#include <ostream>
#include <string>
#include <vector>

// ESC ] 0 ; title BEL: what a terminal takes as the title that the program sets.
std::string titleSequence();
// ESC \ and then the title sequence again: what closes a title that a
// terminal took only part of, whether or not that part is still open.
std::string closingSequence();

// Marks the running case skipped, with the reason, where whatIsMissing()
// has one; the case then returns at once:
//     if (skippedFor({&settings.tmux})) { return; }
bool skippedFor(std::initializer_list<const Tool *> tools = {});

// Names each case of a table of cases after its `name` field.
struct CaseName {
    template <typename Case> std::string operator()(const testing::TestParamInfo<Case> &info) const
    {
        return info.param.name;
    }
};

std::vector<std::string> splitLines(const std::string &text, const std::string &end);

// A correct run, the rule that tests/scripts/check-report.cmake holds too:
// status 0, nothing on standard error, and a report of 20 lines, each ended:
// 10 values, plain non-negative decimals up to RAND_MAX, then
// "*(p + k) : " and the same 10 values, for k from 0 to 9. Here the values
// must also be what the generator yields for a second from `from` to `to`.
testing::AssertionResult isReport(const Program &program, const std::string &out, std::time_t from,
                                  std::time_t to);
testing::AssertionResult isCorrectRun(const Program &program, const Outcome &outcome);
// Runs the program with its output in a file, and holds the run to that rule.
testing::AssertionResult reportsCorrectly(const Program &program,
                                          const std::vector<std::string> &arguments = {},
                                          Input input = Input::Empty);

// The C runtime's RAND_MAX for the program: Microsoft's, or this system's.
long long randMax(const Program &program);
// The first 10 values of the program's C runtime generator seeded with `seed`.
std::vector<long long> drawnAfterSeeding(const Program &program, std::time_t seed);

// Every write(2) of a run, as strace saw it, named by where it went.
struct Write {
    std::string to; // "stdout", "stderr" or "elsewhere"
    std::string bytes;
    bool operator==(const Write &other) const { return to == other.to && bytes == other.bytes; }
};
void PrintTo(const Write &write, std::ostream *out);

// strace, for a case that traces its runs, in a build whose runs can be
// traced; nothing in the others, whose cases run untraced.
const Tool *tracerNeeded();
// `words`, then the command of the program under test: the program run by
// another that hands it on, as sh, timeout and prlimit do.
std::vector<std::string> programAfter(std::vector<std::string> words);

// The program's command under strace, writing its trace to `trace`; the
// plain command in a build run untraced.
std::vector<std::string> tracedCommand(const std::string &trace);
std::vector<Write> tracedWrites(const std::string &trace);
// What a run should hand to the system: one write per report line.
std::vector<Write> reportWrites(const std::string &out);

// The sources as they stand, with their history, copied to `to`: every file
// that git does not ignore, so that new files count before they are
// committed too. A failure is fatal to the test.
void copySources(const std::string &from, const std::string &to);

// `objdump -p` of a 32-bit x86 console program that needs only DLLs that
// every Windows has.
testing::AssertionResult isStandaloneWindowsConsoleProgram(const std::string &headers);

// `objdump -p` of a Windows program whose clock has 64 bits: it imports
// msvcrt.dll's _time64, not the 32-bit time or _time32, whose clock stops at
// 2038-01-19.
testing::AssertionResult readsA64BitClock(const std::string &headers);

// The packages' names for this version, as the package workflow gives them:
// the Windows zip, and the tarball for a Linux machine ("x86_64").
std::string windowsPackage();
std::string linuxPackage(const std::string &machine);
// The folder that an archive unpacks into: its name less the extension.
std::string topOf(const std::string &archive);

// `objdump -h` of a binary with no debug information left in it.
testing::AssertionResult hasNoDebugSections(const std::string &sections);
