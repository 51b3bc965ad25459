// Runs the program under test as a child process and collects what it wrote.
#pragma once

#include <ctime>
#include <string>
#include <vector>

enum class Input { Empty, Closed, Data };
enum class Output { File, Closed, DeviceFull };

struct Invocation {
    std::vector<std::string> command; // program and arguments, launcher included
    Input input = Input::Empty;
    Output output = Output::File;
    std::vector<std::string> environment; // NAME=VALUE entries added to ours
    std::string directory;                // where it starts; empty for ours
};

struct Outcome {
    int status = -1;          // exit status, or 128 + signal number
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

// Runs to completion in a new session, so the child has no controlling
// terminal unless a test gives it one on purpose.
Outcome execute(const Invocation &invocation);

// A directory of its own for each call, removed when the process exits.
std::string scratchDirectory();

std::string readFile(const std::string &path);

// Quotes a word for sh.
std::string shellQuote(const std::string &word);
