#include "terminal/CellFontEngine.h"

#include "QImage.h"

namespace {

// Fixed rows frame the three code point bytes, which appear four times:
// plain, inverted, mixed with 0xa5 and that inverted. Every row therefore
// has both ink and background, and a shifted or damaged pattern fails.
constexpr uint8_t TopRow = 0xff;
constexpr uint8_t SecondRow = 0x81;
constexpr uint8_t MiddleRow = 0x5a;
constexpr uint8_t BottomRow = 0x3c;
constexpr uint8_t Mix = 0xa5;

}  // namespace

FontEngine::Metrics CellFontEngine::metrics(int, bool) {
    Metrics m;
    m.ascent = Ascent;
    m.descent = CellHeight - Ascent;
    m.leading = 0;
    return m;
}

std::array<uint8_t, CellFontEngine::CellHeight> CellFontEngine::pattern(char32_t cp) {
    const uint8_t b[3] = {static_cast<uint8_t>(cp >> 16), static_cast<uint8_t>(cp >> 8),
                          static_cast<uint8_t>(cp)};
    std::array<uint8_t, CellHeight> rows{};
    rows[0] = TopRow;
    rows[1] = SecondRow;
    for (int i = 0; i < 3; ++i) {
        rows[2 + i] = b[i];
        rows[5 + i] = static_cast<uint8_t>(~b[i]);
        rows[9 + i] = static_cast<uint8_t>(b[i] ^ Mix);
        rows[12 + i] = static_cast<uint8_t>(~(b[i] ^ Mix));
    }
    rows[8] = MiddleRow;
    rows[15] = BottomRow;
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

bool CellFontEngine::read(const QImage& image, int x, int y, char32_t* cp, QRgb* ink) {
    if (x < 0 || y < 0 || x + CellWidth > image.width() || y + CellHeight > image.height())
        return false;
    const QRgb* top = image.constScanLine(y) + x;
    const QRgb colour = top[0];
    // Cheap tests first: most positions fail on the top row or the bottom row.
    for (int i = 1; i < CellWidth; ++i)
        if (top[i] != colour) return false;
    auto rowBits = [&](int row) {
        const QRgb* p = image.constScanLine(y + row) + x;
        uint8_t bits = 0;
        for (int i = 0; i < CellWidth; ++i)
            if (p[i] == colour) bits |= static_cast<uint8_t>(0x80 >> i);
        return bits;
    };
    if (rowBits(CellHeight - 1) != BottomRow || rowBits(1) != SecondRow) return false;
    const char32_t code = (char32_t(rowBits(2)) << 16) | (char32_t(rowBits(3)) << 8) | rowBits(4);
    if (code > 0x10ffff) return false;
    const auto expected = pattern(code);
    for (int row = 5; row < CellHeight - 1; ++row)
        if (rowBits(row) != expected[row]) return false;
    *cp = code;
    *ink = colour;
    return true;
}
