// What a correct run of the program is, and how a run is traced: the rule
// that a run is held to, the generator it draws from, and each write(2) of
// a run as strace saw it.
#pragma once

#include "support/process.h"
#include "support/settings.h"

#include <gtest/gtest.h>

#include <ctime>
#include <ostream>
#include <string>
#include <vector>

// A correct run, the rule that tests/scripts/check-report.cmake holds too:
// status 0, nothing on standard error, and a report of 20 lines, each ended,
// with CR LF where the program is a Windows program, whose C runtime
// writes text mode, and with LF alone where it is not: 10 values, plain
// non-negative decimals up to RAND_MAX, then "*(p + k) : " and the same 10
// values, for k from 0 to 9. Here the values must also be what the
// generator yields for a second from `from` to `to`.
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
const char *tracerNeeded();
// `words`, then the command of the program under test: the program run by
// another that hands it on, as sh, timeout and prlimit do.
std::vector<std::string> programAfter(std::vector<std::string> words);

// The program's command under strace, writing its trace to `trace`; the
// plain command in a build run untraced.
std::vector<std::string> tracedCommand(const std::string &trace);
std::vector<Write> tracedWrites(const std::string &trace);
// What a run should hand to the system: one write per report line.
std::vector<Write> reportWrites(const std::string &out);
