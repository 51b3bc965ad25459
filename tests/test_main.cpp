// The tests' entry point: GoogleTest's options, then which program to test
// and where the tools are.
#include "report_checks.h"

#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const std::string name = argument.substr(0, argument.find('='));
        const std::string value = argument.substr(argument.find('=') + 1);
        if (name == "--program") {
            target.path = value;
        } else if (name == "--launcher") {
            target.launcher.push_back(value);
        } else if (argument == "--windows") {
            target.windows = true;
        } else if (name == "--strace") {
            tools.strace = value;
        } else if (name == "--tmux") {
            tools.tmux = value;
        } else if (name == "--objdump") {
            tools.objdump = value;
        } else if (name == "--windows-objdump") {
            tools.windowsObjdump = value;
        } else if (name == "--valgrind") {
            tools.valgrind = value;
        } else if (name == "--wine") {
            tools.wine.push_back(value);
        } else if (name == "--packages") {
            tools.packages = value;
        } else if (name == "--build") {
            tools.build = value;
        } else if (name == "--source") {
            tools.source = value;
        } else {
            std::cerr
                << "unknown argument: " << argument << "\n"
                << "usage: " << argv[0]
                << " [gtest options] [--program=PATH] [--launcher=WORD]... [--windows]"
                   " [--strace=PATH] [--tmux=PATH] [--objdump=PATH] [--windows-objdump=PATH]"
                   " [--valgrind=PATH] [--wine=WORD]... [--packages=DIR] [--build=DIR] [--source=DIR]\n";
            return 2;
        }
    }
    return RUN_ALL_TESTS();
}
