// The tests' entry point: GoogleTest's options, then which program to test
// and where the tools are.
#include "report_checks.h"

#include <iostream>
#include <map>
#include <string>
#include <vector>

// Fills the shared target and tools objects from the command line, then runs the tests, which
// start only if every argument was understood. The two maps tie an option's name to the variable
// it sets, so a new valued option needs just one more entry.
int main(int argc, char **argv)
{
    // Must come before the loop: it takes GoogleTest's own options out of argc and argv, and any
    // left in would be refused as unknown.
    testing::InitGoogleTest(&argc, argv);
    const std::map<std::string, std::string *> settings = {{"--program", &target.path},
                                                           {"--strace", &tools.strace},
                                                           {"--tmux", &tools.tmux},
                                                           {"--objdump", &tools.objdump},
                                                           {"--windows-objdump", &tools.windowsObjdump},
                                                           {"--valgrind", &tools.valgrind},
                                                           {"--packages", &tools.packages},
                                                           {"--build", &tools.build},
                                                           {"--source", &tools.source}};
    // These may be given more than once, a word each time.
    const std::map<std::string, std::vector<std::string> *> wordLists = {{"--launcher", &target.launcher},
                                                                         {"--wine", &tools.wine}};
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // Splits at the first equals sign only, so --launcher=A=b gives the name --launcher and
        // the value A=b.
        const std::size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        const std::string value = equals == std::string::npos ? "" : argument.substr(equals + 1);
        // Compared whole, so --windows=1 is refused.
        if (argument == "--windows") {
            target.windows = true;
        } else if (argument == "--untraced") {
            tools.traceWrites = false;
        } else if (equals != std::string::npos && settings.count(name) != 0) {
            *settings.at(name) = value;
        } else if (equals != std::string::npos && wordLists.count(name) != 0) {
            // Words keep their order: --wine=a --wine=b appends a, then b, whereas a repeated
            // single setting keeps its last value.
            wordLists.at(name)->push_back(value);
        } else {
            // A valued option without an equals sign, such as a bare --strace, ends here too.
            std::cerr << "unknown argument: " << argument << "\nusage: " << argv[0]
                      << " [gtest options] [--windows] [--untraced]";
            for (const auto &setting : settings) {
                std::cerr << " [" << setting.first << "=VALUE]";
            }
            for (const auto &list : wordLists) {
                std::cerr << " [" << list.first << "=WORD]...";
            }
            std::cerr << "\n";
            // Differs from the 1 that RUN_ALL_TESTS returns when tests fail.
            return 2;
        }
    }
    return RUN_ALL_TESTS();
}
