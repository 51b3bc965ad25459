// What a learner downloads or installs: the packages and their checksums,
// what each holds, that the program in it runs, and that its source builds
// by hand there.
#include "package/package.h"
#include "support/binaries.h"
#include "support/checks.h"
#include "support/packages.h"
#include "support/readme.h"
#include "support/report.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <iomanip>
#include <map>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Every regular file under `root`, relative to it.
std::set<std::string> filesUnder(const fs::path &root)
{
    std::set<std::string> files;
    for (const auto &entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            files.insert(fs::relative(entry.path(), root).generic_string());
        }
    }
    return files;
}

// The Windows zip is made wherever the tree builds the Windows program.
TEST(Checksums, CoverEveryArchiveAndPassSha256sum)
{
    std::set<std::string> archives{kLinuxArchive};
    std::string checked = kLinuxArchive + ": OK\n";
    if (!tool("MINGW_OBJDUMP").path.empty()) {
        archives.insert(kWindowsArchive);
        checked += kWindowsArchive + ": OK\n";
    }
    std::set<std::string> listed;
    std::istringstream lines(readFile(settings.packages + "/SHA256SUMS"));
    for (std::string line; std::getline(lines, line);) {
        listed.insert(line.substr(line.find("  ") + 2));
    }
    EXPECT_EQ(listed, archives);

    const Outcome check = run({"sha256sum", "--check", "--strict", "SHA256SUMS"}, settings.packages);
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    EXPECT_EQ(check.out, checked);
}

// The Linux page's lines for the download, run as they stand in a folder
// that holds what a learner downloads: the tarball and SHA256SUMS, which
// names the zip too where this tree made it. They check the tarball, unpack
// it and run its program.
TEST(LinuxDownload, IsCheckedUnpackedAndRunByThePagesLines)
{
    std::string lines;
    for (const Piece &block : codeUnder("Download it for Linux")) {
        lines += block.text;
    }
    ASSERT_NE(lines.find(kLinuxArchive), std::string::npos)
        << "no block under \"Download it for Linux\" takes " << kLinuxArchive;
    const fs::path folder = scratchDirectory();
    for (const std::string &file : {kLinuxArchive, std::string("SHA256SUMS")}) {
        fs::copy_file(fs::path(settings.packages) / file, folder / file);
    }
    Invocation download;
    download.command = {"bash", "-euo", "pipefail", "-c", lines};
    download.directory = folder.string();
    const Outcome outcome = execute(download);

    EXPECT_EQ(outcome.status, 0) << lines << outcome.err;
    EXPECT_NE(outcome.out.find(kLinuxArchive + ": OK\n"), std::string::npos) << outcome.out;
    const std::string report = outcome.out.substr(outcome.out.find(": OK\n") + 5);
    EXPECT_TRUE(isReport(programUnderTest, report, outcome.started, outcome.finished)) << outcome.out;
}

// A tree that a user gets: an archive unpacked, or `cmake --install --strip`.
struct DeliveryCase {
    const char *name;
    std::string archive; // in the packages directory; empty: installed instead
    std::string program; // where things are in the tree
    std::string documents;
    bool windows;
    const char *objdump;  // the tool that reads its binary
    const char *launcher; // the tool that runs it, where it needs one
    friend void PrintTo(const DeliveryCase &c, std::ostream *out) { *out << c.name; }
};

class Delivery : public testing::TestWithParam<DeliveryCase> {
  protected:
    // Unpacks or installs into a fresh directory, and returns it.
    static fs::path deliver()
    {
        const DeliveryCase &delivery = GetParam();
        const std::string directory = scratchDirectory();
        const Outcome made =
            delivery.archive.empty()
                ? run({"cmake", "--install", settings.build, "--prefix", directory, "--strip"})
                : run({"cmake", "-E", "tar", "xf", settings.packages + "/" + delivery.archive}, directory);
        EXPECT_EQ(made.status, 0) << made.out << made.err;
        return directory;
    }

    static Program program(const fs::path &tree)
    {
        const DeliveryCase &delivery = GetParam();
        return Program{(tree / delivery.program).string(),
                       delivery.windows ? settings.wineCommand() : std::vector<std::string>{},
                       delivery.windows};
    }
};

TEST_P(Delivery, HoldsTheStrippedProgramBesideTheReadmeLicenceAndSource)
{
    const DeliveryCase &delivery = GetParam();
    if (skippedFor({delivery.objdump})) {
        return;
    }
    const fs::path tree = deliver();
    const fs::path documents(delivery.documents);
    const auto documentNames = {"README.md",     "LICENSE",       "main.cpp",       "terminal_title.h",
                                "docs/linux.md", "docs/macos.md", "docs/windows.md"};
    std::set<std::string> expected{delivery.program};
    for (const char *document : documentNames) {
        expected.insert((documents / document).generic_string());
    }
    EXPECT_EQ(filesUnder(tree), expected);
    for (const char *document : documentNames) {
        EXPECT_EQ(readFile((tree / documents / document).string()),
                  readFile(settings.source + "/" + document))
            << document;
    }

    const std::string binary = program(tree).path;
    const std::string &objdump = tool(delivery.objdump).path;
    const Outcome sections = run({objdump, "-h", binary});
    ASSERT_EQ(sections.status, 0) << sections.err;
    EXPECT_TRUE(hasNoDebugSections(sections.out));
    const Outcome symbols = run({objdump, "-t", binary});
    EXPECT_NE(symbols.out.find("no symbols"), std::string::npos) << "not stripped:\n" << symbols.out;

    const Outcome headers = run({objdump, "-p", binary});
    ASSERT_EQ(headers.status, 0) << headers.err;
    if (delivery.windows) {
        EXPECT_TRUE(isStandaloneWindowsConsoleProgram(headers.out));
        EXPECT_TRUE(readsA64BitClock(headers.out));
    } else {
        // Static: no loader, no shared libraries.
        EXPECT_EQ(headers.out.find("INTERP"), std::string::npos) << headers.out;
        EXPECT_EQ(headers.out.find("NEEDED"), std::string::npos) << headers.out;
    }
}

TEST_P(Delivery, RunsAndPrintsTheReport)
{
    // The Windows objdump stands for the toolchain that made the zip's program.
    const DeliveryCase &delivery = GetParam();
    if (skippedFor({delivery.windows ? delivery.objdump : nullptr, delivery.launcher})) {
        return;
    }
    EXPECT_TRUE(reportsCorrectly(program(deliver())));
}

// The lesson's source, where a package is unpacked or installed, builds as
// the README's by-hand lines build it, into a program that reports. On
// Windows main.cpp needs nothing beside it, so it is built alone.
TEST_P(Delivery, HoldsASourceThatBuildsByHand)
{
    const DeliveryCase &delivery = GetParam();
    const char *compiler = delivery.windows ? "MINGW_CXX" : "GXX";
    if (skippedFor({compiler, delivery.launcher})) {
        return;
    }
    const fs::path documents = deliver() / delivery.documents;
    fs::path folder = documents;
    std::vector<std::string> command = {tool(compiler).path, "-std=c++17", "main.cpp", "-o", "static-array"};
    if (delivery.windows) {
        folder = scratchDirectory();
        fs::copy_file(documents / "main.cpp", folder / "main.cpp");
        command = {tool(compiler).path, "-std=c++17", "-static", "main.cpp", "-o", "static-array.exe"};
    }
    const Outcome built = run(command, folder.string());
    ASSERT_EQ(built.status, 0) << built.out << built.err;
    EXPECT_TRUE(reportsCorrectly(
        Program{(folder / command.back()).string(),
                delivery.windows ? settings.wineCommand() : std::vector<std::string>{}, delivery.windows}));
}

INSTANTIATE_TEST_SUITE_P(
    Packages, Delivery,
    testing::Values(DeliveryCase{"linux_tarball", kLinuxArchive, topOf(kLinuxArchive) + "/bin/static-array",
                                 topOf(kLinuxArchive) + "/share/doc/static-array", false, "OBJDUMP", nullptr},
                    DeliveryCase{"windows_zip", kWindowsArchive, topOf(kWindowsArchive) + "/static-array.exe",
                                 topOf(kWindowsArchive), true, "MINGW_OBJDUMP", "WINE"},
                    DeliveryCase{"installed", "", "bin/static-array", "share/doc/static-array", false,
                                 "OBJDUMP", nullptr}),
    CaseName());

} // namespace
