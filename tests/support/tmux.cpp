#include "support/tmux.h"
#include "support/pty.h"
#include "support/report.h"

#include "support/checks.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

const char *const kShowEnd = "printf '%s-%s\\n' output ends";
const char *const kShellTitle = "the shell's own title";

namespace {

// A Unix socket's path holds some 100 bytes, fewer than a build tree at a deep
// path leaves, so the server's socket has a short folder of its own.
std::string shortSocketDirectory()
{
    std::string pattern = "/tmp/static-array-tmux.XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    }
    return pattern;
}

} // namespace

TmuxServer::TmuxServer()
    : directory_(scratchDirectory()), socketDirectory_(shortSocketDirectory()),
      socket_(socketDirectory_ + "/tmux")
{
    std::ofstream(directory_ + "/tmux.conf") << "set -g remain-on-exit on\n";
}

TmuxServer::~TmuxServer()
{
    static_cast<void>(tmux({"kill-server"}));
    std::error_code ignored;
    std::filesystem::remove_all(socketDirectory_, ignored);
}

Outcome TmuxServer::tmux(const std::vector<std::string> &arguments) const
{
    Invocation run;
    run.command = {tool("TMUX").path, "-S", socket_, "-f", directory_ + "/tmux.conf"};
    run.command.insert(run.command.end(), arguments.begin(), arguments.end());
    run.environment = {"TMUX="};
    return execute(run);
}

bool TmuxServer::start(const std::string &shellCommand) const
{
    return tmux({"new-session", "-d", "-s", "report", "-x", "80", "-y", "24", shellCommand}).status == 0;
}

bool TmuxServer::startShell() const
{
    return start("env HISTFILE=/dev/null bash --norc --noprofile -i") &&
           type("printf '\\033]0;%s\\a' " + shellQuote(kShellTitle));
}

bool TmuxServer::runInPane(const std::string &shellCommand) const
{
    return start(shellCommand) && waitFor([this]() { return query("#{pane_dead}") == "1"; });
}

bool TmuxServer::type(const std::string &line) const
{
    return tmux({"send-keys", "-t", "report", "-l", line}).status == 0 &&
           tmux({"send-keys", "-t", "report", "Enter"}).status == 0;
}

bool TmuxServer::keys(const std::string &names) const
{
    return tmux({"send-keys", "-t", "report", names}).status == 0;
}

std::string TmuxServer::query(const std::string &format) const
{
    std::string value = tmux({"display-message", "-p", "-t", "report", format}).out;
    while (!value.empty() && value.back() == '\n') {
        value.pop_back();
    }
    return value;
}

bool TmuxServer::waitForEnd() const
{
    return waitFor([this]() { return screen().find("output-ends") != std::string::npos; });
}

std::string TmuxServer::screen() const
{
    return tmux({"capture-pane", "-p", "-t", "report"}).out;
}

PaneRun::PaneRun(const TmuxServer &server)
    : out(server.directory() + "/stdout"), err(server.directory() + "/stderr"),
      trace(server.directory() + "/trace"), status(server.directory() + "/status")
{
}

std::string PaneRun::toTheTerminal(const std::vector<std::string> &words) const
{
    return shellCommand(words) + " 2>" + shellQuote(err);
}

std::string PaneRun::redirected(const std::vector<std::string> &words) const
{
    return toTheTerminal(words) + " >" + shellQuote(out);
}

std::string PaneRun::redirectedCommand() const
{
    return redirected(tracedCommand(trace));
}

std::string PaneRun::recordStatus() const
{
    return "echo $? >" + shellQuote(status);
}

bool PaneRun::waitForStatus() const
{
    return waitFor([this]() {
        const std::string written = readFile(status);
        return !written.empty() && written.back() == '\n';
    });
}

void PaneRun::expectReport(std::time_t started, std::time_t finished, bool titled) const
{
    EXPECT_EQ(readFile(status), "0\n");
    const std::string report = readFile(out);
    EXPECT_TRUE(isReport(programUnderTest, report, started, finished));
    EXPECT_EQ(readFile(err), "");
    std::vector<Write> expected = reportWrites(report);
    if (titled) {
        expected.insert(expected.begin(), Write{"elsewhere", titleSequence()});
    }
    if (settings.traceable) {
        EXPECT_EQ(tracedWrites(trace), expected);
    }
}
