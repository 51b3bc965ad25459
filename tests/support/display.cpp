#include "support/display.h"

#include "support/process.h"
#include "support/settings.h"

#include <regex>
#include <sstream>

VirtualDisplay::VirtualDisplay(const std::string &file) : name_(readFile(file)), log_(file + ".log") {}

std::string VirtualDisplay::log() const
{
    return readFile(log_);
}

std::vector<VirtualDisplay::Window> VirtualDisplay::windows() const
{
    Invocation list;
    list.command = {settings.xwininfo.path, "-display", name_, "-root", "-children"};
    const Outcome listed = execute(list);
    // 0x600001 "static-array.example": ("conhost.exe" "conhost.exe")  657x400+4+23  +4+23
    static const std::regex window(R"re(^\s*(0x[0-9a-f]+) "(.*)": \("[^"]*" "([^"]*)"\))re");
    std::vector<Window> found;
    std::istringstream lines(listed.out);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_search(line, match, window)) {
            found.push_back({match[1], match[2], match[3]});
        }
    }
    return found;
}

bool VirtualDisplay::press(const Window &window, const std::string &key) const
{
    // Focus first: there is no window manager to give it, and a key that X
    // sends to a window otherwise is one that Wine ignores.
    Invocation focus;
    focus.command = {settings.xdotool.path, "windowfocus", "--sync", window.id};
    Invocation type;
    type.command = {settings.xdotool.path, "key", key};
    focus.environment = type.environment = {"DISPLAY=" + name_};
    return execute(focus).status == 0 && execute(type).status == 0;
}
