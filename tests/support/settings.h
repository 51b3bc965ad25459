// What the test programs are told on their command line: the program under
// test, and where the tools and directories that some cases use are.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

struct Tool;

// One build of the program, and how to start it.
struct Program {
    std::string path;                  // empty where this tree could not build it
    std::vector<std::string> launcher; // words put before the program, e.g. wine
    bool windows = false;
    const Tool *runner = nullptr; // the tool that the launcher starts, if any

    [[nodiscard]] std::vector<std::string> command(const std::vector<std::string> &arguments = {}) const;
    // Text mode on Windows turns each end of line into CR LF.
    [[nodiscard]] std::string lineEnd() const { return windows ? "\r\n" : "\n"; }
};

// A tool that some cases need; where this machine lacks it, they skip.
struct Tool {
    const char *name;
    const char *install; // what puts it in place
    std::string path;    // empty where it was not found
};

struct Settings {
    Tool strace{"strace", "apt-get install strace", ""};
    Tool tmux{"tmux", "apt-get install tmux", ""};
    Tool clang{"clang++", "apt-get install clang libclang-rt-14-dev llvm-14", ""};
    Tool objdump{"objdump", "apt-get install binutils", ""};
    Tool windowsObjdump{"the Windows cross toolchain", "apt-get install g++-mingw-w64-i686", ""};
    Tool wine{"Wine", "dpkg --add-architecture i386 && apt-get update && apt-get install wine wine32", ""};
    std::string wineRun; // runs a command against this tree's Wine prefix
    Tool valgrind{"valgrind", "apt-get install valgrind", ""};
    // Off in the sanitizer and valgrind builds, whose own system calls
    // would fill a trace, and which LeakSanitizer will not run under.
    bool traceable = true;
    bool memcheck = false; // the program is a valgrind build, run under it
    std::string packages;  // the directory that holds the packages
    std::string build;     // the build tree that made them
    std::string source;    // and its sources

    // The words that run a Windows program here.
    [[nodiscard]] std::vector<std::string> wineCommand() const { return {wineRun, wine.path}; }
    // And those that run a valgrind build under valgrind.
    [[nodiscard]] std::vector<std::string> memcheckCommand() const
    {
        return {valgrind.path, "--quiet", "--error-exitcode=99", "--leak-check=full"};
    }
};

// Set by the tests' main from its arguments.
extern Program programUnderTest;
extern Settings settings;

// What keeps a case from running here, said with how to put it in place:
// the program under test not built, or its launcher or one of `tools` (a
// null one stands for nothing) not found. Empty when everything is at hand.
std::string whatIsMissing(std::initializer_list<const Tool *> tools = {});
