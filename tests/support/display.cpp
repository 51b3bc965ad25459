#include "support/display.h"

#include "support/process.h"
#include "support/settings.h"

#include <regex>
#include <sstream>

#ifndef STATIC_ARRAY_DISPLAY_FILE
#error "STATIC_ARRAY_DISPLAY_FILE names the file in which the display fixture names its display"
#endif

VirtualDisplay::VirtualDisplay()
    : name_(readFile(STATIC_ARRAY_DISPLAY_FILE)), log_(std::string(STATIC_ARRAY_DISPLAY_FILE) + ".log")
{
}

testing::AssertionResult VirtualDisplay::isUp() const
{
    if (!name_.empty()) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "no display is named in " << STATIC_ARRAY_DISPLAY_FILE
                                       << ": the row of this case in tests/CMakeLists.txt must require the "
                                          "fixture that starts one (FIXTURES display, tests/Fixtures.cmake)";
}

std::string VirtualDisplay::log() const
{
    return readFile(log_);
}

std::vector<VirtualDisplay::Window> VirtualDisplay::windows() const
{
    Invocation list;
    list.command = {tool("XWININFO").path, "-display", name_, "-root", "-children"};
    const Outcome listed = execute(list);
    // 0x600001 "the title": ("conhost.exe" "conhost.exe")  657x400+4+23  +4+23
    static const std::regex window(R"re(^\s*(0x[0-9a-f]+) "(.*)": \("([^"]*)" "([^"]*)"\))re");
    std::vector<Window> found;
    std::istringstream lines(listed.out);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_search(line, match, window)) {
            found.push_back({match[1], match[2], match[3], match[4]});
        }
    }
    return found;
}

bool VirtualDisplay::press(const Window &window, const std::string &key) const
{
    // Focus first: there is no window manager to give it, and a key that X
    // sends to a window otherwise is one that Wine ignores.
    Invocation focus;
    focus.command = {tool("XDOTOOL").path, "windowfocus", "--sync", window.id};
    Invocation type;
    type.command = {tool("XDOTOOL").path, "key", key};
    focus.environment = type.environment = {"DISPLAY=" + name_};
    return execute(focus).status == 0 && execute(type).status == 0;
}
