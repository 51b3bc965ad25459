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

// A tool that some cases need, by its row in the build's table of tools
// (cmake/Tools.cmake), which gives its path and what installs it; where
// this machine lacks it, they skip.
struct Tool {
    const char *variable; // the table's name for it
    std::string name;     // and what it says the tool is
    std::string install;  // what puts it in place
    std::string path;     // empty where it was not found

    explicit Tool(const char *variable) : variable(variable) {}
};

struct Settings {
    Tool strace{"STRACE"};
    Tool tmux{"TMUX"};
    Tool clang{"CLANGXX"};
    Tool clangCl{"CLANG_CL"};
    Tool gxx{"GXX"};
    Tool objdump{"OBJDUMP"};
    Tool ninja{"NINJA"};
    Tool unzip{"UNZIP"};
    Tool windowsCxx{"MINGW_CXX"};
    Tool windowsObjdump{"MINGW_OBJDUMP"};
    Tool wine{"WINE"};
    Tool wineserver{"WINESERVER"};
    Tool xvfb{"XVFB"};
    Tool xwininfo{"XWININFO"};
    Tool xdotool{"XDOTOOL"};
    Tool valgrind{"VALGRIND"};
    std::string wineRun; // runs a command against this tree's Wine prefix
    // And against the console window's, whose desktop is on the display
    // that the file consoleDisplay names; waiting is the README's copy of
    // the Windows program that waits for Enter, built for that case.
    std::string wineConsoleRun;
    std::string consoleDisplay;
    std::string waiting;
    // Off in the sanitizer and valgrind builds, whose own system calls
    // would fill a trace, and which LeakSanitizer will not run under.
    bool traceable = true;
    bool memcheck = false; // the program is a valgrind build, run under it
    std::string packages;  // the directory that holds the packages
    std::string build;     // the build tree that made them
    std::string source;    // and its sources
    std::string title;     // that the program sets: main.cpp's, unless told

    // Every tool above, for the entry point to fill in from the table.
    [[nodiscard]] std::vector<Tool *> tools()
    {
        return {&strace,     &tmux,           &clang, &clangCl,    &gxx,  &objdump,  &ninja,   &unzip,
                &windowsCxx, &windowsObjdump, &wine,  &wineserver, &xvfb, &xwininfo, &xdotool, &valgrind};
    }

    // The words that run a Windows program here.
    [[nodiscard]] std::vector<std::string> wineCommand() const { return {wineRun, wine.path}; }
    // And those that run a valgrind build under valgrind.
    [[nodiscard]] std::vector<std::string> memcheckCommand() const
    {
        return {valgrind.path, "--quiet", "--error-exitcode=99", "--leak-check=full"};
    }
};

// The title in main.cpp's call of SetConsoleTitleA, or "" where there is none.
std::string titleIn(const std::string &mainCpp);

// Set by the tests' main from its arguments.
extern Program programUnderTest;
extern Settings settings;

// What keeps a case from running here, said with how to put it in place:
// the program under test not built, or its launcher or one of `tools` (a
// null one stands for nothing) not found. Empty when everything is at hand.
std::string whatIsMissing(std::initializer_list<const Tool *> tools = {});
