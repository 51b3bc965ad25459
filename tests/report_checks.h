// What every test of the program shares: the program under test and the tools
// the tests use, set from the command line, and what a correct run looks like.
#pragma once

#include "process.h"

#include <gtest/gtest.h>

#include <ctime>
#include <ostream>
#include <string>
#include <vector>

// One build of the program, and how to start it.
struct Program {
    std::string path;
    std::vector<std::string> launcher; // words put before the program, e.g. wine
    bool windows = false;

    [[nodiscard]] std::vector<std::string> command(const std::vector<std::string> &arguments = {}) const;
    // Text mode on Windows turns each end of line into CR LF.
    [[nodiscard]] std::string lineEnd() const { return windows ? "\r\n" : "\n"; }
};

struct Tools {
    std::string strace = "strace"; // empty where there is none
    // Off under a sanitizer or valgrind, whose own system calls would fill
    // a trace: the program then runs untraced.
    bool traceWrites = true;
    std::string tmux = "tmux";
    std::string objdump = "objdump";
    std::string windowsObjdump = "i686-w64-mingw32-objdump";
    std::string valgrind;          // set only where the program is a valgrind build
    std::vector<std::string> wine; // the words that run a Windows program
    std::string packages;          // the directory that holds the packages
    std::string build;             // the build tree that made them
    std::string source;            // and its sources
};

// Set by the tests' main from its arguments.
extern Program target;
extern Tools tools;

extern const char *const kTitle;

// Names each case of a table of cases after its `name` field.
struct CaseName {
    template <typename Case> std::string operator()(const testing::TestParamInfo<Case> &info) const
    {
        return info.param.name;
    }
};

std::vector<std::string> splitLines(const std::string &text, const std::string &end);

// The whole report: 10 value lines, then 10 labelled lines that repeat them,
// and the values are what the generator yields for a second from `from` to `to`.
testing::AssertionResult isReport(const Program &program, const std::string &out, std::time_t from,
                                  std::time_t to);

// Runs the program with its output in a file; the report must be exact, with
// nothing on standard error and status 0.
testing::AssertionResult reportsCorrectly(const Program &program,
                                          const std::vector<std::string> &arguments = {},
                                          Input input = Input::Empty);

// Every write(2) of a run, as strace saw it, named by where it went.
struct Write {
    std::string to; // "stdout", "stderr" or "elsewhere"
    std::string bytes;
    bool operator==(const Write &other) const { return to == other.to && bytes == other.bytes; }
};
void PrintTo(const Write &write, std::ostream *out);

// Whether runs are traced: there is an strace, and the build allows it.
bool tracingWrites();
// The program's command under strace, writing its trace to `trace`, with
// strace's `options` besides; the plain command where writes are not traced.
std::vector<std::string> tracedCommand(const std::string &trace,
                                       const std::vector<std::string> &options = {});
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

// `objdump -h` of a binary with no debug information left in it.
testing::AssertionResult hasNoDebugSections(const std::string &sections);
