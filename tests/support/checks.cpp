#include "support/checks.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>

std::string titleSequence()
{
    return "\033]0;" + settings.title + "\a";
}

std::string closingSequence()
{
    return "\033\\" + titleSequence();
}

#ifndef STATIC_ARRAY_REQUIRE_TOOLS
#error "STATIC_ARRAY_REQUIRE_TOOLS is 1 where a case that lacks a tool fails rather than skips"
#endif
#ifndef STATIC_ARRAY_SKIPPED_RECORDS
#error "STATIC_ARRAY_SKIPPED_RECORDS names the folder where a case that skips records why"
#endif

bool skippedFor(std::initializer_list<const Tool *> tools)
{
    const std::string missing = whatIsMissing(tools);
    if (missing.empty()) {
        return false;
    }
#if STATIC_ARRAY_REQUIRE_TOOLS
    // A tree that requires its tools passes no case that did not run.
    ADD_FAILURE() << "this tree requires every tool that its cases use (STATIC_ARRAY_REQUIRE_TOOLS), but "
                  << missing;
#else
    // For the summary that ends the ctest run, which shows no case's output.
    const testing::TestInfo &running = *testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(running.test_suite_name()) + "." + running.name();
    std::replace(name.begin(), name.end(), '/', '.');
    std::filesystem::create_directories(STATIC_ARRAY_SKIPPED_RECORDS);
    std::ofstream(std::string(STATIC_ARRAY_SKIPPED_RECORDS) + "/" + name) << missing;
    [&missing]() { GTEST_SKIP() << missing; }();
#endif
    return true;
}

// The first 10 values of the C runtime's generator seeded with `seed`. On
// Linux that is our own C library; the Windows runtime documents its own.
std::vector<long long> drawnAfterSeeding(const Program &program, std::time_t seed)
{
    std::vector<long long> values;
    if (program.windows) {
        auto state = static_cast<std::uint32_t>(seed);
        for (int i = 0; i < 10; ++i) {
            state = state * 214013U + 2531011U;
            values.push_back((state >> 16) & 0x7fff);
        }
    } else {
        std::srand(static_cast<unsigned>(seed));
        for (int i = 0; i < 10; ++i) {
            values.push_back(std::rand());
        }
    }
    return values;
}

std::vector<std::string> splitLines(const std::string &text, const std::string &end)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t found = text.find(end); found != std::string::npos; found = text.find(end, start)) {
        lines.push_back(text.substr(start, found - start));
        start = found + end.size();
    }
    if (start < text.size()) {
        lines.push_back(text.substr(start)); // an unterminated last line
    }
    return lines;
}

testing::AssertionResult isReport(const Program &program, const std::string &out, std::time_t from,
                                  std::time_t to)
{
    const auto failure = [&out]() {
        return testing::AssertionFailure() << "in the report:\n" << out << "\n";
    };
    const std::string end = program.lineEnd();
    if (out.size() < end.size() || out.compare(out.size() - end.size(), std::string::npos, end) != 0) {
        return failure() << "the report does not end with an end of line";
    }
    const auto lines = splitLines(out, end);
    if (lines.size() != 20) {
        return failure() << "expected 20 lines, got " << lines.size();
    }
    static const std::regex decimal("0|[1-9][0-9]*");
    std::vector<long long> values;
    for (int k = 0; k < 10; ++k) {
        if (!std::regex_match(lines[k], decimal)) {
            return failure() << "line " << k + 1 << " is not a plain non-negative decimal number: \""
                             << lines[k] << "\"";
        }
        values.push_back(std::stoll(lines[k]));
        if (values.back() > randMax(program)) {
            return failure() << "line " << k + 1 << " is " << lines[k] << ", above RAND_MAX, "
                             << randMax(program);
        }
    }
    for (int k = 0; k < 10; ++k) {
        const std::string expected = "*(p + " + std::to_string(k) + ") : " + lines[k];
        if (lines[10 + k] != expected) {
            return failure() << "line " << 11 + k << " is \"" << lines[10 + k] << "\", expected \""
                             << expected << "\"";
        }
    }
    for (std::time_t second = from; second <= to; ++second) {
        if (drawnAfterSeeding(program, second) == values) {
            return testing::AssertionSuccess();
        }
    }
    return failure() << "the values are not the generator's for any second from " << from << " to " << to;
}

long long randMax(const Program &program)
{
    return program.windows ? 32767 : RAND_MAX;
}

testing::AssertionResult reportsCorrectly(const Program &program, const std::vector<std::string> &arguments,
                                          Input input)
{
    Invocation run;
    run.command = program.command(arguments);
    run.input = input;
    return isCorrectRun(program, execute(run));
}

testing::AssertionResult isCorrectRun(const Program &program, const Outcome &outcome)
{
    if (outcome.status != 0) {
        return testing::AssertionFailure() << program.path << " exited with status " << outcome.status
                                           << " (signal " << outcome.signal << "); standard error:\n"
                                           << outcome.err;
    }
    if (!outcome.err.empty()) {
        return testing::AssertionFailure() << program.path << " wrote to standard error:\n" << outcome.err;
    }
    return isReport(program, outcome.out, outcome.started, outcome.finished);
}

void PrintTo(const Write &write, std::ostream *out)
{
    *out << write.to << ": " << testing::PrintToString(write.bytes);
}

const Tool *tracerNeeded()
{
    return settings.traceable ? &settings.strace : nullptr;
}

std::vector<std::string> programAfter(std::vector<std::string> words)
{
    const auto program = programUnderTest.command();
    words.insert(words.end(), program.begin(), program.end());
    return words;
}

std::vector<std::string> tracedCommand(const std::string &trace)
{
    if (!settings.traceable) {
        return programUnderTest.command();
    }
    return programAfter(
        {settings.strace.path, "-f", "-qq", "-xx", "-s", "4096", "-e", "trace=write", "-o", trace, "--"});
}

std::vector<Write> tracedWrites(const std::string &trace)
{
    // With -xx strace spells every byte of a buffer as \xHH.
    static const std::regex writeCall(R"re(^(?:\d+ +)?write\((\d+), "((?:\\x[0-9a-f]{2})*)")re");
    std::vector<Write> writes;
    std::istringstream lines(readFile(trace));
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (!std::regex_search(line, match, writeCall)) {
            continue;
        }
        const std::string fd = match[1];
        Write write{fd == "1" ? "stdout" : fd == "2" ? "stderr" : "elsewhere", ""};
        const std::string escaped = match[2];
        for (std::size_t i = 0; i + 4 <= escaped.size(); i += 4) {
            write.bytes += static_cast<char>(std::stoi(escaped.substr(i + 2, 2), nullptr, 16));
        }
        writes.push_back(write);
    }
    return writes;
}

std::vector<Write> reportWrites(const std::string &out)
{
    const auto lines = splitLines(out, "\n");
    std::vector<Write> writes;
    std::transform(lines.begin(), lines.end(), std::back_inserter(writes), [](const std::string &line) {
        return Write{"stdout", line + "\n"};
    });
    return writes;
}

void copySources(const std::string &from, const std::string &to)
{
    namespace fs = std::filesystem;
    Invocation list;
    list.command = {"git", "-C", from, "ls-files", "-z", "--cached", "--others", "--exclude-standard"};
    const Outcome listed = execute(list);
    ASSERT_EQ(listed.status, 0) << "the sources are not a git checkout: " << listed.err;
    std::istringstream names(listed.out);
    for (std::string name; std::getline(names, name, '\0');) {
        if (!fs::exists(fs::path(from) / name)) {
            continue; // deleted, not yet committed
        }
        fs::create_directories((fs::path(to) / name).parent_path());
        fs::copy_file(fs::path(from) / name, fs::path(to) / name);
    }
    fs::copy(fs::path(from) / ".git", fs::path(to) / ".git", fs::copy_options::recursive);
}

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

#ifndef STATIC_ARRAY_VERSION
#error "STATIC_ARRAY_VERSION is the version that the package names carry"
#endif

std::string windowsPackage()
{
    return std::string("static-array-") + STATIC_ARRAY_VERSION + "-win32.zip";
}

std::string linuxPackage(const std::string &machine)
{
    return std::string("static-array-") + STATIC_ARRAY_VERSION + "-linux-" + machine + ".tar.gz";
}

std::string topOf(const std::string &archive)
{
    for (const std::string extension : {".tar.gz", ".zip"}) {
        if (archive.size() > extension.size() &&
            archive.compare(archive.size() - extension.size(), extension.size(), extension) == 0) {
            return archive.substr(0, archive.size() - extension.size());
        }
    }
    return archive;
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
