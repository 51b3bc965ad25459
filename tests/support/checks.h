// What every case shares: how it skips for want of a tool, how a table of
// cases names its rows, and how text is cut into lines.
#pragma once

#include "support/process.h"
#include "support/settings.h"

#include <gtest/gtest.h>

#include <ctime>
#include <ostream>
#include <string>
#include <vector>

// Marks the running case skipped, with the reason, where whatIsMissing()
// has one, and fails it in a tree that requires its tools; the case then
// returns at once:
//     if (skippedFor({"TMUX"})) { return; }
// A tool that this tree does not look for at all is a slip in its row of
// cmake/Tools.cmake, and fails the case in any tree.
bool skippedFor(std::initializer_list<const char *> tools = {});

// Names each case of a table of cases after its `name` field.
struct CaseName {
    template <typename Case> std::string operator()(const testing::TestParamInfo<Case> &info) const
    {
        return info.param.name;
    }
};

std::vector<std::string> splitLines(const std::string &text, const std::string &end);
