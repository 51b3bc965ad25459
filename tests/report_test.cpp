// Runs the built program as a child process and checks what it really writes.
// The same cases serve the native build and the Windows build under Wine.
#include "process.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#ifndef STATIC_ARRAY_PROGRAM
#error "STATIC_ARRAY_PROGRAM names the program that the tests run"
#endif

namespace {

struct Target {
    std::string program = STATIC_ARRAY_PROGRAM;
    std::vector<std::string> launcher; // words put before the program, e.g. wine
    bool windows = false;
    std::string strace = "strace";
    std::string tmux = "tmux";
    std::string objdump = "objdump";
} target;

const char *const kTitle = "static-array.example";
const char *const kFailurePrefix = "static-array: could not write the report: ";

std::vector<std::string> programCommand(const std::vector<std::string> &arguments = {})
{
    std::vector<std::string> command = target.launcher;
    command.push_back(target.program);
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

// Text mode on Windows turns each end of line into CR LF.
std::string lineEnd()
{
    return target.windows ? "\r\n" : "\n";
}

// The first 10 values of the C runtime's generator seeded with `seed`. On
// Linux that is our own C library; the Windows runtime documents its own.
std::vector<long long> drawnAfterSeeding(std::time_t seed)
{
    std::vector<long long> values;
    if (target.windows) {
        auto state = static_cast<std::uint32_t>(seed);
        for (int i = 0; i < 10; ++i) {
            state = state * 214013U + 2531011U;
            values.push_back((state >> 16) & 0x7fff);
        }
    } else {
        std::srand(static_cast<unsigned>(seed));
        for (int i = 0; i < 10; ++i) {
            values.push_back(std::rand());
        }
    }
    return values;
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

// The whole report: 10 value lines, then 10 labelled lines that repeat them,
// and the values are what the generator yields for a second within the run.
testing::AssertionResult isReport(const std::string &out, std::time_t from, std::time_t to)
{
    const auto failure = [&out]() {
        return testing::AssertionFailure() << "in the report:\n" << out << "\n";
    };
    if (out.size() < lineEnd().size() ||
        out.compare(out.size() - lineEnd().size(), std::string::npos, lineEnd()) != 0) {
        return failure() << "the report does not end with an end of line";
    }
    const auto lines = splitLines(out, lineEnd());
    if (lines.size() != 20) {
        return failure() << "expected 20 lines, got " << lines.size();
    }
    static const std::regex decimal("0|-?[1-9][0-9]*");
    std::vector<long long> values;
    for (int k = 0; k < 10; ++k) {
        if (!std::regex_match(lines[k], decimal)) {
            return failure() << "line " << k + 1 << " is not a plain decimal number: \"" << lines[k] << "\"";
        }
        values.push_back(std::stoll(lines[k]));
    }
    for (int k = 0; k < 10; ++k) {
        const std::string expected = "*(p + " + std::to_string(k) + ") : " + lines[k];
        if (lines[10 + k] != expected) {
            return failure() << "line " << 11 + k << " is \"" << lines[10 + k] << "\", expected \""
                             << expected << "\"";
        }
    }
    for (std::time_t second = from; second <= to; ++second) {
        if (drawnAfterSeeding(second) == values) {
            return testing::AssertionSuccess();
        }
    }
    return failure() << "the values are not the generator's for any second from " << from << " to " << to;
}

struct ReportCase {
    const char *name;
    std::vector<std::string> arguments;
    Input input;
};

class Report : public testing::TestWithParam<ReportCase> {};

TEST_P(Report, IsTwentyLinesDrawnFromTheClockAndNothingElse)
{
    Invocation run;
    run.command = programCommand(GetParam().arguments);
    run.input = GetParam().input;
    const Outcome outcome = execute(run);

    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_TRUE(isReport(outcome.out, outcome.started, outcome.finished));
}

INSTANTIATE_TEST_SUITE_P(
    RedirectedToAFile, Report,
    testing::Values(ReportCase{"no_arguments", {}, Input::Empty},
                    ReportCase{"arguments_ignored", {"--help", "-n", "5", "two words", ""}, Input::Empty},
                    ReportCase{"stdin_closed", {}, Input::Closed},
                    ReportCase{"stdin_full_of_data", {}, Input::Data}),
    [](const testing::TestParamInfo<ReportCase> &info) { return std::string(info.param.name); });

TEST(Report, IsTheSameForTwoRunsInOneClockSecond)
{
    // Retried a few times: two runs may straddle the turn of a second.
    for (int attempt = 0; attempt < 10; ++attempt) {
        Invocation run;
        run.command = programCommand();
        const Outcome first = execute(run);
        const Outcome second = execute(run);
        ASSERT_TRUE(isReport(first.out, first.started, first.finished));
        if (first.started == second.finished) {
            EXPECT_EQ(first.out, second.out);
            return;
        }
    }
    FAIL() << "no two runs fell within one clock second";
}

struct FailureCase {
    const char *name;
    Output output;
    int error;
};

class WriteFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(WriteFailure, IsReportedInOneLineOnStandardErrorWithStatusOne)
{
    Invocation run;
    run.command = programCommand();
    run.output = GetParam().output;
    const Outcome outcome = execute(run);

    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, kFailurePrefix + std::generic_category().message(GetParam().error) + lineEnd());
}

INSTANTIATE_TEST_SUITE_P(StandardOutput, WriteFailure,
                         testing::Values(FailureCase{"closed", Output::Closed, EBADF},
                                         FailureCase{"on_a_full_device", Output::DeviceFull, ENOSPC}),
                         [](const testing::TestParamInfo<FailureCase> &info) {
                             return std::string(info.param.name);
                         });

// Every write(2) of a run, as strace saw it, named by where it went.
struct Write {
    std::string to; // "stdout", "stderr" or "elsewhere"
    std::string bytes;
    bool operator==(const Write &other) const { return to == other.to && bytes == other.bytes; }
};

void PrintTo(const Write &write, std::ostream *out)
{
    *out << write.to << ": " << testing::PrintToString(write.bytes);
}

// Without strace (under a sanitizer or valgrind, whose own system calls would
// fill the trace) the program runs untraced.
std::vector<std::string> tracedCommand(const std::string &trace)
{
    if (target.strace.empty()) {
        return programCommand();
    }
    std::vector<std::string> command = {target.strace, "-f",          "-qq", "-xx", "-s", "4096",
                                        "-e",          "trace=write", "-o",  trace, "--"};
    const auto program = programCommand();
    command.insert(command.end(), program.begin(), program.end());
    return command;
}

std::vector<Write> tracedWrites(const std::string &trace)
{
    // With -xx strace spells every byte of a buffer as \xHH.
    static const std::regex writeCall(R"re(^(?:\d+ +)?write\((\d+), "((?:\\x[0-9a-f]{2})*)")re");
    std::vector<Write> writes;
    std::istringstream lines(readFile(trace));
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (!std::regex_search(line, match, writeCall)) {
            continue;
        }
        const std::string fd = match[1];
        Write write{fd == "1" ? "stdout" : fd == "2" ? "stderr" : "elsewhere", ""};
        const std::string escaped = match[2];
        for (std::size_t i = 0; i + 4 <= escaped.size(); i += 4) {
            write.bytes += static_cast<char>(std::stoi(escaped.substr(i + 2, 2), nullptr, 16));
        }
        writes.push_back(write);
    }
    return writes;
}

// What a run should hand to the system: one write per report line.
std::vector<Write> reportWrites(const std::string &out)
{
    std::vector<Write> writes;
    for (const auto &line : splitLines(out, "\n")) {
        writes.push_back({"stdout", line + "\n"});
    }
    return writes;
}

TEST(Syscalls, EachLineReachesTheSystemInOneWrite)
{
    const std::string trace = scratchDirectory() + "/trace";
    Invocation run;
    run.command = tracedCommand(trace);
    const Outcome outcome = execute(run);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    ASSERT_TRUE(isReport(outcome.out, outcome.started, outcome.finished));

    EXPECT_EQ(tracedWrites(trace), reportWrites(outcome.out));
}

// A private tmux server gives the program a real terminal, and tells us the
// title that the terminal received.
class TmuxServer {
  public:
    TmuxServer() : directory_(scratchDirectory())
    {
        writeFile(directory_ + "/tmux.conf", "set -g remain-on-exit on\n");
        socket_ = "static-array-test-" + std::to_string(getpid()) + "-" +
                  directory_.substr(directory_.rfind('/') + 1);
    }
    ~TmuxServer() { static_cast<void>(tmux({"kill-server"})); }
    TmuxServer(const TmuxServer &) = delete;
    TmuxServer &operator=(const TmuxServer &) = delete;

    [[nodiscard]] Outcome tmux(const std::vector<std::string> &arguments) const
    {
        Invocation run;
        run.command = {target.tmux, "-L", socket_, "-f", directory_ + "/tmux.conf"};
        run.command.insert(run.command.end(), arguments.begin(), arguments.end());
        run.environment = {"TMUX="};
        return execute(run);
    }

    // Runs `shellCommand` in a pane and waits until it has ended.
    [[nodiscard]] bool runInPane(const std::string &shellCommand) const
    {
        if (tmux({"new-session", "-d", "-s", "report", "-x", "80", "-y", "24", shellCommand}).status != 0) {
            return false;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            if (query("#{pane_dead}") == "1") {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    [[nodiscard]] std::string query(const std::string &format) const
    {
        std::string value = tmux({"display-message", "-p", "-t", "report", format}).out;
        while (!value.empty() && value.back() == '\n') {
            value.pop_back();
        }
        return value;
    }

    [[nodiscard]] const std::string &directory() const { return directory_; }

  private:
    static void writeFile(const std::string &path, const std::string &text) { std::ofstream(path) << text; }

    std::string directory_;
    std::string socket_;
};

struct TerminalCase {
    const char *name;
    const char *environment; // env(1) arguments for the program
    bool titled;
};

class Terminal : public testing::TestWithParam<TerminalCase> {};

TEST_P(Terminal, GetsTheTitleBeforeTheReportOnlyWhenItCanShowOne)
{
    const TmuxServer server;
    const std::string out = server.directory() + "/stdout";
    const std::string err = server.directory() + "/stderr";
    const std::string trace = server.directory() + "/trace";
    const std::string status = server.directory() + "/status";
    std::string command = std::string("env ") + GetParam().environment;
    for (const auto &word : tracedCommand(trace)) {
        command += " " + shellQuote(word);
    }
    command += " >" + shellQuote(out) + " 2>" + shellQuote(err) + "; echo $? >" + shellQuote(status);

    const std::time_t started = std::time(nullptr);
    ASSERT_TRUE(server.runInPane(command)) << "the program did not finish in its pane";
    const std::time_t finished = std::time(nullptr);

    EXPECT_EQ(readFile(status), "0\n");
    const std::string report = readFile(out);
    EXPECT_TRUE(isReport(report, started, finished));
    EXPECT_EQ(readFile(err), "");

    std::vector<Write> expected = reportWrites(report);
    if (GetParam().titled) {
        EXPECT_EQ(server.query("#{pane_title}"), kTitle);
        expected.insert(expected.begin(), Write{"elsewhere", std::string("\033]0;") + kTitle + "\a"});
    } else {
        EXPECT_NE(server.query("#{pane_title}"), kTitle);
    }
    if (!target.strace.empty()) {
        EXPECT_EQ(tracedWrites(trace), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Tmux, Terminal,
                         testing::Values(TerminalCase{"term_set", "", true},
                                         TerminalCase{"term_dumb", "TERM=dumb", false},
                                         TerminalCase{"term_unset", "-u TERM", false}),
                         [](const testing::TestParamInfo<TerminalCase> &info) {
                             return std::string(info.param.name);
                         });

TEST(WindowsExecutable, IsAStandaloneConsoleProgramFor32BitX86)
{
    Invocation run;
    run.command = {target.objdump, "-p", target.program};
    const Outcome outcome = execute(run);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::string &headers = outcome.out;

    EXPECT_NE(headers.find("file format pei-i386"), std::string::npos) << headers;
    EXPECT_TRUE(std::regex_search(headers, std::regex(R"(Magic\s+010b\s+\(PE32\))"))) << headers;
    EXPECT_TRUE(std::regex_search(headers, std::regex(R"(Subsystem\s+00000003\s+\(Windows CUI\))")))
        << headers;

    // Only DLLs that every Windows has; the C++ runtime is linked in.
    static const std::regex dllName(R"(DLL Name: (\S+))");
    static const std::regex systemDll(
        R"(kernel32\.dll|msvcrt\.dll|ucrtbase\.dll|api-ms-win-crt-[a-z0-9-]+\.dll)", std::regex::icase);
    std::set<std::string> imports;
    for (std::sregex_iterator it(headers.begin(), headers.end(), dllName), end; it != end; ++it) {
        imports.insert((*it)[1]);
    }
    EXPECT_EQ(imports.count("KERNEL32.dll"), 1U) << headers;
    for (const auto &dll : imports) {
        EXPECT_TRUE(std::regex_match(dll, systemDll)) << dll << " is not part of every Windows";
    }
}

TEST(WindowsTrace, TitleIsSetBeforeTheFirstWriteAndEachLineIsOneWriteFile)
{
    Invocation run;
    run.command = programCommand();
    run.environment = {"WINEDEBUG=+relay"};
    const Outcome outcome = execute(run);
    ASSERT_EQ(outcome.status, 0);
    ASSERT_TRUE(isReport(outcome.out, outcome.started, outcome.finished));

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

    std::vector<std::size_t> lineSizes;
    for (const auto &line : splitLines(outcome.out, lineEnd())) {
        lineSizes.push_back(line.size() + lineEnd().size());
    }
    EXPECT_EQ(writeSizes, lineSizes);
}

} // namespace

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const auto value = argument.substr(argument.find('=') + 1);
        if (argument.rfind("--program=", 0) == 0) {
            target.program = value;
        } else if (argument.rfind("--launcher=", 0) == 0) {
            target.launcher.push_back(value);
        } else if (argument == "--windows") {
            target.windows = true;
        } else if (argument.rfind("--strace=", 0) == 0) {
            target.strace = value;
        } else if (argument.rfind("--tmux=", 0) == 0) {
            target.tmux = value;
        } else if (argument.rfind("--objdump=", 0) == 0) {
            target.objdump = value;
        } else {
            std::cerr << "unknown argument: " << argument << "\n"
                      << "usage: " << argv[0]
                      << " [gtest options] [--program=PATH] [--launcher=WORD]... [--windows]"
                         " [--strace=PATH] [--tmux=PATH] [--objdump=PATH]\n";
            return 2;
        }
    }
    return RUN_ALL_TESTS();
}
