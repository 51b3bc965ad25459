// The report on standard output: its 20 lines, what happens when it cannot be
// written, and how it reaches the system. The same cases serve the native
// build and the Windows build under Wine.
#include "support/checks.h"
#include "support/report.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

const char *const kFailurePrefix = "static-array: could not write the report: ";

struct ReportCase {
    const char *name;
    std::vector<std::string> arguments;
    Input input;
};

class Report : public testing::TestWithParam<ReportCase> {};

TEST_P(Report, IsTwentyLinesDrawnFromTheClockAndNothingElse)
{
    if (skippedFor()) {
        return;
    }
    EXPECT_TRUE(reportsCorrectly(programUnderTest, GetParam().arguments, GetParam().input));
}

INSTANTIATE_TEST_SUITE_P(
    RedirectedToAFile, Report,
    testing::Values(ReportCase{"no_arguments", {}, Input::Empty},
                    ReportCase{"arguments_ignored", {"--help", "-n", "5", "two words", ""}, Input::Empty},
                    ReportCase{"stdin_closed", {}, Input::Closed},
                    ReportCase{"stdin_full_of_data", {}, Input::Data}),
    CaseName());

// Sleeps until just after the clock's next second begins, late enough that
// time()'s coarse clock has turned too.
void startOfTheNextSecond()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const auto left = std::chrono::seconds(1) - std::chrono::nanoseconds(now.tv_nsec);
    std::this_thread::sleep_for(left + std::chrono::milliseconds(20));
}

TEST(Report, IsTheSameForTwoRunsInOneClockSecond)
{
    if (skippedFor()) {
        return;
    }
    // Two runs begun at the start of a second share it unless they take most
    // of a second, as they may on a busy machine; then another pair is tried.
    for (int attempt = 0; attempt < 10; ++attempt) {
        startOfTheNextSecond();
        Invocation run;
        run.command = programUnderTest.command();
        const Outcome first = execute(run);
        const Outcome second = execute(run);
        ASSERT_TRUE(isReport(programUnderTest, first.out, first.started, first.finished));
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
    std::vector<std::string> ignoring; // the signal that the write would raise, ignored
    const char *shell = "sh";          // that sets a size limit
};

class WriteFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(WriteFailure, IsReportedInOneLineOnStandardErrorWithStatusOne)
{
    if (skippedFor()) {
        return;
    }
    Invocation run;
    run.command = programUnderTest.command();
    run.output = GetParam().output;
    run.shell = GetParam().shell;
    run.ignoring = GetParam().ignoring;
    const Outcome outcome = execute(run);

    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, kFailurePrefix + std::generic_category().message(GetParam().error) +
                               programUnderTest.lineEnd());
}

INSTANTIATE_TEST_SUITE_P(
    StandardOutput, WriteFailure,
    testing::Values(
        FailureCase{"closed", Output::Closed, EBADF, {}},
        FailureCase{"on_a_full_device", Output::DeviceFull, ENOSPC, {}},
        FailureCase{"over_the_file_size_limit", Output::FileOverItsSizeLimit, EFBIG, {"XFSZ"}},
        // bash counts the limit in blocks of 1024 bytes, as a Mac's sh does.
        FailureCase{
            "over_the_file_size_limit_set_by_bash", Output::FileOverItsSizeLimit, EFBIG, {"XFSZ"}, "bash"},
        FailureCase{"to_a_pipe_without_reader", Output::PipeWithoutReader, EPIPE, {"PIPE"}}),
    CaseName());

struct SignalCase {
    const char *name;
    Output output;
    int signal;
};

class LostWrite : public testing::TestWithParam<SignalCase> {};

// Unless the signal that such a write raises is ignored, as above, it ends
// the program, as it ends any Unix program: the shell says 128 and its
// number.
TEST_P(LostWrite, EndsTheProgramByItsSignal)
{
    if (skippedFor()) {
        return;
    }
    Invocation run;
    run.command = programUnderTest.command();
    run.output = GetParam().output;
    const Outcome outcome = execute(run);

    EXPECT_EQ(outcome.signal, GetParam().signal) << "status " << outcome.status << ": " << outcome.err;
    EXPECT_EQ(outcome.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    StandardOutput, LostWrite,
    testing::Values(SignalCase{"to_a_pipe_without_reader", Output::PipeWithoutReader, SIGPIPE},
                    SignalCase{"over_the_file_size_limit", Output::FileOverItsSizeLimit, SIGXFSZ}),
    CaseName());

TEST(Syscalls, EachLineReachesTheSystemInOneWrite)
{
    if (skippedFor({"STRACE"})) {
        return;
    }
    const std::string trace = scratchDirectory() + "/trace";
    Invocation run;
    run.command = tracedCommand(trace);
    const Outcome outcome = execute(run);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    ASSERT_TRUE(isReport(programUnderTest, outcome.out, outcome.started, outcome.finished));

    EXPECT_EQ(tracedWrites(trace), reportWrites(outcome.out));
}

} // namespace
