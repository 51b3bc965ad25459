// A terminal that takes only part of the title and then stalls: the title
// is closed before the report, an error line or a pipe's reader can reach
// it, and a short closing write starts again from ESC \.
#include "support/checks.h"
#include "support/pty.h"
#include "support/report.h"
#include "support/stall.h"
#include "support/tmux.h"
#include "terminal/terminal.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <ostream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A raw terminal (output processing off) with less room left than the
// title's sequence takes only its first bytes, and then takes whatever comes
// next as title text, the report too, until the sequence ends. Each row
// gives it room for another part of the sequence: 0 stands for half of it,
// and a negative number counts from its end.
struct PartCase {
    const char *name;
    long room;
    friend void PrintTo(const PartCase &c, std::ostream *out) { *out << c.name; }
};

class PartlyTakenTitle : public testing::TestWithParam<PartCase> {
  protected:
    static std::size_t part()
    {
        const auto length = static_cast<long>(titleSequence().size());
        const long room = GetParam().room;
        return static_cast<std::size_t>(room == 0 ? length / 2 : room < 0 ? length + room : room);
    }
};

TEST_P(PartlyTakenTitle, IsClosedBeforeTheReportReachesTheTerminal)
{
    if (skippedFor()) {
        return;
    }
    StalledTerminal stall(part());
    const Child child = launch(stall.run(Output::Terminal));
    ASSERT_TRUE(waitsForTheTerminal(child.pid, stall)) << "the program did not wait to close the title";
    const std::string arrived = stall.drained();
    const Outcome outcome = collectedInTime(child);

    EXPECT_EQ(outcome.status, 0) << outcome.err;
    const std::string closing = closingSequence();
    ASSERT_EQ(arrived.substr(stall.part(), closing.size()), closing) << testing::PrintToString(arrived);
    const TerminalView view = whatATerminalMakesOf(arrived);
    EXPECT_EQ(view.title, settings.title);
    EXPECT_FALSE(view.sequenceOpen);
    EXPECT_TRUE(isReport(programUnderTest, view.text, outcome.started, outcome.finished))
        << "the report reached the terminal inside the title";
}

// A report to a file cannot land inside the title, so it is written in full
// while the terminal stalls, and the title is closed at exit.
TEST_P(PartlyTakenTitle, IsClosedAtExitAfterAReportToAFile)
{
    if (skippedFor()) {
        return;
    }
    StalledTerminal stall(part());
    const Child child = launch(stall.run(Output::File));
    ASSERT_TRUE(waitsForTheTerminal(child.pid, stall)) << "the program did not wait to close the title";
    EXPECT_EQ(splitLines(readFile(child.directory + "/stdout"), "\n").size(), 20U)
        << "the report waited for the terminal";
    const std::string arrived = stall.drained();
    const Outcome outcome = collectedInTime(child);

    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_TRUE(isReport(programUnderTest, outcome.out, outcome.started, outcome.finished));
    EXPECT_EQ(arrived, stall.partOfTheTitle() + closingSequence());
    const TerminalView view = whatATerminalMakesOf(arrived);
    EXPECT_EQ(view.title, settings.title);
    EXPECT_FALSE(view.sequenceOpen);
    EXPECT_EQ(view.text, "");
}

INSTANTIATE_TEST_SUITE_P(StalledTerminal, PartlyTakenTitle,
                         testing::Values(PartCase{"esc", 1}, PartCase{"esc_bracket", 2},
                                         PartCase{"esc_bracket_zero", 3}, PartCase{"up_to_the_title", 4},
                                         PartCase{"one_character_of_the_title", 5}, PartCase{"half", 0},
                                         PartCase{"all_but_the_bell", -1}),
                         CaseName());
struct AwayCase {
    const char *name;
    Output output;
    bool errorsToTheTerminal;
    friend void PrintTo(const AwayCase &c, std::ostream *out) { *out << c.name; }
};

class ReportAway : public testing::TestWithParam<AwayCase> {};

// The stall holds the title back, but not a report that cannot reach the
// terminal, wherever standard error goes: the report is written in full
// first, and the title closed at exit.
TEST_P(ReportAway, IsNotHeldUpByTheTitle)
{
    if (skippedFor()) {
        return;
    }
    StalledTerminal stall(kPart);
    Invocation invocation = stall.run(GetParam().output);
    invocation.errorsToTheTerminal = GetParam().errorsToTheTerminal;
    const Child child = launch(invocation);
    ASSERT_TRUE(waitsForTheTerminal(child.pid, stall)) << "the program did not wait to close the title";
    // Each value line takes at least 2 bytes, and each labelled line 12.
    EXPECT_GE(bytesWrittenBy(child.pid), kPart + 10ULL * 2 + 10ULL * 12)
        << "the report waited for the terminal";
    const std::string arrived = stall.drained();
    const Outcome outcome = collectedInTime(child);

    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(arrived, stall.partOfTheTitle() + closingSequence());
}

INSTANTIATE_TEST_SUITE_P(StalledTerminal, ReportAway,
                         testing::Values(AwayCase{"to_a_file_errors_to_the_terminal", Output::File, true},
                                         AwayCase{"to_dev_null", Output::Null, false}),
                         CaseName());

// The error line goes to the terminal too, so it waits for the title to be
// closed, lest it become title text.
TEST(StalledTerminal, ClosesTheTitleBeforeAnErrorLineReachesIt)
{
    if (skippedFor()) {
        return;
    }
    StalledTerminal stall(kPart);
    Invocation invocation = stall.run(Output::DeviceFull);
    invocation.errorsToTheTerminal = true;
    const Child child = launch(invocation);
    ASSERT_TRUE(waitsForTheTerminal(child.pid)) << "the error line did not wait to close the title";
    const std::string arrived = stall.drained();
    const Outcome outcome = collectedInTime(child);

    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(arrived, stall.partOfTheTitle() + closingSequence() +
                           "static-array: could not write the report: No space left on device\n");
}

// A pipe's reader may write to the same terminal, as `| cat` does, so the
// title is closed first, before the report reaches the pipe.
TEST(StalledTerminal, GetsTheWholeTitleBeforeAReportThroughAPipe)
{
    if (skippedFor()) {
        return;
    }
    StalledTerminal stall(kPart);
    const std::string pipeline = shellCommand(programUnderTest.command()) + " | cat";
    const Child child = launch(stall.run({"sh", "-c", pipeline}, Output::Terminal));
    ASSERT_TRUE(waitFor([&child]() {
        const std::vector<int> pipeline = childrenOf(child.pid);
        return std::any_of(pipeline.begin(), pipeline.end(), [](int pid) {
            std::error_code gone;
            return fs::equivalent("/proc/" + std::to_string(pid) + "/exe", programUnderTest.path, gone) &&
                   waitingForTheTerminal(pid);
        });
    })) << "the program did not wait to close the title";
    const std::string arrived = stall.drained();
    const Outcome outcome = collectedInTime(child);

    EXPECT_EQ(outcome.status, 0) << outcome.err;
    const std::string closed = stall.partOfTheTitle() + closingSequence();
    ASSERT_EQ(arrived.substr(0, closed.size()), closed)
        << "the report reached the terminal inside the title:\n"
        << testing::PrintToString(arrived);
    EXPECT_TRUE(isReport(programUnderTest, arrived.substr(closed.size()), outcome.started, outcome.finished));
}

// A terminal that has room for only part of the close takes that part; the
// next try is again from ESC \, never the tail and never left at that.
TEST(StalledTerminal, TriesTheCloseAgainAfterAShortWrite)
{
    if (skippedFor()) {
        return;
    }
    StalledTerminal stall(kPart);
    const Child child = launch(stall.run(Output::Terminal));
    ASSERT_TRUE(waitsForTheTerminal(child.pid, stall)) << "the program did not wait to close the title";
    ASSERT_TRUE(takesPartOfTheClose(child.pid, stall, kPartOfTheClose))
        << "the close did not take the room left";
    const std::string arrived = stall.drained();
    const Outcome outcome = collectedInTime(child);

    EXPECT_EQ(outcome.status, 0) << outcome.err;
    const TerminalView view = whatATerminalMakesOf(arrived);
    EXPECT_EQ(view.title, settings.title) << testing::PrintToString(arrived);
    EXPECT_FALSE(view.sequenceOpen) << testing::PrintToString(arrived);
    EXPECT_TRUE(isReport(programUnderTest, view.text, outcome.started, outcome.finished))
        << testing::PrintToString(arrived);
}

// A reader that flushes the terminal's queue, as a typed Ctrl-C or Ctrl-Z
// does, wakes no writer that waits for room there; so the close is tried
// again every tenth of a second or so, and a report goes on soon after such
// a flush: about ten tries a second, neither one nor a busy loop.
TEST(StalledTerminal, TriesTheCloseAboutTenTimesASecond)
{
    if (skippedFor()) {
        return;
    }
    StalledTerminal stall(kPart);
    const Child child = launch(stall.run(Output::File));
    ASSERT_TRUE(waitsForTheTerminal(child.pid, stall)) << "the program did not wait to close the title";
    const unsigned long long before = writeCallsBy(child.pid);
    const auto from = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const unsigned long long tries = writeCallsBy(child.pid) - before;
    const std::chrono::duration<double> over = std::chrono::steady_clock::now() - from;
    static_cast<void>(stall.drained());
    static_cast<void>(collectedInTime(child));

    const double perSecond = static_cast<double>(tries) / over.count();
    EXPECT_GE(perSecond, 5.0) << tries << " tries in " << over.count() << " s";
    EXPECT_LE(perSecond, 15.0) << tries << " tries in " << over.count() << " s";
}

// Room that the terminal makes wakes the waiting close at once, not at the
// next of its tenth-of-a-second tries. A reader that reads once may wake the
// program before the kernel has moved the queue on and freed the room, so
// the terminal is read to the full and then read again, just after one of
// the program's tries; in most of the runs it must end well before its next
// try would come, which is as soon as a close that never woke could end.
TEST(StalledTerminal, ClosesAsSoonAsTheTerminalMakesRoom)
{
    if (skippedFor()) {
        return;
    }
    using Milliseconds = std::chrono::duration<double, std::milli>;
    std::vector<double> sinceTheTry;
    std::vector<double> sinceTheRoom;
    for (int run = 0; run < 5; ++run) {
        StalledTerminal stall(kPart);
        const Child child = launch(stall.run(Output::File));
        ASSERT_TRUE(waitsForTheTerminal(child.pid, stall)) << "the program did not wait to close the title";
        const unsigned long long tries = writeCallsBy(child.pid);
        ASSERT_TRUE(waitFor([&child, tries]() { return writeCallsBy(child.pid) != tries; }, 1))
            << "the program did not try the close again";
        const auto tried = std::chrono::steady_clock::now();
        stall.terminal().makeRoom();
        const auto readAgain = std::chrono::steady_clock::now();
        stall.terminal().takeWhatIsHeld();
        ASSERT_TRUE(waitFor([&child]() { return endsWithin(child, std::chrono::milliseconds(0)); }, 1))
            << "the program did not end";
        const auto ended = std::chrono::steady_clock::now();
        sinceTheTry.push_back(Milliseconds(ended - tried).count());
        sinceTheRoom.push_back(Milliseconds(ended - readAgain).count());
        EXPECT_EQ(stall.drained(), stall.partOfTheTitle() + closingSequence());
        static_cast<void>(collectedInTime(child));
    }
    std::sort(sinceTheTry.begin(), sinceTheTry.end());
    EXPECT_LT(sinceTheTry[sinceTheTry.size() / 2], 80.0)
        << "ms from a try to the end: " << testing::PrintToString(sinceTheTry)
        << "; from the room: " << testing::PrintToString(sinceTheRoom);
}

// A terminal opened past FD_SETSIZE fits in no descriptor set: the close
// waits out its slices instead, writes nothing past a set, which the
// sanitizer build would report, and the program ends with the title closed.
TEST(StalledTerminal, ClosesTheTitleFromADescriptorPastTheSetsSize)
{
    if (skippedFor()) {
        return;
    }
    const int past = FD_SETSIZE + 8;
    rlimit files{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &files), 0);
    ASSERT_GT(files.rlim_max, static_cast<rlim_t>(past)) << "the hard limit of open files leaves no room";
    files.rlim_cur = std::max(files.rlim_cur, static_cast<rlim_t>(past + 8));
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &files), 0);
    StalledTerminal stall(kPart);
    Invocation run = stall.run(Output::File);
    run.descriptorsUpTo = past;
    const Child child = launch(run);
    ASSERT_TRUE(waitsForTheTerminal(child.pid, stall)) << "the program did not wait to close the title";
    int terminal = -1; // the program's own /dev/tty
    for (const auto &entry : fs::directory_iterator("/proc/" + std::to_string(child.pid) + "/fd")) {
        std::error_code unreadable;
        if (fs::read_symlink(entry.path(), unreadable) == "/dev/tty") {
            terminal = std::max(terminal, std::stoi(entry.path().filename().string()));
        }
    }
    stall.terminal().makeRoom();
    const std::string arrived = stall.drained();
    const Outcome outcome = collectedInTime(child);

    EXPECT_GT(terminal, FD_SETSIZE) << "the program's terminal is not past the sets' size";
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(arrived, stall.partOfTheTitle() + closingSequence());
}

} // namespace
