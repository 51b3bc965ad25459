// An X display of the test's own, on Xvfb, for a program that opens windows,
// and the names of the windows on it.
#pragma once

#include "support/process.h"

#include <string>

class VirtualDisplay {
  public:
    VirtualDisplay();
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay &) = delete;
    VirtualDisplay &operator=(const VirtualDisplay &) = delete;

    // ":N", for DISPLAY; empty where Xvfb did not start.
    [[nodiscard]] const std::string &name() const { return name_; }
    [[nodiscard]] std::string log() const;

    // The first top-level window of that X class: its id and its name, both
    // "" where there is none.
    struct Window {
        std::string id;
        std::string name;
    };
    [[nodiscard]] Window windowOf(const std::string &className) const;

    // Presses a key, named as X names it ("Return"), in that window, as a
    // user who has clicked into it would.
    [[nodiscard]] bool press(const Window &window, const std::string &key) const;

  private:
    Child server_;
    std::string name_;
};
