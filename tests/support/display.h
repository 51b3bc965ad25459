// An X display of the test's own, on Xvfb, for a program that opens windows,
// and the names of the windows on it.
#pragma once

#include "support/process.h"

#include <string>
#include <vector>

class VirtualDisplay {
  public:
    VirtualDisplay();
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay &) = delete;
    VirtualDisplay &operator=(const VirtualDisplay &) = delete;

    // ":N", for DISPLAY; empty where Xvfb did not start.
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
    Child server_;
    std::string name_;
};
