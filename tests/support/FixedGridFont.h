#pragma once

#include <memory>

#include "FontEngine.h"

// A font engine of fixed character cells, so that text tests know every
// position exactly: each character advances CellWidth; a glyph is a solid
// block InkWidth wide from the baseline up InkHeight rows; a blank has no
// ink; Missing is a character the "font" lacks. The pixel size is ignored.
class FixedGridFont : public phonetk::FontEngine {
public:
    static constexpr int CellWidth = 8;
    static constexpr int Ascent = 12;
    static constexpr int Descent = 4;
    static constexpr int InkWidth = 6;
    static constexpr int InkHeight = 10;
    static constexpr char32_t Missing = 0xE000;

    Metrics metrics(int, bool) override { return {Ascent, Descent, 0}; }
    bool render(char32_t cp, int, bool, Glyph* out) override;
};

// Makes an engine current for its lifetime, then restores the default one.
class ScopedFontEngine {
public:
    explicit ScopedFontEngine(std::unique_ptr<phonetk::FontEngine> engine);
    ~ScopedFontEngine();
    ScopedFontEngine(const ScopedFontEngine&) = delete;
    ScopedFontEngine& operator=(const ScopedFontEngine&) = delete;
};
