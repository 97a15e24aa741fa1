#pragma once

#include <string>
#include <vector>

#include "QColor.h"
#include "QPoint.h"
#include "terminal/CellGrid.h"

namespace phonetk {

// Turns cell grids into the escape sequences that show them, centred in a
// terminal of a given size, rewriting only the cells that changed since the
// previous render(). A terminal too small for the grid gets a short message
// instead, wrapped to fit it. A status line may show under the grid.
class TerminalRenderer {
public:
    enum ColourMode { TrueColour, Palette256 };

    explicit TerminalRenderer(ColourMode mode) : mode_(mode) {}

    // TrueColour when COLORTERM (the given value, may be null) says the
    // terminal takes 24-bit colours, else the 256-colour palette.
    static ColourMode modeFor(const char* colorterm);
    // The palette entry nearest to a colour: the 6x6x6 cube or the grey ramp.
    static int paletteIndex(QRgb c);
    // What a terminal of columns x rows says when a grid of needColumns x
    // needRows does not fit: the longest wording that fits, wrapped between
    // words, at most rows lines of at most columns characters.
    static std::vector<std::string> tooSmallLines(int columns, int rows, int needColumns,
                                                  int needRows);

    // The line under the grid (UTF-8; empty: none), shown as printable text
    // (printableUtf8) by the next render() when the terminal has a row to
    // spare.
    void setStatus(const std::string& text);

    // Forgets what the terminal shows: the next render() draws everything.
    void setTerminalSize(int columns, int rows);
    void invalidate() { shownValid_ = false; }

    std::string render(const CellGrid& grid);

    // Terminal cell (0-based) of the grid's top-left cell, as last rendered.
    QPoint origin() const { return origin_; }
    bool fits(const CellGrid& grid) const {
        return columns_ >= grid.columns() && rows_ >= grid.rows();
    }

private:
    void colour(std::string& out, bool foreground, QRgb c) const;
    void drawStatus(std::string& out, const CellGrid& grid) const;

    ColourMode mode_;
    int columns_ = 80;
    int rows_ = 24;
    QPoint origin_;
    bool shownValid_ = false;
    CellGrid shown_;
    std::string status_;
    bool statusChanged_ = false;
};

}  // namespace phonetk
