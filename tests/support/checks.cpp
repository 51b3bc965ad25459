#include "support/checks.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#ifndef STATIC_ARRAY_REQUIRE_TOOLS
#error "STATIC_ARRAY_REQUIRE_TOOLS is 1 where a case that lacks a tool fails rather than skips"
#endif
#ifndef STATIC_ARRAY_SKIPPED_RECORDS
#error "STATIC_ARRAY_SKIPPED_RECORDS names the folder where a case that skips records why"
#endif

bool skippedFor(std::initializer_list<const char *> tools)
{
    const auto *const unused = std::find_if(tools.begin(), tools.end(), [](const char *variable) {
        return variable != nullptr && tool(variable).state.rfind("unused", 0) == 0;
    });
    if (unused != tools.end()) {
        ADD_FAILURE() << "this case needs " << tool(*unused).name << ", which this tree does not look for: "
                      << "cmake/Tools.cmake's row for " << *unused << " says " << tool(*unused).state;
        return true;
    }
    const std::string missing = whatIsMissing(tools);
    if (missing.empty()) {
        return false;
    }
#if STATIC_ARRAY_REQUIRE_TOOLS
    // A tree that requires its tools passes no case that did not run.
    ADD_FAILURE() << "this tree requires every tool that its cases use (STATIC_ARRAY_REQUIRE_TOOLS), but "
                  << missing;
#else
    // For the summary that ends the ctest run, which shows no case's output.
    const testing::TestInfo &running = *testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(running.test_suite_name()) + "." + running.name();
    std::replace(name.begin(), name.end(), '/', '.');
    std::filesystem::create_directories(STATIC_ARRAY_SKIPPED_RECORDS);
    std::ofstream(std::string(STATIC_ARRAY_SKIPPED_RECORDS) + "/" + name) << missing;
    [&missing]() { GTEST_SKIP() << missing; }();
#endif
    return true;
}

std::vector<std::string> splitLines(const std::string &text, const std::string &end)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t found = text.find(end); found != std::string::npos; found = text.find(end, start)) {
        lines.push_back(text.substr(start, found - start));
        start = found + end.size();
    }
    if (start < text.size()) {
        lines.push_back(text.substr(start)); // an unterminated last line
    }
    return lines;
}
