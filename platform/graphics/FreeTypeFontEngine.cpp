/*
 * Finds one font file per weight, opens it with FreeType and turns characters into 8-bit coverage
 * masks and whole-pixel line metrics. metrics(), render() and fontFile() all enter through
 * Impl::face(), which searches and opens on the first request for a weight and remembers the
 * outcome, failure included. The chosen paths are shared by the whole process, while the library
 * handle, the faces and their current sizes belong to one engine.
 */
#include "FreeTypeFontEngine.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cmath>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define PHONETK_LEAK_CHECKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PHONETK_LEAK_CHECKS 1
#endif
#endif
#ifdef PHONETK_LEAK_CHECKS
#include <sanitizer/lsan_interface.h>
#endif

namespace phonetk {

namespace {

constexpr const char* FallbackRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* FallbackBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

std::string fontconfigMatch(bool bold) {
#ifdef PHONETK_LEAK_CHECKS
    // fontconfig loses a few bytes while it reads its configuration, once
    // per process. Not ours to fix; kept out of leak reports.
    __lsan::ScopedDisabler fontconfigLeaks;
#endif
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return {};
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("DejaVu Sans"));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    // Matching ranks fonts by closeness rather than filtering them, so open() still checks that
    // the face is scalable.
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // FcFontMatch() expects a pattern that has been through both substitutions: the first applies
    // the configured rules, the second fills in what is still unset.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::string file;
    if (match) {
        FcChar8* path = nullptr;
        // The path belongs to match, so it is copied into file before match is destroyed.
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
            file = reinterpret_cast<const char*>(path);
        // An empty answer sends lookUp() to FallbackBold; if that does not open, face() emboldens
        // the regular font.
        int weight = 0;
        // A regular face offered for a bold request: better to embolden it.
        if (bold && FcPatternGetInteger(match, FC_WEIGHT, 0, &weight) == FcResultMatch &&
            weight < FC_WEIGHT_DEMIBOLD)
            file.clear();
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return file;
}

}  // namespace

struct FreeTypeFontEngine::Impl {
    FT_Library library = nullptr;
    struct Face {
        // Set before the search, so a weight without a font is not searched for again with each
        // character.
        bool looked = false;
        std::string file;
        FT_Face face = nullptr;
        bool synthetic = false;  // bold made by emboldening the regular face
        // 0 means no size set yet; render() turns away sizes of 0 or less, so it cannot match a
        // request.
        int sizeSet = 0;
    };
    Face faces[2];  // regular, bold

    ~Impl() {
        // Faces go before the library: FT_Done_FreeType() also destroys the faces still open in
        // it, and closing one afterwards would touch freed memory.
        for (Face& f : faces) {
            if (f.face) FT_Done_Face(f.face);
        }
        if (library) FT_Done_FreeType(library);
    }

    // Changes f only on success, so face() can try a second file on the same slot.
    bool open(Face& f, const std::string& path) {
        if (path.empty() || !library) return false;
        FT_Face face = nullptr;
        if (FT_New_Face(library, path.c_str(), 0, &face) != 0) return false;
        // metrics() scales design units, which a bitmap-only face does not provide.
        if (!FT_IS_SCALABLE(face)) {
            FT_Done_Face(face);
            return false;
        }
        FT_Select_Charmap(face, FT_ENCODING_UNICODE);
        f.face = face;
        f.file = path;
        return true;
    }

    // The font file for a weight, looked up once per process. Both weights
    // are looked up together; fontconfig is then let go (its configuration
    // and the caches it mapped), as nothing asks it again.
    static std::string locate(bool bold) {
        // Shared by all engines, so a change to the environment variables after the first lookup
        // has no effect.
        static std::string found[2];
        static bool looked = false;
        if (!looked) {
            looked = true;
            found[0] = lookUp(false);
            found[1] = lookUp(true);
            FcFini();
        }
        return found[bold];
    }

    static std::string lookUp(bool bold) {
        const char* env = std::getenv(bold ? "PHONETK_FONT_BOLD" : "PHONETK_FONT");
        // The path is not checked here. If open() cannot use it, the regular weight draws boxes,
        // while bold falls back to the regular face.
        if (env && *env) return env;
        if (bold) {
            // A regular font named by hand without a bold one: embolden it.
            const char* regular = std::getenv("PHONETK_FONT");
            if (regular && *regular) return {};
        }
        std::string file = fontconfigMatch(bold);
        if (file.empty()) file = bold ? FallbackBold : FallbackRegular;
        return file;
    }

    Face* face(bool bold) {
        Face& f = faces[bold ? 1 : 0];
        if (!f.looked) {
            f.looked = true;
            if (!library && FT_Init_FreeType(&library) != 0) library = nullptr;
            // The recursion is one level deep, since face(false) cannot enter this branch. The
            // regular file is opened a second time, which gives bold its own FT_Face with its own
            // size and glyph slot.
            if (!open(f, locate(bold)) && bold) {
                Face* regular = face(false);
                if (regular && regular->face && open(f, regular->file)) f.synthetic = true;
            }
        }
        return f.face ? &f : nullptr;
    }

    bool setSize(Face& f, int pixelSize) {
        // render() comes here for each new glyph, and most runs of text stay at one size, so an
        // unchanged size skips FreeType.
        if (f.sizeSet == pixelSize) return true;
        if (FT_Set_Pixel_Sizes(f.face, 0, static_cast<FT_UInt>(pixelSize)) != 0) return false;
        f.sizeSet = pixelSize;
        return true;
    }
};

FreeTypeFontEngine::FreeTypeFontEngine() : d(std::make_unique<Impl>()) {}

FreeTypeFontEngine::~FreeTypeFontEngine() = default;

// Asking triggers the search and opens the face. For an emboldened bold the answer is the regular
// file.
std::string FreeTypeFontEngine::fontFile(bool bold) {
    Impl::Face* f = d->face(bold);
    return f ? f->file : std::string();
}

FontEngine::Metrics FreeTypeFontEngine::metrics(int pixelSize, bool bold) {
    Metrics m;
    Impl::Face* f = d->face(bold);
    if (!f || f->face->units_per_EM == 0) {
        // No font: a plausible box for the missing-glyph boxes.
        m.ascent = (pixelSize * 4 + 2) / 5;
        // A size of 12 gives ascent (48 + 2) / 5 = 10 and descent 2; tiny sizes still get a
        // descent of 1.
        m.descent = std::max(1, pixelSize / 5);
        return m;
    }
    // From the font's design units, rounded to whole pixels, so that line
    // heights do not depend on hinting.
    const double scale = static_cast<double>(pixelSize) / f->face->units_per_EM;
    m.ascent = static_cast<int>(std::lround(f->face->ascender * scale));
    // FreeType counts the descender as negative below the baseline, while Metrics wants a positive
    // distance.
    m.descent = static_cast<int>(std::lround(-f->face->descender * scale));
    const int height = static_cast<int>(std::lround(f->face->height * scale));
    // Rounding each part can exceed the rounded height. At scale 0.01, ascender 960, descender
    // -260 and height 1220 give 10, 3 and 12, so the leading would be -1 without the limit.
    m.leading = std::max(0, height - m.ascent - m.descent);
    return m;
}

bool FreeTypeFontEngine::render(char32_t cp, int pixelSize, bool bold, Glyph* out) {
    Impl::Face* f = d->face(bold);
    if (!f || pixelSize <= 0 || !d->setSize(*f, pixelSize)) return false;
    const FT_UInt index = FT_Get_Char_Index(f->face, cp);
    // Index 0 is the font's own missing-character glyph; returning false lets missingGlyph()
    // supply the box instead.
    if (index == 0) return false;
    if (FT_Load_Glyph(f->face, index, FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP) != 0) return false;
    FT_GlyphSlot slot = f->face->glyph;
    // Must run before rendering, while the slot still holds an outline. It also widens advance.x,
    // which is read below.
    if (f->synthetic) FT_GlyphSlot_Embolden(slot);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return false;
    const FT_Bitmap& bm = slot->bitmap;
    // A blank such as the space has an empty bitmap, which passes whatever its pixel mode.
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY && bm.rows > 0 && bm.width > 0) return false;

    out->left = slot->bitmap_left;
    out->top = slot->bitmap_top;
    out->width = static_cast<int>(bm.width);
    out->height = static_cast<int>(bm.rows);
    // The advance is in 1/64 pixel, and adding 32 rounds to the nearest: 490 (7.66 pixels) becomes
    // 522 >> 6 = 8.
    out->advance = static_cast<int>((slot->advance.x + 32) >> 6);
    out->coverage.assign(static_cast<size_t>(out->width) * out->height, 0);
    // The brightest source value, grays - 1, maps to 255. The minimum of 2 keeps the divisor from
    // being 0.
    const int grays = std::max(2, static_cast<int>(bm.num_grays));
    for (int y = 0; y < out->height; ++y) {
        const unsigned char* src = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
        // A negative pitch is read as rows stored bottom first: with 10 rows, y = 0 takes stored
        // row 9.
        if (bm.pitch < 0) src = bm.buffer + static_cast<ptrdiff_t>(out->height - 1 - y) * -bm.pitch;
        uint8_t* dst = out->coverage.data() + static_cast<size_t>(y) * out->width;
        for (int x = 0; x < out->width; ++x)
            dst[x] = static_cast<uint8_t>(src[x] * 255 / (grays - 1));
    }
    return true;
}

}  // namespace phonetk
