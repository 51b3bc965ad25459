// A terminal of tmux's for the program: a private tmux server with one pane,
// in which a test starts a command or types at an interactive shell, then
// reads the screen and the title that the terminal received. PaneRun names
// the files that one run in the pane leaves behind, and checks them.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "support/process.h"

// Typed after a run in a shell: tmux reads what a pane writes in order, so
// once this shows, it has read all that came before it, titles included.
extern const char *const kShowEnd;

// The title that an interactive shell of startShell() sets first.
extern const char *const kShellTitle;

class TmuxServer {
  public:
    TmuxServer();
    ~TmuxServer();
    TmuxServer(const TmuxServer &) = delete;
    TmuxServer &operator=(const TmuxServer &) = delete;

    [[nodiscard]] Outcome tmux(const std::vector<std::string> &arguments) const;

    // Starts `shellCommand` in the one pane of this server.
    [[nodiscard]] bool start(const std::string &shellCommand) const;
    // An interactive shell in the pane, which has set kShellTitle.
    [[nodiscard]] bool startShell() const;
    // Runs `shellCommand` in the pane and waits until it has ended.
    [[nodiscard]] bool runInPane(const std::string &shellCommand) const;
    // Types `line` at the pane's prompt, as a person would, and presses Enter.
    [[nodiscard]] bool type(const std::string &line) const;
    // Presses keys in the pane, named as tmux names them ("C-s").
    [[nodiscard]] bool keys(const std::string &names) const;
    // A tmux format of the pane: "#{pane_title}", "#{pane_tty}".
    [[nodiscard]] std::string query(const std::string &format) const;
    // Until what kShowEnd prints is on the screen.
    [[nodiscard]] bool waitForEnd() const;
    [[nodiscard]] std::string screen() const;
    [[nodiscard]] const std::string &directory() const { return directory_; }

  private:
    std::string directory_;
    std::string socketDirectory_;
    std::string socket_;
};

// The files one run in a pane leaves behind.
struct PaneRun {
    explicit PaneRun(const TmuxServer &server);

    // A command line for the shell, with its errors in this run's file.
    [[nodiscard]] std::string toTheTerminal(const std::vector<std::string> &words) const;
    // A command line for the shell, with its output in this run's files.
    [[nodiscard]] std::string redirected(const std::vector<std::string> &words) const;
    // The program, traced where the build allows it, with its output in files.
    [[nodiscard]] std::string redirectedCommand() const;
    [[nodiscard]] std::string recordStatus() const;
    // Until the shell has written the status that recordStatus() records.
    [[nodiscard]] bool waitForStatus() const;

    // The report is exact and, under strace, the program wrote nothing but the
    // report and, first, the title when `titled`.
    void expectReport(std::time_t started, std::time_t finished, bool titled) const;

    std::string out;
    std::string err;
    std::string trace;
    std::string status;
};
