#pragma once

#include <unistd.h>

#include <cstdlib>

#include "ImageIO.h"
#include "QImage.h"

// Names the font files directly (unless a font is named already), so that no
// fuzzing process sets up fontconfig.
inline void useFontFilesDirectly() {
    const char* regular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    const char* bold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    if (!std::getenv("PHONETK_FONT") && access(regular, R_OK) == 0) {
        setenv("PHONETK_FONT", regular, 0);
        setenv("PHONETK_FONT_BOLD", bold, 0);
    }
}

// Aborts, so that libFuzzer records the input, when cond is false.
inline void fuzzCheck(bool cond) {
    if (!cond) std::abort();
}

// What every decoded image must satisfy (maxSide: the bound it was decoded
// with); touches every pixel so that the sanitizers see any bad buffer.
inline void checkDecoded(const QImage& img, int maxSide = phonetk::ImageIO::MaxDimension) {
    if (img.isNull()) return;
    fuzzCheck(img.width() > 0 && img.height() > 0);
    fuzzCheck(img.width() <= maxSide && img.height() <= maxSide);
    volatile QRgb sum = 0;
    for (int y = 0; y < img.height(); ++y) {
        const QRgb* row = img.constScanLine(y);
        for (int x = 0; x < img.width(); ++x) sum = sum + row[x];
    }
    // Small images also go through the encoder and back unchanged.
    if (static_cast<long>(img.width()) * img.height() <= 64 * 64) {
        std::vector<uint8_t> png;
        fuzzCheck(phonetk::ImageIO::encodePng(img, &png));
        fuzzCheck(phonetk::ImageIO::decodePng(png.data(), png.size()) == img);
        fuzzCheck(!img.scaled(7, 5).isNull());
    }
}
