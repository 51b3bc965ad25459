// A stalled terminal and a signal that ends the program: the title is
// closed before it dies, within a second where the terminal never takes
// it, and the signals are as they were once it is closed.
#include "support/checks.h"
#include "support/pty.h"
#include "support/report.h"
#include "support/stall.h"
#include "support/tmux.h"
#include "terminal/terminal.h"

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
#include <initializer_list>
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
long writeCall();

// A signal that ends the program must not end it with a sequence left open,
// lest the shell's next words become title text: the program closes the
// title, then dies of the signal itself.
void expectTheTitleClosedBeforeDeathBy(int signal, const std::string &arrived, const Outcome &outcome);

// Dumped cores of the dying programs would litter the test's folder.
void withoutCoreDumps();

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
// about a second after a signal that ends it, however many come: whether it
// waits at its exit, after a report to a file, or before a report to that
// terminal, where it waits on its own course with the signals free.
class NeverTaken : public testing::TestWithParam<EndingCase> {};

TEST_P(NeverTaken, EndsWithinASecondOfASignal)
{
    if (skippedFor()) {
        return;
    }
    StalledTerminal stall(kPart);
    const Child child = launch(stall.run(GetParam().output));
    ASSERT_TRUE(waitsForTheTerminal(child.pid)) << "the program did not wait to close the title";
    const auto signalled = std::chrono::steady_clock::now();
    char stateAfterTheFirst = '?';
    for (const int signal : {SIGTERM, SIGTERM, SIGINT}) {
        kill(child.pid, signal);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (stateAfterTheFirst == '?') {
            stateAfterTheFirst = stateOf(child.pid);
        }
    }
    const Outcome outcome = collectedInTime(child);
    const auto took = std::chrono::steady_clock::now() - signalled;

    EXPECT_EQ(outcome.signal, SIGTERM) << "exit status " << outcome.status;
    // About a second: not a third of it, as the terminal may yet take the
    // close, and not much more, as the user waits.
    EXPECT_NE(stateAfterTheFirst, 'Z') << "it ended within 0.3 s of the signal";
    EXPECT_LT(took, std::chrono::milliseconds(2500));
    EXPECT_EQ(stall.drained(), stall.partOfTheTitle()) << "the close came after all";
}

INSTANTIATE_TEST_SUITE_P(StalledTerminal, NeverTaken,
                         testing::Values(EndingCase{"report_to_a_file", SIGTERM, Output::File},
                                         EndingCase{"report_to_the_terminal", SIGTERM, Output::Terminal}),
                         CaseName());

// `timeout 0.5` typed at a prompt runs the program in the foreground, and its
// SIGTERM must end it on time however the terminal stalls.
TEST(StalledTerminal, EndsOnTimeUnderTimeout)
{
    if (skippedFor()) {
        return;
    }
    StalledTerminal stall(kPart);
    const Child child = launch(stall.run(programAfter({"timeout", "0.5"}), Output::File));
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

struct CtrlCCase {
    const char *name;
    std::size_t partOfTheClose; // taken before the Ctrl-C, or none
    friend void PrintTo(const CtrlCCase &c, std::ostream *out) { *out << c.name; }
};

class TypedCtrlC : public testing::TestWithParam<CtrlCCase> {};

// Ctrl-C typed while the title waits for the exit: the terminal discards
// what it had not read yet, the start of the title among it and any part of
// the close, and the program dies of SIGINT. What it writes after that must
// be the close from its start, ESC \ and the whole sequence: the rest of the
// title, or the tail of its last try, would show as text.
TEST_P(TypedCtrlC, LeavesNoTitleText)
{
    if (skippedFor()) {
        return;
    }
    StalledTerminal stall(kPart);
    stall.terminal().signalOnKeys();
    const Child child = launch(stall.run(Output::File));
    ASSERT_TRUE(waitsForTheTerminal(child.pid, stall)) << "the program did not wait to close the title";
    if (GetParam().partOfTheClose != 0) {
        ASSERT_TRUE(takesPartOfTheClose(child.pid, stall, GetParam().partOfTheClose))
            << "the close did not take the room left";
    }
    stall.terminal().type("\003");
    const std::string arrived = stall.terminal().drain();
    const Outcome outcome = collectedInTime(child);

    EXPECT_FALSE(stall.terminal().heldOpen()) << "the terminal was still held open after 20 s";
    const std::string afterTheFlush = RawTerminal::pastTheFiller(arrived);
    EXPECT_EQ(afterTheFlush, closingSequence());
    expectTheTitleClosedBeforeDeathBy(SIGINT, afterTheFlush, outcome);
}

INSTANTIATE_TEST_SUITE_P(StalledTerminal, TypedCtrlC,
                         testing::Values(CtrlCCase{"while_the_title_waits", 0},
                                         CtrlCCase{"after_a_short_close", kPartOfTheClose}),
                         CaseName());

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
    // Started as nohup starts it, with SIGHUP ignored, and SIGUSR1 too.
    Invocation invocation =
        stall.run(programAfter({"sh", "-c", "trap '' HUP USR1 && exec \"$@\"", "sh"}), Output::Device);
    invocation.device = output.path();
    const Child child = launch(invocation);
    ASSERT_TRUE(waitFor([&child]() {
        std::error_code gone;
        return fs::equivalent("/proc/" + std::to_string(child.pid) + "/exe", programUnderTest.path, gone) &&
               waitingForTheTerminal(child.pid);
    })) << "the program did not wait to close the title";
    stall.terminal().makeRoom();
    const std::string reporting = std::to_string(writeCall()) + " 0x1 ";
    ASSERT_TRUE(waitFor([&child, &reporting]() { return systemCallOf(child.pid).rfind(reporting, 0) == 0; }))
        << "the program is not writing its report: " << systemCallOf(child.pid);

    const auto maskOf = [](std::initializer_list<int> signals) {
        return std::accumulate(signals.begin(), signals.end(), 0ULL, [](unsigned long long mask, int signal) {
            return mask | 1ULL << (signal - 1);
        });
    };
    const unsigned long long ours = maskOf({SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1,
                                            SIGUSR2, SIGXCPU, SIGXFSZ, SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT});
    EXPECT_EQ(signalsOf(child.pid, "SigBlk"), 0U);
    EXPECT_EQ(signalsOf(child.pid, "SigCgt") & ours, 0U);
    EXPECT_EQ(signalsOf(child.pid, "SigIgn") & ours, maskOf({SIGHUP, SIGUSR1}));
    kill(child.pid, SIGTERM);
    const Outcome outcome = collectedInTime(child);

    EXPECT_EQ(outcome.signal, SIGTERM);
    EXPECT_EQ(stall.drained(), stall.partOfTheTitle() + closingSequence());
    static_cast<void>(output.drain());
}

void expectTheTitleClosedBeforeDeathBy(int signal, const std::string &arrived, const Outcome &outcome)
{
    EXPECT_EQ(outcome.signal, signal) << "exit status " << outcome.status << "; standard error:\n"
                                      << outcome.err;
    const TerminalView view = whatATerminalMakesOf(arrived);
    EXPECT_EQ(view.text, "") << testing::PrintToString(arrived);
    EXPECT_EQ(view.title, settings.title) << testing::PrintToString(arrived);
    EXPECT_FALSE(view.sequenceOpen) << testing::PrintToString(arrived);
}

void withoutCoreDumps()
{
    rlimit none{};
    getrlimit(RLIMIT_CORE, &none);
    none.rlim_cur = 0;
    setrlimit(RLIMIT_CORE, &none);
}

long writeCall()
{
#ifdef __linux__
    return SYS_write;
#else
    return -1;
#endif
}

} // namespace
