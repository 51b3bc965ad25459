// An X display on Xvfb, for a program that opens windows, and the names of
// the windows on it. The display is the one that the fixture `display`
// (tests/Fixtures.cmake) started and named in a file, with its log beside
// it; a case whose row does not require that fixture finds none.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

class VirtualDisplay {
  public:
    VirtualDisplay();

    // Whether the fixture named a display, and if not, what to mend.
    [[nodiscard]] testing::AssertionResult isUp() const;

    // ":N", for DISPLAY.
    [[nodiscard]] const std::string &name() const { return name_; }
    [[nodiscard]] std::string log() const;

    struct Window {
        std::string id;
        std::string name;
        std::string instance; // of its WM_CLASS, which a program may be given
        std::string className;
    };
    // The top-level windows, in X's order.
    [[nodiscard]] std::vector<Window> windows() const;

    // Presses a key, named as X names it ("Return"), in that window, as a
    // user who has clicked into it would.
    [[nodiscard]] bool press(const Window &window, const std::string &key) const;

  private:
    std::string name_;
    std::string log_;
};
