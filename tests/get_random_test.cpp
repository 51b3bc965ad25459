// getRandom in-process: the pointer it returns is to one array for the whole
// run, which every call refills.
#include <gtest/gtest.h>

#include <ctime>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

// The lesson's function, from main.cpp built into this program with its
// main renamed, so that an edit of main.cpp compiles it again but not this.
int *getRandom();

namespace {

std::vector<std::string> linesOf(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST(GetRandom, ASecondCallReturnsTheSameArrayAndRefillsIt)
{
    std::ostringstream captured;
    std::streambuf *const standardOutput = std::cout.rdbuf(captured.rdbuf());
    int *const first = getRandom();
    const std::vector<int> firstValues(first, first + 10);
    for (int i = 0; i < 10; ++i) {
        first[i] = -1; // rand() never yields this
    }
    int *const second = getRandom();
    std::cout.rdbuf(standardOutput);

    EXPECT_EQ(second, first);
    const auto lines = linesOf(captured.str());
    ASSERT_EQ(lines.size(), 20U) << captured.str();
    for (int k = 0; k < 10; ++k) {
        EXPECT_EQ(lines[k], std::to_string(firstValues[k])) << "value line " << k + 1 << " of the first call";
        EXPECT_EQ(lines[10 + k], std::to_string(first[k])) << "element " << k << " after the second call";
    }
}

// The generator is seeded from the clock on every call, not once a run, so
// two calls in one clock second draw the same numbers.
TEST(GetRandom, SeedsTheGeneratorAgainOnEveryCall)
{
    std::ostringstream captured;
    std::streambuf *const standardOutput = std::cout.rdbuf(captured.rdbuf());
    std::vector<int> first;
    std::vector<int> second;
    // The two calls share a second unless the clock turns between them; then
    // another pair is drawn.
    bool inOneSecond = false;
    for (int attempt = 0; attempt < 10 && !inOneSecond; ++attempt) {
        const std::time_t before = std::time(nullptr);
        const int *drawn = getRandom();
        first.assign(drawn, drawn + 10);
        drawn = getRandom();
        second.assign(drawn, drawn + 10);
        inOneSecond = std::time(nullptr) == before;
    }
    std::cout.rdbuf(standardOutput);

    ASSERT_TRUE(inOneSecond) << "the clock turned between the calls in every one of 10 tries";
    EXPECT_EQ(second, first);
}

} // namespace
