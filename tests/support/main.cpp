// The tests' entry point: GoogleTest's options, then which program to test
// and where this tree's files are; the tools come from the build's table.
#include "support/settings.h"

#include "support/process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#ifndef STATIC_ARRAY_PROGRAM
#error "STATIC_ARRAY_PROGRAM names the program that the tests run"
#endif
#ifndef STATIC_ARRAY_SOURCE_DIR
#error "STATIC_ARRAY_SOURCE_DIR names the sources, whose main.cpp gives the title"
#endif
#ifndef STATIC_ARRAY_TOOL_TABLE
#error "STATIC_ARRAY_TOOL_TABLE names the file that gives each tool's path and install line"
#endif
#ifndef STATIC_ARRAY_TEMPORARY_DIR
#error "STATIC_ARRAY_TEMPORARY_DIR names the build tree's folder for the tests' scratch files"
#endif

Program programUnderTest{STATIC_ARRAY_PROGRAM, {}, false};
Settings settings;

std::vector<std::string> Program::command(const std::vector<std::string> &arguments) const
{
    std::vector<std::string> words = launcher;
    words.push_back(path);
    words.insert(words.end(), arguments.begin(), arguments.end());
    return words;
}

std::string titleIn(const std::string &mainCpp)
{
    const std::string call = "SetConsoleTitleA(\"";
    const std::size_t start = mainCpp.find(call);
    if (start == std::string::npos) {
        return "";
    }
    const std::size_t from = start + call.size();
    return mainCpp.substr(from, mainCpp.find('"', from) - from);
}

std::string whatIsMissing(std::initializer_list<const Tool *> tools)
{
    if (programUnderTest.path.empty()) {
        return programUnderTest.windows
                   ? "the Windows program was not built, for want of its cross toolchain; install it with: " +
                         std::string(settings.windowsObjdump.install)
                   : "no program to test";
    }
    std::vector<const Tool *> needed{programUnderTest.runner};
    needed.insert(needed.end(), tools.begin(), tools.end());
    for (const Tool *tool : needed) {
        if (tool != nullptr && tool->path.empty()) {
            return tool->name + " not found; install it with: " + tool->install;
        }
    }
    return "";
}

namespace {

// Each tool's row of the build's table: its variable, its path ("" where
// this tree has none), its install line and what it is, separated by tabs. Whether every
// tool of the settings has a row.
bool readToolTable(const std::string &path)
{
    std::map<std::string, std::vector<std::string>> rows;
    std::istringstream table(readFile(path));
    for (std::string line; std::getline(table, line);) {
        std::vector<std::string> fields;
        std::istringstream row(line);
        for (std::string field; std::getline(row, field, '\t');) {
            fields.push_back(field);
        }
        fields.resize(4);
        rows[fields[0]] = fields;
    }
    for (Tool *tool : settings.tools()) {
        const auto row = rows.find(tool->variable);
        if (row == rows.end()) {
            std::cerr << "no tool " << tool->variable << " in " << path << "\n";
            return false;
        }
        tool->path = row->second[1];
        tool->install = row->second[2];
        tool->name = row->second[3];
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    // The cases' files, and those of every program they start, stay in the build tree.
    std::filesystem::create_directories(STATIC_ARRAY_TEMPORARY_DIR);
    setenv("TMPDIR", STATIC_ARRAY_TEMPORARY_DIR, 1);
    if (!readToolTable(STATIC_ARRAY_TOOL_TABLE)) {
        return 2;
    }
    const std::map<std::string, std::string *> paths = {{"--program", &programUnderTest.path},
                                                        {"--wine-run", &settings.wineRun},
                                                        {"--wine-console-run", &settings.wineConsoleRun},
                                                        {"--console-display", &settings.consoleDisplay},
                                                        {"--waiting", &settings.waiting},
                                                        {"--packages", &settings.packages},
                                                        {"--build", &settings.build},
                                                        {"--source", &settings.source},
                                                        {"--title", &settings.title}};
    settings.source = STATIC_ARRAY_SOURCE_DIR;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const std::size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        const std::string value = equals == std::string::npos ? "" : argument.substr(equals + 1);
        if (argument == "--windows") {
            programUnderTest.windows = true;
        } else if (argument == "--untraced") {
            settings.traceable = false;
        } else if (argument == "--memcheck") {
            settings.memcheck = true;
        } else if (equals != std::string::npos && paths.count(name) != 0) {
            *paths.at(name) = value;
        } else {
            std::cerr << "unknown argument: " << argument << "\nusage: " << argv[0]
                      << " [gtest options] [--windows] [--untraced] [--memcheck]";
            for (const auto &path : paths) {
                std::cerr << " [" << path.first << "=PATH]";
            }
            std::cerr << "\n";
            return 2;
        }
    }
    if (settings.title.empty()) {
        settings.title = titleIn(readFile(settings.source + "/main.cpp"));
    }
    if (programUnderTest.windows) {
        programUnderTest.launcher = settings.wineCommand();
        programUnderTest.runner = &settings.wine;
    } else if (settings.memcheck) {
        programUnderTest.launcher = settings.memcheckCommand();
        programUnderTest.runner = &settings.valgrind;
    }
    return RUN_ALL_TESTS();
}
