#include "support/binaries.h"

#include <regex>
#include <set>
#include <sstream>

testing::AssertionResult isStandaloneWindowsConsoleProgram(const std::string &headers)
{
    const auto failure = [&headers]() { return testing::AssertionFailure() << "in:\n" << headers << "\n"; };
    if (headers.find("file format pei-i386") == std::string::npos) {
        return failure() << "not a 32-bit x86 PE file";
    }
    if (!std::regex_search(headers, std::regex(R"(Magic\s+010b\s+\(PE32\))"))) {
        return failure() << "not PE32";
    }
    if (!std::regex_search(headers, std::regex(R"(Subsystem\s+00000003\s+\(Windows CUI\))"))) {
        return failure() << "not a console program";
    }

    // Only DLLs that every Windows has; the C++ runtime is linked in.
    static const std::regex dllName(R"(DLL Name: (\S+))");
    static const std::regex systemDll(
        R"(kernel32\.dll|msvcrt\.dll|ucrtbase\.dll|api-ms-win-crt-[a-z0-9-]+\.dll)", std::regex::icase);
    std::set<std::string> imports;
    for (std::sregex_iterator it(headers.begin(), headers.end(), dllName), end; it != end; ++it) {
        imports.insert((*it)[1]);
    }
    if (imports.count("KERNEL32.dll") != 1) {
        return failure() << "KERNEL32.dll is not imported";
    }
    for (const auto &dll : imports) {
        if (!std::regex_match(dll, systemDll)) {
            return failure() << dll << " is not part of every Windows";
        }
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult readsA64BitClock(const std::string &headers)
{
    // objdump -p lists each import as its address, hint and name.
    static const std::regex import(R"(^\s+[0-9a-f]+\s+[0-9]+\s+(\S+)$)");
    std::set<std::string> imported;
    std::istringstream lines(headers);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_match(line, match, import)) {
            imported.insert(match[1]);
        }
    }
    for (const char *clock32 : {"time", "_time32"}) {
        if (imported.count(clock32) != 0) {
            return testing::AssertionFailure() << "imports the 32-bit clock " << clock32;
        }
    }
    if (imported.count("_time64") == 0) {
        return testing::AssertionFailure()
               << "imports no _time64, among: " << testing::PrintToString(imported);
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult hasNoDebugSections(const std::string &sections)
{
    // objdump -h lists one section a line: index, name, size, ...
    static const std::regex debugSection(R"(^\s*\d+\s+(\.debug\S*|\.zdebug\S*|\.stab\S*))");
    std::istringstream lines(sections);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_search(line, match, debugSection)) {
            return testing::AssertionFailure() << "debug section " << match[1] << " in:\n" << sections;
        }
    }
    if (sections.find("Idx Name") == std::string::npos) {
        return testing::AssertionFailure() << "not a section table:\n" << sections;
    }
    return testing::AssertionSuccess();
}
