#pragma once

#include <memory>
#include <string>

#include "FontEngine.h"

namespace phonetk {

// The default font engine: DejaVu Sans (and DejaVu Sans Bold) rendered by
// FreeType with anti-aliasing and light hinting.
//
// The font files are found once, on first use: the environment variables
// PHONETK_FONT and PHONETK_FONT_BOLD may name them; otherwise fontconfig
// picks the best match for "DejaVu Sans" of the right weight (one match
// query against its cache, no scan of the installed fonts). Without a bold
// file the regular face is emboldened. Without any font, every character
// draws as a box.
class FreeTypeFontEngine : public FontEngine {
public:
    FreeTypeFontEngine();
    ~FreeTypeFontEngine() override;

    Metrics metrics(int pixelSize, bool bold) override;
    bool render(char32_t cp, int pixelSize, bool bold, Glyph* out) override;

    // The font file used for a weight, once found (empty when none).
    std::string fontFile(bool bold);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace phonetk
