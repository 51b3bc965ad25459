// What the README shows a learner: its sample reports are what the C
// runtimes draw for the seconds they name, and each experiment, run as the
// README gives it, prints the lines that the README quotes.
#include "report_checks.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <iomanip>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The README as a learner reads it: headings, paragraphs and code blocks.
struct Piece {
    enum Kind { Heading, Paragraph, Code } kind;
    std::string text;      // a paragraph's lines joined by spaces; a block's lines
    std::string language;  // of a code block, as after its opening ```
    std::size_t level = 0; // of a heading
};

std::vector<Piece> readme()
{
    std::istringstream lines(readFile(tools.source + "/README.md"));
    std::vector<Piece> pieces;
    bool inCode = false;
    bool inParagraph = false;
    for (std::string line; std::getline(lines, line);) {
        const bool fence = line.rfind("```", 0) == 0;
        if (inCode) {
            if (fence) {
                inCode = false;
            } else {
                pieces.back().text += line + "\n";
            }
            continue;
        }
        const std::size_t hashes = line.find_first_not_of('#');
        if (fence) {
            pieces.push_back({Piece::Code, "", line.substr(3), 0});
            inCode = true;
        } else if (hashes != 0 && hashes != std::string::npos && line[hashes] == ' ') {
            pieces.push_back({Piece::Heading, line.substr(hashes + 1), "", hashes});
        } else if (line.empty()) {
            inParagraph = false;
            continue;
        } else if (inParagraph) {
            pieces.back().text += " " + line;
        } else {
            pieces.push_back({Piece::Paragraph, line, "", 0});
            inParagraph = true;
            continue;
        }
        inParagraph = false;
    }
    return pieces;
}

// The code blocks under the first heading that starts with `heading`, up to
// the next heading of the same or a higher level.
std::vector<Piece> codeUnder(const std::string &heading)
{
    const std::vector<Piece> pieces = readme();
    auto piece = std::find_if(pieces.begin(), pieces.end(), [&heading](const Piece &candidate) {
        return candidate.kind == Piece::Heading && candidate.text.rfind(heading, 0) == 0;
    });
    if (piece == pieces.end()) {
        return {};
    }
    const std::size_t level = piece->level;
    std::vector<Piece> blocks;
    for (++piece; piece != pieces.end() && !(piece->kind == Piece::Heading && piece->level <= level);
         ++piece) {
        if (piece->kind == Piece::Code) {
            blocks.push_back(*piece);
        }
    }
    return blocks;
}

struct SampleCase {
    const char *name;
    const char *opening; // of the paragraph that introduces the sample
    bool windows;
};

class Sample : public testing::TestWithParam<SampleCase> {};

TEST_P(Sample, IsWhatTheGeneratorDrawsForTheSecondItNames)
{
    // The paragraph that introduces the sample, and the first block after it.
    const std::vector<Piece> pieces = readme();
    const auto paragraph = std::find_if(pieces.begin(), pieces.end(), [](const Piece &piece) {
        return piece.kind == Piece::Paragraph && piece.text.rfind(GetParam().opening, 0) == 0;
    });
    ASSERT_NE(paragraph, pieces.end()) << "no paragraph starts with \"" << GetParam().opening << "\"";
    const auto sample =
        std::find_if(paragraph, pieces.end(), [](const Piece &piece) { return piece.kind == Piece::Code; });
    ASSERT_NE(sample, pieces.end()) << "no sample after: " << paragraph->text;

    static const std::regex drawnAt(R"(drawn at (\d{4}-\d\d-\d\d \d\d:\d\d:\d\d) UTC)");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(paragraph->text, match, drawnAt))
        << "no \"drawn at ... UTC\" in: " << paragraph->text;
    std::tm utc{};
    std::istringstream(match[1].str()) >> std::get_time(&utc, "%Y-%m-%d %H:%M:%S");
    const std::time_t second = timegm(&utc);

    const Program platform{"", {}, GetParam().windows};
    const std::string report = std::regex_replace(sample->text, std::regex("\n"), platform.lineEnd());
    EXPECT_TRUE(isReport(platform, report, second, second)) << "drawn at " << match[1] << " UTC";
}

INSTANTIATE_TEST_SUITE_P(WhatItPrints, Sample,
                         testing::Values(SampleCase{"linux", "On Linux", false},
                                         SampleCase{"windows", "The Windows program", true}),
                         CaseName());

// A line as the README may quote it: numbers that change from build to build
// and run to run (values, addresses, process ids, line numbers) become #, and
// white space is folded. The words stay.
std::string withoutNumbers(const std::string &line)
{
    static const std::regex number(R"(-?\b(?:0x)?[0-9a-f]*[0-9][0-9a-f]*\b)");
    static const std::regex space(R"(\s+)");
    std::string folded = std::regex_replace(std::regex_replace(line, number, "#"), space, " ");
    const std::size_t first = folded.find_first_not_of(' ');
    const std::size_t last = folded.find_last_not_of(' ');
    return first == std::string::npos ? "" : folded.substr(first, last - first + 1);
}

// Every line of `quoted` but "..." is within a line of `printed`, numbers
// aside; a number on a line of its own is a count, and must be exact.
testing::AssertionResult quotes(const std::string &quoted, const std::vector<std::string> &printed)
{
    static const std::regex count(R"(\s*[0-9]+\s*)");
    std::istringstream quotedStream(quoted);
    for (std::string line; std::getline(quotedStream, line);) {
        const bool exact = std::regex_match(line, count);
        const auto folded = [exact](const std::string &text) {
            return exact ? std::regex_replace(text, std::regex(R"(\s+)"), "") : withoutNumbers(text);
        };
        const std::string wanted = folded(line);
        if (wanted.empty() || wanted == "...") {
            continue;
        }
        bool found = false;
        for (const auto &printedLine : printed) {
            found = found || (exact ? folded(printedLine) == wanted
                                    : folded(printedLine).find(wanted) != std::string::npos);
        }
        if (!found) {
            return testing::AssertionFailure()
                   << "the README quotes \"" << line << "\", which is not printed";
        }
    }
    return testing::AssertionSuccess();
}

struct ExperimentCase {
    const char *name;
    const char *heading;
};

class Experiment : public testing::TestWithParam<ExperimentCase> {};

// In a copy of the sources with the program built where the README builds it,
// each sh block runs as a learner types it, and the text blocks after it
// quote what it printed.
TEST_P(Experiment, PrintsWhatTheReadmeQuotes)
{
    const std::vector<Piece> blocks = codeUnder(GetParam().heading);
    ASSERT_FALSE(blocks.empty()) << "no code under the heading \"" << GetParam().heading << "\"";
    ASSERT_EQ(blocks.front().language, "sh") << "the experiment does not start with its commands";

    const fs::path copy = fs::path(scratchDirectory()) / "static-array";
    copySources(tools.source, copy.string());
    ASSERT_FALSE(HasFatalFailure());
    fs::create_directories(copy / "build");
    fs::copy_file(target.path, copy / "build" / "static-array");

    std::string commands;
    std::string printed; // by the commands
    for (const Piece &block : blocks) {
        if (block.language == "sh") {
            commands = block.text;
            Invocation run;
            run.command = {"bash", "-c", "exec 2>&1\n" + commands};
            run.directory = copy.string();
            run.environment = {"LC_ALL=C.UTF-8"}; // as in a learner's terminal, for the compilers' quotes
            printed = execute(run).out;
        } else {
            EXPECT_TRUE(quotes(block.text, splitLines(printed, "\n"))) << "after running:\n"
                                                                       << commands << "which printed:\n"
                                                                       << printed;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SeeItForYourself, Experiment,
                         testing::Values(ExperimentCase{"where_r_lives", "Where `r` lives"},
                                         ExperimentCase{"without_static", "Take `static` away"},
                                         ExperimentCase{"one_write_per_line", "One write per line"}),
                         CaseName());

} // namespace
