// The report on standard output: its 20 lines, what happens when it cannot be
// written, and how it reaches the system. The same cases serve the native
// build and the Windows build under Wine.
#include "report_checks.h"

#include <cerrno>
#include <string>
#include <system_error>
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
    EXPECT_TRUE(reportsCorrectly(target, GetParam().arguments, GetParam().input));
}

INSTANTIATE_TEST_SUITE_P(
    RedirectedToAFile, Report,
    testing::Values(ReportCase{"no_arguments", {}, Input::Empty},
                    ReportCase{"arguments_ignored", {"--help", "-n", "5", "two words", ""}, Input::Empty},
                    ReportCase{"stdin_closed", {}, Input::Closed},
                    ReportCase{"stdin_full_of_data", {}, Input::Data}),
    CaseName());

TEST(Report, IsTheSameForTwoRunsInOneClockSecond)
{
    // Retried a few times: two runs may straddle the turn of a second.
    for (int attempt = 0; attempt < 10; ++attempt) {
        Invocation run;
        run.command = target.command();
        const Outcome first = execute(run);
        const Outcome second = execute(run);
        ASSERT_TRUE(isReport(target, first.out, first.started, first.finished));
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
    run.command = target.command();
    run.output = GetParam().output;
    const Outcome outcome = execute(run);

    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err,
              kFailurePrefix + std::generic_category().message(GetParam().error) + target.lineEnd());
}

INSTANTIATE_TEST_SUITE_P(StandardOutput, WriteFailure,
                         testing::Values(FailureCase{"closed", Output::Closed, EBADF},
                                         FailureCase{"on_a_full_device", Output::DeviceFull, ENOSPC}),
                         CaseName());

TEST(Syscalls, EachLineReachesTheSystemInOneWrite)
{
    const std::string trace = scratchDirectory() + "/trace";
    Invocation run;
    run.command = tracedCommand(trace);
    const Outcome outcome = execute(run);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    ASSERT_TRUE(isReport(target, outcome.out, outcome.started, outcome.finished));

    EXPECT_EQ(tracedWrites(trace), reportWrites(outcome.out));
}

} // namespace
