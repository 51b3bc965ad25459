// Where there is no console window, SetConsoleTitleA's stand-in gives the
// title to the terminal that the program runs in, as the xterm sequence
// OSC 0 (ESC ] 0 ; title BEL).
//
// One stand-in for every POSIX system, Linux, macOS and the BSDs alike: it
// calls nothing that one of them lacks.
//
// The sequence goes to the controlling terminal, not to standard output, so a
// report redirected to a file stays clean, and only from the foreground job,
// so as not to retitle what the user runs meanwhile. A terminal paused with
// Ctrl-S fails the write at once on Linux (O_NONBLOCK), so the title is
// dropped, not waited for; a Mac's queues it, and GNU screen, whose Ctrl-S
// pauses only its own display, takes it and shows it after Ctrl-Q. A job
// moved to the background just after the check is not stopped by its write
// (SIGTTOU blocked).
//
// A terminal that has taken only part of the sequence takes whatever comes
// next as title text until the sequence ends, so the program closes the title
// before anything else of its own can reach that terminal: before the report,
// unless the report goes to a regular file or to a device that is no
// terminal, and then at exit or before the first byte of an error line; and
// before one of the signals below ends or stops the program. Closing writes
// ESC \, which ends an open sequence and is nothing where none is open, then
// the whole sequence again, never the tail of an earlier try, which would
// show as text if a typed Ctrl-C or Ctrl-Z had flushed away the start that
// the terminal had not read. A job no longer in the foreground writes only
// ESC \: it ends the sequence, whose part then stands as the title, and
// sets none under what the user runs now.
//
// Closing waits for the terminal, as any write to it would: a report to the
// terminal or to a pipe waits with it; a report to a file does not, but the
// exit does. A signal that ends or stops the program gives the terminal about
// a second more, then acts all the same, the title still open, so that what
// comes next is title text until something ends it; a stop that is continued
// within that second is over, and the program goes on. SIGSTOP, which no
// program can catch,
// stops the job with the title open, and what the shell writes then is title
// text, unseen, until the job goes on and closes it; so is what any other
// program writes to that terminal while the title is open, one that shows
// the report file among them.
#pragma once

// The stand-in needs C++14. A missing include stops the compiler at once, so
// that below C++14 this line is all it says, not a screen of errors after it.
#if __cplusplus < 201402L
#include "terminal_title.h needs C++14 or newer: compile with -std=c++17"
#endif

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <iterator>
#include <streambuf>

#include <fcntl.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace terminal_title {

// The signals that end the program by default and can plausibly come: from
// the terminal, from kill, from a pipe's reader, a timer or a resource limit;
// then those that stop it, from the keyboard and from a read in the background.
constexpr int kCaught[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGPIPE, SIGALRM,
                           SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGTSTP, SIGTTIN};
constexpr std::size_t kCaughtCount = sizeof kCaught / sizeof kCaught[0];

// The longest title, well within what any terminal takes in one write.
constexpr std::size_t kLongestTitle = 1024;

// How long a signal that ends or stops the program waits for the terminal.
constexpr long kPatienceNanoseconds = 1'000'000'000;

// A terminal that has taken part of the sequence, and what closes it.
struct OpenTitle {
    int terminal = -1; // open until the title is closed
    const char *closing = nullptr;
    std::size_t length = 0;
    bool caught[kCaughtCount]{};
    bool continueCaught = false;
    volatile std::sig_atomic_t continuations = 0; // SIGCONTs since the title opened
};

inline OpenTitle &openTitle()
{
    static OpenTitle pending{};
    return pending;
}

// Every caught signal, and SIGTTOU, so that a write from a job just moved to
// the background is not stopped.
inline sigset_t heldSignals()
{
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGTTOU);
    for (const int signal : kCaught) {
        sigaddset(&held, signal);
    }
    return held;
}

// The terminal has ended the sequence, or can take nothing any more.
inline void forget(OpenTitle &pending)
{
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    for (std::size_t i = 0; i < kCaughtCount; ++i) {
        if (pending.caught[i]) {
            sigaction(kCaught[i], &byDefault, nullptr);
            pending.caught[i] = false;
        }
    }
    if (pending.continueCaught) {
        sigaction(SIGCONT, &byDefault, nullptr);
        pending.continueCaught = false;
    }
    close(pending.terminal);
    pending.terminal = -1;
}

// Closes the title, with the held signals blocked by the caller, and `waiting`
// as the mask while it waits for room (null: the caller's). Waits until the
// terminal takes it, or until `deadline` (CLOCK_MONOTONIC) where one is given,
// or, given the count of SIGCONTs before, until one more comes. Safe in a
// signal handler.
inline void closeTitle(const timespec *deadline, const sigset_t *waiting,
                       const std::sig_atomic_t *continuationsBefore = nullptr)
{
    OpenTitle &pending = openTitle();
    while (pending.terminal >= 0) {
        if (continuationsBefore != nullptr && pending.continuations != *continuationsBefore) {
            return;
        }
        const std::size_t length = tcgetpgrp(pending.terminal) == getpgrp() ? pending.length : 2;
        const ssize_t written = write(pending.terminal, pending.closing, length);
        if (written == static_cast<ssize_t>(length) || (written < 0 && errno != EAGAIN && errno != EINTR)) {
            forget(pending);
            return;
        }
        // No room, or only for part: the next try is again from ESC \.
        // A terminal whose reader flushed its queue does not say that it has
        // room, so each wait is short.
        timespec slice{0, 100'000'000};
        if (deadline != nullptr) {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            const long long left = static_cast<long long>(deadline->tv_sec - now.tv_sec) * 1'000'000'000 +
                                   (deadline->tv_nsec - now.tv_nsec);
            if (left <= 0) {
                return;
            }
            slice.tv_nsec = static_cast<long>(std::min<long long>(slice.tv_nsec, left));
        }
        // pselect, not ppoll or poll: every POSIX system has it, and a Mac's
        // poll does not wait on terminals. A descriptor past FD_SETSIZE fits
        // in no set, and then the slice is waited out whole.
        fd_set room;
        FD_ZERO(&room);
        int watched = 0;
        if (pending.terminal < FD_SETSIZE) {
            FD_SET(pending.terminal, &room);
            watched = pending.terminal + 1;
        }
        pselect(watched, nullptr, &room, nullptr, &slice, waiting);
    }
}

// From the program's own course: a signal may come while the close waits,
// never while it writes.
inline void closeTitleNow()
{
    if (openTitle().terminal < 0) {
        return;
    }
    const sigset_t held = heldSignals();
    sigset_t before;
    sigprocmask(SIG_BLOCK, &held, &before);
    closeTitle(nullptr, &before);
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

// Closes the title, waiting a while for the terminal, then lets the signal do
// what it does by default: end the program, with its own status and core, or
// stop it until it is continued. A stop that is continued while it waits
// never comes, as it would have been over by then without this handler.
extern "C" inline void closeTitleThenAct(int signal)
{
    const int savedErrno = errno;
    OpenTitle &pending = openTitle();
    const std::sig_atomic_t continuations = pending.continuations;
    const bool stops = signal == SIGTSTP || signal == SIGTTIN;
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_nsec += kPatienceNanoseconds;
    deadline.tv_sec += deadline.tv_nsec / 1'000'000'000;
    deadline.tv_nsec %= 1'000'000'000;
    closeTitle(&deadline, nullptr, stops ? &continuations : nullptr);

    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    struct sigaction ours {};
    sigaction(signal, &byDefault, &ours);
    static_cast<void>(raise(signal)); // held: it is blocked in its handler
    if (stops && pending.continuations != continuations) {
        // A SIGCONT after the raise has dropped it already; one before, the
        // ignoring does.
        struct sigaction ignored {};
        ignored.sa_handler = SIG_IGN;
        sigaction(signal, &ignored, nullptr);
    } else {
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, signal);
        sigprocmask(SIG_UNBLOCK, &only, nullptr); // the signal acts here
    }
    // Continued: a title that the terminal did not take yet still wants
    // closing, and where it did, ours is the default already.
    sigaction(signal, &ours, nullptr);
    errno = savedErrno;
}

// Counts each SIGCONT, so that a stop still waiting for the terminal knows
// that it is over.
extern "C" inline void noteContinued(int /*signal*/)
{
    OpenTitle &pending = openTitle();
    pending.continuations = pending.continuations + 1;
}

// Catches `signal` only where its action was the default, and says whether
// it did: one that the user ignored, or that the program handles, is left
// as it was.
inline bool catchWhereDefault(int signal, const struct sigaction &action)
{
    struct sigaction previous {};
    sigaction(signal, nullptr, &previous);
    return previous.sa_handler == SIG_DFL && sigaction(signal, &action, nullptr) == 0;
}

inline void catchSignals(OpenTitle &pending)
{
    struct sigaction action {};
    action.sa_handler = closeTitleThenAct;
    action.sa_mask = heldSignals();
    for (std::size_t i = 0; i < kCaughtCount; ++i) {
        pending.caught[i] = catchWhereDefault(kCaught[i], action);
    }
    struct sigaction counting {};
    counting.sa_handler = noteContinued;
    pending.continueCaught = catchWhereDefault(SIGCONT, counting);
}

// Standard error's bytes, passed on once the title is closed.
class ClosedFirst : public std::streambuf {
  public:
    explicit ClosedFirst(std::ostream &stream) : stream_(stream), target_(stream.rdbuf(this)) {}
    ~ClosedFirst() override { stream_.rdbuf(target_); }
    ClosedFirst(const ClosedFirst &) = delete;
    ClosedFirst &operator=(const ClosedFirst &) = delete;
    ClosedFirst(ClosedFirst &&) = delete;
    ClosedFirst &operator=(ClosedFirst &&) = delete;

  protected:
    int_type overflow(int_type c) override
    {
        closeTitleNow();
        return traits_type::eq_int_type(c, traits_type::eof()) ? traits_type::not_eof(c)
                                                               : target_->sputc(traits_type::to_char_type(c));
    }
    std::streamsize xsputn(const char *bytes, std::streamsize count) override
    {
        closeTitleNow();
        return target_->sputn(bytes, count);
    }
    int sync() override { return target_->pubsync(); }

  private:
    std::ostream &stream_;
    std::streambuf *target_;
};

// A regular file or a device that is not a terminal: what goes there cannot
// land inside the title.
inline bool awayFromTerminals(int fd)
{
    struct stat status {};
    return fstat(fd, &status) == 0 &&
           (S_ISREG(status.st_mode) || (S_ISCHR(status.st_mode) && isatty(fd) == 0));
}

// `closing` is ESC \ and then the sequence.
inline void send(const char *closing, std::size_t length)
{
    const char *term = std::getenv("TERM");
    if (term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0) {
        return;
    }
    const int tty = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (tty < 0) {
        return;
    }
    const char *sequence = closing + 2;
    const std::size_t sequenceLength = length - 2;
    const sigset_t held = heldSignals();
    sigset_t before;
    sigprocmask(SIG_BLOCK, &held, &before);
    ssize_t written = 0;
    if (tcgetpgrp(tty) == getpgrp()) {
        written = write(tty, sequence, sequenceLength);
    }
    if (written <= 0 || static_cast<std::size_t>(written) >= sequenceLength) {
        close(tty); // all of it, or none: a title is a nicety, the report goes on without it
        sigprocmask(SIG_SETMASK, &before, nullptr);
        return;
    }
    OpenTitle &pending = openTitle();
    pending.terminal = tty;
    pending.closing = closing;
    pending.length = length;
    catchSignals(pending);
    if (awayFromTerminals(STDOUT_FILENO) && std::atexit(closeTitleNow) == 0) {
        static ClosedFirst errors(std::cerr);
        static_cast<void>(errors);
    } else {
        closeTitle(nullptr, &before);
    }
    sigprocmask(SIG_SETMASK, &before, nullptr); // a signal that came meanwhile closes the title now
}

} // namespace terminal_title

// Takes the title as main.cpp gives it, a string literal, so that the
// sequence has room for any title without the heap.
template <std::size_t N> void SetConsoleTitleA(const char (&title)[N])
{
    // A longer sequence than a terminal takes in one write would start over
    // from ESC \ after every part, and might never be taken whole.
    static_assert(
        N <= terminal_title::kLongestTitle + 1,
        "a console title off Windows is at most 1024 characters: the terminal takes it in one write");
    // ESC \, then ESC ] 0 ; title BEL: the title's N less its NUL, and 7.
    static char closing[N + 6];
    const std::size_t length = std::strlen(title);
    const char start[] = "\033\\\033]0;";
    std::copy_n(start, 6, closing);
    std::copy_n(title, length, closing + 6);
    closing[6 + length] = '\a';
    terminal_title::send(closing, length + 7);
}
