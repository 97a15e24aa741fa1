/*
 * Fills glyphs of one fixed size whatever the pixel size, and swaps font engines in and out for a
 * scope.
 */
#include "FixedGridFont.h"

using phonetk::FontEngine;

bool FixedGridFont::render(char32_t cp, int, bool, Glyph* out) {
    if (cp == Missing) return false;
    out->advance = CellWidth;
    if (cp == U' ' || cp == U'\t') return true;
    out->left = 0;
    out->top = InkHeight;
    out->width = InkWidth;
    out->height = InkHeight;
    out->coverage.assign(InkWidth * InkHeight, 255);
    return true;
}

ScopedFontEngine::ScopedFontEngine(std::unique_ptr<FontEngine> engine) {
    FontEngine::setCurrent(std::move(engine));
}

// This goes back to the default engine, not to the one current before, so scopes must not be
// nested.
ScopedFontEngine::~ScopedFontEngine() { FontEngine::setCurrent(nullptr); }
