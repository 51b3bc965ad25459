// Where there is no console window, SetConsoleTitleA's stand-in gives the
// title to the terminal that the program runs in, as the xterm sequence
// OSC 0 (ESC ] 0 ; title BEL).
//
// The sequence goes to the controlling terminal, not to standard output, so a
// report redirected to a file stays clean, and only from the foreground job,
// so as not to retitle what the user runs meanwhile. It never holds the
// report up: a paused terminal fails the write at once (O_NONBLOCK), and a
// job moved to the background just after the check is not stopped by its
// write (SIGTTOU blocked). A terminal that has taken part of the sequence
// takes whatever comes next as title text until the sequence ends, so the
// rest goes before anything else can reach that terminal, and before a
// SIGINT, SIGTERM or SIGHUP ends the program; only where neither standard
// output nor standard error can reach a terminal does it wait for the exit.
#pragma once

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace terminal_title {

// The signals that would end the program with a sequence left open.
constexpr int kEnding[] = {SIGINT, SIGTERM, SIGHUP};
constexpr std::size_t kEndingCount = sizeof kEnding / sizeof kEnding[0];

// What a terminal has yet to take of a sequence it took in part.
struct Rest {
    int terminal = -1; // open while something is left
    const char *bytes = nullptr;
    std::size_t left = 0;
    struct sigaction previous[kEndingCount] {}; // put back once the rest is written
    bool caught[kEndingCount]{};
};

inline Rest &rest()
{
    static Rest pending{};
    return pending;
}

// Blocks SIGTTOU and the ending signals while a sequence is written; returns
// the mask to put back.
inline sigset_t blockSignals()
{
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTTOU);
    for (const int signal : kEnding) {
        sigaddset(&blocked, signal);
    }
    sigset_t old;
    sigprocmask(SIG_BLOCK, &blocked, &old);
    return old;
}

// Writes the rest, however long the terminal takes. Safe in a signal handler.
inline void finish()
{
    Rest &pending = rest();
    const sigset_t old = blockSignals();
    if (pending.terminal >= 0) {
        fcntl(pending.terminal, F_SETFL, fcntl(pending.terminal, F_GETFL) & ~O_NONBLOCK);
        while (pending.left > 0) {
            const ssize_t written = write(pending.terminal, pending.bytes, pending.left);
            if (written < 0 && errno != EINTR) {
                break;
            }
            if (written > 0) {
                pending.bytes += written;
                pending.left -= static_cast<std::size_t>(written);
            }
        }
        close(pending.terminal);
        pending.terminal = -1;
        for (std::size_t i = 0; i < kEndingCount; ++i) {
            if (pending.caught[i]) {
                sigaction(kEnding[i], &pending.previous[i], nullptr);
            }
        }
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

// The signal's own action is back once the rest is written, so the program
// still ends of it, with the status that says so.
extern "C" inline void finishThenEnd(int signal)
{
    finish();
    static_cast<void>(raise(signal));
}

// Only signals that would end the program; one that it ignores stays ignored.
inline void finishBeforeEnding()
{
    Rest &pending = rest();
    struct sigaction action {};
    action.sa_handler = finishThenEnd;
    sigemptyset(&action.sa_mask);
    for (const int signal : kEnding) {
        sigaddset(&action.sa_mask, signal);
    }
    for (std::size_t i = 0; i < kEndingCount; ++i) {
        sigaction(kEnding[i], nullptr, &pending.previous[i]);
        if (pending.previous[i].sa_handler == SIG_DFL) {
            pending.caught[i] = sigaction(kEnding[i], &action, nullptr) == 0;
        }
    }
}

// A regular file or a device that is not a terminal: what goes there cannot
// land inside the title.
inline bool awayFromTerminals(int fd)
{
    struct stat status {};
    return fstat(fd, &status) == 0 &&
           (S_ISREG(status.st_mode) || (S_ISCHR(status.st_mode) && isatty(fd) == 0));
}

inline void send(const char *sequence, std::size_t length)
{
    const char *term = std::getenv("TERM");
    if (term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0) {
        return;
    }
    const int tty = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (tty < 0) {
        return;
    }
    const sigset_t old = blockSignals();
    ssize_t written = 0;
    if (tcgetpgrp(tty) == getpgrp()) {
        written = write(tty, sequence, length);
    }
    if (written <= 0 || static_cast<std::size_t>(written) >= length) {
        close(tty); // all of it, or none: a title is a nicety, the report goes on without it
    } else {
        Rest &pending = rest();
        pending.terminal = tty;
        pending.bytes = sequence + written;
        pending.left = length - static_cast<std::size_t>(written);
        // A report that cannot reach the terminal need not wait for it.
        const bool deferred =
            awayFromTerminals(STDOUT_FILENO) && awayFromTerminals(STDERR_FILENO) && std::atexit(finish) == 0;
        if (deferred) {
            finishBeforeEnding();
        } else {
            finish();
        }
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

} // namespace terminal_title

// Takes the title as main.cpp gives it, a string literal, so that the
// sequence has room for any title without the heap.
template <std::size_t N> void SetConsoleTitleA(const char (&title)[N])
{
    static char sequence[N + 4]; // ESC ] 0 ; title BEL: the title's N less its NUL, and 5
    const std::size_t length = std::strlen(title);
    const char start[] = "\033]0;";
    std::copy_n(start, 4, sequence);
    std::copy_n(title, length, sequence + 4);
    sequence[4 + length] = '\a';
    terminal_title::send(sequence, length + 5);
}
