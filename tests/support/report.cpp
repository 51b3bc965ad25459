#include "support/report.h"

#include "support/checks.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <regex>
#include <sstream>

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

testing::AssertionResult isReport(const Program &program, const std::string &out, std::time_t from,
                                  std::time_t to)
{
    const auto failure = [&out]() {
        return testing::AssertionFailure() << "in the report:\n" << out << "\n";
    };
    std::size_t number = 0;
    for (std::size_t at = out.find('\n'); at != std::string::npos; at = out.find('\n', at + 1)) {
        ++number;
        const bool crlf = at > 0 && out[at - 1] == '\r';
        if (crlf != program.windows) {
            return failure() << "line " << number << " ends with "
                             << (program.windows ? "LF alone, not CR LF" : "CR LF, not LF alone");
        }
    }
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

const char *tracerNeeded()
{
    return settings.traceable ? "STRACE" : nullptr;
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
        {tool("STRACE").path, "-f", "-qq", "-xx", "-s", "4096", "-e", "trace=write", "-o", trace, "--"});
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
