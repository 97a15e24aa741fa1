#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "QImage.h"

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

// A w x h picture of one opaque colour with a one-pixel frame of another,
// written as a PNG at path; false if it cannot be written.
bool writeIcon(const std::string& path, int w, int h, QRgb fill, QRgb frame);
