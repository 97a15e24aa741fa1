#pragma once

#include <string>
#include <vector>

#include "QColor.h"

class QImage;

namespace phonetk {

// One character cell of the terminal: a character, its colour and the colour
// behind it.
struct Cell {
    char32_t ch = U' ';
    QRgb fg = 0;
    QRgb bg = 0;
    bool operator==(const Cell&) const = default;
};

// The phone frame as character cells, one per 8x16 pixels.
//
// Text drawn with the CellFontEngine is read back from the pixels and placed
// in the nearest cell (a list row may put its text a few pixels off the
// grid). Under the text, a cell takes the colour most of its pixels have.
// A cell without text whose halves differ clearly (an icon, the edge of a
// highlight bar) becomes a half block: the upper and lower halves' average
// colours, or the left and right halves' where they differ more.
class CellGrid {
public:
    static constexpr char32_t UpperHalf = U'\u2580';
    static constexpr char32_t LeftHalf = U'\u258c';

    CellGrid() = default;
    CellGrid(int columns, int rows);

    static CellGrid fromFrame(const QImage& frame);

    int columns() const { return columns_; }
    int rows() const { return rows_; }
    const Cell& at(int column, int row) const { return cells_[row * columns_ + column]; }
    Cell& at(int column, int row) { return cells_[row * columns_ + column]; }
    bool operator==(const CellGrid&) const = default;

    // The characters of one row, as UTF-8 (for diagnostics and tests).
    std::string rowText(int row) const;

private:
    int columns_ = 0;
    int rows_ = 0;
    std::vector<Cell> cells_;
};

}  // namespace phonetk
