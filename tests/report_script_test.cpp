// The report script, which checks the program's report with nothing but
// CMake wherever the program runs, Windows included (the real program is its
// own case, <host>.report-script): it fails a report with any fault of a
// table of small fixtures, and passes the one without.
#include "support/checks.h"

#include <sys/stat.h>

#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

#ifndef STATIC_ARRAY_CMAKE
#error "STATIC_ARRAY_CMAKE and STATIC_ARRAY_CHECK_REPORT name cmake and the script"
#endif

namespace {

// A report whose values are 1 to 10, as lines.
std::string goodReport()
{
    std::string report;
    for (int k = 1; k <= 10; ++k) {
        report += std::to_string(k) + "\n";
    }
    for (int k = 0; k < 10; ++k) {
        report += "*(p + " + std::to_string(k) + ") : " + std::to_string(k + 1) + "\n";
    }
    return report;
}

std::string replaced(std::string text, const std::string &from, const std::string &to)
{
    return text.replace(text.find(from), from.size(), to);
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

struct FixtureCase {
    const char *name;
    std::string report;      // what the fixture prints
    int status;              // and exits with
    const char *fault;       // what the script says, or nullptr where it passes
    const char *errors = ""; // what the fixture writes to standard error
    friend void PrintTo(const FixtureCase &c, std::ostream *out) { *out << c.name; }
};

class ReportScript : public testing::TestWithParam<FixtureCase> {};

TEST_P(ReportScript, FailsOnlyAFaultyReport)
{
    const std::string fixture = scratchDirectory() + "/static-array";
    std::ofstream(fixture) << "#!/bin/sh\nprintf '%s' " << shellQuote(GetParam().report) << "\nprintf '%s' "
                           << shellQuote(GetParam().errors) << " >&2\nexit " << GetParam().status << "\n";
    ASSERT_EQ(chmod(fixture.c_str(), 0755), 0);
    Invocation run;
    run.command = {STATIC_ARRAY_CMAKE, "-DPROGRAM=" + fixture, "-DRAND_MAX=10", "-P",
                   STATIC_ARRAY_CHECK_REPORT};
    const Outcome outcome = execute(run);
    if (GetParam().fault == nullptr) {
        EXPECT_EQ(outcome.status, 0) << outcome.out << outcome.err;
    } else {
        EXPECT_NE(outcome.status, 0) << outcome.out << outcome.err;
        EXPECT_NE(unwrapped(outcome.err).find(GetParam().fault), std::string::npos) << outcome.err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, ReportScript,
    testing::Values(
        FixtureCase{"good", goodReport(), 0, nullptr},
        FixtureCase{"nineteen_lines", replaced(goodReport(), "*(p + 9) : 10\n", ""), 0,
                    "expected 20 lines, got 19"},
        FixtureCase{"twenty_one_lines", goodReport() + "11\n", 0, "expected 20 lines, got 21"},
        FixtureCase{"no_last_end_of_line", goodReport().substr(0, goodReport().size() - 1), 0,
                    "does not end with an end of line"},
        FixtureCase{"exit_status_1", goodReport(), 1, "exited with status 1"},
        FixtureCase{"standard_error", goodReport(), 0, "wrote to standard error", "static-array: oops\n"},
        FixtureCase{"labels_from_one", replaced(goodReport(), "*(p + 0) : 1", "*(p + 1) : 1"), 0,
                    "line 11 is \"*(p + 1) : 1\", expected \"*(p + 0) : 1\""},
        FixtureCase{"label_without_spaces", replaced(goodReport(), "*(p + 3) : 4", "*(p+3): 4"), 0,
                    "line 14 is"},
        FixtureCase{"other_value_read_back", replaced(goodReport(), "*(p + 5) : 6", "*(p + 5) : 7"), 0,
                    "line 16 is"},
        FixtureCase{"negative_value", replaced(goodReport(), "2\n", "-2\n"), 0,
                    "line 2 is not a plain non-negative decimal number"},
        FixtureCase{"leading_zero", replaced(goodReport(), "3\n", "03\n"), 0,
                    "line 3 is not a plain non-negative decimal number"},
        FixtureCase{"above_rand_max", replaced(replaced(goodReport(), "10\n", "11\n"), ": 10\n", ": 11\n"), 0,
                    "line 10 is 11, above RAND_MAX, 10"}),
    CaseName());

} // namespace
