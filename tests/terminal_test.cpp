// The program in a real terminal: the title it sends, when it sends none,
// how it behaves as a job of an interactive shell, and what it does with a
// terminal that takes only part of the title and then stalls.
#include "support/checks.h"
#include "support/pty.h"
#include "support/stall.h"
#include "support/tmux.h"

#include <fcntl.h>
#include <sys/resource.h>
#ifdef __linux__
#include <sys/syscall.h> // SYS_write, as /proc names a system call
#endif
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

// write(2) as /proc/<pid>/syscall names it, which only Linux has; the cases
// that read it are not registered elsewhere.
#ifdef __linux__
constexpr long kWriteCall = SYS_write;
#else
constexpr long kWriteCall = -1;
#endif

struct TerminalCase {
    const char *name;
    const char *environment; // env(1) arguments for the program
    bool titled;
    friend void PrintTo(const TerminalCase &c, std::ostream *out) { *out << c.name; }
};

class Terminal : public testing::TestWithParam<TerminalCase> {};

TEST_P(Terminal, GetsTheTitleBeforeTheReportOnlyWhenItCanShowOne)
{
    if (skippedFor({&settings.tmux, tracerNeeded()})) {
        return;
    }
    const TmuxServer server;
    const PaneRun run(server);
    const std::string command = std::string("env ") + GetParam().environment + " " + run.redirectedCommand() +
                                "; " + run.recordStatus();

    const std::time_t started = secondBeforeARun();
    ASSERT_TRUE(server.runInPane(command)) << "the program did not finish in its pane";
    const std::time_t finished = secondAfterARun();

    run.expectReport(started, finished, GetParam().titled);
    if (GetParam().titled) {
        EXPECT_EQ(server.query("#{pane_title}"), settings.title);
    } else {
        EXPECT_NE(server.query("#{pane_title}"), settings.title);
    }
}

INSTANTIATE_TEST_SUITE_P(Tmux, Terminal,
                         testing::Values(TerminalCase{"term_set", "", true},
                                         TerminalCase{"term_dumb", "TERM=dumb", false},
                                         TerminalCase{"term_empty", "TERM=", false},
                                         TerminalCase{"term_unset", "-u TERM", false}),
                         CaseName());

struct JobCase {
    const char *name;
    const char *stty; // the terminal's setting for background output
    bool background;
    friend void PrintTo(const JobCase &c, std::ostream *out) { *out << c.name; }
};

class Job : public testing::TestWithParam<JobCase> {};

// The title belongs to the foreground job: a background run that sent it
// would be stopped under tostop, or would retitle what the user is doing.
TEST_P(Job, FinishesAndTitlesTheTerminalOnlyInTheForeground)
{
    if (skippedFor({&settings.tmux, tracerNeeded()})) {
        return;
    }
    const TmuxServer server;
    const PaneRun run(server);
    ASSERT_TRUE(server.startShell());
    const std::string line = std::string("stty ") + GetParam().stty + "; " + run.redirectedCommand() +
                             (GetParam().background ? " & wait $!; " : "; ") + run.recordStatus() + "; " +
                             kShowEnd;

    const std::time_t started = secondBeforeARun();
    ASSERT_TRUE(server.type(line));
    // A stopped job makes wait return 128 + SIGTTOU, so the status comes either way.
    const bool ended = run.waitForStatus();
    const std::time_t finished = secondAfterARun();
    ASSERT_TRUE(ended) << "no status from the shell; its screen:\n" << server.screen();
    ASSERT_TRUE(server.waitForEnd()) << server.screen();

    EXPECT_EQ(server.screen().find("Stopped"), std::string::npos) << server.screen();
    run.expectReport(started, finished, !GetParam().background);
    EXPECT_EQ(server.query("#{pane_title}"), GetParam().background ? kShellTitle : settings.title);
}

INSTANTIATE_TEST_SUITE_P(InteractiveShell, Job,
                         testing::Values(JobCase{"background_with_tostop", "tostop", true},
                                         JobCase{"background_without_tostop", "-tostop", true},
                                         JobCase{"foreground", "tostop", false}),
                         CaseName());

// Whether the pane's terminal holds back what is written to it, as after
// Ctrl-S: a write that cannot go through then fails at once. Where it can, it
// writes a NUL, which the terminal shows as nothing.
bool outputPaused(const std::string &tty)
{
    const int fd = open(tty.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool paused = write(fd, "", 1) < 0 && errno == EAGAIN;
    close(fd);
    return paused;
}

// Ctrl-S stops a terminal's output until Ctrl-Q. The title is the only thing
// the program sends there, and it is not worth waiting for.
TEST(PausedTerminal, DoesNotHoldUpAReportRedirectedToAFile)
{
    if (skippedFor({&settings.tmux, tracerNeeded()})) {
        return;
    }
    const TmuxServer server;
    const PaneRun run(server);
    ASSERT_TRUE(server.startShell());
    const std::string go = server.directory() + "/go";
    const std::string waiting = server.directory() + "/waiting";
    ASSERT_TRUE(server.type("stty ixon -ixany; : >" + shellQuote(waiting) + "; until [ -e " + shellQuote(go) +
                            " ]; do sleep 0.01; done; " + run.redirectedCommand() + "; " +
                            run.recordStatus() + "; echo resumed"));
    ASSERT_TRUE(waitFor([&waiting]() { return access(waiting.c_str(), F_OK) == 0; }));
    const std::string tty = server.query("#{pane_tty}");
    ASSERT_TRUE(server.keys("C-s"));
    ASSERT_TRUE(waitFor([&tty]() { return outputPaused(tty); })) << "Ctrl-S did not pause " << tty;

    const std::time_t started = secondBeforeARun();
    std::ofstream(go).close();
    const bool ended = run.waitForStatus();
    const std::time_t finished = secondAfterARun();
    const bool stillPaused = outputPaused(tty);
    ASSERT_TRUE(server.keys("C-q"));
    ASSERT_TRUE(ended) << "the program did not finish while its terminal was paused";
    EXPECT_TRUE(stillPaused) << "the terminal was resumed before the program finished";

    run.expectReport(started, finished, true); // tried, and failed at once
    EXPECT_TRUE(waitFor([&server]() { return server.screen().find("resumed") != std::string::npos; }))
        << server.screen();
}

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
    ASSERT_TRUE(waitsForTheTerminal(child.pid)) << "the program did not wait to close the title";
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
    ASSERT_TRUE(waitsForTheTerminal(child.pid)) << "the program did not wait to close the title";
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

// The part that most cases give the terminal: ESC ] 0 ; and 6 characters.
constexpr std::size_t kPart = 10;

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
    ASSERT_TRUE(waitsForTheTerminal(child.pid)) << "the program did not wait to close the title";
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
    std::string pipeline;
    for (const std::string &word : programUnderTest.command()) {
        pipeline += shellQuote(word) + " ";
    }
    const Child child = launch(stall.run({"sh", "-c", pipeline + "| cat"}, Output::Terminal));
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

// A signal that ends the program must not end it with a sequence left open,
// lest the shell's next words become title text: the program closes the
// title, then dies of the signal itself.
void expectTheTitleClosedBeforeDeathBy(int signal, const std::string &arrived, const Outcome &outcome)
{
    EXPECT_EQ(outcome.signal, signal) << "exit status " << outcome.status << "; standard error:\n"
                                      << outcome.err;
    const TerminalView view = whatATerminalMakesOf(arrived);
    EXPECT_EQ(view.text, "") << testing::PrintToString(arrived);
    EXPECT_EQ(view.title, settings.title) << testing::PrintToString(arrived);
    EXPECT_FALSE(view.sequenceOpen) << testing::PrintToString(arrived);
}

// Dumped cores of the dying programs would litter the test's folder.
void withoutCoreDumps()
{
    rlimit none{};
    getrlimit(RLIMIT_CORE, &none);
    none.rlim_cur = 0;
    setrlimit(RLIMIT_CORE, &none);
}

struct EndingCase {
    const char *name;
    int signal;
    Output output;
    friend void PrintTo(const EndingCase &c, std::ostream *out) { *out << c.name; }
};

class EndingSignal : public testing::TestWithParam<EndingCase> {};

// The signal comes while the program waits for the terminal to take the
// close, and the terminal then has room for it.
TEST_P(EndingSignal, EndsTheProgramOnlyOnceTheTitleIsClosed)
{
    if (skippedFor()) {
        return;
    }
    withoutCoreDumps();
    StalledTerminal stall(kPart);
    const Child child = launch(stall.run(GetParam().output));
    ASSERT_TRUE(waitsForTheTerminal(child.pid)) << "the program did not wait to close the title";
    signalWithRoom(child.pid, stall, GetParam().signal);
    const std::string arrived = stall.drained();
    const Outcome outcome = collectedInTime(child);

    expectTheTitleClosedBeforeDeathBy(GetParam().signal, arrived, outcome);
    EXPECT_EQ(arrived, stall.partOfTheTitle() + closingSequence());
}

INSTANTIATE_TEST_SUITE_P(
    StalledTerminal, EndingSignal,
    testing::Values(
        EndingCase{"sighup", SIGHUP, Output::File}, EndingCase{"sigint", SIGINT, Output::File},
        EndingCase{"sigquit", SIGQUIT, Output::File}, EndingCase{"sigterm", SIGTERM, Output::File},
        EndingCase{"sigpipe", SIGPIPE, Output::File}, EndingCase{"sigalrm", SIGALRM, Output::File},
        EndingCase{"sigusr1", SIGUSR1, Output::File}, EndingCase{"sigusr2", SIGUSR2, Output::File},
        EndingCase{"sigxcpu", SIGXCPU, Output::File}, EndingCase{"sigxfsz", SIGXFSZ, Output::File},
        EndingCase{"sigterm_report_to_the_terminal", SIGTERM, Output::Terminal},
        EndingCase{"sigquit_report_to_the_terminal", SIGQUIT, Output::Terminal}),
    CaseName());

// A signal whose action the user chose (ignored, as nohup ignores SIGHUP)
// is left to that action: the program runs on, and closes the title itself.
TEST(StalledTerminal, LeavesAnIgnoredSignalIgnored)
{
    if (skippedFor()) {
        return;
    }
    StalledTerminal stall(kPart);
    const Child child =
        launch(stall.run(programAfter({"sh", "-c", "trap '' HUP; exec \"$@\"", "sh"}), Output::File));
    ASSERT_TRUE(waitsForTheTerminal(child.pid)) << "the program did not wait to close the title";
    signalWithRoom(child.pid, stall, SIGHUP);
    const std::string arrived = stall.drained();
    const Outcome outcome = collectedInTime(child);

    EXPECT_EQ(outcome.status, 0) << "signal " << outcome.signal << "; " << outcome.err;
    EXPECT_EQ(arrived, stall.partOfTheTitle() + closingSequence());
}

// A terminal that never takes the close holds the program up no longer than
// about a second after a signal that ends it, however many come.
TEST(StalledTerminal, EndsWithinASecondOfASignalWhenTheTerminalNeverTakesTheClose)
{
    if (skippedFor()) {
        return;
    }
    StalledTerminal stall(kPart);
    const Child child = launch(stall.run(Output::File));
    ASSERT_TRUE(waitsForTheTerminal(child.pid)) << "the program did not wait to close the title";
    const auto signalled = std::chrono::steady_clock::now();
    for (const int signal : {SIGTERM, SIGTERM, SIGINT}) {
        kill(child.pid, signal);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    const Outcome outcome = collectedInTime(child);
    const auto took = std::chrono::steady_clock::now() - signalled;

    EXPECT_EQ(outcome.signal, SIGTERM) << "exit status " << outcome.status;
    EXPECT_LT(took, std::chrono::seconds(5));
    EXPECT_EQ(stall.drained(), stall.partOfTheTitle()) << "the close came after all";
}

// `timeout 1` typed at a prompt runs the program in the foreground, and its
// SIGTERM must end it on time however the terminal stalls.
TEST(StalledTerminal, EndsOnTimeUnderTimeout)
{
    if (skippedFor()) {
        return;
    }
    StalledTerminal stall(kPart);
    const Child child = launch(stall.run(programAfter({"timeout", "1"}), Output::File));
    const Outcome outcome = collectedInTime(child);

    EXPECT_EQ(outcome.status, 124) << "timeout did not time the program out: " << outcome.err;
    EXPECT_EQ(stall.drained(), stall.partOfTheTitle());
}

// A report to a file that runs into the file-size limit (ulimit -f) while
// the title waits for the exit: the program dies of SIGXFSZ.
TEST(StalledTerminal, ClosesTheTitleWhenTheReportMeetsTheFileSizeLimit)
{
    if (skippedFor()) {
        return;
    }
    withoutCoreDumps();
    StalledTerminal stall(kPart);
    const Child child = launch(stall.run(programAfter({"prlimit", "--fsize=40", "--"}), Output::File));
    ASSERT_TRUE(roomForItsHandlerOf(child.pid, stall, SIGXFSZ)) << "SIGXFSZ did not wait for the terminal";
    const std::string arrived = stall.drained();
    const Outcome outcome = collectedInTime(child);

    expectTheTitleClosedBeforeDeathBy(SIGXFSZ, arrived, outcome);
    EXPECT_EQ(readFile(child.directory + "/stdout").size(), 40U);
}

// Ctrl-C typed while the title waits for the exit: the terminal discards
// what it had not read yet, the start of the title among it, and the
// program dies of SIGINT. What it writes after that must not be the rest of
// the title, which would show as text.
TEST(StalledTerminal, ShowsNoTitleTextAfterATypedCtrlC)
{
    if (skippedFor()) {
        return;
    }
    StalledTerminal stall(kPart);
    stall.terminal().signalOnKeys();
    const Child child = launch(stall.run(Output::File));
    ASSERT_TRUE(waitsForTheTerminal(child.pid)) << "the program did not wait to close the title";
    stall.terminal().type("\003");
    const std::string arrived = stall.terminal().drain();
    const Outcome outcome = collectedInTime(child);

    EXPECT_FALSE(stall.terminal().heldOpen()) << "the terminal was still held open after 20 s";
    expectTheTitleClosedBeforeDeathBy(
        SIGINT, arrived.substr(std::min(arrived.size(), arrived.find_first_not_of('.'))), outcome);
}

// What the shell writes once a job has stopped, where the case writes it.
const std::string kStoppedNotice = "\r\n[1]+  Stopped                 static-array > report.txt\r\n";

// Whether the shell's notice, `notice` in what arrived, comes after a closed
// title, and so shows.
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

struct StopCase {
    const char *name;
    int signal;
    friend void PrintTo(const StopCase &c, std::ostream *out) { *out << c.name; }
};

class StopSignal : public testing::TestWithParam<StopCase> {};

// kill -TSTP, say, while the title waits for the terminal: the title is
// closed before the job stops, so that the shell's notice shows, and the
// program goes on once continued. The job is the program and a shell of its
// own, which does not stop, so that the case may stop the program alone.
TEST_P(StopSignal, StopsTheProgramOnlyOnceTheTitleIsClosed)
{
    if (skippedFor()) {
        return;
    }
    StalledTerminal stall(kPart);
    const ShellJob shell(stall,
                         R"(sh -c '"$@" & echo $! >"$PID"; wait $!' sh "$@" >"$REPORT"; echo $? >"$STATUS")");
    const int job = shell.program();
    ASSERT_TRUE(waitsForTheTerminal(job)) << "the program did not wait to close the title";
    kill(job, GetParam().signal);
    ASSERT_TRUE(roomForItsHandlerOf(job, stall, GetParam().signal))
        << "the signal stopped it at once, the title open";
    ASSERT_TRUE(stops(job)) << "the signal did not stop it";
    ASSERT_TRUE(stall.terminal().show(kStoppedNotice));
    kill(job, SIGCONT);
    const std::string arrived = stall.drained();
    const Outcome outcome = shell.ended();

    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(shell.status(), "0\n");
    EXPECT_TRUE(showsAfterTheTitle(kStoppedNotice, arrived));
}

// kill -TSTP, then kill -CONT while the handler still waits for the
// terminal: the stop is over before it came, so the program goes on, as it
// would have without the handler, and a parent that sends only SIGCONT does
// not wait for ever.
TEST_P(StopSignal, IsOverOnceContinuedWhileTheTitleWaits)
{
    if (skippedFor()) {
        return;
    }
    StalledTerminal stall(kPart);
    const ShellJob shell(stall,
                         R"(sh -c '"$@" & echo $! >"$PID"; wait $!' sh "$@" >"$REPORT"; echo $? >"$STATUS")");
    const int job = shell.program();
    ASSERT_TRUE(waitsForTheTerminal(job)) << "the program did not wait to close the title";
    kill(job, GetParam().signal);
    ASSERT_TRUE(handlerWaitsForTheTerminal(job, GetParam().signal))
        << "the signal stopped it at once, the title open";
    kill(job, SIGCONT);
    EXPECT_TRUE(goesOnWithoutItsHandler(job, GetParam().signal)) << "continued, it stopped all the same";
    if (stateOf(job) == 'T') {
        kill(job, SIGCONT); // so that the case ends
    }
    const std::string arrived = stall.drained();
    const Outcome outcome = shell.ended();

    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(shell.status(), "0\n");
    const TerminalView view = whatATerminalMakesOf(arrived);
    EXPECT_EQ(view.title, settings.title) << testing::PrintToString(arrived);
    EXPECT_FALSE(view.sequenceOpen) << testing::PrintToString(arrived);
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
    EXPECT_TRUE(showsAfterTheTitle("Stopped", arrived.substr(arrived.find_first_not_of('.'))));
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

// Once the title is closed the program's signals are as it found them: none
// held back, none caught, none ignored that were not, so that Ctrl-C,
// SIGTERM and the rest act as they would without a title. Its report goes
// to another terminal, which stalls, so that it is still running then.
TEST(StalledTerminal, LeavesTheSignalsAsTheyWereOnceTheTitleIsClosed)
{
    if (skippedFor()) {
        return;
    }
    StalledTerminal stall(kPart);
    RawTerminal output;
    output.leaveRoom(0);
    Invocation invocation = stall.run(Output::Device);
    invocation.device = output.path();
    const Child child = launch(invocation);
    ASSERT_TRUE(waitsForTheTerminal(child.pid)) << "the program did not wait to close the title";
    stall.terminal().makeRoom();
    const std::string reporting = std::to_string(kWriteCall) + " 0x1 ";
    ASSERT_TRUE(waitFor([&child, &reporting]() { return systemCallOf(child.pid).rfind(reporting, 0) == 0; }))
        << "the program is not writing its report: " << systemCallOf(child.pid);

    const auto signals = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1,
                          SIGUSR2, SIGXCPU, SIGXFSZ, SIGTSTP, SIGTTIN, SIGTTOU};
    const unsigned long long ours =
        std::accumulate(signals.begin(), signals.end(), 0ULL,
                        [](unsigned long long mask, int signal) { return mask | 1ULL << (signal - 1); });
    EXPECT_EQ(signalsOf(child.pid, "SigBlk"), 0U);
    EXPECT_EQ(signalsOf(child.pid, "SigCgt") & ours, 0U);
    EXPECT_EQ(signalsOf(child.pid, "SigIgn") & ours, signalsOf(getpid(), "SigIgn") & ours);
    kill(child.pid, SIGTERM);
    const Outcome outcome = collectedInTime(child);

    EXPECT_EQ(outcome.signal, SIGTERM);
    EXPECT_EQ(stall.drained(), stall.partOfTheTitle() + closingSequence());
    static_cast<void>(output.drain());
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
    ASSERT_TRUE(waitsForTheTerminal(child.pid)) << "the program did not wait to close the title";
    kill(child.pid, SIGSTOP);
    ASSERT_TRUE(stops(child.pid));
    const unsigned long long before = bytesWrittenBy(child.pid);
    constexpr std::size_t room = 3; // ESC \ ESC
    stall.terminal().leaveRoom(room);
    kill(child.pid, SIGCONT);
    ASSERT_TRUE(waitFor([&child, before]() {
        return bytesWrittenBy(child.pid) == before + room && waitingForTheTerminal(child.pid);
    })) << "the close did not take the room left";
    const std::string arrived = stall.drained();
    const Outcome outcome = collectedInTime(child);

    EXPECT_EQ(outcome.status, 0) << outcome.err;
    const TerminalView view = whatATerminalMakesOf(arrived);
    EXPECT_EQ(view.title, settings.title) << testing::PrintToString(arrived);
    EXPECT_FALSE(view.sequenceOpen) << testing::PrintToString(arrived);
    EXPECT_TRUE(isReport(programUnderTest, view.text, outcome.started, outcome.finished))
        << testing::PrintToString(arrived);
}

// The job is stopped, as Ctrl-Z stops it, just after the program has found
// itself in the foreground and before it writes the title; `bg` then goes on
// with it in the background, under tostop. strace sends the stop, at the
// first ioctl, which is the program's foreground check, and traces from a
// process group of its own (-DD), so that the job is the program alone.
TEST(Background, AJobMovedThereWhileTitlingIsNotStopped)
{
    if (skippedFor({&settings.tmux, &settings.strace})) {
        return;
    }
    const TmuxServer server;
    const PaneRun run(server);
    ASSERT_TRUE(server.startShell());
    const std::vector<std::string> command =
        programAfter({settings.strace.path, "-DD", "-qq", "-o", "/dev/null", "-e", "trace=ioctl", "-e",
                      "inject=ioctl:signal=SIGTSTP:when=1", "--"});
    const std::time_t started = secondBeforeARun();
    ASSERT_TRUE(server.type("stty tostop; " + run.redirected(command)));
    ASSERT_TRUE(waitFor([&server]() { return server.screen().find("Stopped") != std::string::npos; }))
        << "the job was not stopped; the shell's screen:\n"
        << server.screen();

    ASSERT_TRUE(server.type("bg; wait %1; " + run.recordStatus() + "; jobs; " + kShowEnd));
    const bool ended = run.waitForStatus();
    const std::time_t finished = secondAfterARun();
    ASSERT_TRUE(ended) << "no status from the shell; its screen:\n" << server.screen();
    ASSERT_TRUE(server.waitForEnd());

    // Once `bg` has run, neither the shell nor `jobs` may report it stopped.
    const std::string screen = server.screen();
    const std::size_t resumed = screen.rfind("bg; wait");
    ASSERT_NE(resumed, std::string::npos) << screen;
    EXPECT_EQ(screen.find("Stopped", resumed), std::string::npos) << screen;
    EXPECT_EQ(readFile(run.status), "0\n");
    EXPECT_TRUE(isReport(programUnderTest, readFile(run.out), started, finished));
    EXPECT_EQ(readFile(run.err), "");
    EXPECT_EQ(server.query("#{pane_title}"), settings.title)
        << "the pane's title after the job ended in the background";
}

// valgrind's summary of a run: "N allocs, N frees, N bytes allocated".
std::string heapUsage(const std::string &log)
{
    const std::string text = readFile(log);
    const std::string label = "total heap usage: ";
    const std::size_t start = text.find(label);
    if (start == std::string::npos) {
        return "no heap summary in:\n" + text;
    }
    const std::size_t from = start + label.size();
    return text.substr(from, text.find('\n', from) - from);
}

// Only where the program is a valgrind build, which counts its allocations.
TEST(Heap, SettingTheTitleTakesNothingFromTheHeap)
{
    if (skippedFor({&settings.tmux})) {
        return;
    }
    ASSERT_TRUE(settings.memcheck) << "runs only against a valgrind build, given with --memcheck";
    const TmuxServer server;
    const std::string titled = server.directory() + "/titled.log";
    const std::string untitled = server.directory() + "/untitled.log";
    const auto underValgrind = [](const std::string &log) {
        return shellQuote(settings.valgrind.path) + " --log-file=" + shellQuote(log) + " " +
               shellQuote(programUnderTest.path) + " >/dev/null";
    };
    ASSERT_TRUE(server.runInPane(underValgrind(titled) + "; TERM=dumb " + underValgrind(untitled)));

    ASSERT_EQ(server.query("#{pane_title}"), settings.title)
        << "the titled run set no title, so there is nothing to compare";
    EXPECT_EQ(heapUsage(titled), heapUsage(untitled));
}

} // namespace
