// What only the Windows program has: its file format and imports, the title
// of its console window, and the order of its calls into the system, seen in
// Wine's relay trace.
#include "support/binaries.h"
#include "support/checks.h"
#include "support/display.h"
#include "support/readme.h"
#include "support/report.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(WindowsExecutable, IsAStandaloneConsoleProgramFor32BitX86WithA64BitClock)
{
    if (skippedFor({"MINGW_OBJDUMP"})) {
        return;
    }
    Invocation run;
    run.command = {tool("MINGW_OBJDUMP").path, "-p", programUnderTest.path};
    const Outcome outcome = execute(run);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_TRUE(isStandaloneWindowsConsoleProgram(outcome.out));
    EXPECT_TRUE(readsA64BitClock(outcome.out));
}

// The Windows page's MinGW line for the 64-bit clock: its define, as the
// page spells it, gives the program that the cross toolchain builds the
// clock of 64 bits.
TEST(MinGWLine, GivesTheProgramA64BitClockWithThePagesDefine)
{
    if (skippedFor({"MINGW_CXX", "MINGW_OBJDUMP"})) {
        return;
    }
    const std::string define = namedInAParagraph(std::regex("`(-D[A-Za-z0-9_]+)` gives it the 64-bit clock"));
    ASSERT_FALSE(define.empty()) << "no paragraph names the define that gives the 64-bit clock";
    const std::string directory = scratchDirectory();
    std::filesystem::copy_file(settings.source + "/main.cpp", directory + "/main.cpp");
    Invocation build;
    build.command = {tool("MINGW_CXX").path, "-std=c++17", "-static", define, "main.cpp", "-o", "clock.exe"};
    build.directory = directory;
    const Outcome built = execute(build);
    ASSERT_EQ(built.status, 0) << built.err;
    Invocation headers;
    headers.command = {tool("MINGW_OBJDUMP").path, "-p", directory + "/clock.exe"};
    const Outcome listed = execute(headers);
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_TRUE(readsA64BitClock(listed.out)) << "built with " << define;
}

// A Command Prompt puts its own title back once a program ends, so the case
// runs the README's copy of main.cpp that waits for Enter, built by the
// build, in a console window of Wine's on the display that the fixture
// started: it reads the window's name once the copy waits, as Wine's
// console traces its read, and then presses Enter, which alone ends it.
TEST(ConsoleWindow, IsTitledByTheProgramUntilEnterEndsIt)
{
    if (skippedFor({"MINGW_CXX", "XVFB", "XWININFO", "XDOTOOL", "WINESERVER"})) {
        return;
    }
    // The README's line makes the very copy that the build built.
    const std::string directory = scratchDirectory();
    std::filesystem::copy_file(settings.source + "/main.cpp", directory + "/main.cpp");
    const std::string copyLine = codeLineStarting(codeUnder("The title, while the program runs"), "sed ");
    ASSERT_FALSE(copyLine.empty()) << "the README makes no copy of main.cpp with sed there";
    Invocation copy;
    copy.command = {"sh", "-c", copyLine};
    copy.directory = directory;
    const Outcome copied = execute(copy);
    ASSERT_EQ(copied.status, 0) << copyLine << ": " << copied.err;
    const std::filesystem::path built = std::filesystem::path(settings.waiting).replace_extension(".cpp");
    ASSERT_EQ(readFile(directory + "/waiting.cpp"), readFile(built.string()))
        << copyLine << " does not make the copy that the build built, " << built;

    const VirtualDisplay display;
    ASSERT_TRUE(display.isUp());
    Invocation console;
    console.command = {settings.wineConsoleRun, tool("WINE").path, "wineconsole", settings.waiting};
    // conhost.exe traces each read of its input, which the copy waits in.
    console.environment = {"DISPLAY=" + display.name(), "WINEDEBUG=+console"};
    const Child running = launch(console);
    const std::string trace = running.directory + "/stderr";
    const auto launched = std::chrono::steady_clock::now();
    // conhost.exe has other windows than the console (its input method's,
    // "Default IME"), in no set order, so the console is the one of them
    // that has the title. What the display showed, and when, each time it
    // changed, tells a slow Wine from a wrong name.
    VirtualDisplay::Window window;
    std::string shown;
    std::string timeline;
    bool reading = false;
    const bool settled = waitFor([&]() {
        std::string now;
        for (const VirtualDisplay::Window &each : display.windows()) {
            now += " (" + each.className + ") \"" + each.name + "\"";
            if (each.className == "conhost.exe" && each.name == settings.title) {
                window = each;
            }
        }
        if (now != shown || timeline.empty()) {
            const std::chrono::duration<double> after = std::chrono::steady_clock::now() - launched;
            timeline +=
                "\n  at " + std::to_string(after.count()) + " s:" + (now.empty() ? " no window" : now);
            shown = now;
        }
        reading = readFile(trace).find(":trace:console:read_console") != std::string::npos;
        return (!window.id.empty() && reading) || stateOf(running.pid) == 'Z';
    });
    const bool waited = settled && reading && stateOf(running.pid) != 'Z';
    const bool pressed = waited && !window.id.empty() && display.press(window, "Return");
    const Outcome ended = collect(running, std::chrono::seconds(10));

    EXPECT_FALSE(window.id.empty()) << "no console window is named \"" << settings.title
                                    << "\"; the display showed" << timeline
                                    << "\nXvfb said: " << display.log();
    EXPECT_TRUE(waited) << "the program ended, or never read its input, before Enter";
    EXPECT_TRUE(pressed) << "xdotool could not press Enter in the window";
    EXPECT_FALSE(ended.killed) << "Enter did not end the program within 10 s";
    EXPECT_EQ(ended.status, 0) << "Wine said: "
                               << ended.err.substr(ended.err.size() -
                                                   std::min<std::size_t>(ended.err.size(), 2000));
}

// Wine's helper processes (services.exe and the rest) may share the trace,
// and call WriteFile on threads of their own, so the trace is read for the
// program's own process only: the one that loaded the program, from the
// thread that loaded it. +pid puts "process:thread:" before every line.
TEST(WindowsTrace, TitleIsSetBeforeTheFirstWriteAndEachLineIsOneWriteFile)
{
    if (skippedFor()) {
        return;
    }
    Invocation run;
    run.command = programUnderTest.command();
    run.environment = {"WINEDEBUG=+pid,+loaddll,+relay"};
    const Outcome outcome = execute(run);
    ASSERT_EQ(outcome.status, 0);
    ASSERT_TRUE(isReport(programUnderTest, outcome.out, outcome.started, outcome.finished));

    const std::string exe = programUnderTest.path.substr(programUnderTest.path.rfind('/') + 1);
    static const std::regex loaded(
        R"re(^([0-9a-f]+:[0-9a-f]+):trace:loaddll:\S+ Loaded L"(?:.*\\)?([^\\"]+)")re");
    static const std::regex call(R"(^[0-9a-f]+:[0-9a-f]+:Call KERNEL32\.(\w+)\(([^)]*)\))");
    static const std::regex titleArguments(R"re(^[0-9a-f]+ "(.*)"$)re");
    static const std::regex writeFileArguments(R"(^[0-9a-f]+,[0-9a-f]+,([0-9a-f]+),)");
    std::string programProcess; // "process:thread" of its main thread
    std::string titleText;
    bool titled = false;
    bool wroteBeforeTitle = false;
    std::vector<std::size_t> writeSizes; // in order
    std::istringstream trace(outcome.err);
    for (std::string line; std::getline(trace, line);) {
        std::smatch match;
        if (programProcess.empty()) {
            if (line.find(":trace:loaddll:") != std::string::npos && std::regex_search(line, match, loaded) &&
                match[2] == exe) {
                programProcess = match[1];
            }
            continue;
        }
        if (line.compare(0, programProcess.size() + 1, programProcess + ":") != 0 ||
            !std::regex_search(line, match, call)) {
            continue;
        }
        const std::string function = match[1];
        const std::string arguments = match[2];
        if (function == "SetConsoleTitleA" && !titled &&
            std::regex_search(arguments, match, titleArguments)) {
            titled = true;
            titleText = match[1];
        } else if (function == "WriteFile" && std::regex_search(arguments, match, writeFileArguments)) {
            wroteBeforeTitle = wroteBeforeTitle || !titled;
            writeSizes.push_back(std::stoul(match[1], nullptr, 16));
        }
    }
    ASSERT_FALSE(programProcess.empty()) << "the relay trace shows no process loading " << exe;
    ASSERT_TRUE(titled) << "no call of SetConsoleTitleA from the program's main thread";
    EXPECT_EQ(titleText, settings.title);
    EXPECT_FALSE(wroteBeforeTitle) << "WriteFile was called before SetConsoleTitleA";

    const std::string end = programUnderTest.lineEnd();
    const auto lines = splitLines(outcome.out, end);
    std::vector<std::size_t> lineSizes;
    std::transform(lines.begin(), lines.end(), std::back_inserter(lineSizes),
                   [&end](const std::string &line) { return line.size() + end.size(); });
    EXPECT_EQ(writeSizes, lineSizes);
}

} // namespace
