/*
 * Checks the "## Formats" table of the README against the rows that formats() returns, and then
 * checks that the comparison itself works. differences() does the work for both tests and takes
 * the README as text, not as a path, so the second test can feed it copies edited in memory. The
 * helpers cut a table line into trimmed cells and build the cells that a Format should show, so
 * padding around a cell does not matter while wording, row order and row count do.
 */
#include "Formats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The page's name as the README writes it.
const char* pageName(Format::Page page) { return page == Format::Video ? "video" : "audio"; }

// A file that can't be opened gives an empty string, not an error, so callers have to check for
// that.
std::string readFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t");
    // Blank cells end here; substr would throw if given npos as its start.
    if (b == std::string::npos) return "";
    const auto e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// The cells of one "| a | b |" table line.
std::vector<std::string> cells(const std::string& line) {
    std::vector<std::string> out;
    size_t start = line.find('|');
    while (start != std::string::npos) {
        const size_t end = line.find('|', start + 1);
        if (end == std::string::npos) break;
        out.push_back(trim(line.substr(start + 1, end - start - 1)));
        // The bar that closes one cell opens the next. In "| a | b |" the bars are at 0, 4 and 8,
        // which gives "a" and "b"; after 8 no bar is found and the loop ends. Text without a
        // closing bar is dropped.
        start = end;
    }
    return out;
}

std::string joined(std::span<const char* const> words) {
    std::string s;
    for (const char* w : words) s += (s.empty() ? "" : " ") + std::string(w);
    return s;
}

// What differs between the "Formats" table of a README and the format table
// in code, one line per difference; empty when they agree row for row.
std::vector<std::string> differences(const std::string& readme) {
    std::vector<std::string> rows;
    std::istringstream in(readme);
    std::string line;
    bool inSection = false;
    bool inTable = false;
    while (std::getline(in, line)) {
        // rfind with position 0 is a starts-with test. A "### " line does not match, so a
        // subheading does not end the section.
        if (line.rfind("## ", 0) == 0) {
            if (inSection) break;
            inSection = line == "## Formats";
            continue;
        }
        if (!inSection) continue;
        if (line.rfind("|", 0) == 0) {
            inTable = true;
            rows.push_back(line);
        } else if (inTable) {
            // Only the first table of the section counts; text ahead of it is skipped.
            break;
        }
    }
    std::vector<std::string> diffs;
    // Returning here also guarantees the two rows that the erase below removes.
    if (rows.size() < 2) return {"no format table under \"## Formats\""};
    if (cells(rows[0]) != std::vector<std::string>{"choice", "page", "arguments", "what you get"})
        diffs.push_back("heading: " + rows[0]);
    rows.erase(rows.begin(), rows.begin() + 2);  // the heading and its rule
    const auto& table = formats();
    if (rows.size() != table.size())
        diffs.push_back("README has " + std::to_string(rows.size()) + " rows, code " +
                        std::to_string(table.size()));
    // Rows are compared by position, so a swap shows up even though the counts agree. With unequal
    // counts only the shared leading rows are compared.
    for (size_t i = 0; i < std::min(rows.size(), table.size()); ++i) {
        const Format& f = table[i];
        const std::vector<std::string> expected = {f.name, pageName(f.page),
                                                   "`" + joined(f.arguments) + "`", f.whatYouGet};
        if (cells(rows[i]) != expected) diffs.push_back(std::string(f.name) + ": " + rows[i]);
    }
    return diffs;
}

std::string readme() { return readFile(TRIVANE_README); }

// The first line of text that holds what, replaced by with.
std::string replaced(std::string text, const std::string& what, const std::string& with) {
    // Only the matched characters of the first occurrence change. Without a match the text comes
    // back as it was, which the drift test checks for.
    const auto at = text.find(what);
    if (at != std::string::npos) text.replace(at, what.size(), with);
    return text;
}

}  // namespace

TEST(FormatTable, ReadmeShowsTheTableInCode) {
    const std::string text = readme();
    // Stops on an unreadable README, which would otherwise be reported as a missing table.
    ASSERT_FALSE(text.empty()) << TRIVANE_README;
    const auto diffs = differences(text);
    for (const auto& d : diffs) ADD_FAILURE() << "README.md and app/Formats.cpp differ: " << d;
}

// The comparison notices each way the README can drift from the code.
TEST(FormatTable, ComparisonCatchesADriftedReadme) {
    const std::string text = readme();
    const std::string mp4Row =
        "| MP4 | video | `-vcodec mpeg4 -s 320x240 -r 15 -b 296 -acodec ac3` |";
    const std::string amrRow =
        "| AMR | audio | `-acodec libamr_wb -ar 16000 -ac 1 -ab 15.85k` | AMR-WB audio, 16 kHz "
        "mono, 15.85 kbit/s |\n";
    // Both rows must be in the README literally. amrRow includes its newline, so replacing it with
    // "" removes the whole line.
    ASSERT_NE(text.find(mp4Row), std::string::npos);
    ASSERT_NE(text.find(amrRow), std::string::npos);
    const struct {
        const char* name;
        std::string readme;
    } cases[] = {
        {"an argument changed", replaced(text, "-b 296", "-b 300")},
        {"an argument dropped", replaced(text, "-r 15 -b", "-b")},
        {"another page", replaced(text, "| AVI | video |", "| AVI | audio |")},
        {"another name", replaced(text, "| AC3 |", "| AC-3 |")},
        {"what you get reworded", replaced(text, "| AC-3 audio |", "| Dolby audio |")},
        {"a row missing", replaced(text, amrRow, "")},
        {"a row too many", replaced(text, amrRow, amrRow + "| OGG | audio | `-f ogg` | Ogg |\n")},
        {"two rows swapped",
         replaced(replaced(text, "| AC3 | audio | `-acodec ac3` | AC-3 audio |\n", ""), amrRow,
                  amrRow + "| AC3 | audio | `-acodec ac3` | AC-3 audio |\n")},
        {"a column missing", replaced(text, "| choice | page | arguments |", "| choice | page |")},
        {"no table", replaced(text, "## Formats", "## Kinds of output")},
    };
    for (const auto& c : cases) {
        // An edit whose search text is no longer in the README would leave the copy unchanged, and
        // the check below would then wrongly blame the comparison.
        ASSERT_NE(c.readme, text) << c.name;  // the edit applied
        EXPECT_FALSE(differences(c.readme).empty()) << c.name;
    }
}
