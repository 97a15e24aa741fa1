#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace phonetk {

// Where text drawing gets its glyphs and line metrics from. One engine serves
// the whole process (current()); the FreeType engine is the default, and
// another one — for example a fixed grid of character cells for a terminal
// screen — can take its place with setCurrent(). QFontMetrics and QPainter
// ask the current engine on every call, so a swap takes effect at once.
//
// An engine implements metrics() and render(); the base class caches the
// results per pixel size, weight and character, and stands in a box for
// characters the engine cannot draw.
class FontEngine {
public:
    struct Metrics {
        int ascent = 0;   // pixels above the baseline
        int descent = 0;  // pixels below the baseline
        int leading = 0;  // extra space between lines
    };

    // A rendered character: an 8-bit coverage mask placed relative to the
    // pen position on the baseline.
    struct Glyph {
        int left = 0;   // first mask column, from the pen position
        int top = 0;    // rows of the mask above the baseline
        int width = 0;  // mask size
        int height = 0;
        int advance = 0;                // where the pen goes next, in whole pixels
        std::vector<uint8_t> coverage;  // width * height, row by row
    };

    virtual ~FontEngine();

    // Line metrics for a pixel size.
    virtual Metrics metrics(int pixelSize, bool bold) = 0;
    // Renders one character. Returns false when the font has no glyph for
    // it; the caller then draws a box instead.
    virtual bool render(char32_t cp, int pixelSize, bool bold, Glyph* out) = 0;

    // Cached access, for text drawing and measuring. A glyph reference stays
    // valid until the next glyph() call (the cache may be emptied when it
    // grows large) or until the engine is replaced.
    const Metrics& cachedMetrics(int pixelSize, bool bold);
    const Glyph& glyph(char32_t cp, int pixelSize, bool bold);

    // The process-wide engine.
    static FontEngine& current();
    // Replaces it; null restores the FreeType engine. Glyphs and metrics
    // obtained from the previous engine must not be used afterwards.
    static void setCurrent(std::unique_ptr<FontEngine> engine);

protected:
    // What stands in for a character render() cannot draw: by default an
    // outlined box the height of a capital letter. An engine whose
    // characters must all advance alike (a grid of cells) can return a
    // glyph of its own here.
    virtual Glyph missingGlyph(int pixelSize, bool bold);

private:
    static uint64_t key(char32_t cp, int pixelSize, bool bold) {
        return (static_cast<uint64_t>(static_cast<uint32_t>(pixelSize)) << 33) |
               (static_cast<uint64_t>(bold) << 32) | cp;
    }

    std::unordered_map<uint64_t, Glyph> glyphs;
    std::unordered_map<uint64_t, Metrics> metricCache;
};

}  // namespace phonetk
