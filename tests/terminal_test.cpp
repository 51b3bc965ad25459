// The program in a real terminal: the title it sends, when it sends none,
// and how it behaves as a job of an interactive shell.
#include "support/checks.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

const char *const kShellTitle = "the shell's own title";

// Typed after a run in a shell: tmux reads what a pane writes in order, so
// once this shows, it has read all that came before it, titles included.
const char *const kShowEnd = "printf '%s-%s\\n' output ends";

// A private tmux server gives the program a real terminal, and tells us the
// title that the terminal received.
class TmuxServer {
  public:
    TmuxServer() : directory_(scratchDirectory())
    {
        std::ofstream(directory_ + "/tmux.conf") << "set -g remain-on-exit on\n";
        socket_ = "static-array-test-" + std::to_string(getpid()) + "-" +
                  directory_.substr(directory_.rfind('/') + 1);
    }
    ~TmuxServer() { static_cast<void>(tmux({"kill-server"})); }
    TmuxServer(const TmuxServer &) = delete;
    TmuxServer &operator=(const TmuxServer &) = delete;

    [[nodiscard]] Outcome tmux(const std::vector<std::string> &arguments) const
    {
        Invocation run;
        run.command = {settings.tmux.path, "-L", socket_, "-f", directory_ + "/tmux.conf"};
        run.command.insert(run.command.end(), arguments.begin(), arguments.end());
        run.environment = {"TMUX="};
        return execute(run);
    }

    // Starts `shellCommand` in the one pane of this server.
    [[nodiscard]] bool start(const std::string &shellCommand) const
    {
        return tmux({"new-session", "-d", "-s", "report", "-x", "80", "-y", "24", shellCommand}).status == 0;
    }

    // An interactive shell in the pane, which has set a title of its own.
    [[nodiscard]] bool startShell() const
    {
        return start("env HISTFILE=/dev/null bash --norc --noprofile -i") &&
               type("printf '\\033]0;%s\\a' " + shellQuote(kShellTitle));
    }

    // Runs `shellCommand` in the pane and waits until it has ended.
    [[nodiscard]] bool runInPane(const std::string &shellCommand) const
    {
        return start(shellCommand) && waitFor([this]() { return query("#{pane_dead}") == "1"; });
    }

    // Types `line` at the pane's prompt, as a person would, and presses Enter.
    [[nodiscard]] bool type(const std::string &line) const
    {
        return tmux({"send-keys", "-t", "report", "-l", line}).status == 0 &&
               tmux({"send-keys", "-t", "report", "Enter"}).status == 0;
    }

    // Presses keys in the pane, named as tmux names them ("C-s").
    [[nodiscard]] bool keys(const std::string &names) const
    {
        return tmux({"send-keys", "-t", "report", names}).status == 0;
    }

    [[nodiscard]] std::string query(const std::string &format) const
    {
        std::string value = tmux({"display-message", "-p", "-t", "report", format}).out;
        while (!value.empty() && value.back() == '\n') {
            value.pop_back();
        }
        return value;
    }

    // Until what kShowEnd prints is on the screen.
    [[nodiscard]] bool waitForEnd() const
    {
        return waitFor([this]() { return screen().find("output-ends") != std::string::npos; });
    }

    [[nodiscard]] std::string screen() const { return tmux({"capture-pane", "-p", "-t", "report"}).out; }

    [[nodiscard]] const std::string &directory() const { return directory_; }

    template <typename Condition> static bool waitFor(Condition done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            if (done()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

  private:
    std::string directory_;
    std::string socket_;
};

// The files one run in a pane leaves behind.
struct PaneRun {
    explicit PaneRun(const TmuxServer &server)
        : out(server.directory() + "/stdout"), err(server.directory() + "/stderr"),
          trace(server.directory() + "/trace"), status(server.directory() + "/status")
    {
    }

    // A command line for the shell, with its errors in this run's file.
    [[nodiscard]] std::string toTheTerminal(const std::vector<std::string> &words) const
    {
        std::string command;
        for (const auto &word : words) {
            command += shellQuote(word) + " ";
        }
        return command + "2>" + shellQuote(err);
    }

    // A command line for the shell, with its output in this run's files.
    [[nodiscard]] std::string redirected(const std::vector<std::string> &words) const
    {
        return toTheTerminal(words) + " >" + shellQuote(out);
    }

    // The program, traced where the build allows it, with its output in files.
    [[nodiscard]] std::string redirectedCommand() const { return redirected(tracedCommand(trace)); }

    [[nodiscard]] std::string recordStatus() const { return "echo $? >" + shellQuote(status); }

    // Until the shell has written the status that recordStatus() records.
    [[nodiscard]] bool waitForStatus() const
    {
        return TmuxServer::waitFor([this]() {
            const std::string written = readFile(status);
            return !written.empty() && written.back() == '\n';
        });
    }

    // The report is exact and, under strace, the program wrote nothing but the
    // report and, first, the title when `titled`.
    void expectReport(std::time_t started, std::time_t finished, bool titled) const
    {
        EXPECT_EQ(readFile(status), "0\n");
        const std::string report = readFile(out);
        EXPECT_TRUE(isReport(programUnderTest, report, started, finished));
        EXPECT_EQ(readFile(err), "");
        std::vector<Write> expected = reportWrites(report);
        if (titled) {
            expected.insert(expected.begin(), Write{"elsewhere", std::string("\033]0;") + kTitle + "\a"});
        }
        if (settings.traceable) {
            EXPECT_EQ(tracedWrites(trace), expected);
        }
    }

    std::string out;
    std::string err;
    std::string trace;
    std::string status;
};

struct TerminalCase {
    const char *name;
    const char *environment; // env(1) arguments for the program
    bool titled;
};

class Terminal : public testing::TestWithParam<TerminalCase> {};

TEST_P(Terminal, GetsTheTitleBeforeTheReportOnlyWhenItCanShowOne)
{
    if (skippedFor({&settings.tmux, tracerNeeded()})) {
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
        EXPECT_EQ(server.query("#{pane_title}"), kTitle);
    } else {
        EXPECT_NE(server.query("#{pane_title}"), kTitle);
    }
}

INSTANTIATE_TEST_SUITE_P(Tmux, Terminal,
                         testing::Values(TerminalCase{"term_set", "", true},
                                         TerminalCase{"term_dumb", "TERM=dumb", false},
                                         TerminalCase{"term_unset", "-u TERM", false}),
                         CaseName());

struct JobCase {
    const char *name;
    const char *stty; // the terminal's setting for background output
    bool background;
};

class Job : public testing::TestWithParam<JobCase> {};

// The title belongs to the foreground job: a background run that sent it
// would be stopped under tostop, or would retitle what the user is doing.
TEST_P(Job, FinishesAndTitlesTheTerminalOnlyInTheForeground)
{
    if (skippedFor({&settings.tmux, tracerNeeded()})) {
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
    EXPECT_EQ(server.query("#{pane_title}"), GetParam().background ? kShellTitle : kTitle);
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

// Ctrl-S stops a terminal's output until Ctrl-Q. The title is the only thing
// the program sends there, and it is not worth waiting for.
TEST(PausedTerminal, DoesNotHoldUpAReportRedirectedToAFile)
{
    if (skippedFor({&settings.tmux, tracerNeeded()})) {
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
    ASSERT_TRUE(TmuxServer::waitFor([&waiting]() { return access(waiting.c_str(), F_OK) == 0; }));
    const std::string tty = server.query("#{pane_tty}");
    ASSERT_TRUE(server.keys("C-s"));
    ASSERT_TRUE(TmuxServer::waitFor([&tty]() { return outputPaused(tty); }))
        << "Ctrl-S did not pause " << tty;

    const std::time_t started = secondBeforeARun();
    std::ofstream(go).close();
    const bool ended = run.waitForStatus();
    const std::time_t finished = secondAfterARun();
    const bool stillPaused = outputPaused(tty);
    ASSERT_TRUE(server.keys("C-q"));
    ASSERT_TRUE(ended) << "the program did not finish while its terminal was paused";
    EXPECT_TRUE(stillPaused) << "the terminal was resumed before the program finished";

    run.expectReport(started, finished, true); // tried, and failed at once
    EXPECT_TRUE(TmuxServer::waitFor([&server]() {
        return server.screen().find("resumed") != std::string::npos;
    })) << server.screen();
}

struct PartTakenCase {
    const char *name;
    bool reportToTheTerminal;
};

class PartlyTakenTitle : public testing::TestWithParam<PartTakenCase> {};

// A raw terminal (output processing off) with less room left than the title
// takes only its first bytes, and then takes whatever comes next as title
// text, the report too, until the sequence ends. strace makes the title's
// write take 10 bytes, as such a terminal does.
TEST_P(PartlyTakenTitle, IsFinishedBeforeTheReportReachesTheTerminal)
{
    if (skippedFor({&settings.tmux, &settings.strace})) {
        return;
    }
    const TmuxServer server;
    const PaneRun run(server);
    const std::vector<std::string> command =
        tracedCommand(run.trace, {"-e", "inject=write:retval=10:when=1"});
    const std::string line =
        "stty -opost; " +
        (GetParam().reportToTheTerminal ? run.toTheTerminal(command) : run.redirected(command)) + "; " +
        run.recordStatus();

    const std::time_t started = secondBeforeARun();
    ASSERT_TRUE(server.runInPane(line)) << "the program did not finish in its pane";
    const std::time_t finished = secondAfterARun();
    EXPECT_EQ(readFile(run.status), "0\n");
    EXPECT_EQ(readFile(run.err), "");

    const std::string sequence = std::string("\033]0;") + kTitle + "\a";
    const Write whole{"elsewhere", sequence};
    const Write rest{"elsewhere", sequence.substr(10)};
    const std::vector<Write> writes = tracedWrites(run.trace);
    std::vector<Write> title;
    std::string report;
    for (const Write &write : writes) {
        if (write.to == "stdout") {
            report += write.bytes;
        } else {
            title.push_back(write);
        }
    }
    EXPECT_EQ(title, (std::vector<Write>{whole, rest}));
    EXPECT_TRUE(isReport(programUnderTest, report, started, finished));
    if (GetParam().reportToTheTerminal) {
        ASSERT_GE(writes.size(), 2U);
        EXPECT_EQ(writes[1], rest) << "the report reached the terminal inside the title";
    } else {
        EXPECT_EQ(readFile(run.out), report);
    }
}

INSTANTIATE_TEST_SUITE_P(RawTerminal, PartlyTakenTitle,
                         testing::Values(PartTakenCase{"report_to_the_terminal", true},
                                         PartTakenCase{"report_to_a_file", false}),
                         CaseName());

// The job is stopped, as Ctrl-Z stops it, just after the program has found
// itself in the foreground and before it writes the title; `bg` then goes on
// with it in the background, under tostop. strace sends the stop, at the
// first ioctl, which is the program's foreground check, and traces from a
// process group of its own (-DD), so that the job is the program alone.
TEST(Background, AJobMovedThereWhileTitlingIsNotStopped)
{
    if (skippedFor({&settings.tmux, &settings.strace})) {
        return;
    }
    const TmuxServer server;
    const PaneRun run(server);
    ASSERT_TRUE(server.startShell());
    std::vector<std::string> command = {settings.strace.path,
                                        "-DD",
                                        "-qq",
                                        "-o",
                                        "/dev/null",
                                        "-e",
                                        "trace=ioctl",
                                        "-e",
                                        "inject=ioctl:signal=SIGTSTP:when=1",
                                        "--"};
    const auto program = programUnderTest.command();
    command.insert(command.end(), program.begin(), program.end());
    const std::time_t started = secondBeforeARun();
    ASSERT_TRUE(server.type("stty tostop; " + run.redirected(command)));
    ASSERT_TRUE(TmuxServer::waitFor([&server]() {
        return server.screen().find("Stopped") != std::string::npos;
    })) << "the job was not stopped; the shell's screen:\n"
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
    EXPECT_EQ(server.query("#{pane_title}"), kTitle) << "the title was not written from the background";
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

// Only where the program is a valgrind build, which counts its allocations.
TEST(Heap, SettingTheTitleTakesNothingFromTheHeap)
{
    if (skippedFor({&settings.tmux})) {
        return;
    }
    ASSERT_TRUE(settings.memcheck) << "runs only against a valgrind build, given with --memcheck";
    const TmuxServer server;
    const std::string titled = server.directory() + "/titled.log";
    const std::string untitled = server.directory() + "/untitled.log";
    const auto underValgrind = [](const std::string &log) {
        return shellQuote(settings.valgrind.path) + " --log-file=" + shellQuote(log) + " " +
               shellQuote(programUnderTest.path) + " >/dev/null";
    };
    ASSERT_TRUE(server.runInPane(underValgrind(titled) + "; TERM=dumb " + underValgrind(untitled)));

    ASSERT_EQ(server.query("#{pane_title}"), kTitle);
    EXPECT_EQ(heapUsage(titled), heapUsage(untitled));
}

} // namespace
