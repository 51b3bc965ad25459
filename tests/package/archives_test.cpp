// How the archives are made: stamped with the commit's time, each folder's
// entries sorted, and the same bytes from the same sources elsewhere.
#include "package/package.h"
#include "support/checks.h"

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

// The last commit's time in `source`, as tar --full-time --utc prints a
// time stamp.
std::string commitTime(const std::string &source = settings.source);

// Every "YYYY-MM-DD HH:MM:SS" in a listing, one a file; zipinfo's
// "YYYYMMDD.HHMMSS" is put in that form.
std::set<std::string> stampsIn(const std::string &listing);

// One of the archives, and how it is listed: the tarball with tar; the zip
// with unzip, a tool, where the Windows cross toolchain has made it.
struct ArchiveCase {
    const char *name;
    std::string archive;
    bool zip;
    friend void PrintTo(const ArchiveCase &c, std::ostream *out) { *out << c.name; }
};

class Archive : public testing::TestWithParam<ArchiveCase> {
  protected:
    static bool skippedHere()
    {
        return GetParam().zip ? skippedFor({"UNZIP", "MINGW_OBJDUMP"}) : skippedFor();
    }

    // The archive, listed by tar with `tarOptions` or by unzip with
    // `unzipOptions`, in UTC.
    static Outcome listed(const std::vector<std::string> &tarOptions,
                          const std::vector<std::string> &unzipOptions);
};

// The commit's time, not the build's, so that anyone gets the same bytes.
TEST_P(Archive, IsStampedWithTheLastCommitsTime)
{
    if (skippedHere()) {
        return;
    }
    const Outcome listed = Archive::listed({"--full-time", "--utc", "-tvzf"}, {"-Z", "-T"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(stampsIn(listed.out), std::set<std::string>{commitTime()}) << listed.out;
}

// Each folder's entries come in sorted order, whatever order the file
// system of the machine that made them gave.
TEST_P(Archive, HasEachFoldersEntriesSorted)
{
    if (skippedHere()) {
        return;
    }
    const Outcome listed = Archive::listed({"-tzf"}, {"-Z1"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    std::map<std::string, std::vector<std::string>> folders; // each folder's entries, in the archive's order
    for (std::string entry : splitLines(listed.out, "\n")) {
        if (!entry.empty() && entry.back() == '/') {
            entry.pop_back();
        }
        const std::size_t slash = entry.rfind('/');
        folders[slash == std::string::npos ? "" : entry.substr(0, slash)].push_back(entry);
    }
    ASSERT_FALSE(folders.empty()) << "no entries in " << GetParam().archive;
    for (const auto &[folder, entries] : folders) {
        EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end()))
            << folder << "/ lists " << testing::PrintToString(entries);
    }
}

INSTANTIATE_TEST_SUITE_P(Archives, Archive,
                         testing::Values(ArchiveCase{"linux_tarball", kLinuxArchive, false},
                                         ArchiveCase{"windows_zip", kWindowsArchive, true}),
                         CaseName());

// The stamps of a tarball made again from this tree's build into
// `directory`, with the sources at `source`, in an environment of its own.
std::set<std::string> stampsOfATarballMade(const fs::path &directory, const std::string &source,
                                           const std::vector<std::string> &environment = {})
{
    Invocation make;
    make.command = {"cpack",
                    "--config",
                    settings.build + "/CPackConfig.cmake",
                    "-G",
                    "TGZ",
                    "-B",
                    (directory / "pack").string(),
                    "-D",
                    "CPACK_STATIC_ARRAY_SOURCE_DIR=" + source,
                    "-D",
                    "CPACK_OUTPUT_FILE_PREFIX=" + (directory / "out").string()};
    make.environment = environment;
    const Outcome made = execute(make);
    EXPECT_EQ(made.status, 0) << made.out << made.err;
    Invocation listing;
    listing.command = {"tar", "--full-time", "--utc", "-tvzf", (directory / "out" / kLinuxArchive).string()};
    listing.environment = {"TZ=UTC"};
    const Outcome listed = execute(listing);
    EXPECT_EQ(listed.status, 0) << listed.err;
    return stampsIn(listed.out);
}

// A commit whose author's time is not its committer's: the stamps are the
// commit's. The tarball is made again from this tree's build with the
// sources taken from a clone that has such a commit last.
TEST(ArchiveStamps, AreTheCommitsTimeNotItsAuthors)
{
    const fs::path directory = scratchDirectory();
    const fs::path clone = directory / "static-array";
    ASSERT_EQ(run({"git", "clone", "--quiet", settings.source, clone.string()}).status, 0);
    Invocation commit;
    commit.command = {"git",
                      "-C",
                      clone.string(),
                      "-c",
                      "user.name=A Learner",
                      "-c",
                      "user.email=learner@example.com",
                      "commit",
                      "--quiet",
                      "--allow-empty",
                      "--message",
                      "a commit made long after it was written"};
    commit.environment = {"GIT_AUTHOR_DATE=2001-02-03T04:05:06Z", "GIT_COMMITTER_DATE=2011-12-13T14:15:16Z"};
    const Outcome committed = execute(commit);
    ASSERT_EQ(committed.status, 0) << committed.err;
    ASSERT_EQ(commitTime(clone.string()), "2011-12-13 14:15:16");

    EXPECT_EQ(stampsOfATarballMade(directory, clone.string()), std::set<std::string>{"2011-12-13 14:15:16"});
}

// A caller's SOURCE_DATE_EPOCH comes before the commit's time.
TEST(ArchiveStamps, AreTheCallersSourceDateEpochWhereItGivesOne)
{
    const fs::path directory = scratchDirectory();
    EXPECT_EQ(stampsOfATarballMade(directory, settings.source, {"SOURCE_DATE_EPOCH=1000000000"}),
              std::set<std::string>{"2001-09-09 01:46:40"});
}

// The package workflow, in a copy of the sources at another path, in a time
// zone far from UTC and under a umask that lets nobody else read, by itself
// and beside this tree's own packages; TheCopyMakesTheSameBytes compares.
fs::path reproduced()
{
    return fs::path(settings.build) / "reproduced" / "static-array";
}

TEST(Reproducible, TheWorkflowRunsInACopyAtAnotherPathTimeZoneAndUmask)
{
    if (skippedFor({"MINGW_OBJDUMP", "NINJA"})) {
        return;
    }
    fs::remove_all(reproduced().parent_path());
    copySources(settings.source, reproduced().string());
    ASSERT_FALSE(HasFatalFailure());

    Invocation workflow;
    workflow.command = {"sh", "-c", "umask 077 && exec cmake --workflow --preset package"};
    workflow.directory = reproduced().string();
    workflow.environment = {"TZ=<+14>-14"}; // a POSIX zone, which needs no zone files
    const Outcome made = execute(workflow);
    ASSERT_EQ(made.status, 0) << made.out << made.err;
}

TEST(Reproducible, TheCopyMakesTheSameBytes)
{
    if (skippedFor({"MINGW_OBJDUMP", "NINJA"})) {
        return;
    }
    for (const std::string &file : {kLinuxArchive, kWindowsArchive, std::string("SHA256SUMS")}) {
        const std::string made = readFile((reproduced() / "out" / "package" / file).string());
        EXPECT_FALSE(made.empty()) << file << " was not made";
        EXPECT_TRUE(made == readFile(settings.packages + "/" + file)) << file << " differs";
    }
}

std::string commitTime(const std::string &source)
{
    const Outcome log = run({"git", "-C", source, "log", "-1", "--format=%ct"});
    EXPECT_EQ(log.status, 0) << log.err;
    const std::time_t seconds = std::stoll(log.out);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    std::ostringstream text;
    text << std::put_time(&utc, "%Y-%m-%d %H:%M:%S");
    return text.str();
}

std::set<std::string> stampsIn(const std::string &listing)
{
    static const std::regex stamp(R"((\d{4})-?(\d\d)-?(\d\d)[ .](\d\d):?(\d\d):?(\d\d))");
    std::set<std::string> stamps;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_search(line, match, stamp)) {
            stamps.insert(match[1].str() + "-" + match[2].str() + "-" + match[3].str() + " " +
                          match[4].str() + ":" + match[5].str() + ":" + match[6].str());
        }
    }
    return stamps;
}

Outcome Archive::listed(const std::vector<std::string> &tarOptions,
                        const std::vector<std::string> &unzipOptions)
{
    Invocation listing;
    listing.command = {GetParam().zip ? tool("UNZIP").path : "tar"};
    const auto &options = GetParam().zip ? unzipOptions : tarOptions;
    listing.command.insert(listing.command.end(), options.begin(), options.end());
    listing.command.push_back(settings.packages + "/" + GetParam().archive);
    listing.environment = {"TZ=UTC"};
    return execute(listing);
}

} // namespace
