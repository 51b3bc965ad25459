// A stalled terminal and a signal that stops the program: the title is
// closed before it stops, a stop continued while it waits is over, and a
// job moved to the background sets no title there.
#include "support/checks.h"
#include "support/pty.h"
#include "support/stall.h"
#include "support/tmux.h"
#include "terminal/terminal.h"

#include <fcntl.h>
#include <sys/resource.h>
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
#include <optional>
#include <ostream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// What the shell writes once a job has stopped, where the case writes it.
const std::string kStoppedNotice = "\r\n[1]+  Stopped                 static-array > report.txt\r\n";

// Whether the shell's notice, `notice` in what arrived, comes after a closed
// title, and so shows.
testing::AssertionResult showsAfterTheTitle(const std::string &notice, const std::string &arrived);

// The job ended with status 0, and the terminal, with all that `arrived`,
// was left with the title set and no sequence open.
void expectEndedWithTheTitleClosed(const ShellJob &shell, const std::string &arrived);

// kill -TSTP, say, while the title waits for the terminal: the title is
// closed before the job stops, so that the shell's notice shows, and the
// program goes on once continued.
TEST_P(StopSignal, StopsTheProgramOnlyOnceTheTitleIsClosed)
{
    kill(job(), signal());
    ASSERT_TRUE(roomForItsHandlerOf(job(), stall(), signal()))
        << "the signal stopped it at once, the title open";
    ASSERT_TRUE(stops(job())) << "the signal did not stop it";
    ASSERT_TRUE(stall().terminal().show(kStoppedNotice));
    kill(job(), SIGCONT);
    const std::string arrived = stall().drained();
    const Outcome outcome = shell().ended();

    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(shell().status(), "0\n");
    EXPECT_TRUE(showsAfterTheTitle(kStoppedNotice, arrived));
}

// kill -TSTP, then kill -CONT while the handler still waits for the
// terminal: the stop is over before it came, so the program goes on, as it
// would have without the handler, and a parent that sends only SIGCONT does
// not wait for ever.
TEST_P(StopSignal, IsOverOnceContinuedWhileTheTitleWaits)
{
    kill(job(), signal());
    ASSERT_TRUE(handlerWaitsForTheTerminal(job(), signal()))
        << "the signal stopped it at once, the title open";
    const auto continued = std::chrono::steady_clock::now();
    kill(job(), SIGCONT);
    EXPECT_TRUE(goesOnWithoutItsHandler(job(), signal())) << "continued, it stopped all the same";
    // At once, not once the handler's second has run out.
    EXPECT_LT(std::chrono::steady_clock::now() - continued, std::chrono::milliseconds(300));
    if (stateOf(job()) == 'T') {
        kill(job(), SIGCONT); // so that the case ends
    }
    expectEndedWithTheTitleClosed(shell(), stall().drained());
}

// A stop whose second ran out leaves the title open and the program stopped;
// continued, it waits for the terminal still, and the next stop waits for
// it again, before the program stops once more with the title closed.
TEST_P(StopSignal, WaitsAgainAtTheNextStopAfterOneThatGaveUp)
{
    kill(job(), signal());
    ASSERT_TRUE(stops(job())) << "the signal did not stop it once its second ran out";
    kill(job(), SIGCONT);
    ASSERT_TRUE(goesOnWithoutItsHandler(job(), signal())) << "continued, it did not go on";
    kill(job(), signal());
    EXPECT_TRUE(handlerWaitsForTheTerminal(job(), signal())) << "the next stop came at once, the title open";
    stall().terminal().makeRoom();
    ASSERT_TRUE(stops(job())) << "the next stop did not stop it";
    kill(job(), SIGCONT);
    expectEndedWithTheTitleClosed(shell(), stall().drained());
}

INSTANTIATE_TEST_SUITE_P(StalledTerminal, StopSignal,
                         testing::Values(StopCase{"sigtstp", SIGTSTP}, StopCase{"sigttin", SIGTTIN}),
                         CaseName());

// Ctrl-Z flushes what the terminal had not read, and the program's close
// goes in its place before the job stops; the shell's own notice follows.
TEST(StalledTerminal, ClosesTheTitleBeforeATypedCtrlZStopsIt)
{
    if (skippedFor()) {
        return;
    }
    StalledTerminal stall(kPart);
    stall.terminal().signalOnKeys();
    const ShellJob shell(stall,
                         std::string(kRecordingItsPid) + R"( >"$REPORT"; fg >/dev/null; echo $? >"$STATUS")");
    ASSERT_TRUE(waitsForTheTerminal(shell.program())) << "the program did not wait to close the title";
    stall.terminal().type("\032");
    const std::string arrived = stall.terminal().drain();
    const Outcome outcome = shell.ended();

    EXPECT_FALSE(stall.terminal().heldOpen()) << "the terminal was still held open after 20 s";
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(shell.status(), "0\n");
    EXPECT_TRUE(showsAfterTheTitle("Stopped", RawTerminal::pastTheFiller(arrived)));
}

// A job stopped while the terminal never took the close, then moved to the
// background with `bg`: from there it ends the sequence, and sets no title
// under what the user runs next, nor is it stopped by its write under tostop.
TEST(StalledTerminal, SetsNoTitleFromTheBackground)
{
    if (skippedFor()) {
        return;
    }
    StalledTerminal stall(kPart);
    const ShellJob shell(stall, "stty tostop; " + std::string(kRecordingItsPid) +
                                    R"( >"$REPORT"; bg >/dev/null; wait %1; echo $? >"$STATUS")");
    const int program = shell.program();
    ASSERT_TRUE(waitsForTheTerminal(program)) << "the program did not wait to close the title";
    kill(program, SIGTSTP);
    ASSERT_TRUE(stops(program)) << "the job did not stop";
    const std::string arrived = stall.drained();
    const Outcome outcome = shell.ended();

    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(shell.status(), "0\n") << "the job in the background did not end well";
    std::size_t titles = 0;
    for (std::size_t at = arrived.find("\033]0;"); at != std::string::npos;
         at = arrived.find("\033]0;", at + 1)) {
        ++titles;
    }
    EXPECT_EQ(titles, 1U) << "a title from the background: " << testing::PrintToString(arrived);
    EXPECT_FALSE(whatATerminalMakesOf(arrived).sequenceOpen) << testing::PrintToString(arrived);
}

testing::AssertionResult showsAfterTheTitle(const std::string &notice, const std::string &arrived)
{
    const std::size_t at = arrived.find(notice);
    if (notice.empty() || at == std::string::npos) {
        return testing::AssertionFailure()
               << "no notice " << testing::PrintToString(notice) << " in " << testing::PrintToString(arrived);
    }
    const TerminalView before = whatATerminalMakesOf(arrived.substr(0, at));
    const TerminalView after = whatATerminalMakesOf(arrived);
    if (before.sequenceOpen || before.title != settings.title ||
        after.text.find(notice) == std::string::npos) {
        return testing::AssertionFailure()
               << "the notice went into the title: " << testing::PrintToString(arrived);
    }
    return testing::AssertionSuccess();
}

void expectEndedWithTheTitleClosed(const ShellJob &shell, const std::string &arrived)
{
    const Outcome outcome = shell.ended();
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(shell.status(), "0\n");
    const TerminalView view = whatATerminalMakesOf(arrived);
    EXPECT_EQ(view.title, settings.title) << testing::PrintToString(arrived);
    EXPECT_FALSE(view.sequenceOpen) << testing::PrintToString(arrived);
}

} // namespace
