// What the README shows a learner: its sample reports are what the C
// runtimes draw for the seconds they name, and each experiment, run as the
// README gives it, prints the lines that the README quotes.
#include "support/checks.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <iomanip>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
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
    std::istringstream lines(readFile(settings.source + "/README.md"));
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

// A printed or quoted line with only what differs from machine to machine and
// run to run blanked: addresses, process ids, values read through p and
// directories. Exit statuses, lines and columns, counts, sizes and every word
// stay as they are. White space is folded.
std::string blanked(const std::string &line)
{
    static const std::vector<std::pair<std::regex, std::string>> varying = {
        {std::regex(R"(0x[0-9a-f]+)"), "0x?"},
        {std::regex(R"(\b[0-9a-f]{16}\b)"), "?"}, // nm's addresses
        {std::regex(R"(==[0-9]+==)"), "==?=="},   // AddressSanitizer's process id
        {std::regex(R"((\*\(p \+ [0-9]+\) : )-?[0-9]+)"), "$1?"},
        {std::regex(R"((?:/[^/\s]+)+/)"), ".../"},
        {std::regex(R"(\s+)"), " "},
    };
    std::string text = line;
    for (const auto &[pattern, blank] : varying) {
        text = std::regex_replace(text, pattern, blank);
    }
    const std::size_t first = text.find_first_not_of(' ');
    const std::size_t last = text.find_last_not_of(' ');
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

// Whether a printed line is what a quoted line shows: the same, or, where the
// quote ends in " ...", a line that the quote begins.
bool shows(const std::string &quoted, const std::string &printed)
{
    const std::string cut = " ...";
    if (quoted.size() > cut.size() && quoted.compare(quoted.size() - cut.size(), cut.size(), cut) == 0) {
        return printed.rfind(quoted.substr(0, quoted.size() - cut.size()), 0) == 0;
    }
    return printed == quoted;
}

// Whether the quoted lines are the printed lines, in order, where a quoted
// "..." stands for any number of printed lines. The search goes back to the
// last "..." whenever a line does not match, as a glob match does with *.
bool quotedIn(const std::vector<std::string> &quoted, const std::vector<std::string> &printed)
{
    const std::size_t none = std::string::npos;
    std::size_t q = 0;
    std::size_t p = 0;
    std::size_t gap = none; // the last "..." passed
    std::size_t resume = 0; // the printed line that it stands for up to
    while (p < printed.size()) {
        if (q < quoted.size() && quoted[q] == "...") {
            gap = q++;
            resume = p;
        } else if (q < quoted.size() && shows(quoted[q], printed[p])) {
            ++q;
            ++p;
        } else if (gap != none) {
            q = gap + 1;
            p = ++resume;
        } else {
            return false;
        }
    }
    while (q < quoted.size() && quoted[q] == "...") {
        ++q;
    }
    return q == quoted.size();
}

// The README's text block `quoted` is what was `printed`, but for what blanked() blanks.
testing::AssertionResult quotes(const std::string &quoted, const std::string &printed)
{
    const auto lines = [](const std::string &text) {
        std::vector<std::string> result = splitLines(text, "\n");
        std::transform(result.begin(), result.end(), result.begin(), blanked);
        return result;
    };
    const std::vector<std::string> quotedLines = lines(quoted);
    const std::vector<std::string> printedLines = lines(printed);
    if (quotedIn(quotedLines, printedLines)) {
        return testing::AssertionSuccess();
    }
    testing::AssertionResult failure = testing::AssertionFailure();
    failure << "the README quotes, less what may differ:\n";
    for (const auto &line : quotedLines) {
        failure << "  " << line << "\n";
    }
    failure << "which is not, in that order, what was printed, less the same:\n";
    for (const auto &line : printedLines) {
        failure << "  " << line << "\n";
    }
    return failure;
}

struct QuoteCase {
    const char *name;
    const char *quoted;
    const char *printed;
    bool matches;
};

class Quote : public testing::TestWithParam<QuoteCase> {};

TEST_P(Quote, MatchesOnlyWhatWasPrinted)
{
    EXPECT_EQ(static_cast<bool>(quotes(GetParam().quoted, GetParam().printed)), GetParam().matches);
}

INSTANTIATE_TEST_SUITE_P(
    Matcher, Quote,
    testing::Values(
        QuoteCase{"same_exit_status", "exit status 139\n", "exit status 139\n", true},
        QuoteCase{"other_exit_status", "exit status 139\n", "exit status 0\n", false},
        QuoteCase{"other_count", "20\n", "19\n", false},
        QuoteCase{"other_line_and_column", "dangling.cpp:29:12: warning: returned\n",
                  "dangling.cpp:1:1: warning: returned\n", false},
        QuoteCase{"other_declaring_line", "[32, 72) 'r' (line 22) <== inside\n",
                  "[32, 72) 'r' (line 99) <== inside\n", false},
        QuoteCase{"other_size", "READ of size 4 at 0x7f18642000a0 thread T0\n",
                  "READ of size 8 at 0x7f18642000a0 thread T0\n", false},
        QuoteCase{"other_address", "READ of size 4 at 0x7f18642000a0 thread T0\n",
                  "READ of size 4 at 0x7fed764000a0 thread T0\n", true},
        QuoteCase{"other_process_and_cut_short",
                  "==31742==ERROR: AddressSanitizer: on address 0x7f18642000a0 ...\n",
                  "==1325==ERROR: AddressSanitizer: on address 0x7fed764000a0 at pc 0x559ca41b5a6b\n", true},
        QuoteCase{"cut_short_without_a_mark", "==31742==ERROR: AddressSanitizer: on address 0x7f18642000a0\n",
                  "==1325==ERROR: AddressSanitizer: on address 0x7fed764000a0 at pc 0x559ca41b5a6b\n", false},
        QuoteCase{"other_directory",
                  "    #0 0x55a01fdf0a6a in main /home/you/static-array/dangling.cpp:38:49\n",
                  "#0 0x559ca41b5a6a in main /tmp/exp/dangling.cpp:38:49\n", true},
        QuoteCase{"other_column", "#0 0x55a01fdf0a6a in main /home/you/dangling.cpp:38:49\n",
                  "#0 0x559ca41b5a6a in main /tmp/exp/dangling.cpp:38:50\n", false},
        QuoteCase{"other_symbol_address", "000000000054e600 b getRandom()::r\n",
                  "0000000000551f00 b getRandom()::r\n", true},
        QuoteCase{"other_section", "000000000054e600 b getRandom()::r\n",
                  "000000000054e600 d getRandom()::r\n", false},
        QuoteCase{"other_value_read", "*(p + 1) : 32767\n", "*(p + 1) : -1801089672\n", true},
        QuoteCase{"other_offset_read", "*(p + 1) : 32767\n", "*(p + 2) : 32767\n", false},
        QuoteCase{"out_of_order", "first\nsecond\n", "second\nfirst\n", false},
        QuoteCase{"left_out_with_a_mark", "first\n...\nthird\n", "first\nsecond\nthird\n", true},
        QuoteCase{"left_out_without_a_mark", "first\nthird\n", "first\nsecond\nthird\n", false},
        QuoteCase{"more_printed_after", "first\n", "first\nsecond\n", false}),
    CaseName());

struct ExperimentCase {
    const char *name;
    const char *heading;
    const Tool *needs; // besides the shell and the program
};

class Experiment : public testing::TestWithParam<ExperimentCase> {};

// In a copy of the sources with the program built where the README builds it,
// each sh block runs as a learner types it, and the text blocks after it
// quote what it printed.
TEST_P(Experiment, PrintsWhatTheReadmeQuotes)
{
    if (skippedFor({GetParam().needs})) {
        return;
    }
    const std::vector<Piece> blocks = codeUnder(GetParam().heading);
    ASSERT_FALSE(blocks.empty()) << "no code under the heading \"" << GetParam().heading << "\"";
    ASSERT_EQ(blocks.front().language, "sh") << "the experiment does not start with its commands";

    const fs::path copy = fs::path(scratchDirectory()) / "static-array";
    copySources(settings.source, copy.string());
    ASSERT_FALSE(HasFatalFailure());
    fs::create_directories(copy / "build");
    fs::copy_file(programUnderTest.path, copy / "build" / "static-array");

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
            EXPECT_TRUE(quotes(block.text, printed)) << "after running:\n" << commands;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    SeeItForYourself, Experiment,
    testing::Values(ExperimentCase{"where_r_lives", "Where `r` lives", nullptr},
                    ExperimentCase{"without_static", "Take `static` away", &settings.clang},
                    ExperimentCase{"one_write_per_line", "One write per line", &settings.strace}),
    CaseName());

} // namespace
