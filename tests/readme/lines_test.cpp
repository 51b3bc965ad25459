// The pages as a reader of their text: how they are read into pieces, where
// their links lead, and what their install lines install.
#include "support/checks.h"
#include "support/readme.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The anchors that GitHub gives the headings of a Markdown text.
std::set<std::string> headingAnchorsOf(const std::string &text);

// An install command of a page: its package manager, its options and what
// it installs, as the command gives them.
struct Install {
    std::string page;
    std::string command;
    std::string manager; // apt-get, brew or pacman
    std::vector<std::string> options;
    std::vector<std::string> packages;
};
std::vector<Install> installsOfThePages();

// The pages' reader: a paragraph is all its lines, however many, joined by
// spaces, up to a blank line, a heading or a code block.
TEST(Pieces, AreWholeParagraphsHeadingsAndCodeBlocks)
{
    const std::vector<Piece> pieces =
        piecesOf("# Title\none\ntwo\nthree\n```sh\nline a\nline b\n```\nfour\n\n## Sub\nfive\nsix\n");
    ASSERT_EQ(pieces.size(), 6U);
    EXPECT_EQ(pieces[0].kind, Piece::Heading);
    EXPECT_EQ(pieces[1].text, "one two three");
    EXPECT_EQ(pieces[2].kind, Piece::Code);
    EXPECT_EQ(pieces[2].language, "sh");
    EXPECT_EQ(pieces[2].text, "line a\nline b\n");
    EXPECT_EQ(pieces[3].text, "four");
    EXPECT_EQ(pieces[4].level, 2U);
    EXPECT_EQ(pieces[5].text, "five six");
}

// Every link of the pages, the learner's and the contributor's, leads
// somewhere: to a file of the sources and, after #, to one of its headings
// as GitHub names them, or out of the repository to the Releases page, or
// to a source of what the pages say of a platform, written as a whole
// https address.
TEST(Links, LeadToFilesAndHeadingsOfTheSourcesOrAreWholeAddresses)
{
    static const std::regex link(R"(\]\(([^)\s]+)\))");
    static const std::regex address(
        R"(https://[a-z0-9-]+(\.[a-z0-9-]+)+(/[A-Za-z0-9._~%!$&'*+,;=:@/?#-]*)?)");
    std::vector<std::string> pages(std::begin(kLearnersPages), std::end(kLearnersPages));
    pages.insert(pages.end(), std::begin(kContributorsPages), std::end(kContributorsPages));
    std::size_t checked = 0;
    for (const std::string &page : pages) {
        const fs::path from = fs::path(settings.source) / page;
        const std::string text = readFile(from.string());
        for (std::sregex_iterator it(text.begin(), text.end(), link), end; it != end; ++it) {
            const std::string target = (*it)[1];
            ++checked;
            if (target.rfind("http", 0) == 0) {
                EXPECT_TRUE(std::regex_match(target, address) && target.back() != '.' && target.back() != ',')
                    << page << " links to " << target << ", which is no whole https address";
                continue;
            }
            const std::size_t hash = target.find('#');
            const std::string file = target.substr(0, hash);
            const fs::path resolved = file.empty() ? from : (from.parent_path() / file).lexically_normal();
            if (resolved.string().rfind(settings.source, 0) != 0) {
                EXPECT_EQ(resolved.filename(), "latest") << page << " links out of the sources: " << target;
                continue;
            }
            ASSERT_TRUE(fs::exists(resolved)) << page << " links to " << target << ", which is not there";
            if (hash != std::string::npos) {
                const std::set<std::string> anchors = headingAnchorsOf(readFile(resolved.string()));
                EXPECT_EQ(anchors.count(target.substr(hash + 1)), 1U)
                    << page << " links to " << target << "; its headings are "
                    << testing::PrintToString(anchors);
            }
        }
    }
    EXPECT_GT(checked, 5U) << "the pages link to almost nothing";
}

// Every install command of the pages, the contributor's too, runs
// unattended; those of the learner's install only what the table of tools
// or the README's first install line (the one that runs the program)
// names; and the README's test line and the Mac page's install every tool
// of the table.
TEST(InstallLines, RunUnattendedAndInstallTheTableOfTools)
{
    const std::vector<Install> installs = installsOfThePages();
    const auto first = std::find_if(installs.begin(), installs.end(), [](const Install &install) {
        return install.page == "README.md" && install.manager == "apt-get";
    });
    ASSERT_NE(first, installs.end()) << "the README installs nothing with apt-get";
    std::set<std::string> known(first->packages.begin(), first->packages.end());
    std::set<std::string> formulae = {"cmake"};
    for (const Tool &row : tools()) {
        known.insert(row.debianPackages.begin(), row.debianPackages.end());
        formulae.insert(row.formulae.begin(), row.formulae.end());
    }
    const std::string gtest = tool("GTEST").debianPackages.at(0);
    const std::string gtestFormula = tool("GTEST").formulae.at(0);
    std::size_t full = 0;
    for (const Install &install : installs) {
        const std::string where = install.page + ": " + install.command;
        const auto has = [&install](const std::string &word) {
            return std::find(install.options.begin(), install.options.end(), word) != install.options.end() ||
                   std::find(install.packages.begin(), install.packages.end(), word) !=
                       install.packages.end();
        };
        if (install.manager == "apt-get") {
            EXPECT_TRUE(has("-y")) << where << " asks before it installs (no -y)";
        } else if (install.manager == "pacman") {
            EXPECT_TRUE(has("--noconfirm")) << where << " asks before it installs (no --noconfirm)";
        }
        const std::set<std::string> &names = install.manager == "brew" ? formulae : known;
        const bool learners = std::find(std::begin(kLearnersPages), std::end(kLearnersPages), install.page) !=
                              std::end(kLearnersPages);
        if (learners && install.manager != "pacman") {
            for (const std::string &package : install.packages) {
                EXPECT_EQ(names.count(package), 1U)
                    << where << " installs " << package
                    << ", which neither cmake/Tools.cmake nor the README's first install line names";
            }
        }
        const bool testLine =
            (install.page == "README.md" && has(gtest)) || (install.manager == "brew" && has(gtestFormula));
        if (!testLine) {
            continue;
        }
        ++full;
        for (const Tool &row : tools()) {
            for (const std::string &package : install.manager == "brew" ? row.formulae : row.debianPackages) {
                EXPECT_TRUE(has(package)) << where << " installs no " << package
                                          << ", which cmake/Tools.cmake's " << row.variable << " needs";
            }
        }
    }
    EXPECT_EQ(full, 2U) << "the README's test line and the Mac page's brew line install " << gtest << " and "
                        << gtestFormula << "; the pages have " << full << " such lines";
}

std::vector<Install> installsOfThePages()
{
    std::vector<Install> installs;
    for (const Command &command : commandsOfThePages()) {
        for (const char *manager : {"apt-get install ", "brew install ", "pacman -S "}) {
            for (std::size_t at = command.text.find(manager); at != std::string::npos;
                 at = command.text.find(manager, at + 1)) {
                std::string rest = command.text.substr(at + std::string(manager).size());
                rest.resize(std::min(rest.size(), rest.find_first_of("&|;)")));
                std::istringstream words(rest);
                Install install{command.page,
                                command.text,
                                std::string(manager).substr(0, std::string(manager).find(' ')),
                                {},
                                {}};
                bool placeholder = false;
                for (std::string word; words >> word;) {
                    placeholder = placeholder || word == "...";
                    (word.front() == '-' ? install.options : install.packages).push_back(word);
                }
                if (!placeholder) {
                    installs.push_back(install);
                }
            }
        }
    }
    return installs;
}

std::set<std::string> headingAnchorsOf(const std::string &text)
{
    std::set<std::string> anchors;
    for (const Piece &piece : piecesOf(text)) {
        if (piece.kind != Piece::Heading) {
            continue;
        }
        std::string anchor;
        for (const char c : piece.text) {
            if (std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-') {
                anchor += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            } else if (c == ' ') {
                anchor += '-';
            }
        }
        anchors.insert(anchor);
    }
    return anchors;
}

} // namespace
