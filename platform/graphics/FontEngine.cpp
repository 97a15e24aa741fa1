/*
 * Serves glyphs and line metrics from two caches and falls back to a box when an engine cannot
 * draw a character. Callers get the engine from current() and ask glyph() or cachedMetrics(),
 * which call the virtual render() and metrics() on a miss. The caches are members of the engine,
 * so replacing it drops them as well.
 */
#include "FontEngine.h"

#include <algorithm>

#include "FreeTypeFontEngine.h"

namespace phonetk {

namespace {

// A function-local static is built on first use, so current() also works during static
// initialisation elsewhere.
std::unique_ptr<FontEngine>& slot() {
    static std::unique_ptr<FontEngine> engine;
    return engine;
}

// Caches stop growing past this many glyphs (text in many scripts or sizes);
// they are then emptied and filled again.
constexpr size_t MaxCachedGlyphs = 8192;

}  // namespace

FontEngine::~FontEngine() = default;

FontEngine& FontEngine::current() {
    std::unique_ptr<FontEngine>& e = slot();
    if (!e) e = std::make_unique<FreeTypeFontEngine>();
    return *e;
}

void FontEngine::setCurrent(std::unique_ptr<FontEngine> engine) { slot() = std::move(engine); }

const FontEngine::Metrics& FontEngine::cachedMetrics(int pixelSize, bool bold) {
    // Metrics do not depend on the character, so the code point part of the key is fixed at 0.
    const uint64_t k = key(0, pixelSize, bold);
    auto it = metricCache.find(k);
    if (it == metricCache.end()) {
        Metrics m = metrics(pixelSize, bold);
        m.ascent = std::max(0, m.ascent);
        m.descent = std::max(0, m.descent);
        m.leading = std::max(0, m.leading);
        it = metricCache.emplace(k, m).first;
    }
    return it->second;
}

const FontEngine::Glyph& FontEngine::glyph(char32_t cp, int pixelSize, bool bold) {
    const uint64_t k = key(cp, pixelSize, bold);
    auto it = glyphs.find(k);
    if (it != glyphs.end()) return it->second;
    // unordered_map keeps references valid when it rehashes, so it is this clear that ends those
    // handed out earlier.
    if (glyphs.size() >= MaxCachedGlyphs) glyphs.clear();

    Glyph g;
    if (cp < 0x20 || cp == 0x7f || (cp >= 0x80 && cp < 0xa0)) {
        // Control characters take no room. A tab counts as a blank.
        if (cp == U'\t') g.advance = glyph(U' ', pixelSize, bold).advance;
    } else if (!render(cp, pixelSize, bold, &g) ||
               g.coverage.size() != static_cast<size_t>(std::max(0, g.width)) *
                                        static_cast<size_t>(std::max(0, g.height))) {
        // Replaces the whole glyph, so nothing a failed render() left in g survives.
        g = missingGlyph(pixelSize, bold);
    }
    return glyphs.emplace(k, std::move(g)).first->second;
}

FontEngine::Glyph FontEngine::missingGlyph(int pixelSize, bool bold) {
    // An outlined box the height of a capital letter.
    const Metrics& m = cachedMetrics(pixelSize, bold);
    Glyph g;
    // With an ascent of 12 the box is 9 high and 5 wide and advances 7, which leaves one blank
    // column on each side.
    g.height = std::max(3, m.ascent * 3 / 4);
    g.width = std::max(3, g.height * 3 / 5);
    g.left = 1;
    g.top = g.height;
    g.advance = g.width + 2;
    g.coverage.assign(static_cast<size_t>(g.width) * g.height, 0);
    for (int y = 0; y < g.height; ++y) {
        for (int x = 0; x < g.width; ++x) {
            if (x == 0 || y == 0 || x == g.width - 1 || y == g.height - 1)
                g.coverage[static_cast<size_t>(y) * g.width + x] = 255;
        }
    }
    return g;
}

}  // namespace phonetk
