#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FontEngine.h"
#include "QImage.h"
#include "QRect.h"

// A font engine of fixed character cells, so that text tests know every
// position exactly: each character advances CellWidth; a glyph is a solid
// block InkWidth wide from the baseline up InkHeight rows; a blank has no
// ink; Missing is a character the "font" lacks.
class BoxTestFontEngine : public phonetk::FontEngine {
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
};

// Bounding box of the pixels that differ from background (empty if none).
QRect inkBounds(const QImage& image, QRgb background);
int countPixels(const QImage& image, const std::function<bool(QRgb)>& pred);
// Pixels outside r that differ from background.
int changedOutside(const QImage& image, const QRect& r, QRgb background);

// Compares image with references/<name>.png under a per-channel tolerance
// (every pixel must be within it). On a mismatch, or with no reference yet,
// the rendered image is written to <test binary dir>/<name>.actual.png (and
// the differences, magnified, to <name>.diff.png) and the failure says so.
// With PHONETK_UPDATE_REFERENCES=1 in the environment the reference is
// (re)written instead. writeActual false: no files written, ever.
::testing::AssertionResult matchesReference(const QImage& image, const std::string& name,
                                            int tolerance, bool writeActual = true);

// Builds GIF files byte by byte, including broken ones. Pixels are stored
// as LZW codes of codeSize + 1 bits with a clear code often enough that the
// code width never grows, so any index can be written, even one past the
// colour table.
struct GifSpec {
    int screenWidth = 4;
    int screenHeight = 4;
    std::vector<uint32_t> globalColors = {0x000000, 0xffffff};  // 0xRRGGBB; empty: none
    int transparentIndex = -1;                                  // -1: no control block
    int left = 0, top = 0;
    int width = 4, height = 4;
    bool interlaced = false;
    std::vector<uint32_t> localColors;  // empty: none
    int minCodeSize = 2;
    std::vector<uint8_t> pixels;  // width * height indices, in stored (file) order
    bool secondFrame = false;     // appends another frame of the same size, all index 1
};
std::vector<uint8_t> buildGif(const GifSpec& spec);

// A PNG written through libpng with any colour type, depth and interlacing.
// rows holds the raw (unfiltered) bytes of each row.
struct PngSpec {
    int width = 1;
    int height = 1;
    int colorType = 2;  // PNG_COLOR_TYPE_*
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<uint32_t> palette;  // 0xRRGGBB
    std::vector<uint8_t> paletteAlpha;
    int grayTransparent = -1;  // tRNS for a gray image
    std::vector<std::vector<uint8_t>> rows;
};
std::vector<uint8_t> buildPng(const PngSpec& spec);

// A PNG with a valid signature and IHDR chunk declaring w x h (RGBA, 8 bit),
// followed by nothing: only the header check can reject it.
std::vector<uint8_t> pngHeaderOnly(uint32_t w, uint32_t h);

// A fresh empty directory under the test binary directory, removed with
// everything in it when the object goes.
struct TempDir {
    explicit TempDir(const std::string& tag);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string path;
};
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes);
