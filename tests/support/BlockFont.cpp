/*
 * Draws solid blocks sized by px alone: at 16 px a glyph is 8 wide and 12 high, with an advance of
 * 9.
 */
#include "BlockFont.h"

bool BlockFont::render(char32_t cp, int px, bool, Glyph* out) {
    out->advance = advance(px);
    if (cp == U' ' || cp == U'\t') return true;
    out->left = 0;
    out->top = ascent(px);
    out->width = advance(px) - 1;
    out->height = ascent(px);
    out->coverage.assign(static_cast<size_t>(out->width * out->height), 255);
    return true;
}
