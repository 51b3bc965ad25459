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

    // A report lost to a full disk or a closed stream must not pass for success.
    if (!std::cout) {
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
#include <unistd.h>

namespace {
// Terminals take a title as the xterm sequence OSC 0. It goes to the
// controlling terminal, so a report redirected to a file stays clean, and
// only from the foreground job, so as not to retitle what the user runs
// meanwhile. The title never holds the report up: a paused terminal fails
// the write at once (O_NONBLOCK), and a job moved to the background just
// after the check is not stopped by its write (SIGTTOU blocked).
void SetConsoleTitleA(const char *title)
{
    const char *term = std::getenv("TERM");
    if (term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0) {
        return;
    }
    const int tty = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (tty < 0) {
        return;
    }
    char sequence[64]; // room for a short title, and nothing from the heap
    const int length = std::snprintf(sequence, sizeof sequence, "\033]0;%s\a", title);
    sigset_t ttou;
    sigset_t old;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, &old);
    if (tcgetpgrp(tty) == getpgrp() && length > 0 && static_cast<std::size_t>(length) < sizeof sequence) {
        if (write(tty, sequence, static_cast<std::size_t>(length)) < 0) {
            // A title is a nicety; the report goes on without it.
        }
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
    close(tty);
}
} // namespace
#endif
