// What the test programs are told on their command line: the program under
// test, and where the directories that some cases use are; and the tools,
// from the build's table of them.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

// One build of the program, and how to start it.
struct Program {
    std::string path;                  // empty where this tree could not build it
    std::vector<std::string> launcher; // words put before the program, e.g. wine
    bool windows = false;
    const char *runner = nullptr; // the tool that the launcher starts, if any

    [[nodiscard]] std::vector<std::string> command(const std::vector<std::string> &arguments = {}) const;
    // Text mode on Windows turns each end of line into CR LF.
    [[nodiscard]] std::string lineEnd() const { return windows ? "\r\n" : "\n"; }
};

// A tool that some cases need: its row in the build's table of tools, which
// cmake/Tools.cmake writes, giving whether this tree found it, its path and
// what installs it.
struct Tool {
    std::string variable; // the table's name for it
    std::string state;    // "found", "missing", or "unused, for ... trees": not looked for here
    std::string path;     // empty unless found
    std::string install;  // what puts it in place
    std::string name;     // and what it is
    std::vector<std::string> debianPackages;
    std::vector<std::string> formulae; // Homebrew's, where a Mac uses it
};

// The table's row for `variable` ("TMUX"); a name that the table lacks
// throws, which fails the case that asked.
const Tool &tool(const std::string &variable);
// Every row of the table.
std::vector<Tool> tools();

struct Settings {
    std::string wineRun; // runs a command against this tree's Wine prefix
    // And against the console window's, whose desktop is on the fixture's
    // display; waiting is the README's copy of the Windows program that
    // waits for Enter, built for that case.
    std::string wineConsoleRun;
    std::string waiting;
    // Off in the sanitizer and valgrind builds, whose own system calls
    // would fill a trace, and which LeakSanitizer will not run under.
    bool traceable = true;
    bool memcheck = false; // the program is a valgrind build, run under it
    std::string packages;  // the directory that holds the packages
    std::string build;     // the build tree that made them
    std::string source;    // and its sources
    std::string title;     // that the program sets, read from its source (main.cpp unless told)

    // The words that run a Windows program here.
    [[nodiscard]] std::vector<std::string> wineCommand() const { return {wineRun, tool("WINE").path}; }
    // And those that run a valgrind build under valgrind.
    [[nodiscard]] static std::vector<std::string> memcheckCommand()
    {
        return {tool("VALGRIND").path, "--quiet", "--error-exitcode=99", "--leak-check=full"};
    }
};

// The title in a source's call of SetConsoleTitleA, or "" where there is none.
std::string titleIn(const std::string &source);

// Set by the tests' main from its arguments.
extern Program programUnderTest;
extern Settings settings;

// What keeps a case from running here, said with how to put it in place:
// the program under test not built, or its launcher or one of `tools` (by
// the table's names; a null one stands for nothing) not found. Empty when
// everything is at hand.
std::string whatIsMissing(std::initializer_list<const char *> tools = {});
