// What the terminal's cases share: the part of the title that a stalled
// terminal takes in most of them, and of the close where it takes little;
// and the StopSignal cases' fixture.
#pragma once

#include "support/checks.h"
#include "support/stall.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>

// ESC ] 0 ; and 6 characters.
constexpr std::size_t kPart = 10;
// The part of the close that a terminal with little room takes: ESC \ ESC.
constexpr std::size_t kPartOfTheClose = 3;

struct StopCase {
    const char *name;
    int signal;
    friend void PrintTo(const StopCase &c, std::ostream *out) { *out << c.name; }
};

// The job of the StopSignal cases: the program and a shell of its own, which
// does not stop, so that a case may stop the program alone.
const char *const kProgramInAShellOfItsOwn =
    R"(sh -c '"$@" & echo $! >"$PID"; wait $!' sh "$@" >"$REPORT"; echo $? >"$STATUS")";

// Each case starts with that job waiting for a stalled terminal to take
// the close, and the row's stop signal.
class StopSignal : public testing::TestWithParam<StopCase> {
  protected:
    void SetUp() override
    {
        if (skippedFor()) {
            return;
        }
        stall_.emplace(kPart);
        shell_.emplace(*stall_, kProgramInAShellOfItsOwn);
        job_ = shell_->program();
        ASSERT_GT(job_, 0) << "the shell recorded no process id for the program";
        ASSERT_TRUE(waitsForTheTerminal(job_)) << "the program did not wait to close the title";
    }

    [[nodiscard]] StalledTerminal &stall() { return *stall_; }
    [[nodiscard]] const ShellJob &shell() const { return *shell_; }
    [[nodiscard]] int job() const { return job_; }
    [[nodiscard]] static int signal() { return GetParam().signal; }

  private:
    std::optional<StalledTerminal> stall_;
    std::optional<ShellJob> shell_;
    int job_ = -1;
};
