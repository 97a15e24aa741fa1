#pragma once

#include "FontEngine.h"

// A font of blocks whose measures follow the pixel size, so that tests know
// where every character goes and can tell sizes apart: each character
// advances size / 2 + 1 pixels; ascent is size - size / 4, descent size / 4,
// leading 2; a glyph is a solid block one pixel narrower than its advance
// from the baseline up to the ascent; blanks have no ink. Make it current
// with ScopedFontEngine (FixedGridFont.h).
class BlockFont : public phonetk::FontEngine {
public:
    static int advance(int px) { return px / 2 + 1; }
    static int ascent(int px) { return px - px / 4; }
    static int descent(int px) { return px / 4; }
    static constexpr int Leading = 2;

    Metrics metrics(int px, bool) override { return {ascent(px), descent(px), Leading}; }
    bool render(char32_t cp, int px, bool bold, Glyph* out) override;
};
