// What the README and its pages show a learner, read as they stand: the
// title they name, the sample reports that the C runtimes draw for the
// seconds they name, the quotes' matcher, the waiting copies, the
// downloads, the cl line, and what the Mac's and the Windows page quote.
#include "support/checks.h"
#include "support/packages.h"
#include "support/readme.h"
#include "support/report.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// main.cpp's call of SetConsoleTitleA holds the title, and every case reads
// it from there: so the README must name that one, and no file may still
// name a title that main.cpp once had, as its history shows them.
TEST(Title, IsMainCppsWhereverItIsNamed)
{
    const std::string title = titleIn(readFile(settings.source + "/main.cpp"));
    ASSERT_FALSE(title.empty()) << "main.cpp calls SetConsoleTitleA with no string literal";
    const std::vector<Piece> pieces = readme();
    const std::string named = "title to `" + title + "`";
    EXPECT_TRUE(std::any_of(pieces.begin(), pieces.end(),
                            [&named](const Piece &piece) {
                                return piece.kind == Piece::Paragraph &&
                                       piece.text.find(named) != std::string::npos;
                            }))
        << "no paragraph of the README says \"" << named << "\", main.cpp's title";

    Invocation history;
    history.command = {"git", "log", "-p", "--format=", "--", "main.cpp"};
    history.directory = settings.source;
    const Outcome logged = execute(history);
    ASSERT_EQ(logged.status, 0) << logged.err;
    std::set<std::string> earlier;
    static const std::regex call(R"re(SetConsoleTitleA\("([^"]+)"\))re");
    for (std::sregex_iterator it(logged.out.begin(), logged.out.end(), call), end; it != end; ++it) {
        if ((*it)[1] != title) {
            earlier.insert((*it)[1]);
        }
    }
    Invocation files;
    files.command = {"git", "ls-files", "--cached", "--others", "--exclude-standard"};
    files.directory = settings.source;
    const Outcome listed = execute(files);
    ASSERT_EQ(listed.status, 0) << listed.err;
    for (const std::string &file : splitLines(listed.out, "\n")) {
        const std::vector<std::string> lines = splitLines(readFile(settings.source + "/" + file), "\n");
        for (std::size_t n = 0; n < lines.size(); ++n) {
            for (const std::string &old : earlier) {
                EXPECT_EQ(lines[n].find(old), std::string::npos)
                    << file << ":" << n + 1 << " names \"" << old
                    << "\", a title that main.cpp once had; its title is \"" << title << "\" now";
            }
        }
    }
}

struct SampleCase {
    const char *name;
    const char *opening; // of the paragraph that introduces the sample
    bool windows;
    friend void PrintTo(const SampleCase &c, std::ostream *out) { *out << c.name; }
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

struct QuoteCase {
    const char *name;
    const char *quoted;
    const char *printed;
    bool matches;
    friend void PrintTo(const QuoteCase &c, std::ostream *out) { *out << c.name; }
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

// The README's copies of main.cpp that wait for Enter, one made with sed and
// one with PowerShell, are main.cpp with one line more, the wait, just
// before its `return 0;`: a copy that missed it would not wait at all. The
// PowerShell line is read, not run, as this machine has no PowerShell: it
// puts its second text before each line that is its first.
TEST(WaitingCopy, IsMainCppWithTheWaitBeforeItsReturn)
{
    const std::vector<Piece> blocks = codeUnder("The title, while the program runs");
    const std::string sed = codeLineStarting(blocks, "sed ");
    const std::string powershell = codeLineStarting(blocks, "(Get-Content main.cpp) | ForEach-Object");
    ASSERT_FALSE(sed.empty()) << "no sed line makes the waiting copy";
    ASSERT_FALSE(powershell.empty()) << "no PowerShell line makes the waiting copy";

    const fs::path directory = scratchDirectory();
    fs::copy_file(fs::path(settings.source) / "main.cpp", directory / "main.cpp");
    Invocation copy;
    copy.command = {"sh", "-c", sed};
    copy.directory = directory.string();
    const Outcome copied = execute(copy);
    ASSERT_EQ(copied.status, 0) << sed << ": " << copied.err;
    const std::vector<std::string> original = splitLines(readFile((directory / "main.cpp").string()), "\n");
    const std::vector<std::string> waiting = splitLines(readFile((directory / "waiting.cpp").string()), "\n");

    ASSERT_EQ(waiting.size(), original.size() + 1) << "the sed copy is not main.cpp with one line more";
    const auto differs = std::mismatch(original.begin(), original.end(), waiting.begin());
    const auto at = static_cast<std::size_t>(differs.first - original.begin());
    ASSERT_LT(at, original.size());
    EXPECT_EQ(original[at], "    return 0;");
    EXPECT_NE(waiting[at].find("std::cin.get();"), std::string::npos) << waiting[at];
    EXPECT_TRUE(std::equal(original.begin() + static_cast<std::ptrdiff_t>(at), original.end(),
                           waiting.begin() + static_cast<std::ptrdiff_t>(at) + 1))
        << "the sed copy differs from main.cpp by more than the wait";

    static const std::regex insertion(R"re(-eq '([^']*)'\) \{ '([^']*)' \}; \$_ \})re");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(powershell, match, insertion)) << powershell;
    std::vector<std::string> byPowerShell;
    for (const std::string &line : original) {
        if (line == match[1].str()) {
            byPowerShell.push_back(match[2].str());
        }
        byPowerShell.push_back(line);
    }
    EXPECT_EQ(byPowerShell, waiting) << "the PowerShell copy is not the sed copy";
}

// Every download the README names is a package of this version: the Windows
// zip, the tarball that the release builds on x86_64 Linux, or the folder
// that one of them unpacks into.
TEST(Downloads, AreNamedAsThisVersionsPackages)
{
    const std::set<std::string> packages = {windowsPackage(), linuxPackage("x86_64"), topOf(windowsPackage()),
                                            topOf(linuxPackage("x86_64"))};
    const std::string text = learnersPages();
    static const std::regex name(R"(static-array-[0-9][A-Za-z0-9._-]*)");
    std::size_t named = 0;
    for (std::sregex_iterator it(text.begin(), text.end(), name), end; it != end; ++it, ++named) {
        std::string download = it->str();
        while (download.back() == '.') {
            download.pop_back(); // the end of a sentence
        }
        EXPECT_EQ(packages.count(download), 1U)
            << download << " is none of " << testing::PrintToString(packages);
    }
    EXPECT_GT(named, 0U) << "the README names no download";
}

// The README's cl line, read by clang-cl as cl would read it: every flag
// known, and the program C++17, with exceptions and the static runtime, as
// the presets build it.
TEST(ClLine, BuildsWhatThePresetsBuild)
{
    if (skippedFor({"CLANG_CL"})) {
        return;
    }
    std::vector<std::string> words;
    for (const std::string &line : codeLines(readme())) {
        if (line.rfind("cl ", 0) == 0 && line.find(" main.cpp ") != std::string::npos) {
            std::istringstream split(line.substr(3));
            words.assign(std::istream_iterator<std::string>(split), {});
        }
    }
    ASSERT_FALSE(words.empty())
        << "no code block of the README has a line that starts with \"cl \" and builds main.cpp";

    Invocation run;
    run.command = {tool("CLANG_CL").path, "--target=i686-pc-windows-msvc", "-###"};
    run.command.insert(run.command.end(), words.begin(), words.end());
    run.directory = settings.source;
    const Outcome outcome = execute(run);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err.find("warning:"), std::string::npos) << outcome.err;
    for (const char *meaning : {"\"-std=c++17\"", "\"-fcxx-exceptions\"", "\"--dependent-lib=libcmt\"",
                                "\"-D_MT\"", "\"i686-pc-windows-msvc"}) {
        EXPECT_NE(outcome.err.find(meaning), std::string::npos) << "no " << meaning << " in:\n"
                                                                << outcome.err;
    }
}

// The Mac's page quotes what the configure says, names a preset there is,
// and gives the README's run line.
TEST(MacPage, QuotesTheBuildAsItIs)
{
    std::string page = readFile(settings.source + "/docs/macos.md");
    std::replace(page.begin(), page.end(), '\n', ' ');
    const std::string linkage = readFile(settings.source + "/cmake/Linkage.cmake");
    static const std::regex quote(R"re(\("(static-array links: [^"]+)"\))re");
    std::smatch quoted;
    ASSERT_TRUE(std::regex_search(page, quoted, quote)) << "docs/macos.md quotes no linkage message";
    // It prints "static-array links: " and then what it set the linkage to.
    const std::string said = quoted[1].str().substr(std::string("static-array links: ").size());
    const std::size_t at = linkage.find("set(linkage \"" + said);
    const std::size_t after = at + std::string("set(linkage \"").size() + said.size();
    EXPECT_TRUE(at != std::string::npos && after < linkage.size() &&
                (linkage[after] == '"' || linkage[after] == ','))
        << "cmake/Linkage.cmake says no \"" << quoted[1] << "\", up to a comma or its end";

    const std::string presets = readFile(settings.source + "/CMakePresets.json");
    static const std::regex preset(R"(cmake --workflow --preset (\S+))");
    std::smatch named;
    ASSERT_TRUE(std::regex_search(page, named, preset)) << "docs/macos.md runs no workflow";
    EXPECT_NE(presets.find("\"name\": \"" + named[1].str() + "\""), std::string::npos)
        << "CMakePresets.json has no preset " << named[1];

    const std::string runLine = codeLineStarting(codeUnder("Run it"), "cmake -S . -B build");
    ASSERT_FALSE(runLine.empty()) << "the README's Run it has no run line";
    EXPECT_NE(page.find(runLine), std::string::npos)
        << "docs/macos.md gives another run line than " << runLine;
}

// The Windows page's package lines are those that its jobs and the tool
// table install: MinGW's from MSYS2, and Wine's from Debian.
TEST(WindowsPage, InstallsThePackagesThatTheJobsAndTheTestsUse)
{
    const std::string page = readFile(settings.source + "/docs/windows.md");
    const std::string workflow = readFile(settings.source + "/.github/workflows/ci.yml");
    static const std::regex pacman(R"(pacman -S --noconfirm (\S+)`)");
    std::smatch mingw;
    ASSERT_TRUE(std::regex_search(page, mingw, pacman)) << "docs/windows.md installs no MinGW compiler";
    EXPECT_NE(workflow.find("install: " + mingw[1].str()), std::string::npos)
        << "the MinGW job installs no " << mingw[1];

    const std::string wineLine =
        codeLineStarting(codeUnder("On Linux, under Wine"), "dpkg --add-architecture");
    ASSERT_FALSE(wineLine.empty()) << "docs/windows.md has no line that installs Wine";
    const std::string packages =
        tool("WINE").install.substr(tool("WINE").install.rfind("apt-get install ") + 16);
    EXPECT_EQ(wineLine.substr(wineLine.rfind(' ', wineLine.size() - packages.size() - 1) + 1), packages)
        << wineLine << " does not end with the tool table's " << packages;
    EXPECT_NE(wineLine.find("apt-get install -y "), std::string::npos) << wineLine << " would ask";
}

} // namespace
