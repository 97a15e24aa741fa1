/*
 * Builds the terminal output as strings and leaves the writing to the caller. render() compares
 * the grid with shown_, its copy of the last one, and emits only the differing cells; a cleared
 * shownValid_ or a new grid size leads to a full redraw, which also works out the origin that
 * later partial draws and the status line rely on. Each returned string must reach the terminal in
 * order, because the next comparison takes it as shown.
 */
#include "terminal/TerminalRenderer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "terminal/Utf8.h"

namespace phonetk {

namespace {

const char* const LongHint = "F1/Ctrl-O: left key  F2/Ctrl-X: right key  Ctrl-C: quit";
const char* const ShortHint = "F1/^O left  F2/^X right  ^C quit";

// The levels each of red, green and blue can have in the 6x6x6 cube of the 256-colour palette.
// They are not evenly spaced, so the nearest is searched for rather than calculated.
constexpr int CubeLevels[6] = {0, 95, 135, 175, 215, 255};

int nearestLevel(int v) {
    int best = 0;
    // The strict comparison gives a tie to the lower level: 115 is 20 away from both 95 and 135
    // and yields index 1.
    for (int i = 1; i < 6; ++i)
        if (std::abs(CubeLevels[i] - v) < std::abs(CubeLevels[best] - v)) best = i;
    return best;
}

// Squared distance; the root is not needed because results are only compared with each other.
int distance(int r, int g, int b, QRgb c) {
    const int dr = r - qRed(c), dg = g - qGreen(c), db = b - qBlue(c);
    return dr * dr + dg * dg + db * db;
}

// The terminal counts from 1 and wants the row first: column 4, row 2 becomes ESC [3;5H.
void moveTo(std::string& out, int column, int row) {
    out += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

}  // namespace

TerminalRenderer::ColourMode TerminalRenderer::modeFor(const char* colorterm) {
    if (colorterm &&
        (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0))
        return TrueColour;
    return Palette256;
}

int TerminalRenderer::paletteIndex(QRgb c) {
    const int r = nearestLevel(qRed(c)), g = nearestLevel(qGreen(c)), b = nearestLevel(qBlue(c));
    const int cube = 16 + 36 * r + 6 * g + b;
    const int cubeDistance = distance(CubeLevels[r], CubeLevels[g], CubeLevels[b], c);
    // grey ramp 232..255: 8, 18, ..., 238
    const int mean = (qRed(c) + qGreen(c) + qBlue(c)) / 3;
    // Adding 5 rounds to the nearest step of 10, and the clamp keeps very dark and very bright
    // means on the ramp: a mean of 255 gives 25, cut to 23.
    const int step = std::clamp((mean - 8 + 5) / 10, 0, 23);
    const int grey = 8 + 10 * step;
    // For (128, 128, 128) the cube offers 135 per channel (entry 102, distance 147), but the ramp
    // has exactly 128 at step 12, so the result is 244. A tie goes to the cube.
    return distance(grey, grey, grey, c) < cubeDistance ? 232 + step : cube;
}

std::vector<std::string> TerminalRenderer::tooSmallLines(int columns, int rows, int needColumns,
                                                         int needRows) {
    const std::string need = std::to_string(needColumns) + "x" + std::to_string(needRows);
    const std::string have = std::to_string(columns) + "x" + std::to_string(rows);
    // Ordered from longest to shortest; the first one that fits is taken.
    const std::string wordings[] = {
        "Terminal too small: Trivane needs " + need + " characters, this one has " + have,
        "Terminal too small: needs " + need + ", has " + have,
        "Too small: needs " + need,
        "Needs " + need,
        need,
    };
    if (columns <= 0 || rows <= 0) return {};
    // Words fill each line greedily, and a word wider than the terminal rules out the whole
    // wording. For a 30x20 grid on a 10x2 terminal the first three wordings fail, and "Needs
    // 30x20", at 11 characters, is split into "Needs" and "30x20".
    for (const std::string& text : wordings) {
        std::vector<std::string> lines;
        bool fits = true;
        size_t start = 0;
        while (fits && start < text.size()) {
            size_t end = text.find(' ', start);
            if (end == std::string::npos) end = text.size();
            const std::string word = text.substr(start, end - start);
            if (static_cast<int>(word.size()) > columns)
                fits = false;
            else if (!lines.empty() &&
                     static_cast<int>(lines.back().size() + 1 + word.size()) <= columns)
                lines.back() += " " + word;
            else
                lines.push_back(word);
            start = end + 1;
        }
        if (fits && static_cast<int>(lines.size()) <= rows) return lines;
    }
    // Not even the bare size fits, so it is cut to the width.
    return {need.substr(0, static_cast<size_t>(columns))};
}

void TerminalRenderer::setStatus(const std::string& text) {
    const std::string printable = printableUtf8(text);
    // Compared after cleaning, so text that would look the same causes no redraw. An empty text
    // still counts as a change, which lets drawStatus() erase the old line.
    if (printable == status_) return;
    status_ = printable;
    statusChanged_ = true;
}

void TerminalRenderer::drawStatus(std::string& out, const CellGrid& grid) const {
    const int row = origin_.y() + grid.rows();
    if (row >= rows_) return;
    // As many characters as the line holds (status_ is well-formed UTF-8:
    // each byte but a continuation byte starts one).
    size_t end = 0;
    int length = 0;
    for (; end < status_.size(); ++end) {
        if ((static_cast<unsigned char>(status_[end]) & 0xc0) == 0x80) continue;
        if (length == columns_) break;
        ++length;
    }
    // end stands at the first byte of the first character left out, so the cut never splits a
    // character.
    const std::string shown = status_.substr(0, end);
    moveTo(out, 0, row);
    // The old status may be longer than the new one, so the line is erased even when nothing
    // follows. Attributes are reset first because some terminals erase with the current background
    // colour.
    out += "\x1b[0m\x1b[2K";
    if (length == 0) return;
    moveTo(out, (columns_ - length) / 2, row);
    out += shown;
}

void TerminalRenderer::setTerminalSize(int columns, int rows) {
    columns_ = columns;
    rows_ = rows;
    shownValid_ = false;
}

void TerminalRenderer::colour(std::string& out, bool foreground, QRgb c) const {
    out += foreground ? "\x1b[38;" : "\x1b[48;";
    if (mode_ == TrueColour)
        out += "2;" + std::to_string(qRed(c)) + ";" + std::to_string(qGreen(c)) + ";" +
               std::to_string(qBlue(c)) + "m";
    else
        out += "5;" + std::to_string(paletteIndex(c)) + "m";
}

std::string TerminalRenderer::render(const CellGrid& grid) {
    std::string out;
    if (!fits(grid)) {
        // The message is drawn once; later frames return an empty string until something
        // invalidates the display.
        if (!shownValid_) {
            out = "\x1b[0m\x1b[2J";
            const auto lines = tooSmallLines(columns_, rows_, grid.columns(), grid.rows());
            const int top = (rows_ - static_cast<int>(lines.size())) / 2;
            for (size_t i = 0; i < lines.size(); ++i) {
                moveTo(out, (columns_ - static_cast<int>(lines[i].size())) / 2,
                       top + static_cast<int>(i));
                out += printableUtf8(lines[i]);
            }
        }
        shownValid_ = true;
        // An empty grid differs in size from a real one, so the next grid that fits is drawn in
        // full over the message.
        shown_ = CellGrid();
        return out;
    }
    const bool full =
        !shownValid_ || shown_.columns() != grid.columns() || shown_.rows() != grid.rows();
    if (full) {
        // Two spare rows are needed, one for the status and one for the hint. A 30x20 grid on an
        // 80x24 terminal starts at (25, 1), with the status in row 21 and the hint in row 22.
        const int hintRows = rows_ >= grid.rows() + 2 ? 2 : 0;
        origin_ = QPoint((columns_ - grid.columns()) / 2, (rows_ - grid.rows() - hintRows) / 2);
        out += "\x1b[0m\x1b[2J";
        if (hintRows) {
            const char* hint = static_cast<int>(std::strlen(LongHint)) <= columns_    ? LongHint
                               : static_cast<int>(std::strlen(ShortHint)) <= columns_ ? ShortHint
                                                                                      : "";
            const int length = static_cast<int>(std::strlen(hint));
            moveTo(out, (columns_ - length) / 2, origin_.y() + grid.rows() + 1);
            out += printableUtf8(hint);
        }
    }
    bool haveColours = false;
    QRgb fg = 0, bg = 0;
    int cursorColumn = -1, cursorRow = -1;
    for (int row = 0; row < grid.rows(); ++row) {
        for (int col = 0; col < grid.columns(); ++col) {
            const Cell& cell = grid.at(col, row);
            if (!full && shown_.at(col, row) == cell) continue;
            const int tc = origin_.x() + col, tr = origin_.y() + row;
            // Neighbouring cells follow each other without a move. The first cell drawn in a row
            // always gets one, as cursorRow still names an earlier row or the initial -1.
            if (tc != cursorColumn || tr != cursorRow) moveTo(out, tc, tr);
            // Colours are sent only when they differ from the last cell drawn. The first cell
            // sends both, since nothing has been set in this output yet.
            if (!haveColours || cell.bg != bg) colour(out, false, cell.bg);
            if (!haveColours || cell.fg != fg) colour(out, true, cell.fg);
            haveColours = true;
            fg = cell.fg;
            bg = cell.bg;
            // Pictures can spell any code point (see CellFontEngine): a
            // control read from a frame is shown as a blank, never sent.
            appendUtf8(out, isTerminalControl(cell.ch) ? U' ' : cell.ch);
            // a character the terminal might draw wider or narrower than one
            // cell must not shift the ones after it
            cursorColumn = cell.ch < 0x7f ? tc + 1 : -1;
            cursorRow = tr;
        }
    }
    if (haveColours) out += "\x1b[0m";
    // A full redraw has cleared the screen, so an unchanged status must be drawn again as well.
    if (statusChanged_ || (full && !status_.empty())) drawStatus(out, grid);
    statusChanged_ = false;
    shown_ = grid;
    shownValid_ = true;
    return out;
}

}  // namespace phonetk
