#include "support/stall.h"

#include "support/checks.h"
#include "support/report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>

namespace {

std::string fillerLeavingRoom(RawTerminal &terminal, std::size_t bytes)
{
    terminal.leaveRoom(bytes);
    return terminal.filler();
}

} // namespace

StalledTerminal::StalledTerminal(std::size_t part) : part_(part), filler_(fillerLeavingRoom(terminal_, part))
{
}

std::string StalledTerminal::partOfTheTitle() const
{
    return titleSequence().substr(0, part_);
}

Invocation StalledTerminal::run(Output output) const
{
    return run(programUnderTest.command(), output);
}

Invocation StalledTerminal::run(const std::vector<std::string> &command, Output output) const
{
    Invocation invocation;
    invocation.command = command;
    invocation.output = output;
    invocation.terminal = terminal_.path();
    invocation.environment = {"TERM=xterm"};
    return invocation;
}

std::string StalledTerminal::drained()
{
    const std::string arrived = terminal_.drain();
    EXPECT_FALSE(terminal_.heldOpen()) << "the terminal was still held open after 20 s";
    EXPECT_EQ(arrived.compare(0, filler_.size(), filler_), 0) << "the filler is gone";
    std::string after = arrived.substr(std::min(arrived.size(), filler_.size()));
    EXPECT_EQ(after.substr(0, part_), partOfTheTitle())
        << "the terminal did not take the part of the title first: " << testing::PrintToString(after);
    return after;
}

bool waitingForTheTerminal(int pid)
{
    return stateOf(pid) == 'S'; // the program sleeps only there
}

testing::AssertionResult waitsForTheTerminal(int pid)
{
    char state = '?';
    if (waitFor([pid, &state]() {
            state = stateOf(pid);
            return state == 'S' || state == 'Z';
        }) &&
        state == 'S') {
        return testing::AssertionSuccess();
    }
    if (state == 'Z') {
        return testing::AssertionFailure() << "process " << pid << " ended without waiting";
    }
    return testing::AssertionFailure() << "after a minute, process " << pid << " is in state " << state
                                       << ", system call " << systemCallOf(pid);
}

testing::AssertionResult waitsForTheTerminal(int pid, StalledTerminal &stall)
{
    testing::AssertionResult waits = waitsForTheTerminal(pid);
    if (waits) {
        return waits;
    }
    // What reached the terminal tells a wrong room from a wrong program: no
    // write takes more than the room, so a terminal that took more of the
    // title than the setup left was given more room than it measured.
    const std::string arrived = stall.terminal().drain();
    const std::size_t filler = stall.terminal().filler().size();
    const std::string after = arrived.substr(std::min(filler, arrived.size()));
    const std::string title = titleSequence();
    const auto taken = static_cast<std::size_t>(
        std::mismatch(after.begin(), after.end(), title.begin(), title.end()).first - after.begin());
    if (taken > stall.part()) {
        return testing::AssertionFailure()
               << "the stalled terminal's setup (RawTerminal::leaveRoom) left room for more than the "
               << stall.part() << " bytes it measured: the terminal took the first " << taken
               << " bytes of the title after " << filler
               << " bytes of filler, so this says nothing of the program";
    }
    waits << "; the terminal, asked to take " << stall.part() << " bytes of the title, got "
          << testing::PrintToString(after) << " after " << filler << " bytes of filler";
    return waits;
}

bool stops(int pid)
{
    return waitFor([pid]() { return stateOf(pid) == 'T'; });
}

bool takesPartOfTheClose(int pid, StalledTerminal &stall, std::size_t room)
{
    // Stopped meanwhile, so that no try of the close finds the room half made.
    kill(pid, SIGSTOP);
    if (!stops(pid)) {
        return false;
    }
    const unsigned long long before = bytesWrittenBy(pid);
    stall.terminal().leaveRoom(room);
    kill(pid, SIGCONT);
    return waitFor(
        [pid, before, room]() { return bytesWrittenBy(pid) == before + room && waitingForTheTerminal(pid); });
}

void signalWithRoom(int pid, StalledTerminal &stall, int signal)
{
    kill(pid, SIGSTOP);
    ASSERT_TRUE(stops(pid));
    kill(pid, signal); // held until the program goes on
    stall.terminal().makeRoom();
    kill(pid, SIGCONT);
}

namespace {

// The handler holds back the signals it handles; the program's own wait does
// not. Read twice around the state, so that the wait is the handler's.
bool waitingInTheHandlerOf(int pid, int signal) // NOLINT(bugprone-easily-swappable-parameters)
{
    return hasSignal(pid, "SigBlk", signal) && waitingForTheTerminal(pid) && hasSignal(pid, "SigBlk", signal);
}

} // namespace

bool handlerWaitsForTheTerminal(int pid, int signal) // NOLINT(bugprone-easily-swappable-parameters)
{
    char state = '?';
    const bool handling = waitFor([pid, signal, &state]() {
        state = stateOf(pid);
        return state == 'T' || state == 'Z' || waitingInTheHandlerOf(pid, signal);
    });
    return handling && state != 'T' && state != 'Z';
}

bool goesOnWithoutItsHandler(int pid, int signal) // NOLINT(bugprone-easily-swappable-parameters)
{
    char state = '?';
    const bool settled = waitFor([pid, signal, &state]() {
        state = stateOf(pid);
        return state == 'T' || state == 'Z' || (!hasSignal(pid, "SigBlk", signal) && state == 'S');
    });
    return settled && state != 'T';
}

bool roomForItsHandlerOf(int pid, StalledTerminal &stall, int signal)
{
    if (!handlerWaitsForTheTerminal(pid, signal)) {
        return false;
    }
    // Not stopped meanwhile: a SIGCONT would tell a stop's handler that the
    // stop is over. Its own course cannot run until the handler returns.
    stall.terminal().makeRoom();
    return true;
}

const char *const kRecordingItsPid = R"(sh -c 'echo $$ >"$PID"; exec "$@"' sh "$@")";

namespace {

Child launchedShell(const StalledTerminal &stall, const std::string &directory, const std::string &script)
{
    Invocation shell = stall.run(programAfter({"bash", "-c", "set -m; " + script, "bash"}), Output::File);
    shell.errorsToTheTerminal = true; // the terminal of a shell with job control, where it writes its notices
    shell.environment.insert(
        shell.environment.end(),
        {"PID=" + directory + "/pid", "REPORT=" + directory + "/report", "STATUS=" + directory + "/status"});
    return launch(shell);
}

} // namespace

ShellJob::ShellJob(const StalledTerminal &stall, const std::string &script)
    : directory_(scratchDirectory()), shell_(launchedShell(stall, directory_, script))
{
}

int ShellJob::program() const
{
    const std::string pid = directory_ + "/pid";
    if (!waitFor([&pid]() { return !readFile(pid).empty(); })) {
        return -1;
    }
    return std::stoi(readFile(pid));
}

std::string ShellJob::status() const
{
    return readFile(directory_ + "/status");
}

Outcome collectedInTime(const Child &child)
{
    Outcome outcome = collect(child, std::chrono::seconds(10));
    EXPECT_FALSE(outcome.killed) << "the program was still running 10 s later";
    return outcome;
}
