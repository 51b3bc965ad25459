// What only the Windows program has: its file format and imports, and the
// order of its calls into the system, seen in Wine's relay trace.
#include "report_checks.h"

#include <algorithm>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(WindowsExecutable, IsAStandaloneConsoleProgramFor32BitX86)
{
    Invocation run;
    run.command = {tools.windowsObjdump, "-p", target.path};
    const Outcome outcome = execute(run);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_TRUE(isStandaloneWindowsConsoleProgram(outcome.out));
}

TEST(WindowsTrace, TitleIsSetBeforeTheFirstWriteAndEachLineIsOneWriteFile)
{
    Invocation run;
    run.command = target.command();
    run.environment = {"WINEDEBUG=+relay"};
    const Outcome outcome = execute(run);
    ASSERT_EQ(outcome.status, 0);
    ASSERT_TRUE(isReport(target, outcome.out, outcome.started, outcome.finished));

    static const std::regex title(R"re(^([0-9a-f]+):Call KERNEL32\.SetConsoleTitleA\([0-9a-f]+ "(.*)"\))re");
    static const std::regex writeFile(
        R"(^([0-9a-f]+):Call KERNEL32\.WriteFile\([0-9a-f]+,[0-9a-f]+,([0-9a-f]+),)");
    std::string mainThread;
    std::string titleText;
    std::vector<std::size_t> writeSizes; // on the main thread, in order
    bool wroteBeforeTitle = false;
    std::istringstream trace(outcome.err);
    for (std::string line; std::getline(trace, line);) {
        std::smatch match;
        if (mainThread.empty() && std::regex_search(line, match, title)) {
            mainThread = match[1];
            titleText = match[2];
        } else if (std::regex_search(line, match, writeFile)) {
            if (mainThread.empty()) {
                wroteBeforeTitle = true;
            } else if (match[1] == mainThread) {
                writeSizes.push_back(std::stoul(match[2], nullptr, 16));
            }
        }
    }
    ASSERT_FALSE(mainThread.empty()) << "no call of SetConsoleTitleA in the relay trace";
    EXPECT_EQ(titleText, kTitle);
    EXPECT_FALSE(wroteBeforeTitle) << "WriteFile was called before SetConsoleTitleA";

    const std::string end = target.lineEnd();
    const auto lines = splitLines(outcome.out, end);
    std::vector<std::size_t> lineSizes;
    std::transform(lines.begin(), lines.end(), std::back_inserter(lineSizes),
                   [&end](const std::string &line) { return line.size() + end.size(); });
    EXPECT_EQ(writeSizes, lineSizes);
}

} // namespace
