// A terminal of the test's own that has taken the first bytes of the title
// and takes nothing more until the test makes room or drains it, as a
// terminal that nobody reads for a while; and the moves that a case makes
// with the program that waits on it. Every wait has its own limit, well
// within CTest's.
#pragma once

#include "support/process.h"
#include "support/pty.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

class StalledTerminal {
  public:
    // Room for `part` bytes of the title's sequence.
    explicit StalledTerminal(std::size_t part);

    [[nodiscard]] RawTerminal &terminal() { return terminal_; }
    [[nodiscard]] std::size_t part() const { return part_; }
    // The bytes of the sequence that the terminal takes.
    [[nodiscard]] std::string partOfTheTitle() const;

    // `command` (the program under test unless given) on this terminal, with
    // TERM=xterm, whatever the test's own terminal is.
    [[nodiscard]] Invocation run(Output output) const;
    [[nodiscard]] Invocation run(const std::vector<std::string> &command, Output output) const;

    // What reached the terminal after the filler, once it is drained; the
    // part of the title must be the first of it.
    std::string drained();

  private:
    RawTerminal terminal_;
    std::size_t part_;
    std::string filler_;
};

// Whether the program waits for a terminal to take the title's close.
bool waitingForTheTerminal(int pid);
// Until it does so, or for a minute.
testing::AssertionResult waitsForTheTerminal(int pid);
// The same, saying what reached the terminal where it does not wait.
testing::AssertionResult waitsForTheTerminal(int pid, StalledTerminal &stall);
// Until it has stopped, or for a minute.
bool stops(int pid);

// Until the handler of `signal`, which has come, waits for the terminal;
// false where the signal ended or stopped the program first, or after a
// minute.
bool handlerWaitsForTheTerminal(int pid, int signal);
// Until the program has left that handler for its own course, and waits
// there; false where it stopped or ended instead, or after a minute.
bool goesOnWithoutItsHandler(int pid, int signal);

// Gives a program that waits for the terminal room for only `room` bytes of
// the close: true once it has written them and waits again.
bool takesPartOfTheClose(int pid, StalledTerminal &stall, std::size_t room);

// Sends `signal` to a program that waits for the terminal, with room made
// for its handler: the program is stopped meanwhile, so that the handler,
// not the program's own course, is the first to find the room.
void signalWithRoom(int pid, StalledTerminal &stall, int signal);
// The same for a signal that has come already: once its handler waits for
// the terminal, the program is given room there. False where the signal
// ended or stopped it first.
bool roomForItsHandlerOf(int pid, StalledTerminal &stall, int signal);

// Collects the child, killing it where it runs 10 s more.
Outcome collectedInTime(const Child &child);

// bash with job control on the stalled terminal, running `script`, in which
// "$@" is the program under test's command, and "$PID", "$REPORT" and
// "$STATUS" name files of the job's own: for the program's process id (see
// kRecordingItsPid), its report, and a status that the script records.
// The program is a job of a shell, in a process group of its own, as a job
// must be to stop at all; bash writes its notices to the terminal.
class ShellJob {
  public:
    ShellJob(const StalledTerminal &stall, const std::string &script);

    // The program's process id, once the script has recorded it, or -1 after a minute without.
    [[nodiscard]] int program() const;
    [[nodiscard]] std::string status() const;
    [[nodiscard]] Outcome ended() const { return collectedInTime(shell_); }

  private:
    std::string directory_;
    Child shell_;
};

// The program as the job itself, its process id recorded first.
extern const char *const kRecordingItsPid;
