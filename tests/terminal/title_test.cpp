// The program in a real terminal, tmux's: the title it sends, when it sends
// none, how it behaves as a job of an interactive shell, on a paused
// terminal and in the background, and what the title takes from the heap;
// and in xterm's window on a display, which shows the title.
#include "support/checks.h"
#include "support/display.h"
#include "support/pty.h"
#include "support/report.h"
#include "support/stall.h"
#include "support/tmux.h"
#include "terminal/terminal.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <ostream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

struct TerminalCase {
    const char *name;
    const char *environment; // env(1) arguments for the program
    bool titled;
    friend void PrintTo(const TerminalCase &c, std::ostream *out) { *out << c.name; }
};

class Terminal : public testing::TestWithParam<TerminalCase> {};

TEST_P(Terminal, GetsTheTitleBeforeTheReportOnlyWhenItCanShowOne)
{
    if (skippedFor({"TMUX", tracerNeeded()})) {
        return;
    }
    const TmuxServer server;
    const PaneRun run(server);
    const std::string command = std::string("env ") + GetParam().environment + " " + run.redirectedCommand() +
                                "; " + run.recordStatus();

    const std::time_t started = secondBeforeARun();
    ASSERT_TRUE(server.runInPane(command)) << "the program did not finish in its pane";
    const std::time_t finished = secondAfterARun();

    run.expectReport(started, finished, GetParam().titled);
    if (GetParam().titled) {
        EXPECT_EQ(server.query("#{pane_title}"), settings.title);
    } else {
        EXPECT_NE(server.query("#{pane_title}"), settings.title);
    }
}

INSTANTIATE_TEST_SUITE_P(Tmux, Terminal,
                         testing::Values(TerminalCase{"term_set", "", true},
                                         TerminalCase{"term_dumb", "TERM=dumb", false},
                                         TerminalCase{"term_empty", "TERM=", false},
                                         TerminalCase{"term_unset", "-u TERM", false}),
                         CaseName());

struct JobCase {
    const char *name;
    const char *stty; // the terminal's setting for background output
    bool background;
    friend void PrintTo(const JobCase &c, std::ostream *out) { *out << c.name; }
};

class Job : public testing::TestWithParam<JobCase> {};

// The title belongs to the foreground job: a background run that sent it
// would be stopped under tostop, or would retitle what the user is doing.
TEST_P(Job, FinishesAndTitlesTheTerminalOnlyInTheForeground)
{
    if (skippedFor({"TMUX", tracerNeeded()})) {
        return;
    }
    const TmuxServer server;
    const PaneRun run(server);
    ASSERT_TRUE(server.startShell());
    const std::string line = std::string("stty ") + GetParam().stty + "; " + run.redirectedCommand() +
                             (GetParam().background ? " & wait $!; " : "; ") + run.recordStatus() + "; " +
                             kShowEnd;

    const std::time_t started = secondBeforeARun();
    ASSERT_TRUE(server.type(line));
    // A stopped job makes wait return 128 + SIGTTOU, so the status comes either way.
    const bool ended = run.waitForStatus();
    const std::time_t finished = secondAfterARun();
    ASSERT_TRUE(ended) << "no status from the shell; its screen:\n" << server.screen();
    ASSERT_TRUE(server.waitForEnd()) << server.screen();

    EXPECT_EQ(server.screen().find("Stopped"), std::string::npos) << server.screen();
    run.expectReport(started, finished, !GetParam().background);
    EXPECT_EQ(server.query("#{pane_title}"), GetParam().background ? kShellTitle : settings.title);
}

INSTANTIATE_TEST_SUITE_P(InteractiveShell, Job,
                         testing::Values(JobCase{"background_with_tostop", "tostop", true},
                                         JobCase{"background_without_tostop", "-tostop", true},
                                         JobCase{"foreground", "tostop", false}),
                         CaseName());

// Whether the pane's terminal holds back what is written to it, as after
// Ctrl-S: a write that cannot go through then fails at once. Where it can, it
// writes a NUL, which the terminal shows as nothing.
bool outputPaused(const std::string &tty)
{
    const int fd = open(tty.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool paused = write(fd, "", 1) < 0 && errno == EAGAIN;
    close(fd);
    return paused;
}

// A Unix socket's path holds some 100 bytes, fewer than a deep clone's
// build tree leaves, so tmux's server listens in a short folder of its own,
// whatever the depth of the tree.
TEST(TmuxSocket, IsInAShortFolderOutsideTheBuildTree)
{
    if (skippedFor({"TMUX"})) {
        return;
    }
    const TmuxServer server;
    ASSERT_TRUE(server.start("sleep 60"));
    const std::string socket = server.query("#{socket_path}");

    EXPECT_EQ(socket.rfind("/tmp/static-array-tmux.", 0), 0U) << socket;
    EXPECT_LT(socket.size(), 64U) << socket;
}

// Ctrl-S stops a terminal's output until Ctrl-Q. The title is the only thing
// the program sends there, and it is not worth waiting for.
TEST(PausedTerminal, DoesNotHoldUpAReportRedirectedToAFile)
{
    if (skippedFor({"TMUX", tracerNeeded()})) {
        return;
    }
    const TmuxServer server;
    const PaneRun run(server);
    ASSERT_TRUE(server.startShell());
    const std::string go = server.directory() + "/go";
    const std::string waiting = server.directory() + "/waiting";
    ASSERT_TRUE(server.type("stty ixon -ixany; : >" + shellQuote(waiting) + "; until [ -e " + shellQuote(go) +
                            " ]; do sleep 0.01; done; " + run.redirectedCommand() + "; " +
                            run.recordStatus() + "; echo resumed"));
    ASSERT_TRUE(waitFor([&waiting]() { return access(waiting.c_str(), F_OK) == 0; }));
    const std::string tty = server.query("#{pane_tty}");
    ASSERT_TRUE(server.keys("C-s"));
    ASSERT_TRUE(waitFor([&tty]() { return outputPaused(tty); })) << "Ctrl-S did not pause " << tty;

    const std::time_t started = secondBeforeARun();
    std::ofstream(go).close();
    const bool ended = run.waitForStatus();
    const std::time_t finished = secondAfterARun();
    const bool stillPaused = outputPaused(tty);
    ASSERT_TRUE(server.keys("C-q"));
    ASSERT_TRUE(ended) << "the program did not finish while its terminal was paused";
    EXPECT_TRUE(stillPaused) << "the terminal was resumed before the program finished";

    run.expectReport(started, finished, true); // tried, and failed at once
    EXPECT_TRUE(waitFor([&server]() { return server.screen().find("resumed") != std::string::npos; }))
        << server.screen();
}

// The job is stopped, as Ctrl-Z stops it, just after the program has found
// itself in the foreground and before it writes the title; `bg` then goes on
// with it in the background, under tostop. strace sends the stop, at the
// first ioctl, which is the program's foreground check, and traces from a
// process group of its own (-DD), so that the job is the program alone.
TEST(Background, AJobMovedThereWhileTitlingIsNotStopped)
{
    if (skippedFor({"TMUX", "STRACE"})) {
        return;
    }
    const TmuxServer server;
    const PaneRun run(server);
    ASSERT_TRUE(server.startShell());
    const std::vector<std::string> command =
        programAfter({tool("STRACE").path, "-DD", "-qq", "-o", "/dev/null", "-e", "trace=ioctl", "-e",
                      "inject=ioctl:signal=SIGTSTP:when=1", "--"});
    const std::time_t started = secondBeforeARun();
    ASSERT_TRUE(server.type("stty tostop; " + run.redirected(command)));
    ASSERT_TRUE(waitFor([&server]() { return server.screen().find("Stopped") != std::string::npos; }))
        << "the job was not stopped; the shell's screen:\n"
        << server.screen();

    ASSERT_TRUE(server.type("bg; wait %1; " + run.recordStatus() + "; jobs; " + kShowEnd));
    const bool ended = run.waitForStatus();
    const std::time_t finished = secondAfterARun();
    ASSERT_TRUE(ended) << "no status from the shell; its screen:\n" << server.screen();
    ASSERT_TRUE(server.waitForEnd());

    // Once `bg` has run, neither the shell nor `jobs` may report it stopped.
    const std::string screen = server.screen();
    const std::size_t resumed = screen.rfind("bg; wait");
    ASSERT_NE(resumed, std::string::npos) << screen;
    EXPECT_EQ(screen.find("Stopped", resumed), std::string::npos) << screen;
    EXPECT_EQ(readFile(run.status), "0\n");
    EXPECT_TRUE(isReport(programUnderTest, readFile(run.out), started, finished));
    EXPECT_EQ(readFile(run.err), "");
    EXPECT_EQ(server.query("#{pane_title}"), settings.title)
        << "the pane's title after the job ended in the background";
}

// valgrind's summary of a run: "N allocs, N frees, N bytes allocated".
std::string heapUsage(const std::string &log)
{
    const std::string text = readFile(log);
    const std::string label = "total heap usage: ";
    const std::size_t start = text.find(label);
    if (start == std::string::npos) {
        return "no heap summary in:\n" + text;
    }
    const std::size_t from = start + label.size();
    return text.substr(from, text.find('\n', from) - from);
}

// xterm, on the fixture's display, names its window with the title that the
// program sends it, and keeps the window after the program ends (-hold).
// Each run's xterm has a name of its own, so that the runs of every build
// on the one display tell their windows apart.
TEST(XtermWindow, IsNamedWithTheTitle)
{
    if (skippedFor({"XTERM", "XWININFO"})) {
        return;
    }
    const VirtualDisplay display;
    ASSERT_TRUE(display.isUp());
    const std::string instance = "static-array-test-" + std::to_string(getpid());
    Invocation run;
    run.command = {tool("XTERM").path, "-name", instance, "-hold", "-e"};
    const std::vector<std::string> program = programUnderTest.command();
    run.command.insert(run.command.end(), program.begin(), program.end());
    run.environment = {"DISPLAY=" + display.name()};
    const Child xterm = launch(run);
    std::string shown;
    const bool named = waitFor([&]() {
        for (const VirtualDisplay::Window &window : display.windows()) {
            if (window.instance == instance) {
                shown = window.name;
            }
        }
        return shown == settings.title || stateOf(xterm.pid) == 'Z';
    });
    kill(xterm.pid, SIGTERM);
    const Outcome ended = collect(xterm, std::chrono::seconds(10));

    EXPECT_TRUE(named && shown == settings.title)
        << "xterm's window " << instance << " is named \"" << shown << "\", not \"" << settings.title
        << "\"; xterm said: " << ended.err;
    EXPECT_FALSE(ended.killed) << "xterm did not end on SIGTERM within 10 s";
}

// Only where the program is a valgrind build, which counts its allocations.
TEST(Heap, SettingTheTitleTakesNothingFromTheHeap)
{
    if (skippedFor({"TMUX"})) {
        return;
    }
    ASSERT_TRUE(settings.memcheck) << "runs only against a valgrind build, given with --memcheck";
    const TmuxServer server;
    const std::string titled = server.directory() + "/titled.log";
    const std::string untitled = server.directory() + "/untitled.log";
    const auto underValgrind = [](const std::string &log) {
        return shellQuote(tool("VALGRIND").path) + " --log-file=" + shellQuote(log) + " " +
               shellQuote(programUnderTest.path) + " >/dev/null";
    };
    ASSERT_TRUE(server.runInPane(underValgrind(titled) + "; TERM=dumb " + underValgrind(untitled)));

    ASSERT_EQ(server.query("#{pane_title}"), settings.title)
        << "the titled run set no title, so there is nothing to compare";
    EXPECT_EQ(heapUsage(titled), heapUsage(untitled));
}

} // namespace
