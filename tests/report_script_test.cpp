// One rule for a correct run, held by two checks: the report script, which
// needs nothing but CMake and so runs wherever the program does, Windows
// included (the real program is its own case, <host>.report-script), and the
// tests' own check, which also knows the generator. One table of small
// fixtures, each with a fault or none, and both checks must agree on each.
#include "support/checks.h"
#include "support/report.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

#ifndef STATIC_ARRAY_CMAKE
#error "STATIC_ARRAY_CMAKE and STATIC_ARRAY_CHECK_REPORT name cmake and the script"
#endif

namespace {

struct FixtureCase {
    const char *name;
    std::string report;      // what the fixture prints
    int status;              // and exits with
    std::string fault;       // what both checks say, or "" where they pass
    const char *errors = ""; // what the fixture writes to standard error
    bool windows = false;    // a Windows program, named .exe, whose lines end with CR LF
    friend void PrintTo(const FixtureCase &c, std::ostream *out) { *out << c.name; }
};

std::string unwrapped(const std::string &text);

class ReportRule : public testing::TestWithParam<FixtureCase> {};

TEST_P(ReportRule, IsHeldByTheScript)
{
    const std::string fixture =
        scratchDirectory() + (GetParam().windows ? "/static-array.exe" : "/static-array");
    std::ofstream(fixture) << "#!/bin/sh\nprintf '%s' " << shellQuote(GetParam().report) << "\nprintf '%s' "
                           << shellQuote(GetParam().errors) << " >&2\nexit " << GetParam().status << "\n";
    ASSERT_EQ(chmod(fixture.c_str(), 0755), 0);
    Invocation run;
    const Program platform{fixture, {}, GetParam().windows};
    run.command = {STATIC_ARRAY_CMAKE, "-DPROGRAM=" + fixture,
                   "-DRAND_MAX=" + std::to_string(randMax(platform)), "-P", STATIC_ARRAY_CHECK_REPORT};
    const Outcome outcome = execute(run);
    if (GetParam().fault.empty()) {
        EXPECT_EQ(outcome.status, 0) << outcome.out << outcome.err;
    } else {
        EXPECT_NE(outcome.status, 0) << outcome.out << outcome.err;
        EXPECT_NE(unwrapped(outcome.err).find(GetParam().fault), std::string::npos) << outcome.err;
    }
}

// The fixtures' values are the generator's for this second.
const std::time_t kSeed = 1700000000;

TEST_P(ReportRule, IsHeldByTheTestsOwnCheck)
{
    Outcome outcome;
    outcome.out = GetParam().report;
    outcome.err = GetParam().errors;
    outcome.status = GetParam().status;
    outcome.started = kSeed;
    outcome.finished = kSeed;
    const testing::AssertionResult verdict =
        isCorrectRun(Program{"static-array", {}, GetParam().windows}, outcome);
    if (GetParam().fault.empty()) {
        EXPECT_TRUE(verdict);
    } else {
        EXPECT_FALSE(verdict);
        EXPECT_NE(std::string(verdict.message()).find(GetParam().fault), std::string::npos)
            << verdict.message();
    }
}

std::string goodReport(bool windows = false, const std::string &end = "\n");
std::string valueLine(int k);
std::string withLine(const std::string &report, int index, const std::string &text);

INSTANTIATE_TEST_SUITE_P(
    Fixtures, ReportRule,
    testing::Values(FixtureCase{"good", goodReport(), 0, ""},
                    FixtureCase{"nineteen_lines", goodReport().substr(0, goodReport().rfind('*')), 0,
                                "expected 20 lines, got 19"},
                    FixtureCase{"twenty_one_lines", goodReport() + "11\n", 0, "expected 20 lines, got 21"},
                    FixtureCase{"no_last_end_of_line", goodReport().substr(0, goodReport().size() - 1), 0,
                                "does not end with an end of line"},
                    FixtureCase{"exit_status_1", goodReport(), 1, "exited with status 1"},
                    FixtureCase{"standard_error", goodReport(), 0, "wrote to standard error",
                                "static-array: oops\n"},
                    FixtureCase{"labels_from_one", withLine(goodReport(), 10, "*(p + 1) : " + valueLine(0)),
                                0, "line 11 is \"*(p + 1) : "},
                    FixtureCase{"label_without_spaces", withLine(goodReport(), 13, "*(p+3): " + valueLine(3)),
                                0, "line 14 is"},
                    FixtureCase{"other_value_read_back",
                                withLine(goodReport(), 15, "*(p + 5) : " + valueLine(6)), 0, "line 16 is"},
                    FixtureCase{"negative_value", withLine(goodReport(), 1, "-" + valueLine(1)), 0,
                                "line 2 is not a plain non-negative decimal number"},
                    FixtureCase{"leading_zero", withLine(goodReport(), 2, "0" + valueLine(2)), 0,
                                "line 3 is not a plain non-negative decimal number"},
                    FixtureCase{"above_rand_max",
                                withLine(withLine(goodReport(), 9, std::to_string(RAND_MAX + 1LL)), 19,
                                         "*(p + 9) : " + std::to_string(RAND_MAX + 1LL)),
                                0,
                                "line 10 is " + std::to_string(RAND_MAX + 1LL) + ", above RAND_MAX, " +
                                    std::to_string(RAND_MAX)},
                    // Text mode on Windows ends each line with CR LF; nothing else does.
                    FixtureCase{"crlf_from_a_windows_program", goodReport(true, "\r\n"), 0, "", "", true},
                    FixtureCase{"lf_from_a_windows_program", goodReport(true, "\n"), 0,
                                "line 1 ends with LF alone, not CR LF", "", true},
                    FixtureCase{"crlf_from_another_program", goodReport(false, "\r\n"), 0,
                                "line 1 ends with CR LF, not LF alone"}),
    CaseName());

// The k-th value that this system's generator, or Windows', draws after
// seeding with kSeed.
std::string valueLine(int k, bool windows)
{
    return std::to_string(drawnAfterSeeding(Program{"static-array", {}, windows}, kSeed).at(k));
}

std::string valueLine(int k)
{
    return valueLine(k, false);
}

// The report of a run that read kSeed from the clock, its lines ended by `end`.
std::string goodReport(bool windows, const std::string &end)
{
    std::string report;
    for (int k = 0; k < 10; ++k) {
        report += valueLine(k, windows) + end;
    }
    for (int k = 0; k < 10; ++k) {
        report += "*(p + " + std::to_string(k) + ") : " + valueLine(k, windows) + end;
    }
    return report;
}

// The report with its line `index` (from 0) replaced by `text`.
std::string withLine(const std::string &report, int index, const std::string &text)
{
    std::vector<std::string> lines = splitLines(report, "\n");
    lines.at(index) = text;
    std::string joined;
    for (const std::string &line : lines) {
        joined += line + "\n";
    }
    return joined;
}

// CMake wraps a message's words to its lines, breaking them where the paths
// in them put the ends, so a fault is looked for across any break.
std::string unwrapped(const std::string &text)
{
    std::string words;
    std::istringstream in(text);
    for (std::string word; in >> word;) {
        words += (words.empty() ? "" : " ") + word;
    }
    return words;
}

} // namespace
