#pragma once

#include <array>
#include <cstdint>

#include "FontEngine.h"
#include "QColor.h"

class QImage;

namespace phonetk {

// The font of the terminal screen: every character, whatever the font size,
// is one cell of 8x16 pixels (advance 8, line height 16), so layouts made by
// the widgets line up with the terminal's character grid.
//
// Instead of a letter shape, each glyph is a pattern of ink and background
// pixels that spells its code point, so the terminal screen can read back
// from the finished frame which character was drawn where, in which colour,
// wherever the text went (straight into the frame, through a pixmap, partly
// covered by a popup: a glyph that is no longer intact is not read).
class CellFontEngine : public FontEngine {
public:
    static constexpr int CellWidth = 8;
    static constexpr int CellHeight = 16;
    static constexpr int Ascent = 12;

    Metrics metrics(int pixelSize, bool bold) override;
    bool render(char32_t cp, int pixelSize, bool bold, Glyph* out) override;

    // The pattern of a code point: one byte per row, bit 7 the leftmost
    // pixel, a set bit where the pen draws.
    static std::array<uint8_t, CellHeight> pattern(char32_t cp);

    // Reads the glyph whose top-left pixel would be (x, y) in image: true
    // when an intact pattern is there, with its code point and ink colour.
    // The two left columns hold no part of the code: marked (when given)
    // says whether something was drawn over them, as a text cursor is.
    static bool read(const QImage& image, int x, int y, char32_t* cp, QRgb* ink,
                     bool* marked = nullptr);
};

}  // namespace phonetk
