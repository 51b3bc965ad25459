// An X display on Xvfb, for a program that opens windows, and the names of
// the windows on it. The display is the one that the fixture
// (scripts/start-display.cmake) started and named in a file, with its log
// beside it.
#pragma once

#include <string>
#include <vector>

class VirtualDisplay {
  public:
    explicit VirtualDisplay(const std::string &file);

    // ":N", for DISPLAY.
    [[nodiscard]] const std::string &name() const { return name_; }
    [[nodiscard]] std::string log() const;

    struct Window {
        std::string id;
        std::string name;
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
