// The README as a learner reads it, with the pages for each system, and what
// its quotes of output may leave out: readme() splits them into headings,
// paragraphs and code blocks, and
// quotes() tells whether a quoted block is what a command printed.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <regex>
#include <string>
#include <vector>

struct Piece {
    enum Kind { Heading, Paragraph, Code } kind;
    std::string text;      // a paragraph's lines joined by spaces; a block's lines
    std::string language;  // of a code block, as after its opening ```
    std::size_t level = 0; // of a heading
};

// The README and the pages for each system that it links to, in that order.
constexpr const char *kLearnersPages[] = {"README.md", "docs/windows.md", "docs/linux.md", "docs/macos.md"};

// And the contributor's.
constexpr const char *kContributorsPages[] = {"HACKING.md", "bench/README.md"};

// The text of the learner's pages of the sources under test, one after another.
std::string learnersPages();

// The pieces of a Markdown text.
std::vector<Piece> piecesOf(const std::string &text);
// Those of the learner's pages, one page after another.
std::vector<Piece> readme();

// A command that a page gives: a line of one of its code blocks, or one of
// its inline code spans.
struct Command {
    std::string page;
    std::string text;
};
// Those of every page, the learner's and the contributor's, in order.
std::vector<Command> commandsOfThePages();

// What the first group of `pattern` matches in the first paragraph where
// it matches, or "": a line or a word that the text names.
std::string namedInAParagraph(const std::regex &pattern);

// The code blocks under the first heading that starts with `heading`, up to
// the next heading of the same or a higher level.
std::vector<Piece> codeUnder(const std::string &heading);

// Every line of the code blocks among `pieces`, in order.
std::vector<std::string> codeLines(const std::vector<Piece> &pieces);
// The first of those lines that begins with `start`, or "".
std::string codeLineStarting(const std::vector<Piece> &pieces, const std::string &start);

// The README's text block `quoted` is what was `printed`, line by line and in
// order, but for what differs from machine to machine and run to run:
// addresses, process ids, values read through p and directories. Exit
// statuses, lines and columns, counts, sizes and every word must be the same.
// White space is folded; a quoted "..." line stands for any number of printed
// lines, and a quoted line that ends in " ..." for any line that it begins.
testing::AssertionResult quotes(const std::string &quoted, const std::string &printed);
