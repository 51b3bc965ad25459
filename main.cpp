// A function may return a pointer to an array it owns, provided the array is
// static: it then lives for the whole run instead of dying with the call.
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <system_error>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h> // SetConsoleTitleA
#else
namespace {
void SetConsoleTitleA(const char *title); // the terminal's stand-in, at the end of this file
}
#endif

int *getRandom()
{
    // static: one array for the whole run, so the pointer returned below
    // still points at it after the call. A plain local would be gone.
    static int r[10];

    std::srand(static_cast<unsigned>(std::time(nullptr)));
    for (int i = 0; i < 10; ++i) {
        r[i] = std::rand();
        std::cout << r[i] << std::endl; // endl flushes: each line shows as drawn
    }
    return r;
}

int main()
{
    SetConsoleTitleA("static-array.example");

    int *p = getRandom();
    for (int i = 0; i < 10; ++i) {
        std::cout << "*(p + " << i << ") : " << *(p + i) << std::endl;
    }

    // A report lost to a full disk or a closed stream must not pass for
    // success; the last flush shows what the stream was still holding.
    if (!std::cout.flush()) {
        const int reason = errno;
        std::cerr << "static-array: could not write the report: " << std::generic_category().message(reason)
                  << std::endl;
        return 1;
    }
    return 0;
}

// ---- Without a Windows console: the title goes to the terminal. ----------
#ifndef _WIN32
#include <csignal>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {
// Terminals take a title as the xterm sequence OSC 0. It goes to the
// controlling terminal, so a report redirected to a file stays clean, and
// only from the foreground job, so as not to retitle what the user runs
// meanwhile. The title never holds the report up: a paused terminal fails
// the write at once (O_NONBLOCK), a terminal that takes only part of it gets
// the rest before the report or, when the report goes elsewhere, at exit,
// and a job moved to the background just after the check is not stopped by
// its write (SIGTTOU blocked).
struct Title {
    int terminal = -1;
    char sequence[64]{}; // room for a short title, and nothing from the heap
    const char *rest = sequence;
    std::size_t left = 0; // bytes the terminal has yet to take
};

// Returns the mask to put back once the write is done.
sigset_t blockTtou()
{
    sigset_t ttou;
    sigset_t old;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, &old);
    return old;
}

Title &pendingTitle()
{
    static Title title{};
    return title;
}

// Once a terminal has taken part of the sequence, it takes whatever comes
// next as title text until the sequence ends, so the rest must follow,
// however long the terminal takes.
void finishTitle()
{
    Title &title = pendingTitle();
    const sigset_t old = blockTtou();
    fcntl(title.terminal, F_SETFL, fcntl(title.terminal, F_GETFL) & ~O_NONBLOCK);
    while (title.left > 0) {
        const ssize_t written = write(title.terminal, title.rest, title.left);
        if (written < 0 && errno != EINTR) {
            break;
        }
        if (written > 0) {
            title.rest += written;
            title.left -= static_cast<std::size_t>(written);
        }
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
    close(title.terminal);
}

void SetConsoleTitleA(const char *title)
{
    const char *term = std::getenv("TERM");
    if (term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0) {
        return;
    }
    Title &pending = pendingTitle();
    const int length = std::snprintf(pending.sequence, sizeof pending.sequence, "\033]0;%s\a", title);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof pending.sequence) {
        return;
    }
    const int tty = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (tty < 0) {
        return;
    }
    const sigset_t old = blockTtou();
    ssize_t written = 0;
    if (tcgetpgrp(tty) == getpgrp()) {
        written = write(tty, pending.sequence, static_cast<std::size_t>(length));
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
    if (written <= 0 || written >= length) {
        close(tty); // all of it, or none: a title is a nicety, the report goes on without it
        return;
    }
    pending.terminal = tty;
    pending.rest = pending.sequence + written;
    pending.left = static_cast<std::size_t>(length - written);
    // A report to this terminal would wait for the room anyway; one that goes
    // elsewhere need not, so there the rest waits for the exit.
    if (tcgetsid(STDOUT_FILENO) == getsid(0) || std::atexit(finishTitle) != 0) {
        finishTitle();
    }
}
} // namespace
#endif
