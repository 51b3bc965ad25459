// Runs the program under test as a child process and collects what it wrote.
#pragma once

#include <chrono>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

enum class Input { Empty, Closed, Data };
// FileOverItsSizeLimit: a file already at the file-size limit, so that
// every write to it raises SIGXFSZ, or with that ignored fails (EFBIG), on
// any POSIX system, where DeviceFull needs Linux's /dev/full; standard
// error's file is under the limit. PipeWithoutReader: a pipe whose reader
// has gone, whose writes raise SIGPIPE, or with that ignored fail (EPIPE).
enum class Output {
    File,
    Closed,
    DeviceFull,
    FileOverItsSizeLimit,
    PipeWithoutReader,
    Null,
    Terminal,
    Device
};

struct Invocation {
    std::vector<std::string> command; // program and arguments, launcher included
    Input input = Input::Empty;
    Output output = Output::File;
    std::vector<std::string> environment; // NAME=VALUE entries added to ours
    std::string directory;                // where it starts; empty for ours
    std::string shell = "sh";             // what changes to it, and sets the size limit
    std::vector<std::string> ignoring;    // signals, as trap names them (PIPE), that the child ignores
    // A terminal device that the child takes as its controlling terminal,
    // with its process group in the foreground, and reads as its empty
    // input, so that it holds the terminal open until it ends;
    // Output::Terminal writes standard output there too.
    std::string terminal;
    bool errorsToTheTerminal = false; // standard error there too, not to a file
    std::string device;               // what Output::Device writes to: another terminal, say
    // Descriptors from 3 up to this one held open in the child (on
    // /dev/null), so that what it opens itself comes after them; 0 for none.
    int descriptorsUpTo = 0;
};

struct Outcome {
    int status = -1;          // exit status, or -1 where a signal ended it
    int signal = 0;           // the signal that ended it, or 0
    bool killed = false;      // still running at its time limit, and killed then
    std::string out;          // standard output, when it went to a file
    std::string err;          // standard error
    std::time_t started = 0;  // secondBeforeARun()
    std::time_t finished = 0; // secondAfterARun()
};

// Read before a run starts and after it has ended, these two enclose the
// second that the run read from the clock, whichever clock it read. glibc's
// time() reads the kernel's coarse clock, which lags the precise one by up to
// a tick at the turn of a second; a Windows program under Wine reads the
// precise one. So the run's second is no earlier than time() before it, and
// no later than clock_gettime(CLOCK_REALTIME) after it.
std::time_t secondBeforeARun();
std::time_t secondAfterARun();

// A child started by launch(), not yet collected.
struct Child {
    int pid = -1;
    Invocation invocation;
    std::string directory; // holds its output files
    std::time_t started = 0;
};

// Starts the child in a new session, so that it has no controlling terminal
// unless the invocation gives it one.
Child launch(const Invocation &invocation);
// Waits for it to end, and collects what it wrote.
Outcome collect(const Child &child);
// The same, but kills it with SIGKILL once `limit` has passed.
Outcome collect(const Child &child, std::chrono::milliseconds limit);
// Both: runs to completion.
Outcome execute(const Invocation &invocation);
// Whether the child ends within `limit`, leaving it to collect().
bool endsWithin(const Child &child, std::chrono::milliseconds limit);

// What /proc says of a running process: the system call that it waits in,
// as /proc/PID/syscall gives it (its number and arguments, or "running");
// one of the sets of signals in /proc/PID/status ("SigBlk", "SigIgn",
// "SigCgt"), as a mask with bit N - 1 for signal N, and whether one signal
// is in such a set; the bytes that it has
// written, and its calls to write, whether they wrote or not (wchar and
// syscw of /proc/PID/io); its state ('T' when stopped, 'Z' once it has
// ended); and its children.
std::string systemCallOf(int pid);
unsigned long long signalsOf(int pid, const std::string &set);
bool hasSignal(int pid, const std::string &set, int signal);
unsigned long long bytesWrittenBy(int pid);
unsigned long long writeCallsBy(int pid);
char stateOf(int pid);
std::vector<int> childrenOf(int pid);
// The signal that has stopped the child since the last call, or 0.
int stoppedBy(const Child &child);

// Polls `done` every `every` milliseconds, for up to a minute; whether it came true.
bool waitFor(const std::function<bool()> &done, int every = 20);

// A directory of its own for each call, removed when the process exits.
std::string scratchDirectory();

std::string readFile(const std::string &path);

// Quotes a word for sh.
std::string shellQuote(const std::string &word);
// `words` as one sh command line, each quoted.
std::string shellCommand(const std::vector<std::string> &words);

// The sources as they stand, with their history, copied to `to`: every file
// that git does not ignore, so that new files count before they are
// committed too. A failure is fatal to the test.
void copySources(const std::string &from, const std::string &to);
