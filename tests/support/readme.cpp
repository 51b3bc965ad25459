#include "support/readme.h"

#include "support/checks.h"

#include <algorithm>
#include <iterator>
#include <regex>
#include <sstream>
#include <utility>

namespace {

// A printed or quoted line with only what differs from machine to machine and
// run to run blanked: addresses, process ids, values read through p and
// directories. Exit statuses, lines and columns, counts, sizes and every word
// stay as they are. White space is folded.
std::string blanked(const std::string &line)
{
    static const std::vector<std::pair<std::regex, std::string>> varying = {
        {std::regex(R"(0x[0-9a-f]+)"), "0x?"},
        {std::regex(R"(\b[0-9a-f]{16}\b)"), "?"}, // nm's addresses
        {std::regex(R"(==[0-9]+==)"), "==?=="},   // AddressSanitizer's process id
        {std::regex(R"((\*\(p \+ [0-9]+\) : )-?[0-9]+)"), "$1?"},
        {std::regex(R"((?:/[^/\s]+)+/)"), ".../"},
        {std::regex(R"(\s+)"), " "},
    };
    std::string text = line;
    for (const auto &[pattern, blank] : varying) {
        text = std::regex_replace(text, pattern, blank);
    }
    const std::size_t first = text.find_first_not_of(' ');
    const std::size_t last = text.find_last_not_of(' ');
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

// Whether a printed line is what a quoted line shows: the same, or, where the
// quote ends in " ...", a line that the quote begins.
bool shows(const std::string &quoted, const std::string &printed)
{
    const std::string cut = " ...";
    if (quoted.size() > cut.size() && quoted.compare(quoted.size() - cut.size(), cut.size(), cut) == 0) {
        return printed.rfind(quoted.substr(0, quoted.size() - cut.size()), 0) == 0;
    }
    return printed == quoted;
}

// Whether the quoted lines are the printed lines, in order, where a quoted
// "..." stands for any number of printed lines. The search goes back to the
// last "..." whenever a line does not match, as a glob match does with *.
bool quotedIn(const std::vector<std::string> &quoted, const std::vector<std::string> &printed)
{
    const std::size_t none = std::string::npos;
    std::size_t q = 0;
    std::size_t p = 0;
    std::size_t gap = none; // the last "..." passed
    std::size_t resume = 0; // the printed line that it stands for up to
    while (p < printed.size()) {
        if (q < quoted.size() && quoted[q] == "...") {
            gap = q++;
            resume = p;
        } else if (q < quoted.size() && shows(quoted[q], printed[p])) {
            ++q;
            ++p;
        } else if (gap != none) {
            q = gap + 1;
            p = ++resume;
        } else {
            return false;
        }
    }
    while (q < quoted.size() && quoted[q] == "...") {
        ++q;
    }
    return q == quoted.size();
}

} // namespace

std::string learnersPages()
{
    std::string text;
    for (const char *page : kLearnersPages) {
        text += readFile(settings.source + "/" + page) + "\n";
    }
    return text;
}

std::vector<Piece> readme()
{
    return piecesOf(learnersPages());
}

std::vector<Command> commandsOfThePages()
{
    std::vector<std::string> pages(std::begin(kLearnersPages), std::end(kLearnersPages));
    pages.insert(pages.end(), std::begin(kContributorsPages), std::end(kContributorsPages));
    std::vector<Command> commands;
    static const std::regex span("`([^`]+)`");
    for (const std::string &page : pages) {
        for (const Piece &piece : piecesOf(readFile(settings.source + "/" + page))) {
            if (piece.kind == Piece::Code) {
                const std::vector<std::string> lines = splitLines(piece.text, "\n");
                std::transform(lines.begin(), lines.end(), std::back_inserter(commands),
                               [&page](const std::string &line) {
                                   return Command{page, line};
                               });
            } else if (piece.kind == Piece::Paragraph) {
                for (std::sregex_iterator it(piece.text.begin(), piece.text.end(), span), end; it != end;
                     ++it) {
                    commands.push_back({page, (*it)[1]});
                }
            }
        }
    }
    return commands;
}

std::vector<Piece> piecesOf(const std::string &text)
{
    std::istringstream lines(text);
    std::vector<Piece> pieces;
    bool inCode = false;
    bool inParagraph = false;
    for (std::string line; std::getline(lines, line);) {
        const bool fence = line.rfind("```", 0) == 0;
        if (inCode) {
            if (fence) {
                inCode = false;
            } else {
                pieces.back().text += line + "\n";
            }
            continue;
        }
        const std::size_t hashes = line.find_first_not_of('#');
        if (fence) {
            pieces.push_back({Piece::Code, "", line.substr(3), 0});
            inCode = true;
        } else if (hashes != 0 && hashes != std::string::npos && line[hashes] == ' ') {
            pieces.push_back({Piece::Heading, line.substr(hashes + 1), "", hashes});
        } else if (line.empty()) {
            inParagraph = false;
            continue;
        } else if (inParagraph) {
            pieces.back().text += " " + line;
            continue;
        } else {
            pieces.push_back({Piece::Paragraph, line, "", 0});
            inParagraph = true;
            continue;
        }
        inParagraph = false;
    }
    return pieces;
}

std::string namedInAParagraph(const std::regex &pattern)
{
    for (const Piece &piece : readme()) {
        std::smatch match;
        if (piece.kind == Piece::Paragraph && std::regex_search(piece.text, match, pattern)) {
            return match[1].str();
        }
    }
    return "";
}

std::vector<Piece> codeUnder(const std::string &heading)
{
    const std::vector<Piece> pieces = readme();
    auto piece = std::find_if(pieces.begin(), pieces.end(), [&heading](const Piece &candidate) {
        return candidate.kind == Piece::Heading && candidate.text.rfind(heading, 0) == 0;
    });
    if (piece == pieces.end()) {
        return {};
    }
    const std::size_t level = piece->level;
    std::vector<Piece> blocks;
    for (++piece; piece != pieces.end() && !(piece->kind == Piece::Heading && piece->level <= level);
         ++piece) {
        if (piece->kind == Piece::Code) {
            blocks.push_back(*piece);
        }
    }
    return blocks;
}

std::vector<std::string> codeLines(const std::vector<Piece> &pieces)
{
    std::vector<std::string> lines;
    for (const Piece &piece : pieces) {
        std::istringstream text(piece.kind == Piece::Code ? piece.text : "");
        for (std::string line; std::getline(text, line);) {
            lines.push_back(line);
        }
    }
    return lines;
}

std::string codeLineStarting(const std::vector<Piece> &pieces, const std::string &start)
{
    const std::vector<std::string> lines = codeLines(pieces);
    const auto line = std::find_if(lines.begin(), lines.end(), [&start](const std::string &candidate) {
        return candidate.rfind(start, 0) == 0;
    });
    return line == lines.end() ? "" : *line;
}

testing::AssertionResult quotes(const std::string &quoted, const std::string &printed)
{
    const auto lines = [](const std::string &text) {
        std::vector<std::string> result = splitLines(text, "\n");
        std::transform(result.begin(), result.end(), result.begin(), blanked);
        return result;
    };
    const std::vector<std::string> quotedLines = lines(quoted);
    const std::vector<std::string> printedLines = lines(printed);
    if (quotedIn(quotedLines, printedLines)) {
        return testing::AssertionSuccess();
    }
    testing::AssertionResult failure = testing::AssertionFailure();
    failure << "the README quotes, less what may differ:\n";
    for (const auto &line : quotedLines) {
        failure << "  " << line << "\n";
    }
    failure << "which is not, in that order, what was printed, less the same:\n";
    for (const auto &line : printedLines) {
        failure << "  " << line << "\n";
    }
    return failure;
}
