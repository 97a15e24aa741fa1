// The README's game-pad table is the table in code (PadMapping), row for row.
#include "sdl/PadMapping.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "KeyNames.h"

using phonetk::KeyNames;
using phonetk::PadMapping;

namespace {

// Spaces and tabs inside the text stay; a string of nothing else gives "", and past that check the
// last non-blank is sure to exist.
std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// The cells of one "| a | b |" line.
std::vector<std::string> cells(const std::string& line) {
    std::vector<std::string> out;
    // The bar that closes one cell opens the next, and text after the last bar is dropped: "|
    // Start | F1 |" has bars at 0, 8 and 13, giving "Start" and "F1".
    for (size_t start = line.find('|'), end; start != std::string::npos; start = end) {
        end = line.find('|', start + 1);
        if (end == std::string::npos) break;
        out.push_back(trim(line.substr(start + 1, end - start - 1)));
    }
    return out;
}

// What differs between the game-pad table under "## Keys" of a README and
// the table in code, one line per difference; empty when they agree.
std::vector<std::string> differences(const std::string& readme) {
    std::istringstream in(readme);
    std::vector<std::string> rows;
    bool inSection = false, inTable = false;
    for (std::string line; std::getline(in, line);) {
        // Only second-level headings match, so a "### " line stays within the section; the next
        // "## " heading ends the search.
        if (line.rfind("## ", 0) == 0) {
            if (inSection) break;
            inSection = line == "## Keys";
            continue;
        }
        if (!inSection) continue;
        // The heading line falls through to the push below, so rows[0] is the heading and rows[1]
        // the rule under it.
        if (!inTable && line.rfind("| game pad |", 0) == 0) inTable = true;
        if (inTable && line.rfind("|", 0) != 0) break;
        if (inTable) rows.push_back(line);
    }
    // This also guards the erase below, which needs two rows to remove.
    if (rows.size() < 2) return {"no table headed \"| game pad |\" under \"## Keys\""};
    rows.erase(rows.begin(), rows.begin() + 2);  // the heading and its rule
    std::vector<std::string> diffs;
    const auto table = PadMapping::bindings();
    // Rows are compared by position, so one missing from the middle is reported here and again for
    // the shifted rows after it.
    if (rows.size() != table.size())
        diffs.push_back("README has " + std::to_string(rows.size()) + " rows, code " +
                        std::to_string(table.size()));
    for (size_t i = 0; i < std::min(rows.size(), table.size()); ++i) {
        const std::vector<std::string> c = cells(rows[i]);
        // The size check comes first because c[0] and c[1] are read after it; columns past the
        // second are not compared.
        if (c.size() < 2 || c[0] != table[i].pad ||
            KeyNames::keyForName(QString::fromUtf8(c[1].c_str())) != table[i].key)
            diffs.push_back(std::string(table[i].pad) + ": " + rows[i]);
    }
    return diffs;
}

std::string readme() {
    // A file that cannot be opened gives an empty string, which the first test checks for.
    std::ifstream in(TRIVANE_README, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST(PadTable, ReadmeShowsTheTableInCode) {
    const std::string text = readme();
    ASSERT_FALSE(text.empty()) << TRIVANE_README;
    for (const auto& d : differences(text))
        ADD_FAILURE() << "README.md and platform/screens/sdl/PadMapping.cpp differ: " << d;
}

// The comparison notices a README that drifted from the code.
TEST(PadTable, ComparisonCatchesADriftedReadme) {
    const std::string text = readme();
    const std::string start = "| Start | F1 |";
    const std::string back = "| Back (Select) | F2 | the right soft key |\n";
    // Without these checks a missing row would make edited() call replace at npos, which throws
    // std::out_of_range.
    ASSERT_NE(text.find(start), std::string::npos);
    ASSERT_NE(text.find(back), std::string::npos);
    // Each edit changes the first match in a fresh copy, so the drifts don't add up.
    const auto edited = [&](const std::string& what, const std::string& with) {
        std::string t = text;
        t.replace(t.find(what), what.size(), with);
        return t;
    };
    const struct {
        const char* name;
        std::string readme;
    } drifts[] = {
        {"another key", edited(start, "| Start | Escape |")},
        {"another button", edited(start, "| Select | F1 |")},
        {"a row missing", edited(back, "")},
        {"a row too many", edited(back, back + "| X (west) | F2 | nothing |\n")},
        {"no table", edited("| game pad |", "| pad |")},
    };
    for (const auto& d : drifts) EXPECT_FALSE(differences(d.readme).empty()) << d.name;
}
