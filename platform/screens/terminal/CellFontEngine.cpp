#include "terminal/CellFontEngine.h"

#include "QImage.h"

namespace phonetk {

namespace {

// The two left columns stay background: a text cursor drawn there (a bar at
// the glyph's left edge) leaves the pattern readable. The six other columns
// hold the code point in four groups of six bits, three times: plain,
// inverted, and mixed with Mix; fixed rows frame them. Every row has both
// ink and background, so a shifted or damaged pattern fails.
constexpr uint8_t Data = 0x3f;
constexpr uint8_t TopRow = 0x3f;
constexpr uint8_t SecondRow = 0x21;
constexpr uint8_t MiddleRow = 0x1a;
constexpr uint8_t BottomRow = 0x0c;
constexpr uint8_t Mix = 0x25;
constexpr int Groups = 4;

}  // namespace

FontEngine::Metrics CellFontEngine::metrics(int, bool) {
    Metrics m;
    m.ascent = Ascent;
    m.descent = CellHeight - Ascent;
    m.leading = 0;
    return m;
}

std::array<uint8_t, CellFontEngine::CellHeight> CellFontEngine::pattern(char32_t cp) {
    std::array<uint8_t, CellHeight> rows{};
    rows[0] = TopRow;
    rows[1] = SecondRow;
    for (int i = 0; i < Groups; ++i) {
        const uint8_t g = static_cast<uint8_t>((cp >> (6 * (Groups - 1 - i))) & Data);
        rows[2 + i] = g;
        rows[2 + Groups + i] = static_cast<uint8_t>(~g & Data);
        rows[2 + 2 * Groups + i] = static_cast<uint8_t>(g ^ Mix);
    }
    rows[CellHeight - 2] = MiddleRow;
    rows[CellHeight - 1] = BottomRow;
    return rows;
}

bool CellFontEngine::render(char32_t cp, int, bool, Glyph* out) {
    const auto rows = pattern(cp);
    out->left = 0;
    out->top = Ascent;
    out->width = CellWidth;
    out->height = CellHeight;
    out->advance = CellWidth;
    out->coverage.assign(CellWidth * CellHeight, 0);
    for (int y = 0; y < CellHeight; ++y)
        for (int x = 0; x < CellWidth; ++x)
            if (rows[y] & (0x80 >> x)) out->coverage[y * CellWidth + x] = 255;
    return true;
}

bool CellFontEngine::read(const QImage& image, int x, int y, char32_t* cp, QRgb* ink,
                          bool* marked) {
    if (x < 0 || y < 0 || x + CellWidth > image.width() || y + CellHeight > image.height())
        return false;
    const QRgb* top = image.constScanLine(y) + x;
    const QRgb colour = top[2];
    // Cheap tests first: most positions fail on the top row or the bottom row.
    for (int i = 3; i < CellWidth; ++i)
        if (top[i] != colour) return false;
    auto rowBits = [&](int row) {
        const QRgb* p = image.constScanLine(y + row) + x;
        uint8_t bits = 0;
        for (int i = 2; i < CellWidth; ++i)
            if (p[i] == colour) bits |= static_cast<uint8_t>(0x80 >> i);
        return bits;
    };
    if (rowBits(CellHeight - 1) != BottomRow || rowBits(1) != SecondRow) return false;
    char32_t code = 0;
    for (int i = 0; i < Groups; ++i) code = (code << 6) | rowBits(2 + i);
    if (code > 0x10ffff) return false;
    const auto expected = pattern(code);
    for (int row = 2 + Groups; row < CellHeight - 1; ++row)
        if (rowBits(row) != expected[row]) return false;
    *cp = code;
    *ink = colour;
    if (marked) {
        // A cursor bar over the left columns: both in one colour other than
        // the background (the second row's fourth pixel), on most rows. A
        // line across the glyph (a field's underline) is not one.
        const QRgb behind = image.constScanLine(y + 1)[x + 3];
        int barRows = 0;
        for (int row = 0; row < CellHeight; ++row) {
            const QRgb* p = image.constScanLine(y + row) + x;
            if (p[0] == p[1] && p[0] != behind) ++barRows;
        }
        *marked = barRows >= CellHeight / 2;
    }
    return true;
}

}  // namespace phonetk
