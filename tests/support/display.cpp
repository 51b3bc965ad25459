#include "support/display.h"

#include "support/settings.h"

#include <csignal>
#include <regex>
#include <sstream>

namespace {

// Xvfb finds a free display itself, and names it on -displayfd's descriptor.
Child startedServer()
{
    Invocation run;
    run.command = {settings.xvfb.path, "-displayfd", "1", "-nolisten", "tcp"};
    const std::string home = scratchDirectory(); // for its caches, not the user's
    run.environment = {"HOME=" + home, "XDG_CACHE_HOME=" + home + "/.cache"};
    return launch(run);
}

std::string displayOf(const Child &server)
{
    const std::string announced = server.directory + "/stdout";
    if (!waitFor([&announced]() {
            const std::string text = readFile(announced);
            return !text.empty() && text.back() == '\n';
        })) {
        return "";
    }
    const std::string number = readFile(announced);
    return ":" + number.substr(0, number.size() - 1);
}

} // namespace

VirtualDisplay::VirtualDisplay() : server_(startedServer()), name_(displayOf(server_)) {}

VirtualDisplay::~VirtualDisplay()
{
    kill(server_.pid, SIGTERM);
    static_cast<void>(collect(server_, std::chrono::seconds(10)));
}

std::string VirtualDisplay::log() const
{
    return readFile(server_.directory + "/stderr");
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
