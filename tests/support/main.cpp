// The tests' entry point: GoogleTest's options, then which program to test
// and where this tree's files are; the tools come from the build's table.
#include "support/settings.h"

#include "support/process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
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
#ifndef STATIC_ARRAY_REQUIRE_TOOLS
#error "STATIC_ARRAY_REQUIRE_TOOLS is 1 where a case that skips fails"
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

std::string titleIn(const std::string &source)
{
    const std::string call = "SetConsoleTitleA(\"";
    const std::size_t start = source.find(call);
    if (start == std::string::npos) {
        return "";
    }
    const std::size_t from = start + call.size();
    return source.substr(from, source.find('"', from) - from);
}

namespace {

std::vector<std::string> wordsOf(const std::string &text)
{
    std::istringstream split(text);
    return {std::istream_iterator<std::string>(split), std::istream_iterator<std::string>()};
}

// The build's table of tools, a row a tool: its variable, whether this tree
// found it, its path, its install line, what it is, and its Debian packages
// and Homebrew formulae, separated by tabs.
const std::map<std::string, Tool> &toolTable()
{
    static const std::map<std::string, Tool> table = [] {
        std::map<std::string, Tool> rows;
        std::istringstream text(readFile(STATIC_ARRAY_TOOL_TABLE));
        for (std::string line; std::getline(text, line);) {
            std::vector<std::string> fields;
            std::istringstream row(line);
            for (std::string field; std::getline(row, field, '\t');) {
                fields.push_back(field);
            }
            fields.resize(7);
            rows[fields[0]] = Tool{fields[0], fields[1],          fields[2],         fields[3],
                                   fields[4], wordsOf(fields[5]), wordsOf(fields[6])};
        }
        return rows;
    }();
    return table;
}

// In a tree that requires its tools, a case that skipped has failed,
// whatever made it skip: the default printer's "[  SKIPPED ]", which CTest
// takes for a skip, is said otherwise, and the program ends with status 1.
class SkipsFail : public testing::TestEventListener {
  public:
    explicit SkipsFail(testing::TestEventListener *printer) : printer_(printer) {}
    ~SkipsFail() override { delete printer_; }
    SkipsFail(const SkipsFail &) = delete;
    SkipsFail &operator=(const SkipsFail &) = delete;
    SkipsFail(SkipsFail &&) = delete;
    SkipsFail &operator=(SkipsFail &&) = delete;

    [[nodiscard]] bool skipped() const { return skipped_; }

    void OnTestPartResult(const testing::TestPartResult &result) override
    {
        if (result.skipped()) {
            std::cout
                << result.file_name() << ":" << result.line_number()
                << ": skipped, where this tree requires every case to run (STATIC_ARRAY_REQUIRE_TOOLS): "
                << result.message() << "\n";
            return;
        }
        printer_->OnTestPartResult(result);
    }
    void OnTestEnd(const testing::TestInfo &info) override
    {
        if (info.result()->Skipped()) {
            skipped_ = true;
            std::cout << "[  FAILED  ] " << info.test_suite_name() << "." << info.name()
                      << ", which skipped\n";
            return;
        }
        printer_->OnTestEnd(info);
    }
    void OnTestIterationEnd(const testing::UnitTest &test, int iteration) override
    {
        if (skipped_) {
            std::cout << "[  FAILED  ] a case skipped, which this tree takes for a failure\n";
            return;
        }
        printer_->OnTestIterationEnd(test, iteration);
    }

    void OnTestProgramStart(const testing::UnitTest &test) override { printer_->OnTestProgramStart(test); }
    void OnTestIterationStart(const testing::UnitTest &test, int iteration) override
    {
        printer_->OnTestIterationStart(test, iteration);
    }
    void OnEnvironmentsSetUpStart(const testing::UnitTest &test) override
    {
        printer_->OnEnvironmentsSetUpStart(test);
    }
    void OnEnvironmentsSetUpEnd(const testing::UnitTest &test) override
    {
        printer_->OnEnvironmentsSetUpEnd(test);
    }
    void OnTestSuiteStart(const testing::TestSuite &suite) override { printer_->OnTestSuiteStart(suite); }
    void OnTestCaseStart(const testing::TestCase &suite) override { printer_->OnTestCaseStart(suite); }
    void OnTestStart(const testing::TestInfo &info) override { printer_->OnTestStart(info); }
    void OnTestDisabled(const testing::TestInfo &info) override { printer_->OnTestDisabled(info); }
    void OnTestSuiteEnd(const testing::TestSuite &suite) override { printer_->OnTestSuiteEnd(suite); }
    void OnTestCaseEnd(const testing::TestCase &suite) override { printer_->OnTestCaseEnd(suite); }
    void OnEnvironmentsTearDownStart(const testing::UnitTest &test) override
    {
        printer_->OnEnvironmentsTearDownStart(test);
    }
    void OnEnvironmentsTearDownEnd(const testing::UnitTest &test) override
    {
        printer_->OnEnvironmentsTearDownEnd(test);
    }
    void OnTestProgramEnd(const testing::UnitTest &test) override { printer_->OnTestProgramEnd(test); }

  private:
    testing::TestEventListener *printer_;
    bool skipped_ = false;
};

} // namespace

const Tool &tool(const std::string &variable)
{
    const auto row = toolTable().find(variable);
    if (row == toolTable().end()) {
        throw std::invalid_argument("no tool " + variable + " in the table of tools, cmake/Tools.cmake (as " +
                                    STATIC_ARRAY_TOOL_TABLE + " has it)");
    }
    return row->second;
}

std::vector<Tool> tools()
{
    std::vector<Tool> rows;
    rows.reserve(toolTable().size());
    for (const auto &row : toolTable()) {
        rows.push_back(row.second);
    }
    return rows;
}

std::string whatIsMissing(std::initializer_list<const char *> tools)
{
    if (programUnderTest.path.empty()) {
        return programUnderTest.windows
                   ? "the Windows program was not built, for want of its cross toolchain; install it with: " +
                         tool("MINGW_CXX").install
                   : "no program to test";
    }
    std::vector<const char *> needed{programUnderTest.runner};
    needed.insert(needed.end(), tools.begin(), tools.end());
    for (const char *variable : needed) {
        if (variable != nullptr && tool(variable).path.empty()) {
            return tool(variable).name + " not found; install it with: " + tool(variable).install;
        }
    }
    return "";
}

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    // The cases' files, and those of every program they start, stay in the build tree.
    std::filesystem::create_directories(STATIC_ARRAY_TEMPORARY_DIR);
    setenv("TMPDIR", STATIC_ARRAY_TEMPORARY_DIR, 1);
    std::string programSource = std::string(STATIC_ARRAY_SOURCE_DIR) + "/main.cpp";
    const std::map<std::string, std::string *> paths = {
        {"--program", &programUnderTest.path}, {"--program-source", &programSource},
        {"--wine-run", &settings.wineRun},     {"--wine-console-run", &settings.wineConsoleRun},
        {"--waiting", &settings.waiting},      {"--packages", &settings.packages},
        {"--build", &settings.build},          {"--source", &settings.source}};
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
    settings.title = titleIn(readFile(programSource));
    if (programUnderTest.windows) {
        programUnderTest.launcher = settings.wineCommand();
        programUnderTest.runner = "WINE";
    } else if (settings.memcheck) {
        programUnderTest.launcher = Settings::memcheckCommand();
        programUnderTest.runner = "VALGRIND";
    }
    SkipsFail *skips = nullptr;
    if (STATIC_ARRAY_REQUIRE_TOOLS != 0) {
        testing::TestEventListeners &listeners = testing::UnitTest::GetInstance()->listeners();
        skips = new SkipsFail(listeners.Release(listeners.default_result_printer())); // the list owns it
        listeners.Append(skips);
    }
    const int status = RUN_ALL_TESTS();
    return status != 0 || (skips != nullptr && skips->skipped()) ? 1 : 0;
}
