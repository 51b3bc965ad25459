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
    int status = -1; // exit status, or 128 + signal number
    std::string out; // standard output, when it went to a file
    std::string err; // standard error
    std::time_t started = 0;
    std::time_t finished = 0;
};

// Runs to completion in a new session, so the child has no controlling
// terminal unless a test gives it one on purpose.
Outcome execute(const Invocation &invocation);

// A directory of its own for each call, removed when the process exits.
std::string scratchDirectory();

std::string readFile(const std::string &path);

// Quotes a word for sh.
std::string shellQuote(const std::string &word);
