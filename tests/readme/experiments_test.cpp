// The README's lines run as a learner runs them: each experiment prints the
// lines that the README quotes, and its cleaning up removes what its
// install made.
#include "support/checks.h"
#include "support/readme.h"
#include "support/report.h"

#include <algorithm>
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

struct ExperimentCase {
    const char *name;
    const char *heading;
    const char *needs; // a tool, besides the shell and the program
    bool windows;      // the blocks for MSYS2's MINGW32 shell, not Linux's
    friend void PrintTo(const ExperimentCase &c, std::ostream *out) { *out << c.name; }
};

// The first line of a block that a Windows learner runs in MSYS2's shell.
const std::string kMsys2Block = "# MSYS2 MINGW32 shell, on Windows";

// A block for MSYS2's shell, as it runs here: its g++ and nm are the cross
// toolchain's, and a program that the shell would start itself, Wine starts.
std::string asRunHere(const std::string &commands);

// A sh function `name` that runs `words`, then the function's own arguments.
std::string shellFunction(const std::string &name, const std::vector<std::string> &words);

// The Linux page's install line, run in bash where `build` is this tree,
// with `home` as the home folder and only the system's folders on the PATH,
// then `then` in the same shell. A page without the line fails the case.
Outcome afterTheInstall(const fs::path &home, const std::string &then);

// A copy of the sources at `copy`, with the program built where the README
// builds it, as a learner's clone is once its run line has run.
void copyWithTheProgramBuilt(const fs::path &copy);

// The README's line under "Cleaning up" that cleans the source folder.
std::string sourceFolderCleaning();

class Experiment : public testing::TestWithParam<ExperimentCase> {};

// In a copy of the sources with the program built where the README builds it,
// each sh block runs as a learner types it, and the text blocks after it
// quote what it printed.
TEST_P(Experiment, PrintsWhatTheReadmeQuotes)
{
    if (skippedFor({GetParam().needs, GetParam().windows ? "WINE" : nullptr})) {
        return;
    }
    const std::vector<Piece> blocks = codeUnder(GetParam().heading);
    ASSERT_FALSE(blocks.empty()) << "no code under the heading \"" << GetParam().heading << "\"";
    ASSERT_EQ(blocks.front().language, "sh") << "the experiment does not start with its commands";

    const fs::path copy = fs::path(scratchDirectory()) / "static-array";
    copyWithTheProgramBuilt(copy);
    ASSERT_FALSE(HasFatalFailure());

    std::string commands;
    std::string printed; // by the commands
    bool ours = false;   // the last commands were for this case's system
    std::size_t quoted = 0;
    for (const Piece &block : blocks) {
        if (block.language == "sh") {
            ours = (block.text.rfind(kMsys2Block, 0) == 0) == GetParam().windows;
            if (!ours) {
                continue;
            }
            commands = GetParam().windows ? asRunHere(block.text) : block.text;
            Invocation run;
            run.command = {"bash", "-c", "exec 2>&1\n" + commands};
            run.directory = copy.string();
            run.environment = {"LC_ALL=C.UTF-8"}; // as in a learner's terminal, for the compilers' quotes
            printed = execute(run).out;
        } else if (block.language == "text" && ours) {
            EXPECT_TRUE(quotes(block.text, printed)) << "after running:\n" << commands;
            ++quoted;
        }
    }
    EXPECT_GT(quoted, 0U) << "no quote of what the commands print";
}

INSTANTIATE_TEST_SUITE_P(
    SeeItForYourself, Experiment,
    testing::Values(ExperimentCase{"where_r_lives", "Where `r` lives", nullptr, false},
                    ExperimentCase{"without_static", "Take `static` away", "CLANGXX", false},
                    ExperimentCase{"one_write_per_line", "One write per line", "STRACE", false},
                    ExperimentCase{"where_r_lives_on_windows", "Where `r` lives", "MINGW_CXX", true},
                    ExperimentCase{"without_static_on_windows", "Take `static` away", "MINGW_CXX", true}),
    CaseName());

struct HomeCase {
    const char *name;
    std::vector<std::string> others; // the learner's own files, relative to the home folder
    friend void PrintTo(const HomeCase &c, std::ostream *out) { *out << c.name; }
};

class CleaningUp : public testing::TestWithParam<HomeCase> {};

// Every file and folder under `root`, relative to it.
std::set<std::string> entriesUnder(const fs::path &root)
{
    std::set<std::string> entries;
    for (const auto &entry : fs::recursive_directory_iterator(root)) {
        entries.insert(fs::relative(entry.path(), root).generic_string());
    }
    return entries;
}

// The README's install into a home folder, then its lines that clean up
// what the install made: they remove the program, its documents and the
// folders left empty, say nothing on standard error, and keep the rest.
TEST_P(CleaningUp, RemovesWhatTheInstallMadeAndKeepsTheRest)
{
    if (skippedFor()) {
        return;
    }
    const fs::path home = fs::path(scratchDirectory()) / "home";
    fs::create_directories(home);
    for (const std::string &file : GetParam().others) {
        fs::create_directories((home / file).parent_path());
        std::ofstream(home / file) << "the learner's own\n";
    }
    const std::set<std::string> before = entriesUnder(home);
    const Outcome installed = afterTheInstall(home, "");
    ASSERT_EQ(installed.status, 0) << installed.out << installed.err;
    ASSERT_TRUE(fs::exists(home / ".local/bin/static-array"));

    std::string lines;
    for (const Piece &block : codeUnder("Cleaning up")) {
        if (block.text.find("~/.local") != std::string::npos) {
            lines += block.text;
        }
    }
    ASSERT_FALSE(lines.empty()) << "no block under \"Cleaning up\" cleans ~/.local";
    // A Mac's rmdir takes -p and no other option, GNU's long ones least of all.
    const std::string macRmdir =
        "rmdir() { for word; do case $word in -p) ;; -*) echo 'usage: rmdir [-p] directory' >&2; "
        "return 64 ;; esac; done; command rmdir \"$@\"; }\n";
    Invocation clean;
    clean.command = {"bash", "-euo", "pipefail", "-c", macRmdir + lines};
    clean.environment = {"HOME=" + home.string()};
    const Outcome cleaned = execute(clean);

    EXPECT_EQ(cleaned.status, 0) << lines;
    EXPECT_EQ(cleaned.err, "") << lines;
    EXPECT_EQ(entriesUnder(home), before) << lines;
}

INSTANTIATE_TEST_SUITE_P(
    Readme, CleaningUp,
    testing::Values(HomeCase{"in_an_empty_home", {}},
                    HomeCase{"beside_the_learners_files",
                             {".local/bin/another-tool", ".local/share/doc/another/README",
                              ".local/share/applications/another.desktop", ".config/another.conf"}}),
    CaseName());

class Experiments : public testing::TestWithParam<ExperimentCase> {};

// Each experiment's Linux lines, the waiting copy's build and run among
// them (Enter comes at once, from an empty standard input), in a copy of
// the sources with the program built where the README builds it, then the
// README's line that cleans the source folder: the copy is as it was
// cloned, with nothing of theirs left, the build tree gone too, and
// nothing of the learner's gone. Each experiment runs in a copy of its
// own, beside the others.
TEST_P(Experiments, LeaveNothingThatTheCleaningUpMisses)
{
    if (skippedFor({GetParam().needs})) {
        return;
    }
    const fs::path copy = fs::path(scratchDirectory()) / "static-array";
    copySources(settings.source, copy.string());
    ASSERT_FALSE(HasFatalFailure());
    const std::set<std::string> cloned = entriesUnder(copy);
    fs::create_directories(copy / "build");
    fs::copy_file(programUnderTest.path, copy / "build" / "static-array");

    std::string commands;
    for (const Piece &block : codeUnder(GetParam().heading)) {
        if (block.language == "sh" && block.text.rfind(kMsys2Block, 0) != 0) {
            commands += block.text;
        }
    }
    ASSERT_FALSE(commands.empty()) << "no Linux lines under the heading \"" << GetParam().heading << "\"";
    const std::string cleaning = sourceFolderCleaning();
    ASSERT_FALSE(cleaning.empty())
        << "no block under \"Cleaning up\" cleans the source folder (rm -rf build ...)";
    Invocation run;
    run.command = {"bash", "-c", commands + cleaning};
    run.directory = copy.string();
    const Outcome ran = execute(run);

    EXPECT_EQ(entriesUnder(copy), cloned) << "after running:\n" << commands << cleaning << "\n" << ran.err;
}

INSTANTIATE_TEST_SUITE_P(
    Readme, Experiments,
    testing::Values(ExperimentCase{"where_r_lives", "Where `r` lives", nullptr, false},
                    ExperimentCase{"without_static", "Take `static` away", "CLANGXX", false},
                    ExperimentCase{"one_write_per_line", "One write per line", "STRACE", false},
                    ExperimentCase{"the_waiting_copy", "The title, while the program runs", nullptr, false}),
    CaseName());

struct ByHandCase {
    const char *name;
    const char *compiler; // the table's name for the compiler that stands for the learner's
    const char *word;     // that the line starts with
    const char *standard; // the compiler's own default, put before the line's own words
    friend void PrintTo(const ByHandCase &c, std::ostream *out) { *out << c.name; }
};

class ByHandLine : public testing::TestWithParam<ByHandCase> {};

// The pages' line that compiles main.cpp by hand and runs it, in a copy of
// the sources, with this machine's compiler for the learner's, told the
// standard that the learner's takes unless told: it builds the program
// beside its header and runs it, and the README's cleaning up leaves the
// copy as it was cloned. Every page gives the same line.
TEST_P(ByHandLine, BuildsAndRunsTheProgram)
{
    if (skippedFor({GetParam().compiler})) {
        return;
    }
    std::set<std::string> lines;
    const std::string start = std::string(GetParam().word) + " ";
    for (const Command &command : commandsOfThePages()) {
        if (command.text.rfind(start, 0) == 0 && command.text.find(" main.cpp ") != std::string::npos &&
            command.text.find("&& ./static-array") != std::string::npos) {
            lines.insert(command.text);
        }
    }
    ASSERT_EQ(lines.size(), 1U) << "the pages give these " << GetParam().word
                                << " lines: " << testing::PrintToString(lines);
    const fs::path copy = fs::path(scratchDirectory()) / "static-array";
    copySources(settings.source, copy.string());
    ASSERT_FALSE(HasFatalFailure());
    const std::set<std::string> cloned = entriesUnder(copy);
    std::vector<std::string> compiler = {tool(GetParam().compiler).path};
    if (*GetParam().standard != '\0') {
        compiler.emplace_back(GetParam().standard);
    }
    Invocation run;
    run.command = {"bash", "-c", shellFunction(GetParam().word, compiler) + *lines.begin()};
    run.directory = copy.string();
    const Outcome outcome = execute(run);

    EXPECT_EQ(outcome.status, 0) << *lines.begin() << "\n" << outcome.err;
    EXPECT_TRUE(isReport(Program{"static-array", {}, false}, outcome.out, outcome.started, outcome.finished));
    Invocation clean;
    clean.command = {"bash", "-c", sourceFolderCleaning()};
    clean.directory = copy.string();
    execute(clean);
    EXPECT_EQ(entriesUnder(copy), cloned) << "after the cleaning up: " << sourceFolderCleaning();
}

INSTANTIATE_TEST_SUITE_P(Pages, ByHandLine,
                         testing::Values(ByHandCase{"linux", "GXX", "g++", ""},
                                         // Apple's clang takes C++98 unless told.
                                         ByHandCase{"mac", "CLANGXX", "clang++", "-std=gnu++98"}),
                         CaseName());

struct ProfileCase {
    const char *name;
    const char *profile; // that Debian gives the user's home
    friend void PrintTo(const ProfileCase &c, std::ostream *out) { *out << c.name; }
};

class PathLine : public testing::TestWithParam<ProfileCase> {};

// The Linux page's install, into a home with the ~/.profile that Debian
// gives that user, then its line that puts ~/.local/bin on the PATH: the
// program runs by its name, now and in a login shell after.
TEST_P(PathLine, PutsTheInstalledProgramOnThePath)
{
    if (skippedFor()) {
        return;
    }
    ASSERT_TRUE(fs::exists(GetParam().profile)) << "no Debian profile to start a home with";
    const fs::path home = fs::path(scratchDirectory()) / "home";
    fs::create_directories(home);
    fs::copy_file(GetParam().profile, home / ".profile");
    const std::string pathLine = codeLineStarting(codeUnder("Install it"), "grep ");
    ASSERT_NE(pathLine.find("/.local/bin"), std::string::npos)
        << "no line under \"Install it\" puts ~/.local/bin on the PATH";
    const Outcome now = afterTheInstall(home, " > /dev/null && " + pathLine + " && static-array");
    const Outcome later = afterTheInstall(home, " > /dev/null && bash -lc static-array");

    EXPECT_EQ(now.status, 0) << now.err;
    EXPECT_TRUE(isReport(Program{"static-array", {}, false}, now.out, now.started, now.finished));
    EXPECT_EQ(later.status, 0) << later.err;
    EXPECT_TRUE(isReport(Program{"static-array", {}, false}, later.out, later.started, later.finished));
}

INSTANTIATE_TEST_SUITE_P(LinuxPage, PathLine,
                         testing::Values(ProfileCase{"ordinary_user", "/etc/skel/.profile"},
                                         ProfileCase{"root", "/usr/share/base-files/dot.profile"}),
                         CaseName());

// The Windows page's lines under Wine, with this tree's Windows program for
// the one that they build: the report, and with WINEDEBUG=-all nothing on
// standard error.
TEST(WindowsPage, WineLinesRunTheWindowsProgram)
{
    if (skippedFor({"MINGW_CXX", "WINE"})) {
        return;
    }
    const std::string built = "out/build/windows/static-array.exe";
    const std::string program = settings.build + "/windows/static-array.exe";
    const std::string plain = codeLineStarting(codeUnder("On Linux, under Wine"), "wine ");
    const std::string quiet = namedInAParagraph(std::regex("`(WINEDEBUG=-all wine [^`]+)`"));
    for (const std::string &line : {plain, quiet}) {
        ASSERT_NE(line.find(built), std::string::npos) << "\"" << line << "\" runs no " << built;
        std::string here = line;
        here.replace(here.find(built), built.size(), shellQuote(program));
        Invocation run;
        run.command = {"bash", "-c", shellFunction("wine", settings.wineCommand()) + here};
        const Outcome outcome = execute(run);

        EXPECT_EQ(outcome.status, 0) << line << "\n" << outcome.err;
        EXPECT_TRUE(isReport(Program{program, {}, true}, outcome.out, outcome.started, outcome.finished))
            << line;
        if (line == quiet) {
            EXPECT_EQ(outcome.err, "") << line;
        }
    }
}

std::string asRunHere(const std::string &commands)
{
    const std::string toolchain = tool("MINGW_CXX").path.substr(0, tool("MINGW_CXX").path.rfind("g++"));
    static const std::regex program(R"((^|[ &|;])(\./[\w-]+\.exe))");
    return shellFunction("g++", {tool("MINGW_CXX").path}) + shellFunction("nm", {toolchain + "nm"}) +
           std::regex_replace(commands, program, "$1" + shellCommand(settings.wineCommand()) + " $2");
}

void copyWithTheProgramBuilt(const fs::path &copy)
{
    copySources(settings.source, copy.string());
    if (testing::Test::HasFatalFailure()) {
        return;
    }
    fs::create_directories(copy / "build");
    fs::copy_file(programUnderTest.path, copy / "build" / "static-array");
}

std::string sourceFolderCleaning()
{
    return codeLineStarting(codeUnder("Cleaning up"), "rm -rf build ");
}

std::string shellFunction(const std::string &name, const std::vector<std::string> &words)
{
    return name + "() { " + shellCommand(words) + " \"$@\"; }\n";
}

Outcome afterTheInstall(const fs::path &home, const std::string &then)
{
    const std::string installLine = namedInAParagraph(std::regex("`(cmake --install build --prefix [^`]+)`"));
    if (installLine.empty()) {
        ADD_FAILURE() << "no paragraph gives the install line";
        return {};
    }
    const fs::path where = fs::path(scratchDirectory());
    fs::create_directory_symlink(settings.build, where / "build");
    Invocation install;
    install.command = {"bash", "-c", installLine + then};
    install.directory = where.string();
    install.environment = {"HOME=" + home.string(), "PATH=/usr/local/bin:/usr/bin:/bin"};
    return execute(install);
}

} // namespace
