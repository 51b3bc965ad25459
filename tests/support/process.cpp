#include "process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

// POSIX's, which no header has to declare (a Mac's declares it nowhere).
extern char **environ; // NOLINT(readability-redundant-declaration): glibc's unistd.h may declare it too

namespace {

void check(int result, const char *what)
{
    if (result != 0) {
        throw std::system_error(result, std::generic_category(), what);
    }
}

struct ScratchRoot {
    std::filesystem::path path;
    int next = 0;

    ScratchRoot()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "static-array-test.XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::system_error(errno, std::generic_category(), "mkdtemp");
        }
        path = pattern;
    }
    ~ScratchRoot()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

} // namespace

std::time_t secondBeforeARun()
{
    return std::time(nullptr);
}

std::time_t secondAfterARun()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec;
}

bool waitFor(const std::function<bool()> &done, int every)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(every));
    }
    return false;
}

std::string scratchDirectory()
{
    static ScratchRoot root;
    const auto directory = root.path / std::to_string(root.next++);
    std::filesystem::create_directory(directory);
    return directory.string();
}

std::string readFile(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

std::string shellQuote(const std::string &word)
{
    std::string quoted = "'";
    for (const char c : word) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

std::string shellCommand(const std::vector<std::string> &words)
{
    std::string command;
    for (const std::string &word : words) {
        command += (command.empty() ? "" : " ") + shellQuote(word);
    }
    return command;
}

Child launch(const Invocation &invocation)
{
    Child child;
    child.invocation = invocation;
    child.directory = scratchDirectory();
    const std::string outPath = child.directory + "/stdout";
    const std::string errPath = child.directory + "/stderr";
    const std::string inPath = child.directory + "/stdin";

    posix_spawn_file_actions_t actions;
    check(posix_spawn_file_actions_init(&actions), "posix_spawn_file_actions_init");
    int writeEnd = -1; // of a pipe that the child writes to
    // The first terminal that a session leader opens becomes its controlling
    // terminal; posix_spawn makes the new session before these actions.
    if (!invocation.terminal.empty()) {
        check(posix_spawn_file_actions_addopen(&actions, 0, invocation.terminal.c_str(), O_RDWR, 0),
              "terminal");
    }
    switch (invocation.input) {
    case Input::Empty:
        if (invocation.terminal.empty()) {
            check(posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0), "stdin");
        }
        break;
    case Input::Closed:
        check(posix_spawn_file_actions_addclose(&actions, 0), "stdin");
        break;
    case Input::Data: {
        std::ofstream data(inPath, std::ios::binary);
        for (int line = 0; line < 4096; ++line) {
            data << "input the program must not read " << line << '\n';
        }
        data.close();
        check(posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0), "stdin");
        break;
    }
    }
    switch (invocation.output) {
    case Output::PipeWithoutReader: {
        // pipe and fcntl, not Linux's pipe2, which a Mac lacks.
        int ends[2];
        check(pipe(ends) == 0 ? 0 : errno, "pipe");
        close(ends[0]);
        writeEnd = ends[1];
        check(fcntl(writeEnd, F_SETFD, FD_CLOEXEC) == 0 ? 0 : errno, "fcntl");
        check(posix_spawn_file_actions_adddup2(&actions, writeEnd, 1), "stdout");
        break;
    }
    case Output::FileOverItsSizeLimit:
        // The limit is one block: 512 bytes in POSIX's sh, 1024 in bash outside
        // POSIX mode (a Mac's /bin/sh), so a file of 1024 is at it either way.
        std::ofstream(outPath, std::ios::binary) << std::string(1024, '.');
        check(posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_APPEND, 0),
              "stdout");
        break;
    case Output::File:
        check(posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                               0644),
              "stdout");
        break;
    case Output::Closed:
        check(posix_spawn_file_actions_addclose(&actions, 1), "stdout");
        break;
    case Output::DeviceFull:
        check(posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0), "stdout");
        break;
    case Output::Null:
        check(posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0), "stdout");
        break;
    case Output::Terminal:
        check(posix_spawn_file_actions_addopen(&actions, 1, invocation.terminal.c_str(), O_WRONLY, 0),
              "stdout");
        break;
    case Output::Device:
        check(
            posix_spawn_file_actions_addopen(&actions, 1, invocation.device.c_str(), O_WRONLY | O_NOCTTY, 0),
            "stdout");
        break;
    }
    if (invocation.errorsToTheTerminal) {
        check(posix_spawn_file_actions_addopen(&actions, 2, invocation.terminal.c_str(), O_WRONLY, 0),
              "stderr");
    } else {
        check(posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                               0644),
              "stderr");
    }

    for (int descriptor = 3; descriptor <= invocation.descriptorsUpTo; ++descriptor) {
        check(posix_spawn_file_actions_addopen(&actions, descriptor, "/dev/null", O_RDONLY, 0), "descriptor");
    }

    posix_spawnattr_t attributes;
    check(posix_spawnattr_init(&attributes), "posix_spawnattr_init");
    check(posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID), "posix_spawnattr_setflags");

    // posix_spawn takes char *const[], and writes through none of it.
    const auto asArgument = [](const std::string &word) { return const_cast<char *>(word.c_str()); };
    // The child's own shell changes its directory and sets its limit, then
    // becomes the command: posix_spawn's chdir is _np, and deprecated from
    // macOS 26 for a name that older systems lack.
    std::string setup;
    if (!invocation.directory.empty()) {
        setup += "cd " + shellQuote(invocation.directory) + " && ";
    }
    if (invocation.output == Output::FileOverItsSizeLimit) {
        setup += "ulimit -f 1 && ";
    }
    for (const std::string &signal : invocation.ignoring) {
        setup += "trap '' " + signal + " && ";
    }
    std::vector<std::string> command = invocation.command;
    if (!setup.empty()) {
        command.insert(command.begin(), {invocation.shell, "-c", setup + "exec \"$@\"", "sh"});
    }
    std::vector<char *> argv;
    std::transform(command.begin(), command.end(), std::back_inserter(argv), asArgument);
    argv.push_back(nullptr);

    const auto overridden = [&invocation](const char *entry) {
        const std::string variable(entry);
        const std::string name = variable.substr(0, variable.find('=') + 1);
        return std::any_of(
            invocation.environment.begin(), invocation.environment.end(),
            [&name](const std::string &added) { return added.compare(0, name.size(), name) == 0; });
    };
    std::vector<char *> envp;
    for (char **entry = environ; *entry != nullptr; ++entry) {
        if (!overridden(*entry)) {
            envp.push_back(*entry);
        }
    }
    std::transform(invocation.environment.begin(), invocation.environment.end(), std::back_inserter(envp),
                   asArgument);
    envp.push_back(nullptr);

    child.started = secondBeforeARun();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    if (writeEnd >= 0) {
        close(writeEnd);
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    check(spawned, invocation.command.front().c_str());
    child.pid = pid;
    return child;
}

namespace {

Outcome collected(const Child &child, int status, bool killed)
{
    Outcome outcome;
    outcome.started = child.started;
    outcome.finished = secondAfterARun();
    outcome.killed = killed;
    if (WIFEXITED(status)) {
        outcome.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        outcome.signal = WTERMSIG(status);
    }
    if (child.invocation.output == Output::File) {
        outcome.out = readFile(child.directory + "/stdout");
    }
    outcome.err = readFile(child.directory + "/stderr");
    return outcome;
}

int reaped(const Child &child, int options)
{
    int status = 0;
    for (;;) {
        const pid_t pid = waitpid(child.pid, &status, options);
        if (pid == child.pid) {
            return status;
        }
        if (pid == 0) {
            return -1; // still running
        }
        if (errno != EINTR) {
            throw std::system_error(errno, std::generic_category(), "waitpid");
        }
    }
}

} // namespace

Outcome collect(const Child &child)
{
    return collected(child, reaped(child, 0), false);
}

Outcome collect(const Child &child, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        const int status = reaped(child, WNOHANG);
        if (status != -1) {
            return collected(child, status, false);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(child.pid, SIGKILL);
    return collected(child, reaped(child, 0), true);
}

Outcome execute(const Invocation &invocation)
{
    return collect(launch(invocation));
}

bool endsWithin(const Child &child, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(child.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == child.pid) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

namespace {

std::string procFile(int pid, const char *name)
{
    return readFile("/proc/" + std::to_string(pid) + "/" + name);
}

// The value after "name:" in a /proc file of such lines.
std::string procField(int pid, const char *file, const std::string &name)
{
    std::istringstream lines(procFile(pid, file));
    for (std::string line; std::getline(lines, line);) {
        if (line.compare(0, name.size() + 1, name + ":") == 0) {
            return line.substr(line.find_first_not_of(" \t", name.size() + 1));
        }
    }
    throw std::runtime_error("no " + name + " in /proc/" + std::to_string(pid) + "/" + file);
}

} // namespace

std::string systemCallOf(int pid)
{
    std::string call = procFile(pid, "syscall");
    while (!call.empty() && call.back() == '\n') {
        call.pop_back();
    }
    return call;
}

unsigned long long signalsOf(int pid, const std::string &set)
{
    return std::stoull(procField(pid, "status", set), nullptr, 16);
}

bool hasSignal(int pid, const std::string &set, int signal)
{
    return (signalsOf(pid, set) & 1ULL << (signal - 1)) != 0;
}

unsigned long long bytesWrittenBy(int pid)
{
    return std::stoull(procField(pid, "io", "wchar"));
}

unsigned long long writeCallsBy(int pid)
{
    return std::stoull(procField(pid, "io", "syscw"));
}

char stateOf(int pid)
{
    // pid (name) S ...: the name may hold spaces and parentheses, the state follows the last.
    const std::string stat = procFile(pid, "stat");
    const std::size_t name = stat.rfind(')');
    return name == std::string::npos || name + 2 >= stat.size() ? '?' : stat[name + 2];
}

std::vector<int> childrenOf(int pid)
{
    std::istringstream pids(
        readFile("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children"));
    return {std::istream_iterator<int>(pids), std::istream_iterator<int>()};
}

void copySources(const std::string &from, const std::string &to)
{
    namespace fs = std::filesystem;
    Invocation list;
    list.command = {"git", "-C", from, "ls-files", "-z", "--cached", "--others", "--exclude-standard"};
    const Outcome listed = execute(list);
    ASSERT_EQ(listed.status, 0) << "the sources are not a git checkout: " << listed.err;
    std::istringstream names(listed.out);
    for (std::string name; std::getline(names, name, '\0');) {
        if (!fs::exists(fs::path(from) / name)) {
            continue; // deleted, not yet committed
        }
        fs::create_directories((fs::path(to) / name).parent_path());
        fs::copy_file(fs::path(from) / name, fs::path(to) / name);
    }
    fs::copy(fs::path(from) / ".git", fs::path(to) / ".git", fs::copy_options::recursive);
}
